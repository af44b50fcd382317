#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceSink.h"

#include <atomic>
#include <cstdio>

#include "SharedLib/text/StringFormat.h"
#include "host/kernel/Tick.h"

namespace {

std::atomic<TraceSink> g_sink{&DebuggerTraceSink};

const char* const kLevelWords[kTraceLevelCount] = {"D", "-", "WARNING -", "ERROR -", "FATAL -"};
const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void AppendFormatError(TraceLineBuffer& buffer, const char* format) {
  buffer.m_text += "<FORMAT ERROR '";
  buffer.m_text += format ? format : "(null)";
  buffer.m_text += "'>\r\n";
}

}  // namespace

TraceSink SetTraceSink(TraceSink sink) { return g_sink.exchange(sink ? sink : &DebuggerTraceSink); }

TraceSink GetTraceSink() { return g_sink.load(); }

void DebuggerTraceSink(const TraceHandle&, TraceLineBuffer& line) {
  std::fwrite(line.m_text.data(), 1, line.m_text.size(), stderr);
}

const char* GetTraceLevelWord(LONG level) { return level >= 0 && level < kTraceLevelCount ? kLevelWords[level] : ""; }

void BeginTraceLine(TraceLineBuffer& buffer, const TraceHandle& handle) {
  SYSTEMTIME now;
  GetSystemTime(&now);
  const char* month = now.wMonth >= 1 && now.wMonth <= 12 ? kMonths[now.wMonth - 1] : "???";
  const char* category = handle.m_pCategory ? handle.m_pCategory->GetName() : nullptr;
  char header[128];
  if (category && *category) {
    snprintf(header, sizeof header, "%02d%s %02d:%02d:%02d.%03d %s <%s> ", now.wDay, month, now.wHour, now.wMinute,
             now.wSecond, now.wMilliseconds, GetTraceLevelWord(handle.m_lLevel), category);
  } else {
    snprintf(header, sizeof header, "%02d%s %02d:%02d:%02d.%03d %s ", now.wDay, month, now.wHour, now.wMinute,
             now.wSecond, now.wMilliseconds, GetTraceLevelWord(handle.m_lLevel));
  }
  if (buffer.m_text.capacity() < 192) buffer.m_text.reserve(192);
  buffer.m_text += header;
}

void FormatTraceText(TraceLineBuffer& buffer, const char* format, va_list args) {
  const size_t start = buffer.m_text.size();
  if (FormatIntoString(&buffer.m_text, start, format, args) < 0) {
    buffer.m_text.resize(start);
    AppendFormatError(buffer, format);
  }
}

void TerminateTraceLine(TraceLineBuffer& buffer, const TraceHandle& handle) {
  std::string& text = buffer.m_text;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  text += "\r\n";
  g_sink.load()(handle, buffer);
}

void WriteTraceV(const TraceHandle& handle, const char* format, va_list args) {
  TraceLineBuffer buffer;
  BeginTraceLine(buffer, handle);
  FormatTraceText(buffer, format, args);
  TerminateTraceLine(buffer, handle);
}

void WriteTrace(const TraceHandle& handle, const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteTraceV(handle, format, args);
  va_end(args);
}

void WriteTraceIfEnabled(const TraceHandle& handle, const char* format, ...) {
  if (!handle.IsEnabled()) return;
  va_list args;
  va_start(args, format);
  WriteTraceV(handle, format, args);
  va_end(args);
}

void WriteCategoryTrace(TraceCategory* category, LONG level, const char* format, ...) {
  const TraceHandle handle{category, level};
  if (!handle.IsEnabled()) return;
  va_list args;
  va_start(args, format);
  WriteTraceV(handle, format, args);
  va_end(args);
}
