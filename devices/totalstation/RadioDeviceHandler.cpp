/*
 * Takes a radio unit from its address claim to the configured state, one identification step after
 * another. Each step is a state object that reports an event, and OnDeviceEvent chooses the next
 * state from that event and the current state. Steps with retries are driven by the heartbeat
 * through a polled timer. If the unit runs another protocol than the wanted one, it is switched,
 * and the identification runs again after its restart.
 */
#include "devices/totalstation/RadioDeviceHandler.h"

#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/j1939handler/IdentificationStates.h"

namespace {

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};

}  // namespace

int CRadioDeviceHandler::RadioTypeOfModel(BYTE modelCode) {
  switch (modelCode) {
    case '#':
    case '$':
    case '(': return eRadio900MHz;
    case '%':
    case '\'':
    case ')': return eRadio450MHz;
    case ',':
    case '0': return eRadio2400MHz;
    default: return eRadioUnknown;
  }
}

CRadioDeviceHandler::CRadioDeviceHandler(const CDeviceHandlerConnectionInfo& info,
                                         CJ1939_ControlBoxHandlerStack& controlBox, const J1939_NAME& nameTemplate,
                                         const unsigned& functionInstanceMask, const RadioSettings& radioSettings,
                                         bool officeLinkOverRadio)
    : CJ1939DeviceHandler(info, controlBox, nameTemplate, functionInstanceMask,
                          new CJ1939ErrorHandler(info.m_strSystemDeviceName, CJ1939ErrorHandler::kErrorDetectedText,
                                                 info.m_bPreferredAddress),
                          0),
      m_bChannel(radioSettings[4]),
      m_bNetworkNumber(radioSettings[5]),
      m_bOfficeLinkOverRadio(officeLinkOverRadio) {}

void CRadioDeviceHandler::TakeIdentity(BYTE modelCode) {
  // The model code and radio type are stored before SetWantedProtocol is called, so a subclass can
  // base its choice on them.
  m_bModelCode = modelCode;
  m_nRadioType = RadioTypeOfModel(modelCode);
  SetWantedProtocol();
}

void CRadioDeviceHandler::AnswerPendingRequest(LONG status) {
  RespondToRequest(m_pPendingRequest, status);
  // Dropping the request keeps a later event from answering it a second time.
  m_pPendingRequest.reset();
}

void CRadioDeviceHandler::OnDeviceEvent(int event) {
  if (m_connectionInfo.m_bAssumedPresent) {
    CJ1939DeviceHandler::OnDeviceEvent(event);  // training mode
    return;
  }
  // Applies to states derived from CRadioConfiguringBaseState. A failure in another state, such as
  // the mode query, goes on to the framework.
  if (event == eDeviceFailedEvent && GetCurrentStateAs<CRadioConfiguringBaseState>()) {
    TransitionTo<CConfigFailedState>();
    AnswerPendingRequest(eResponseFailed);
    return;
  }
  if (event == eDeviceConfiguringStateEvent) {
    // Reading the flag also clears it, so one mode change skips the family check once; the next
    // identification runs in full.
    if (std::exchange(m_bModeChanged, false)) {
      TransitionTo<CGetPCFriendState>();
    } else {
      TransitionTo<CRadioCheckIfIvraState>();
    }
    return;
  }
  if (event == eDeviceSucceededEvent) {
    // Each branch returns after its transition. Without that, the state just entered would match
    // the next test and be left at once.
    if (GetCurrentStateAs<CRadioCheckIfIvraState>()) {
      TransitionTo<CGetPCFriendState>();
      return;
    }
    // For a 450 MHz unit this test fails, and the success event falls through to the framework's
    // handling at the end.
    if (GetCurrentStateAs<CGetPCFriendState>() && m_nRadioType != eRadio450MHz) {
      TransitionTo<CGetSoftwareVersionState>();
      return;
    }
    if (GetCurrentStateAs<CGetSoftwareVersionState>()) {
      TransitionTo<CGetSoftwareIdState>();
      return;
    }
    if (GetCurrentStateAs<CGetSoftwareIdState>()) {
      TransitionTo<CRadioGetModeConfigState>();
      return;
    }
    if (GetCurrentStateAs<CRadioGetModeConfigState>()) {
      // Only the low four bits of the mode byte count: 0x23 is mode 3 and needs no change if
      // protocol 3 is wanted.
      if (GetCurrentMode() != m_nWantedProtocol) {
        TransitionTo<CRadioSetModeConfigState>();
      } else {
        EnterConfiguredState();
      }
      return;
    }
    if (GetCurrentStateAs<CRadioSetModeConfigState>()) {
      // The unit restarts in its new mode and claims again.
      WriteTraceIfEnabled(kInfo, "%s: radio mode changed to %d", GetName().c_str(), m_nWantedProtocol);
      AnswerPendingRequest(eResponseDone);
      // Set before the transition, so that it is already in place when the restarted unit brings
      // the configuring event.
      m_bModeChanged = true;
      TransitionTo<CInitialState>();
      return;
    }
  }
  CJ1939DeviceHandler::OnDeviceEvent(event);
}

CRadioConfiguringBaseState::CRadioConfiguringBaseState(CJ1939DeviceHandler& handler, int retries, DWORD timeoutMs)
    : CConfiguringState(handler), m_nRetries(retries), m_dwTimeoutMs(timeoutMs) {}

// Kept out of the base constructor because SendRequest is pure virtual and has no override until
// the derived constructor runs.
void CRadioConfiguringBaseState::Begin() {
  SendRequest();
  m_timer.Start(GetCurrentTickCount(), m_dwTimeoutMs);
}

std::string CRadioConfiguringBaseState::Describe() const {
  // typeid of the object gives its derived type, so the trace names the actual step.
  return m_handler.GetName() + "/" + GetClassNameOfType(typeid(*this));
}

int CRadioConfiguringBaseState::DoPeriodicProcessing(DWORD tick) {
  if (m_bOutOfRetries || !m_timer.HasExpired(tick)) return eNoDeviceEvent;
  // The count includes the request sent on entry. With 3, requests go out on entry and after the
  // first and second expiry, and the third expiry ends the step; with 1 there is no repeat.
  if (--m_nRetries < 1) {
    // Keeps later heartbeats from reporting the end of retries again.
    m_bOutOfRetries = true;
    return OnOutOfRetries();
  }
  WriteTraceIfEnabled(kInfo, "%s: (configuration step timed-out) Retry event", Describe().c_str());
  SendRequest();
  m_timer.Start(tick, m_dwTimeoutMs);
  return eNoDeviceEvent;
}

int CRadioConfiguringBaseState::OnOutOfRetries() {
  WriteTraceIfEnabled(kInfo, "%s: Configuration step timed-out and out of retries", Describe().c_str());
  return eDeviceFailedEvent;
}

CRadioConfiguredState::CRadioConfiguredState(CJ1939DeviceHandler& handler) : CConfiguredState(handler) {
  // The cast is unchecked: this state may be created only for a CRadioDeviceHandler.
  static_cast<CRadioDeviceHandler&>(handler).PublishRadioInfo();
}

CRadioIncompatibleState::CRadioIncompatibleState(CJ1939DeviceHandler& handler, UINT textId) : CJ1939StateBase(handler) {
  std::string text = LoadResourceStringOrEmpty(textId);
  // The built-in text stands in for this one id; another id without a resource string leaves the
  // text empty.
  if (text.empty() && textId == kIncompatibleText) text = "ZWJ incompatible";
  CDeviceHandlerConnectionInfo& info = handler.GetMutableConnectionInfo();
  info.SetStateAndText(CDeviceHandlerConnectionInfo::eConfigurationFailed, text);
  // Publishing comes after the state and text are set, so that the failure is what gets published.
  handler.PublishDeviceHandlerConnectionInfo();
  WriteTraceIfEnabled(kInfo, "%s: %s", handler.GetName().c_str(), text.c_str());
}
