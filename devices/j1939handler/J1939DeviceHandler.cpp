#include "devices/j1939handler/J1939DeviceHandler.h"

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/firmware/J1939FirmwareUpgradeRequestHandler.h"
#include "devices/framework/FirmwareUpgradeRequest.h"

namespace {

const TraceHandle kDebug{GetDefaultTraceCategory(), eTraceDebug};
const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
const TraceHandle kError{GetDefaultTraceCategory(), eTraceError};

using CDeviceCommandMessage = CSimpleMessage<EDeviceCommandEvent, unsigned int>;
using Info = CDeviceHandlerConnectionInfo;

void SetState(CJ1939DeviceHandler& handler, int32_t state) {
  Info& info = handler.GetMutableConnectionInfo();
  info.SetStateAndText(state, info.GetStateText(state));
}

void SetStateAndPublish(CJ1939DeviceHandler& handler, int32_t state) {
  SetState(handler, state);
  handler.PublishDeviceHandlerConnectionInfo();
}

}  // namespace

CJ1939DeviceHandler::CJ1939DeviceHandler(const CDeviceHandlerConnectionInfo& info,
                                         CJ1939_ControlBoxHandlerStack& controlBox, const J1939_NAME& nameTemplate,
                                         const unsigned& functionInstanceMask, CJ1939ErrorHandler* faultHandler,
                                         DWORD noDataTimeoutMs)
    : CDeviceHandlerBase(info),
      m_callbacks(this),
      m_nameTemplate(nameTemplate),
      m_uFunctionInstanceMask(functionInstanceMask),
      m_pFaultHandler(faultHandler) {
  SubscribeToMessage<CDeviceCommandMessage>(this);
  SubscribeToMessage<CRequest>(this);
  SubscribeToMessage<CRequestUpdate>(this);
  SubscribeToMessage<CManualRestart>(this);
  m_pStack = std::make_shared<CJ1939_RemoteDeviceHandlerStack>(controlBox, m_callbacks, GetName(), noDataTimeoutMs,
                                                               info.m_nExpectation == 2);
  TransitionTo<CInitialState>();
}

CJ1939DeviceHandler::~CJ1939DeviceHandler() {
  UnsubscribeFromMessage<CManualRestart>(this);
  UnsubscribeFromMessage<CRequestUpdate>(this);
  UnsubscribeFromMessage<CRequest>(this);
  UnsubscribeFromMessage<CDeviceCommandMessage>(this);
  m_pFaultHandler.reset();
  m_pCurrentRequest.reset();
  m_pCurrentState.reset();  // without Stop; it may still reach the stack
  m_pStack.reset();
}

bool CJ1939DeviceHandler::IsFirmwareUpgradeCurrent() const {
  return m_pCurrentRequest && m_pCurrentRequest->GetType() == CFirmwareUpgradeRequest::kType;
}

void CJ1939DeviceHandler::ProcessMessage(std::shared_ptr<const CRequestUpdate> update) {
  if (!m_pCurrentRequest || !update || !update->m_pRequest) return;
  if (update->m_pRequest->GetId() != m_pCurrentRequest->GetId()) return;
  if (update->m_lUpdateKind != 0 && update->m_lUpdateKind != 1) return;
  if (!IsFirmwareUpgradeCurrent()) return;
  m_pCurrentRequest.reset();
  OnDeviceEvent(eDeviceRestartEvent);
}

void CJ1939DeviceHandler::ProcessMessage(std::shared_ptr<const CRequest> request) {
  if (m_pCurrentRequest || !request || request->GetType() != CFirmwareUpgradeRequest::kType) return;
  const auto* upgrade = dynamic_cast<const CFirmwareUpgradeRequest*>(request.get());
  if (!upgrade || upgrade->m_target.m_nSystemDevice != m_connectionInfo.m_nSystemDevice) return;
  StartFirmwareUpgrade(request);
}

void CJ1939DeviceHandler::StartFirmwareUpgrade(const std::shared_ptr<const CRequest>& request) {
  m_pCurrentRequest = request;
  if (auto timeout = request->GetTimeoutMessage()) timeout->Cancel();  // taken: the handler answers it
  TransitionTo<CJ1939FirmwareUpgradeState>(request);
}

void CJ1939DeviceHandler::ProcessMessage(std::shared_ptr<const CDeviceCommandMessage> command) {
  if (!command || IsFirmwareUpgradeCurrent()) return;
  if (command->m_Event == eDeviceCommandMute) {
    OnDeviceEvent(eDeviceMuteEvent);
  } else if (command->m_Event == eDeviceCommandUnMute) {
    OnDeviceEvent(eDeviceRestartEvent);
  }
}

void CJ1939DeviceHandler::ProcessMessage(std::shared_ptr<const CManualRestart>) {
  WriteTraceIfEnabled(kInfo, "%s: CManualRestart ProcessMessage", GetName().c_str());
  if (m_pCurrentRequest) {
    RespondToRequest(m_pCurrentRequest, eResponseFailed);
    m_pCurrentRequest.reset();
  }
  OnDeviceEvent(eDeviceRestartEvent);
}

void CJ1939DeviceHandler::Stop() {
  if (m_pCurrentState) m_pCurrentState->Stop();
  m_pStack->Shutdown();
}

void CJ1939DeviceHandler::SetExpectation(int level) {
  m_pStack->SetRequired(level == 2);
  CDeviceHandlerBase::SetExpectation(level);
}

void CJ1939DeviceHandler::DoPeriodicProcessing(DWORD tick) {
  const int event = m_pCurrentState->DoPeriodicProcessing(tick);
  if (event != eNoDeviceEvent) OnDeviceEvent(event);
}

void CJ1939DeviceHandler::SetFunctionInstance(const unsigned& mask) {
  WriteTraceIfEnabled(kInfo, "%s: changing function instance from %d to %d", GetName().c_str(), m_uFunctionInstanceMask,
                      mask);
  m_uFunctionInstanceMask = mask;
  OnDeviceEvent(eDeviceRestartEvent);
}

std::string CJ1939DeviceHandler::GetCurrentStateName() const {
  if (!m_pCurrentState) return "none";
  const CJ1939StateBase& state = *m_pCurrentState;
  return GetClassNameOfType(typeid(state));
}

void CJ1939DeviceHandler::TraceTransition(const std::string& nextStateName) const {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceDebug}, "%s: Transitioning from %s to %s",
                      GetName().c_str(), GetCurrentStateName().c_str(), nextStateName.c_str());
}

void CJ1939DeviceHandler::OnDeviceEvent(int event) {
  if (m_connectionInfo.m_bAssumedPresent) {
    if (m_connectionInfo.m_nExpectation != 1 && !GetCurrentStateAs<CTrainingModeState>()) {
      TransitionTo<CTrainingModeState>();
    }
    return;
  }
  switch (event) {
    case eDeviceFailedEvent:
      if (GetCurrentStateAs<CInitialState>()) {
        TransitionTo<CDisconnectedState>();
      } else if (!GetCurrentStateAs<CDisconnectedState>()) {
        TransitionTo<CConfigFailedState>();
      } else {
        break;
      }
      return;
    case eDeviceConfiguringStateEvent:
      WriteTraceIfEnabled(kInfo, "%s: eDeviceConfiguringStateEvent in state=%s transitioning to CConfiguredState",
                          GetName().c_str(), GetCurrentStateName().c_str());
      TransitionTo<CConfiguredState>();
      return;
    case eDeviceLostEvent:
    case eDeviceGoneEvent: TransitionTo<CDisconnectedState>(); return;
    case eDeviceRestartEvent:
      m_pStack->RestartAddressClaim();
      TransitionTo<CInitialState>();
      return;
    case eDeviceMuteEvent:
      if (!GetCurrentStateAs<CSilentState>()) TransitionTo<CSilentState>();
      return;
    case eDeviceNAMEConflictEvent:
      if (!GetCurrentStateAs<CConflictingState>()) TransitionTo<CConflictingState>();
      return;
    default: break;
  }
  WriteTraceIfEnabled(kError, "%s: Event %d not handled in %s", GetName().c_str(), event,
                      GetCurrentStateName().c_str());
}

void CJ1939DeviceHandler::OnDeviceAddressChanged(bool valid) {
  if (!valid) {
    OnDeviceLost();
    return;
  }
  if (auto* conflicting = GetCurrentStateAs<CConflictingState>()) {
    conflicting->SetClaimed();
    return;
  }
  const uint8_t address = m_pStack->GetPeerAddress();
  const J1939_NAME name = m_pStack->GetPeerName();
  J1939::TraceNAMEClaimed(GetName().c_str(), address, name);
  m_connectionInfo.m_bCurrentAddress = address;
  m_connectionInfo.m_dwNAMELow = static_cast<DWORD>(name);
  m_connectionInfo.m_dwNAMEHigh = static_cast<DWORD>(name >> 32);
  OnDeviceEvent(eDeviceConfiguringStateEvent);
}

void CJ1939DeviceHandler::OnDeviceLost() {
  m_connectionInfo.m_bCurrentAddress = CDeviceHandlerConnectionInfo::kNoAddress;
  m_connectionInfo.m_dwNAMELow = 0xFFFFFFFF;
  m_connectionInfo.m_dwNAMEHigh = 0xFFFFFFFF;
  OnDeviceEvent(eDeviceLostEvent);
}

void CJ1939DeviceHandler::OnJ1939Message(const CJ1939Message& message) {
  if (m_pFaultHandler && m_pFaultHandler->ProcessMessage(message)) return;
  const int event = m_pCurrentState->OnMessageReceived(message);
  if (event != eNoDeviceEvent) OnDeviceEvent(event);
}

bool CJ1939DeviceHandler::HandlesRequestForPGN(unsigned) { return false; }

bool CJ1939DeviceHandler::IsNAMEAcceptable(const J1939_NAME& name) {
  const J1939::NameFields claim = J1939::SplitName(name);
  const J1939::NameFields wanted = J1939::SplitName(m_nameTemplate);
  return claim.manufacturerCode == wanted.manufacturerCode && claim.industryGroup == wanted.industryGroup &&
         claim.vehicleSystem == wanted.vehicleSystem && claim.function == wanted.function &&
         claim.functionInstance < 32 && (m_uFunctionInstanceMask >> claim.functionInstance & 1) != 0;
}

void CJ1939DeviceHandler::OnNAMEConflict(const J1939_NAME&) {
  if (auto* conflicting = GetCurrentStateAs<CConflictingState>()) {
    conflicting->SetConflictSeen();
    return;
  }
  OnDeviceEvent(eDeviceNAMEConflictEvent);
}

bool CJ1939DeviceHandler::IsSupportedEcu(int) { return true; }

void CJ1939DeviceHandler::SendNullData() {
  WriteTraceIfEnabled(kDebug, "%s: Implement SendNullData in derived class?", GetName().c_str());
}

// --- the shared states ---------------------------------------------------------------------------------

CInitialState::CInitialState(CJ1939DeviceHandler& handler)
    : CJ1939StateBase(handler), m_startup(GetCurrentTickCount(), kStartupTimeoutMs) {
  SetState(handler, Info::eNotFound);
  handler.GetMutableConnectionInfo().SetSoftwareVersion(CSoftwareVersionPair::UnknownTwoPart());
}

int CInitialState::DoPeriodicProcessing(DWORD tick) {
  if (m_handler.GetConnectionInfo().m_bAssumedPresent) return eDeviceSucceededEvent;
  return m_startup.HasExpired(tick) ? eDeviceFailedEvent : eNoDeviceEvent;
}

CDisconnectedState::CDisconnectedState(CJ1939DeviceHandler& handler) : CJ1939StateBase(handler) {
  // The request is answered once and dropped: kept current, every later entry would answer it
  // again and the handler would ignore mute, unmute and new upgrades for good.
  if (handler.GetCurrentRequest()) {
    RespondToRequest(handler.GetCurrentRequest(), eResponseFailed);
    handler.ReleaseCurrentRequest();
  }
  SetStateAndPublish(handler, Info::eNotFound);
  handler.SendNullData();
}

CConfiguringState::CConfiguringState(CJ1939DeviceHandler& handler) : CJ1939StateBase(handler) {
  if (!handler.GetConnectionInfo().IsStateSet()) SetStateAndPublish(handler, Info::eConfiguring);
}

CConfiguredState::CConfiguredState(CJ1939DeviceHandler& handler) : CJ1939StateBase(handler) {
  SetStateAndPublish(handler, Info::eConnected);
}

CConfiguredExpectingDataState::CConfiguredExpectingDataState(CJ1939DeviceHandler& handler, DWORD timeoutMs)
    : CConfiguredState(handler), m_data(GetCurrentTickCount(), timeoutMs) {}

int CConfiguredExpectingDataState::OnMessageReceived(const CJ1939Message&) {
  m_data.Restart(GetCurrentTickCount());
  return eNoDeviceEvent;
}

int CConfiguredExpectingDataState::DoPeriodicProcessing(DWORD tick) {
  return m_data.HasExpired(tick) ? eDeviceRestartEvent : eNoDeviceEvent;
}

CConfigFailedState::CConfigFailedState(CJ1939DeviceHandler& handler) : CJ1939StateBase(handler) {
  WriteTraceIfEnabled(kError, "%s - Configuration failed", handler.GetName().c_str());
  if (handler.GetConnectionInfo().m_nConnectionState != Info::eVersionNotAcceptable) {
    SetStateAndPublish(handler, Info::eConfigurationFailed);
  }
}

CConflictingState::CConflictingState(CJ1939DeviceHandler& handler)
    : CJ1939StateBase(handler), m_period(GetCurrentTickCount(), kPeriodMs) {
  WriteTraceIfEnabled(kInfo, "%s: Has a device conflict", handler.GetName().c_str());
  Info& info = handler.GetMutableConnectionInfo();
  info.m_bConflicting = true;
  SetState(handler, Info::eConfiguring);
  handler.SendNullData();
  handler.PublishDeviceHandlerConnectionInfo();
  handler.GetStack().RestartAddressClaim();
}

CConflictingState::~CConflictingState() {
  m_handler.GetMutableConnectionInfo().m_bConflicting = false;
  SetStateAndPublish(m_handler, m_bClaimed ? Info::eConfiguring : Info::eNotFound);
}

int CConflictingState::DoPeriodicProcessing(DWORD tick) {
  if (!m_period.HasExpired(tick)) return eNoDeviceEvent;
  if (m_bConflictSeen) {
    m_period.Restart(tick);
    m_handler.GetStack().RestartAddressClaim();
    m_bClaimed = false;
    m_bConflictSeen = false;
    return eNoDeviceEvent;
  }
  WriteTraceIfEnabled(kInfo, "%s: No longer conflicting", m_handler.GetName().c_str());
  return m_bClaimed ? eDeviceConfiguringStateEvent : eDeviceLostEvent;
}

CTrainingModeState::CTrainingModeState(CJ1939DeviceHandler& handler) : CJ1939StateBase(handler) {
  SetStateAndPublish(handler, Info::eConnected);
}

CJ1939FirmwareUpgradeState::CJ1939FirmwareUpgradeState(CJ1939DeviceHandler& handler,
                                                       std::shared_ptr<const CRequest> request)
    : CJ1939StateBase(handler) {
  // The handler enters this state only for a firmware-upgrade request of its own device.
  if (auto upgrade = std::dynamic_pointer_cast<const CFirmwareUpgradeRequest>(request)) {
    m_pRequestHandler = std::make_shared<CJ1939FirmwareUpgradeRequestHandler>(
        std::move(upgrade), handler.GetSharedStack(), kStartTimeoutMs);
  }
}

CJ1939FirmwareUpgradeState::~CJ1939FirmwareUpgradeState() { m_pRequestHandler.reset(); }

int CJ1939FirmwareUpgradeState::DoPeriodicProcessing(DWORD tick) {
  if (!m_pRequestHandler || !m_pRequestHandler->ProcessPeriodic(tick)) return eNoDeviceEvent;
  m_pRequestHandler.reset();
  m_handler.ReleaseCurrentRequest();
  return eDeviceRestartEvent;
}
