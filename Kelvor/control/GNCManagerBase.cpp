/*
 * Couples a blade control engine to its surroundings: bus messages, stored settings, device wiring
 * and the position status. Each incoming message is turned into one of three reactions of growing
 * weight: a notification to a virtual hook, a fresh engine through RebuildEngine, or a request for
 * a whole new manager through ReconstructManager. Reinitialise sits between the last two, since it
 * rewires the sinks and configures valves and sensors before it ends in RebuildEngine. Separately,
 * the control cycle takes the newest vertical guidance, reduces it to one error and drives the
 * grade beeps and the deviation interlock from it. The settings revision, the frozen-sensor record
 * and the CGNCSettings block are shared by these paths, so they have to be refreshed before the
 * engine or a guidance settings object is built from them.
 */
#include "Kelvor/control/GNCManagerBase.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "Kelvor/control/GNCDevices.h"
#include "Kelvor/control/GNCStoreValveCal.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/ValveCalibrationFiles.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/toolkit/Beeper.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "devices/can/DebugCANFrame.h"
#include "devices/framework/DeviceHandlerBase.h"
#include "devices/framework/IOManagerHeartbeat.h"
#include "devices/framework/ReceiverVerticalOffsetRequest.h"
#include "devices/framework/Request.h"
#include "devices/handlers/LiftRequests.h"
#include "devices/iomanager/ControlsStateInterface.h"
#include "devices/iomanager/IOManagerGNC.h"
#include "devices/valves/ValveModuleDeviceHandler.h"
#include "gnc/Engine.h"
#include "gnc/MachineDefinition.h"
#include "gnc/PIDController.h"
#include "gnc/SensorDataDeviation.h"
#include "host/mfc/String.h"
#include "settings/AppSettings.h"

namespace {

using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CAutoControlsEvent = CSimpleMessage<EAutoControlsEvent, unsigned int>;
using CGradeEvent = CSimpleMessage<EBeeperGradeEvent, unsigned int>;
using CValveFileToLoad = CTypeTaggedMessage<CValveCalibrationFileToLoadTagClass, CString>;

// Configuration changes the base acts on.
constexpr unsigned kChangeBladeFocus = 0;
constexpr unsigned kChangeRebuild = 1;
constexpr unsigned kChangeRebuildToo = 10;
constexpr unsigned kChangeBladeRoll = 12;
constexpr unsigned kChangeGuidanceSettings = 18;
constexpr unsigned kChangeEngine = 79;
// Not a case of the configuration switch below: ReconstructManager passes this number straight to
// the I/O manager.
constexpr int kReconstructManagerChange = 80;

// UI events the base acts on.
constexpr int kEventRaise = 24;
constexpr int kEventLower = 25;
constexpr int kEventAutoState = 26;
constexpr int kEventSaveValveFile = 93;
// Published by this code rather than handled by it; the parameter carries the result code of the
// file load.
constexpr int kEventValveFileResult = 94;
constexpr int kEventReinitialise = 96;
constexpr int kEventValveModuleCheck = 97;

// Automatic-controls events.
constexpr int kAutoOffGradeWarning = 1;
// Serves two purposes: the error came back within the threshold, or automatics went off and the
// off-grade warning is withdrawn.
constexpr int kAutoWithinThreshold = 2;
constexpr int kAutoInterlockSet = 3;
constexpr int kAutoInterlockCleared = 4;

// Debug frames: identifier base and the side offsets of the three frames.
constexpr uint32_t kDebugFrameBase = 0x18FFFF00;

// Device identifiers of the auxiliary valve module.
constexpr int kAuxValveModuleIds[] = {16, 22};

TraceCategory* GNCCategory() {
  static TraceCategory* category = RegisterTraceCategory("GNC", 1);
  return category;
}

// Goes to the default trace category. The engine's own log lines use GNCCategory instead, so the
// two can be told apart.
TraceHandle Trace(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

CGNCManagerServices& Services() {
  static CGNCManagerServices services;
  return services;
}
std::mutex& ServicesLock() {
  static std::mutex lock;
  return lock;
}

// Compares with >= rather than ==, so positive infinity counts as absent too. The test looks at
// the positive side only, so a large negative error is still a present one.
bool IsAbsent(double value) { return value >= CGNCManagerBase::kNoValue; }

void PublishAutoControlsEvent(int event) {
  (new CMessage<CAutoControlsEvent>(
       MakePooled<CAutoControlsEvent>(CAutoControlsEvent{static_cast<EAutoControlsEvent>(event), 0})))
      ->Publish();
}

void PublishUIEvent(int event, unsigned parameter) {
  (new CMessage<CUIEvent>(MakePooled<CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(event), parameter})))->Publish();
}

// Packs two values into one 8-byte frame as 32-bit floats, first value in bytes 0 to 3, second in
// bytes 4 to 7. The shifts put the lowest byte first whatever the byte order of the host: 1.0 has
// the bits 0x3F800000 and goes out as 00 00 80 3F. Precision beyond a float is lost.
void PublishDebugFrame(uint32_t id, double first, double second) {
  CCANFrame frame;
  frame.id = id;
  frame.time = GetCurrentTickCount();
  frame.length = 8;
  frame.extended = 1;
  const float values[2] = {static_cast<float>(first), static_cast<float>(second)};
  for (int i = 0; i < 2; ++i) {
    uint32_t bits = 0;
    std::memcpy(&bits, &values[i], sizeof bits);
    for (int b = 0; b < 4; ++b) frame.data[i * 4 + b] = static_cast<uint8_t>(bits >> (8 * b));
  }
  (new CMessage<CDebugCANFrame_Internal>(MakePooled<CDebugCANFrame_Internal>(frame)))->Publish();
}

// A missing section key and a blob without data both give an empty vector. CheckValveModule relies
// on this: it compares only non-empty serials, so a module with nothing stored for it counts as a
// changed one.
std::vector<BYTE> ReadSerialBlob(bool aux) {
  CKelvorRegKey* controls = GetSectionKey(ESection::eControls);
  if (!controls) return {};
  const CRegistryBlob blob =
      controls->GetBlob(aux ? regid::Controls::AuxValveModuleSerialNumber : regid::Controls::ValveModuleSerialNumber);
  const BYTE* data = blob.GetData();
  return data ? std::vector<BYTE>(data, data + blob.GetSize()) : std::vector<BYTE>{};
}

void WriteSerialBlob(bool aux, const std::vector<BYTE>& bytes) {
  CKelvorRegKey* controls = GetSectionKey(ESection::eControls);
  if (!controls) return;
  CRegistryBlob blob;
  blob.SetData(static_cast<LONG>(bytes.size()), bytes.data());
  controls->SetBlob(aux ? regid::Controls::AuxValveModuleSerialNumber : regid::Controls::ValveModuleSerialNumber, blob,
                    eLogAlways);
}

}  // namespace

CGNCManagerServices SetGNCManagerServices(CGNCManagerServices services) {
  std::lock_guard<std::mutex> guard(ServicesLock());
  return std::exchange(Services(), std::move(services));
}

const CGNCManagerServices& GetGNCManagerServices() { return Services(); }

// The divisor is a double, so the milliseconds survive: tick 1234 gives 1.234 seconds, where an
// integer division would give 1.
double CGNCManagerBase::CTimeSource::Now() const { return GetCurrentTickCount() / 1000.0; }

CGNCManagerBase::CGNCManagerBase(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack&, CGNCDevices* devices)
    : m_pTimeSource(std::make_shared<CTimeSource>()),
      m_pStatusPublisher(&ioManager.GetPositionStatusPublisher()),
      m_pIOManager(&ioManager),
      m_pDevices(devices) {
  // Left in and right in have no value until a dimension converter fills them.
  m_adBladeGeometry[7] = kNoValue;
  m_adBladeGeometry[8] = kNoValue;
  RefreshSettingsSnapshot();
  m_dOnGradeThreshold = GetVerticalOnGradeThreshold();
  m_dMaximumControlsDeviation = ReadDouble(ESection::eControls, regid::Controls::MaximumControlsDeviationA_12May2006);

  SubscribeToMessage<CIOManagerHeartbeat>(this);
  SubscribeToMessage<CConfigurationChange>(this);
  SubscribeToMessage<CValveFileToLoad>(this);
  SubscribeToMessage<CUIEvent>(this);
  SubscribeToMessage<CHorizontalGuidanceParameters>(this);
  SubscribeToMessage<CDesignPlaneParameters>(this);

  m_pSettings = std::make_unique<CGNCSettings>();
  m_pSettings->m_pApplicationInterface = this;
  ReadUseBladeRollInAutos();

  RefreshSettingsSnapshot();
  ReadBladeFocus();
  // During construction this call resolves to the base's own empty version, even for a derived
  // manager. A derived override gets its call later, when FinishStart runs
  // OnOperatorSettingsChanged.
  OnBladeFocusChanged();

  // Both hub listeners capture this, so the connections are kept as members and have to be cut in
  // the destructor before the object's parts go.
  m_pidDebugConnection = GNC::CSensorDataHub<GNC::CPIDDebugInfo>::Connect(
      [this](const GNC::CPIDDebugInfo& record) { OnPIDDebugInfo(record); }, GNC::kPIDDebugKey);
  m_frozenFeedbackConnection = GNC::CSensorDataHub<GNC::CFeedbackFrozen>::Connect(
      [this](const GNC::CFeedbackFrozen& notification) {
        // The record answers with a slot and status pair only when the notification changes what a
        // slot should read. That pair is written straight to the publisher, without passing
        // through Filter again, because it already comes from the frozen-sensor record.
        if (const auto change = m_frozenFeedback.OnNotification(notification))
          m_pStatusPublisher->SetSensorStatus(change->first, change->second);
      },
      GNC::kFeedbackFrozenKey);
}

CGNCManagerBase::~CGNCManagerBase() {
  UnsubscribeFromMessage<CDesignPlaneParameters>(this);
  UnsubscribeFromMessage<CHorizontalGuidanceParameters>(this);
  UnsubscribeFromMessage<CUIEvent>(this);
  UnsubscribeFromMessage<CValveFileToLoad>(this);
  UnsubscribeFromMessage<CConfigurationChange>(this);
  UnsubscribeFromMessage<CIOManagerHeartbeat>(this);
  LeaveProxyThread();
  m_pDesignPlane.reset();
  // Cut before the engine is reset, so that nothing published while the engine shuts down can call
  // back into a manager that is being destroyed.
  GNC::CSensorDataHub<GNC::CPIDDebugInfo>::Disconnect(m_pidDebugConnection);
  GNC::CSensorDataHub<GNC::CFeedbackFrozen>::Disconnect(m_frozenFeedbackConnection);
  // The engine stops its drives as it goes, before the definition it was built from.
  m_pEngine.reset();
  m_pMachineDefinition.reset();
  m_pSettings.reset();
}

std::string CGNCManagerBase::GetClassName() const { return "class " + GetClassNameOfType(typeid(*this)); }

// ---- Settings ----

void CGNCManagerBase::RefreshSettingsSnapshot() {
  // GetVerticalGuidanceSettings builds its object from this stored revision, not from the store's
  // current one. Code that commits a settings change must therefore call this method before it
  // reads the guidance settings again.
  m_lSettingsRevision = store::GetAppSettings().GetRevision();
  const CGNCManagerServices& services = GetGNCManagerServices();
  // An unset service function counts as disabled. The trace line is written on the change from off
  // to on only, since this method runs at every heartbeat and would otherwise fill the log.
  const bool enabled = services.debugFramesEnabled && services.debugFramesEnabled();
  if (enabled && !m_bDebugFramesEnabled)
    WriteTraceIfEnabled(Trace(eTraceInfo), "GNC manager: PID debug frames enabled on the machine bus");
  m_bDebugFramesEnabled = enabled;
}

void CGNCManagerBase::FinishStart() {
  RefreshSettingsSnapshot();
  m_pStatusPublisher->ForcePublication();
  OnOperatorSettingsChanged();
}

CVerticalGuidanceSettings CGNCManagerBase::GetVerticalGuidanceSettings() const {
  return CVerticalGuidanceSettings(m_lSettingsRevision);
}

void CGNCManagerBase::ReadBladeFocus() {
  m_bBladeFocus = ReadByte(ESection::eNavigation, regid::Navigation::BladeFocus);
}

void CGNCManagerBase::ReadUseBladeRollInAutos() {
  const std::shared_ptr<const CMachine> machine = GetMachine();
  // Without a machine or without cross-slope sensing the setting is not read and the flag keeps
  // its value, which is false in a new settings block.
  if (machine && machine->m_bHasCrossSlopeSensing)
    m_pSettings->m_bUseBladeRollInAutos =
        ReadBool(ESection::eCommonApplication, regid::CommonApplication::UseBladeRollInAutos);
}

// ---- Messages ----

void CGNCManagerBase::ProcessMessage(std::shared_ptr<const CIOManagerHeartbeat>) { RefreshSettingsSnapshot(); }

void CGNCManagerBase::ProcessMessage(std::shared_ptr<const CConfigurationChange> payload) {
  switch (static_cast<unsigned>(payload->m_Event)) {
    case kChangeBladeFocus:
      // The focus must be read before Reinitialise, because RebuildEngine ends by publishing the
      // stored focus byte to the hub.
      ReadBladeFocus();
      OnBladeFocusChanged();
      Reinitialise();
      break;
    case kChangeRebuild:
    case kChangeRebuildToo: ReconstructManager(); break;
    case kChangeBladeRoll:
      ReadUseBladeRollInAutos();
      // The flag lives in the settings block, which is handed to the engine at Initialise, so a
      // new value calls for a new engine.
      RebuildEngine();
      break;
    case kChangeGuidanceSettings:
      RefreshSettingsSnapshot();
      m_pStatusPublisher->ForcePublication();
      // The parameter selects how far the change reaches: 0 rewires and rebuilds through
      // OnOperatorSettingsChanged, 1 and 2 only tell the manager that the vertical guidance
      // changed, and other values stop after the refresh and the forced status publication.
      if (payload->m_Param == 0) OnOperatorSettingsChanged();
      if (payload->m_Param == 1 || payload->m_Param == 2) OnVerticalGuidanceChanged();
      break;
    case kChangeEngine: RebuildEngine(); break;
    default: break;
  }
}

void CGNCManagerBase::ProcessMessage(std::shared_ptr<const CValveFileToLoad> payload) {
  // A refused name changed nothing, so the manager stays.
  if (LoadValveCalibrationFile(static_cast<std::string>(payload->m_Value))) ReconstructManager();
}

void CGNCManagerBase::ProcessMessage(std::shared_ptr<const CUIEvent> payload) {
  const int event = static_cast<int>(payload->m_Event);
  const unsigned parameter = payload->m_Param;
  switch (event) {
    case 65:
    case 66:
    case 67:
    case 70:
    case 71:
    case 72:
    case 73: OnControlModeEvent(event, parameter); break;
    case kEventRaise:
    case kEventLower:
      // Offset keys do nothing during a valve speed test, and there is no key beep either.
      if (m_nControlMode == eModeValveSpeedTest) break;
      Beep(CBeeper::eKeySwitch);
      ChangeVerticalOffset(event, parameter);
      break;
    // The active mask is read anew from the controls state; the event's own parameter is not used.
    case kEventAutoState: SetAutoState(GetAutoControlsState(3)); break;
    case kEventSaveValveFile: CGNCStoreValveCal().SaveToCard(); break;
    case kEventReinitialise:
      Reinitialise();
      LogValveTables();
      break;
    case kEventValveModuleCheck: CheckValveModule(parameter); break;
    default: break;
  }
}

void CGNCManagerBase::ProcessMessage(std::shared_ptr<const CHorizontalGuidanceParameters>) {}

void CGNCManagerBase::ProcessMessage(std::shared_ptr<const CDesignPlaneParameters> payload) {
  if (!payload) return;
  // The result is the design state too: off design (0) withdraws automatics as much as being on
  // a design allows them.
  GetIOManager().OnDesignPlaneState(payload->m_nResult, payload->m_dwTimeStamp);
  // Leaving a design keeps the last plane and its kind, so GetDesignPlaneParameters may still
  // return a plane while the machine is off design. The I/O manager has been told of the zero
  // result by then.
  if (payload->m_nResult == 0) return;
  // The kind has to be copied before the next line moves the payload away.
  m_nDesignPlaneKind = payload->m_nResult;
  m_pDesignPlane = std::move(payload);
}

// ---- Control modes ----

void CGNCManagerBase::OnControlModeEvent(int event, unsigned parameter) {
  // Leaving a valve speed test needs a new engine, because the test flag is part of the settings
  // the engine was initialised with. Example: event 67 sets the flag and rebuilds, a following 65
  // clears it and rebuilds, and a 66 after that finds it clear and only calls
  // OnControlModeChanged. The hook is not called on the rebuild path.
  const auto normalOrSetup = [this](int32_t mode, const char* text) {
    m_nControlMode = mode;
    WriteTraceIfEnabled(Trace(eTraceInfo), "%s", text);
    if (m_pSettings->m_bValveSpeedTestActive) {
      m_pSettings->m_bValveSpeedTestActive = false;
      RebuildEngine();
    } else {
      OnControlModeChanged();
    }
  };
  const auto plain = [this](int32_t mode, const char* text) {
    m_nControlMode = mode;
    WriteTraceIfEnabled(Trace(eTraceInfo), "%s", text);
    OnControlModeChanged();
  };
  switch (event) {
    case 65: normalOrSetup(eModeNormal, "Controls is in normal mode"); break;
    case 66:
    case 71: normalOrSetup(eModeSetup, "Controls is in setup mode"); break;
    case 67:
      m_nControlMode = eModeValveSpeedTest;
      WriteTraceIfEnabled(Trace(eTraceInfo), "%s", "Controls is in valve speed test mode");
      m_pSettings->m_bValveSpeedTestActive = true;
      RebuildEngine();
      break;
    case 70: plain(eModeValveCalibration, "Controls is in valve calibration mode"); break;
    case 72:
      // Stored before the hook runs, so an override of OnControlModeChanged can read it through
      // GetBenchingParameter.
      m_nBenchingParameter = static_cast<int32_t>(parameter);
      plain(eModeBenchingAutos, "Controls is in benching mode (autos allowed)");
      break;
    case 73: plain(eModeBenchingNoAutos, "Controls is in benching mode (autos not allowed)"); break;
    default: break;
  }
}

// ---- I/O manager calls ----

bool CGNCManagerBase::CheckCycleTiming() { return m_pEngine && m_pEngine->CheckCycleTiming(); }

void CGNCManagerBase::RunControlCycle(DWORD now) {
  m_pStatusPublisher->Step(now, this);
  // Stays absent when no guidance younger than kGuidanceMaxAgeMs exists or when it carries no
  // position. An absent error sets the grade beep to class 3 but leaves the interlock as it is.
  double error = kNoValue;
  const std::shared_ptr<const CVerticalGuidanceParameters> guidance =
      KeepLatestMessage::GetLatest<CVerticalGuidanceParameters>::Get(kGuidanceMaxAgeMs);
  if (guidance && guidance->m_pPosition)
    error = SelectVerticalError(guidance->m_dLeftCutFill, guidance->m_dRightCutFill);
  UpdateGradeBeep(error);
  UpdateDeviationInterlock(error);
  m_nCycleRan = 1;
}

// ---- Status ----

void CGNCManagerBase::SetSensorStatus(int index, int status) {
  // Slot 26 is "none"; anything outside 0..25 never reaches the record.
  if (index < 0 || index >= kSensorStatusSlots) return;
  // Filter lets the frozen-sensor record replace the reported status, so a sensor that keeps
  // reporting cannot overwrite the state the engine found.
  m_pStatusPublisher->SetSensorStatus(index, m_frozenFeedback.Filter(index, status));
}

void CGNCManagerBase::SetVerticalAccuracy(int value) { m_pStatusPublisher->SetVerticalAccuracy(value); }

void CGNCManagerBase::SetHorizontalAccuracy(int value) { m_pStatusPublisher->SetHorizontalAccuracy(value); }

std::shared_ptr<CMachinePosition> CGNCManagerBase::CreateMachinePosition(DWORD timeStamp) {
  try {
    return MakePooled<CMachinePosition>(timeStamp);
  } catch (const std::bad_alloc&) {
    // Turns an exhausted pool into a null pointer instead of an exception, so callers must test
    // the result.
    return nullptr;
  }
}

void CGNCManagerBase::OnPositionStatusChanged(const CMachinePositionStatus& previous,
                                              const CMachinePositionStatus& current) {
  const std::shared_ptr<const CMachine> machine = GetMachine();
  const int before = previous.GetSensorStatus(ePosSensorPositioning);
  const int after = current.GetSensorStatus(ePosSensorPositioning);
  // Only the step out of the good group sounds: 1 to 48 beeps, while a later 48 to 43 stays silent
  // because 48 is not an accepted starting value.
  if (machine && machine->m_bIsGNSSSystem && (before == 1 || before == 47) && (after == 48 || after == 43))
    Beep(CBeeper::eGPSAccuracy);
  if (machine && machine->m_bIsTotalStationSystem && (before == 1 || before == 36) && after != before)
    Beep(CBeeper::eTargetTracking);

  const CVerticalGuidanceSettings settings = GetVerticalGuidanceSettings();
  const bool leftSonic = settings.GetLeftSensorType() == eGuidanceSourceSonic;
  const bool rightSonic = settings.GetRightSensorType() == eGuidanceSourceSonic;
  // Every source other than sonic is looked up in the laser slot of its side.
  const int left = leftSonic ? ePosSensorLeftSonic : ePosSensorLeftLaser;
  const int right = rightSonic ? ePosSensorRightSonic : ePosSensorRightLaser;
  // Counts as lost only when the slot goes from 1 to a value above 2 in a single change. A status
  // of 2 is no loss, and a slot that was already bad does not beep again.
  const auto lost = [&](int index) {
    return previous.GetSensorStatus(index) == 1 && current.GetSensorStatus(index) > 2;
  };
  // The right side is tested first and the left only if the right is fine, so losing both in one
  // change plays one beep, that of the right sensor.
  if (lost(right)) {
    Beep(rightSonic ? CBeeper::eSonicTracer : CBeeper::eLaserReceiver);
  } else if (lost(left)) {
    Beep(leftSonic ? CBeeper::eSonicTracer : CBeeper::eLaserReceiver);
  }
}

// ---- Grade beeps and the deviation interlock ----

double CGNCManagerBase::SelectVerticalError(double a, double b) const {
  if (IsAbsent(a)) return b;
  if (IsAbsent(b)) return a;
  return std::fabs(b) < std::fabs(a) ? a : b;
}

// Sorts the error into four beep classes and publishes only when the class changes. With a
// threshold of 0.02 m, 0.01 gives class 1, 0.05 gives 2, -0.05 gives 0, and 0.09, being beyond
// four times the threshold, gives 3. An error below -0.08 while a KWOBL feature is active keeps
// the class it had.
void CGNCManagerBase::UpdateGradeBeep(double error) {
  const double t = m_dOnGradeThreshold;
  int32_t beepClass = m_nGradeBeepClass;
  if (IsAbsent(error)) {
    beepClass = 3;
  } else if (std::fabs(error) < t) {
    beepClass = 1;
  } else if (std::fabs(error) <= 4 * t) {
    beepClass = error > 0 ? 2 : 0;
  } else if (!(error < 0 && IsAnyKWOBLFeatureActive())) {
    beepClass = 3;
  }
  if (beepClass == m_nGradeBeepClass) return;
  m_nGradeBeepClass = beepClass;
  (new CMessage<CGradeEvent>(MakePooled<CGradeEvent>(CGradeEvent{static_cast<EBeeperGradeEvent>(beepClass), 0})))
      ->Publish();
}

void CGNCManagerBase::UpdateDeviationInterlock(double error) {
  const DWORD now = GetCurrentTickCount();
  const unsigned configured = GetAutoControlsState(0);
  const unsigned active = GetAutoControlsState(3);
  // An absent error (guidance stale or invalid) says nothing of the blade: it changes nothing,
  // so automatics held off by a large deviation do not come back merely because the guidance went
  // quiet.
  if (IsAbsent(error)) return;
  // The interlock looks at the configured mask and the on-grade state at the active one, so the
  // interlock does not depend on automatics being engaged. The value 5 picks bits 0 and 2; a mask
  // of 2 alone never trips it. With limits of 0.5 and 0.02 m and both masks 5, an error of 0.3 is
  // off grade but not interlocked. With no active bits the blade counts as within, whatever the
  // error.
  const bool exceeded = (configured & 5u) != 0 && std::fabs(error) > m_dMaximumControlsDeviation;
  const bool within = !((active & 5u) != 0 && std::fabs(error) > m_dOnGradeThreshold);
  ApplyGradeState(within, exceeded, active, now);
  UpdateOffGradeWarning(active, now);
}

void CGNCManagerBase::ApplyGradeState(bool withinThreshold, bool interlock, unsigned active, DWORD now) {
  if (withinThreshold != m_bWithinThreshold) {
    m_bWithinThreshold = withinThreshold;
    if (withinThreshold) {
      PublishAutoControlsEvent(kAutoWithinThreshold);
    } else {
      // Arms the warning again and starts its timer at the moment grade is left; later off-grade
      // cycles do not restart it.
      m_bOffGradeWarningSent = false;
      m_dwOffGradeStart = now;
    }
  }
  if (interlock != m_bDeviationInterlock) {
    // Stored before SetAutoState is called, so that an override asking IsDeviationInterlockActive
    // sees the new state and not the old one.
    m_bDeviationInterlock = interlock;
    SetAutoState(active);
    if (CControlsStateInterface* controls = GetControls()) controls->SetLargeControlError(interlock);
    PublishAutoControlsEvent(interlock ? kAutoInterlockSet : kAutoInterlockCleared);
  }
}

void CGNCManagerBase::UpdateOffGradeWarning(unsigned active, DWORD now) {
  if (active != 0) {
    // The unsigned difference stays right when the tick counter wraps. The comparison is strict:
    // grade left at tick 10000 gives no warning at 13000 but does at 13001. This code is reached
    // with a present error only, so while guidance is absent the warning waits although its time
    // runs on.
    if (!m_bWithinThreshold && !m_bOffGradeWarningSent && now - m_dwOffGradeStart > kOffGradeWarningMs) {
      PublishAutoControlsEvent(kAutoOffGradeWarning);
      m_bOffGradeWarningSent = true;
    }
  } else if (m_bOffGradeWarningSent) {
    PublishAutoControlsEvent(kAutoWithinThreshold);
    // Clearing the flag makes the withdrawal go out once rather than at every cycle with
    // automatics off.
    m_bOffGradeWarningSent = false;
  }
}

// ---- Vertical offsets ----

void CGNCManagerBase::ChangeVerticalOffset(int event, unsigned sides) {
  {
    const CVerticalGuidanceSettings settings = GetVerticalGuidanceSettings();
    // Adjustments are collected in one change set and committed together. The benching modes step
    // the target cross slope only and leave the side offsets alone.
    store::CChangeSet changes;
    if (m_nControlMode == eModeBenchingAutos || m_nControlMode == eModeBenchingNoAutos) {
      settings.AdjustTargetCrossSlope(event, static_cast<int>(sides), &changes);
    } else {
      // Steps each selected side's offset, then the cross-slope target.
      settings.AdjustVerticalOffsets(event, static_cast<int>(sides), &changes);
    }
    store::GetAppSettings().Commit(changes, true);
  }
  // Takes over the revision made by the commit, so the settings object below is built on the
  // offsets just stored.
  RefreshSettingsSnapshot();
  const CVerticalGuidanceSettings settings = GetVerticalGuidanceSettings();
  const bool leftLaser = settings.GetLeftSensorType() == eGuidanceSourceLaser;
  const bool rightLaser = settings.GetRightSensorType() == eGuidanceSourceLaser;
  const bool leftEM = ReadByte(ESection::eDimensions, regid::Dimensions::CurrentLeftMastType) == 1;
  const bool rightEM = ReadByte(ESection::eDimensions, regid::Dimensions::CurrentRightMastType) == 1;
  // One side with both a laser source and mast type 1 is enough for the immediate lift request.
  // Otherwise a laser on either side sends the offsets of both sides to the receivers, and with no
  // laser no request goes out at all.
  if ((leftLaser && leftEM) || (rightLaser && rightEM)) {
    PublishRequest(new CRequest(LiftRequest::kVerticalOffsetAtOnce, 0, kRequestTimeoutMs));
  } else if (leftLaser || rightLaser) {
    PublishRequest(new CReceiverVerticalOffsetRequest(settings.GetLeftLaserLiftVerticalOffset(),
                                                      settings.GetRightLaserLiftVerticalOffset(), kRequestTimeoutMs));
  }
  OnVerticalGuidanceChanged();
}

// ---- Engine ----

void CGNCManagerBase::RebuildEngine() {
  // The engine that found sensors frozen goes; a new one finds them again.
  for (const CFrozenFeedbackStatus::CChange& change : m_frozenFeedback.Clear())
    m_pStatusPublisher->SetSensorStatus(change.first, change.second);
  // An engine exists only while the registry slot reads 1 and a machine definition is present. In
  // other cases the old engine is dropped and GetEngine returns null, so users of m_pEngine have
  // to test it.
  if (m_pStatusPublisher->GetSensorStatus(ePosSensorRegistry) == 1 && m_pMachineDefinition) {
    auto engine =
        std::make_unique<GNC::CEngine>(kEngineCyclePeriod, kEngineLateTolerance, m_pTimeSource,
                                       [this](int type, const std::string& text) { OnEngineLog(type, text); });
    // The assignment destroys the previous engine, which stops its drives, before the new one is
    // initialised. Two initialised engines therefore never run side by side.
    m_pEngine = std::move(engine);
    m_pEngine->Initialise(*m_pMachineDefinition, *m_pSettings);
  } else {
    m_pEngine.reset();
  }
  // These three calls run with or without an engine, so the automatic bits, the vertical guidance
  // and the blade focus are passed on again after each rebuild.
  SetAutoState(GetAutoControlsState(3));
  OnVerticalGuidanceChanged();
  PublishBladeFocus();
}

void CGNCManagerBase::PublishBladeFocus() {
  GNC::CFocusTip tip;
  switch (m_bBladeFocus) {
    case 0: tip.m_nTip = GNC::eFocusTipLeft; break;
    case 1: tip.m_nTip = GNC::eFocusTipRight; break;
    case 2: tip.m_nTip = GNC::eFocusTipBoth; break;
    default: tip.m_nTip = GNC::eFocusTipNone; break;  // an unknown stored focus controls no tip
  }
  GNC::FocusTipNotification::Publish(GNC::kFocusTipKey, tip);
}

void CGNCManagerBase::OnEngineLog(int type, const std::string& text) {
  const LONG level = type == 1 ? eTraceError : type == 2 ? eTraceWarning : eTraceInfo;
  WriteTraceIfEnabled(TraceHandle{GNCCategory(), level}, "%s", text.c_str());
}

void CGNCManagerBase::OnPIDDebugInfo(const GNC::CPIDDebugInfo& record) {
  if (!m_bDebugFramesEnabled) return;
  // Channel 0 uses the odd identifiers and any other channel the even ones, so their frames never
  // collide: channel 0 sends 0x18FFFF05, 01 and 03, the others 0x18FFFF06, 02 and 04.
  const uint32_t n = record.m_nChannel == 0 ? 1 : 2;
  PublishDebugFrame(kDebugFrameBase + n + 4, record.m_dProportionalTerm, record.m_dDerivativeTerm);
  PublishDebugFrame(kDebugFrameBase + n, record.m_dError, record.m_dOutput);
  PublishDebugFrame(kDebugFrameBase + n + 2, record.m_dDerivative, record.m_dDerivativeGain);
}

// ---- Wiring ----

void CGNCManagerBase::OnOperatorSettingsChanged() {
  OnBladeFocusChanged();
  Reinitialise();
}

void CGNCManagerBase::Reinitialise() {
  // Old connections go first, so that binding again does not leave a sink wired twice. The engine
  // comes last because it is initialised from the settings block, which the configure hooks may
  // fill. BindSensorData is called even when there are no devices, so overrides must cope with a
  // null GetDevices.
  if (m_pDevices) m_pDevices->UnwireAllSinks();
  BindSensorData();
  if (m_pDevices) m_pDevices->RefreshSwitchInputs();
  ConfigureValves();
  ConfigureSensors();
  RebuildEngine();
}

void CGNCManagerBase::ReconstructManager() { m_pIOManager->ProcessConfigurationChange(kReconstructManagerChange, 0); }

CControlsStateInterface* CGNCManagerBase::GetControls() const { return m_pIOManager->GetControlsStateManager(); }

unsigned CGNCManagerBase::GetAutoControlsState(int selector) const {
  const CControlsStateInterface* controls = GetControls();
  // Without a controls state every mask reads as 0, which callers treat as no axis configured or
  // active.
  return controls ? controls->GetControlsMask(selector) : 0u;
}

void CGNCManagerBase::Beep(int pattern) const {
  const CGNCManagerServices& services = GetGNCManagerServices();
  if (services.beep) services.beep(pattern);
}

// ---- Valve calibration ----

void CGNCManagerBase::LogValveTables() {
  const unsigned configured = GetAutoControlsState(0);
  CGNCStoreValveCal store;
  if (configured & 4u) store.LogTable(4);
  if (configured & 1u) store.LogTable(1);
  if (configured & 2u) store.LogTable(2);
}

bool CGNCManagerBase::LoadValveCalibrationFile(const std::string& path) {
  // The name comes in a message: it must name a file below the root folder, where the store
  // writes them and the developer's file list finds them, nowhere else.
  std::string confined;
  // Only the confined path is used from here on; the name from the message serves for the log line
  // alone.
  if (!ConfineBelowFolder(GetRootFolder(), path, &confined)) {
    WriteTraceIfEnabled(Trace(eTraceWarning), "Valve calibration file (%s) refused: not in the root folder",
                        path.c_str());
    PublishUIEvent(kEventValveFileResult, CGNCStoreValveCal::eUnreadable);
    return false;
  }
  CGNCStoreValveCal().LoadFromFile(confined);
  // True says that the name was accepted and a load was attempted, and it makes the message
  // handler ask for a new manager.
  return true;
}

// Detects a replaced valve module by comparing its serial number with the stored one. An unknown
// device, an empty serial or an unchanged serial ends the check without effect. On a change, the
// tables of the configured axes are logged, mask 2 for the auxiliary module and masks 4 and 1 for
// the main one, and a new manager is requested.
void CGNCManagerBase::CheckValveModule(unsigned deviceId) {
  CDeviceHandlerBase* found = nullptr;
  for (const auto& handler : m_pIOManager->GetDeviceHandlers()) {
    if (handler && handler->GetConnectionInfo().m_nSystemDevice == static_cast<int>(deviceId)) {
      found = handler.get();
      break;
    }
  }
  if (!found) return;
  const auto* valve = dynamic_cast<const CValveModuleDeviceHandler*>(found);
  const std::vector<BYTE> serial = valve ? valve->GetValveModuleSerialNumber() : found->GetDeviceBytes();
  if (serial.empty()) return;
  bool aux = false;
  for (int id : kAuxValveModuleIds) aux = aux || static_cast<int>(deviceId) == id;
  if (serial == ReadSerialBlob(aux)) return;
  // The new serial is stored before the rebuild is requested, so the next check finds it equal and
  // does not ask again.
  WriteSerialBlob(aux, serial);
  const unsigned configured = GetAutoControlsState(0);
  CGNCStoreValveCal store;
  if (aux) {
    if (configured & 2u) store.LogTable(2);
  } else {
    if (configured & 4u) store.LogTable(4);
    if (configured & 1u) store.LogTable(1);
  }
  ReconstructManager();
}
