#pragma once
// A trace text of several lines, built over several calls and written as one entry. Nothing is
// built while the level is muted.

#include "SharedLib/trace/TraceSink.h"

struct TraceText {
  TraceCategory* m_pCategory;
  LONG m_lLevel;
  TraceLineBuffer m_buffer;  // empty until the first text is appended

  TraceText(TraceCategory* category, LONG level) : m_pCategory(category), m_lLevel(level) {}
  TraceHandle GetHandle() const { return TraceHandle{m_pCategory, m_lLevel}; }
};

// Appends formatted text, writing the line header first when the text is still empty.
void AppendTraceText(TraceText& text, const char* format, ...);
// Starts a continuation line ("\r\n" and 21 blanks) when text is already there, else writes the
// header; then appends.
void AppendTraceLine(TraceText& text, const char* format, ...);
// Hands the text to the sink when the level is enabled and there is text; the text is kept.
void WriteTraceText(TraceText& text);
// Frees the text without writing it.
void ReleaseTraceText(TraceText& text);
// Writes the text when enabled and not empty, then frees it.
void FlushTraceText(TraceText& text);
