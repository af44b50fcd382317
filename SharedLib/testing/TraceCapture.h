#pragma once
// Captures the trace lines written while it exists, from every thread (it installs itself as the
// trace sink), so tests can look for the system's log lines. A capture made while another exists
// takes the lines until it ends; the earlier one then takes them again.

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "SharedLib/trace/TraceSink.h"
#include "host/testing/Eventually.h"

// Whether a capture also switches the default category's debug lines on for its life.
enum class ETraceCaptureDebug { AsSet, DebugLinesOn };

class CTraceCapture {
 public:
  explicit CTraceCapture(ETraceCaptureDebug debug = ETraceCaptureDebug::AsSet);
  ~CTraceCapture();
  CTraceCapture(const CTraceCapture&) = delete;
  CTraceCapture& operator=(const CTraceCapture&) = delete;

  std::vector<std::string> Lines() const;
  // Lines that contain the text.
  std::vector<std::string> Matching(const std::string& text) const;
  size_t Count(const std::string& text) const { return Matching(text).size(); }
  bool Contains(const std::string& text) const { return Count(text) > 0; }
  // Waits (real time) until a line containing the text has been written.
  bool WaitFor(const std::string& text, unsigned timeoutMs = host::testing::kHangGuardMs) const;
  // The same for the first of several texts.
  bool WaitForAnyOf(const std::vector<std::string>& texts, unsigned timeoutMs = host::testing::kHangGuardMs) const;
  void Clear();

 private:
  static void Sink(const TraceHandle& handle, TraceLineBuffer& line);

  const bool m_bDebugLines;
  TraceSink m_previousSink;
  CTraceCapture* m_pPrevious = nullptr;  // the capture that takes the lines again after this one
  mutable std::mutex m_lock;
  mutable std::condition_variable m_added;
  std::vector<std::string> m_lines;
};
