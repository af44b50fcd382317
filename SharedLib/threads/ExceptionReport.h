#pragma once
// The report that the exception filters at thread boundaries write: one error-level line in the
// default trace category describing the exception, after which the exception goes on to the
// process's unhandled-exception handling.

#include "host/kernel/ExceptionFilter.h"
#include "host/win/WinTypes.h"

// Writes the line with the context name (a thread or window name) and, when `address` is given,
// stores the faulting instruction's address there. Always 0 (EXCEPTION_CONTINUE_SEARCH).
LONG ReportException(const EXCEPTION_POINTERS* exceptionInfo, const char* contextName, ULONG_PTR* address);

// The name the core runtime's thread boundaries use for it.
inline LONG LogThreadException(const EXCEPTION_POINTERS* exceptionInfo, const char* contextName, ULONG_PTR* address) {
  return ReportException(exceptionInfo, contextName, address);
}
