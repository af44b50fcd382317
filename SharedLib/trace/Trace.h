#pragma once
// Trace lines: one line per event, "%02d%s %02d:%02d:%02d.%03d %s <%s> " (UTC day, month, time
// with milliseconds, level word, category) followed by the printf-formatted text and exactly one
// carriage return and line feed. Lines of the default category carry no category name. Formats
// are those of the original platform (text/StringFormat.h).
//
// A finished line goes to the process-wide trace sink (TraceSink.h, where the steps of a line
// are too).

#include <cstdarg>

#include "SharedLib/trace/TraceCategory.h"

const char* GetTraceLevelWord(LONG level);

// Writes one line; the caller has tested the level (handle.IsEnabled()).
void WriteTrace(const TraceHandle& handle, const char* format, ...);
// The same, testing the level first: nothing is formatted when it is muted.
void WriteTraceIfEnabled(const TraceHandle& handle, const char* format, ...);
void WriteCategoryTrace(TraceCategory* category, LONG level, const char* format, ...);
void WriteTraceV(const TraceHandle& handle, const char* format, va_list args);
