#include "SharedLib/text/TextTrace.h"

#include <cstdarg>

#include "SharedLib/log/Trace.h"

namespace text_trace {

void Warning(const char* format, ...) {
  const TraceHandle handle{GetDefaultTraceCategory(), eTraceWarning};
  if (!handle.IsEnabled()) return;
  va_list args;
  va_start(args, format);
  WriteTraceV(handle, format, args);
  va_end(args);
}

}  // namespace text_trace
