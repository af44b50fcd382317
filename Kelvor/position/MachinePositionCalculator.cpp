/*
 * Runs the machine's position cycle: CalculateAndPublish obtains a position and its status,
 * derives a design plane and vertical guidance from them, and publishes the results at limited
 * rates. IsCycleTrigger decides which sensor records may start a cycle; the heartbeat starts one
 * when none has run for a while, and some configuration changes force one. Bus messages arrive
 * through the ProcessMessage overloads, which pass them to the On... handlers. A cycle leaves its
 * status, position and design plane in members, and the next cycle, the status beeps and the start
 * of a bench build on them.
 */
#include "Kelvor/position/MachinePositionCalculator.h"

#include "Kelvor/position/DesignPlanes.h"
#include "Kelvor/position/GPSInfo.h"
#include "Kelvor/position/LaserAugmentationCalculator.h"
#include "Kelvor/position/PositionCalculatorSettings.h"
#include "Kelvor/position/PositionHistory.h"
#include "Kelvor/position/PositionPublishing.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/platform/Process.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/position/PositionStatusFacts.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/can/DebugCANFrame.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/IOManagerHeartbeat.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "gnc/NavigationCalculator.h"

namespace {

TraceHandle PositionTrace(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

// The values that say where guidance comes from; comparing two of these shows whether a settings
// change touched the sources.
struct CGuidanceSources {
  int nMethod, nLeft, nRight;
  bool operator==(const CGuidanceSources&) const = default;
};

// Missing settings read as method 15 with no sensors, the same fallback that SetDesignSlopes and
// MakeLaserAugmentation use.
CGuidanceSources SourcesOf(const CVerticalGuidanceSettings* settings) {
  if (!settings) return {15, 0, 0};
  return {settings->GetVerticalGuidanceMethod(), settings->GetLeftSensorType(), settings->GetRightSensorType()};
}

}  // namespace

// The parameter is moved from first, so later initialisers read m_collaborators instead. This
// needs m_collaborators to be declared ahead of m_gnss and m_bladeRollFilter in the class, because
// members are built in declaration order.
CMachinePositionCalculator::CMachinePositionCalculator(CCollaborators collaborators)
    : m_collaborators(std::move(collaborators)),
      m_nBladeFocus(ReadBladeFocus()),
      m_gnss(m_collaborators.gnss),
      m_dwLastCycle(GetCurrentTickCount()),
      m_positionLimiter(200, 20, GetCurrentTickCount()),
      m_guidanceLimiter(200, 20, GetCurrentTickCount()),
      m_designPlaneLimiter(200, 20, GetCurrentTickCount()),
      m_gpsInfoLimiter(2000, 0, GetCurrentTickCount()),
      m_gpsDiagnosticLimiter(450, 0, GetCurrentTickCount()),
      m_sensorDiagnosticsLimiter(200, 10, GetCurrentTickCount()),
      m_bladeRollFilter(m_collaborators.nBladeRollFilterLength) {
  // Subscribing comes last, when the members that a message handler uses have been built. A type
  // added here needs its counterpart in the destructor.
  SubscribeToMessage<CIOManagerHeartbeat>(this);
  SubscribeToMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(this);
  SubscribeToMessage<CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>>(this);
  SubscribeToMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(this);
  SubscribeToMessage<CDeviceHandlerConnectionInfo>(this);
  SubscribeToMessage<CRequest>(this);
  SubscribeToMessage<CRequestUpdate>(this);
  SubscribeToMessage<CDesignPlaneParameters>(this);
  SubscribeToMessage<store::CRevision>(this);
  SubscribeToMessage<CTrackedNotificationMessageData>(this);
  SubscribeToMessage<CDeviceError>(this);
}

CMachinePositionCalculator::~CMachinePositionCalculator() {
  // The subscriptions were made with a bare this pointer, so each one is taken back before the
  // object goes.
  UnsubscribeFromMessage<CIOManagerHeartbeat>(this);
  UnsubscribeFromMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(this);
  UnsubscribeFromMessage<CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>>(this);
  UnsubscribeFromMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(this);
  UnsubscribeFromMessage<CDeviceHandlerConnectionInfo>(this);
  UnsubscribeFromMessage<CRequest>(this);
  UnsubscribeFromMessage<CRequestUpdate>(this);
  UnsubscribeFromMessage<CDesignPlaneParameters>(this);
  UnsubscribeFromMessage<store::CRevision>(this);
  UnsubscribeFromMessage<CTrackedNotificationMessageData>(this);
  UnsubscribeFromMessage<CDeviceError>(this);
}

// The heartbeat serves as a clock tick only; its content is not read.
void CMachinePositionCalculator::ProcessMessage(std::shared_ptr<const CIOManagerHeartbeat>) {
  OnHeartbeat(GetCurrentTickCount());
}

void CMachinePositionCalculator::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) {
  OnConfigurationChange(static_cast<unsigned>(payload->m_Event), payload->m_Param);
}

void CMachinePositionCalculator::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) {
  OnSimpleUIEvent(static_cast<unsigned>(payload->m_Event), payload->m_Param);
}

void CMachinePositionCalculator::ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> payload) {
  OnDeviceConnection(payload->m_nSystemDevice, payload->m_nConnectionState);
}

void CMachinePositionCalculator::ProcessMessage(std::shared_ptr<const CDesignPlaneParameters> payload) {
  OnDesignPlane(std::move(payload));
}

void CMachinePositionCalculator::ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) {
  payload->Reply(this);
}

// The guidance configuration decides which component paces the cycles, with laser augmentation
// tested first, then 3D guidance, then the cross slope sensor. When a record is refused here, the
// heartbeat remains as the fallback.
bool CMachinePositionCalculator::IsCycleTrigger(const CSensorData& record) const {
  // Once the program's shutdown has started no record starts a cycle.
  if (IsShutdownStarted()) return false;
  // While positions are not published (a design being selected, an offset being edited) no record
  // starts a cycle; the heartbeat still runs one when the suspension outlasts 500 ms.
  if (CMessage<CMachinePosition>::IsPublishingSuspended()) return false;
  const CVerticalGuidanceSettings* settings = m_collaborators.pSettings.get();
  if (!settings) return false;
  const int method = settings->GetVerticalGuidanceMethod();
  if (method >= 12 && method <= 15) return false;
  const int component = record.GetComponentId();
  if (GetPositionStatusFacts().m_bHasLaserAugmentation && settings->IsLaserAugmentationSelected()) {
    // While the correction diverges the strikes are suspect: they pace no cycle, the heartbeat does.
    const CLaserAugmentationCalculator* laser = GetLaserAugmentationCalculator();
    // With laser augmentation selected, the strikes alone pace the cycle and position records of
    // the receivers do not. Without a laser calculator there is no divergence to look at, and the
    // strikes count.
    return component == kLaserAugmentationComponent &&
           !(laser && laser->GetState() == CLaserAugmentationCalculator::eDiverging);
  }
  if (settings->Is3DGuidanceMethod()) {
    if (component == 1 || component == 2) {
      // Of two receivers only the first one paces, and only with position records, so a pair of
      // records starts one cycle and not two.
      return component == m_gnss.GetFirst().GetComponentId() && record.GetGPSDataType() == eGPSDataPosition;
    }
    return component == 3 || (component >= 8 && component <= 12);
  }
  if (settings->UsesCrossSlopeSensor()) return component == 30;
  return false;
}

// Looks after the bench, then the diagnostics, then the fallback cycle. Each diagnostic is built
// only when somebody subscribes and its interval has passed; a null result is simply not sent.
void CMachinePositionCalculator::DoPeriodicProcessing(DWORD now) {
  if (m_pBenchRequest) CheckBenchTimeout(now);
  if (HasSubscribers<CGPSInfo>() && m_gpsInfoLimiter.IsDue(now)) {
    if (std::shared_ptr<CGPSInfo> info = GetGPSInfo()) (new CMessage<CGPSInfo>(std::move(info)))->Publish();
  }
  if (HasSubscribers<CGPSDiagnosticInfo>() && m_gpsDiagnosticLimiter.IsDue(now)) {
    if (std::shared_ptr<CGPSDiagnosticInfo> info = GetGPSDiagnosticInfo()) {
      (new CMessage<CGPSDiagnosticInfo>(std::move(info)))->Publish();
    }
  }
  if (HasSubscribers<CCANSensorDiagnostics>() && m_sensorDiagnosticsLimiter.IsDue(now)) {
    if (std::shared_ptr<CCANSensorDiagnostics> diagnostics = GetCANSensorDiagnostics()) {
      (new CMessage<CCANSensorDiagnostics>(std::move(diagnostics)))->Publish();
    }
  }
  // CalculateAndPublish renews m_dwLastCycle, so this stays quiet while records or configuration
  // changes keep cycles coming. The unsigned difference also holds when the tick count wraps
  // round.
  if (now - m_dwLastCycle > kHeartbeatCycleMs) CalculateAndPublish(now);
}

void CMachinePositionCalculator::OnTotalStationRecord(const CQYJSensorData& record) {
  // The record is kept even when nobody subscribes. Subscribers receive a clone of it, and the
  // cast below relies on Clone keeping the record's type.
  m_totalStation = record;
  if (!HasSubscribers<CQYJSensorData>()) return;
  if (std::shared_ptr<CSensorData> copy = record.Clone()) {
    (new CMessage<CQYJSensorData>(std::static_pointer_cast<const CQYJSensorData>(copy)))->Publish();
  }
}

std::shared_ptr<CGPSInfo> CMachinePositionCalculator::GetGPSInfo() {
  std::shared_ptr<CGPSInfo> info = MakePooled<CGPSInfo>();
  m_gnss.FillGPSInfo(*info, GetCurrentTickCount());
  return info;
}

// Each call adds a sample before it takes the mean, so calling twice for one blade roll would
// count that roll twice.
double CMachinePositionCalculator::FilterBladeRoll(double bladeRoll) {
  m_bladeRollFilter.AddSample(bladeRoll);
  return m_bladeRollFilter.GetMean();
}

bool CMachinePositionCalculator::AreControlsInAutomatic() const {
  return GetPositionStatusFacts().m_auControlsFlags[3] != 0;
}

// One full cycle, in a fixed order: position and status, settings, design plane, guidance,
// navigation state, status change, and last the memory for the next cycle. The position may be
// null; the status exists in any case and decides how far the cycle goes.
void CMachinePositionCalculator::CalculateAndPublish(DWORD now) {
  std::shared_ptr<CMachinePositionStatus> status = MakePooled<CMachinePositionStatus>();
  // Stamped before the calculation and whatever its outcome, so a cycle that yields no position
  // also holds back the heartbeat's next one.
  m_dwLastCycle = GetCurrentTickCount();
  std::shared_ptr<CMachinePosition> position = CalculatePosition(now, *status, false);
  if (position) position->CheckForNaN(m_nanThrottle, now);
  if (m_collaborators.pSettings) {
    // Rebinding comes before the settings are attached, so the position and the guidance computed
    // below work with the rebound settings.
    m_collaborators.pSettings->Rebind();
    if (position) position->m_pGuidanceSettings = m_collaborators.pSettings;
  }
  if (position) position->SetStatus(status);

  std::shared_ptr<CVerticalGuidanceParameters> parameters;
  bool guidanceThisCycle = false;
  const bool positionUse = status->AllowsPositionUse();
  if (positionUse && position) {
    position->m_nBladeFocus = m_nBladeFocus;
    // A usable position goes out before the guidance derived from it. An unusable one waits until
    // EndVerticalGuidance has run.
    PublishMachinePosition(position, *status);
    // A new plane replaces the stored one even when the limiter holds back its publication. If
    // none results, the stored plane goes on guiding until it is stale.
    if (std::shared_ptr<CDesignPlaneParameters> plane = CalculateDesignPlane(*position)) {
      m_pDesignPlane = plane;
      if (m_designPlaneLimiter.IsDue(now)) PublishDesignPlaneParameters(plane);
    }
    // Checked after a new plane has been taken over, so an old one is dropped only when this cycle
    // brought no replacement.
    if (IsDesignPlaneStale(now)) m_pDesignPlane.reset();
    if (m_pDesignPlane && status->AllowsGuidance()) {
      guidanceThisCycle = true;
      m_bVerticalGuidanceValid = true;
      // Carries the position's time stamp along with plane and position. Without a navigation
      // calculator or settings the parameters are published as constructed.
      parameters = MakePooled<CVerticalGuidanceParameters>(m_pDesignPlane, position, position->GetTimeStamp());
      if (m_collaborators.pNavigation && m_collaborators.pSettings) {
        m_collaborators.pNavigation->ComputeVerticalGuidance(*m_pDesignPlane, *position, *m_collaborators.pSettings,
                                                             *parameters);
      }
      PublishVerticalGuidance(parameters);
    }
  }
  // Every cycle without vertical guidance ends it, whatever the reason: no record, a status that
  // allows no position use, no (or a stale) design plane, or a status that allows no guidance.
  if (!guidanceThisCycle) EndVerticalGuidance(*status);
  // Here the guidance has already been ended and, in automatic control, the loss of accuracy
  // reported, before the position is sent out marked as not valid.
  if (!positionUse && position) PublishMachinePosition(position, *status);

  // Navigation may have settings of its own; without them it shares those of the guidance.
  const CVerticalGuidanceSettings* navigationSettings =
      m_collaborators.pNavigationSettings ? m_collaborators.pNavigationSettings.get() : m_collaborators.pSettings.get();
  const bool navigate = UsesNavigationCalculator() && m_collaborators.pNavigation && navigationSettings;
  // Updated on both sides of AfterCalculation: the hook runs with this cycle's navigation state,
  // and the second call takes in whatever the hook has changed. The parameters are null in a cycle
  // without guidance.
  if (navigate) m_collaborators.pNavigation->UpdateGuidanceState(now, *navigationSettings, parameters);
  AfterCalculation(parameters, *status, now);
  if (navigate) m_collaborators.pNavigation->UpdateGuidanceState(now, *navigationSettings, parameters);

  // The status is published for the first cycle and afterwards only when it differs. Beeps need a
  // predecessor, so the first cycle makes none.
  if (!m_pPreviousStatus || *status != *m_pPreviousStatus) {
    if (m_pPreviousStatus) RunStatusChangeBeeps(*m_pPreviousStatus, *status);
    PublishMachinePositionStatus(status, position.get(), now);
  }
  // Stored last, because the comparison above needs the status of the cycle before. The position
  // is stored even when null; StartBench reads the status from here.
  m_pPreviousStatus = status;
  m_pPreviousPosition = position;
}

// Acts once, on the step from guidance to none: the flag is cleared first, and further cycles
// without guidance return at once. Outside automatic control the loss passes without a report, and
// switching to automatic later does not bring it up again.
void CMachinePositionCalculator::EndVerticalGuidance(const CMachinePositionStatus& status) {
  if (!m_bVerticalGuidanceValid) return;
  m_bVerticalGuidanceValid = false;
  if (!AreControlsInAutomatic()) return;
  WriteTraceIfEnabled(PositionTrace(eTraceInfo),
                      "Controls accuracy has been lost during auto operation - stopping valves : %s",
                      status.FormatComponents().c_str());
  OnControlsAccuracyLost();
}

void CMachinePositionCalculator::AfterCalculation(const std::shared_ptr<const CVerticalGuidanceParameters>&,
                                                  const CMachinePositionStatus&, DWORD) {}

void CMachinePositionCalculator::PublishMachinePosition(const std::shared_ptr<CMachinePosition>& position,
                                                        const CMachinePositionStatus& status) {
  const bool usable = status.AllowsPositionUse();
  // Usable positions are recorded in every cycle, also when the limiter then holds back the
  // publication. The limiter counts by the position's time stamp, not by the current time.
  if (usable) RecordMachinePosition(position);
  if (!m_positionLimiter.IsDue(position->GetTimeStamp())) return;
  // An unusable position is still sent, with the mark that tells receivers not to use it.
  if (!usable) position->m_nValid = 0;
  ::PublishMachinePosition(position);
}

void CMachinePositionCalculator::PublishVerticalGuidance(
    const std::shared_ptr<const CVerticalGuidanceParameters>& parameters) {
  // Unlike positions, guidance is recorded only when it is published, so its history has the
  // limiter's spacing.
  if (!m_guidanceLimiter.IsDue(parameters->GetPositionTime())) return;
  PublishVerticalGuidanceParameters(parameters);
  RecordVerticalGuidance(parameters);
}

// No plane at all is not stale, which is why the caller also tests the pointer before it guides.
bool CMachinePositionCalculator::IsDesignPlaneStale(DWORD now) const {
  return m_pDesignPlane && now - m_pDesignPlane->m_dwTimeStamp > kDesignPlaneMaxAgeMs;
}

void CMachinePositionCalculator::PublishMachinePositionStatus(
    const std::shared_ptr<const CMachinePositionStatus>& status, const CMachinePosition* position, DWORD now) {
  ::PublishMachinePositionStatus(status);
  if (m_collaborators.pControls) m_collaborators.pControls->UpdatePositionStatus(status, now);
  if (position) {
    status->LogChange(*position);
  } else {
    // The log entry needs a position, so a cycle without one logs against an empty position
    // stamped with the current time.
    status->LogChange(CMachinePosition(now));
  }
}

// The beeps mark sensor transitions, judged from two consecutive published states. For GNSS only
// the step from 1 or 47 to 48 counts; for a total station leaving 1 or 36 for any other value
// does.
void CMachinePositionCalculator::RunStatusChangeBeeps(const CMachinePositionStatus& previous,
                                                      const CMachinePositionStatus& current) {
  if (!m_collaborators.beep) return;
  const CPositionStatusFacts& facts = GetPositionStatusFacts();
  const int before = previous.GetSensorStatus(ePosSensorPositioning);
  const int after = current.GetSensorStatus(ePosSensorPositioning);
  if (facts.IsGNSSMachine() && (before == 1 || before == 47) && after == 48) m_collaborators.beep(6);
  if (facts.m_bIsTotalStationMachine && (before == 1 || before == 36) && after != before) m_collaborators.beep(16);
  // Both lift sensors share one beep: if left and right go from 1 to above 2 in the same cycle,
  // the loop stops after the first.
  for (int lift : {ePosSensorLeftLaser, ePosSensorRightLaser}) {
    if (previous.GetSensorStatus(lift) == 1 && current.GetSensorStatus(lift) > 2) {
      m_collaborators.beep(18);
      break;
    }
  }
}

void CMachinePositionCalculator::OnConfigurationChange(unsigned code, unsigned) {
  // The navigation calculator's deadbands, filters and tolerance come from the machine's settings.
  if ((code == 1 || code == 13 || code == 17) && m_collaborators.pNavigation)
    m_collaborators.pNavigation->ReloadSettings();
  // Codes 13 and 17 end with the navigation reload above. Code 1 goes on from there into the first
  // group, so its new cycle already runs with the reloaded navigation settings.
  switch (code) {
    case 1:
    case 10:
    case 11:
    case 30:
    case 31:
    case 32:
    case 33:
      // The order matters: the cycle at the end must calculate with the dimensions that have just
      // been loaded.
      OnConfigurationChanged();
      LoadMachineDimensions();
      CalculateAndPublish(GetCurrentTickCount());
      break;
    case 0: m_nBladeFocus = ReadBladeFocus(); break;
    // Replaces the accuracy settings in place. The laser calculator asks for the limit through a
    // callback, and a bench reads it when it completes, so both follow the new mode.
    case 40: m_gnss.SetAccuracySettings(ReadGNSSSettings(false, false)); break;
    case 46: CalculateAndPublish(GetCurrentTickCount()); break;
    case 18: {
      // Copied by value before Rebind, which works on the same settings object; a pointer kept
      // from before would show no difference. The frames go out in any case, the source change is
      // announced only if one of the values moved.
      const CGuidanceSources before = SourcesOf(m_collaborators.pSettings.get());
      if (m_collaborators.pSettings) m_collaborators.pSettings->Rebind();
      if (m_collaborators.pNavigationSettings) m_collaborators.pNavigationSettings->Rebind();
      PublishGuidanceConfigurationFrames();
      if (!(SourcesOf(m_collaborators.pSettings.get()) == before)) OnGuidanceSourceChanged();
      break;
    }
    default: break;
  }
}

void CMachinePositionCalculator::OnSimpleUIEvent(unsigned code, unsigned parameter) {
  auto enter = [this](int mode, const char* text) {
    m_nControlsMode = mode;
    WriteTraceIfEnabled(PositionTrace(eTraceInfo), "%s", text);
  };
  switch (code) {
    case 'A': enter(eNormal, "Controls is in normal mode"); break;
    case 'B':
    case 'G': enter(eSetup, "Controls is in setup mode"); break;
    case 'F': enter(eValveCalibration, "Controls is in valve calibration mode"); break;
    case 'H':
      enter(eBenchAutos, "Controls is in benching mode (autos allowed)");
      // Stored ahead of the calls below, so that code reacting to the source change finds the new
      // parameter.
      m_uBenchParameter = parameter;
      PublishGuidanceConfigurationFrames();
      OnGuidanceSourceChanged();
      break;
    case '_': OnGuidanceSourceChanged(); break;
    // Only the mode changes here. Like 'H', it makes BuildTwoPointPlane aim at a cross slope of 0.
    case 'I': enter(eBenchNoAutos, "Controls is in benching mode (autos not allowed)"); break;
    default: break;
  }
}

void CMachinePositionCalculator::OnDeviceConnection(int deviceId, int connectionState) {
  // Other connection states are ignored; the settings hear only of state 3.
  if (connectionState == 3 && m_collaborators.pSettings) m_collaborators.pSettings->OnDeviceConnected(deviceId);
}

// Sends one frame when guidance and navigation have the same sources, with 0 in the first byte.
// Otherwise there are two, marked 1 for guidance and 2 for navigation. With no settings at all,
// the single frame reads 0, 15, 0, 0.
void CMachinePositionCalculator::PublishGuidanceConfigurationFrames() {
  const CGuidanceSources current = SourcesOf(m_collaborators.pSettings.get());
  const CGuidanceSources second =
      m_collaborators.pNavigationSettings ? SourcesOf(m_collaborators.pNavigationSettings.get()) : current;
  const bool differ = !(current == second);
  auto publish = [](BYTE first, const CGuidanceSources& sources) {
    CCANFrame frame;
    frame.id = kGuidanceConfigurationFrameId;
    frame.extended = 1;
    frame.length = 4;
    frame.time = GetCurrentTickCount();
    frame.data[0] = first;
    frame.data[1] = static_cast<BYTE>(sources.nMethod);
    frame.data[2] = static_cast<BYTE>(sources.nLeft);
    frame.data[3] = static_cast<BYTE>(sources.nRight);
    (new CMessage<CDebugCANFrame_Internal>(MakePooled<CDebugCANFrame_Internal>(frame)))->Publish();
  };
  publish(differ ? 1 : 0, current);
  if (differ) publish(2, second);
}

// Returns 0 and leaves the plane untouched when either blade tip has no height; otherwise returns
// the source that GetDesignPlaneSource finds. Although const, it can change the stored target
// through the settings pointer.
int CMachinePositionCalculator::BuildTwoPointPlane(const CMachinePosition& position,
                                                   CDesignPlaneParameters& plane) const {
  if (position.LeftPosition.z == kNoValue || position.RightPosition.z == kNoValue) return 0;
  const bool valveSpeedTest = m_nControlsMode == eBenchAutos || m_nControlsMode == eBenchNoAutos;
  // Both benching modes, and a machine without settings, aim at a level blade. The value is read
  // before the reversal below, so a target turned round there takes effect in the next cycle.
  const double target =
      valveSpeedTest || !m_collaborators.pSettings ? 0 : m_collaborators.pSettings->GetEffectiveTargetCrossSlope();
  // Outside automatic control the stored target turns round to the side the blade is rolled to;
  // this cycle's plane keeps the target it began with.
  if (!valveSpeedTest && m_collaborators.pSettings && target != kNoValue && !AreControlsInAutomatic()) {
    m_collaborators.pSettings->AutoReverseTargetCrossSlope(&position, nullptr);
  }
  ::BuildTwoPointPlane(position, target, plane);
  return GetDesignPlaneSource(position, plane);
}

// Works with the stored plane, which may be null, and with method 15 when there are no settings.
void CMachinePositionCalculator::SetDesignSlopes(DWORD now, CMachinePosition& position) const {
  const int method = m_collaborators.pSettings ? m_collaborators.pSettings->GetVerticalGuidanceMethod() : 15;
  ::SetDesignSlopes(now, m_pDesignPlane.get(), method, position);
}

// The callbacks hold this, so the laser calculator must not be used after this object is gone.
// They read settings, accuracy limit and antenna records at the time of the call and so follow
// later changes; oneReceiver is fixed here.
std::unique_ptr<CLaserAugmentationCalculator> CMachinePositionCalculator::MakeLaserAugmentation(bool oneReceiver) {
  CLaserAugmentationCalculator::CCollaborators laser;
  laser.readSettings = [this, oneReceiver] {
    const CVerticalGuidanceSettings* settings = m_collaborators.pSettings.get();
    return ReadLaserAugmentationSettings(settings ? settings->GetVerticalGuidanceMethod() : 15, oneReceiver);
  };
  laser.accuracyLimit = [this] { return m_gnss.GetAccuracyLimit(); };
  laser.antennaPosition = [this](int antenna, C3DCoord* position) {
    // Antenna 1 is the second receiver, and any other number means the first. Without data the
    // callback returns false and leaves the output position as it was.
    const CGPSPositionData& record = antenna == 1 ? m_gnss.GetSecond() : m_gnss.GetFirst();
    if (record.GetStatus() == eSensorDataNoData) return false;
    *position = record.m_position;
    return true;
  };
  return std::make_unique<CLaserAugmentationCalculator>(std::move(laser));
}
