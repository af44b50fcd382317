#include "devices/stream/CANOverStreamPort.h"

#include <algorithm>

#include "SharedLib/trace/HalTrace.h"
#include "SharedLib/trace/Trace.h"
#include "devices/stream/CANOverCommClientThread.h"
#include "devices/stream/CANOverIPClientThread.h"
#include "devices/stream/LawicelCANClientThread.h"
#include "host/comm/Socket.h"
#include "host/kernel/Wait.h"

namespace HW {

CCANOverStreamPort::CCANOverStreamPort(int portNumber, CStreamPortConfig config)
    : CCAN_PortBase(portNumber), m_config(std::move(config)) {
  if (m_config.kind == EStreamTransport::Tcp) {
    WSADATA data;
    m_bSocketsStarted = WSAStartup(0x0002, &data) == 0;
  }
}

CCANOverStreamPort::~CCANOverStreamPort() {
  StopThread();
  if (m_bSocketsStarted) WSACleanup();
}

void CCANOverStreamPort::StopThread() {
  if (!m_pThread) return;
  m_pThread->Die(500);
  m_pThread->EndThreadBeforeDestruction();
  m_pThread.reset();
}

bool CCANOverStreamPort::Open() {
  if (m_pThread) return false;
  switch (m_config.kind) {
    case EStreamTransport::Serial:
      m_pThread = std::make_shared<CCANOverComm_ClientThread>(m_config.comPort, m_config.baudRate, m_config.scrambleTable);
      break;
    case EStreamTransport::Canusb:
      m_pThread = std::make_shared<CLawicelCAN_ClientThread>();
      break;
    default:
      m_pThread = std::make_shared<CCANOverIP_ClientThread>(m_config.tcpPort, m_config.host, m_config.allowedPeers,
                                                            m_config.scrambleTable);
      break;
  }
  WriteCategoryTrace(GetHalTraceCategory(), 1, "CANOverStreamThread thread ID: 0x%04x",
                     m_pThread->GetThreadIdentifier());
  m_pThread->Start();
  WaitForSingleObject(m_pThread->GetConnectedEvent(), 1000);
  return true;
}

bool CCANOverStreamPort::Close() {
  if (!m_pThread) return false;
  StopThread();
  return true;
}

bool CCANOverStreamPort::Receive(CCANFrame* frames, unsigned maxCount, unsigned* count) {
  if (count) *count = 0;
  if (!m_pThread || !frames || maxCount == 0 || !count) return false;
  while (*count < maxCount && m_pThread->PopReceived(frames[*count])) ++*count;
  if (*count < maxCount) m_pThread->ResetReceiveEventIfEmpty();
  return !m_pThread->IsDisconnected();
}

bool CCANOverStreamPort::Transmit(const CCANFrame* frames, unsigned count, unsigned* sent) {
  if (sent) *sent = 0;
  if (!m_pThread || !frames || count == 0 || !sent) return false;
  for (unsigned i = 0; i < count; ++i) {
    if (!m_pThread->QueueTransmit(frames[i])) return false;
    ++*sent;
  }
  return true;
}

bool CCANOverStreamPort::GetStatus(CCANPortStatus& status) {
  if (!m_pThread) return false;
  status = CCANPortStatus{};
  status.busOff = m_pThread->IsDisconnected() ? 1 : 0;
  status.rxFrames = static_cast<uint8_t>(m_pThread->GetReceiveCount());
  status.txFrames = static_cast<uint8_t>(m_pThread->GetTransmitCount());
  status.rxLost = m_pThread->GetReceiveOverflows();
  return true;
}

void CCANOverStreamPort::FlushReceiveQueue() {
  if (!m_pThread) return;
  CCANFrame frame;
  while (m_pThread->PopReceived(frame)) {
  }
  m_pThread->ResetReceiveEventIfEmpty();
}

HANDLE CCANOverStreamPort::GetReceiveEvent() { return m_pThread ? m_pThread->GetReceiveEvent() : nullptr; }

}  // namespace HW
