#include "SharedLib/log/HalTrace.h"

TraceCategory* GetHalTraceCategory() {
  static TraceCategory* category = RegisterTraceCategory("HAL", 1);
  return category;
}
