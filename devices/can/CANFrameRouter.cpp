#include "devices/can/CANFrameRouter.h"

#include <algorithm>

CCANFrameRouter::CCANFrameRouter(std::shared_ptr<HW::CCAN_PortBase> port, std::shared_ptr<CCANFrameBuffer> buffer)
    : m_pPort(std::move(port)), m_pBuffer(std::move(buffer)) {}

bool CCANFrameRouter::Send(const CCANFrame* frames, unsigned count, unsigned* sent) {
  unsigned accepted = 0;
  if (sent) *sent = 0;
  if (!m_pPort) return false;
  const bool ok = m_pPort->Transmit(frames, count, &accepted);
  accepted = std::min(accepted, count);
  // What left the port is recorded whatever happened to the rest of the batch, so the recorded
  // traffic shows exactly what went out.
  if (m_pBuffer) {
    for (unsigned i = 0; i < accepted; ++i) m_pBuffer->Record(m_nChannel, frames[i], true);
  }
  if (sent) *sent = accepted;
  return ok;
}

void CCANFrameRouter::DeliverReceivedFrame(const CCANFrame& frame) {
  // By index: a client may add another client while handling a frame.
  for (size_t i = 0; i < m_clients.size(); ++i) m_clients[i]->OnFrameReceived(frame);
  if (m_pBuffer) m_pBuffer->Record(m_nChannel, frame, false);
}

void CCANFrameRouter::PollPortStatus() {
  if (!m_pPort) return;
  CCANPortStatus status;
  if (!m_pPort->GetStatus(status)) return;
  for (size_t i = 0; i < m_clients.size(); ++i) m_clients[i]->OnPortStatus(status);
}

void CCANFrameRouter::AddClient(CCANPortRxClient* client) { m_clients.push_back(client); }

void CCANFrameRouter::RemoveClient(CCANPortRxClient* client) {
  auto it = std::find(m_clients.begin(), m_clients.end(), client);
  if (it != m_clients.end()) m_clients.erase(it);
}

void CCANFrameRouter::ClearFrameBuffer() {
  if (m_pBuffer) m_pBuffer->Clear();
}

void CCANFrameRouter::SetFrameBufferCapacity(size_t count) {
  if (m_pBuffer) m_pBuffer->SetCapacity(count);
}

int CCANFrameRouter::GetPortNumber() const { return m_pPort ? m_pPort->GetPortNumber() : -1; }
