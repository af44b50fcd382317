#pragma once
// Program log lines of the office link, on the default trace category; nothing is formatted when
// the level is muted.

#include <cstdarg>

#include "SharedLib/trace/Trace.h"

inline void OfficeLog(LONG level, const char* format, ...) {
  TraceHandle handle{GetDefaultTraceCategory(), level};
  if (!handle.IsEnabled()) return;
  va_list args;
  va_start(args, format);
  WriteTraceV(handle, format, args);
  va_end(args);
}
