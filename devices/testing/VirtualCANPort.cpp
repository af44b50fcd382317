#include "devices/testing/VirtualCANPort.h"

#include <algorithm>
#include <cstring>

#include "SharedLib/time/VirtualTick.h"
#include "host/kernel/Handle.h"

namespace testing_can {

CVirtualCANPort::CVirtualCANPort(std::string busName, std::string nodeName, int portNumber)
    : CCAN_PortBase(portNumber), m_strBus(std::move(busName)), m_strNode(std::move(nodeName)) {}

CVirtualCANPort::~CVirtualCANPort() { Close(); }

bool CVirtualCANPort::Open() {
  if (m_hNode) return false;
  m_hNode = host::OpenVirtualCANNode(m_strBus, m_strNode);
  if (!m_hNode) return false;
  m_pNode = host::LookupVirtualCANNode(m_hNode);
  return m_pNode != nullptr;
}

bool CVirtualCANPort::Close() {
  if (!m_hNode) return false;
  m_pNode.reset();
  CloseHandle(m_hNode);
  m_hNode = nullptr;
  return true;
}

bool CVirtualCANPort::Receive(CCANFrame* frames, unsigned maxCount, unsigned* count) {
  *count = 0;
  if (!m_pNode) return false;
  host::VirtualCANEntry entry;
  while (*count < maxCount && m_pNode->Receive(&entry)) {
    if (entry.kind != host::ECANEntryKind::Frame || entry.echo) continue;
    CCANFrame& frame = frames[(*count)++];
    frame = CCANFrame{};
    frame.id = entry.frame.id;
    frame.time = GetCurrentTickCount();
    frame.length = std::min<uint8_t>(entry.frame.length, 8);
    frame.extended = entry.frame.extended;
    std::memcpy(frame.data, entry.frame.data, frame.length);
  }
  return true;
}

bool CVirtualCANPort::Transmit(const CCANFrame* frames, unsigned count, unsigned* sent) {
  *sent = 0;
  if (!m_pNode) return false;
  for (unsigned i = 0; i < count; ++i) {
    if (frames[i].length > 8) return false;
    host::VirtualCANFrame frame;
    frame.id = frames[i].id;
    frame.length = frames[i].length;
    frame.extended = frames[i].extended;
    std::memcpy(frame.data, frames[i].data, frame.length);
    if (m_pNode->Send(frame) != host::ECANSendResult::Sent) return false;
    ++*sent;
  }
  return true;
}

bool CVirtualCANPort::GetStatus(CCANPortStatus& status) {
  if (!m_pNode) return false;
  const host::VirtualCANNodeStatus node = m_pNode->GetStatus();
  status = CCANPortStatus{};
  status.rxFrames = static_cast<uint8_t>(node.queued);
  status.txErrors = static_cast<uint8_t>(std::min<uint32_t>(node.txErrors, 255));
  status.rxErrors = static_cast<uint8_t>(std::min<uint32_t>(node.rxErrors, 255));
  status.busOff = node.state == host::ECANErrorState::BusOff ? 1 : 0;
  status.rxLost = node.overruns;
  return true;
}

void CVirtualCANPort::FlushReceiveQueue() {
  if (m_pNode) m_pNode->Flush();
}

}  // namespace testing_can
