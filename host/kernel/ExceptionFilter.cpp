#include "host/kernel/ExceptionFilter.h"

#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "host/kernel/detail/ThreadObject.h"

namespace host {
namespace {

constexpr int kMaxGuards = 8;
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};
// Large enough for a filter that formats a log line; also the stack that a stack overflow needs.
constexpr size_t kSignalStackSize = 64 * 1024;

struct Guard {
  ThreadExceptionFilter filter;
  void* context;
};

thread_local Guard t_guards[kMaxGuards];
thread_local int t_guardCount = 0;
// The thread's signal stack, released when the thread ends.
struct SignalStack {
  void* memory = nullptr;
  ~SignalStack() {
    if (!memory) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(memory, kSignalStackSize);
  }
};
thread_local SignalStack t_signalStack;

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_unhandledFilter{nullptr};
std::once_flag g_installOnce;

DWORD CodeFor(int signal, const siginfo_t* info) {
  switch (signal) {
    case SIGSEGV: return EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS: return EXCEPTION_IN_PAGE_ERROR;
    case SIGILL: return EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGTRAP: return EXCEPTION_BREAKPOINT;
    case SIGABRT: return STATUS_FATAL_APP_EXIT;
    case SIGFPE:
      switch (info->si_code) {
        case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        default: return EXCEPTION_FLT_INVALID_OPERATION;
      }
    default: return EXCEPTION_ACCESS_VIOLATION;
  }
}

void ReadContext(const void* uc, CONTEXT* context, bool* write) {
  const auto* u = static_cast<const ucontext_t*>(uc);
  *write = false;
#if defined(__x86_64__)
  context->InstructionPointer = static_cast<ULONG_PTR>(u->uc_mcontext.gregs[REG_RIP]);
  context->StackPointer = static_cast<ULONG_PTR>(u->uc_mcontext.gregs[REG_RSP]);
  *write = (u->uc_mcontext.gregs[REG_ERR] & 0x2) != 0;  // page-fault error code: bit 1 = write
#elif defined(__aarch64__)
  context->InstructionPointer = static_cast<ULONG_PTR>(u->uc_mcontext.pc);
  context->StackPointer = static_cast<ULONG_PTR>(u->uc_mcontext.sp);
#else
  (void)u;
  context->InstructionPointer = 0;
  context->StackPointer = 0;
#endif
}

// A fault just below the thread's stack is a stack overflow: the guard page was hit.
bool IsStackOverflow(uintptr_t faultAddress) {
  CThreadObject* self = CurrentThread();
  if (self->m_stack.size == 0) return false;
  uintptr_t low = self->m_stack.base - self->m_stack.size;
  constexpr uintptr_t kGuardReach = 64 * 1024;
  return faultAddress + kGuardReach >= low && faultAddress < low + 4096;
}

void OnFault(int signal, siginfo_t* info, void* uc) {
  EXCEPTION_RECORD record{};
  CONTEXT context{};
  bool write = false;
  ReadContext(uc, &context, &write);
  record.ExceptionCode = CodeFor(signal, info);
  record.ExceptionAddress = reinterpret_cast<void*>(context.InstructionPointer);
  if (signal == SIGSEGV || signal == SIGBUS) {
    auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    if (signal == SIGSEGV && IsStackOverflow(address)) {
      record.ExceptionCode = EXCEPTION_STACK_OVERFLOW;
    } else {
      record.NumberParameters = 2;
      record.ExceptionInformation[0] = write ? 1 : 0;
      record.ExceptionInformation[1] = address;
    }
  }
  EXCEPTION_POINTERS pointers{&record, &context};

  for (int i = t_guardCount - 1; i >= 0; --i) t_guards[i].filter(&pointers, t_guards[i].context);
  if (LPTOP_LEVEL_EXCEPTION_FILTER last = g_unhandledFilter.load()) last(&pointers);

  // Let the fault take its default course: for a hardware fault, returning re-executes the
  // instruction, which faults again without a handler; a raised signal is raised again.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  if (info->si_code <= 0 || signal == SIGABRT) raise(signal);
}

void InstallHandlers() {
  struct sigaction action {};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : kFaultSignals) sigaction(signal, &action, nullptr);
}

}  // namespace

CExceptionGuard::CExceptionGuard(ThreadExceptionFilter filter, void* context) : m_bPushed(false) {
  PrepareThreadForExceptions();
  if (filter && t_guardCount < kMaxGuards) {
    t_guards[t_guardCount] = Guard{filter, context};
    // The handler may run between any two instructions; publish the entry before the count.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    ++t_guardCount;
    m_bPushed = true;
  }
}

CExceptionGuard::~CExceptionGuard() {
  if (m_bPushed) --t_guardCount;
}

void PrepareThreadForExceptions() {
  std::call_once(g_installOnce, InstallHandlers);
  if (t_signalStack.memory) return;
  void* memory = mmap(nullptr, kSignalStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = kSignalStackSize;
  if (sigaltstack(&stack, nullptr) == 0) {
    t_signalStack.memory = memory;
  } else {
    munmap(memory, kSignalStackSize);
  }
}

}  // namespace host

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER lpTopLevelExceptionFilter) {
  host::PrepareThreadForExceptions();
  return host::g_unhandledFilter.exchange(lpTopLevelExceptionFilter);
}
