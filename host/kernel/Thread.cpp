#include "host/kernel/Thread.h"

#include <signal.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/kernel/ExceptionFilter.h"
#include "host/kernel/HostLog.h"
#include "host/kernel/Tick.h"
#include "host/kernel/detail/ThreadObject.h"

namespace host {
namespace {

std::atomic<DWORD> g_nextThreadId{0x1000};

DWORD NewThreadId() { return g_nextThreadId.fetch_add(4); }

// The nice value of the main thread when the program started: Windows priority 0 sits here.
const int g_baseNice = [] {
  errno = 0;
  int nice = getpriority(PRIO_PROCESS, 0);
  return errno ? 0 : nice;
}();

bool NiceOffset(int priority, int* offset) {
  switch (priority) {
    case THREAD_PRIORITY_IDLE: *offset = 19; return true;
    case THREAD_PRIORITY_LOWEST: *offset = 10; return true;
    case THREAD_PRIORITY_BELOW_NORMAL: *offset = 5; return true;
    case THREAD_PRIORITY_NORMAL: *offset = 0; return true;
    case THREAD_PRIORITY_ABOVE_NORMAL: *offset = -5; return true;
    case THREAD_PRIORITY_HIGHEST: *offset = -10; return true;
    case THREAD_PRIORITY_TIME_CRITICAL: *offset = -20; return true;
    default: return false;
  }
}

int NiceFor(int priority) {
  int offset = 0;
  NiceOffset(priority, &offset);
  return std::clamp(g_baseNice + offset, -20, 19);
}

pid_t CurrentTid() { return static_cast<pid_t>(syscall(SYS_gettid)); }

constexpr ULONGLONG kFileTimeUnitsPerSecond = 10000000;

ULONGLONG TimevalToFileTimeUnits(const timeval& tv) {
  return static_cast<ULONGLONG>(tv.tv_sec) * kFileTimeUnitsPerSecond + static_cast<ULONGLONG>(tv.tv_usec) * 10;
}

// User and kernel time of the calling thread, 100-ns units.
void OwnTimes(ULONGLONG* user, ULONGLONG* kernel) {
  rusage usage{};
  if (getrusage(RUSAGE_THREAD, &usage) == 0) {
    *user = TimevalToFileTimeUnits(usage.ru_utime);
    *kernel = TimevalToFileTimeUnits(usage.ru_stime);
  } else {
    *user = *kernel = 0;
  }
}

// User and kernel time of another live thread of this process, from /proc (clock-tick resolution).
bool ProcTimes(pid_t tid, ULONGLONG* user, ULONGLONG* kernel) {
  char path[64];
  snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(tid));
  FILE* file = fopen(path, "re");
  if (!file) return false;
  char line[1024];
  bool ok = fgets(line, sizeof line, file) != nullptr;
  fclose(file);
  if (!ok) return false;
  // The command name may hold blanks and parentheses: fields are counted from the last ')'.
  const char* rest = strrchr(line, ')');
  if (!rest) return false;
  unsigned long long utime = 0, stime = 0;
  // After ')' come field 3 (state) onwards; utime and stime are fields 14 and 15.
  if (sscanf(rest + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return false;
  long ticks = sysconf(_SC_CLK_TCK);
  if (ticks <= 0) ticks = 100;
  *user = utime * (kFileTimeUnitsPerSecond / static_cast<ULONGLONG>(ticks));
  *kernel = stime * (kFileTimeUnitsPerSecond / static_cast<ULONGLONG>(ticks));
  return true;
}

struct ThreadStart {
  std::shared_ptr<CThreadObject> object;
  std::mutex lock;
  std::condition_variable published;
  bool bPublished = false;
};

thread_local std::shared_ptr<CThreadObject> t_self;
thread_local DWORD t_exitCode = 0;

// Ends an adopted thread's object when the thread itself goes.
struct AdoptedThreadEnd {
  ~AdoptedThreadEnd() {
    if (t_self && t_self->m_bAdopted) t_self->MarkEnded(0);
  }
};
thread_local AdoptedThreadEnd t_adoptedEnd;

void CaptureOwnStack(ThreadStack* stack) {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* low = nullptr;
  size_t size = 0;
  if (pthread_attr_getstack(&attr, &low, &size) == 0) {
    stack->base = reinterpret_cast<uintptr_t>(low) + size;
    stack->size = size;
  }
  pthread_attr_destroy(&attr);
}

// Marks the thread's end however its routine leaves: return, ExitThread or unwinding.
struct EndOfThread {
  CThreadObject* self;
  ~EndOfThread() {
    ULONGLONG user, kernel;
    OwnTimes(&user, &kernel);
    self->m_finalUserTime = user;
    self->m_finalKernelTime = kernel;
    self->MarkEnded(t_exitCode);
  }
};

void* ThreadEntry(void* argument) {
  auto* start = static_cast<ThreadStart*>(argument);
  std::shared_ptr<CThreadObject> self = start->object;
  t_self = self;
  self->m_tid = CurrentTid();
  CaptureOwnStack(&self->m_stack);
  PrepareThreadForExceptions();
  if (setpriority(PRIO_PROCESS, self->m_tid, g_baseNice) != 0) {
    // An inherited priority above the base cannot be lowered back without privilege; keep it.
  }
  {
    // Notified under the lock: the creator frees `start` as soon as it can take the lock again.
    std::lock_guard<std::mutex> guard(start->lock);
    start->bPublished = true;
    start->published.notify_one();
  }

  self->ParkWhileRequested();  // the start gate of a thread created suspended
  EndOfThread end{self.get()};
  t_exitCode = self->m_start(self->m_parameter);
  return nullptr;
}

}  // namespace

ULONGLONG NowAsFileTime() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return FileTimeToUInt64(now);
}

CThreadObject::CThreadObject(DWORD id, bool adopted)
    : m_id(id),
      m_bAdopted(adopted),
      m_creationTime(NowAsFileTime()),
      m_endedFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      m_controlFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

CThreadObject::~CThreadObject() {
  if (m_endedFd >= 0) close(m_endedFd);
  if (m_controlFd >= 0) close(m_controlFd);
}

int CThreadObject::GetWaitFds(pollfd* fds) const { return SingleWaitFd(fds, m_endedFd); }

bool CThreadObject::TryAcquire() { return m_bEnded.load(); }

void CThreadObject::MarkEnded(DWORD exitCode) {
  bool expected = false;
  if (!m_bEnded.compare_exchange_strong(expected, true)) return;
  m_exitCode = exitCode;
  m_exitTime = NowAsFileTime();
  uint64_t one = 1;
  while (write(m_endedFd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void CThreadObject::UpdateControlFdLocked() {
  bool want = m_suspendCount > 0 || m_bTerminate;
  if (want == m_bControlSignalled.load(std::memory_order_relaxed)) return;
  m_bControlSignalled.store(want, std::memory_order_release);
  uint64_t value = 1;
  if (want) {
    while (write(m_controlFd, &value, sizeof value) < 0 && errno == EINTR) {
    }
  } else {
    while (read(m_controlFd, &value, sizeof value) < 0 && errno == EINTR) {
    }
  }
}

DWORD CThreadObject::AddSuspend() {
  std::lock_guard<std::mutex> guard(m_lock);
  DWORD previous = m_suspendCount;
  if (m_suspendCount < 127) ++m_suspendCount;  // MAXIMUM_SUSPEND_COUNT
  UpdateControlFdLocked();
  return previous;
}

DWORD CThreadObject::RemoveSuspend(bool* failed) {
  std::lock_guard<std::mutex> guard(m_lock);
  *failed = false;
  DWORD previous = m_suspendCount;
  if (m_suspendCount > 0 && --m_suspendCount == 0) m_wake.notify_all();
  UpdateControlFdLocked();
  return previous;
}

void CThreadObject::RequestTerminate(DWORD exitCode) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_bTerminate) return;
  m_bTerminate = true;
  m_terminateCode = exitCode;
  UpdateControlFdLocked();
  m_wake.notify_all();
}

void CThreadObject::ParkWhileRequested() {
  // A request that comes just after this test is seen at once anyway: it makes the control
  // descriptor, which every wait polls, readable.
  if (!m_bControlSignalled.load(std::memory_order_acquire)) return;
  std::unique_lock<std::mutex> lock(m_lock);
  while (m_suspendCount > 0 && !m_bTerminate) m_wake.wait(lock);
  if (!m_bTerminate) return;
  DWORD code = m_terminateCode;
  lock.unlock();
  ULONGLONG user, kernel;
  OwnTimes(&user, &kernel);
  m_finalUserTime = user;
  m_finalKernelTime = kernel;
  MarkEnded(code);
  lock.lock();
  // A terminated thread never runs program code again. Its stack and whatever it holds stay as
  // they are; the process ends around it.
  for (;;) m_wake.wait(lock);
}

CThreadObject* CurrentThread() {
  if (!t_self) {
    auto adopted = std::make_shared<CThreadObject>(NewThreadId(), true);
    adopted->m_pthread = pthread_self();
    adopted->m_tid = CurrentTid();
    CaptureOwnStack(&adopted->m_stack);
    t_self = std::move(adopted);
  }
  return t_self.get();
}

std::shared_ptr<CKernelObject> CurrentThreadObject() {
  CurrentThread();
  return t_self;
}

void ParkIfRequested() { CurrentThread()->ParkWhileRequested(); }

void CThreadObject::SetName(const std::string& name) {
  std::lock_guard<std::mutex> guard(m_nameLock);
  m_name = name;
}

std::string CThreadObject::GetName() const {
  std::lock_guard<std::mutex> guard(m_nameLock);
  return m_name;
}

namespace {

// One request at a time: the signal handler answers into these.
std::mutex g_stackPointerLock;
std::atomic<ULONG_PTR> g_answeredStackPointer{0};
std::atomic<bool> g_stackPointerAnswered{false};

int StackPointerSignal() { return SIGRTMIN + 4; }

void OnStackPointerSignal(int, siginfo_t*, void* context) {
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  g_answeredStackPointer.store(static_cast<ULONG_PTR>(uc->uc_mcontext.gregs[REG_RSP]));
#elif defined(__aarch64__)
  g_answeredStackPointer.store(static_cast<ULONG_PTR>(uc->uc_mcontext.sp));
#else
  (void)uc;
  g_answeredStackPointer.store(reinterpret_cast<ULONG_PTR>(&context));
#endif
  g_stackPointerAnswered.store(true);
}

}  // namespace

bool GetThreadStackPointer(HANDLE hThread, ULONG_PTR* stackPointer) {
  if (!stackPointer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  auto thread = LookupHandleAs<CThreadObject>(hThread);
  if (!thread) return false;
  if (thread.get() == CurrentThread()) {
    volatile int here = 0;
    *stackPointer = reinterpret_cast<ULONG_PTR>(&here);
    return true;
  }
  if (thread->HasEnded()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action {};
    action.sa_sigaction = OnStackPointerSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(StackPointerSignal(), &action, nullptr);
  });
  std::lock_guard<std::mutex> guard(g_stackPointerLock);
  g_stackPointerAnswered.store(false);
  if (syscall(SYS_tgkill, getpid(), thread->m_tid.load(), StackPointerSignal()) != 0) return FailFromErrno();
  for (int waited = 0; !g_stackPointerAnswered.load(); ++waited) {
    if (waited >= 1000) {
      SetLastError(ERROR_TIMEOUT);
      return false;
    }
    timespec pause{0, 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  *stackPointer = g_answeredStackPointer.load();
  return true;
}

bool GetThreadStack(HANDLE hThread, ThreadStack* stack) {
  if (!stack) return false;
  auto thread = LookupHandleAs<CThreadObject>(hThread);
  if (!thread || thread->m_stack.size == 0) return false;
  *stack = thread->m_stack;
  return true;
}

}  // namespace host

using host::CThreadObject;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId) {
  if (!lpStartAddress) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_shared<CThreadObject>(host::NewThreadId(), false);
  if (!object->IsValid()) {
    host::FailFromErrno();
    return nullptr;
  }
  object->m_start = lpStartAddress;
  object->m_parameter = lpParameter;
  if (dwCreationFlags & CREATE_SUSPENDED) object->AddSuspend();

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (dwStackSize) {
    long page = sysconf(_SC_PAGESIZE);
    size_t size = std::max<size_t>(dwStackSize, PTHREAD_STACK_MIN);
    size = (size + page - 1) / page * page;
    pthread_attr_setstacksize(&attr, size);
  }
  host::ThreadStart start;
  start.object = object;
  // Registered before the thread runs, so the handle is valid the moment it exists.
  HANDLE handle = host::RegisterHandle(object);
  if (!handle) {
    pthread_attr_destroy(&attr);
    return nullptr;
  }
  int err = pthread_create(&object->m_pthread, &attr, host::ThreadEntry, &start);
  pthread_attr_destroy(&attr);
  if (err != 0) {
    CloseHandle(handle);
    SetLastError(err == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : host::ErrorFromErrno(err));
    return nullptr;
  }
  {
    // Wait until the thread knows its system id, so priorities can be set before it is resumed.
    std::unique_lock<std::mutex> lock(start.lock);
    start.published.wait(lock, [&] { return start.bPublished; });
  }
  if (lpThreadId) *lpThreadId = object->m_id;
  return handle;
}

DWORD ResumeThread(HANDLE hThread) {
  auto thread = host::LookupHandleAs<CThreadObject>(hThread);
  if (!thread) return static_cast<DWORD>(-1);
  bool failed;
  return thread->RemoveSuspend(&failed);
}

DWORD SuspendThread(HANDLE hThread) {
  auto thread = host::LookupHandleAs<CThreadObject>(hThread);
  if (!thread) return static_cast<DWORD>(-1);
  DWORD previous = thread->AddSuspend();
  if (thread.get() == host::CurrentThread()) thread->ParkWhileRequested();
  return previous;
}

BOOL TerminateThread(HANDLE hThread, DWORD dwExitCode) {
  auto thread = host::LookupHandleAs<CThreadObject>(hThread);
  if (!thread) return FALSE;
  if (thread->HasEnded()) return TRUE;
  if (thread.get() == host::CurrentThread()) ExitThread(dwExitCode);
  std::string name = thread->GetName();
  host::Log(host::ELogLevel::Warning,
            "Thread %08x (%s) was asked to terminate: it cannot be stopped where it runs, so it is parked "
            "at its next wait and never resumed",
            thread->m_id, name.empty() ? "unnamed" : name.c_str());
  thread->RequestTerminate(dwExitCode);
  return TRUE;
}

void ExitThread(DWORD dwExitCode) {
  host::t_exitCode = dwExitCode;
  CThreadObject* self = host::CurrentThread();
  if (self->m_bAdopted) self->MarkEnded(dwExitCode);
  // Unwinds the thread's stack (running destructors) and ends it; EndOfThread records the end.
  pthread_exit(nullptr);
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  if (!lpExitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto thread = host::LookupHandleAs<CThreadObject>(hThread);
  if (!thread) return FALSE;
  *lpExitCode = thread->ExitCode();
  return TRUE;
}

DWORD GetCurrentThreadId() { return host::CurrentThread()->m_id; }

DWORD GetThreadId(HANDLE hThread) {
  auto thread = host::LookupHandleAs<CThreadObject>(hThread);
  return thread ? thread->m_id : 0;
}

BOOL SetThreadPriority(HANDLE hThread, int nPriority) {
  int offset;
  if (!host::NiceOffset(nPriority, &offset)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto thread = host::LookupHandleAs<CThreadObject>(hThread);
  if (!thread) return FALSE;
  if (thread->HasEnded()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (setpriority(PRIO_PROCESS, thread->m_tid.load(), host::NiceFor(nPriority)) != 0) {
    // Typically EACCES: raising priority needs privilege. The thread keeps its priority.
    host::FailFromErrno();
    return FALSE;
  }
  thread->m_priority = nPriority;
  return TRUE;
}

int GetThreadPriority(HANDLE hThread) {
  auto thread = host::LookupHandleAs<CThreadObject>(hThread);
  return thread ? thread->m_priority.load() : THREAD_PRIORITY_ERROR_RETURN;
}

namespace host {

bool GetProcessTimes(ULONGLONG* userTime, ULONGLONG* kernelTime) {
  rusage usage{};
  if (!userTime || !kernelTime || getrusage(RUSAGE_SELF, &usage) != 0) return false;
  *userTime = TimevalToFileTimeUnits(usage.ru_utime);
  *kernelTime = TimevalToFileTimeUnits(usage.ru_stime);
  return true;
}

}  // namespace host

BOOL GetThreadTimes(HANDLE hThread, FILETIME* lpCreationTime, FILETIME* lpExitTime, FILETIME* lpKernelTime,
                    FILETIME* lpUserTime) {
  if (!lpCreationTime || !lpExitTime || !lpKernelTime || !lpUserTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto thread = host::LookupHandleAs<CThreadObject>(hThread);
  if (!thread) return FALSE;
  ULONGLONG user = 0, kernel = 0;
  if (thread->HasEnded()) {
    user = thread->m_finalUserTime;
    kernel = thread->m_finalKernelTime;
  } else if (thread.get() == host::CurrentThread()) {
    host::OwnTimes(&user, &kernel);
  } else if (!host::ProcTimes(thread->m_tid.load(), &user, &kernel)) {
    if (!thread->HasEnded()) return host::FailFromErrno();
    user = thread->m_finalUserTime;
    kernel = thread->m_finalKernelTime;
  }
  *lpCreationTime = UInt64ToFileTime(thread->m_creationTime);
  *lpExitTime = UInt64ToFileTime(thread->m_exitTime);
  *lpKernelTime = UInt64ToFileTime(kernel);
  *lpUserTime = UInt64ToFileTime(user);
  return TRUE;
}

BOOL SetThreadDescription(HANDLE hThread, LPCSTR lpThreadDescription) {
  if (!lpThreadDescription) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto thread = host::LookupHandleAs<CThreadObject>(hThread);
  if (!thread) return FALSE;
  thread->SetName(lpThreadDescription);
  char shortName[16];  // the system keeps 15 bytes
  snprintf(shortName, sizeof shortName, "%s", lpThreadDescription);
  if (thread.get() == host::CurrentThread()) {
    pthread_setname_np(pthread_self(), shortName);
  } else if (!thread->HasEnded()) {
    // Through /proc rather than the thread's pthread_t, which is not safe to use once it has ended.
    char path[64];
    snprintf(path, sizeof path, "/proc/self/task/%d/comm", static_cast<int>(thread->m_tid.load()));
    if (FILE* comm = fopen(path, "we")) {
      fputs(shortName, comm);
      fclose(comm);
    }
  }
  return TRUE;
}
