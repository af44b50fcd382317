#include "ShellLib/TrainingModeCANPort.h"

#include "host/kernel/Event.h"
#include "host/kernel/Handle.h"

namespace training {

CTrainingModeCANPort::CTrainingModeCANPort(size_t entries) : CCAN_PortBase(0), m_queue(entries) {}

CTrainingModeCANPort::~CTrainingModeCANPort() { Close(); }

bool CTrainingModeCANPort::Open() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_hReceiveEvent) return false;
  m_hReceiveEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_queue.Clear();
  return m_hReceiveEvent != nullptr;
}

bool CTrainingModeCANPort::Close() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_hReceiveEvent) return false;
  CloseHandle(m_hReceiveEvent);
  m_hReceiveEvent = nullptr;
  m_queue.Clear();
  return true;
}

bool CTrainingModeCANPort::IsOpen() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_hReceiveEvent != nullptr;
}

bool CTrainingModeCANPort::Receive(CCANFrame* frames, unsigned maxCount, unsigned* count) {
  *count = 0;
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_hReceiveEvent) return false;
  while (*count < maxCount && m_queue.Get(frames[*count])) {
    frames[*count].channel = 0;
    ++*count;
  }
  if (m_queue.IsEmpty()) ResetEvent(m_hReceiveEvent);
  return true;
}

bool CTrainingModeCANPort::Transmit(const CCANFrame* frames, unsigned count, unsigned* sent) {
  *sent = 0;
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_hReceiveEvent) return false;
  for (unsigned i = 0; i < count; ++i) {
    if (m_queue.IsFull()) {
      // Add logs the refusal; the frame is dropped and the send fails.
      m_queue.Add(frames[i]);
      return false;
    }
    m_queue.Add(frames[i]);
    SetEvent(m_hReceiveEvent);
    ++*sent;
    if (m_observer) m_observer(frames[i]);
  }
  return true;
}

void CTrainingModeCANPort::SetTransmitObserver(TransmitObserver observer) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_observer = std::move(observer);
}

bool CTrainingModeCANPort::GetStatus(CCANPortStatus& status) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_hReceiveEvent) return false;
  status = CCANPortStatus{};
  return true;
}

void CTrainingModeCANPort::FlushReceiveQueue() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_queue.Clear();
  if (m_hReceiveEvent) ResetEvent(m_hReceiveEvent);
}

HANDLE CTrainingModeCANPort::GetReceiveEvent() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_hReceiveEvent;
}

}  // namespace training
