#include "devices/can/RxQueue.h"

#include <mutex>

#include "SharedLib/trace/HalTrace.h"
#include "SharedLib/trace/Trace.h"
#include "host/kernel/Event.h"
#include "host/kernel/Handle.h"

namespace HW {

CRxQueue::CRxQueue(size_t capacity)
    : m_capacity(capacity == 0 ? 1 : capacity), m_hEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}

CRxQueue::~CRxQueue() {
  if (m_hEvent) CloseHandle(m_hEvent);
}

bool CRxQueue::Push(const CCANFrame& frame) {
  bool logOverflow = false;
  uint32_t overflows = 0;
  {
    std::lock_guard<CCriticalSection> guard(m_lock);
    if (m_frames.size() >= m_capacity) {
      ++m_dwOverflows;
      overflows = m_dwOverflows;
      logOverflow = !m_bOverflowing;
      m_bOverflowing = true;
    } else {
      m_frames.push_back(frame);
      m_bOverflowing = false;
      SetEvent(m_hEvent);
      return true;
    }
  }
  if (logOverflow) {
    WriteTraceIfEnabled(TraceHandle{GetHalTraceCategory(), eTraceWarning},
                        "CRxQueue: receive queue full (%u frames), dropping received frames (lost so far: %u)",
                        static_cast<unsigned>(m_capacity), overflows);
  }
  return false;
}

bool CRxQueue::Pop(CCANFrame& frame) {
  std::lock_guard<CCriticalSection> guard(m_lock);
  if (m_frames.empty()) return false;
  frame = m_frames.front();
  m_frames.pop_front();
  if (m_frames.empty()) ResetEvent(m_hEvent);
  return true;
}

void CRxQueue::Clear() {
  std::lock_guard<CCriticalSection> guard(m_lock);
  m_frames.clear();
  ResetEvent(m_hEvent);
}

size_t CRxQueue::GetCount() const {
  std::lock_guard<CCriticalSection> guard(m_lock);
  return m_frames.size();
}

uint32_t CRxQueue::GetOverflowCount() const {
  std::lock_guard<CCriticalSection> guard(m_lock);
  return m_dwOverflows;
}

}  // namespace HW
