/*
 * Turns device connection messages into a set of device kinds that are missing or have failed,
 * passes that set to the controls and alerts the operator. Rebuild fills the set from the current
 * records and arms a grace period; OnConnectionInfo then adds and removes kinds as messages
 * arrive. Once the period is over, a failure is reported straight from its message, or
 * CheckPending shows one summary box for what is still silent. Run-screen events carry the same
 * set into control-mode changes. Everything outside goes through the services interface, by
 * default a forwarder that looks up the registered services on each call.
 */
#include "Kelvor/machine/DeviceResponseMonitor.h"

#include <atomic>
#include <mutex>

#include "Kelvor/machine/MachineQueries.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/units/Utilities.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "settings/schema/ProgramFacts.h"

namespace {

// Unique-id kinds with a rule of their own.
constexpr LONG kTrackingTotalStation = 3;
constexpr LONG kBladeSlopeSensor = 30;
constexpr LONG kBladePitchSensor = 31;
constexpr LONG kBucketTiltSensor = 42;
constexpr LONG kRadio = 53;
constexpr LONG kNeverReported = 75;
constexpr LONG kLeftZB655 = 76;
constexpr LONG kRightZB655 = 77;
constexpr LONG kLeftZB755 = 78;
constexpr LONG kRightZB755 = 79;

constexpr LONG kRequired = 2;
constexpr LONG kNotResponding = 0;
constexpr LONG kResponding = 1;
constexpr LONG kConfigurationFailed = 2;
constexpr LONG kConnected = 3;
constexpr LONG kIncompatibleFirmware = 4;

constexpr int kSonicGuidanceMethod = 4;
constexpr int kDiagnosticsOption = 54;
constexpr int kAlarmBeepPattern = 4;
constexpr unsigned int kOpenSetupMenuItemEvent = 77;
constexpr unsigned int kDiagnosticsStringId = 20070;
constexpr unsigned int kConfigurationChangeGuidance = 18;
constexpr unsigned int kConfigurationChangeRebuild = 46;

constexpr char kConfigurationError[] = "Configuration Error";
constexpr char kPressOk[] = "Press OK to continue.";
constexpr char kDiagnosticsWhatToDo[] =
    "Press OK to check the details in the 'Diagnostics' item of the Setup Menu, or press Esc to continue.";

// Registered at program start, so that log level settings applied at start-up find it.
TraceCategory* const g_pMonitorCategory = RegisterTraceCategory("Device Status Monitor", eTraceInfo);

// Responding and connected are not failures, nor is any code outside the five known ones.
bool IsFailureState(LONG state) {
  return state == kNotResponding || state == kConfigurationFailed || state == kIncompatibleFirmware;
}

void PublishUIEvent(unsigned int event, unsigned int parameter) {
  using Payload = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  (new CMessage<Payload>(std::shared_ptr<const Payload>(
       MakePooled<Payload>(Payload{static_cast<ESimpleUIEvent>(event), parameter}))))
      ->Publish();
}

// The registered services. Never destroyed: a monitor may still ask while the process exits.
std::mutex& ServicesLock() {
  // Being created on first use, the lock is ready even when another file's start-up code registers
  // services.
  static std::mutex* lock = new std::mutex;
  return *lock;
}
// Read and replaced only with ServicesLock held. Null means that the defaults answer.
std::shared_ptr<CDeviceResponseMonitorServices>& RegisteredServices() {
  static auto* services = new std::shared_ptr<CDeviceResponseMonitorServices>;
  return *services;
}

CDeviceResponseMonitorServices& DefaultServices() {
  static CDeviceResponseMonitorDefaults* defaults = new CDeviceResponseMonitorDefaults;
  return *defaults;
}

// Passes each call to the services registered at that moment (a copy, so that a registration
// meanwhile cannot delete them under the call), else to the defaults.
class CRegisteredServices final : public CDeviceResponseMonitorServices {
 public:
  std::vector<CDeviceConnectionRecord> CollectConnectionRecords() override {
    return Services()->CollectConnectionRecords();
  }
  void ReportDeviceStatusToControls(const std::set<LONG>& notResponding) override {
    Services()->ReportDeviceStatusToControls(notResponding);
  }
  void SelectControlMode(LONG mode, LONG parameter, const std::set<LONG>& notResponding) override {
    Services()->SelectControlMode(mode, parameter, notResponding);
  }
  void ResumeNormalControl() override { Services()->ResumeNormalControl(); }
  int ShowMessageBox(const std::string& title, const std::string& text, const std::string& whatToDo) override {
    return Services()->ShowMessageBox(title, text, whatToDo);
  }
  void PlayBeep(int pattern, int flag) override { Services()->PlayBeep(pattern, flag); }
  bool IsOperatorOptionEnabled(int option) override { return Services()->IsOperatorOptionEnabled(option); }
  bool AllowsPopupMessages() override { return Services()->AllowsPopupMessages(); }
  bool IsJxoMode() override { return Services()->IsJxoMode(); }
  bool IsUsingBladePitchSensor() override { return Services()->IsUsingBladePitchSensor(); }
  bool IsUsingBladeCrossSlopeSensor() override { return Services()->IsUsingBladeCrossSlopeSensor(); }
  int GetLeftVerticalGuidanceMethod() override { return Services()->GetLeftVerticalGuidanceMethod(); }
  int GetRightVerticalGuidanceMethod() override { return Services()->GetRightVerticalGuidanceMethod(); }
  bool IsCurrentBucketTiltBucket() override { return Services()->IsCurrentBucketTiltBucket(); }

 private:
  // Keeps the registered services alive for the call; the defaults live for the whole process.
  struct SCall {
    // The temporary SCall lives until the end of the calling expression, and so does this
    // reference. A replaced service is therefore deleted only after the calls running in it have
    // returned.
    std::shared_ptr<CDeviceResponseMonitorServices> m_pHeld;
    CDeviceResponseMonitorServices* operator->() const { return m_pHeld ? m_pHeld.get() : &DefaultServices(); }
  };
  // The lock covers just the copy of the pointer, not the call that follows. A modal box can stay
  // open in ShowMessageBox without holding up a registration, and a service may itself call back
  // through the forwarder.
  static SCall Services() {
    std::lock_guard<std::mutex> guard(ServicesLock());
    return SCall{RegisteredServices()};
  }
};

std::atomic<bool> g_bNoControlsLogged{false};

void LogControlsMissing() {
  // The exchange lets one caller through for the whole process, so the repeated status reports do
  // not flood the log.
  if (!g_bNoControlsLogged.exchange(true))
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                        "Device response monitor: no program services - device status and control modes not "
                        "passed on");
}

}  // namespace

// The old services are released inside the lock. If this was their last reference, their
// destructor runs here and must not register or call through the forwarder, since the mutex is not
// recursive.
void SetDeviceResponseMonitorServices(std::shared_ptr<CDeviceResponseMonitorServices> services) {
  std::lock_guard<std::mutex> guard(ServicesLock());
  RegisteredServices() = std::move(services);
}

// The forwarder holds no state of its own, so one object serves every monitor and its reference
// stays valid for the whole process.
CDeviceResponseMonitorServices& GetDeviceResponseMonitorServices() {
  static CRegisteredServices* services = new CRegisteredServices;
  return *services;
}

// The leading :: below picks the global function that fills the handler infos, as the plain name
// would find this member instead.
std::vector<CDeviceConnectionRecord> CDeviceResponseMonitorDefaults::CollectConnectionRecords() {
  std::vector<CDeviceHandlerConnectionInfo> infos;
  ::CollectConnectionRecords(&infos);
  std::vector<CDeviceConnectionRecord> records;
  records.reserve(infos.size());
  for (const CDeviceHandlerConnectionInfo& info : infos) records.push_back(MakeDeviceConnectionRecord(info));
  return records;
}

void CDeviceResponseMonitorDefaults::ReportDeviceStatusToControls(const std::set<LONG>&) { LogControlsMissing(); }
void CDeviceResponseMonitorDefaults::SelectControlMode(LONG, LONG, const std::set<LONG>&) { LogControlsMissing(); }
void CDeviceResponseMonitorDefaults::ResumeNormalControl() { LogControlsMissing(); }

int CDeviceResponseMonitorDefaults::ShowMessageBox(const std::string& title, const std::string& text,
                                                   const std::string&) {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                      "Device response monitor: no program services - box not shown: %s: %s", title.c_str(),
                      text.c_str());
  // 0 is not the OK button, so OpenDiagnosticsIfAsked does nothing after a box that was only
  // logged.
  return 0;
}

bool CDeviceResponseMonitorDefaults::IsJxoMode() { return GetSystemTypeFlag(); }
// Without the :: this would call itself forever; the same holds for the cross-slope query below.
bool CDeviceResponseMonitorDefaults::IsUsingBladePitchSensor() { return ::IsUsingBladePitchSensor(); }
bool CDeviceResponseMonitorDefaults::IsUsingBladeCrossSlopeSensor() { return ::IsUsingBladeCrossSlopeSensor(); }
bool CDeviceResponseMonitorDefaults::IsCurrentBucketTiltBucket() { return IsCurrentExcavatorBucketTiltBucket(); }

CDeviceConnectionRecord MakeDeviceConnectionRecord(const CDeviceHandlerConnectionInfo& info) {
  CDeviceConnectionRecord record;
  record.m_lKind = info.m_nSystemDevice;
  record.m_lState = info.m_nConnectionState;
  record.m_lRequirement = info.m_nExpectation;
  // This field supplies the model code that GetMinimumReceiverFirmwareVersion compares with 49, 50
  // and 52.
  record.m_lReceiverModel = info.m_bPreferredAddress;
  record.m_bConflict = info.m_bConflicting;
  record.m_bFirmwareMismatch = info.m_bFirmwareNotMatched;
  record.m_strName = info.m_strSystemDeviceName;
  return record;
}

// Model 49 gives 3 and 90 (0x5A), packed as 0x5A030000. Because the minor number sits above the
// major one, two such words must not be compared as plain numbers: 1.50 is 0x32010000 and would
// rank above 2.10, which is 0x0A020000.
DWORD GetMinimumReceiverFirmwareVersion(LONG receiverModel) {
  const bool newerModel = receiverModel == 49 || receiverModel == 50 || receiverModel == 52;
  const DWORD major = newerModel ? 3 : 1;
  const DWORD minor = newerModel ? 90 : 50;
  return (major << 16) | (minor << 24);
}

CDeviceResponseMonitor::CDeviceResponseMonitor(CDeviceResponseMonitorServices& services) : m_services(services) {}

void CDeviceResponseMonitor::PublishSet() { m_services.ReportDeviceStatusToControls(m_notResponding); }

// Stricter than OnConnectionInfo: a required device that is merely responding still counts as
// missing here, until its own message takes it out. With several records of one kind, a single
// unconnected one is enough to add the kind. The new set is not published here; it goes out with
// the next PublishSet or control-mode selection.
void CDeviceResponseMonitor::Rebuild() {
  m_notResponding.clear();
  for (const CDeviceConnectionRecord& record : m_services.CollectConnectionRecords())
    if (record.m_lRequirement == kRequired && record.m_lState != kConnected) m_notResponding.insert(record.m_lKind);
  // Arms the grace period, and with it the one summary box of CheckPending.
  m_dwArmedTick = GetCurrentTickCount();
}

void CDeviceResponseMonitor::OnConfigurationChange(unsigned int change, unsigned int parameter) {
  if (change == kConfigurationChangeGuidance && parameter != 1) {
    // Sonic tracers count only on a side that guides by sonic tracer. A side whose method is not
    // known keeps them: a missing tracer must not unblock automatic control on a guess.
    const auto guidesOtherwise = [](int method) { return method >= 0 && method != kSonicGuidanceMethod; };
    // Counts what really left the set, so that the controls hear of it only when something
    // changed.
    size_t removed = 0;
    if (guidesOtherwise(m_services.GetLeftVerticalGuidanceMethod()))
      removed += m_notResponding.erase(kLeftZB655) + m_notResponding.erase(kLeftZB755);
    if (guidesOtherwise(m_services.GetRightVerticalGuidanceMethod()))
      removed += m_notResponding.erase(kRightZB655) + m_notResponding.erase(kRightZB755);
    if (removed) PublishSet();
  } else if (change == kConfigurationChangeRebuild) {
    Rebuild();
  }
}

void CDeviceResponseMonitor::OnConnectionInfo(const CDeviceHandlerConnectionInfo& info) {
  OnConnectionInfo(MakeDeviceConnectionRecord(info));
}

// First updates the set, then decides on a report. A device that is not required leaves the set at
// once, but may return further down if its configuration failed or its firmware is incompatible.
// Connected and responding take the kind out, failures put it in, and an unknown state changes
// nothing beyond the first step. The set is published at most once per message, after its last
// change.
void CDeviceResponseMonitor::OnConnectionInfo(const CDeviceConnectionRecord& info) {
  const LONG kind = info.m_lKind;
  const LONG state = info.m_lState;
  const LONG requirement = info.m_lRequirement;

  // Remembers that an early removal still has to be published if no branch below publishes.
  bool removalTried = false;
  if (requirement != kRequired) {
    m_notResponding.erase(kind);
    removalTried = true;
  }
  // Conflicts and firmware mismatches are reported for optional devices too, though not for a
  // requirement of 0, and they do not by themselves put the kind in the set.
  bool report = requirement != 0 && (info.m_bConflict || info.m_bFirmwareMismatch);

  bool published = false;
  if (state == kConnected) {
    m_notResponding.erase(kind);
    PublishSet();
    published = true;
  } else if (state == kResponding) {
    // The tracking total station leaves the set only once it is fully connected.
    if (kind != kTrackingTotalStation) {
      m_notResponding.erase(kind);
      PublishSet();
      published = true;
    }
  } else if (IsFailureState(state)) {
    // A failing radio is reported whatever its requirement, but is not added here, so its failure
    // message does not block automatic control.
    if (kind == kRadio) {
      report = true;
    } else if (kind == kBucketTiltSensor) {
      // The tilt sensor matters only while a tilt bucket is fitted, and then even if its
      // requirement is not 2. With another bucket its failure is neither added nor reported as
      // such.
      if (m_services.IsCurrentBucketTiltBucket()) {
        m_notResponding.insert(kind);
        report = true;
        PublishSet();
        published = true;
      }
    } else if (requirement == kRequired || state != kNotResponding) {
      // An optional device gets here only with state 2 or 4. With requirement 1 and state 0 it is
      // just dropped from the set, since being absent is allowed.
      m_notResponding.insert(kind);
      report = true;
      PublishSet();
      published = true;
    }
  }
  // Covers the messages whose only effect on the set was the early removal.
  if (!published && removalTried) PublishSet();

  // Within the grace period after a rebuild nothing is reported; a monitor not armed (before the
  // first rebuild, or after a report) reports at once, so that a device failing mid-run is said.
  if (report && GetCurrentTickCount() - m_dwArmedTick > kGracePeriodMs) {
    // The set is already published, so the controls have the new state before a modal box can hold
    // up this call.
    Report(info);
    // Disarming turns CheckPending off until the next Rebuild, whether or not Report showed a box.
    m_dwArmedTick = 0;
  }
}

std::string CDeviceResponseMonitor::GetDiagnosticsWhatToDo() {
  return m_services.IsOperatorOptionEnabled(kDiagnosticsOption) ? kDiagnosticsWhatToDo : kPressOk;
}

int CDeviceResponseMonitor::ShowNotRespondingBox() {
  return m_services.ShowMessageBox(kConfigurationError, "Some of the required system devices are not responding.",
                                   GetDiagnosticsWhatToDo());
}

// Answer 1 is OK. The 0 that Report starts with, when no box was shown, opens nothing. The screen
// is not opened directly but asked for through a published UI event.
void CDeviceResponseMonitor::OpenDiagnosticsIfAsked(int answer) {
  if (answer == 1 && m_services.IsOperatorOptionEnabled(kDiagnosticsOption))
    PublishUIEvent(kOpenSetupMenuItemEvent, kDiagnosticsStringId);
}

// Beeps, logs and shows the boxes that fit one record. The state, the firmware mismatch and the
// conflict are checked separately, so a single record can bring up several boxes in turn, and the
// answer to the last one counts.
void CDeviceResponseMonitor::Report(const CDeviceConnectionRecord& info) {
  const LONG state = info.m_lState;
  // m_bBusy stops a second box when messages handled during a modal box lead back here. Such a
  // report is dropped, not queued.
  if (m_bBusy || m_services.IsJxoMode() || info.m_lKind == kNeverReported || m_lSuppressionCount > 0) return;
  if (!IsFailureState(state) && !info.m_bConflict && !info.m_bFirmwareMismatch) return;

  m_bBusy = true;
  // Comes before the pop-up check, so the alarm sounds even where boxes are forbidden.
  m_services.PlayBeep(kAlarmBeepPattern, 0);
  // Every box of the monitor is a pop-up: none is shown when the command line forbids them.
  const bool popups = m_services.AllowsPopupMessages();

  int answer = 0;
  if (state == kNotResponding) {
    // Kind 0 means that no device is expected, so it gets a log line but no box.
    const bool responded = info.m_lKind == 0;
    const char* word = responded ? "Has Responded" : "Has Not Responded";
    const TraceHandle handle{g_pMonitorCategory, eTraceInfo};
    WriteTraceIfEnabled(handle, "Some of the required system devices are not responding. %s %s",
                        info.m_strName.c_str(), word);
    if (!responded && popups) answer = ShowNotRespondingBox();
  } else if (state == kConfigurationFailed && !info.m_bFirmwareMismatch) {
    // Skipped on a firmware mismatch, because the mismatch box below then explains the failure.
    if (popups)
      answer = m_services.ShowMessageBox(kConfigurationError,
                                         FormatString1("The %1 device's configuration failed.", info.m_strName),
                                         kPressOk);
  } else if (state == kIncompatibleFirmware) {
    if (popups)
      answer = m_services.ShowMessageBox(kConfigurationError,
                                         "Some of the required system devices have old firmware versions.",
                                         GetDiagnosticsWhatToDo());
  }

  if (info.m_bFirmwareMismatch && popups) {
    // For model 50 the text asks for at least 3.90: bits 16 to 23 hold 3 and bits 24 to 31 hold
    // 90.
    const DWORD version = GetMinimumReceiverFirmwareVersion(info.m_lReceiverModel);
    const std::string whatToDo = FormatString2(
        "Both GPS receivers must have the same application firmware loaded, and the version number must be at "
        "least %1.%2.\n \nPress OK to continue.",
        IntToString(static_cast<int>((version >> 16) & 0xFF)), IntToString(static_cast<int>((version >> 24) & 0xFF)));
    answer = m_services.ShowMessageBox(kConfigurationError, "The GPS receivers have mismatched firmware versions.",
                                       whatToDo);
  }
  if (info.m_bConflict && popups)
    answer = m_services.ShowMessageBox(kConfigurationError, "Some system devices are conflicting with each other.",
                                       GetDiagnosticsWhatToDo());

  if (state != kConfigurationFailed || info.m_bFirmwareMismatch) OpenDiagnosticsIfAsked(answer);
  m_bBusy = false;
}

void CDeviceResponseMonitor::DropDevicesAnsweringNow() {
  // A kind answers when every record of it is connected, or responding (the tracking total
  // station only once connected): the states in which its own message takes it out of the set.
  std::set<LONG> answering;
  // A kind with one connected and one silent record lands in both sets and is kept. A kind with no
  // record at all lands in neither and is kept as well.
  std::set<LONG> silent;
  for (const CDeviceConnectionRecord& record : m_services.CollectConnectionRecords()) {
    const bool answers =
        record.m_lState == kConnected || (record.m_lState == kResponding && record.m_lKind != kTrackingTotalStation);
    (answers ? answering : silent).insert(record.m_lKind);
  }
  size_t removed = 0;
  for (LONG kind : answering)
    if (!silent.count(kind)) removed += m_notResponding.erase(kind);
  if (removed) PublishSet();
}

// Called on every timer tick, yet shows at most one summary box per Rebuild, since the tick is
// cleared at the end. Where pop-ups are forbidden it returns early and leaves the tick armed.
void CDeviceResponseMonitor::CheckPending() {
  if (m_dwArmedTick == 0 || m_notResponding.empty() || !m_services.AllowsPopupMessages()) return;
  // Armed at tick 10000, the check still waits at 11500 and goes on from 11501.
  if (GetCurrentTickCount() - m_dwArmedTick <= kGracePeriodMs) return;
  // The set may lag behind the devices: their connection messages can still wait in this
  // thread's queue (a design load holds it up for seconds at start), behind this check. Only the
  // devices still not answering now are reported.
  DropDevicesAnsweringNow();
  if (m_notResponding.empty()) return;
  // If timer ticks still arrive while a box is open, they find the flag set and only clear the
  // armed tick, so boxes do not pile up.
  if (!m_bBusy) {
    m_bBusy = true;
    OpenDiagnosticsIfAsked(ShowNotRespondingBox());
    m_bBusy = false;
  }
  m_dwArmedTick = 0;
}

// Maps events 65 to 73 to a control mode and its parameter; event 69 and all others are ignored.
// The set goes along with each mode selection, so the new mode starts with the current list of
// missing devices.
void CDeviceResponseMonitor::OnSimpleUIEvent(unsigned int event, unsigned int parameter) {
  // Only the low byte carries the parameter: 0x0102 gives 2.
  const LONG lowByte = static_cast<LONG>(parameter & 0xFF);
  LONG mode = 0;
  LONG modeParameter = 0;
  switch (event) {
    case 65: mode = 0; break;
    case 66:
    case 71: mode = 1; break;
    case 67: mode = 2; modeParameter = lowByte; break;
    case 68:
    case 70: mode = 3; modeParameter = lowByte; break;
    case 72:
      // Benching valve mask: 5 both sides, 1 right, 4 left; anything else allows no valve.
      mode = 4;
      // A low byte of 2 gives mask 4, while 7 gives 0.
      modeParameter = lowByte == 0 ? 5 : lowByte == 1 ? 1 : lowByte == 2 ? 4 : 0;
      break;
    case 73: mode = 5; break;
    default: return;
  }

  if (event == 68 || event == 70) {
    // These two events select their mode directly, whatever the previous mode was, and leave the
    // blade sensors in the set.
    m_services.SelectControlMode(3, modeParameter, m_notResponding);
  } else {
    // A blade sensor that is not in use must not block the controls, so it is dropped before the
    // set is handed over. The removal is not published separately; it travels with the mode
    // selection below.
    if (!m_services.IsUsingBladePitchSensor()) m_notResponding.erase(kBladePitchSensor);
    if (!m_services.IsUsingBladeCrossSlopeSensor()) m_notResponding.erase(kBladeSlopeSensor);
    // The controls leave valve test and valve calibration only through normal control.
    if (m_lControlMode == 2 || m_lControlMode == 3)
      m_services.ResumeNormalControl();
    else
      m_services.SelectControlMode(mode, modeParameter, m_notResponding);
  }
  // Stored last, because the test above needs the mode being left. In mode 2, event 65 first
  // resumes normal control and then records mode 0.
  m_lControlMode = mode;
}

// Counts nested requests, so Report stays quiet until each on has had its off. The floor at 0
// forgets an off that had no on: off followed by on gives 1, not 0.
void CDeviceResponseMonitor::StepSuppressCount(bool on) {
  m_lSuppressionCount += on ? 1 : -1;
  if (m_lSuppressionCount < 0) m_lSuppressionCount = 0;
}
