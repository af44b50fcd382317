/*
 * Routes trace lines to the newest capture through one static sink and a global pointer, and lets
 * tests search the stored lines or wait for one. Each capture remembers the sink and the capture
 * it replaced, so nested captures must end in reverse order of creation. Where both locks are
 * needed, g_captureSwitch is taken before the capture's m_lock.
 */
#include "SharedLib/testing/TraceCapture.h"

#include <atomic>
#include <chrono>

namespace {
std::atomic<CTraceCapture*> g_pCapture{nullptr};
std::mutex g_captureSwitch;  // held while a line is handed to the capture or the capture changes
}  // namespace

CTraceCapture::CTraceCapture(ETraceCaptureDebug debug) : m_bDebugLines(debug == ETraceCaptureDebug::DebugLinesOn) {
  std::lock_guard<std::mutex> guard(g_captureSwitch);
  m_pPrevious = g_pCapture.exchange(this);
  m_previousSink = SetTraceSink(&CTraceCapture::Sink);
  if (m_bDebugLines) SetTraceThreshold(GetDefaultTraceCategory(), 0);
}

CTraceCapture::~CTraceCapture() {
  // Holding this lock keeps Sink from appending to the object while it is being unhooked.
  std::lock_guard<std::mutex> guard(g_captureSwitch);
  if (m_bDebugLines) SetTraceThreshold(GetDefaultTraceCategory(), 1);
  SetTraceSink(m_previousSink);
  g_pCapture.store(m_pPrevious);
}

void CTraceCapture::Sink(const TraceHandle&, TraceLineBuffer& line) {
  std::lock_guard<std::mutex> guard(g_captureSwitch);
  CTraceCapture* capture = g_pCapture.load();
  // A call that arrives after the outermost capture has ended finds null, and its line is dropped.
  if (!capture) return;
  std::lock_guard<std::mutex> lines(capture->m_lock);
  capture->m_lines.push_back(std::move(line.m_text));
  capture->m_added.notify_all();
}

std::vector<std::string> CTraceCapture::Lines() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_lines;
}

std::vector<std::string> CTraceCapture::Matching(const std::string& text) const {
  std::vector<std::string> found;
  for (const std::string& line : Lines())
    if (line.find(text) != std::string::npos) found.push_back(line);
  return found;
}

bool CTraceCapture::WaitFor(const std::string& text, unsigned timeoutMs) const {
  return WaitForAnyOf({text}, timeoutMs);
}

bool CTraceCapture::WaitForAnyOf(const std::vector<std::string>& texts, unsigned timeoutMs) const {
  std::unique_lock<std::mutex> lock(m_lock);
  // The search covers all stored lines, so one written before the call ends the wait at once;
  // Clear first to wait for a fresh one.
  return m_added.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    for (const std::string& line : m_lines)
      for (const std::string& text : texts)
        if (line.find(text) != std::string::npos) return true;
    return false;
  });
}

void CTraceCapture::Clear() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_lines.clear();
}
