#include "devices/handlers/DCOnCANHelper.h"

#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/j1939/RemoteDeviceStack.h"

namespace {

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
const TraceHandle kDebug{GetDefaultTraceCategory(), eTraceDebug};
const TraceHandle kError{GetDefaultTraceCategory(), eTraceError};

constexpr BYTE kTransferCommand = 0xE0;
constexpr BYTE kTransferRequest = 0x01;
constexpr BYTE kTransferAbort = 0x02;
constexpr BYTE kTransferResponse = 0xE1;
constexpr BYTE kDataMarker = 0xD2;
constexpr uint32_t kMinMessageLength = 9;

const char* const kStateNames[] = {
    "eIdle",
    "eWaitingForAMAResponse",
    "eCTS",
    "eNextFrameGroup",
    "eRequestDenied",
    "eWaitingForAMATransferStatus",
    "eWaitingForHalvocommResponse",
    "eExpectingHalvocommData",
    "eHalvocommTransferSuccessful",
    "eHalvocommTransferFailed",
};

}  // namespace

CDCOnCANHelper::CDCOnCANHelper(std::shared_ptr<CJ1939_RemoteDeviceHandlerStack> stack) : m_pStack(std::move(stack)) {}

const char* CDCOnCANHelper::GetStateName(int32_t state) {
  if (state < 0 || state > eHalvocommTransferFailed) return "Unhandled case!";
  return kStateNames[state];
}

uint8_t CDCOnCANHelper::Address() const { return m_pStack ? m_pStack->GetPeerAddress() : J1939::kNullAddress; }

bool CDCOnCANHelper::Start(const std::vector<CDataCollectorPacket>& packets) {
  if (m_eState != eIdle) {
    WriteTraceIfEnabled(kError,
                        "Packet(s) not sent because m_DataTransferState(%d) != eIdle : 1st waiting(0x%02x) : 1st "
                        "new(0x%02x)",
                        static_cast<int>(m_eState), FirstType(), packets.empty() ? 0 : packets.front().m_bType);
    return false;
  }
  m_vecPackets = packets;
  m_wGroupsSent = 0;
  m_dwBytesSent = 0;
  return BeginTransfer();
}

bool CDCOnCANHelper::BeginTransfer() {
  if (m_vecPackets.empty() || m_eState != eIdle || !m_vecBuffer.empty() || m_dwTotal != 0 ||
      Address() == J1939::kNullAddress)
    return false;
  m_dwTotal = 0;
  for (const CDataCollectorPacket& p : m_vecPackets) m_dwTotal += p.m_bLength + CDataCollectorPacket::kUnframedOverhead;
  m_wFrameGroups = static_cast<uint16_t>(m_dwTotal / kMaxGroupBytes + (m_dwTotal % kMaxGroupBytes ? 1 : 0));
  m_vecBuffer.resize(m_dwTotal);
  BYTE* at = m_vecBuffer.data();
  for (const CDataCollectorPacket& p : m_vecPackets) at += p.ToUnframed(at);
  WriteTraceIfEnabled(
      kInfo, "DCOnCANHelper[0x%x]: DC packets (type: 0x%x) to transfer: %d, %d total formatted halvocomm data bytes",
      Address(), FirstType(), static_cast<int>(m_vecPackets.size()), static_cast<int>(m_dwTotal));
  SendToReceiver({kTransferCommand, kTransferRequest, FirstType(), static_cast<BYTE>(m_wFrameGroups >> 8),
                  static_cast<BYTE>(m_wFrameGroups), 0xFF, 0xFF, 0xFF});
  SetTransferState(eWaitingForAMAResponse, GetCurrentTickCount());
  return true;
}

void CDCOnCANHelper::SetTransferState(ETransferState state, DWORD tick) {
  WriteTraceIfEnabled(kDebug, "DCOnCANHelper[0x%x] - old transfer state %s, new state %s", Address(),
                      GetStateName(m_eState), GetStateName(state));
  m_eState = state;
  m_dwStateTick = tick;
}

CJ1939Message CDCOnCANHelper::MessageToReceiver() const {
  CJ1939Message message;
  message.SetHeader(J1939::kDefaultPriority, kPgnProprietaryA, Address(), m_pStack->GetOwnAddress());
  return message;
}

bool CDCOnCANHelper::SendToReceiver(const std::vector<BYTE>& data) {
  if (!m_pStack) return false;
  CJ1939Message message = MessageToReceiver();
  message.Append(data.data(), static_cast<uint32_t>(data.size()));
  return m_pStack->SendMessage(message);
}

CDCOnCANHelper::EStepResult CDCOnCANHelper::Step(DWORD tick) {
  if (m_eState != eIdle && tick - m_dwStateTick > kStateTimeout) {
    WriteTraceIfEnabled(kInfo, "DCOnCANHelper: Timing out.");
    Reset();
    return eStepTimedOut;
  }
  switch (m_eState) {
    case eIdle: return eStepIdle;
    case eNextFrameGroup:
      if (m_pStack && m_pStack->IsTransmitActive()) return eStepBusy;
      SetTransferState(eCTS, tick);
      [[fallthrough]];
    case eCTS: SendFrameGroup(tick); return eStepBusy;
    case eRequestDenied:
    case eHalvocommTransferFailed: Reset(); return eStepFailed;
    case eHalvocommTransferSuccessful: Reset(); return eStepDone;
    default: return eStepBusy;
  }
}

void CDCOnCANHelper::SendFrameGroup(DWORD tick) {
  if (m_eState != eCTS || m_vecPackets.empty() || !m_pStack) return;
  if (m_dwBytesSent >= m_dwTotal) {
    WriteTraceIfEnabled(kError, "INTERNAL ERROR in DcHelper::SendDCPayload(): %d > %d!",
                        static_cast<int>(m_dwBytesSent), static_cast<int>(m_dwTotal));
    SetTransferState(eHalvocommTransferFailed, tick);
    return;
  }
  const uint32_t rest = m_dwTotal - m_dwBytesSent;
  const uint32_t length = m_wFrameGroups == 1 ? m_dwTotal : (rest < kMaxGroupBytes ? rest : kMaxGroupBytes);
  BYTE head[3] = {FirstType(), static_cast<BYTE>(length >> 8), static_cast<BYTE>(length)};
  if (m_wGroupsSent == 0) {
    const bool paged = FirstType() == CMultiPageDataCollectorPacket::kType || m_vecPackets.size() > 1;
    head[0] = kDataMarker;
    head[1] = paged ? 0x10 : 0x08;
    head[2] = 0xFF;
  }
  CJ1939Message message = MessageToReceiver();
  message.Append(head, 3);
  message.Append(m_vecBuffer.data() + m_dwBytesSent, length);
  if (message.GetLength() < kMinMessageLength) message.AppendFill(0xFF, kMinMessageLength - message.GetLength());
  if (!m_pStack->SendMessage(message)) {
    WriteTraceIfEnabled(kError, "DCOnCANHelper[0x%x]: Call to SendMessage() failed!", Address());
    SetTransferState(eHalvocommTransferFailed, tick);
    return;
  }
  ++m_wGroupsSent;
  m_dwBytesSent += length;
  SetTransferState(m_wGroupsSent < m_wFrameGroups ? eNextFrameGroup : eWaitingForAMATransferStatus, tick);
}

bool CDCOnCANHelper::OnJ1939Message(DWORD tick, const CJ1939Message& message) {
  if (HandleResponse(tick, message)) return true;
  HandleData(tick, message);
  return false;
}

bool CDCOnCANHelper::HandleResponse(DWORD tick, const CJ1939Message& message) {
  // Proprietary A on data page 0 only.
  if (message.GetPGN() != kPgnProprietaryA || message.GetLength() != 8) return false;
  const uint8_t* d = message.GetData();
  if (d[0] != kTransferResponse || d[2] != FirstType() || m_vecPackets.empty()) return false;
  WriteTraceIfEnabled(kDebug,
                      "DCOnCANHelper[0x%x]: HandleHalvoCommResponse: pgn=%x bytes=%d source=%x dest=%x Data: [%x] "
                      "[%x] [%x] [%x] [%x] [%x] [%x] [%x]",
                      Address(), message.GetPGN(), static_cast<int>(message.GetLength()), message.GetSource(),
                      J1939::PduSpecificOf(message.GetIdentifier()), d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
  const BYTE kind = d[1];
  bool accepted = false;
  BYTE reason = 0;
  if (kind == 0) {
    accepted = (d[3] & 1) != 0;
    reason = d[3] >> 1;
  } else if (kind == 1) {
    accepted = d[3] == 0 || d[3] == 2;
    reason = d[3];
  }
  if (m_eState == eWaitingForAMAResponse && kind == 0) {
    if (accepted) {
      SetTransferState(eCTS, tick);
    } else {
      WriteTraceIfEnabled(kError, "DCOnCANHelper[0x%x]: got NAK response, reason - 0x%x", Address(), reason);
      SetTransferState(eRequestDenied, tick);
    }
    return true;
  }
  if (m_eState == eWaitingForAMATransferStatus && kind == 0) {
    if (reason == 3) {
      SetTransferState(eWaitingForHalvocommResponse, tick);
    } else if (reason >= 4) {
      SetTransferState(eHalvocommTransferFailed, tick);
    }
    return true;
  }
  if (m_eState == eWaitingForHalvocommResponse && kind == 1) {
    if (!accepted) {
      WriteTraceIfEnabled(kError, "DCOnCANHelper[0x%x]: got NAK response - 0x%x", Address(), d[4]);
      SetTransferState(eHalvocommTransferFailed, tick);
    } else {
      SetTransferState(d[3] == 2 ? eExpectingHalvocommData : eHalvocommTransferSuccessful, tick);
    }
    return true;
  }
  return false;
}

void CDCOnCANHelper::HandleData(DWORD tick, const CJ1939Message& message) {
  if (m_eState != eExpectingHalvocommData || message.GetPGN() != kPgnProprietaryA || message.GetLength() < 3) return;
  const uint8_t* d = message.GetData();
  if (d[0] == kDataMarker && (d[1] & 0x07) == 0 && d[2] == 0xFF) SetTransferState(eHalvocommTransferSuccessful, tick);
}

void CDCOnCANHelper::Abort() {
  if (m_eState == eIdle || m_vecPackets.empty()) return;
  WriteTraceIfEnabled(kInfo, "DCOnCANHelper[0x%x]: Abort current transfer", Address());
  SendToReceiver({kTransferCommand, kTransferAbort, FirstType(), 0x00, 0x00, 0xFF, 0xFF, 0xFF});
  Reset();
}

void CDCOnCANHelper::Reset() {
  m_vecBuffer.clear();
  m_vecBuffer.shrink_to_fit();
  m_dwTotal = 0;
  m_vecPackets.clear();
  SetTransferState(eIdle, GetCurrentTickCount());
}
