#include "SharedLib/trace/HalTrace.h"

TraceCategory* GetHalTraceCategory() {
  static TraceCategory* category = RegisterTraceCategory("HAL", 1);
  return category;
}
