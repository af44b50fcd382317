#include "Kelvor/control/GNC_3D_System.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "Kelvor/control/GNCDevices.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/GPSInfo.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/HorizontalGuidanceParameters.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/DesignPayloads.h"
#include "SharedLib/bus/payloads/GPSPayloads.h"
#include "SharedLib/bus/payloads/GuidancePayloads.h"
#include "SharedLib/bus/payloads/QYJPayloads.h"
#include "SharedLib/bus/payloads/UIEventPayloads.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/can/CANFrameRouter.h"
#include "devices/handlers/KV755DeviceHandler.h"
#include "devices/handlers/MasterDessekGPSCANSensorHandler.h"
#include "devices/handlers/SlaveDessekGPSCANSensorHandler.h"
#include "devices/handlers/UW755CrelvaneCANSensorHandler.h"
#include "devices/iomanager/ControlsStateInterface.h"
#include "devices/iomanager/IOManagerGNC.h"
#include "devices/sensors/TypicalSensorData.h"
#include "gnc/ApplicationParameters.h"
#include "gnc/DesignPlane3D.h"
#include "gnc/Engine.h"
#include "gnc/MachineDescription.h"
#include "gnc/SensorData3D.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/MachineCodes.h"

namespace {

constexpr double kNone = 1e308;
constexpr int kTotalStationMastSensor = 3;
constexpr int kSingleReceiverMastSensor = 2;
constexpr int kBodyMountLocation = 4;
constexpr DWORD kHorizontalGuidanceMaxAgeMs = 1500;

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

static_assert(CGNC_3D_System::kPositionAgeLimitMs ==
                  static_cast<DWORD>(GNC::CEngine::kWatchdogLimit * 1000 + 0.5) + CIOManagerGNC::kWakePeriodMs,
              "a late position is stale from where the engine's watchdog and one control cycle end");

// Process-wide: the mismatch count and its first side, and the once-per-run log lines.
std::atomic<int> g_nMismatchCount{0};
std::atomic<int> g_nMismatchSide{0};  // 0 none, 1 left, 2 right
std::atomic<bool> g_bLeftFullRTKLogged{false};
std::atomic<bool> g_bRightFullRTKLogged{false};

TraceHandle Trace(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

void LogOnce(std::atomic<bool>& logged, const char* text) {
  if (!logged.exchange(true)) WriteTraceIfEnabled(Trace(eTraceInfo), "%s", text);
}

void PublishUIEvent(int event) {
  try {
    (new CMessage<CUIEvent>(MakePooled<CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(event), 0})))->Publish();
  } catch (const std::bad_alloc&) {
    // No pool block: the announcement is lost, the stored direction is not.
  }
}

void PublishGearDirection(uint32_t id, double time, int direction) {
  GNC::CSensorDataHub<GNC::CSensorDataGearDirection>::Publish({time, direction}, id);
}

bool HasValue(double value) { return std::fabs(value) < kNone; }

double AccuracyMetres(WORD mm) { return mm == CGNC_3D_System::kUnknownAccuracy ? kNone : mm / 1000.0; }

// The smaller distance between two epoch counters, either way round the byte.
int EpochDistance(BYTE a, BYTE b) { return std::min(static_cast<BYTE>(a - b), static_cast<BYTE>(b - a)); }

// A counter that has wrapped past 255 since the last paired epoch counts on from 256.
int Unwrap(BYTE counter, BYTE lastPaired) { return counter + 2 < lastPaired ? counter + 256 : counter; }

bool IsBodyMountedAntenna() {
  return (IsGNSSSystem() || GetMastSensorType() == kTotalStationMastSensor) &&
         GetCurrentMastMountingLocation() == kBodyMountLocation;
}

bool IsTotalStationMachine() { return GetMastSensorType() == kTotalStationMastSensor; }

bool HasBladeOnGroundInput() {
  const int type = ReadMachineType();
  const bool pitchedBlade = IsDozerFamilyType(type) && HasBladePitchSensor();
  return HasBladeOnGroundSensor() && !pitchedBlade;
}

bool IsSimulationRun(CGNCManagerBase& manager) {
  const std::shared_ptr<CCANFrameRouter>& router = manager.GetIOManager().GetRouter();
  return router && router->IsTrainingMode();
}

GNC::CSensorRecord Sensor(uint32_t id, int kind, const C3DCoord& position, const C3DCoord& axis) {
  GNC::CSensorRecord record;
  record.m_nId = static_cast<int>(id);
  record.m_nKind = kind;
  record.m_position = position;
  record.m_axis = axis;
  return record;
}

// The newest horizontal guidance the program keeps, younger than 1500 ms.
class CKeptHorizontalGuidanceReader : public GNC::CHorizontalGuidanceReader {
 public:
  bool ReadNewest(double* offline, uint32_t* ageMs) const override {
    using Reader = KeepLatestMessage::GetLatest<CHorizontalGuidanceParameters>;
    DWORD arrival = 0;
    std::shared_ptr<const CHorizontalGuidanceParameters> guidance;
    {
      std::lock_guard<CCriticalSection> guard(Reader::GetLock());
      guidance = Reader::GetRecord().m_pMessage;
      arrival = Reader::GetRecord().m_dwTick;
    }
    const DWORD age = GetCurrentTickCount() - arrival;
    if (!guidance || age >= kHorizontalGuidanceMaxAgeMs) return false;
    *offline = guidance->m_dHorizontalOffset;
    *ageMs = age;
    return true;
  }
};

}  // namespace

CGNC_3D_System::CReceiverSlot::CReceiverSlot()
    : m_position(CSensorData::kNoKind, eSensorDataNoData, 0),
      m_diagnostics(CSensorData::kNoKind, eSensorDataNoData, 0),
      m_dataLink(CSensorData::kNoKind, eSensorDataNoData, GetCurrentTickCount()),
      m_nSensorId(static_cast<uint32_t>(GNC::NextIdentifier())),
      m_dwLastValidTick(GetCurrentTickCount()) {}

CGNC_3D_System::CGNC_3D_System(double bladeWidth)
    : CGNC_2D_System(bladeWidth),
      m_nBladeSlopeId(static_cast<uint32_t>(GNC::NextIdentifier())),
      m_nMachinePitchId(static_cast<uint32_t>(GNC::NextIdentifier())),
      m_nBladePitchId(static_cast<uint32_t>(GNC::NextIdentifier())),
      m_nBladeRotationId(static_cast<uint32_t>(GNC::NextIdentifier())),
      m_nTravelDirectionId(static_cast<uint32_t>(GNC::NextIdentifier())),
      m_nLeftMastId(static_cast<uint32_t>(GNC::NextIdentifier())),
      m_nRightMastId(static_cast<uint32_t>(GNC::NextIdentifier())),
      m_nTotalStationTargetId(static_cast<uint32_t>(GNC::NextIdentifier())),
      m_nBladeOnGroundId(static_cast<uint32_t>(GNC::NextIdentifier())),
      m_lowAccuracyFilter(GetSectionKey(ESection::eGPS)
                              ? ReadByte(ESection::eGPS, regid::GPS::KJ2x5ContinuousLowAccuracyDetectionFilterLength)
                              : 11),
      m_gpsInfoLimiter(kGPSInfoPeriodMs, 0, GetCurrentTickCount()),
      m_gpsDiagnosticsLimiter(kGPSDiagnosticsPeriodMs, 0, GetCurrentTickCount()),
      m_leftMastDirection(GetMastDirection(true)),
      m_rightMastDirection(GetMastDirection(false)),
      m_dwTotalStationValidTick(GetCurrentTickCount()) {
  ReadAccuracySettings();
  // The window starts full of passed checks, so that "Extended Low Accuracy" takes a majority of
  // failures in a whole window, not the first failure.
  m_lowAccuracyFilter.Reset(false);
  double cutoff = 0.5;
  if (GetSectionKey(ESection::eControls))
    cutoff = ReadDouble(ESection::eControls, regid::Controls::MachineSpeedFilterCutoff_05Nov2007);
  m_pHorizontalSpeedFilter = std::make_unique<CIIRFilter>(0, 0, 2, 0.0, cutoff, 10.0);
  m_pVerticalSpeedFilter = std::make_unique<CIIRFilter>(0, 0, 2, 0.0, cutoff, 10.0);
  if (GetSectionKey(ESection::eDimensions)) {
    m_dBodyBackFromBlade = ReadDouble(ESection::eDimensions, regid::Dimensions::MachineBodyBackFromBlade);
    m_dFrontForwardOfBlade = ReadDouble(ESection::eDimensions, regid::Dimensions::MachineFrontForwardOfBlade);
  }
  if (GetSectionKey(ESection::eCoverage)) {
    m_bTerrainRecordingOn = ReadBool(ESection::eCoverage, regid::Coverage::TerrainRecordingOnStatus);
    m_nTerrainRecordingMode = ReadByte(ESection::eCoverage, regid::Coverage::TerrainRecordingMode);
  }
}

// The averagers and the design go with their shared pointers; transforms still installed in the
// hub keep their own share of an averager.
CGNC_3D_System::~CGNC_3D_System() = default;

void CGNC_3D_System::ReadAccuracySettings() {
  m_dAccuracyLimit = 0.0;
  if (!GetSectionKey(ESection::eGPS)) return;
  namespace g = regid::GPS;
  m_bAccuracyMode = ReadByte(ESection::eGPS, g::GPSAccuracyCurrentMode);
  m_bCoarseAllowsSBAS = ReadBool(ESection::eGPS, g::GPSAccuracyCoarseAllowsSBAS);
  switch (m_bAccuracyMode) {
    case 0: m_dAccuracyLimit = ReadDouble(ESection::eGPS, g::GPSAccuracyFineSigmaLimit); break;
    case 1: m_dAccuracyLimit = ReadDouble(ESection::eGPS, g::GPSAccuracyMediumLimit); break;
    case 2: m_dAccuracyLimit = ReadDouble(ESection::eGPS, g::GPSAccuracyCoarseLimit); break;
    default: break;
  }
}

// ---- Set-up ----

void CGNC_3D_System::Initialise(CGNCManagerBase& manager) {
  m_bDualReceivers = false;
  if (CGNCDevices* devices = manager.GetDevices()) {
    const CGNCDeviceRoles& roles = devices->Roles();
    const auto note = [](CReceiverSlot& slot, const CDeviceHandlerBase& handler) {
      const int id = handler.GetConnectionInfo().m_nSystemDevice;
      slot.m_position.SetKind(id);
      slot.m_diagnostics.SetKind(id);
      slot.m_dataLink.SetKind(id);
    };
    if (roles.pMasterGNSS) note(m_left, *roles.pMasterGNSS);
    if (roles.pSlaveGNSS) {
      note(m_right, *roles.pSlaveGNSS);
      m_bDualReceivers = roles.pMasterGNSS != nullptr;
    }
  }
  m_pOfflineDesign.reset();
  InstallDesign(manager);

  m_bFixedBaselineTestAllowed = false;
  if (GetSectionKey(ESection::eGPS)) {
    namespace g = regid::GPS;
    // The test setting moves every right position 3 m; on a machine that would corrupt the
    // blade's attitude, so it is honoured only in a simulation run.
    if (ReadBool(ESection::eGPS, g::GPSFixedBaselineTest)) {
      m_bFixedBaselineTestAllowed = IsSimulationRun(manager);
      if (m_bFixedBaselineTestAllowed)
        WriteTraceIfEnabled(Trace(eTraceInfo),
                            "GPSFixedBaselineTest is on: right receiver positions are moved 3 m in X (simulation run)");
      else
        WriteTraceIfEnabled(Trace(eTraceWarning),
                            "GPSFixedBaselineTest is set but ignored: the baseline test runs only in a simulation");
    }
    CGNCSettings& settings = manager.GetSettings();
    settings.m_bDirectionLocked = ReadBool(ESection::eGPS, g::DirectionIsLocked) ? 1 : 0;
    settings.m_nGearDirConflictsAllowed =
        GetSectionKey(ESection::eGPS)->GetLong(g::OrientationBufferGearDirConflictsAllowed);
    settings.m_dOrientationIntervalLength = ReadDouble(ESection::eGPS, g::OrientationIntervalLength);
    settings.m_dLowAccuracyOrientationIntervalLength =
        ReadDouble(ESection::eGPS, g::OrientationLowAccuracyIntervalLength);
    settings.m_bOrientationIntervalCount = ReadByte(ESection::eGPS, g::OrientationIntervalCount);
    settings.m_dMaxOrientationIntervalLength = ReadDouble(ESection::eGPS, g::MaxOrientationIntervalLength);
    settings.m_dGNSSAccuracyLimit = 1.0;
  }
}

void CGNC_3D_System::InstallDesign(CGNCManagerBase& manager) {
  GNC::CEngine* engine = manager.GetEngine();
  auto design = std::make_shared<GNC::C3DDesignWithOffline>(engine);
  if (m_pOfflineDesign) {
    design->SetPlane(m_pOfflineDesign->GetPoint(), m_pOfflineDesign->GetNormal());
  } else {
    // No plane yet: nothing to guide to.
    design->SetPlane(GetInvalidCoord(), {0, 0, 0});
  }
  m_pOfflineDesign = std::move(design);
  if (engine) {
    engine->SetDesign(m_pOfflineDesign);
    engine->SetHorizontalGuidanceReader(MakeHorizontalGuidanceReader());
  }
}

std::shared_ptr<GNC::CHorizontalGuidanceReader> CGNC_3D_System::MakeHorizontalGuidanceReader() {
  return std::make_shared<CKeptHorizontalGuidanceReader>();
}

void CGNC_3D_System::SetGainKeys(GNC::CApplicationParameters& parameters) {
  parameters.m_strMasterGainKeys[0] = "Machine.Controls.LiftValveSpeed_3D";
  parameters.m_strMasterGainKeys[1] = "Machine.Controls.TiltValveSpeed_3D";
  parameters.m_strMasterGainKeys[2] = "Machine.Controls.LeftValveSpeed_3D";
  parameters.m_strMasterGainKeys[3] = "Machine.Controls.RightValveSpeed_3D";
  parameters.m_strMasterGainKeys[4] = "Machine.Controls.AuxValveSpeed_3D";
}

void CGNC_3D_System::SetGuidancePoints(CGNCManagerBase& /*manager*/, const CGNCManagerBase::CBladeGeometry& geometry,
                                       const CVerticalGuidanceSettings& settings, int focus) {
  const double half = geometry[6] / 2;
  const double f = settings.GetCrossSlopeFocusInset();
  const double n = settings.GetCrossSlopeNonFocusInset();
  // A point measured from an absent inset is no point.
  const auto from = [](double inset, double point) { return HasValue(inset) ? point : kNone; };
  const bool sideFocus = focus == 0 || focus == 1;
  CGuidancePoints points;
  switch (settings.GetVerticalGuidanceMethod()) {
    case 0: points.m_dPrimary = 0; break;
    case 1:
      if (sideFocus) points.m_dPrimary = focus == 0 ? -half : half;
      if (focus == 2) points.m_dPrimary = 0;
      break;
    case 2:
      points.m_dPrimary = -half;
      points.m_dSecondary = half;
      break;
    case 3:
      if (focus == 0) points.m_dPrimary = from(f, -half - f);
      if (focus == 1) points.m_dPrimary = from(n, half - n);
      if (focus == 2) points.m_dPrimary = 0;
      break;
    case 4:
      if (focus == 0) {
        points.m_dPrimary = from(f, -half - f);
        points.m_dSecondary = from(n, half - n);
      } else if (focus == 1) {
        points.m_dPrimary = from(n, half - n);
        points.m_dSecondary = from(f, -half - f);
      } else if (focus == 2) {
        points.m_dPrimary = 0;
      }
      break;
    default: break;
  }
  points.m_dFocusTip = focus == 0 ? -half : focus == 1 ? half : 0.0;
  m_guidancePoints = points;
}

void CGNC_3D_System::DeclareSensors(GNC::CImplementRecord& blade, GNC::CImplementRecord& body, CGNCManagerBase& manager,
                                    const CGNCManagerBase::CBladeGeometry& g) {
  for (uint32_t id : {m_right.m_nSensorId, m_left.m_nSensorId, m_nBladeSlopeId, m_nBladePitchId, m_nBladeRotationId,
                      m_nLeftMastId, m_nRightMastId})
    GNC::RemoveSensor(blade, static_cast<int>(id));
  GNC::RemoveSensor(body, static_cast<int>(m_nTravelDirectionId));
  GNC::RemoveSensor(body, static_cast<int>(m_nMachinePitchId));

  const C3DCoord a{g[0], g[1], g[2]};
  const C3DCoord b{g[3], g[4], g[5]};
  // D and E are the two doubles that follow the fifteen of the converter.
  const double w = g[6], k = g[7], m = g[8], d = g[15], e = g[16];
  const C3DCoord up{0, 0, 1};
  const C3DCoord absent{kNone, kNone, kNone};
  CGNCDevices* devices = manager.GetDevices();
  const CGNCDeviceRoles roles = devices ? devices->Roles() : CGNCDeviceRoles{};

  if (roles.pMasterGNSS || roles.pTotalStation) {
    const C3DCoord at{(HasValue(k) ? k : w - m) - w / 2, -a.y, -a.z};
    if (roles.pTotalStation)
      GNC::AddOrReplaceSensor(blade, Sensor(m_nTotalStationTargetId, GNC::eSensorTarget, at, up));
    else
      GNC::AddOrReplaceSensor(blade, Sensor(m_left.m_nSensorId, GNC::eSensorGNSSAntenna, at, up));
    if (IsLeftMastUW755())
      GNC::AddOrReplaceSensor(blade, Sensor(m_nLeftMastId, GNC::eSensorLaserAugmentation, at, m_leftMastDirection));
  }
  if (roles.pSlaveGNSS) {
    const C3DCoord at{w / 2 - m, -(b.y - d), -(a.z - e)};
    GNC::AddOrReplaceSensor(blade, Sensor(m_right.m_nSensorId, GNC::eSensorGNSSAntenna, at, up));
    if (IsRightMastUW755())
      GNC::AddOrReplaceSensor(blade, Sensor(m_nRightMastId, GNC::eSensorLaserAugmentation, at, m_rightMastDirection));
  } else {
    GNC::AddOrReplaceSensor(body, Sensor(m_nTravelDirectionId, GNC::eSensorBodyReference, absent, absent));
  }

  const C3DCoord origin{0, 0, 0};
  if (IsUsingBladeCrossSlopeSensor())
    GNC::AddOrReplaceSensor(blade, Sensor(m_nBladeSlopeId, GNC::eSensorAngle, origin, {0, 1, 0}));
  if (IsUsingBladePitchSensor())
    GNC::AddOrReplaceSensor(blade, Sensor(m_nBladePitchId, GNC::eSensorAngle, origin, {1, 0, 0}));
  if (IsUsingBladeRotationSensor())
    GNC::AddOrReplaceSensor(blade, Sensor(m_nBladeRotationId, GNC::eSensorRotation, origin, {0, 0, 1}));
  if (IsUsingMainFallSensor() && !m_bBenchRunning)
    GNC::AddOrReplaceSensor(body, Sensor(m_nMachinePitchId, GNC::eSensorAngle, origin, {1, 0, 0}));
}

void CGNC_3D_System::BindSensorData(CGNCManagerBase& manager) {
  CGNCDevices* devices = manager.GetDevices();
  if (!devices) return;
  CGNCDeviceSinks& sinks = devices->Sinks();
  const CGNCDeviceRoles& roles = devices->Roles();
  CGNCManagerBase* m = &manager;

  if (IsTotalStationMachine()) {
    const uint32_t target = m_nTotalStationTargetId;
    sinks.TotalStation.Wire(
        [this, m, target](const CQYJSensorData& reading) { OnTotalStationReading(*m, reading, target); });
  } else {
    sinks.MasterGPSPositionData.Wire([this, m](const CSensorData& reading) { OnReceiverData(*m, reading); });
    if (m_bDualReceivers)
      sinks.SlaveGPSPositionData.Wire([this, m](const CSensorData& reading) { OnReceiverData(*m, reading); });
  }
  sinks.LeftEM.Wire([this, m](const CTypicalSensorData& reading) { OnLeftMastReading(*m, reading); });
  sinks.RightEM.Wire([this, m](const CTypicalSensorData& reading) { OnRightMastReading(*m, reading); });

  const auto wireAngle = [this, m](CGNCDevicesDataSink<CTypicalSensorData>& sink, int index, uint32_t id) {
    sink.Wire(
        [this, m, index, id](const CTypicalSensorData& reading) { OnAngleReading(*m, index, id, true, reading); });
  };
  if (IsUsingBladeCrossSlopeSensor()) {
    wireAngle(sinks.BladeSlope, 2, m_nBladeSlopeId);
    if (roles.pBladeSlope) roles.pBladeSlope->SetReportRate(20);
  }
  if (IsUsingBladePitchSensor()) wireAngle(sinks.BladePitch, 3, m_nBladePitchId);
  if (IsUsingBladeRotationSensor()) wireAngle(sinks.BladeRotation, 5, m_nBladeRotationId);
  if (IsUsingMainFallSensor()) wireAngle(sinks.MachinePitch, kMachinePitchIndex, m_nMachinePitchId);
  if (HasBladeOnGroundInput()) wireAngle(sinks.BladeOnGround, kBladeOnGroundIndex, m_nBladeOnGroundId);

  if (sinks.MachineGear.IsAttached())
    sinks.MachineGear.Wire([this](const EMachineGear& gear) { OnMachineGear(static_cast<int>(gear)); });
}

// ---- Reading handlers ----

void CGNC_3D_System::OnLeftMastReading(CGNCManagerBase& manager, const CTypicalSensorData& reading) {
  ForwardMastReading(manager, reading, 12, m_nLeftMastId, true);
  if (CGNCDevices* devices = manager.GetDevices())
    if (CUW755RightCrelvaneCANSensorHandler* right = devices->Roles().pRightMast) right->SetOtherMastData(reading);
}

void CGNC_3D_System::OnRightMastReading(CGNCManagerBase& manager, const CTypicalSensorData& reading) {
  ForwardMastReading(manager, reading, 13, m_nRightMastId, true);
  if (CGNCDevices* devices = manager.GetDevices())
    if (CUW755LeftCrelvaneCANSensorHandler* left = devices->Roles().pLeftMast) left->SetOtherMastData(reading);
}

void CGNC_3D_System::OnReceiverData(CGNCManagerBase& manager, const CSensorData& reading) {
  const bool left = reading.GetKind() == m_left.m_position.GetKind();
  switch (reading.GetGPSDataType()) {
    case eGPSDataPosition:
      if (const auto* position = dynamic_cast<const CGPSPositionData*>(&reading))
        OnReceiverPosition(*position, manager);
      break;
    case eGPSDataPositionDiagnostics:
      if (const auto* diagnostics = dynamic_cast<const CGPSPositionDiagnosticsData*>(&reading)) {
        if (left) {
          m_left.m_diagnostics = *diagnostics;
          m_bDiagnosticsStatus = diagnostics->m_bInfoBits;
        } else {
          m_right.m_diagnostics = *diagnostics;
        }
      }
      break;
    case eGPSDataLinkDiagnostics:
      if (const auto* link = dynamic_cast<const CGPSDataLinkDiagnosticsData*>(&reading))
        (left ? m_left : m_right).m_dataLink = *link;
      break;
    default: break;
  }
}

// ---- GNSS positions ----

void CGNC_3D_System::PairEpochs(const CGPSPositionData& d, const CGPSPositionData& other) {
  const DWORD apart = d.GetTimeStamp() - other.GetTimeStamp();
  if (apart >= kPairingWindowMs || EpochDistance(d.m_bEpochCounter, other.m_bEpochCounter) > 2) {
    ++m_nRejectedEpochs;
    return;
  }
  m_bLastPairedEpoch = d.m_bEpochCounter;
  m_dwLastPairedTime = std::min(d.GetTimeStamp(), other.GetTimeStamp());
}

void CGNC_3D_System::OnReceiverPosition(const CGPSPositionData& d, CGNCManagerBase& manager) {
  const bool left = d.GetKind() == m_left.m_position.GetKind();
  // A valid record whose coordinates are not all finite holds no position: it is taken as an epoch
  // that never came, so that it neither enters the receiver's track nor ends it (a position after
  // it is still held to where the machine can have moved since the last true one).
  if (d.GetStatus() == eSensorDataValid &&
      !(HasValue(d.m_position.x) && HasValue(d.m_position.y) && HasValue(d.m_position.z))) {
    CReceiverSlot& slot = left ? m_left : m_right;
    if (!slot.m_bNonFiniteLogged)
      WriteTraceIfEnabled(Trace(eTraceWarning), "GNSS receiver %d: a position without finite coordinates is ignored",
                          d.GetKind());
    slot.m_bNonFiniteLogged = true;
    return;
  }
  if (left) {
    // Only a valid record has a position: a no-data record carries zeros, and a speed from or to
    // it would be the distance to the site origin over one epoch. The speed starts again after one.
    if (d.GetStatus() == eSensorDataValid) {
      if (m_left.m_position.GetStatus() == eSensorDataValid)
        UpdateSpeeds(m_left.m_position.m_position, d.m_position, d.GetTimeStamp() - m_left.m_position.GetTimeStamp());
      else
        ResetSpeedFilters();
    }
    // A left record one or two epochs ahead of the right one waits for the right record of its
    // own epoch, which pairs with it below. Paired with the older right record instead, the two
    // samples would carry one count, and the engine would take a baseline across two epochs.
    const auto ahead = static_cast<BYTE>(d.m_bEpochCounter - m_right.m_position.m_bEpochCounter);
    if (ahead == 1 || ahead == 2)
      ++m_nRejectedEpochs;
    else
      PairEpochs(d, m_right.m_position);
  } else if (d.GetTimeStamp() - m_left.m_position.GetTimeStamp() < kRightPairingMs &&
             m_right.m_nRejectedEpochs != m_nRejectedEpochs) {
    PairEpochs(d, m_left.m_position);
  } else {
    ++m_nRejectedEpochs;
  }

  CReceiverSlot& slot = left ? m_left : m_right;
  const bool valid = d.GetStatus() == eSensorDataValid;
  // A position no newer than the last one taken is stale: a frozen receiver repeating its last
  // epoch, or older epochs replayed (a receiver flushing its buffer). So is one older than the
  // staleness limit by its receiver's time, however it compares with the last one: a receiver
  // that stays behind (its output delayed, or gone on from a replayed buffer). The slot goes
  // silent (then reads "No Data") as if nothing came. A time further back than the receiver's
  // time can step is a count that started again.
  const auto sinceFix = static_cast<int32_t>(d.m_dwReceiverTime - slot.m_dwFixTime);
  const bool repeated =
      valid && slot.m_bFixTaken && sinceFix <= 0 && sinceFix >= -static_cast<int32_t>(kReceiverTimeWrapMs);
  const bool late = valid && IsLate(slot, d, repeated);
  const bool stale = repeated || late;
  const DWORD gap = GetCurrentTickCount() - slot.m_dwLastValidTick;
  slot.m_position = d;
  slot.m_nRejectedEpochs = m_nRejectedEpochs;
  if (valid && !stale) {
    slot.m_dwLastValidTick = GetCurrentTickCount();
    slot.m_bFixTaken = true;
    slot.m_dwFixTime = d.m_dwReceiverTime;
    slot.m_bNonFiniteLogged = false;
  }
  if (!left && m_bFixedBaselineTestAllowed) slot.m_position.m_position.x += 3.0;

  WORD horizontal = d.m_wErrorEstimate1;
  WORD vertical = d.m_wErrorEstimate2;
  if (m_bDualReceivers) {
    horizontal = std::max(m_left.m_position.m_wErrorEstimate1, m_right.m_position.m_wErrorEstimate1);
    vertical = std::max(m_left.m_position.m_wErrorEstimate2, m_right.m_position.m_wErrorEstimate2);
  }
  m_dHorizontalAccuracy = AccuracyMetres(horizontal);
  m_dVerticalAccuracy = AccuracyMetres(vertical);

  EvaluatePositioningStatus(manager);

  const bool fullRTK = d.m_dwBaseStationState == 0;
  const bool acceptedLocationRTK = left && IsBodyMountedAntenna() && d.m_bBaseFlag != 0;
  // A position whose accuracy has stayed poor for a whole filter window ("Extended Low
  // Accuracy") no longer supports automatic control: it is not given to the engine, whose
  // staleness limit then stops the drives.
  const bool extendedLowAccuracy =
      manager.GetStatusPublisher().GetCurrent().GetSensorStatus(kPositioningIndex) == kExtendedLowAccuracy;
  const bool usable = valid && !stale && SupportsAutomaticControl(d, left);
  if (!usable) {
    // An unusable position ends the track: after a re-fix the positions start a new one.
    slot.m_bTrack = false;
    slot.m_bJumpHeld = false;
    slot.m_bNewPlace = false;
  }
  if (usable && FollowsTrack(slot, d, gap, manager) && (fullRTK || acceptedLocationRTK) && !extendedLowAccuracy) {
    GNC::CSensorDataGPS sample;
    sample.m_dTime = d.GetTimeStamp() / 1000.0;
    sample.m_position = slot.m_position.m_position;
    // The receiver's height as the last 3D bench tied it to the entered elevation: the engine,
    // the published blade heights and the benches' averagers all take it so.
    const double adjustment = manager.GetVerticalGuidanceSettings().GetBenchHeightAdjustment();
    if (std::isfinite(adjustment) && std::fabs(adjustment) < 1e300 && HasValue(sample.m_position.z))
      sample.m_position.z += adjustment;
    sample.m_nEpoch = static_cast<int32_t>(slot.m_nRejectedEpochs);
    GNC::CSensorDataHub<GNC::CSensorDataGPS>::Publish(sample, slot.m_nSensorId);
  }
}

bool CGNC_3D_System::IsLate(CReceiverSlot& slot, const CGPSPositionData& d, bool repeated) {
  const DWORD tick = d.GetTimeStamp();
  const auto delay = static_cast<int32_t>(tick - d.m_dwReceiverTime);
  // The base is learned afresh at the first position; after the receiver was silent long enough
  // to read "No Data", for its counter may have wrapped unseen meanwhile; and when its time moved
  // against the ticks by more than its counter can step, a count that started again. A record
  // carries its receiver's time as it ran before that epoch's step, so the first one after a
  // silence still has the time from before it, and only the next one counts the silence (less
  // the wraps it could not see): the base is learned again from that one.
  const bool silent = !slot.m_bTimeBase || tick - slot.m_dwLastRecordTick >= kSilentSensorMs;
  const bool afresh =
      silent || slot.m_bRelearnBase || std::llabs(int64_t{delay} - slot.m_nLastDelay) >= int64_t{kReceiverTimeWrapMs};
  slot.m_bRelearnBase = silent;
  slot.m_dwLastRecordTick = tick;
  slot.m_nLastDelay = delay;
  if (afresh) {
    slot.m_bTimeBase = true;
    slot.m_nTimeBase = delay;
    slot.m_dwTimeBaseFollowTick = tick;
    slot.m_nLeastAge = kNoAge;
  }
  // The receiver's time comes from a counter that wraps every 2560 ms, so the age is known only
  // within a wrap, taken from -1280 to 1279 ms: a receiver frozen, replaying or silent for a while
  // goes on whole wraps away from its earlier time, and is on time where it is. (Nor can the
  // counter tell a step more than half a wrap back from one forward: that reads early.)
  constexpr auto kWrap = static_cast<int32_t>(kReceiverTimeWrapMs);
  auto age = static_cast<int32_t>(((int64_t{delay} - slot.m_nTimeBase) % kWrap + kWrap) % kWrap);
  if (age >= kWrap / 2) age -= kWrap;
  if (age > static_cast<int32_t>(kPositionAgeLimitMs)) {
    if (!slot.m_bLate)
      WriteTraceIfEnabled(Trace(eTraceWarning),
                          "GNSS receiver %d: positions are late by %d ms against the receiver's time: they are stale "
                          "until they come on time again",
                          d.GetKind(), static_cast<int>(age));
    slot.m_bLate = true;
    return true;
  }
  if (slot.m_bLate)
    WriteTraceIfEnabled(Trace(eTraceInfo), "GNSS receiver %d: positions are on time again", d.GetKind());
  slot.m_bLate = false;
  // Only positions that are taken teach the base: a repeat or a replay says nothing of the
  // receiver's clock. One that came sooner after its receiver time than any before moves the base
  // there (a receiver that caught up, or the decoder's first step, counted from no counter); while
  // they come on time the base follows a receiver clock that runs slower than the tick, a
  // millisecond later once every position of a follow period came that much late.
  if (repeated) return false;
  if (age < 0) {
    slot.m_nTimeBase += age;
    age = 0;
  }
  slot.m_nLeastAge = std::min(slot.m_nLeastAge, age);
  if (tick - slot.m_dwTimeBaseFollowTick >= kTimeBaseFollowMs) {
    if (slot.m_nLeastAge != kNoAge && slot.m_nLeastAge > 0) ++slot.m_nTimeBase;
    slot.m_dwTimeBaseFollowTick = tick;
    slot.m_nLeastAge = kNoAge;
  }
  return false;
}

void CGNC_3D_System::UpdateSpeeds(const C3DCoord& p0, const C3DCoord& p1, DWORD dt) {
  if (dt >= kSpeedResetMs) {
    ResetSpeedFilters();
    return;
  }
  const C3DCoord move = p1 - p0;
  for (const C3DCoord* p : {&p0, &p1, &move})
    if (!HasValue(p->x) || !HasValue(p->y) || !HasValue(p->z)) return;
  const double ms = dt == 0 ? 100.0 : static_cast<double>(dt);
  m_pHorizontalSpeedFilter->Filter(std::hypot(move.x, move.y) / ms * 1000.0);
  m_pVerticalSpeedFilter->Filter(move.z / ms * 1000.0);
}

void CGNC_3D_System::ResetSpeedFilters() {
  m_pHorizontalSpeedFilter->Reset();
  m_pVerticalSpeedFilter->Reset();
}

double CGNC_3D_System::GetHorizontalSpeed() const { return m_pHorizontalSpeedFilter->GetOutput(); }
double CGNC_3D_System::GetVerticalSpeed() const { return m_pVerticalSpeedFilter->GetOutput(); }

// ---- Positioning status ----

bool CGNC_3D_System::SupportsAutomaticControl(const CGPSPositionData& d, bool left) const {
  switch (d.m_nQuality) {
    case 6: return true;
    case 8: return left && IsBodyMountedAntenna() && d.m_bBaseFlag != 0;
    case 4:
    case 5: return m_bAccuracyMode == 2;
    case 7: return m_bAccuracyMode == 2 && m_bCoarseAllowsSBAS;
    default: return false;
  }
}

bool CGNC_3D_System::FollowsTrack(CReceiverSlot& slot, const CGPSPositionData& d, DWORD gapMs,
                                  CGNCManagerBase& manager) {
  const DWORD tick = d.GetTimeStamp();
  const DWORD sinceTrack = tick - slot.m_dwTrackTick;
  // The position starts the slot's track afresh, standing still.
  const auto startTrack = [&] {
    slot.m_bTrack = true;
    slot.m_bJumpHeld = false;
    slot.m_bNewPlace = false;
    slot.m_trackPosition = d.m_position;
    slot.m_trackVelocity = {0, 0, 0};
    slot.m_dwTrackTick = tick;
    return true;
  };
  if (!slot.m_bTrack || gapMs >= kSpeedResetMs) {
    if (slot.m_bJumpHeld)
      WriteTraceIfEnabled(Trace(eTraceWarning), "GNSS receiver %d: positions start a new track after a gap",
                          d.GetKind());
    return startTrack();
  }
  const bool moved = slot.m_nMovedPositions > 0;
  if (moved) --slot.m_nMovedPositions;
  const double dt = std::max<DWORD>(sinceTrack, 1) / 1000.0;
  double reach = kTopSpeed * dt + kPositionScatter;
  // Up or down the antenna moves no further than the blade lifts and the body climbs or sinks on
  // its way across the ground.
  double liftTime = dt;
  C3DCoord expected = slot.m_trackPosition;
  if (slot.m_bJumpHeld) {
    // Where the machine would be at its last speed, give or take one epoch's largest move. Its
    // height stays where the track left it: the blade's lift, which the hold has stopped, is no
    // speed to carry on with.
    const C3DCoord travel = slot.m_trackVelocity * dt;
    expected = expected + C3DCoord{travel.x, travel.y, 0};
    liftTime = kNominalEpochMs / 1000.0;
    reach = kTopSpeed * liftTime + kPositionScatter;
  }
  const C3DCoord move = d.m_position - expected;
  const double across = std::hypot(move.x, move.y);
  const double distance = Length(move);
  const double verticalReach = kTopLiftSpeed * liftTime + kSteepestGrade * across + kPositionScatter;
  if (distance > reach || std::fabs(move.z) > verticalReach) {
    if (moved) {
      WriteTraceIfEnabled(Trace(eTraceInfo), "GNSS receiver %d: the machine's new place starts a new track",
                          d.GetKind());
      slot.m_nMovedPositions = 0;
      return startTrack();
    }
    if (!slot.m_bJumpHeld)
      WriteTraceIfEnabled(Trace(eTraceWarning),
                          "GNSS receiver %d: a position %.2f m from the last one (%.2f m up or down) after %u ms "
                          "cannot be a move of the machine: automatic control holds until the positions agree again",
                          d.GetKind(), distance, move.z, static_cast<unsigned>(sinceTrack));
    slot.m_bJumpHeld = true;
    if (!NewPlaceSettled(slot, d)) return false;
    // Nothing the operator did moved the machine there: the automatics that were engaged on the
    // old track end, and wait for the operator to engage them at the new place.
    WriteTraceIfEnabled(Trace(eTraceWarning),
                        "GNSS receiver %d: the positions have stayed at a new place for %u ms: a new track starts "
                        "there, and automatic control waits to be engaged again",
                        d.GetKind(), static_cast<unsigned>(kNewPlaceSettleMs));
    if (CControlsStateInterface* controls = manager.GetIOManager().GetControlsStateManager())
      controls->RequestDowngradeToInactive(GetCurrentTickCount(), "GNSS positions at a new place");
    manager.SetAutoState(manager.GetAutoControlsState(3));
    return startTrack();
  }
  if (slot.m_bJumpHeld)
    WriteTraceIfEnabled(Trace(eTraceInfo), "GNSS receiver %d: the positions agree with the track again", d.GetKind());
  slot.m_bJumpHeld = false;
  slot.m_bNewPlace = false;
  slot.m_trackVelocity = (d.m_position - slot.m_trackPosition) * (1.0 / dt);
  slot.m_trackPosition = d.m_position;
  slot.m_dwTrackTick = tick;
  return true;
}

bool CGNC_3D_System::NewPlaceSettled(CReceiverSlot& slot, const CGPSPositionData& d) {
  const DWORD tick = d.GetTimeStamp();
  const double dt = std::max<DWORD>(tick - slot.m_dwNewPlaceTick, 1) / 1000.0;
  const bool agrees =
      slot.m_bNewPlace && Length(d.m_position - slot.m_newPlacePosition) <= kTopSpeed * dt + kPositionScatter;
  if (!agrees) {
    slot.m_bNewPlace = true;
    slot.m_dwNewPlaceSince = tick;
  }
  slot.m_newPlacePosition = d.m_position;
  slot.m_dwNewPlaceTick = tick;
  return tick - slot.m_dwNewPlaceSince >= kNewPlaceSettleMs;
}

void CGNC_3D_System::StartNewTracks() {
  for (CReceiverSlot* slot : {&m_left, &m_right}) {
    slot->m_bTrack = false;
    slot->m_bJumpHeld = false;
    slot->m_bNewPlace = false;
    slot->m_nMovedPositions = kMovedPositions;
  }
  WriteTraceIfEnabled(Trace(eTraceInfo), "GNSS receivers: the machine was moved; positions start new tracks");
}

int CGNC_3D_System::CheckAccuracy(bool qualityAccepted) {
  const bool poor = !qualityAccepted || !HasValue(m_dHorizontalAccuracy) || !HasValue(m_dVerticalAccuracy) ||
                    m_dHorizontalAccuracy > m_dAccuracyLimit || m_dVerticalAccuracy > m_dAccuracyLimit;
  m_lowAccuracyFilter.Add(poor);
  m_bLastAccuracyCheckFailed = poor;
  if (!poor) return 1;
  return m_lowAccuracyFilter.Output() ? kExtendedLowAccuracy : 47;
}

int CGNC_3D_System::AutonomousCode(int type) const {
  const bool sbas = type == 7 && m_bAccuracyMode == 2 && m_bCoarseAllowsSBAS;
  return sbas || (type > 3 && type != 7) ? 46 : 45;
}

bool CGNC_3D_System::IsPositioningSilent(DWORD now) const {
  if (IsTotalStationMachine()) return now - m_dwTotalStationValidTick >= kSilentSensorMs;
  const bool leftSilent = now - m_left.m_dwLastValidTick >= kSilentSensorMs;
  const bool rightSilent = now - m_right.m_dwLastValidTick >= kSilentSensorMs;
  return leftSilent && (!m_bDualReceivers || rightSilent);
}

void CGNC_3D_System::CheckPositioningSilence(CGNCManagerBase& manager, DWORD now) {
  if (!m_bGuidanceShown || !IsPositioningSilent(now)) return;
  manager.SetSensorStatus(kPositioningIndex, kPositioningNoData);
  EndShownGuidance(manager);
}

void CGNC_3D_System::EvaluatePositioningStatus(CGNCManagerBase& manager) {
  const auto set = [&manager](int code) { manager.SetSensorStatus(kPositioningIndex, code); };
  const DWORD now = GetCurrentTickCount();

  // A sensor that has fallen silent must not keep showing its last good code.
  if (IsPositioningSilent(now)) {
    set(kPositioningNoData);
    return;
  }
  if (IsTotalStationMachine()) return;

  const CGPSPositionData& l = m_left.m_position;
  const CGPSPositionData& r = m_right.m_position;
  const int L = l.m_nQuality;
  const int R = r.m_nQuality;
  const bool bodyMounted = IsBodyMountedAntenna();
  const bool leftLocationRTKAccepted = l.m_dwBaseStationState == 1 && l.m_bBaseFlag != 0;

  if (l.m_dwBaseStationState != 0 && !bodyMounted) return set(37);
  if (l.m_dwBaseStationState != 0 && !leftLocationRTKAccepted) return set(38);
  if (m_bDualReceivers && r.m_dwBaseStationState != 0) return set(37);

  switch (L) {
    case 0: set(42); break;
    case 1:
      if (IsGNSSSystem()) return set(GetMastSensorType() != kSingleReceiverMastSensor && R != 1 ? 41 : 3);
      break;
    case 2: set(44); break;
    case 3: set(AutonomousCode(L)); break;
    case 4:
    case 5:
    case 6: set(CheckAccuracy(SupportsAutomaticControl(l, true))); break;
    case 7: set(m_bAccuracyMode == 2 && m_bCoarseAllowsSBAS ? CheckAccuracy() : AutonomousCode(L)); break;
    case 8:
      if (l.m_dwBaseStationState == 0) {
        LogOnce(g_bLeftFullRTKLogged, "A Left Full-RTK Receiver is giving LRTK Positions?!");
        return set(bodyMounted ? 38 : 37);
      }
      if (!leftLocationRTKAccepted) return set(38);
      set(CheckAccuracy());
      break;
    case 9: set(43); break;
    default: break;
  }

  if (!m_bDualReceivers) return;
  if (L != 1 && R != 1) {
    const DWORD leftTime = l.GetTimeStamp();
    const DWORD rightTime = r.GetTimeStamp();
    if (leftTime - m_dwLastPairedTime < kPairingWindowMs && rightTime - m_dwLastPairedTime < kPairingWindowMs) {
      const int e = m_bLastPairedEpoch;
      const int leftEpoch = Unwrap(l.m_bEpochCounter, m_bLastPairedEpoch);
      const int rightEpoch = Unwrap(r.m_bEpochCounter, m_bLastPairedEpoch);
      if (std::max(leftEpoch, rightEpoch) > e + 30) return set(leftEpoch <= rightEpoch ? 41 : 40);
      g_nMismatchCount = 0;
      g_nMismatchSide = 0;
    } else {
      const auto lead = static_cast<int32_t>(leftTime - rightTime);  // > 0: the left time is newer
      if (lead > static_cast<int32_t>(kReceiverLostMs) || -lead > static_cast<int32_t>(kReceiverLostMs)) {
        g_nMismatchCount = 0;
        g_nMismatchSide = 0;
        return set(lead > 0 ? 40 : 41);
      }
      if (g_nMismatchSide == 0) g_nMismatchSide = lead <= 0 ? 1 : 2;
      if (g_nMismatchCount < kMismatchLimit && ++g_nMismatchCount == kMismatchLimit)
        WriteTraceIfEnabled(Trace(eTraceWarning),
                            "The configured data rate of the different GPS receivers may be different, or very bad "
                            "CAN conditions exist.");
      return set(g_nMismatchSide == 1 ? 41 : 40);
    }
  }
  EvaluateRightReceiver(manager, L, R);
}

void CGNC_3D_System::EvaluateRightReceiver(CGNCManagerBase& manager, int left, int right) {
  const auto set = [&manager](int code) { manager.SetSensorStatus(kPositioningIndex, code); };
  switch (right) {
    case 0: set(42); break;
    case 1: set(left == 4 ? 48 : 40); break;
    case 2: set(44); break;
    case 3: set(45); break;
    case 4:
    case 5:
    case 6:
      if (!HasBladeCrossSlopeSensor() && left >= 3) manager.SetSensorStatus(kBladeSlopeIndex, 1);
      // A right position of a quality the accuracy mode does not accept reads as low accuracy.
      if (!SupportsAutomaticControl(m_right.m_position, false) &&
          manager.GetStatusPublisher().GetCurrent().GetSensorStatus(kPositioningIndex) == 1)
        set(47);
      break;
    case 8:
      LogOnce(g_bRightFullRTKLogged, "A Right Full-RTK Receiver is giving LRTK Positions?!");
      set(37);
      break;
    case 9: set(43); break;
    default: break;
  }
}

void CGNC_3D_System::ResetProcessWideState() {
  g_nMismatchCount = 0;
  g_nMismatchSide = 0;
  g_bLeftFullRTKLogged = false;
  g_bRightFullRTKLogged = false;
}

// ---- Total station ----

void CGNC_3D_System::OnTotalStationReading(CGNCManagerBase& manager, const CQYJSensorData& reading, uint32_t targetId) {
  static constexpr int kStateCodes[] = {3, 23, 24, 26, 27, 28, 30, 31, 32, 33, 34, 35, 36, 1};
  const int state = reading.m_nStatusCode;
  if (state < 0 || state >= static_cast<int>(std::size(kStateCodes))) return;
  const int code = kStateCodes[state];
  if (state == 12 || state == 13) {
    // As for the receivers: only a reading that gave a position is a start for the speed.
    const int last = m_lastTotalStationReading.m_nStatusCode;
    if (m_bTotalStationEverValid && (last == 12 || last == 13))
      UpdateSpeeds(m_lastTotalStationReading.m_sensor, reading.m_sensor,
                   reading.GetTimeStamp() - m_lastTotalStationReading.GetTimeStamp());
    else
      ResetSpeedFilters();
    m_bTotalStationEverValid = true;
    GNC::CSensorData3DPoint sample;
    sample.m_dTime = reading.GetTimeStamp() / 1000.0;
    sample.m_position = reading.m_sensor;
    GNC::CSensorDataHub<GNC::CSensorData3DPoint>::Publish(sample, targetId);
  }
  m_dwTotalStationValidTick = GetCurrentTickCount();
  m_lastTotalStationReading = reading;
  manager.SetSensorStatus(kPositioningIndex, code);
}

// ---- Travel direction ----

void CGNC_3D_System::OnMachineGear(int gear) {
  m_nLastGear = gear;
  if (gear == eMachineGearUnknown) {
    PublishGearDirection(m_nTravelDirectionId, kNone, GNC::eGearUnknown);
    if (m_bTravelDirectionAnnounced || !m_bDirectionInitialised) PublishUIEvent(21);
    m_bTravelDirectionAnnounced = false;
    m_bDirectionInitialised = true;
    return;
  }
  if (gear != 0 && gear != 6) {
    if (gear >= 1) {
      SetTravelDirection(eTravelForward);
      PublishGearDirection(m_nTravelDirectionId, kNone, GNC::eGearForwards);
    } else {
      SetTravelDirection(eTravelReverse);
      PublishGearDirection(m_nTravelDirectionId, kNone, GNC::eGearReverse);
    }
  }
  if (!m_bTravelDirectionAnnounced || !m_bDirectionInitialised) PublishUIEvent(20);
  m_bTravelDirectionAnnounced = true;
  m_bDirectionInitialised = true;
}

void CGNC_3D_System::SetTravelDirection(int32_t direction) {
  if (direction == m_nTravelDirection) return;
  PublishUIEvent(direction == eTravelForward ? 17 : direction == eTravelReverse ? 18 : 19);
  m_nTravelDirection = direction;
}

void CGNC_3D_System::OnUIEvent(unsigned event) {
  if (event != 22 && event != 23) return;
  const bool forwards = event == 22;
  PublishGearDirection(m_nTravelDirectionId, 0.0, forwards ? GNC::eGearForceForwards : GNC::eGearForceReverse);
  const int32_t direction = forwards ? eTravelForward : eTravelReverse;
  if (m_nTravelDirection != direction) {
    PublishUIEvent(forwards ? 17 : 18);
    m_nTravelDirection = direction;
  }
}

void CGNC_3D_System::OnConfigurationChange(unsigned value) {
  if (value == 40) ReadAccuracySettings();
}

// ---- The offline design ----

void CGNC_3D_System::OnDesignPlane(const CDesignPlaneParameters& plane) {
  if (!m_pOfflineDesign) return;
  C3DCoord normal = plane.m_normal;
  // A zero or non-finite normal gives no plane to steer to: the plane before it ages out instead.
  const bool finite = std::isfinite(normal.x) && std::isfinite(normal.y) && std::isfinite(normal.z) &&
                      HasValue(normal.x) && HasValue(normal.y) && HasValue(normal.z);
  if (!finite || Length(normal) == 0.0) return;
  if (normal.z < 0) normal = normal * -1.0;
  m_pOfflineDesign->SetPlane(plane.m_point, normal);
  m_dwPlaneTick = GetCurrentTickCount();
  m_bPlaneSet = true;
}

void CGNC_3D_System::AgeDesignPlane(DWORD now) {
  if (!m_bPlaneSet || now - m_dwPlaneTick < kPlaneMaxAgeMs) return;
  m_bPlaneSet = false;
  if (m_pOfflineDesign) m_pOfflineDesign->SetPlane(GetInvalidCoord(), {0, 0, 0});
}

// ---- Screens ----

void CGNC_3D_System::RunControlCycle(DWORD now) {
  AgeDesignPlane(now);
  if (HasSubscribers<CGPSInfo>() && m_gpsInfoLimiter.IsDue(now))
    if (std::shared_ptr<CGPSInfo> info = CreateGPSInfo()) (new CMessage<CGPSInfo>(std::move(info)))->Publish();
  if (HasSubscribers<CGPSDiagnosticInfo>() && m_gpsDiagnosticsLimiter.IsDue(now))
    if (std::shared_ptr<CGPSDiagnosticInfo> info = CreateGPSDiagnosticInfo())
      (new CMessage<CGPSDiagnosticInfo>(std::move(info)))->Publish();
}

std::shared_ptr<CGPSInfo> CGNC_3D_System::CreateGPSInfo() {
  std::shared_ptr<CGPSInfo> info;
  try {
    info = MakePooled<CGPSInfo>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  info->m_dwTimeStamp = GetCurrentTickCount();
  if (m_left.m_diagnostics.GetStatus() == eSensorDataValid) {
    info->m_nFirstDiagnosticsValue = static_cast<int16_t>(m_left.m_diagnostics.m_wSecondValue);
    info->m_bFirstDiagnosticsByte = m_left.m_diagnostics.m_bSatellitesUsed;
    if (m_left.m_position.GetStatus() == eSensorDataValid) {
      info->m_wFirstHorizontalPrecision = m_left.m_position.m_wErrorEstimate1;
      info->m_wFirstVerticalPrecision = m_left.m_position.m_wErrorEstimate2;
    }
  }
  if (m_right.m_diagnostics.GetStatus() == eSensorDataValid) {
    info->m_nSecondDiagnosticsValue = static_cast<int16_t>(m_right.m_diagnostics.m_wSecondValue);
    info->m_bSecondDiagnosticsByte = m_right.m_diagnostics.m_bSatellitesUsed;
    if (m_right.m_position.GetStatus() == eSensorDataValid) {
      info->m_wSecondHorizontalPrecision = m_right.m_position.m_wErrorEstimate1;
      info->m_wSecondVerticalPrecision = m_right.m_position.m_wErrorEstimate2;
    }
  }
  return info;
}

std::shared_ptr<CGPSDiagnosticInfo> CGNC_3D_System::CreateGPSDiagnosticInfo() {
  std::shared_ptr<CGPSDiagnosticInfo> info;
  try {
    info = MakePooled<CGPSDiagnosticInfo>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  info->m_pFirstDiagnostics = CGPSDiagnosticInfo::CopyOf(&m_left.m_diagnostics);
  info->m_pSecondDiagnostics = CGPSDiagnosticInfo::CopyOf(&m_right.m_diagnostics);
  info->m_pFirstDataLink = CGPSDiagnosticInfo::CopyOf(&m_left.m_dataLink);
  info->m_pSecondDataLink = CGPSDiagnosticInfo::CopyOf(&m_right.m_dataLink);
  const auto type = [](const CGPSPositionData& p) { return p.GetStatus() == eSensorDataValid ? p.m_nQuality : 1; };
  info->m_nFirstPositionType = type(m_left.m_position);
  info->m_nSecondPositionType = type(m_right.m_position);
  return info;
}
