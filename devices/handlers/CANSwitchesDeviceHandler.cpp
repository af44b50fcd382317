#include "devices/handlers/CANSwitchesDeviceHandler.h"

#include "SharedLib/time/VirtualTick.h"
#include "devices/framework/DeviceHandlerServices.h"
#include "devices/handlers/CrelvaneCANDeviceHandlerDEPRECATED.h"
#include "devices/j1939handler/IdentificationStates.h"

namespace {

CDeviceHandlerConnectionInfo MakeInfo() {
  return CDeviceHandlerConnectionInfo(
      CCANSwitchesDeviceHandler::kSystemDevice,
      CSoftwareVersionPair{CSoftwareVersion::UnknownTwoPart(), CSoftwareVersion::UnknownTwoPart()},
      CCANSwitchesDeviceHandler::kPreferredAddress, "CanSwitches",
      devices::GetFeatureState(CCANSwitchesDeviceHandler::kSystemDevice), devices::GetRunMode() == 1, 1);
}

const J1939_NAME kNAMETemplate = Crelvane::MakeNAMETemplate(CCANSwitchesDeviceHandler::kNAMEHighWord);
const unsigned kFunctionInstanceMask = 1;  // function instance 0 only

}  // namespace

CCANSwitchesDeviceHandler::CCANSwitchesDeviceHandler(CJ1939_ControlBoxHandlerStack& port, bool switchBoxArgument)
    : CJ1939DeviceHandler(MakeInfo(), port, kNAMETemplate, kFunctionInstanceMask, nullptr, kNoDataTimeoutMs),
      m_processor(switchBoxArgument, 2) {}

CCANSwitchesDeviceHandler::~CCANSwitchesDeviceHandler() {
  // The box is no longer heard from here on.
  if (GetCurrentStateAs<CCANSwitchesConnectedState>()) m_processor.GiveSafeStates(GetCurrentTickCount());
}

void CCANSwitchesDeviceHandler::OnDeviceEvent(int event) {
  if (m_connectionInfo.m_bAssumedPresent) {
    // Demonstration mode: training mode whatever the expectation.
    if (!GetCurrentStateAs<CTrainingModeState>()) TransitionTo<CTrainingModeState>();
    return;
  }
  if (event == eDeviceSucceededEvent && GetCurrentStateAs<CGetSoftwareVersionState>()) {
    TransitionTo<CCANSwitchesConnectedState>();
    return;
  }
  if (event == eDeviceConfiguringStateEvent) {
    TransitionTo<CGetSoftwareVersionState>();
    return;
  }
  CJ1939DeviceHandler::OnDeviceEvent(event);
}

CCANSwitchesConnectedState::CCANSwitchesConnectedState(CJ1939DeviceHandler& handler)
    : CConfiguredState(handler), m_switches(static_cast<CCANSwitchesDeviceHandler&>(handler)) {
  m_switches.GetProcessor().Start(GetCurrentTickCount());
}

int CCANSwitchesConnectedState::OnMessageReceived(const CJ1939Message& message) {
  m_switches.GetProcessor().OnMessage(GetCurrentTickCount(), message);
  return 0;
}

int CCANSwitchesConnectedState::DoPeriodicProcessing(DWORD tick) {
  m_switches.GetProcessor().DoPeriodicProcessing(tick);
  return 0;
}

void CCANSwitchesConnectedState::Stop() { m_switches.GetProcessor().GiveSafeStates(GetCurrentTickCount()); }
