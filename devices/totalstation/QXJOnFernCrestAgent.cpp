#include "devices/totalstation/QXJOnFernCrestAgent.h"

#include <algorithm>

#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/totalstation/TamsoDeviceHandler.h"

namespace {

const TraceHandle kError{GetDefaultTraceCategory(), eTraceError};
const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};

constexpr uint8_t kMarkerByte = 0;

}  // namespace

CDeviceHandlerConnectionInfo CQXJOnFernCrestAgent::MakeConnectionInfo(int32_t expectation) {
  return CDeviceHandlerConnectionInfo(kSystemDevice, CSoftwareVersionPair::UnknownTwoPart(), 255, kName, expectation,
                                      false, 0);
}

CQXJOnFernCrestAgent::CQXJOnFernCrestAgent(CJ1939_ControlBoxHandlerStack& controlBox, CTamsoDeviceHandler* owner,
                                           const CDeviceHandlerConnectionInfo& info)
    : CQXJAgentHandlerSide(info), m_pOwner(owner), m_callbacks(this) {
  m_pStackOwner = std::make_shared<CJ1939_RemoteDeviceHandlerStack>(controlBox, m_callbacks, GetName(),
                                                                    kNoDataTimeoutMs, info.m_nExpectation == 2);
  m_pStack = m_pStackOwner.get();
}

CQXJOnFernCrestAgent::~CQXJOnFernCrestAgent() {
  m_pStack = nullptr;
  m_pStackOwner.reset();
}

bool CQXJOnFernCrestAgent::IsFernCrestDevice(const J1939_NAME& name) {
  const J1939::NameFields fields = J1939::SplitName(name);
  return fields.manufacturerCode == 69 && fields.industryGroup == 3 && fields.vehicleSystem == 0 &&
         fields.function == 0x91 && fields.functionInstance == 0;
}

void CQXJOnFernCrestAgent::Detach() {
  m_pOwner = nullptr;
  // A start still pending would open a connection that nobody owns.
  m_bStartPending = false;
  if (m_bConnected) StopConnection();
}

void CQXJOnFernCrestAgent::StartManualRestart() {
  if (m_bConnected) StopConnection();
}

bool CQXJOnFernCrestAgent::SendKind(uint8_t kind) {
  CJ1939Message message;
  m_pStack->InitMessageHeader(message, kPgn, m_pStack->GetPeerAddress());
  message.AppendByte(kind);
  return m_pStack->SendMessage(message);
}

void CQXJOnFernCrestAgent::SendQXJData(uint32_t size, const uint8_t* data) {
  if (size > kMaxRecordLength) {
    uint8_t first[8] = {};
    if (data) std::copy_n(data, 8, first);
    WriteTraceIfEnabled(kError,
                        "CQXJOnFernCrestAgent::SendQXJData - %d bytes is too much [%02x %02x %02x %02x %02x %02x %02x "
                        "%02x ...]",
                        size, first[0], first[1], first[2], first[3], first[4], first[5], first[6], first[7]);
    return;
  }
  CJ1939Message message;
  m_pStack->InitMessageHeader(message, kPgn, m_pStack->GetPeerAddress());
  message.AppendByte(eData);
  if (size > 0) message.Append(data, size);
  m_pStack->SendMessage(message);
}

bool CQXJOnFernCrestAgent::IsReadyToStart() {
  const DWORD now = GetCurrentTickCount();
  if (!m_bPollArmed) {
    m_bPollArmed = true;
    m_dwPollTime = now;
    return false;
  }
  if (now - m_dwPollTime <= kPollHoldOffMs) return false;
  m_bPollArmed = false;
  return m_pStack->GetPeerAddress() != J1939::kNullAddress && !m_bConnected;
}

void CQXJOnFernCrestAgent::Start() {
  m_bStartPending = true;
  m_dwStartRequestTime = GetCurrentTickCount();
}

void CQXJOnFernCrestAgent::StopConnection() {
  SendKind(eStop);
  m_bConnected = false;
  m_bStartPending = false;
  m_bPollArmed = false;
  if (m_pOwner) m_pOwner->OnAgentStopped();
}

void CQXJOnFernCrestAgent::DoPeriodicProcessing(DWORD) {
  const DWORD now = GetCurrentTickCount();
  if (m_bStartPending && now - m_dwStartRequestTime > kStartDelayMs) {
    m_bStartPending = false;
    if (m_pStack->GetPeerAddress() == J1939::kNullAddress) {
      // The device went away without the stack saying so: no start to address 254.
      WriteTraceIfEnabled(kInfo, "%s: start cancelled, the link device has no address", GetName().c_str());
      if (m_pOwner) m_pOwner->OnAgentStopped();
    } else {
      SendKind(eStart);
      m_bConnected = true;
      if (m_pOwner) m_pOwner->OnAgentStarted();
    }
  }
  if ((!m_bPollArmed || now - m_dwPollTime > kPollHoldOffMs) && m_pOwner) m_pOwner->PollAgents();
}

void CQXJOnFernCrestAgent::EndConnectionForLostDevice() {
  if (!m_bConnected && !m_bStartPending) return;
  if (m_bStartPending) WriteTraceIfEnabled(kInfo, "%s: pending start cancelled, link device lost", GetName().c_str());
  m_bConnected = false;
  m_bStartPending = false;
  if (m_pOwner) m_pOwner->OnAgentStopped();
}

void CQXJOnFernCrestAgent::OnDeviceAddressChanged(bool valid) {
  if (!m_pStack) return;
  if (valid) {
    if (m_pOwner) m_pOwner->PollAgents();
    return;
  }
  EndConnectionForLostDevice();
}

void CQXJOnFernCrestAgent::OnDeviceLost() { EndConnectionForLostDevice(); }

bool CQXJOnFernCrestAgent::OnMessageReceived(const CJ1939Message& message) {
  if (m_pStack->GetPeerAddress() == J1939::kNullAddress) return false;
  if (message.GetPGN() != kPgn) return true;
  if (message.GetLength() <= 1 || message.GetData()[0] != eData || !m_pOwner) return true;
  if (!m_pStack->IsMuted()) {
    CCANFrame marker;
    marker.id = kMarkerIdentifier;
    marker.extended = 1;
    marker.length = 1;
    marker.data[0] = kMarkerByte;
    m_pStack->TransmitFrame(marker);
  }
  m_pOwner->HandleQXJData(CQXJData(message.GetLength() - 1, message.GetData() + 1));
  return true;
}
