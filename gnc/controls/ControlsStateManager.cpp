/*
 * Decides which blade valves may be driven automatically and publishes the answer as a packed set
 * of masks. Requests and interlock, device, design, position and calibration inputs arrive as
 * messages or calls and are kept as state. Switching on has to pass CanChangeToAuto; after that
 * CheckAutoStillAllowed looks again on each heartbeat and at several input changes, and withdraws
 * through DowngradeToInactive, which keeps the request but holds it inactive. Request changes end
 * in RefreshControlsState, which beeps, recomputes the masks and then tells listeners. Operations
 * queued with Post run at the next heartbeat, and the masks are read through an atomic.
 */
#include "gnc/controls/ControlsStateManager.h"

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/toolkit/RegisterTimeoutMessage.h"
#include "SharedLib/trace/Trace.h"
#include "devices/firmware/AutomaticControlInhibit.h"
#include "devices/framework/AutoManualSwitchState.h"
#include "devices/framework/DeviceError.h"
#include "devices/framework/IOManagerHeartbeat.h"
#include "devices/handlers/KWOBLFeatureStatus.h"
#include "host/mfc/String.h"
#include "settings/registry/Registry.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/RootSections.h"
#include "settings/schema/SensorSections.h"

namespace {

using Input = CControlsStatusMessageSelector;

// The status input that reports a design state of none, off or on a design.
int DesignInput(int state) {
  // A state that is neither none nor off is reported as on design, so SetDesignState checks the
  // range before it asks.
  if (state == CControlsStateInterface::eNoDesign) return Input::eNoDesignInput;
  return state == CControlsStateInterface::eOffDesign ? Input::eOffDesignInput : Input::eOnDesignInput;
}

using CInterlockTagged = CTypeTaggedMessage<CSetInterlockStateTagClass, EInterlockState>;
using CDowngradeTagged = CTypeTaggedMessage<CDowngradeAutoToInactiveAutoTagClass, std::pair<DWORD, CString>>;
using CValveCalToggle = CTypeTaggedMessage<CToggleValveCalAutoManualSwitchStateTagClass, std::pair<BYTE, DWORD>>;
using CToggle = CTypeTaggedMessage<CToggleAutoManualSwitchStateTagClass, std::pair<BYTE, DWORD>>;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CInterlockMessage = CSimpleMessage<EInterlockState, unsigned int>;

// Bits of a valve mask, to be combined: left and right together are 5, all three valves are 7.
constexpr BYTE kRight = 1;
constexpr BYTE kSideShift = 2;
constexpr BYTE kLeft = 4;
constexpr int kUIEventControlsStateChanged = 26;
constexpr int kUIEventSwapSensors = 98;
constexpr int kUIEventClearDeviceError = 143;
constexpr const char* kUpgradeHoldReason = "a firmware upgrade has muted the devices";

// The format must hold exactly one %s, because text is its only argument; fixed messages are
// passed as the text of a plain "%s".
void Info(const char* format, const char* text) {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, format, text);
}

// The left guidance sensors of the position status, then the right ones (laser, sonic, EM).
constexpr int kLeftSensors[] = {ePosSensorLeftLaser, ePosSensorLeftSonic, ePosSensorLeftEM};
constexpr int kRightSensors[] = {ePosSensorRightLaser, ePosSensorRightSonic, ePosSensorRightEM};

// Sensors that are not in use are skipped, so a status with no sensor in use counts as healthy.
bool AreSensorsInUseHealthy(const CMachinePositionStatus& status) {
  for (int i = 0; i < ePosSensorCount; ++i)
    if (status.IsSensorInUse(i) && status.GetSensorStatus(i) > 2) return false;
  return true;
}

// Unlike the check above, this one does not ask whether a sensor is in use: one bad status among
// the three fails the side. The parameter type fixes the array size at three, so a longer sensor
// list needs a new signature.
bool SideSensorFailed(const CMachinePositionStatus& status, const int (&sensors)[3]) {
  for (int sensor : sensors)
    if (status.GetSensorStatus(sensor) > 2) return true;
  return false;
}

// Translates a sideshift guidance code into a status input. 0 means there is nothing to report,
// and SendSideshiftInput then leaves the selector as it is. Codes 64002 and 64005 share input 17.
int SideshiftInput(int code) {
  switch (code) {
    case 64000: return 22;
    case 64001: return 19;
    case 64002: return 17;
    case 64003: return 20;
    case 64004: return 18;
    case 64005: return 17;
    case 64006: return 21;
    default: return 0;
  }
}

// Belongs to the process, not to a manager, so the last answer stays when a manager is destroyed.
// It reads false until a calibrated state has been stored.
std::atomic<bool> g_bValvesCalibrated{false};

}  // namespace

// Reports what the default setValvesCalibrated service last stored. A caller that supplies its own
// service must keep that state itself, since the flag is then not written.
bool AreValvesCalibrated() { return g_bValvesCalibrated.load(); }

// The device error's display time: clears the text with UI event 143 unless cancelled.
class CControlsStateManager::CDeviceErrorTimer : public CRegisterTimeoutMessage {
 public:
  CDeviceErrorTimer(DWORD intervalMs, std::function<void()> callback)
      : m_dwInterval(intervalMs), m_callback(std::move(callback)) {}
  bool IsOneShot() const override { return true; }
  DWORD GetInterval() const override { return m_dwInterval; }
  void OnTimeout() const override {
    if (m_callback) m_callback();
  }

 private:
  DWORD m_dwInterval;
  std::function<void()> m_callback;
};

// Fills in just the services the caller left empty, so a test or host can replace any of them
// singly. The registry defaults look their key up at every call, so a changed setting is seen at
// the next query, and without a key they answer on the refusing side: no valves, autos not
// allowed, no accuracy mode.
CControlsStateServices CompleteControlsStateServices(CControlsStateServices s) {
  if (!s.configuredValves)
    s.configuredValves = [] {
      const CRegistry* registry = GetRegistry();
      const CKelvorRegKey* controls = registry ? registry->GetControlsRegKey() : nullptr;
      // The & 7 keeps the three valve bits; a stored 0x0F, for instance, gives 7.
      return controls ? static_cast<BYTE>(controls->GetByte(regid::Controls::ControlledValves) & 7) : BYTE{0};
    };
  if (!s.configAllowsAutos)
    s.configAllowsAutos = [] {
      const CRegistry* registry = GetRegistry();
      const CKelvorRegKey* application = registry ? registry->GetMachineApplicationRegKey() : nullptr;
      return application && application->GetBool(regid::MachineApplication::ConfigAllowsAutos);
    };
  if (!s.machineType)
    s.machineType = [] {
      const CRegistry* registry = GetRegistry();
      const CKelvorRegKey* machine = registry ? registry->GetMachineRegKey() : nullptr;
      return machine ? static_cast<int>(machine->GetByte(regid::Machine::MachineType)) : 23;
    };
  if (!s.has3DCapability) s.has3DCapability = [] { return false; };
  // Source 0 means a side has no guidance. With this default a machine of the grader family never
  // gets its left or right valve active outside mode 3.
  if (!s.guidanceSource) s.guidanceSource = [](int) { return 0; };
  if (!s.guidanceMethod) s.guidanceMethod = [] { return -1; };
  if (!s.gpsAccuracyMode)
    s.gpsAccuracyMode = [] {
      const CRegistry* registry = GetRegistry();
      const CKelvorRegKey* gps = registry ? registry->GetGPSRegKey() : nullptr;
      // The -1 lies outside modes 0 to 2, so UpdateGpsAccuracyPermission refuses without asking
      // for that mode's permission.
      return gps ? static_cast<int>(gps->GetByte(regid::GPS::GPSAccuracyCurrentMode)) : -1;
    };
  if (!s.gpsAccuracyAllowsAuto)
    s.gpsAccuracyAllowsAuto = [](int mode) {
      const CRegistry* registry = GetRegistry();
      const CKelvorRegKey* gps = registry ? registry->GetGPSRegKey() : nullptr;
      if (!gps) return false;
      switch (mode) {
        case 0: return gps->GetBool(regid::GPS::GPSAccuracyFineAllowsAuto);
        case 1: return gps->GetBool(regid::GPS::GPSAccuracyMediumAllowsAuto);
        case 2: return gps->GetBool(regid::GPS::GPSAccuracyCoarseAllowsAuto);
        default: return false;
      }
    };
  if (!s.beep) s.beep = [](int) {};
  if (!s.messageBox)
    s.messageBox = [](const std::string& caption, const std::string& text, const std::string&) {
      WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "%s: %s", caption.c_str(), text.c_str());
    };
  if (!s.publishUIEvent)
    s.publishUIEvent = [](int event, unsigned parameter) {
      (new CMessage<CUIEvent>(
           std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(event), parameter})))
          ->Publish();
    };
  if (!s.publishInterlockState)
    s.publishInterlockState = [](int state) {
      (new CMessage<CInterlockMessage>(
           std::make_shared<const CInterlockMessage>(CInterlockMessage{static_cast<EInterlockState>(state), 0})))
          ->Publish();
    };
  if (!s.registerTimeout)
    s.registerTimeout = [](std::shared_ptr<const CRegisterTimeoutMessage> r) { PublishRegisterTimeout(r); };
  if (!s.now) s.now = [] { return GetCurrentTickCount(); };
  if (!s.debugFramesEnabled) s.debugFramesEnabled = [] { return false; };
  if (!s.setValvesCalibrated) s.setValvesCalibrated = [](bool calibrated) { g_bValvesCalibrated = calibrated; };
  return s;
}

CControlsStateManager::CControlsStateManager(CControlsStateServices services)
    : m_services(CompleteControlsStateServices(std::move(services))) {
  SubscribeToMessage<CInterlockTagged>(this);
  SubscribeToMessage<CDowngradeTagged>(this);
  SubscribeToMessage<CValveCalToggle>(this);
  SubscribeToMessage<CToggle>(this);
  SubscribeToMessage<CSwitchToInActiveAutoState>(this);
  SubscribeToMessage<CAutoManualSwitchState>(this);
  SubscribeToMessage<CDeviceError>(this);
  SubscribeToMessage<CIOManagerHeartbeat>(this);
  SubscribeToMessage<CKWOBLFeatureStatus>(this);
  m_selector.SetDebugFrameGate(m_services.debugFramesEnabled);
  // The valves are read here, at construction. A mask of 0 leaves the availability at not
  // configured, a state DeviceStatusMonitor never leaves; any other mask starts as not available
  // until the devices have been reported good.
  m_bConfigured = m_services.configuredValves();
  UpdateGpsAccuracyPermission();
  m_availability = m_bConfigured != 0 ? eControlsNotAvailable : eControlsNotConfigured;
  // Both clocks start now. Left at zero they would make the idle and off-design limits look long
  // passed on a machine that has been running for a while.
  m_dwLastActivity = m_dwDesignStateTime = Now();
  // Needs the configured mask and the availability set above; it publishes the first snapshot, so
  // readers find the configured valves before any request arrives.
  RecomputeControlsMasks();
  // The query holds the shared flag and not this object, so a call that comes during or after
  // destruction still has a live flag to read.
  SetAutomaticControlEngagedQuery([engaged = m_pEngaged] { return engaged->load(); });
  // The hold is noted at once and withdraws automatics at the next heartbeat, on this thread.
  SetAutomaticControlInhibitOwner([hold = m_pUpgradeHold](bool inhibited) { hold->store(inhibited); });
}

CControlsStateManager::~CControlsStateManager() {
  // Withdrawn only while still ours: a manager made after this one owns it now otherwise.
  if (m_pUpgradeHold.use_count() > 1) SetAutomaticControlInhibitOwner({});
  SetAutomaticControlEngagedQuery(nullptr);
  if (m_pDeviceErrorTimer) m_pDeviceErrorTimer->Cancel();
  // The run screen's message is this manager's: one made again for a new system type starts with
  // nothing showing, and publishes only what it finds, so the old one takes its message down.
  m_selector.ClearOnShutdown();
  UnsubscribeFromMessage<CKWOBLFeatureStatus>(this);
  UnsubscribeFromMessage<CIOManagerHeartbeat>(this);
  UnsubscribeFromMessage<CDeviceError>(this);
  UnsubscribeFromMessage<CAutoManualSwitchState>(this);
  UnsubscribeFromMessage<CSwitchToInActiveAutoState>(this);
  UnsubscribeFromMessage<CToggle>(this);
  UnsubscribeFromMessage<CValveCalToggle>(this);
  UnsubscribeFromMessage<CDowngradeTagged>(this);
  UnsubscribeFromMessage<CInterlockTagged>(this);
}

const char* CControlsStateManager::GetInterlockStateName(int state) {
  // Indexed by the state itself, so the names have to stand in the enum's order; a value outside
  // the range is caught below before it reaches the table.
  static const char* const kNames[] = {"AutoAllowed", "ActivityAllowsAuto", "SuspendAuto",
                                       "ServiceMode", "AssumedServiceMode", "AutoNotAllowed"};
  return state >= eInterlockAutoAllowed && state <= eInterlockAutoNotAllowed ? kNames[state] : "<unknown>";
}

// ---- Messages ----

void CControlsStateManager::ProcessMessage(std::shared_ptr<const CInterlockTagged> payload) {
  if (payload) SetInterlockState(static_cast<int>(payload->m_Value));
}

void CControlsStateManager::ProcessMessage(std::shared_ptr<const CDowngradeTagged> payload) {
  if (payload) DowngradeToInactive(payload->m_Value.first, payload->m_Value.second.str());
}

void CControlsStateManager::ProcessMessage(std::shared_ptr<const CValveCalToggle> payload) {
  // This toggle counts only in mode 3 and is dropped in the others; the plain toggle below works
  // in every mode.
  if (!payload || m_nMode != 3) return;
  const BYTE mask = payload->m_Value.first;
  SetAutoRequest(mask, (m_bSwitch & mask) == 0, payload->m_Value.second);
}

void CControlsStateManager::ProcessMessage(std::shared_ptr<const CToggle> payload) {
  if (!payload) return;
  const BYTE mask = payload->m_Value.first;
  // A toggle with several bits switches on only if none of them is on. With the switch at 4 and a
  // mask of 5 the result is off for both, not left off and right on.
  SetAutoRequest(mask, (m_bSwitch & mask) == 0, payload->m_Value.second);
}

void CControlsStateManager::ProcessMessage(std::shared_ptr<const CSwitchToInActiveAutoState> payload) {
  if (!payload) return;
  // Saved before the request changes, because RefreshControlsState compares the two to decide
  // whether to beep.
  m_bPreviousRequested = m_bRequested;
  m_bSwitch |= payload->m_bValves;
  // The same rule as in SetAutoRequest: side shift is noted in the switch but does not become a
  // request while nothing else is requested.
  if (!(payload->m_bValves == kSideShift && m_bRequested == 0)) m_bRequested = m_bSwitch;
  // The valves are requested but held inactive without asking CanChangeToAuto. They are driven
  // only after a later request to switch on has passed that check.
  m_bInactive = true;
  RefreshControlsState(payload->m_dwTick);
}

void CControlsStateManager::ProcessMessage(std::shared_ptr<const CAutoManualSwitchState> payload) {
  // Carries the wanted state rather than a toggle, so the same message given twice leaves the
  // switch bits as they were.
  if (payload) SetAutoRequest(payload->m_bSide, payload->m_bAuto != 0, payload->m_dwTick);
}

void CControlsStateManager::ProcessMessage(std::shared_ptr<const CDeviceError> payload) {
  if (payload) OnDeviceError(payload->m_strText);
}

void CControlsStateManager::ProcessMessage(std::shared_ptr<const CIOManagerHeartbeat>) {
  // Queued operations run first, so that the checks below already see what they changed.
  RunPosted();
  // Read after the queued operations, which may stamp times of their own. The differences are
  // unsigned: with now at 1000 and an activity at 1005 the idle time would come out at 4294967291
  // ms and look far over the limit. A tick counter that wraps does no harm: 50 minus 4294967290 is
  // 56.
  const DWORD now = Now();
  // The guidance sources and the GPS accuracy mode are read as they are now, so a change that
  // no longer allows automatics takes effect within the epoch whoever made it.
  UpdateGpsAccuracyPermission();
  // This is the one interlock display that changes merely because time passes, so it is worked out
  // again here; the others change with the interlock or the mode, through UpdateInterlockDisplay.
  if (m_nMode == 0 && m_nInterlock == eInterlockActivityAllowsAuto)
    m_selector.SetInterlockDisplay(now - m_dwLastActivity > kActivityLimitMs ? Input::eInterlockDisplayNoActivity
                                                                             : Input::eInterlockDisplayNone);
  CheckAutoStillAllowed(now);
}

void CControlsStateManager::ProcessMessage(std::shared_ptr<const CKWOBLFeatureStatus> payload) { m_pFeature = payload; }

void CControlsStateManager::OnSimpleUIEvent(int event, unsigned) {
  if (event == kUIEventSwapSensors) {
    DowngradeToInactive(Now(), "swap sensors softkey pressed");
  } else if (event == kUIEventClearDeviceError) {
    // Lifts the block on new requests but leaves m_bInactive alone: automatics do not come back by
    // themselves when the text goes, they have to be requested again.
    m_bDeviceErrorShowing = false;
    m_selector.SetDeviceErrorText(std::string());
  }
}

void CControlsStateManager::Post(std::function<void(CControlsStateInterface&)> operation) {
  if (!operation) return;
  // The lock guards only the queue. The operation itself runs later, in RunPosted, on the thread
  // that handles the heartbeat.
  std::lock_guard<std::mutex> guard(m_postLock);
  m_posted.push_back(std::move(operation));
}

void CControlsStateManager::RunPosted() {
  std::vector<std::function<void(CControlsStateInterface&)>> posted;
  {
    // The queue is swapped out under the lock and run without it. An operation may therefore call
    // Post itself without a deadlock; what it adds waits for the next heartbeat.
    std::lock_guard<std::mutex> guard(m_postLock);
    posted.swap(m_posted);
  }
  for (auto& operation : posted) operation(*this);
}

// ---- Masks ----

void CControlsStateManager::RecomputeControlsMasks() {
  // Closes the current change by making previous equal to current. Code that compares the two,
  // such as the beep, has to run before this method.
  m_bPreviousRequested = m_bRequested;
  m_bPreviousInactive = m_bInactive;
  m_bWorking = m_availability == eControlsAvailable ? m_bConfigured : 0;
  if (m_bInactive) {
    m_bActive = 0;
  } else {
    m_bActive = m_bRequested & m_bWorking;
    // Valve test and benching drive only the valves of their mask.
    if (m_nMode == 2 || m_nMode == 3 || m_nMode == 4) m_bActive &= m_bModeMask;
    // On the grader family a side whose guidance source is 0 is not driven, even if requested.
    // Mode 3 is exempt, so there a valve can be driven without guidance.
    const int type = m_services.machineType();
    if (IsGraderFamilyType(type) && m_nMode != 3) {
      if (m_services.guidanceSource(0) == 0) m_bActive &= static_cast<BYTE>(~kLeft);
      if (m_services.guidanceSource(1) == 0) m_bActive &= static_cast<BYTE>(~kRight);
    }
  }
  // Requested valves that are not driven. Example with configured 7, requested 5, all available
  // and no right source on a grader: active is 5 without bit 1, so 4; inactive is 1; manual is 7
  // without 5, so 2.
  m_bInactiveMask = m_bConfigured & m_bRequested & static_cast<BYTE>(~m_bActive);
  const BYTE manual = m_bConfigured & static_cast<BYTE>(~m_bRequested);
  // Must come before m_bManual is overwritten. It marks the valves that went from manual to
  // requested or back: an old manual mask of 7 and a new one of 2 give 5.
  m_bToggled = manual ^ m_bManual;
  m_bManual = manual;
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                      "Controls state changed : C=%d, C&W=%d, A=%d, I=%d, M=%d, T=%d", m_bConfigured, m_bWorking,
                      m_bActive, m_bInactiveMask, m_bManual, m_bToggled);
  PublishSnapshot();
}

void CControlsStateManager::PublishSnapshot() {
  // The order of this list is the selector of GetControlsMask: 0 configured, 1 working, 2 manual,
  // 3 active, 4 inactive, 5 toggled. Each takes one byte, so the active mask sits in bits 24 to
  // 31.
  const BYTE masks[6] = {m_bConfigured, m_bWorking, m_bManual, m_bActive, m_bInactiveMask, m_bToggled};
  uint64_t packed = 0;
  for (int i = 0; i < 6; ++i) packed |= static_cast<uint64_t>(masks[i]) << (8 * i);
  // All six masks go out in a single store, so a reader never meets a half-updated set.
  m_masks.store(packed, std::memory_order_release);
  m_pEngaged->store(m_bActive != 0, std::memory_order_release);
}

BYTE CControlsStateManager::GetControlsMask(int selector) const {
  // An unknown selector reads as no valves. Each call loads the snapshot anew, so two calls in a
  // row may answer from two different states.
  if (selector < 0 || selector > 5) return 0;
  return static_cast<BYTE>(m_masks.load(std::memory_order_acquire) >> (8 * selector));
}

bool CControlsStateManager::StatusRefreshCondition() const {
  // Holds status inputs back while they mean nothing to the operator: in mode 1, without available
  // controls, or with no lift or tilt side requested. Side shift alone does not count. The setters
  // store their value before they test this, so that StatusRefresh can send it later.
  return m_nMode != 1 && m_availability == eControlsAvailable && (m_bRequested & (kLeft | kRight)) != 0;
}

void CControlsStateManager::SendSideshiftInput() {
  if (const int input = SideshiftInput(m_nSideshiftCode)) m_selector.SetStatusInput(input);
}

void CControlsStateManager::StatusRefresh() {
  if (!StatusRefreshCondition()) return;
  m_selector.SetStatusInput(m_bLargeControlError ? Input::eLargeErrorOn : Input::eLargeErrorOff);
  m_selector.SetStatusInput(DesignInput(m_nDesignState));
  SendSideshiftInput();
}

void CControlsStateManager::RefreshControlsState(DWORD) {
  // Has to come before RecomputeControlsMasks, which makes the previous values equal to the
  // current ones; after it no change would ever be heard. Sound 9 goes with inactive, 8 with
  // everything else.
  if (m_bInactive != m_bPreviousInactive || m_bRequested != m_bPreviousRequested) m_services.beep(m_bInactive ? 9 : 8);
  RecomputeControlsMasks();
  const bool leftSource = (m_bRequested & kLeft) && m_services.guidanceSource(0) != 0;
  const bool rightSource = (m_bRequested & kRight) && m_services.guidanceSource(1) != 0;
  // True only when no requested side has a source, which includes the case that neither side is
  // requested. One guided side is enough to clear it.
  m_selector.SetNoGuidanceSource(!leftSource && !rightSource);
  // Sent after the masks are published, so a listener that reads them on this event gets the new
  // ones.
  m_services.publishUIEvent(kUIEventControlsStateChanged, 0);
  StatusRefresh();
}

// ---- Requests ----

void CControlsStateManager::SetAutoRequest(BYTE mask, bool on, DWORD time) {
  // A request counts as operator activity and restarts the idle time of the activity interlock;
  // this holds for switching off too.
  m_dwLastActivity = time;
  const BYTE before = m_bRequested;
  if (on) {
    // m_bSwitch remembers what was switched on, m_bRequested what counts. Side shift first gives
    // switch 2 and request 0; left afterwards gives 6 and 6, so side shift joins in by itself.
    m_bSwitch |= mask;
    // Side shift alone is never requested.
    if (!(mask == kSideShift && before == 0)) m_bRequested = m_bSwitch;
  } else {
    m_bSwitch &= static_cast<BYTE>(~mask);
    m_bRequested = m_bSwitch;
    // With neither left nor right requested, side shift goes as well. From 6, switching left off
    // leaves switch 2 and request 0, and a later left request brings side shift back.
    if ((m_bRequested & static_cast<BYTE>(~kSideShift)) == 0) m_bRequested &= static_cast<BYTE>(~kSideShift);
  }
  m_bPreviousRequested = before;
  m_bInactive = m_bPreviousInactive;
  // Asked only after m_bRequested is updated, because the check looks at the requested sides. A
  // refusal does not drop the request, it leaves it inactive. Switching a valve off does not ask,
  // and keeps the inactive state as it was.
  if (on) m_bInactive = !CanChangeToAuto();
  RefreshControlsState(time);
}

void CControlsStateManager::Refused(const char* reason) const { Info("Can't change to auto - %s", reason); }

bool CControlsStateManager::Uses3DSource() const {
  return m_services.guidanceSource(0) == 2 || m_services.guidanceSource(1) == 2;
}

bool CControlsStateManager::IsPositionUnhealthy(DWORD now) const {
  // Without any position status only a 3D source is a reason to refuse; other guidance can do
  // without one.
  if (!m_pStatus) return Uses3DSource();
  // Measures from the last time a status was given, changed or not, so a sender that falls silent
  // makes the position unhealthy even if its last status was good.
  if (now - m_dwStatusSeenTime > kStatusMaxAgeMs) return true;
  return !AreSensorsInUseHealthy(*m_pStatus);
}

bool CControlsStateManager::IsRequestedSideWorseThanHigh() const {
  if (!m_pStatus) return false;
  // Stricter than the health check, because it also counts sensors that are not in use. Only
  // CanChangeToAuto asks it, so it can refuse a start but does not end automatics that are
  // running.
  return ((m_bRequested & kLeft) && SideSensorFailed(*m_pStatus, kLeftSensors)) ||
         ((m_bRequested & kRight) && SideSensorFailed(*m_pStatus, kRightSensors));
}

// Auto not allowed, service mode (outside valve speed test) and activity allows auto (after an
// idle minute, in the callers) are the listed reasons. Suspend auto and assumed service mode refuse
// and withdraw too, as mends: not refusing them would let the blade move on its own on a machine
// whose interlock suspends automatics or that is taken to be in service.
const char* CControlsStateManager::InterlockRefusal() const {
  switch (m_nInterlock) {
    case eInterlockAutoNotAllowed: return "machine safety interlock is auto not allowed";
    // Suspend auto: the machine itself has suspended automatics; none may start or go on.
    case eInterlockSuspendAuto: return "machine safety interlock is suspend auto";
    case eInterlockServiceMode: return m_nMode != 2 ? "machine safety interlock is service mode" : nullptr;
    // Assumed service mode is service mode as far as automatics go.
    case eInterlockAssumedServiceMode:
      return m_nMode != 2 ? "machine safety interlock is assumed service mode" : nullptr;
    // Activity allows auto lands here as well: it is no refusal in itself, and
    // CheckAutoStillAllowed applies its idle limit.
    default: return nullptr;
  }
}

bool CControlsStateManager::CanChangeToAuto() {
  const DWORD now = Now();
  // Calibration in mode 3 has to move valves that may have no calibration or design yet, so the
  // usual conditions are waived. The strictest interlock and the upgrade hold are not: both fall
  // through to the chain below, which finds a reason to refuse.
  if (m_nMode == 3 && m_nInterlock != eInterlockAutoNotAllowed && !m_pUpgradeHold->load()) return true;
  // The first condition that fails gives the reason, so the order decides what the trace says. The
  // interlock branch assigns the reason inside its condition and has an empty body on purpose;
  // when it yields null the chain goes on.
  const char* reason = nullptr;
  if (m_pUpgradeHold->load()) {
    reason = kUpgradeHoldReason;
  } else if (m_availability != eControlsAvailable) {
    reason = "controls not available";
  } else if (m_nValveCalibration != 0) {
    reason = "valves need calibration";
  } else if (m_bDeviceErrorShowing) {
    reason = "device error";
  } else if ((reason = InterlockRefusal()) != nullptr) {
  } else if (!m_bGpsAllowsAuto) {
    reason = "GPS Accuracy mode does not allow auto";
    // The box appears only when somebody asks for automatics. A withdrawal for the same cause in
    // CheckAutoStillAllowed is just traced.
    m_services.messageBox("Auto Not Allowed", "The current GPS Accuracy mode does not allow automatic controls.",
                          "Press OK to continue.");
  } else if (m_nMode == 1) {
    reason = "in setup mode";
  } else if (m_nMode == 5) {
    reason = "in bench mode";
  } else if (IsPositionUnhealthy(now) || IsRequestedSideWorseThanHigh()) {
    reason = "machine position status is not high accuracy";
  } else if (m_bRequested == kSideShift && m_bModeMask == 0) {
    reason = "Sideshift requires lift";
  } else if (m_nDesignState != eOnDesign && m_nMode != 2) {
    // Starting needs a full on-design state, while automatics already running may be off design
    // for a limited time.
    reason = "no design data";
  } else if ((m_nMode == 2 || m_nMode == 4) && (m_bRequested & m_bModeMask) == 0) {
    // The request must share at least one valve with the mode's mask: request 4 with mask 1 is
    // refused, request 5 with mask 1 passes, and RecomputeControlsMasks then drives only valve 1.
    reason = "This valve not allowed in bench mode / valve speed test mode";
  }
  if (!reason) return true;
  Refused(reason);
  return false;
}

void CControlsStateManager::CheckAutoStillAllowed(DWORD now) {
  // With nothing active there is nothing to withdraw. This keeps the heartbeat from tracing and
  // beeping for the same cause over and over.
  if (m_bInactive || m_bRequested == 0) return;
  // Muted devices are heard by nobody, in every mode: nothing may drive on their last readings.
  if (m_pUpgradeHold->load()) return DowngradeToInactive(now, kUpgradeHoldReason);
  if (m_nMode == 3 && m_nInterlock != eInterlockAutoNotAllowed) return;
  const char* reason = nullptr;
  if (m_nMode == 1) {
    reason = "in setup mode";
  } else if (m_nMode == 5) {
    reason = "in bench mode";
  } else if ((reason = InterlockRefusal()) != nullptr) {
  } else if (m_nInterlock == eInterlockActivityAllowsAuto && m_nMode != 2 &&
             now - m_dwLastActivity > kActivityLimitMs) {
    reason = "machine safety interlock is activity allows auto and there has been no activity";
  } else if (!m_bGpsAllowsAuto) {
    reason = "GPS Accuracy mode does not allow auto";
  } else if (m_availability != eControlsAvailable) {
    reason = "controls not available";
  } else if (m_nValveCalibration != 0) {
    reason = "valves need calibration";
  } else if (m_nDesignState == eNoDesign && m_nMode != 2) {
    // Losing the design altogether withdraws at once; merely being off it is given the time limit
    // further down.
    reason = "no design";
  } else if (IsPositionUnhealthy(now) && (!m_pStatus || now - m_dwStatusTime > kLostAccuracyLimitMs)) {
    // Poor accuracy is tolerated for a while, counted from when the present status first came. A
    // bad status first given at 10000 ms and repeated unchanged withdraws at the first check after
    // 70000 ms. A missing status with a 3D source gets no such grace.
    reason = "lost high accuracy positions for more than 60 seconds";
  } else if (m_nDesignState != eOnDesign && now - m_dwDesignStateTime > kOffDesignLimitMs && m_nMode != 2) {
    reason = "off design for more than 60 seconds";
  } else if (m_bRequested == kSideShift && m_bModeMask == 0) {
    reason = "Sideshift requires lift";
  }
  if (reason) DowngradeToInactive(now, reason);
}

void CControlsStateManager::DowngradeToInactive(DWORD time, const std::string& reason) {
  // Makes a repeated downgrade harmless, so callers need not check first.
  if (m_bInactive || m_bRequested == 0) return;
  Info("Downgrade to inactive requested - %s", reason.c_str());
  m_bPreviousRequested = m_bRequested;
  m_bPreviousInactive = m_bInactive;
  // The request and the switch stay as they are. The valves move from the active to the inactive
  // mask, and a new request to switch on is needed to drive them again.
  m_bInactive = true;
  RefreshControlsState(time);
}

void CControlsStateManager::Reset() {
  // Unlike a downgrade this forgets the switch too, so all configured valves become manual and a
  // side shift noted earlier does not return with the next request.
  m_bSwitch = 0;
  m_bPreviousRequested = m_bRequested;
  m_bPreviousInactive = m_bInactive;
  m_bRequested = 0;
  m_bInactive = false;
  RefreshControlsState(Now());
}

// ---- Inputs ----

void CControlsStateManager::UpdateGpsAccuracyPermission() {
  if (m_services.has3DCapability() && Uses3DSource()) {
    const int mode = m_services.gpsAccuracyMode();
    // The range test comes first, so an unknown mode, such as -1 for a missing registry key,
    // refuses without a further query.
    m_bGpsAllowsAuto = mode >= 0 && mode <= 2 && m_services.gpsAccuracyAllowsAuto(mode);
  } else {
    // The accuracy mode matters only if a side takes its guidance from a 3D source; otherwise it
    // must not block automatics.
    m_bGpsAllowsAuto = true;
  }
}

void CControlsStateManager::OnGuidanceSettingsChanged() {
  UpdateGpsAccuracyPermission();
  // Acts at once instead of leaving a forbidden mode in force until the next heartbeat.
  CheckAutoStillAllowed(Now());
}

void CControlsStateManager::UpdateInterlockDisplay() {
  int display = Input::eInterlockDisplayNone;
  switch (m_nInterlock) {
    case eInterlockActivityAllowsAuto:
      display = m_nMode == 0 && Now() - m_dwLastActivity > kActivityLimitMs ? Input::eInterlockDisplayNoActivity
                                                                            : Input::eInterlockDisplayNone;
      break;
    case eInterlockServiceMode:
      display = m_nMode == 0 ? Input::eInterlockDisplayServiceMode : Input::eInterlockDisplayNone;
      break;
    case eInterlockAssumedServiceMode:
      display = m_nMode == 0 ? Input::eInterlockDisplayAssumedServiceMode : Input::eInterlockDisplayNone;
      break;
    // The only interlock text shown in every mode; the others appear in mode 0 alone, and suspend
    // auto shows none.
    case eInterlockAutoNotAllowed: display = Input::eInterlockDisplayAutoNotAllowed; break;
    default: display = Input::eInterlockDisplayNone; break;
  }
  m_selector.SetInterlockDisplay(display);
}

void CControlsStateManager::SetInterlockState(int state) {
  // A value the bus should never carry is taken as the most restrictive one.
  if (state < eInterlockAutoAllowed || state > eInterlockAutoNotAllowed) state = eInterlockAutoNotAllowed;
  // A repeated state is neither traced nor published again.
  if (state == m_nInterlock) return;
  m_nInterlock = state;
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "Machine safety interlock is %s",
                      GetInterlockStateName(state));
  UpdateInterlockDisplay();
  m_services.publishInterlockState(state);
  CheckAutoStillAllowed(Now());
}

void CControlsStateManager::SetControlsMode(int value) {
  // Only 1 to 4 are passed on as status inputs; other values are ignored.
  if (value >= 1 && value <= 4) m_selector.SetStatusInput(value);
}

void CControlsStateManager::SetDataLoading(bool loading) { m_selector.SetDesignLoading(loading); }

void CControlsStateManager::SetDesignState(int state, DWORD time) {
  // Kept apart from m_nDesignState, which mode 2 forces to on design, so that the reported state
  // can be put back on leaving that mode.
  m_nReportedDesignState = state;
  m_dwDesignStateTime = time;
  if (state != m_nDesignState) {
    m_nDesignState = state;
    CheckAutoStillAllowed(Now());
  }
  // On design is sent even while other inputs are held back. A state out of range is sent as 0.
  if (StatusRefreshCondition() || state == eOnDesign)
    m_selector.SetStatusInput(state >= eNoDesign && state <= eOnDesign ? DesignInput(state) : 0);
}

void CControlsStateManager::SetLargeControlError(bool on) {
  if (on == m_bLargeControlError) return;
  m_bLargeControlError = on;
  if (StatusRefreshCondition()) m_selector.SetStatusInput(on ? Input::eLargeErrorOn : Input::eLargeErrorOff);
}

void CControlsStateManager::SetSideshiftGuidanceCode(int code) {
  m_nSideshiftCode = code;
  if (StatusRefreshCondition()) SendSideshiftInput();
}

void CControlsStateManager::SetValveCalibrationState(int code) {
  if (code >= Input::eFirstValveToCalibrate && code <= Input::eLastValveToCalibrate) {
    // Only the step from calibrated to uncalibrated withdraws automatics. A later code merely
    // changes which valve is named, as the request is already blocked.
    const bool lost = m_nValveCalibration == 0;
    m_nValveCalibration = code;
    m_services.setValvesCalibrated(false);
    // A valve without a calibration must not stay under automatic control.
    if (lost) DowngradeToInactive(Now(), "valves need calibration");
  } else if (code == Input::eAllValvesCalibrated) {
    m_nValveCalibration = 0;
    m_services.setValvesCalibrated(true);
  }
  // Codes outside both cases change no state here but still reach the selector.
  m_selector.SetStatusInput(code);
}

void CControlsStateManager::SetMachinePositionStatus(const std::shared_ptr<const CMachinePositionStatus>& status,
                                                     DWORD time) {
  // The same status given again keeps the time it first came, so a lost accuracy that is reported
  // at every status period still counts its 60 s; the time it was last given tells its freshness.
  if (!m_pStatus || !status || !(*status == *m_pStatus)) m_dwStatusTime = time;
  m_dwStatusSeenTime = time;
  m_pStatus = status;
  m_selector.Refresh();
}

void CControlsStateManager::OnDeviceError(const std::string& text) {
  m_selector.SetDeviceErrorText(text);
  m_bDeviceErrorShowing = true;
  DowngradeToInactive(Now(), "device error");
  // Without this the timer of an earlier error would clear the newer text before its time is up.
  if (m_pDeviceErrorTimer) m_pDeviceErrorTimer->Cancel();
  // The callback gets a copy of the service and not this object, so it does not depend on the
  // manager still being there when the time runs out.
  auto publish = m_services.publishUIEvent;
  m_pDeviceErrorTimer = std::make_shared<const CDeviceErrorTimer>(kDeviceErrorShowMs,
                                                                  [publish] { publish(kUIEventClearDeviceError, 0); });
  m_services.registerTimeout(m_pDeviceErrorTimer);
}

void CControlsStateManager::DeviceStatusMonitor(const std::set<LONG>& problems) {
  m_problems = problems;
  static const std::set<LONG> kAlways = {15, 16, 21, 22, 23, 24, 25, 26, 30, 31, 44, 71};
  // Outside mode 3 every reported code is a problem. In mode 3 only those in kAlways are, so other
  // missing devices do not stop a calibration.
  bool problem = !problems.empty() && m_nMode != 3;
  for (LONG code : problems)
    if (kAlways.count(code)) problem = true;
  if (m_nMode == 3) {
    if (problems.count(26)) Info("%s", "KV83 sensor is missing!");
    if (problems.count(30)) Info("%s", "KV755 blade slope sensor is missing!");
    if (problems.count(31)) Info("%s", "KV755 blade pitch sensor is missing!");
    if (problems.count(44)) Info("%s", "KV635 sensor is missing!");
  }
  // This is kAlways without 26, 30, 31 and 44, the sensors that are traced by name above; those
  // affect the availability but do not raise the device status input.
  static const std::set<LONG> kDeviceStatus = {15, 16, 21, 22, 23, 24, 25, 71};
  bool deviceStatus = false;
  for (LONG code : problems)
    if (kDeviceStatus.count(code)) deviceStatus = true;
  m_selector.SetStatusInput(deviceStatus ? Input::eDeviceStatusOn : Input::eDeviceStatusOff);
  const int method = m_services.guidanceMethod();
  // With these guidance methods a single problem of code 3 or 8 to 12 is waived. The set {9}
  // leaves the controls available, {9, 10} does not.
  if ((method == 7 || method == 8) && problems.size() == 1) {
    const LONG code = *problems.begin();
    if (code == 3 || (code >= 8 && code <= 12)) problem = false;
  }
  // Availability moves only between available and not available. The setting that allows autos is
  // asked on the way up alone.
  EControlsAvailability next = m_availability;
  if (problem && m_availability == eControlsAvailable) {
    next = eControlsNotAvailable;
    Info("%s",
         "DeviceStatusMonitor - a device is not responding or has old firmware, setting controls state to "
         "'eControlsNotAvailable'");
  } else if (!problem && m_availability == eControlsNotAvailable && m_services.configAllowsAutos()) {
    next = eControlsAvailable;
    Info("%s", "DeviceStatusMonitor - all devices are responding, setting controls state to 'eControlsAvailable'");
  }
  if (next == m_availability) return;
  // Set before the refresh, because RecomputeControlsMasks derives the working mask from it.
  m_availability = next;
  m_bPreviousRequested = m_bRequested;
  m_bPreviousInactive = m_bInactive;
  // Requested valves are inactive after a change in either direction, so a device that comes back
  // does not start the blade moving; the operator has to ask again.
  m_bInactive = m_bRequested != 0;
  RefreshControlsState(Now());
  StatusRefresh();
  static const char* const kNames[] = {"ControlsNotConfigured", "ControlsNotAvailable", "ControlsAvailable"};
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "Controls State changed to %s",
                      kNames[m_availability]);
}

// ---- Modes ----

void CControlsStateManager::LeaveTestModes(DWORD time, const char* reason) {
  if (m_nMode == 2) {
    // Mode 2 forced the design state on design; the reported one comes back.
    m_nDesignState = m_nReportedDesignState;
    // A fresh time gives an off-design state its full limit again, counted from the end of the
    // test. This runs while m_nMode is still 2, so callers change the mode afterwards.
    m_dwDesignStateTime = time;
  }
  DowngradeToInactive(time, reason);
}

// Takes the mode, the valves it may drive and the present device problems, which
// DeviceStatusMonitor has to judge anew because mode 3 counts fewer of them.
void CControlsStateManager::SetOperatingMode(int mode, BYTE valveMask, const std::set<LONG>& problems) {
  const int previous = m_nMode;
  const DWORD now = Now();
  if (m_nMode == 2 || m_nMode == 3) {
    // Valve test and valve calibration end through set-up mode, or through normal mode, which
    // takes back everything they waived.
    if (mode != 0) return;
    LeaveTestModes(now, m_nMode == 2 ? "left valve speed test mode" : "left valve calibration mode");
    m_bModeMask = 0;
  }
  if (mode < 0 || mode > 5) return;
  // Set before the switch below, because CheckAutoStillAllowed and SetDesignState act on the mode
  // in force.
  m_nMode = mode;
  switch (mode) {
    case 1: CheckAutoStillAllowed(now); break;
    case 2: {
      m_bModeMask = valveMask;
      // SetDesignState overwrites the reported state with the forced one. Saving it and putting it
      // back is what lets LeaveTestModes restore the true design state.
      const int reported = m_nReportedDesignState;
      SetDesignState(2, now);
      m_nReportedDesignState = reported;
      break;
    }
    case 3:
    case 4: m_bModeMask = valveMask; break;
    default: break;
  }
  if (mode == previous) return;
  // Mode 1 held the status inputs back, so the stored ones are sent now.
  if (previous == 1) StatusRefresh();
  if ((previous == 4 || previous == 5) && mode != 4 && mode != 5) m_bModeMask = 0;
  UpdateInterlockDisplay();
  RecomputeControlsMasks();
  // Comes last, since a problem waived in the old mode may count in the new one, and the reverse.
  DeviceStatusMonitor(problems);
}

// The way from modes 2 and 3 into mode 1, which SetOperatingMode does not take. Like
// LeaveTestModes it first gives the reported design state back.
void CControlsStateManager::ReturnToSetupMode() {
  const DWORD now = Now();
  if (m_nMode == 2) {
    m_nDesignState = m_nReportedDesignState;
    m_dwDesignStateTime = now;
  }
  m_nMode = 1;
  CheckAutoStillAllowed(now);
  // Needed even after the check, which does nothing when the request is already inactive or empty;
  // the masks would then still be those of the old mode.
  RecomputeControlsMasks();
}

// The controller's feature 1 in its active state (3); a report of another feature says nothing of it.
bool CControlsStateManager::IsFeatureActive() const {
  // The answer is false until a first report has come in.
  return m_pFeature && m_pFeature->m_nFeature == 1 && m_pFeature->m_nState == 3;
}

// The controller's feature record carries no flag byte: the second query asks the same.
bool CControlsStateManager::IsFeatureActiveWithFlag() const { return IsFeatureActive(); }

// ---------------------------------------------------------------------------------------------

void RegisterControlsStateManager(std::function<CControlsStateServices()> services) {
  SetControlsStateFactory([services]() -> std::unique_ptr<CControlsStateInterface> {
    // The services are asked for at each creation, not at registration, so every manager gets a
    // current set. An empty function gives empty services, which the constructor completes with
    // the defaults.
    return std::make_unique<CControlsStateManager>(services ? services() : CControlsStateServices{});
  });
}
