#include "devices/j1939handler/J1939DeviceStates.h"

#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/j1939handler/J1939DeviceHandler.h"

namespace {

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
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError}, "%s - Configuration failed",
                      handler.GetName().c_str());
  if (handler.GetConnectionInfo().m_nConnectionState != Info::eVersionNotAcceptable) {
    SetStateAndPublish(handler, Info::eConfigurationFailed);
  }
}

CConflictingState::CConflictingState(CJ1939DeviceHandler& handler)
    : CJ1939StateBase(handler), m_period(GetCurrentTickCount(), kPeriodMs) {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "%s: Has a device conflict",
                      handler.GetName().c_str());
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
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "%s: No longer conflicting",
                      m_handler.GetName().c_str());
  return m_bClaimed ? eDeviceConfiguringStateEvent : eDeviceLostEvent;
}

CTrainingModeState::CTrainingModeState(CJ1939DeviceHandler& handler) : CJ1939StateBase(handler) {
  SetStateAndPublish(handler, Info::eConnected);
}
