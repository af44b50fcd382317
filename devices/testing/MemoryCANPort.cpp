/*
 * Keeps both directions of a port in memory: Transmit fills a sent log and, through the bus, the
 * receive queues of the other ports, while Receive drains the port's own queue. The bus holds
 * plain pointers, so a port attaches when built and detaches when destroyed, and the bus must
 * outlive it.
 */
#include "devices/testing/MemoryCANPort.h"

#include <algorithm>

#include "SharedLib/time/VirtualTick.h"

namespace testing_can {

CMemoryCANPort::CMemoryCANPort(int portNumber, CMemoryCANBus* bus) : CCAN_PortBase(portNumber), m_pBus(bus) {
  if (m_pBus) m_pBus->Attach(this);
}

CMemoryCANPort::~CMemoryCANPort() {
  if (m_pBus) m_pBus->Detach(this);
}

bool CMemoryCANPort::Open() {
  if (m_bOpen) return false;
  m_bOpen = true;
  return true;
}

bool CMemoryCANPort::Close() {
  if (!m_bOpen) return false;
  m_bOpen = false;
  return true;
}

bool CMemoryCANPort::Receive(CCANFrame* frames, unsigned maxCount, unsigned* count) {
  *count = 0;
  if (!m_bOpen) return false;
  // An empty queue still gives true, with a count of 0; only a closed port gives false.
  while (*count < maxCount && m_rx.Pop(frames[*count])) {
    frames[*count].channel = 0;
    ++*count;
  }
  return true;
}

bool CMemoryCANPort::Transmit(const CCANFrame* frames, unsigned count, unsigned* sent) {
  *sent = 0;
  if (!m_bOpen || m_bBusOff) return false;
  for (unsigned i = 0; i < count; ++i) {
    // Frames before the refused one are already logged and carried: RefuseAt(1) on a batch of
    // three gives false with *sent at 1, and the third is not tried.
    if (static_cast<int>(i) == m_nRefuseAt || frames[i].length > 8) return false;
    if (m_uRefuseNext > 0) {
      --m_uRefuseNext;
      return false;
    }
    m_sent.push_back(frames[i]);
    if (m_pBus) {
      CCANFrame carried = frames[i];
      // The receivers get the current tick; the logged copy keeps the caller's time.
      carried.time = GetCurrentTickCount();
      m_pBus->Carry(this, carried);
    }
    ++*sent;
  }
  return true;
}

bool CMemoryCANPort::GetStatus(CCANPortStatus& status) {
  if (!m_bOpen || m_bStatusFails) return false;
  status = CCANPortStatus{};
  status.rxFrames = static_cast<uint8_t>(m_rx.GetCount());
  status.busOff = m_bBusOff ? 1 : 0;
  status.rxLost = m_rx.GetOverflowCount();
  return true;
}

std::vector<CCANFrame> CMemoryCANPort::TakeSent() {
  std::vector<CCANFrame> sent;
  sent.swap(m_sent);
  return sent;
}

void CMemoryCANPort::TakeSent(std::vector<CCANFrame>& into) {
  into.clear();
  into.swap(m_sent);
}

void CMemoryCANBus::Detach(CMemoryCANPort* port) {
  m_ports.erase(std::remove(m_ports.begin(), m_ports.end(), port), m_ports.end());
}

void CMemoryCANBus::Carry(const CMemoryCANPort* from, const CCANFrame& frame) {
  for (CMemoryCANPort* port : m_ports) {
    // A closed port is handed the frame too, since Inject does not look at m_bOpen.
    if (port != from) port->Inject(frame);
  }
}

}  // namespace testing_can
