#pragma once
// Trace lines: one line per event, "%02d%s %02d:%02d:%02d.%03d %s <%s> " (UTC day, month, time
// with milliseconds, level word, category) followed by the printf-formatted text and exactly one
// carriage return and line feed. Lines of the default category carry no category name. Formats
// are those of the original platform (text/StringFormat.h).
//
// A finished line goes to the process-wide trace sink: DebuggerTraceSink until the program log
// writer installs its own.

#include <cstdarg>
#include <string>

#include "SharedLib/trace/TraceCategory.h"

struct TraceLineBuffer {
  std::string m_text;
};

// A sink may take the line by moving the text out; whatever is left is freed by the caller.
using TraceSink = void (*)(const TraceHandle& handle, TraceLineBuffer& line);

// Installs a sink (null restores DebuggerTraceSink) and returns the previous one.
TraceSink SetTraceSink(TraceSink sink);
TraceSink GetTraceSink();

// The sink of a program without its log: the line goes to standard error.
void DebuggerTraceSink(const TraceHandle& handle, TraceLineBuffer& line);

const char* GetTraceLevelWord(LONG level);

// Writes one line; the caller has tested the level (handle.IsEnabled()).
void WriteTrace(const TraceHandle& handle, const char* format, ...);
// The same, testing the level first: nothing is formatted when it is muted.
void WriteTraceIfEnabled(const TraceHandle& handle, const char* format, ...);
void WriteCategoryTrace(TraceCategory* category, LONG level, const char* format, ...);
void WriteTraceV(const TraceHandle& handle, const char* format, va_list args);

// The steps of a line, for multi-line texts and the log writer.
void BeginTraceLine(TraceLineBuffer& buffer, const TraceHandle& handle);
// Appends the formatted text; an invalid format appends "<FORMAT ERROR '%s'>\r\n" with the format.
void FormatTraceText(TraceLineBuffer& buffer, const char* format, va_list args);
// Ends the line with one carriage return and line feed and hands it to the sink.
void TerminateTraceLine(TraceLineBuffer& buffer, const TraceHandle& handle);
