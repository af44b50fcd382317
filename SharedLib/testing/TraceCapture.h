#pragma once
// Captures the trace lines written while it exists (it installs itself as the trace sink), so
// tests can look for the system's log lines. One capture at a time.

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "SharedLib/trace/Trace.h"

class CTraceCapture {
 public:
  CTraceCapture();
  ~CTraceCapture();
  CTraceCapture(const CTraceCapture&) = delete;
  CTraceCapture& operator=(const CTraceCapture&) = delete;

  std::vector<std::string> Lines() const;
  // Lines that contain the text.
  std::vector<std::string> Matching(const std::string& text) const;
  size_t Count(const std::string& text) const { return Matching(text).size(); }
  bool Contains(const std::string& text) const { return Count(text) > 0; }
  // Waits (real time) until a line containing the text has been written.
  bool WaitFor(const std::string& text, unsigned timeoutMs = 10000) const;
  void Clear();

 private:
  static void Sink(const TraceHandle& handle, TraceLineBuffer& line);

  TraceSink m_previous;
  mutable std::mutex m_lock;
  mutable std::condition_variable m_added;
  std::vector<std::string> m_lines;
};
