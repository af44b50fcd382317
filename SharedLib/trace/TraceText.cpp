#include "SharedLib/trace/TraceText.h"

namespace {

const char kContinuation[] = "\r\n                     ";  // 21 blanks: under the text of the header line

void AppendV(TraceText& text, bool newLine, const char* format, va_list args) {
  if (text.m_buffer.m_text.empty()) {
    BeginTraceLine(text.m_buffer, text.GetHandle());
  } else if (newLine) {
    text.m_buffer.m_text += kContinuation;
  }
  FormatTraceText(text.m_buffer, format, args);
}

}  // namespace

void AppendTraceText(TraceText& text, const char* format, ...) {
  if (!text.GetHandle().IsEnabled()) return;
  va_list args;
  va_start(args, format);
  AppendV(text, false, format, args);
  va_end(args);
}

void AppendTraceLine(TraceText& text, const char* format, ...) {
  if (!text.GetHandle().IsEnabled()) return;
  va_list args;
  va_start(args, format);
  AppendV(text, true, format, args);
  va_end(args);
}

void WriteTraceText(TraceText& text) {
  if (!text.GetHandle().IsEnabled() || text.m_buffer.m_text.empty()) return;
  TraceLineBuffer copy = text.m_buffer;
  TerminateTraceLine(copy, text.GetHandle());
}

void ReleaseTraceText(TraceText& text) { text.m_buffer.m_text = std::string(); }

void FlushTraceText(TraceText& text) {
  if (text.GetHandle().IsEnabled() && !text.m_buffer.m_text.empty())
    TerminateTraceLine(text.m_buffer, text.GetHandle());
  ReleaseTraceText(text);
}
