#pragma once
// Collects the trace lines written while it exists (installed as the trace sink), with debug lines
// of the default category switched on.

#include <string>
#include <vector>

#include "SharedLib/trace/Trace.h"

class CTraceLines {
 public:
  CTraceLines();
  ~CTraceLines();
  CTraceLines(const CTraceLines&) = delete;
  CTraceLines& operator=(const CTraceLines&) = delete;

  size_t Count(const std::string& text) const;
  bool Contains(const std::string& text) const { return Count(text) > 0; }
  const std::vector<std::string>& Lines() const { return m_lines; }
  void Clear() { m_lines.clear(); }

 private:
  static void Sink(const TraceHandle& handle, TraceLineBuffer& line);
  TraceSink m_previous;
  std::vector<std::string> m_lines;
};
