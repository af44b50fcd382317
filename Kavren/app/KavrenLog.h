#pragma once
// Program log lines of the paving program's shell, on the default trace category; nothing is
// formatted when the level is muted.

#include <cstdarg>

#include "SharedLib/trace/Trace.h"

namespace kavren {

inline void KavrenLog(LONG level, const char* format, ...) {
  TraceHandle handle{GetDefaultTraceCategory(), level};
  if (!handle.IsEnabled()) return;
  va_list args;
  va_start(args, format);
  WriteTraceV(handle, format, args);
  va_end(args);
}

}  // namespace kavren
