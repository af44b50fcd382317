#include "devices/testing/TraceLines.h"

namespace {
CTraceLines* g_pLines = nullptr;  // the tests trace from one thread
}

CTraceLines::CTraceLines() {
  g_pLines = this;
  m_previous = SetTraceSink(&CTraceLines::Sink);
  SetTraceThreshold(GetDefaultTraceCategory(), 0);
}

CTraceLines::~CTraceLines() {
  SetTraceThreshold(GetDefaultTraceCategory(), 1);
  SetTraceSink(m_previous);
  g_pLines = nullptr;
}

void CTraceLines::Sink(const TraceHandle&, TraceLineBuffer& line) {
  if (g_pLines) g_pLines->m_lines.push_back(std::move(line.m_text));
}

size_t CTraceLines::Count(const std::string& text) const {
  size_t count = 0;
  for (const std::string& line : m_lines) count += line.find(text) != std::string::npos ? 1 : 0;
  return count;
}
