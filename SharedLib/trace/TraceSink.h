#pragma once
// The trace sink: where finished trace lines (Trace.h) go, DebuggerTraceSink until the program
// log writer installs its own, and the steps of a line for multi-line texts and the log writer.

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

// The steps of a line, for multi-line texts and the log writer.
void BeginTraceLine(TraceLineBuffer& buffer, const TraceHandle& handle);
// Appends the formatted text; an invalid format appends "<FORMAT ERROR '%s'>\r\n" with the format.
void FormatTraceText(TraceLineBuffer& buffer, const char* format, va_list args);
// Ends the line with one carriage return and line feed and hands it to the sink.
void TerminateTraceLine(TraceLineBuffer& buffer, const TraceHandle& handle);
