#include "devices/handlers/CrelvaneCANDeviceHandlerDEPRECATED.h"

#include <algorithm>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/framework/FirmwareUpgradeRequest.h"
#include "devices/requests/Requests.h"

namespace {

const TraceHandle kDebug{GetDefaultTraceCategory(), eTraceDebug};
const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};

constexpr uint32_t kDeviceInfoLength = 8;
constexpr uint32_t kFaultReportLength = 3;

// A two-part version (build 0xFFFE) from a major and a minor byte.
CSoftwareVersion TwoPartVersion(BYTE major, BYTE minor) {
  return CSoftwareVersion(CSoftwareVersion::kNoBuild, major, minor);
}

bool SameNAME(DWORD lowA, DWORD highA, DWORD lowB, DWORD highB) {
  return lowA == lowB && ((highA ^ highB) & 0x7FFFFFFF) == 0;
}

}  // namespace

CCrelvaneCANDeviceHandlerDEPRECATED::CCrelvaneCANDeviceHandlerDEPRECATED(DWORD noDataTimeoutMs,
                                                                         const unsigned& functionInstanceBits,
                                                                         const CDeviceHandlerConnectionInfo& info)
    : CDeviceHandlerDEPRECATED(noDataTimeoutMs, info), m_callbacks(this) {
  SetFunctionInstanceBits(functionInstanceBits);
  SubscribeToMessage<CDeviceCommandMessage>(this);
  SubscribeToMessage<CManualRestart>(this);
}

CCrelvaneCANDeviceHandlerDEPRECATED::~CCrelvaneCANDeviceHandlerDEPRECATED() {
  UnsubscribeFromMessage<CManualRestart>(this);
  UnsubscribeFromMessage<CDeviceCommandMessage>(this);
  m_pFirmwareUpgradeHandler.reset();  // while the stack it observes is still there
  m_pVersionRequester.reset();
  m_pStack.reset();
}

void CCrelvaneCANDeviceHandlerDEPRECATED::CreateStack(CJ1939_ControlBoxHandlerStack& controlBox,
                                                      uint32_t livenessTimeoutMs, bool required) {
  m_pControlBox = &controlBox;
  m_pStack = std::make_shared<CJ1939_RemoteDeviceHandlerStack>(controlBox, m_callbacks, GetName(), livenessTimeoutMs,
                                                               required);
}

void CCrelvaneCANDeviceHandlerDEPRECATED::ProcessMessage(std::shared_ptr<const CManualRestart>) {
  if (IsManualRestartAllowed()) StartManualRestart();
}

void CCrelvaneCANDeviceHandlerDEPRECATED::ProcessMessage(std::shared_ptr<const CDeviceCommandMessage> command) {
  if (!command) return;
  if (command->m_Event == eDeviceCommandMute) {
    m_bFirmwareUpgradeInProgress = true;
  } else if (command->m_Event == eDeviceCommandUnMute) {
    m_bFirmwareUpgradeInProgress = false;
    if (!m_pCurrentRequest) StartManualRestart();
  }
}

void CCrelvaneCANDeviceHandlerDEPRECATED::Stop() {
  if (m_pStack) m_pStack->Shutdown();
}

J1939_NAME CCrelvaneCANDeviceHandlerDEPRECATED::GetDeviceNAME() const {
  return m_pStack ? m_pStack->GetPeerName() : J1939::kEmptyName;
}

void CCrelvaneCANDeviceHandlerDEPRECATED::SetExpectation(int level) {
  if (m_pStack) m_pStack->SetRequired(level == 2);
  CDeviceHandlerDEPRECATED::SetExpectation(level);
}

BYTE CCrelvaneCANDeviceHandlerDEPRECATED::GetDeviceAddress() const {
  return m_pStack ? m_pStack->GetPeerAddress() : J1939::kNullAddress;
}

bool CCrelvaneCANDeviceHandlerDEPRECATED::IsFromDevice(const CJ1939Message& message) const {
  const BYTE address = GetDeviceAddress();
  return address < J1939::kNullAddress && message.GetSource() == address;
}

bool CCrelvaneCANDeviceHandlerDEPRECATED::SendToDevice(uint32_t pgn, const uint8_t* data, uint32_t length) {
  const BYTE address = GetDeviceAddress();
  if (!m_pStack || address >= J1939::kNullAddress) return false;
  CJ1939Message message;
  m_pStack->InitMessageHeader(message, pgn, address);
  message.Append(data, length);
  return m_pStack->SendMessage(message);
}

void CCrelvaneCANDeviceHandlerDEPRECATED::SetHandlerState(int32_t state, DWORD tick) {
  m_nState = state;
  m_dwStateTick = tick;
}

void CCrelvaneCANDeviceHandlerDEPRECATED::TakeVersionRequester() {
  if (!m_pVersionRequester) m_pVersionRequester = VersionRequester::Get(0);
}

// --- Dispatch -------------------------------------------------------------------------------

void CCrelvaneCANDeviceHandlerDEPRECATED::OnJ1939Message(const CJ1939Message& message) {
  ProcessJ1939Message(GetCurrentTickCount(), message);
}

bool CCrelvaneCANDeviceHandlerDEPRECATED::ProcessJ1939Message(DWORD tick, const CJ1939Message& message) {
  const bool fromDevice = IsFromDevice(message);
  if (!fromDevice && !m_pFirmwareUpgradeHandler) return false;
  bool handled = false;
  if (fromDevice) {
    handled = ProcessSensorData(tick, message) || ProcessFriendResponse(tick, message, true) ||
              ProcessDeviceInfo(tick, message) || ProcessPCReady(tick, message);
  }
  if (!handled && m_pFirmwareUpgradeHandler && message.GetLength() <= 8) {
    const uint32_t pgn = message.GetPGN();
    const uint8_t destination =
        J1939::PduFormatOf(message.GetIdentifier()) >= 240 ? J1939::kGlobalAddress : message.m_header[1];
    const uint8_t own = m_pStack ? m_pStack->GetOwnAddress() : J1939::kNullAddress;
    CCANFrame frame;
    frame.id = J1939::MakeIdentifier(J1939::kDefaultPriority, pgn, destination, own);
    frame.extended = 1;
    frame.length = static_cast<uint8_t>(message.GetLength());
    std::copy_n(message.GetData(), message.GetLength(), frame.data);
    handled = m_pFirmwareUpgradeHandler->OnCANFrame(frame, tick);
  }
  // The family's decoders take only the device's own messages: while an upgrade handler is
  // attached, messages from other nodes reach it and nothing else.
  if (!handled && fromDevice) {
    handled = ProcessFaultMessage(tick, message) || ProcessSoftwareIdentification(tick, message) ||
              ProcessOtherMessage(tick, message);
  }
  if (handled) m_dwLastMessageTick = tick;
  return handled;
}

bool CCrelvaneCANDeviceHandlerDEPRECATED::ProcessSensorData(DWORD, const CJ1939Message&) { return false; }

bool CCrelvaneCANDeviceHandlerDEPRECATED::ProcessFriendResponse(DWORD tick, const CJ1939Message& message,
                                                                bool checkId) {
  if (!IsFromDevice(message) || message.GetPGN() != J1939::kPgnProprietaryB || message.GetLength() != 8) return false;
  const uint8_t* d = message.GetData();
  if (d[0] != kPCFriendReplyCode || d[1] != GetDeviceAddress()) return false;
  if (checkId && d[2] != m_connectionInfo.m_bPreferredAddress) return false;
  unsigned sum = 0;
  for (int i = 0; i < 7; ++i) sum += d[i];
  if (static_cast<uint8_t>(sum) != d[7]) {
    WriteTraceIfEnabled(kInfo, "%s: Checksum failure in friend response", GetName().c_str());
    return false;
  }
  if (m_nState != eWaitingForFriendResponse) return true;
  if (WantsVersionQuery()) {
    TakeVersionRequester();
    m_nState = eWaitingForVersions;
  } else {
    OnSoftwareVersions(m_connectionInfo.m_requiredVersions, tick, true);
  }
  m_dwStateTick = m_dwLastMessageTick = tick;
  return true;
}

bool CCrelvaneCANDeviceHandlerDEPRECATED::ProcessDeviceInfo(DWORD tick, const CJ1939Message& message) {
  if (!IsFromDevice(message) || message.GetPGN() != J1939::kPgnProprietaryB ||
      message.GetLength() != kDeviceInfoLength || message.GetData()[0] != Crelvane::kDeviceInfo ||
      m_nState != eWaitingForVersions) {
    return false;
  }
  const uint8_t* d = message.GetData();
  ReleaseVersionRequester();
  if (d[1] != m_connectionInfo.m_bPreferredAddress) {
    if (!AcceptsNewId(d[1])) {
      // Not the device this handler expects.
      SetHandlerState(eIdle, tick);
      OnPollTimeout();
      return true;
    }
    ChangePreferredId(d[1]);
  }
  if ((d[6] & 0xE0) == Crelvane::kReferenceVersionMarker) {
    WriteTraceIfEnabled(kInfo, "Reference version present from %s: %1u.%02u", GetName().c_str(),
                        static_cast<unsigned>(d[6] & 0x1F), static_cast<unsigned>(d[7]));
    SetReferenceVersion(CSoftwareVersionPair{TwoPartVersion(d[6] & 0x1F, d[7]), CSoftwareVersion::UnknownTwoPart()});
  } else {
    ClearReferenceVersion();
  }
  OnBeforeVersions();
  OnSoftwareVersionsReceived(CSoftwareVersionPair{TwoPartVersion(d[2], d[3]), TwoPartVersion(d[4], d[5])}, tick, true);
  if (m_nState == eWaitingForVersions) {
    m_nState = eRunning;
    m_dwLastMessageTick = m_dwStateTick = tick;
  }
  return true;
}

void CCrelvaneCANDeviceHandlerDEPRECATED::OnSoftwareVersions(const CSoftwareVersionPair& versions, DWORD tick,
                                                             bool announce) {
  m_nState = eWaitingForVersions;
  OnBeforeVersions();
  OnSoftwareVersionsReceived(versions, tick, announce);
  if (m_nState == eWaitingForVersions) {
    m_nState = eRunning;
    m_dwLastMessageTick = m_dwStateTick = tick;
  }
}

void CCrelvaneCANDeviceHandlerDEPRECATED::SetReferenceVersion(const CSoftwareVersionPair& versions) {
  if (!(m_bStarting || !m_bIdentified || !m_bConfigured) && versions == m_connectionInfo.m_referenceVersions &&
      m_connectionInfo.m_bReferencePresent) {
    return;
  }
  m_connectionInfo.SetReferenceVersion(versions);
}

void CCrelvaneCANDeviceHandlerDEPRECATED::ClearReferenceVersion() {
  if (m_bStarting || !m_bIdentified || !m_bConfigured) m_connectionInfo.ClearReferenceVersion();
}

void CCrelvaneCANDeviceHandlerDEPRECATED::ChangePreferredId(BYTE id) {
  if (id == m_connectionInfo.m_bPreferredAddress) return;
  // Consumers see the old identity as not used.
  CDeviceHandlerConnectionInfo old = m_connectionInfo;
  old.m_nExpectation = 0;
  ::PublishDeviceHandlerConnectionInfo(old);
  m_connectionInfo.m_bFirmwareNotMatched = false;
  m_connectionInfo.m_bPreferredAddress = id;
}

bool CCrelvaneCANDeviceHandlerDEPRECATED::ProcessPCReady(DWORD tick, const CJ1939Message& message) {
  if (!IsFromDevice(message) || message.GetPGN() != J1939::kPgnProprietaryB || message.GetLength() != 1 ||
      message.GetData()[0] != Crelvane::kPCReady) {
    return false;
  }
  WriteTraceIfEnabled(kInfo, "%s/%02x: PC_READY_BROADCAST (Our Address=%x", GetName().c_str(), message.GetSource(),
                      GetDeviceAddress());
  if (!ShouldRestartOnPCReady(tick)) {
    m_dwLastMessageTick = tick;
  } else {
    WriteTraceIfEnabled(kInfo, "%s: Rebooting due to PCReady", GetName().c_str());
    StartManualRestart();
  }
  return true;
}

bool CCrelvaneCANDeviceHandlerDEPRECATED::ProcessFaultMessage(DWORD, const CJ1939Message& message) {
  if (message.GetPGN() != Crelvane::kFaultReportPgn || message.GetLength() != kFaultReportLength ||
      message.GetData()[2] != m_connectionInfo.m_bPreferredAddress) {
    return false;
  }
  CDeviceError error = DescribeFault(message);
  error.m_dwIdentity = m_connectionInfo.m_bPreferredAddress;
  if (error.m_lLevel != 1) PublishDeviceError(error);
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), error.m_lLevel}, "%s: reported fault code: %d (%s)",
                      GetName().c_str(), static_cast<int>(error.m_bFaultCode), error.m_strText.c_str());
  return true;
}

void CCrelvaneCANDeviceHandlerDEPRECATED::PublishDeviceError(const CDeviceError& error) { ::PublishDeviceError(error); }

bool CCrelvaneCANDeviceHandlerDEPRECATED::ProcessSoftwareIdentification(DWORD, const CJ1939Message& message) {
  if (message.GetPGN() != J1939::kPgnSoftwareIdentification) return false;
  std::string text;
  if (message.GetLength() > 1)
    text.assign(reinterpret_cast<const char*>(message.GetData()) + 1, message.GetLength() - 1);
  const size_t first = text.find_first_not_of('<');
  text = first == std::string::npos ? std::string() : text.substr(first);
  const size_t last = text.find_last_not_of('>');
  text = last == std::string::npos ? std::string() : text.substr(0, last + 1);
  m_connectionInfo.m_strSoftwareIdentification = text;
  WriteTraceIfEnabled(kInfo, "%s: Software serial numbers: <%s>", GetName().c_str(), text.c_str());
  m_bSoftwareIdentificationWanted = false;
  m_dwLastIdentificationRequest = 0;
  OnSoftwareIdentification(message);
  if (m_connectionInfo.m_nConnectionState == CDeviceHandlerConnectionInfo::eConnected) {
    PublishDeviceHandlerConnectionInfo();
  }
  return true;
}

bool CCrelvaneCANDeviceHandlerDEPRECATED::ProcessOtherMessage(DWORD, const CJ1939Message&) { return false; }

// --- Address claims and NAMEs ---------------------------------------------------------------

void CCrelvaneCANDeviceHandlerDEPRECATED::OnAddressClaimResult(bool claimed) {
  if (!m_pStack) return;
  const DWORD now = GetCurrentTickCount();
  if (!claimed) {
    SetHandlerState(eIdle, now);
    return;
  }
  OnDeviceAddressClaimed(now, m_pStack->GetPeerAddress(), m_pStack->GetPeerName());
}

void CCrelvaneCANDeviceHandlerDEPRECATED::OnDeviceLost() {
  StartManualRestart();
  OnPollTimeout();
}

bool CCrelvaneCANDeviceHandlerDEPRECATED::HandlesRequestForPGN(unsigned) { return false; }

void CCrelvaneCANDeviceHandlerDEPRECATED::OnDeviceAddressClaimed(DWORD tick, BYTE address, const J1939_NAME& name) {
  if (address != m_connectionInfo.m_bCurrentAddress) {
    WriteTraceIfEnabled(kInfo, "%s: Changing address from 0x%x to 0x%x", GetName().c_str(),
                        m_connectionInfo.m_bCurrentAddress, address);
  }
  const DWORD low = static_cast<DWORD>(name);
  const DWORD high = static_cast<DWORD>(name >> 32);
  if (!SameNAME(low, high, m_connectionInfo.m_dwNAMELow, m_connectionInfo.m_dwNAMEHigh)) {
    J1939::TraceNAMEClaimed(GetName().c_str(), address, name);
    m_bSoftwareIdentificationWanted = WantsSoftwareIdentification();
  }
  m_connectionInfo.m_bCurrentAddress = address;
  m_connectionInfo.m_dwNAMELow = low;
  m_connectionInfo.m_dwNAMEHigh = high;
  const BYTE instance = J1939::SplitName(name).functionInstance;
  if (instance != m_bFunctionInstance) {
    WriteTraceIfEnabled(kInfo, "%s: Changing fn instance from %d to %d", GetName().c_str(), m_bFunctionInstance,
                        instance);
    m_bFunctionInstance = instance;
  }
  if (m_bFirmwareUpgradeInProgress) {
    WriteTraceIfEnabled(kInfo, "%s: Firmware upgrade in progress. Skip any name and address updates.",
                        GetName().c_str());
    return;
  }
  if (m_nState == eStart || m_nState == eIdle || (m_nState == eWaitingForAddress && !m_bIdentified)) {
    if (NeedsFriendHandshake()) {
      m_nHandshakeRetries = 0;
      m_nState = eFriendRequestToSend;
    } else if (WantsVersionQuery()) {
      TakeVersionRequester();
      m_nState = eWaitingForVersions;
    } else {
      OnSoftwareVersions(m_connectionInfo.m_requiredVersions, tick, true);
    }
  } else if (m_nState == eWaitingForAddress) {
    m_nState = eRunning;
  }
  m_dwLastMessageTick = m_dwStateTick = tick;
}

bool CCrelvaneCANDeviceHandlerDEPRECATED::IsOurDevice(const J1939_NAME& name) {
  const J1939::NameFields device = J1939::SplitName(name);
  const J1939::NameFields expected = J1939::SplitName(m_expectedNAME);
  auto isMakers = [](uint32_t code) {
    return code == Crelvane::kPrimaryManufacturerCode || code == Crelvane::kSecondaryManufacturerCode;
  };
  const bool sameMaker =
      device.manufacturerCode == expected.manufacturerCode ||
      (!m_bStrictManufacturer && isMakers(device.manufacturerCode) && isMakers(expected.manufacturerCode));
  if (!sameMaker || device.industryGroup != expected.industryGroup || device.vehicleSystem != expected.vehicleSystem ||
      device.function != expected.function) {
    return false;
  }
  return IsFunctionInstanceAllowed(device.functionInstance);
}

void CCrelvaneCANDeviceHandlerDEPRECATED::OnForeignDevice(const J1939_NAME& name) {
  const DWORD low = static_cast<DWORD>(name);
  const DWORD high = static_cast<DWORD>(name >> 32);
  const bool noOwnNAME =
      m_connectionInfo.m_dwNAMELow == 0xFFFFFFFF && (m_connectionInfo.m_dwNAMEHigh & 0x7FFFFFFF) == 0x7FFFFFFF;
  if (noOwnNAME || SameNAME(low, high, m_connectionInfo.m_dwNAMELow, m_connectionInfo.m_dwNAMEHigh)) return;
  m_uForeignInstances |= 1u << J1939::SplitName(name).functionInstance;
  if (m_connectionInfo.m_bConflicting) return;
  if (!m_connectionInfo.IsStateSet()) m_connectionInfo.SetConnectionState(CDeviceHandlerConnectionInfo::eConfiguring);
  SetConflict(true);
}

void CCrelvaneCANDeviceHandlerDEPRECATED::SetFunctionInstanceBits(unsigned bits) {
  WriteTraceIfEnabled(kInfo, "%s: Changing function instance bitset from %d to %d", GetName().c_str(),
                      static_cast<int>(m_uFunctionInstanceBits), static_cast<int>(bits));
  m_uFunctionInstanceBits = bits;
  m_bFunctionInstance = 0;
  if (!(bits & 1)) {
    for (BYTE instance = 1; instance <= 3; ++instance) {
      if (bits & (1u << instance)) {
        m_bFunctionInstance = instance;
        break;
      }
    }
  }
}

bool CCrelvaneCANDeviceHandlerDEPRECATED::IsFunctionInstanceAllowed(unsigned instance) {
  return instance < 32 && (m_uFunctionInstanceBits >> instance & 1) != 0;
}

// --- Sends ----------------------------------------------------------------------------------

bool CCrelvaneCANDeviceHandlerDEPRECATED::SendFriendRequest() {
  const uint8_t data[8] = {kPCFriendRequestCode[0], kPCFriendRequestCode[1], 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  return SendToDevice(Crelvane::kProprietaryAPgn, data, 8);
}

bool CCrelvaneCANDeviceHandlerDEPRECATED::RequestSoftwareIdentification() {
  if (GetDeviceAddress() >= J1939::kNullAddress) return false;
  uint8_t data[3];
  J1939::WritePgn(data, J1939::kPgnSoftwareIdentification);
  return SendToDevice(J1939::kPgnRequest, data, 3);
}

// --- Periodic work --------------------------------------------------------------------------

void CCrelvaneCANDeviceHandlerDEPRECATED::CheckConnection(DWORD tick) {
  CDeviceHandlerDEPRECATED::CheckConnection(tick);
  if (m_bFirmwareUpgradeInProgress) return;
  if (m_dwStateTick == 0) m_dwStateTick = tick;
  const DWORD elapsed = tick - m_dwStateTick;

  if (IsConflictHandlingEnabled() && m_connectionInfo.m_bConflicting) {
    if (elapsed > kConflictHoldMs) {
      if (m_uForeignInstances != 0) {
        m_uForeignInstances = 0;
        m_dwStateTick = tick;
        if (m_pStack) m_pStack->RestartAddressClaim();
        if (m_pControlBox) m_pControlBox->GlobalAddressRequest();
      } else {
        SetConflict(false);
        StartManualRestart();
      }
    }
    return;
  }

  switch (m_nState) {
    case eStart:
      if (!m_bIdentified && elapsed > kStartupAddressTimeoutMs) {
        SetHandlerState(eIdle, tick);
        WriteTraceIfEnabled(kDebug, "%s - Request for address timed out at startup.", GetName().c_str());
        OnPollTimeout();
      }
      break;
    case eFriendRequestToSend:
      if (SendFriendRequest()) SetHandlerState(eWaitingForFriendResponse, tick);
      break;
    case eWaitingForFriendResponse:
      if (elapsed >= kHandshakeTimeoutMs) {
        ++m_nHandshakeRetries;
        m_dwStateTick = tick;
        if (m_nHandshakeRetries > kHandshakeResends) {
          m_nHandshakeRetries = 0;
          m_nState = eHandshakeFailed;
          OnConfigurationResult(false);
        } else if (SendFriendRequest()) {
          SetHandlerState(eWaitingForFriendResponse, tick);
        }
      }
      break;
    case eWaitingForVersions:
      if (!m_bIdentified && elapsed > kVersionsTimeoutMs) {
        WriteTraceIfEnabled(kInfo, "%s: Timed out waiting for s/w versions.", GetName().c_str());
        SetHandlerState(eIdle, tick);
        ReleaseVersionRequester();
        OnPollTimeout();
      }
      break;
    case eWaitingForAddress:
      if (elapsed > kAddressRequestTimeoutMs) {
        SetHandlerState(eIdle, tick);
        if (m_bIdentified) OnPollTimeout();
      }
      break;
    case eIdle:
      if (!m_bIdentified && elapsed > kIdleRetryMs) RequestAddress(tick);
      break;
    default: break;
  }

  if (m_bSoftwareIdentificationWanted && !m_pFirmwareUpgradeHandler &&
      tick - m_dwLastIdentificationRequest > kIdentificationIntervalMs) {
    if (RequestSoftwareIdentification()) m_dwLastIdentificationRequest = tick;
  }
}

void CCrelvaneCANDeviceHandlerDEPRECATED::RequestAddress(DWORD tick) {
  if (m_connectionInfo.m_nExpectation == 2 || m_bIdentified) SetHandlerState(eWaitingForAddress, tick);
}

bool CCrelvaneCANDeviceHandlerDEPRECATED::IsRequestComplete(DWORD tick) {
  if (IsSubclassRequestComplete(tick)) return true;
  if (m_pFirmwareUpgradeHandler && m_pFirmwareUpgradeHandler->ProcessPeriodic(tick)) {
    // The upgrade handler has answered its request.
    EndFirmwareUpgrade(tick);
    m_pCurrentRequest.reset();
    StartManualRestart();
    return true;
  }
  return false;
}

void CCrelvaneCANDeviceHandlerDEPRECATED::EndFirmwareUpgrade(DWORD tick) {
  m_pFirmwareUpgradeHandler.reset();
  m_bFirmwareUpgradeInProgress = false;
  m_dwUpgradeEndTick = tick;
}

int CCrelvaneCANDeviceHandlerDEPRECATED::ProcessRequestUpdate(const std::shared_ptr<const CRequest>& request,
                                                              LONG updateKind) {
  if (!request || !m_pCurrentRequest || request->GetId() != m_pCurrentRequest->GetId()) return 0;
  const int result = ProcessSubclassRequestUpdate(request, updateKind);
  if (result != 0 || !m_pFirmwareUpgradeHandler) return result;
  m_pFirmwareUpgradeHandler->ApplyRequestUpdate(updateKind);
  return 1;
}

bool CCrelvaneCANDeviceHandlerDEPRECATED::StartFirmwareUpgrade(const std::shared_ptr<const CRequest>& request) {
  auto upgrade = std::dynamic_pointer_cast<const CFirmwareUpgradeRequest>(request);
  if (!upgrade || !m_pStack || m_pFirmwareUpgradeHandler) return false;
  m_pFirmwareUpgradeHandler =
      std::make_unique<CJ1939FirmwareUpgradeRequestHandler>(upgrade, m_pStack, kUpgradeStartTimeoutMs);
  return true;
}

void CCrelvaneCANDeviceHandlerDEPRECATED::OnManualRestart(DWORD tick) {
  const BYTE address = GetDeviceAddress();
  if (address < J1939::kNullAddress) {
    WriteTraceIfEnabled(kInfo, "%s: OnManualRestart() address=0x%x", GetName().c_str(), address);
    m_pStack->RestartAddressClaim();
  }
  if (m_pFirmwareUpgradeHandler) EndFirmwareUpgrade(GetCurrentTickCount());
  ReleaseVersionRequester();
  m_dwLastIdentificationRequest = 0;
  m_connectionInfo.m_bCurrentAddress = CDeviceHandlerConnectionInfo::kNoAddress;
  m_connectionInfo.m_dwNAMELow = m_connectionInfo.m_dwNAMEHigh = 0xFFFFFFFF;
  SetHandlerState(eStart, tick);
}

// --- Defaults of the family's steps ---------------------------------------------------------

bool CCrelvaneCANDeviceHandlerDEPRECATED::WantsSoftwareIdentification() { return true; }
void CCrelvaneCANDeviceHandlerDEPRECATED::OnBeforeVersions() {}
bool CCrelvaneCANDeviceHandlerDEPRECATED::ShouldRestartOnPCReady(DWORD) { return true; }
void CCrelvaneCANDeviceHandlerDEPRECATED::OnSoftwareIdentification(const CJ1939Message&) {}
int CCrelvaneCANDeviceHandlerDEPRECATED::ProcessSubclassRequestUpdate(const std::shared_ptr<const CRequest>&, LONG) {
  return 0;
}
bool CCrelvaneCANDeviceHandlerDEPRECATED::IsSubclassRequestComplete(DWORD) { return false; }
CDeviceError CCrelvaneCANDeviceHandlerDEPRECATED::DescribeFault(const CJ1939Message& message) {
  return CDeviceError(0, 1, std::string(), message.GetLength() > 0 ? message.GetData()[0] : 0);
}
bool CCrelvaneCANDeviceHandlerDEPRECATED::NeedsFriendHandshake() { return false; }
bool CCrelvaneCANDeviceHandlerDEPRECATED::WantsVersionQuery() { return true; }
bool CCrelvaneCANDeviceHandlerDEPRECATED::IsConflictHandlingEnabled() { return true; }
bool CCrelvaneCANDeviceHandlerDEPRECATED::AcceptsNewId(BYTE) { return false; }
