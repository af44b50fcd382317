#include "devices/j1939/RemoteDeviceStack.h"

#include <algorithm>
#include <cstring>

#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"

namespace {
const TraceHandle kDebug{GetDefaultTraceCategory(), eTraceDebug};
const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
const TraceHandle kWarning{GetDefaultTraceCategory(), eTraceWarning};

// An acknowledgement is an answer to us when it is sent to us, or sent to everyone with our address
// in its address byte (data byte 4), or 0xFF there from a peer of an edition without that byte.
// A global one naming another node answers that node, not us.
bool IsAcknowledgementForUs(const CCANFrame& frame, uint8_t own) {
  if (!J1939::IsGlobal(frame.id)) return J1939::DestinationOf(frame.id) == own;
  return frame.length >= 5 && (frame.data[4] == own || frame.data[4] == J1939::kGlobalAddress);
}
}  // namespace

CJ1939_RemoteDeviceHandlerStack::CJ1939_RemoteDeviceHandlerStack(CJ1939_ControlBoxHandlerStack& controlBox,
                                                                 CJ1939CallbackImplementorBase& callbacks, const std::string& name,
                                                                 uint32_t livenessTimeout, bool required)
    : CJ1939_Stack(controlBox.GetRouter()),
      m_controlBox(controlBox),
      m_callbacks(callbacks),
      m_strName(name),
      m_dwLivenessTimeout(livenessTimeout),
      m_bRequired(required) {
  m_liveness.timeout = livenessTimeout;
  RequestGlobalAddressRequester();
}

CJ1939_RemoteDeviceHandlerStack::~CJ1939_RemoteDeviceHandlerStack() { m_requester.reset(); }

uint8_t CJ1939_RemoteDeviceHandlerStack::GetOwnAddress() const { return m_controlBox.GetOwnAddress(); }

bool CJ1939_RemoteDeviceHandlerStack::CanSend() const {
  return CJ1939_Stack::CanSend() && m_peerAddress != J1939::kNullAddress;
}

CJ1939_RemoteDeviceHandlerStack::FrameMonitor CJ1939_RemoteDeviceHandlerStack::SetFrameMonitor(FrameMonitor monitor) {
  FrameMonitor previous = std::move(m_frameMonitor);
  m_frameMonitor = std::move(monitor);
  return previous;
}

void CJ1939_RemoteDeviceHandlerStack::OnPortStatus(const CCANPortStatus& status) { m_bTransmitSuppressed = status.busOff == 1; }

// ---- address tracking and liveness ----

void CJ1939_RemoteDeviceHandlerStack::RequestGlobalAddressRequester() {
  if (!m_bRequired) return;
  WriteTraceIfEnabled(kDebug, "J1939_RDHStack/%s: Requesting a GlobalAddressRequester", m_strName.c_str());
  m_requester = CGlobalAddressRequester::Acquire();
  m_requester->Rearm();
}

void CJ1939_RemoteDeviceHandlerStack::SetRequired(bool required) {
  m_bRequired = required;
  if (!required && m_requester) {
    WriteTraceIfEnabled(kDebug, "J1939_RDHStack/%s: Resetting a GlobalAddressRequester as device is not Required", m_strName.c_str());
    m_requester.reset();
  }
}

void CJ1939_RemoteDeviceHandlerStack::RestartAddressClaim() {
  m_tx = TransmitTransfer{};
  m_rxConnection = ReceiveTransfer{};
  m_rxBroadcast = ReceiveTransfer{};
  m_peerAddress = J1939::kNullAddress;
  m_bNameMismatch = false;
  if (m_requester) {
    m_requester->Rearm();
  } else {
    RequestGlobalAddressRequester();
  }
}

void CJ1939_RemoteDeviceHandlerStack::DeviceLost() {
  RestartAddressClaim();
  m_callbacks.OnDeviceLost();
}

void CJ1939_RemoteDeviceHandlerStack::HandleAddressClaim(const CCANFrame& frame) {
  if (frame.length < 8) return;
  const J1939_NAME name = J1939::ReadName(frame.data);
  const uint8_t source = J1939::SourceOf(frame.id);
  if (!m_callbacks.IsOwnDevice(name)) {
    m_pendingClaims.erase(std::remove_if(m_pendingClaims.begin(), m_pendingClaims.end(),
                                         [source](const PendingClaim& claim) { return claim.address == source; }),
                          m_pendingClaims.end());
    if (source == m_peerAddress && source != J1939::kNullAddress) DeviceLost();
    return;
  }
  if (source == J1939::kNullAddress) {
    WriteTraceIfEnabled(kInfo,
                        "J1939_RDHStack/%s - cannot claim address message received. Setting address to 0xFE (null) Inbound device=%s",
                        m_strName.c_str(), J1939::GetDeviceNameFromNAME(name).c_str());
    HandleAddressVerified(name, J1939::kNullAddress);
    return;
  }
  for (auto it = m_pendingClaims.begin(); it != m_pendingClaims.end(); ++it) {
    if (!J1939::SameDevice(it->name, name)) continue;
    if (it->address == source) return;  // the first claim keeps its start
    WriteTraceIfEnabled(kInfo,
                        "J1939_RDHStack/%s - pending AddressClaim (0x%02x) != new AddressClaim (0x%02x) - for device with ID %d, using "
                        "newer claim",
                        m_strName.c_str(), it->address, source, J1939::IdentityNumberOf(name));
    m_pendingClaims.erase(it);
    break;
  }
  m_pendingClaims.push_back(PendingClaim{GetCurrentTickCount(), name, source});
}

void CJ1939_RemoteDeviceHandlerStack::HandleAddressVerified(J1939_NAME name, uint8_t address) {
  if (m_peerAddress != J1939::kNullAddress && !J1939::SameDevice(name, m_peerName)) {
    m_bNameMismatch = true;
    m_callbacks.OnNameMismatch(name);
    return;
  }
  if (address != J1939::kNullAddress) {
    m_bRequestOutstanding = false;
    RestartLiveness(m_dwLivenessTimeout);
  }
  const bool changed = address != m_peerAddress;
  m_peerName = name;
  m_peerAddress = address;
  if (m_requester) {
    WriteTraceIfEnabled(kDebug, "J1939_RDHStack/%s: Resetting a GlobalAddressRequester in HandleAddressVerified()", m_strName.c_str());
    m_requester.reset();
  }
  m_controlBox.RegisterDeviceAddress(address, name);
  if (changed) {
    m_callbacks.OnAddressChanged(address < J1939::kNullAddress);
  } else {
    WriteTraceIfEnabled(kDebug, "J1939_RDHStack/%s: Already know about this address(%x) - don't tell device handler", m_strName.c_str(),
                        address);
  }
}

void CJ1939_RemoteDeviceHandlerStack::RestartLiveness(uint32_t timeout) {
  m_liveness.start = GetCurrentTickCount();
  m_liveness.timeout = timeout;
}

bool CJ1939_RemoteDeviceHandlerStack::SendAddressRequest() {
  if (!CanSend()) return false;
  const uint8_t data[3] = {0x00, 0xEE, 0x00};
  return SendFrame(BuildIdentifier(J1939::kPgnRequest, m_peerAddress), data, 3);
}

void CJ1939_RemoteDeviceHandlerStack::CheckLiveness(uint32_t now) {
  if (IsMuted() || m_peerAddress == J1939::kNullAddress || !m_liveness.Expired(now)) return;
  if (!m_bRequestOutstanding) {
    SendAddressRequest();
    RestartLiveness(kAddressRequestTimeout);
    m_bRequestOutstanding = true;
    m_dwRequestCount = 1;
    return;
  }
  if (++m_dwRequestCount <= kMaxAddressRequests) {
    SendAddressRequest();
    RestartLiveness(kAddressRequestTimeout);
    return;
  }
  WriteTraceIfEnabled(kInfo,
                      "J1939_RDHStack/%s:  no data timeout - Invalidating device address 0x%02x - no response to request for address claim",
                      m_strName.c_str(), m_peerAddress);
  m_controlBox.ForgetDeviceName(m_peerName);
  m_bRequestOutstanding = false;
  DeviceLost();
}

void CJ1939_RemoteDeviceHandlerStack::OnPeriodic() {
  const uint32_t now = GetCurrentTickCount();
  // Verified claims leave the list before their handling can add to it.
  std::vector<PendingClaim> settled;
  for (auto it = m_pendingClaims.begin(); it != m_pendingClaims.end();) {
    if (now - it->startTick > kClaimSettleTime) {
      settled.push_back(*it);
      it = m_pendingClaims.erase(it);
    } else {
      ++it;
    }
  }
  for (const PendingClaim& claim : settled) HandleAddressVerified(claim.name, claim.address);
  CheckLiveness(now);
  CheckTimeouts(now);
}

// ---- frame dispatch and requests ----

void CJ1939_RemoteDeviceHandlerStack::OnFrameReceived(const CCANFrame& frame) {
  if (m_frameMonitor) m_frameMonitor(frame);
  if (!frame.extended) return;
  const uint32_t pgn = J1939::PgnOf(frame.id);
  if (pgn == J1939::kPgnAddressClaimed) {
    HandleAddressClaim(frame);
    return;
  }
  const uint8_t own = GetOwnAddress();
  if (own == J1939::kNullAddress) return;
  if (J1939::DestinationOf(frame.id) != own && !J1939::IsGlobal(frame.id)) return;
  if (m_peerAddress == J1939::kNullAddress || J1939::SourceOf(frame.id) != m_peerAddress) return;
  if (!m_bRequestOutstanding) RestartLiveness(m_dwLivenessTimeout);
  if (pgn == J1939::kPgnRequest) {
    HandleRequest(frame);
  } else if (pgn == J1939::kPgnTransportConnection) {
    HandleConnectionManagement(frame);
  } else if (pgn == J1939::kPgnTransportData || (m_rxBroadcast.active && pgn == m_rxBroadcast.pgn)) {
    HandleDataPacket(frame);
  } else if (pgn == J1939::kPgnAcknowledgement && !IsAcknowledgementForUs(frame, own)) {
    return;
  } else {
    m_callbacks.OnMessageReceived(CJ1939Message::FromFrame(frame));
  }
}

bool CJ1939_RemoteDeviceHandlerStack::OnRequestReceived(const CCANFrame& request, uint32_t pgn) {
  if (!m_callbacks.IsRequestHandled(pgn)) return false;
  m_callbacks.OnMessageReceived(CJ1939Message::FromFrame(request));
  return true;
}

void CJ1939_RemoteDeviceHandlerStack::HandleRequest(const CCANFrame& frame) {
  if (frame.length < 3) return;
  const uint32_t pgn = J1939::ReadPgn(frame.data);
  if (pgn == J1939::kPgnAddressClaimed || pgn == J1939::kPgnSoftwareIdentification) return;
  if (OnRequestReceived(frame, pgn)) return;
  if (J1939::IsGlobal(frame.id) || !CanSend()) return;
  uint8_t data[8] = {0x01, 0xFF, 0xFF, 0xFF, 0xFF};
  J1939::WritePgn(data + 5, pgn);
  SendFrame(BuildIdentifier(J1939::kPgnAcknowledgement, m_peerAddress), data, 8);
}

// ---- transport protocol ----

bool CJ1939_RemoteDeviceHandlerStack::SendConnectionFrame(const uint8_t* data) {
  return SendFrame(BuildIdentifier(J1939::kPgnTransportConnection, m_peerAddress), data, 8);
}

void CJ1939_RemoteDeviceHandlerStack::HandleConnectionManagement(const CCANFrame& frame) {
  if (frame.length != 8) return;
  switch (frame.data[0]) {
    case J1939::kTpRequestToSend: StartReceive(frame, false); break;
    case J1939::kTpClearToSend: HandleClearToSend(frame); break;
    case J1939::kTpEndOfMessageAck: HandleEndOfMessage(frame); break;
    case J1939::kTpBroadcastAnnounce: StartReceive(frame, true); break;
    case J1939::kTpAbort: HandleAbort(frame); break;
    default: break;
  }
}

void CJ1939_RemoteDeviceHandlerStack::StartReceive(const CCANFrame& frame, bool broadcast) {
  // A broadcast announce sent to one node is not a broadcast; a request to send to everyone is void.
  if (broadcast != J1939::IsGlobal(frame.id)) return;
  const uint8_t packets = frame.data[3];
  const uint32_t size = frame.data[1] | frame.data[2] << 8;
  const uint32_t pgn = J1939::ReadPgn(frame.data + 5);
  if (J1939::PacketCountFor(size) != packets || packets == 0) return;
  ReceiveTransfer& rx = broadcast ? m_rxBroadcast : m_rxConnection;
  if (rx.active) {
    WriteTraceIfEnabled(kWarning,
                        "J1939_RDHStack/%s: Establishing new Rx (%s) connection from 0x%02x...discarding old incomplete transmission of "
                        "PGN:0x%05x",
                        m_strName.c_str(), broadcast ? "Broadcast" : "Connected", J1939::SourceOf(frame.id), rx.pgn);
  }
  rx = ReceiveTransfer{};
  rx.message.SetHeader(J1939::PriorityOf(frame.id), pgn, J1939::DestinationOf(frame.id), J1939::SourceOf(frame.id));
  rx.message.m_dwTime = frame.time;
  rx.pgn = pgn;
  rx.size = size;
  rx.totalPackets = packets;
  rx.maxPerCts = broadcast ? 255 : (frame.data[4] == 0 ? 255 : frame.data[4]);
  rx.timer = Timer{GetCurrentTickCount(), J1939::kTimeoutT1};
  rx.active = true;
  if (!broadcast && !SendClearToSend()) rx.active = false;
}

bool CJ1939_RemoteDeviceHandlerStack::SendClearToSend() {
  ReceiveTransfer& rx = m_rxConnection;
  if (!rx.active) return false;
  rx.timer = Timer{GetCurrentTickCount(), J1939::kTimeoutT2};
  const unsigned remaining = rx.totalPackets - rx.nextSequence + 1;
  uint8_t data[8] = {J1939::kTpClearToSend, static_cast<uint8_t>(std::min<unsigned>(remaining, rx.maxPerCts)), rx.nextSequence, 0xFF,
                     0xFF};
  J1939::WritePgn(data + 5, rx.pgn);
  return SendConnectionFrame(data);
}

bool CJ1939_RemoteDeviceHandlerStack::SendEndOfMessage() {
  ReceiveTransfer& rx = m_rxConnection;
  if (!rx.active) return false;
  const uint32_t length = rx.message.GetLength();
  uint8_t data[8] = {J1939::kTpEndOfMessageAck, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8), rx.totalPackets, 0xFF};
  J1939::WritePgn(data + 5, rx.pgn);
  return SendConnectionFrame(data);
}

void CJ1939_RemoteDeviceHandlerStack::HandleDataPacket(const CCANFrame& frame) {
  if (frame.length != 8) {
    WriteTraceIfEnabled(kInfo, "BING! CJ_RDHS::HCDM() Assert being hit, %d != 8 bytes of length", frame.length);
    return;
  }
  const bool connection = !J1939::IsGlobal(frame.id);
  ReceiveTransfer& rx = connection ? m_rxConnection : m_rxBroadcast;
  if (!rx.active || frame.data[0] != rx.nextSequence) return;
  const uint32_t sequence = frame.data[0];
  const uint32_t count = sequence == rx.totalPackets ? rx.size - (sequence - 1) * 7 : 7;
  rx.message.Append(frame.data + 1, std::min<uint32_t>(count, 7));
  ++rx.nextSequence;
  rx.timer = Timer{GetCurrentTickCount(), J1939::kTimeoutT1};
  if (sequence == rx.totalPackets) {
    if (connection) SendEndOfMessage();
    CJ1939Message message = std::move(rx.message);
    rx = ReceiveTransfer{};
    m_callbacks.OnMessageReceived(message);
    return;
  }
  // The originator's per-CTS limit reached: ask for the next batch.
  if (connection && rx.maxPerCts < 255 && (rx.nextSequence - 1) % rx.maxPerCts == 0) SendClearToSend();
}

bool CJ1939_RemoteDeviceHandlerStack::SendMessage(const CJ1939Message& message) {
  if (message.GetLength() < 9 || message.IsGlobal()) return CJ1939_Stack::SendMessage(message);
  return SendRequestToSend(message);
}

bool CJ1939_RemoteDeviceHandlerStack::SendRequestToSend(const CJ1939Message& message) {
  if (message.GetDestination() != m_peerAddress || m_tx.active || !CanSend()) return false;
  const uint32_t size = message.GetLength();
  const uint32_t packets = J1939::PacketCountFor(size);
  uint8_t data[8] = {J1939::kTpRequestToSend, static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(packets),
                     0xFF};
  J1939::WritePgn(data + 5, message.GetPGN());
  if (!SendConnectionFrame(data)) return false;
  m_tx = TransmitTransfer{};
  m_tx.active = true;
  m_tx.message = message;
  m_tx.pgn = message.GetPGN();
  m_tx.packetCount = packets;
  m_tx.timer = Timer{GetCurrentTickCount(), J1939::kTimeoutT3};
  return true;
}

void CJ1939_RemoteDeviceHandlerStack::EndTransmit(const char* reason) {
  WriteTraceIfEnabled(kInfo, "J1939_RDHStack/%s: Aborted peer connection (Tx). %s", m_strName.c_str(), reason);
  m_tx = TransmitTransfer{};
}

void CJ1939_RemoteDeviceHandlerStack::HandleClearToSend(const CCANFrame& frame) {
  if (!m_tx.active) return;
  const uint32_t count = frame.data[1];
  const uint32_t first = frame.data[2];
  const uint32_t pgn = J1939::ReadPgn(frame.data + 5);
  // A clear to send of 0 packets is a hold, whatever its next-packet byte says (often 0xFF).
  const bool hold = count == 0;
  // A clear to send that asks for packets beyond the message is refused with an abort.
  if (pgn != m_tx.pgn || (!hold && (first == 0 || first + count - 1 > m_tx.packetCount))) {
    SendTransmitAbort(J1939::kAbortUnspecified);
    EndTransmit("CTS packet error");
    return;
  }
  if (!CanSend()) return;
  if (hold) {
    // The receiver will send another clear to send.
    m_tx.timer = Timer{GetCurrentTickCount(), J1939::kTimeoutT4};
    return;
  }
  const uint32_t id = BuildIdentifier(J1939::kPgnTransportData, m_peerAddress);
  for (uint32_t packet = first; packet < first + count; ++packet) {
    if (!TransmitFrame(BuildTransportDataFrame(id, m_tx.message, packet))) {
      SendTransmitAbort(J1939::kAbortResources);
      EndTransmit("Cannot transmit data PDU");
      return;
    }
  }
  m_tx.timer = Timer{GetCurrentTickCount(), J1939::kTimeoutT3};
}

void CJ1939_RemoteDeviceHandlerStack::HandleEndOfMessage(const CCANFrame& frame) {
  if (!m_tx.active) return;
  const uint32_t size = frame.data[1] | frame.data[2] << 8;
  if (J1939::ReadPgn(frame.data + 5) == m_tx.pgn && frame.data[3] == m_tx.packetCount && size == m_tx.message.GetLength()) {
    m_tx = TransmitTransfer{};
    return;
  }
  SendTransmitAbort(J1939::kAbortUnspecified);
  EndTransmit("EOM packet error");
}

void CJ1939_RemoteDeviceHandlerStack::HandleAbort(const CCANFrame& frame) {
  const uint32_t pgn = J1939::ReadPgn(frame.data + 5);
  const bool forTransmit = m_tx.active && pgn == m_tx.pgn;
  if (!forTransmit && m_rxConnection.active && pgn == m_rxConnection.pgn) {
    // The device gave up sending to us: nothing more will come of this transfer.
    WriteTraceIfEnabled(kInfo, "J1939_RDHStack/%s: ABORT packet received (reason %d)...Aborting peer connection (Rx) from 0x%02x",
                        m_strName.c_str(), frame.data[1], m_peerAddress);
    m_rxConnection = ReceiveTransfer{};
    return;
  }
  if (!m_tx.active) return;
  if (!forTransmit) {
    WriteTraceIfEnabled(kInfo, "J1939_RDHStack/%s: Aborted peer connection (Tx). ABORT packet error", m_strName.c_str());
    SendTransmitAbort(J1939::kAbortUnspecified);
  }
  m_tx = TransmitTransfer{};
  WriteTraceIfEnabled(kInfo, "J1939_RDHStack/%s: ABORT packet received...Aborting peer connection (Tx) to 0x%02x", m_strName.c_str(),
                      m_peerAddress);
}

void CJ1939_RemoteDeviceHandlerStack::SendTransmitAbort(uint8_t reason) {
  if (!m_tx.active || !CanSend()) return;
  WriteTraceIfEnabled(kInfo, "J1939_RDHStack/%s: Sending (Tx)ABORT to 0x%02X", m_strName.c_str(), m_peerAddress);
  uint8_t data[8] = {J1939::kTpAbort, reason, 0xFF, 0xFF, 0xFF};
  J1939::WritePgn(data + 5, m_tx.pgn);
  SendConnectionFrame(data);
}

void CJ1939_RemoteDeviceHandlerStack::SendReceiveAbort(uint8_t reason) {
  if (!m_rxConnection.active || !CJ1939_Stack::CanSend() || m_peerAddress == J1939::kNullAddress) return;
  WriteTraceIfEnabled(kInfo, "J1939_RDHStack/%s: Sending (Rx)ABORT to 0x%02X", m_strName.c_str(), m_peerAddress);
  uint8_t data[8] = {J1939::kTpAbort, reason, 0xFF, 0xFF, 0xFF};
  J1939::WritePgn(data + 5, m_rxConnection.pgn);
  SendConnectionFrame(data);
}

void CJ1939_RemoteDeviceHandlerStack::CheckTimeouts(uint32_t now) {
  // T1 (between packets of a window) or T2 (after a clear to send) ran out: the sender has gone
  // silent and the connection is closed. A clear to send here could land inside a window the
  // sender still holds open, so none is sent.
  if (m_rxConnection.active && m_rxConnection.timer.Expired(now)) {
    const uint32_t timeout = m_rxConnection.timer.timeout;
    SendReceiveAbort(J1939::kAbortTimeout);
    m_rxConnection = ReceiveTransfer{};
    WriteTraceIfEnabled(kInfo, "J1939_RDHStack/%s: Aborted peer connection (Rx). Timeout=%d", m_strName.c_str(), timeout);
  }
  if (m_rxBroadcast.active && m_rxBroadcast.timer.Expired(now)) {
    const uint32_t timeout = m_rxBroadcast.timer.timeout;
    m_rxBroadcast = ReceiveTransfer{};
    WriteTraceIfEnabled(kInfo, "J1939_RDHStack/%s: Aborted peer broadcast (Rx). Timeout=%d", m_strName.c_str(), timeout);
  }
  if (m_tx.active && m_tx.timer.Expired(now)) {
    char reason[32];
    std::snprintf(reason, sizeof reason, "Timeout=%d", static_cast<int>(m_tx.timer.timeout));
    SendTransmitAbort(J1939::kAbortTimeout);
    EndTransmit(reason);
  }
}

void CJ1939_RemoteDeviceHandlerStack::Shutdown() {
  if (m_rxConnection.active) SendReceiveAbort(J1939::kAbortUnspecified);
  if (m_tx.active) SendTransmitAbort(J1939::kAbortUnspecified);
  m_rxConnection = ReceiveTransfer{};
  m_tx = TransmitTransfer{};
  if (m_requester) {
    WriteTraceIfEnabled(kDebug, "J1939_RDHStack/%s: Resetting a GlobalAddressRequester in destructor", m_strName.c_str());
    m_requester.reset();
  }
}
