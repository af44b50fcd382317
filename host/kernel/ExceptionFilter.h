#pragma once
// Exceptions at thread boundaries.
//
// The program's threads guard their bodies with an exception filter that logs the fault and then
// lets it go on. Here a fault is a signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT): the
// handler describes it as an exception record with the Windows code, calls the calling thread's
// guards innermost first and then the unhandled-exception filter, and finally re-raises the
// signal with its default action, so the process ends as it would have without the guards. Faults
// cannot be resumed: a filter's answer other than "continue search" is treated as that answer.

#include "host/win/WinTypes.h"

constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005;
constexpr DWORD EXCEPTION_IN_PAGE_ERROR = 0xC0000006;
constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001D;
constexpr DWORD EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008E;
constexpr DWORD EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090;
constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094;
constexpr DWORD EXCEPTION_INT_OVERFLOW = 0xC0000095;
constexpr DWORD EXCEPTION_STACK_OVERFLOW = 0xC00000FD;
constexpr DWORD EXCEPTION_BREAKPOINT = 0x80000003;
constexpr DWORD STATUS_FATAL_APP_EXIT = 0x40000015;  // abort()

constexpr LONG EXCEPTION_EXECUTE_HANDLER = 1;
constexpr LONG EXCEPTION_CONTINUE_SEARCH = 0;
constexpr LONG EXCEPTION_CONTINUE_EXECUTION = -1;

constexpr DWORD EXCEPTION_MAXIMUM_PARAMETERS = 15;

struct EXCEPTION_RECORD {
  DWORD ExceptionCode;
  DWORD ExceptionFlags;
  EXCEPTION_RECORD* ExceptionRecord;
  void* ExceptionAddress;  // the program address of the faulting instruction
  DWORD NumberParameters;
  // Access violations: [0] 0 read, 1 write; [1] the inaccessible address.
  ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};

// The part of the faulting thread's context that callers report.
struct CONTEXT {
  ULONG_PTR InstructionPointer;
  ULONG_PTR StackPointer;
};

struct EXCEPTION_POINTERS {
  EXCEPTION_RECORD* ExceptionRecord;
  CONTEXT* ContextRecord;
};

using LPTOP_LEVEL_EXCEPTION_FILTER = LONG (*)(EXCEPTION_POINTERS* exceptionInfo);

// Installs the process's last filter and returns the previous one. Only tests install one; the
// program makes no such call.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER lpTopLevelExceptionFilter);

namespace host {

using ThreadExceptionFilter = LONG (*)(EXCEPTION_POINTERS* exceptionInfo, void* context);

// Guards the rest of the enclosing scope on the calling thread. Guards nest (at most 8 deep);
// the filter runs on the faulting thread, on a separate signal stack, and must not rely on locks
// the thread may hold.
class CExceptionGuard {
 public:
  CExceptionGuard(ThreadExceptionFilter filter, void* context);
  ~CExceptionGuard();
  CExceptionGuard(const CExceptionGuard&) = delete;
  CExceptionGuard& operator=(const CExceptionGuard&) = delete;

 private:
  bool m_bPushed;
};

// Installs the fault handlers (once per process) and gives the calling thread its signal stack.
// Threads made by CreateThread do this themselves; call it for the main thread.
void PrepareThreadForExceptions();

}  // namespace host
