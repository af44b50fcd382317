#include "SharedLib/threads/ThreadStack.h"

#include "SharedLib/trace/Trace.h"
#include "host/kernel/Thread.h"

namespace {

bool FindStack(HANDLE thread, host::ThreadStack* stack) {
  if (host::GetThreadStack(thread, stack) && stack->size) return true;
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                      "GetStackBaseAddr() VirtualQuery() call failed, Error: %d", static_cast<int>(GetLastError()));
  return false;
}

}  // namespace

ULONG_PTR GetThreadStackAddress(HANDLE thread) {
  if (!thread || thread == GetCurrentThread()) {
    // This function's own frame: an address on the calling thread's stack.
    return reinterpret_cast<ULONG_PTR>(__builtin_frame_address(0));
  }
  ULONG_PTR stackPointer = 0;
  if (host::GetThreadStackPointer(thread, &stackPointer)) return stackPointer;
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                      "GetThreadStackAddress() failed to read the registers of thread 0x%08x, Error: %d",
                      static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(thread)), static_cast<int>(GetLastError()));
  return 0;
}

ULONG_PTR GetStackBaseAddr(HANDLE thread) {
  host::ThreadStack stack{};
  return FindStack(thread, &stack) ? stack.base : 0;
}

SIZE_T GetStackExtent(HANDLE thread) {
  host::ThreadStack stack{};
  return FindStack(thread, &stack) ? stack.size : 0;
}
