#include "SharedLib/threads/ExceptionReport.h"

#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceFormatting.h"

LONG ReportException(const EXCEPTION_POINTERS* exceptionInfo, const char* contextName, ULONG_PTR* address) {
  if (!exceptionInfo || !exceptionInfo->ExceptionRecord) return EXCEPTION_CONTINUE_SEARCH;
  const EXCEPTION_RECORD& record = *exceptionInfo->ExceptionRecord;
  const ULONG_PTR instruction = reinterpret_cast<ULONG_PTR>(record.ExceptionAddress);
  if (address) *address = instruction;
  char name[256];
  CopyWideToNarrow(name, contextName ? contextName : "");
  const TraceHandle trace{GetDefaultTraceCategory(), eTraceError};
  if (!trace.IsEnabled()) return EXCEPTION_CONTINUE_SEARCH;
  // The line's fields are 32 bits wide: addresses are given by their low 32 bits.
  const DWORD code = record.ExceptionCode;
  const DWORD programAddress = static_cast<DWORD>(instruction);
  if (code == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
    WriteTrace(trace, "Exception 0x%08x at program address 0x%08x in %s. Address 0x%08x cannot be %s", code,
               programAddress, name, static_cast<DWORD>(record.ExceptionInformation[1]),
               record.ExceptionInformation[0] ? "written" : "read");
  } else if (code == EXCEPTION_STACK_OVERFLOW) {
    const ULONG_PTR stackPointer = exceptionInfo->ContextRecord ? exceptionInfo->ContextRecord->StackPointer : 0;
    WriteTrace(trace, "Exception 0x%08X at program address 0x%08X in %s.  Stack Ptr. = 0x%08X", code, programAddress,
               name, static_cast<DWORD>(stackPointer));
  } else {
    WriteTrace(trace, "Exception 0x%08x at program address 0x%08x in %s", code, programAddress, name);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}
