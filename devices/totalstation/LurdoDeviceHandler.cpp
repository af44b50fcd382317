#include "devices/totalstation/LurdoDeviceHandler.h"

#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/j1939handler/IdentificationStates.h"

namespace {

const TraceHandle kDebug{GetDefaultTraceCategory(), eTraceDebug};
const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
const TraceHandle kError{GetDefaultTraceCategory(), eTraceError};

}  // namespace

J1939_NAME CLurdoDeviceHandler::MakeNAMETemplate() {
  J1939::NameFields fields;
  fields.manufacturerCode = 139;
  fields.industryGroup = 3;
  fields.vehicleSystem = 0;
  fields.function = 0x90;
  return J1939::MakeName(fields);
}

CLurdoDeviceHandler::CLurdoDeviceHandler(CJ1939_ControlBoxHandlerStack& controlBox, unsigned functionInstanceMask,
                                         const CDeviceHandlerConnectionInfo& info, const std::string& keyPrefix)
    : CJ1939DeviceHandler(info, controlBox, MakeNAMETemplate(), functionInstanceMask,
                          new CJ1939ErrorHandler(info.m_strSystemDeviceName, kErrorText, info.m_bPreferredAddress),
                          kNoDataTimeoutMs) {
  m_targetId.Initialise(store::GetAppSettings(), keyPrefix + "TargetID",
                        store::MakeIntegerKeyAttributes(DefaultTargetId(functionInstanceMask), 1, 16));
}

void CLurdoDeviceHandler::SetTarget(int revision) {
  if (!m_targetId.ChangedInRevision(revision)) return;
  const unsigned char id = GetTargetId(revision);
  WriteTraceIfEnabled(kInfo, "%s - target changing to %d", GetName().c_str(), id);
  // The start-up writes the identity first and then three more parameters: a change while it runs
  // starts it again, and one before it begins is written by it.
  if (GetCurrentStateAs<CLurdoStartupState>()) {
    WriteTraceIfEnabled(kInfo, "%s: Startup: restarting with target id %d", GetName().c_str(), id);
    TransitionTo<CLurdoStartupState>(id);
    return;
  }
  if (GetCurrentStateAs<CGetSoftwareVersionState>() || GetCurrentStateAs<CGetSoftwareIdState>()) return;
  TransitionTo<CLurdoSetTargetState>(id);
}

void CLurdoDeviceHandler::SetFunctionInstance(const unsigned& mask) {
  const unsigned instance = J1939::SplitName(GetDeviceNAME()).functionInstance;
  if (m_connectionInfo.m_nConnectionState == CDeviceHandlerConnectionInfo::eConnected && (mask >> instance & 1) == 0) {
    // The LEDs go dark at once; no answer is awaited.
    CUpdateParameterHandler<unsigned short> ledsOff(GetSharedStack());
    ledsOff.Write(eLedIntensity, 0);
  }
  CJ1939DeviceHandler::SetFunctionInstance(mask);
}

void CLurdoDeviceHandler::OnDeviceEvent(int event) {
  if (m_connectionInfo.m_bAssumedPresent) {
    CJ1939DeviceHandler::OnDeviceEvent(event);  // training mode
    return;
  }
  if (event == eDeviceSucceededEvent) {
    if (GetCurrentStateAs<CGetSoftwareVersionState>()) {
      TransitionTo<CGetSoftwareIdState>();
      return;
    }
    if (GetCurrentStateAs<CGetSoftwareIdState>()) {
      TransitionTo<CLurdoStartupState>(GetTargetId());
      return;
    }
    if (GetCurrentStateAs<CLurdoConfiguringBaseState>()) {
      TransitionTo<CConfiguredState>();
      return;
    }
  }
  if (event == eDeviceConfiguringStateEvent) {
    TransitionTo<CGetSoftwareVersionState>();
    return;
  }
  CJ1939DeviceHandler::OnDeviceEvent(event);
}

CLurdoConfiguringBaseState::CLurdoConfiguringBaseState(CJ1939DeviceHandler& handler, const char* stepName,
                                                       bool stepsAtInfoLevel)
    : CConfiguringState(handler),
      m_update(handler.GetSharedStack()),
      m_pStepName(stepName),
      m_bStepsAtInfoLevel(stepsAtInfoLevel) {}

void CLurdoConfiguringBaseState::WriteStep(uint16_t parameter, unsigned short value, int newStep) {
  m_update.Write(parameter, value);
  WriteTraceIfEnabled(m_bStepsAtInfoLevel ? kInfo : kDebug, "%s: %s: old config state [%d], new state[%d]",
                      m_handler.GetName().c_str(), m_pStepName, m_nStep, newStep);
  m_nStep = newStep;
  m_timer.Start(GetCurrentTickCount(), kStepTimeoutMs);
}

int CLurdoConfiguringBaseState::OnMessageReceived(const CJ1939Message& message) {
  if (!m_update.OnMessageReceived(message)) return eNoDeviceEvent;
  switch (m_update.GetStatus()) {
    case CUpdateParameterHandler<unsigned short>::eConfirmed: return NextStep();
    case CUpdateParameterHandler<unsigned short>::eEditStarted: return eNoDeviceEvent;  // the answer is still to come
    default: return eDeviceFailedEvent;
  }
}

int CLurdoConfiguringBaseState::DoPeriodicProcessing(DWORD tick) {
  if (!m_timer.HasExpired(tick)) return eNoDeviceEvent;
  WriteTraceIfEnabled(kError, "%s - Configuration timed-out", m_handler.GetName().c_str());
  return eDeviceFailedEvent;
}

CLurdoStartupState::CLurdoStartupState(CJ1939DeviceHandler& handler, unsigned char targetId)
    : CLurdoConfiguringBaseState(handler, "Startup", false), m_bTargetId(targetId) {
  NextStep();
}

int CLurdoStartupState::NextStep() {
  const std::string owner = m_handler.GetName();
  const char* name = owner.c_str();
  switch (GetStep()) {
    case 0:
      WriteTraceIfEnabled(kInfo, "%s: Startup: setting target id to %d", name, m_bTargetId);
      WriteStep(CLurdoDeviceHandler::eTargetId, m_bTargetId, 1);
      return eNoDeviceEvent;
    case 1:
      WriteTraceIfEnabled(kInfo, "%s: Startup: setting led intensity to %d", name, CLurdoDeviceHandler::kLedIntensity);
      WriteStep(CLurdoDeviceHandler::eLedIntensity, CLurdoDeviceHandler::kLedIntensity, 2);
      return eNoDeviceEvent;
    case 2:
      WriteTraceIfEnabled(kInfo, "%s: Startup: setting active bank to %x", name, CLurdoDeviceHandler::kActiveBank);
      WriteStep(CLurdoDeviceHandler::eActiveBank, CLurdoDeviceHandler::kActiveBank, 3);
      return eNoDeviceEvent;
    case 3:
      WriteTraceIfEnabled(kInfo, "%s: Startup: setting reporting rate to %d", name,
                          CLurdoDeviceHandler::kReportingRate);
      WriteStep(CLurdoDeviceHandler::eReportingRate, CLurdoDeviceHandler::kReportingRate, 4);
      return eNoDeviceEvent;
    default: WriteTraceIfEnabled(kInfo, "%s - Configuration succeeded", name); return eDeviceSucceededEvent;
  }
}

CLurdoSetTargetState::CLurdoSetTargetState(CJ1939DeviceHandler& handler, unsigned char targetId)
    : CLurdoConfiguringBaseState(handler, "SetTarget", true), m_bTargetId(targetId) {
  NextStep();
}

int CLurdoSetTargetState::NextStep() {
  const std::string owner = m_handler.GetName();
  const char* name = owner.c_str();
  if (GetStep() == 0) {
    WriteTraceIfEnabled(kInfo, "%s: SetTarget: setting target id to %d", name, m_bTargetId);
    WriteStep(CLurdoDeviceHandler::eTargetId, m_bTargetId, 1);
    return eNoDeviceEvent;
  }
  WriteTraceIfEnabled(kInfo, "%s: SetTarget succeeded", name);
  return eDeviceSucceededEvent;
}
