#include "devices/j1939handler/IdentificationStates.h"

#include <algorithm>

#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/j1939handler/J1939DeviceHandler.h"
#include "devices/requests/Requests.h"

namespace {

const TraceHandle kDebug{GetDefaultTraceCategory(), eTraceDebug};
const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
const TraceHandle kWarning{GetDefaultTraceCategory(), eTraceWarning};

constexpr uint8_t kSoftwareVersionReply = 0x21;

// A message to the device's current address from the display, priority 6.
bool SendToDevice(CJ1939DeviceHandler& handler, uint32_t pgn, const uint8_t* data, uint32_t length) {
  CJ1939_RemoteDeviceHandlerStack& stack = handler.GetStack();
  CJ1939Message message;
  stack.InitMessageHeader(message, pgn, stack.GetPeerAddress());
  message.Append(data, length);
  return stack.SendMessage(message);
}

}  // namespace

CGetPCFriendState::CGetPCFriendState(CJ1939DeviceHandler& handler)
    : CConfiguringState(handler), m_retry(GetCurrentTickCount(), kRetryMs) {
  SendRequest();
}

void CGetPCFriendState::SendRequest() {
  ++m_uSendCount;
  m_retry.Restart(GetCurrentTickCount());
  WriteTraceIfEnabled(kDebug, "%s: CGetPCFriendState: request sent", m_handler.GetName().c_str());
  const uint8_t data[8] = {kPCFriendRequestCode[0], kPCFriendRequestCode[1], 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  SendToDevice(m_handler, kPgnProprietaryA, data, 8);
}

int CGetPCFriendState::OnTimeout() {
  if (m_uSendCount < kSends) {
    SendRequest();
    return eNoDeviceEvent;
  }
  WriteTraceIfEnabled(kWarning, "%s: CGetPCFriendState: timeout", m_handler.GetName().c_str());
  return eDeviceFailedEvent;
}

int CGetPCFriendState::DoPeriodicProcessing(DWORD tick) {
  return m_retry.HasExpired(tick) ? OnTimeout() : eNoDeviceEvent;
}

int CGetPCFriendState::OnMessageReceived(const CJ1939Message& message) {
  if (message.GetPGN() != static_cast<uint32_t>(kPgnSoftwareVersion) || message.GetLength() != 8) return eNoDeviceEvent;
  const uint8_t* d = message.GetData();
  if (d[0] != kPCFriendReplyCode || d[1] != m_handler.GetStack().GetPeerAddress()) return eNoDeviceEvent;
  unsigned sum = 0;
  for (int i = 0; i < 7; ++i) sum += d[i];
  if ((sum & 0xFF) != d[7]) {
    WriteTraceIfEnabled(kWarning, "%s: CGetPCFriendState - Checksum failure in friend response",
                        m_handler.GetName().c_str());
    return eDeviceFailedEvent;
  }
  m_handler.GetMutableConnectionInfo().m_bPreferredAddress = d[2];
  return eDeviceSucceededEvent;
}

CGetSoftwareIdState::CGetSoftwareIdState(CJ1939DeviceHandler& handler)
    : CConfiguringState(handler), m_retry(GetCurrentTickCount(), kRetryMs) {
  WriteTraceIfEnabled(kDebug, "%s: CGetSoftwareIdState: requesting", handler.GetName().c_str());
  SendRequest();
}

void CGetSoftwareIdState::SendRequest() {
  ++m_uSendCount;
  m_retry.Restart(GetCurrentTickCount());
  const uint8_t data[3] = {0xDA, 0xFE, 0x00};  // the requested PGN 0x00FEDA, least significant byte first
  SendToDevice(m_handler, kPgnRequestPgn, data, 3);
}

int CGetSoftwareIdState::OnTimeout() {
  if (m_uSendCount >= kSends) return OnFinalTimeout();
  SendRequest();
  return eNoDeviceEvent;
}

int CGetSoftwareIdState::OnFinalTimeout() {
  WriteTraceIfEnabled(kWarning, "%s: CGetSoftwareIdState: timeout", m_handler.GetName().c_str());
  return eDeviceSucceededEvent;
}

int CGetSoftwareIdState::DoPeriodicProcessing(DWORD tick) {
  return m_retry.HasExpired(tick) ? OnTimeout() : eNoDeviceEvent;
}

std::string CGetSoftwareIdState::BuildText(const uint8_t* bytes, uint32_t length) {
  std::string text;
  for (uint32_t i = 0; i < length; ++i) {
    text += bytes[i] >= 0x20 && bytes[i] <= 0x7E ? static_cast<char>(bytes[i]) : '.';
  }
  text.erase(0, std::min(text.find_first_not_of('<'), text.size()));
  const size_t last = text.find_last_not_of('>');
  text.erase(last == std::string::npos ? 0 : last + 1);
  return text;
}

int CGetSoftwareIdState::OnMessageReceived(const CJ1939Message& message) {
  if (message.GetPGN() != static_cast<uint32_t>(kPgnSoftwareId) || message.GetLength() < 2) return eNoDeviceEvent;
  // Byte 0 is the number of fields; the text runs to the end.
  const std::string text = BuildText(message.GetData() + 1, message.GetLength() - 1);
  OnSoftwareId(text);
  m_handler.GetMutableConnectionInfo().m_strSoftwareIdentification = text;
  WriteTraceIfEnabled(kInfo, "%s: Software serial numbers: <%s>", m_handler.GetName().c_str(), text.c_str());
  return eDeviceSucceededEvent;
}

CGetSoftwareVersionState::CGetSoftwareVersionState(CJ1939DeviceHandler& handler)
    : CConfiguringState(handler), m_reply(GetCurrentTickCount(), kReplyTimeoutMs) {
  WriteTraceIfEnabled(kDebug, "%s: CGetSoftwareVersionState: start requester", handler.GetName().c_str());
  m_pRequester = Requester::Get(0);
}

int CGetSoftwareVersionState::DoPeriodicProcessing(DWORD tick) {
  return m_reply.HasExpired(tick) ? OnTimeout() : eNoDeviceEvent;
}

int CGetSoftwareVersionState::OnTimeout() {
  m_pRequester.reset();
  WriteTraceIfEnabled(kWarning, "%s: CGetSoftwareVersionState: timeout", m_handler.GetName().c_str());
  return eDeviceFailedEvent;
}

int CGetSoftwareVersionState::OnMessageReceived(const CJ1939Message& message) {
  if (message.GetPGN() != static_cast<uint32_t>(kPgnSoftwareVersion) || message.GetLength() != 8) return eNoDeviceEvent;
  const uint8_t* d = message.GetData();
  if (d[0] != kSoftwareVersionReply) return eNoDeviceEvent;
  const std::string& name = m_handler.GetName();
  WriteTraceIfEnabled(kDebug, "%s: CGetSoftwareVersionState: response received ECU=%d", name.c_str(), d[1]);
  CDeviceHandlerConnectionInfo& info = m_handler.GetMutableConnectionInfo();
  int result;
  if (!m_handler.IsSupportedEcu(d[1])) {
    WriteTraceIfEnabled(kWarning, "%s: Unsupported ECU (%d)", name.c_str(), d[1]);
    info.SetStateAndText(CDeviceHandlerConnectionInfo::eNotFound,
                         info.GetStateText(CDeviceHandlerConnectionInfo::eNotFound));
    m_handler.GetStack().RestartAddressClaim();
    result = eDeviceFailedEvent;
  } else {
    info.m_bPreferredAddress = d[1];
    info.SetSoftwareVersion({CSoftwareVersion(CSoftwareVersion::kNoBuild, d[2], d[3]),
                             CSoftwareVersion(CSoftwareVersion::kNoBuild, d[4], d[5])});
    const std::string versions =
        "version=" + info.FormatApplicationVersion(0) + " loader=" + info.FormatLoaderVersion(0);
    WriteTraceIfEnabled(kInfo, "Received s/w versions response from: %s %s", name.c_str(), versions.c_str());
    if (!info.IsSoftwareVersionAcceptable()) {
      WriteTraceIfEnabled(kWarning, "%s: old firmware", name.c_str());
      info.SetStateAndText(CDeviceHandlerConnectionInfo::eVersionNotAcceptable,
                           info.GetStateText(CDeviceHandlerConnectionInfo::eVersionNotAcceptable));
      result = eDeviceFailedEvent;
    } else {
      result = eDeviceSucceededEvent;
    }
  }
  m_handler.PublishDeviceHandlerConnectionInfo();
  return result;
}
