#include "SharedLib/threads/ThreadingTrace.h"

TraceCategory* GetThreadingTraceCategory() {
  static TraceCategory* category = RegisterTraceCategory("Threading", 1);
  return category;
}
