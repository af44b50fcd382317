#include "SharedLib/text/TextTrace.h"

#include <cstdarg>
#include <cstdio>

#include "host/kernel/HostLog.h"

namespace text_trace {

void Warning(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  host::Log(host::ELogLevel::Warning, "%s", line);
}

}  // namespace text_trace
