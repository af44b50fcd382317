/*
 * Looks up a thread's stack bounds; both queries share one lookup that logs its failure, so they
 * only turn false into 0.
 */
#include "SharedLib/toolkit/ThreadStack.h"

#include "SharedLib/log/Trace.h"
#include "host/kernel/Thread.h"

namespace {

bool FindStack(HANDLE thread, host::ThreadStack* stack) {
  // A lookup that succeeds with size 0 counts as a failure too.
  if (host::GetThreadStack(thread, stack) && stack->size) return true;
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                      "GetStackBaseAddr() VirtualQuery() call failed, Error: %d", static_cast<int>(GetLastError()));
  return false;
}

}  // namespace

ULONG_PTR GetStackBaseAddr(HANDLE thread) {
  host::ThreadStack stack{};
  return FindStack(thread, &stack) ? stack.base : 0;
}

SIZE_T GetStackExtent(HANDLE thread) {
  host::ThreadStack stack{};
  return FindStack(thread, &stack) ? stack.size : 0;
}
