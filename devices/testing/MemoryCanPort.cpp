/*
 * Stands in for a CAN port with a receive queue and a sent log. Transmit takes the frames in
 * order, logs each one it accepts and then offers it to the bus, which hands it to the other
 * attached ports. State flags and refusal counters make a transmit or a status read fail on
 * purpose.
 */
#include "devices/testing/MemoryCanPort.h"

#include <algorithm>

#include "SharedLib/time/VirtualTick.h"

namespace testing_can {

CMemoryCanPort::CMemoryCanPort(int portNumber, CMemoryCanBus* bus) : CCAN_PortBase(portNumber), m_pBus(bus) {
  if (m_pBus) m_pBus->Attach(this);
}

CMemoryCanPort::~CMemoryCanPort() {
  // The bus keeps a bare pointer, which must be dropped before the port is gone.
  if (m_pBus) m_pBus->Detach(this);
}

bool CMemoryCanPort::Open() {
  if (m_bOpen) return false;
  m_bOpen = true;
  return true;
}

bool CMemoryCanPort::Close() {
  if (!m_bOpen) return false;
  m_bOpen = false;
  return true;
}

bool CMemoryCanPort::Receive(CCANFrame* frames, unsigned maxCount, unsigned* count) {
  *count = 0;
  if (!m_bOpen) return false;
  while (*count < maxCount && m_rx.Pop(frames[*count])) {
    frames[*count].channel = 0;
    ++*count;
  }
  return true;
}

bool CMemoryCanPort::Transmit(const CCANFrame* frames, unsigned count, unsigned* sent) {
  *sent = 0;
  // Bus-off stops sending only: Receive still drains the queue, and GetStatus can still succeed
  // with busOff at 1.
  if (!m_bOpen || m_bBusOff) return false;
  for (unsigned i = 0; i < count; ++i) {
    // This test comes first, so a frame refused here does not use up the m_uRefuseNext count.
    if (static_cast<int>(i) == m_nRefuseAt || frames[i].length > 8) return false;
    if (m_uRefuseNext > 0) {
      // A refusal ends the batch, so a count of 2 fails two Transmit calls, not two frames of one
      // call.
      --m_uRefuseNext;
      return false;
    }
    m_sent.push_back(frames[i]);
    if (m_pBus) {
      CCANFrame carried = frames[i];
      carried.time = GetCurrentTickCount();
      m_pBus->Carry(this, carried);
    }
    ++*sent;
  }
  return true;
}

bool CMemoryCanPort::GetStatus(CCANPortStatus& status) {
  if (!m_bOpen || m_bStatusFails) return false;
  status = CCANPortStatus{};
  status.rxFrames = static_cast<uint8_t>(m_rx.GetCount());
  status.busOff = m_bBusOff ? 1 : 0;
  status.rxLost = m_rx.GetOverflowCount();
  return true;
}

std::vector<CCANFrame> CMemoryCanPort::TakeSent() {
  std::vector<CCANFrame> sent;
  sent.swap(m_sent);
  return sent;
}

void CMemoryCanBus::Detach(CMemoryCanPort* port) { m_ports.erase(std::remove(m_ports.begin(), m_ports.end(), port), m_ports.end()); }

void CMemoryCanBus::Carry(const CMemoryCanPort* from, const CCANFrame& frame) {
  for (CMemoryCanPort* port : m_ports) {
    if (port != from) port->Inject(frame);
  }
}

}  // namespace testing_can
