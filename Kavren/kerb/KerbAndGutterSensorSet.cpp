/*
 * Turns tilt, gyro, compass and total-station readings into a machine solution and heading for a
 * kerb-laying machine. Device handlers call in through sinks; a reading that is new is
 * range-checked, stored for diagnostics and passed to the state object in m_pState, which does the
 * solving. Total-station samples also trigger ProcessPosition, but they are dropped while the
 * measure-up made from the settings is invalid. The states move from waiting for start, through
 * calculating orientation, to running, and fall back to waiting on failure. The yaw filter and
 * track-heading estimator belong to the set, not to a state, so they outlast a change of state.
 */
#include "Kavren/kerb/KerbAndGutterSensorSet.h"

#include <cmath>
#include <initializer_list>

#include "Kavren/devices/FerncrestLink.h"
#include "Kavren/devices/HeadingCompassHandlers.h"
#include "Kavren/io/DiagnosticMessage.h"
#include "Kavren/kerb/CalibrateGrunoRequest.h"
#include "Kavren/kerb/CalibrationMeasureupSolver.h"
#include "Kavren/kerb/KerbAndGutterControlSystemInterface.h"
#include "Kavren/kerb/OrientationKalmanFilter.h"
#include "Kavren/kerb/SiteNetworkProxyLibrary.h"
#include "Kavren/kerb/TargetCentre.h"
#include "Kavren/kerb/TrackHeadingEstimator.h"
#include "Kavren/messages/CalibrationMeasureupSolution.h"
#include "Kavren/messages/DimensionsStatus.h"
#include "Kavren/messages/NavigationParameters.h"
#include "Kavren/messages/RestartPositioning.h"
#include "Kavren/messages/SwitchedTarget.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/settings/Mold.h"
#include "Kavren/settings/PavingKeys.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/framework/IOManagerHeartbeat.h"
#include "devices/framework/Request.h"
#include "devices/heading/J1939GrunoDeviceHandler.h"
#include "devices/sensors/TypicalSensorData.h"
#include "devices/totalstation/LurdoDeviceHandler.h"
#include "devices/totalstation/QXJOnFernCrestAgent.h"
#include "devices/totalstation/TamsoBabbleAgent.h"
#include "devices/totalstation/TamsoDeviceHandler.h"
#include "devices/totalstation/TamsoRadioDeviceHandler.h"

namespace kavren {

using namespace CKerbAndGutterSensorSetStates;

namespace {

using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

TraceHandle Level(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

// Missing readings travel through this code as 1e308, which is finite, so a finiteness test alone
// would let them pass. The 1e300 limit catches that marker, and isfinite catches NaN and
// infinities.
bool IsPresent(double value) { return std::isfinite(value) && std::fabs(value) < 1e300; }

// Gives the unit vector from bottom to top: (0,0,0) to (0,0,2) yields (0,0,1). Points closer than
// 1e-9 return the raw difference, which avoids a division by zero but is not of unit length.
C3DCoord Direction(const C3DCoord& bottom, const C3DCoord& top) {
  C3DCoord d = top - bottom;
  const double length = Length(d);
  return length > 1e-9 ? d * (1.0 / length) : d;
}

// May return null, so the callers test the pointer, and also that the solution has a frame, before
// reading frame 0.
std::shared_ptr<const C3DSolution> RecentSolution() {
  return KeepLatestMessage::GetLatest<C3DSolution>::Get(CKerbAndGutterSensorSet::kRecentSolutionMs);
}

constexpr double kEpochRate = 10.0;  // Hz

constexpr unsigned kAnyInstance = ~0u;
constexpr int32_t kCompassKind = 89;
constexpr int32_t kRadioEcuKind = 52;
constexpr int32_t kOptional = 2;
constexpr const char* kDeviceKeyPrefix = "Machine.Paver.CurbMachine.DeviceHandler.";

// The common part of several handlers' connection records: no software version is required, and
// the device is entered with kOptional.
CDeviceHandlerConnectionInfo Record(int32_t kind, BYTE address, const std::string& name) {
  return CDeviceHandlerConnectionInfo(kind, CSoftwareVersionPair::NoRequirement(), address, name, kOptional, false, 0);
}

// The dual-axis tilt sensor with gyros on the machine body.
J1939_NAME TiltSensorName() {
  J1939::NameFields fields;
  fields.manufacturerCode = 139;
  fields.industryGroup = 3;
  fields.function = 0x86;
  return J1939::MakeName(fields);
}

// Differs from the tilt sensor's name in its function code and in the arbitrary-address bit, which
// in J1939 says that the unit may claim another address when its own is contested.
J1939_NAME RadioEcuName() {
  J1939::NameFields fields;
  fields.manufacturerCode = 139;
  fields.industryGroup = 3;
  fields.function = 0x81;
  fields.arbitraryAddressCapable = true;
  return J1939::MakeName(fields);
}
constexpr double kTargetSearchFactor = 1.1;
// The total station's two search settings on this machine, metres.
constexpr double kSearchRadius = 3.0;
constexpr double kSearchLimit = 1.0;

}  // namespace

// Order matters here: filters and converters are set up from the settings first, then the
// measure-up and the estimators, and last the state, which is handed a reference to this set and
// may use them.
CKerbAndGutterSensorSet::CKerbAndGutterSensorSet(std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack,
                                                 CPositionProcessingHandler* handler)
    : C3DSensorSet(handler), m_pStack(std::move(stack)), m_strProgramFolder(GetProgramFolder()) {
  CPavingKeys& k = GetPavingKeys();
  m_byTargetProjectionType = k.YawTargetProjectionType.Get();
  m_pMeasureup = std::make_shared<CCalibrationMeasureupSolution>();
  // Set one period back so that the first heartbeat with a later tick reaches the state at once
  // instead of waiting out a full period.
  m_dwLastHeartbeat = GetCurrentTickCount() - kHeartbeatPeriodMs;
  InitialiseLowPassFilter(&m_speedFilter, k.YawSpeedFilterCutoffForTextItem.GetValue(), kEpochRate);
  // Tilt and gyro converters are given the same orientation and upside-down flag. They must agree,
  // or an angle and its rate would refer to different machine axes.
  const EDualAxisSensorOrientation orientation = ResolveMountingOrientation(
      k.KerbMountingOrientation.GetValue(), k.KerbMachineModel.GetValue(), k.KerbMoldSide.Get());
  const bool upsideDown = k.KerbMountedUpsideDown.Get();
  m_tiltConverter = CDualAxisOrientationConverter(orientation, upsideDown);
  m_gyroConverter = CGyroOrientationConverter(orientation, upsideDown);
  // The null points are subtracted from each tilt reading that is present. A successful
  // calibration replaces these two members.
  m_dPitchNull = k.KerbGrunoPitchNullPoint.GetValue();
  m_dCrossSlopeNull = k.KerbGrunoCrossSlopeNullPoint.GetValue();
  // Stays null when cross slope is disabled, so users of this filter have to test it first.
  if (k.XslopeEnable.Get())
    m_pCrossSlopeFilter = std::make_unique<C3x3OrientationKalmanFilter>(
        k.XslopeAngleProcessVariance.GetValue(), k.XslopeAngularRateProcessVariance.GetValue(),
        k.XslopeBiasProcessVariance.GetValue(), k.XslopeAngularRateMeasurementVariance.GetValue());

  // Subscriptions made here need a matching line in the destructor, as the bus is given a bare
  // pointer to this set.
  SubscribeToMessage<CIOManagerHeartbeat>(this);
  SubscribeToMessage<CRequest>(this);
  SubscribeToMessage<CRequestUpdate>(this);
  SubscribeToMessage<CDeviceHandlerConnectionInfo>(this);
  SubscribeToMessage<CRestartPositioning>(this);
  SubscribeToMessage<CConfigurationChange>(this);
  SubscribeToMessage<CUIEvent>(this);

  RecalculateMeasureupSolution();
  // With no mould stored, the recalculation returns before it builds the estimators. This covers
  // that case, since later code uses m_pYawFilter and m_pTrackHeading without a null test.
  if (!m_pYawFilter) RestartOrientationEstimator();
  m_pState = std::make_shared<CPositioningWaitForStartState>(*this);
  WriteTraceIfEnabled(Level(eTraceInfo), "KGState: waiting for start");
  SetRequiredSensors({kTiltSensorKind, kTotalStationKind});
  (new CMessage<CConfigurationChange>(MakePooled<CConfigurationChange>(
       CConfigurationChange{static_cast<EConfigurationChange>(kRebuildControllerChannels), 0u})))
      ->Publish();
}

// Tears down in stages: first the sources of calls into this set, then the state, which refers
// back to the set, and last the handlers and agents.
CKerbAndGutterSensorSet::~CKerbAndGutterSensorSet() {
  *m_pAlive = false;
  // The callback captures a bare this pointer, and the station is shared and may be held
  // elsewhere, so it has to be detached before the set goes away.
  if (m_pTotalStation) m_pTotalStation->SetDataCallback(nullptr);
  UnsubscribeFromMessage<CIOManagerHeartbeat>(this);
  UnsubscribeFromMessage<CRequest>(this);
  UnsubscribeFromMessage<CRequestUpdate>(this);
  UnsubscribeFromMessage<CDeviceHandlerConnectionInfo>(this);
  UnsubscribeFromMessage<CRestartPositioning>(this);
  UnsubscribeFromMessage<CConfigurationChange>(this);
  UnsubscribeFromMessage<CUIEvent>(this);
  LeaveProxyThread();
  m_pState.reset();
  // The handlers sit on the control-box stack: they go, the newest first, before the set lets
  // go of the stack.
  m_pRadioEcuLink.reset();
  m_pRadio.reset();
  // The station was given raw pointers to both agents, so they are withdrawn before the agents are
  // released.
  if (m_pTotalStation) m_pTotalStation->SetAgents(nullptr, nullptr);
  m_pLinkAgent.reset();
  m_pSiteNetworkAgent.reset();
  m_pFrontTarget.reset();
  m_pRearTarget.reset();
  m_pCompass.reset();
  m_pTiltSensor.reset();
  while (!m_vecSensors.empty()) m_vecSensors.pop_back();
  m_pTotalStation.reset();
}

// A null station is accepted: it clears the member and adds no sensor. Otherwise the callback is
// in place before the station joins the sensor list.
void CKerbAndGutterSensorSet::SetTotalStation(std::shared_ptr<CTamsoDeviceHandler> totalStation) {
  m_pTotalStation = std::move(totalStation);
  if (!m_pTotalStation) return;
  m_pTotalStation->SetDataCallback([this](const CQYJSensorData& data) { OnTotalStationData(data); });
  AddSensor(m_pTotalStation);
}

// Builds the handlers and registers them as sensors. Without a control-box stack the total station
// is the single handler made; the tilt sensor, compass, targets, link agents and radios all need
// the stack. The order of the AddSensor calls also fixes the order of release, because the
// destructor empties the list from its end.
void CKerbAndGutterSensorSet::CreateDeviceHandlers(bool threeDTraining) {
  CPavingKeys& k = GetPavingKeys();
  // The handlers are shared objects, so their sinks check this weak pointer before they touch the
  // set.
  std::weak_ptr<bool> alive = m_pAlive;
  if (m_pStack) {
    CJ1939_ControlBoxHandlerStack& stack = *m_pStack;
    // The handler's settings are the paving angle-sensor keys (whose reporting rate has no unit
    // suffix), so no second set of keys appears in the settings file.
    CGrunoSettingsKeys tiltKeys;
    {
      store::CAppSettings& store = store::GetAppSettings();
      const CAngleSensorHandlerKeys& paving = k.KerbAngleSensorHandler;
      tiltKeys.m_reportingRateMs.Initialise(store, paving.RequiredReportingRate.GetName(),
                                            store::MakeIntegerKeyAttributes(100, 5, 100));
      tiltKeys.m_filterCutoff.Initialise(store, paving.GrunoAntiAliasFilterCutoffFrequency.GetName(),
                                         store::MakeKeyAttributes(0.96, 0.01, 655.34, 0.01, 655.34));
      tiltKeys.m_filterPoles.Initialise(store, paving.GrunoAntiAliasFilterNumberPoles.GetName(),
                                        store::MakeIntegerKeyAttributes(2, 0, 4));
      tiltKeys.m_useDualAxisMode.Initialise(store, paving.UseDualAxisMode.GetName(),
                                            store::MakeIntegerKeyAttributes(1, 0, 1));
    }
    // Two sinks are passed: the first receives gyro rates, the second the dual-channel tilt. Both
    // go through a converter before the data reaches the common reading code.
    m_pTiltSensor = std::make_shared<CJ1939GrunoDeviceHandler>(
        Record(kTiltSensorKind, 0xFF, "KV79x"), stack, TiltSensorName(), kAnyInstance, nullptr, tiltKeys,
        [this, alive](const CGrunoGyroData& data) {
          if (!alive.expired()) OnGyroSensorData(data);
        },
        false,
        [this, alive](const CGrunoDualChannelData& data) {
          if (!alive.expired()) OnTiltSensorData(data);
        },
        false);
    AddSensor(m_pTiltSensor);

    auto compassSink = [this, alive](const CTypicalSensorData& data) {
      if (!alive.expired()) OnCompassSensorData(data);
    };
    // The port setting also selects the type of compass. Empty or "CAN1:" gives the NMEA 2000
    // handler on the shared stack; another name, such as "COM3:", gives the handler that takes a
    // port name. Both feed the same sink, so the rest of the code does not see the difference.
    std::string port = k.YawCompassSerialPort.GetValue();
    if (port.empty()) port = "CAN1:";
    if (port == "CAN1:")
      m_pCompass =
          std::make_shared<CNMEA2000CompassDeviceHandler>(stack, compass::MakeJ1939Name(4, 160, 139, 40, true, 0),
                                                          compassSink, false, Record(kCompassKind, 0xFF, "QWK613"));
    else
      m_pCompass =
          std::make_shared<CBelvonDeviceHandler>(compassSink, false, Record(kCompassKind, 0xFF, "QWK613"), port);
    AddSensor(m_pCompass);

    const std::string prefix = kDeviceKeyPrefix;
    // Rear and front targets use the same device kind and default address. The key prefix is what
    // keeps their settings apart, so the two prefixes must stay different.
    m_pRearTarget = std::make_shared<CLurdoDeviceHandler>(
        stack, kAnyInstance, Record(CLurdoDeviceHandler::kSystemDevice, CLurdoDeviceHandler::kDefaultAddress, "NK255"),
        prefix + "RearNK255.");
    m_pFrontTarget = std::make_shared<CLurdoDeviceHandler>(
        stack, kAnyInstance, Record(CLurdoDeviceHandler::kSystemDevice, CLurdoDeviceHandler::kDefaultAddress, "NK255"),
        prefix + "FrontNK255.");
    AddSensor(m_pRearTarget);
    AddSensor(m_pFrontTarget);
  }

  SetTotalStation(std::make_shared<CTamsoDeviceHandler>(CTamsoDeviceHandler::MakeConnectionInfo(kOptional)));
  m_pTotalStation->SetSearchSettings(kSearchRadius, kSearchLimit);
  // The station starts out with the rear target's ID. SwitchTarget later passes the ID key of
  // whichever target is wanted.
  if (m_pRearTarget) m_pTotalStation->SetTargetIdKey(&m_pRearTarget->GetTargetIdKey());
  if (!m_pStack) return;

  CJ1939_ControlBoxHandlerStack& stack = *m_pStack;
  // Both agents receive a raw pointer to the station, so the station must exist before this point.
  m_pSiteNetworkAgent = std::make_shared<CQXJOnQYXAgent>(m_pTotalStation.get(), "QXJOnQYXAgent");
  m_pLinkAgent = std::make_shared<CQXJOnFernCrestAgent>(stack, m_pTotalStation.get(),
                                                        CQXJOnFernCrestAgent::MakeConnectionInfo(kOptional));
  AddSensor(m_pLinkAgent);
  // The site-network agent is created in either case, but the station is told of it just when the
  // proxy library is found in the program folder; otherwise it gets null in that place.
  m_pTotalStation->SetAgents(m_pLinkAgent.get(),
                             HasSiteNetworkProxyLibrary(m_strProgramFolder) ? m_pSiteNetworkAgent.get() : nullptr);

  m_pRadio = std::make_shared<CTamsoRadioDeviceHandler>(
      stack, CTamsoRadioDeviceHandler::MakeConnectionInfo(kOptional, "ZUJ8735"),
      CTamsoRadioDeviceHandler::MakeNameTemplate(), 1u,
      CTamsoRadioDeviceHandler::MakeQWKSettings(k.TamsoRadioChannel.Get(), k.TamsoRadioNetworkID.Get()), false);
  ConnectTamsoRadio(*m_pRadio, *m_pTotalStation);
  // The site-network agent takes the first link the radio reports.
  std::weak_ptr<CTamsoBabbleAgent> siteAgent = m_pSiteNetworkAgent;
  // The agent is captured weakly, so the radio does not keep it alive and the hook does nothing
  // once the agent is gone. The HasLink test leaves an established link alone when further links
  // are reported.
  m_pRadio->SetBabbleLinkHook([siteAgent](int a, int b, void* link) {
    if (std::shared_ptr<CTamsoBabbleAgent> agent = siteAgent.lock(); agent && !agent->HasLink())
      agent->Connect(a, b, link);
  });
  AddSensor(m_pRadio);

  // The solution is fetched through a callback with an age limit at the time it is wanted. The
  // callback captures nothing, so it does not depend on the lifetime of this set.
  m_pRadioEcuLink = std::make_shared<CKavrenFerncrestDeviceHandler>(
      Record(kRadioEcuKind, 0xFF, "Ferncrest"), stack, RadioEcuName(), kAnyInstance, nullptr,
      [](DWORD maxAgeMs) { return KeepLatestMessage::GetLatest<C3DSolution>::Get(maxAgeMs); }, threeDTraining);
  AddSensor(m_pRadioEcuLink);
}

void CKerbAndGutterSensorSet::OnTiltSensorData(const CGrunoDualChannelData& data) {
  // Both outputs start at the absent marker, so an angle that Convert leaves unset is later
  // treated as missing rather than as zero, which would mean level.
  double pitch = 1e308;
  double crossSlope = 1e308;
  m_tiltConverter.Convert(data.m_dChannelA, data.m_dChannelB, pitch, crossSlope);
  OnTiltData(pitch, crossSlope, data.GetTimeStamp());
}

void CKerbAndGutterSensorSet::OnGyroSensorData(const CGrunoGyroData& data) {
  double pitchRate = 1e308;
  double crossSlopeRate = 1e308;
  double yawRate = 1e308;
  m_gyroConverter.Convert(data.m_dPitchRate, data.m_dRollRate, data.m_dYawRate, pitchRate, crossSlopeRate, yawRate);
  OnGyroData(pitchRate, crossSlopeRate, yawRate, data.GetTimeStamp());
}

void CKerbAndGutterSensorSet::OnCompassSensorData(const CTypicalSensorData& data) {
  OnCompassData(data.m_dValue, data.GetTimeStamp());
}

void CKerbAndGutterSensorSet::SetTrackedMastDirection(const C3DCoord& direction) {
  if (m_pTotalStation) m_pTotalStation->SetMastUnitVector(direction);
}

// ---- readings ----

void CKerbAndGutterSensorSet::OnTiltData(double pitch, double crossSlope, DWORD time) {
  // A repeated reading must not renew the freshness tick, nor count twice among the calibration
  // samples.
  if (m_lastTilt.Repeats({time, {pitch, crossSlope, 0}})) return;
  // The two angles are judged separately: one out of range is marked absent while the other is
  // still used. The marked angle goes on to the state, which in this way learns that it is
  // missing.
  for (double* angle : {&pitch, &crossSlope}) {
    if (IsPresent(*angle) && std::fabs(*angle) > kMaxTiltRadians) {
      WriteTraceIfEnabled(Level(eTraceInfo), "Tilt out of range: %g rad", *angle);
      *angle = 1e308;
    }
  }
  // Both angles are needed to renew freshness. A sensor that delivers one of them goes stale after
  // kTiltStaleMs.
  if (IsPresent(pitch) && IsPresent(crossSlope)) {
    m_dwLastTiltTick = GetCurrentTickCount();
    m_bTiltSeen = true;
  }
  m_bDiagnosticsChanged = true;
  // Set even when both angles are absent: it records that the sensor is reporting, and it decides
  // whether a calibration request can start. OnSensorStatus clears it when the sensor has no data.
  m_bTiltDataPresent = true;
  // Samples are taken before the null points are subtracted. Taken afterwards, the mean would
  // already contain the old null point and the new one would come out wrong.
  if (m_pCalibrationRequest) {
    if (IsPresent(pitch)) m_calibrationPitch.AddMeasurement(pitch);
    if (IsPresent(crossSlope)) m_calibrationCrossSlope.AddMeasurement(crossSlope);
    // A setting of zero or less is raised to 1, so that the equality test below can be met by the
    // first sample.
    const DWORD needed = static_cast<DWORD>(std::max(1, GetPavingKeys().KerbCalibrationTriggerSampleCount.Get()));
    // The larger of the two counts ends the calibration, so an angle that keeps dropping out
    // cannot hold it up. With 50 needed, 50 pitch and 30 cross-slope samples finish it, and both
    // sets are judged as they stand.
    if (std::max(m_calibrationPitch.m_dwCount, m_calibrationCrossSlope.m_dwCount) == needed) CompleteTiltCalibration();
  }
  // A calibration completed just above already applies to this reading. With a null point of
  // 0.010, a pitch of 0.030 becomes 0.020; an absent angle is left as the marker.
  if (IsPresent(pitch)) pitch -= m_dPitchNull;
  if (IsPresent(crossSlope)) crossSlope -= m_dCrossSlopeNull;
  // Diagnostics slots go by position: 0 cross slope, 1 pitch, 2 yaw rate, 3 cross-slope rate, 4
  // pitch rate, 9 compass heading. Cross slope comes before pitch here, the reverse of the
  // parameter order.
  m_diagnostics.m_aEntries[0] = {crossSlope, time};
  m_diagnostics.m_aEntries[1] = {pitch, time};
  m_pState->OnCrossSlope(crossSlope);
  m_pState->OnPitch(pitch);
}

void CKerbAndGutterSensorSet::OnGyroData(double pitchRate, double crossSlopeRate, double yawRate, DWORD time) {
  if (m_lastGyro.Repeats({time, {pitchRate, crossSlopeRate, yawRate}})) return;
  // The order is pitch, cross slope, yaw; UpdateYawWithCompass reads the yaw rate back from index
  // 2.
  m_adGyroRates[0] = pitchRate;
  m_adGyroRates[1] = crossSlopeRate;
  m_adGyroRates[2] = yawRate;
  // Just the yaw rate governs gyro freshness, as that is the rate fed to the yaw filter.
  if (IsPresent(yawRate)) {
    m_dwLastYawRateTick = GetCurrentTickCount();
    m_bYawRateSeen = true;
  }
  m_diagnostics.m_aEntries[2] = {yawRate, time};
  m_diagnostics.m_aEntries[3] = {crossSlopeRate, time};
  m_diagnostics.m_aEntries[4] = {pitchRate, time};
  m_pState->OnGyroRates(pitchRate, crossSlopeRate, yawRate);
  m_bDiagnosticsChanged = true;
}

void CKerbAndGutterSensorSet::OnCompassData(double heading, DWORD time) {
  if (m_lastCompass.Repeats({time, {heading, 0, 0}})) return;
  // A heading out of range becomes absent but is still recorded and passed to the state. It does
  // not renew the freshness tick, so a compass stuck out of range goes stale.
  if (IsPresent(heading) && std::fabs(heading) > kMaxCompassHeadingRadians) {
    WriteTraceIfEnabled(Level(eTraceInfo), "Compass heading out of range: %g rad", heading);
    heading = 1e308;
  }
  m_diagnostics.m_aEntries[9] = {heading, time};
  if (IsPresent(heading)) {
    m_dwLastCompassTick = GetCurrentTickCount();
    m_bCompassSeen = true;
  }
  m_pState->OnCompassHeading(heading);
  m_bDiagnosticsChanged = true;
}

// The flag covers the time before the first reading, when the stored tick means nothing. The
// unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFFF0 to 0x10 is 32 ms.
bool CKerbAndGutterSensorSet::IsYawRateFresh() const {
  return m_bYawRateSeen && GetCurrentTickCount() - m_dwLastYawRateTick <= kGyroStaleMs;
}

bool CKerbAndGutterSensorSet::IsCompassFresh() const {
  return m_bCompassSeen && GetCurrentTickCount() - m_dwLastCompassTick <= kCompassStaleMs;
}

// The tick behind this test is renewed by readings that hold both angles.
bool CKerbAndGutterSensorSet::IsTiltFresh() const {
  return m_bTiltSeen && GetCurrentTickCount() - m_dwLastTiltTick <= kTiltStaleMs;
}

void CKerbAndGutterSensorSet::OnTotalStationData(const CQYJSensorData& data) {
  // The instrument's last sample again measures nothing: a station that goes on repeating it is
  // as good as silent.
  if (m_lastSample.Repeats({data.m_dwMeasurementTime, data.m_target, data.m_sensor})) {
    // Traced at the first repeat of a run; the flag keeps the following repeats from filling the
    // trace, and a new sample clears it.
    if (!m_bSampleRepeating) WriteTraceIfEnabled(Level(eTraceInfo), "Total station sample repeated: no new sample");
    m_bSampleRepeating = true;
    return;
  }
  m_bSampleRepeating = false;
  // While waiting for start, a sample with status 5 or 6 rebuilds the waiting state and is not
  // processed further. In the other states such a sample goes on like the rest.
  if ((data.GetStatus() == 5 || data.GetStatus() == 6) &&
      dynamic_cast<CPositioningWaitForStartState*>(m_pState.get())) {
    Replace<CPositioningWaitForStartState>();
    return;
  }
  // Without valid dimensions the sample cannot be related to the machine, so neither the state nor
  // ProcessPosition sees it.
  if (!m_bDimensionsValid) return;
  // The state has to take in the sample before ProcessPosition runs, so that the processing works
  // with the new measurement and not the previous one.
  m_pState->OnTotalStationData(data);
  ProcessPosition();
}

// ---- messages ----

void CKerbAndGutterSensorSet::ProcessMessage(std::shared_ptr<const CIOManagerHeartbeat> payload) {
  if (!payload) return;
  // At most one heartbeat a second reaches the state.
  if (payload->m_dwTick - m_dwLastHeartbeat <= kHeartbeatPeriodMs) return;
  // Moved on by forwarded heartbeats alone, so the period runs from one forwarded beat to the
  // next. With a period of 1000 and beats 400 ms apart, those at 400 and 800 are dropped and the
  // one at 1200 passes.
  m_dwLastHeartbeat = payload->m_dwTick;
  m_pState->OnHeartbeat(payload->m_dwTick);
}

// Starts a tilt calibration; the samples are then collected in OnTiltData. A second request during
// a calibration is ignored and gets no answer.
void CKerbAndGutterSensorSet::ProcessMessage(std::shared_ptr<const CRequest> payload) {
  if (!payload || payload->GetType() != kCalibrateTiltRequest || m_pCalibrationRequest) return;
  // Stored before the check for tilt data, because the abort answers the stored request and would
  // send nothing without it.
  m_pCalibrationRequest = payload;
  m_calibrationPitch.Reset();
  m_calibrationCrossSlope.Reset();
  // With no tilt data arriving the sample count would not grow and the requester would wait
  // without an answer, so the request is aborted at once.
  if (!m_bTiltDataPresent) {
    AbortTiltCalibration();
    return;
  }
  WriteTraceIfEnabled(Level(eTraceInfo), "Calibrating the KV795 tilt sensor");
}

// Cancels the running calibration with status 2. The update must point to the very request object
// being served and be of kind 0; others are ignored, and the null points in use stay.
void CKerbAndGutterSensorSet::ProcessMessage(std::shared_ptr<const CRequestUpdate> payload) {
  if (!payload || !m_pCalibrationRequest || payload->m_pRequest != m_pCalibrationRequest || payload->m_lUpdateKind != 0)
    return;
  RespondToCalibration(2, 1e308, 1e308);
}

void CKerbAndGutterSensorSet::ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> payload) {
  if (!payload || payload->m_nSystemDevice != kTotalStationKind) return;
  // The target lost is told by the record's status code: its status text is translated.
  if (payload->m_nConnectionState == 3 && payload->m_awFurtherValues[0] == kTargetLostStatusCode) {
    // A lost target is announced as a request and the current state stays. Connection state 5,
    // below, is what sends the set back to waiting for start.
    PublishRequest(new CRequest(kTargetLostRequest, 0, 0));
  } else if (payload->m_nConnectionState == 5) {
    EnterWaitingForStart();
  }
}

void CKerbAndGutterSensorSet::ProcessMessage(std::shared_ptr<const CRestartPositioning> payload) {
  if (!payload) return;
  WriteTraceIfEnabled(Level(eTraceInfo), "Restarting Orientation Estimator");
  // The rebuilt estimators hold no heading. If a yaw has been estimated before, it seeds both of
  // them and work goes on in the current state; otherwise the orientation must be calculated anew.
  RestartOrientationEstimator();
  if (IsPresent(m_dLastYaw)) {
    m_pTrackHeading->Reset(m_dLastYaw);
    m_pYawFilter->Reset(m_dLastYaw, 0, 1e308, 1e308);
  } else {
    EnterCalculatingOrientation();
  }
}

void CKerbAndGutterSensorSet::ProcessMessage(std::shared_ptr<const CConfigurationChange> payload) {
  if (payload && static_cast<unsigned>(payload->GetEvent()) == kRecalculateMeasureup) RecalculateMeasureupSolution();
}

void CKerbAndGutterSensorSet::ProcessMessage(std::shared_ptr<const CUIEvent> payload) {
  if (payload && static_cast<unsigned>(payload->GetEvent()) == kCalculateOrientationEvent)
    EnterCalculatingOrientation();
}

// ---- epoch ----

bool CKerbAndGutterSensorSet::CalculateSolution(C3DSolution& solution) {
  // With invalid dimensions it returns false and leaves the caller's solution untouched.
  if (!m_bDimensionsValid) return false;
  // One frame is made for the state to fill; the yaw code later reads frame 0 of the recent
  // solution.
  solution.m_frames.resize(1);
  // The state may be replaced inside its own solve; keep it alive until the call returns.
  std::shared_ptr<CPositioningState> state = m_pState;
  return state->CalculateSolution(solution);
}

// The sensor readings go out just when something changed since the last call, while the state's
// own diagnostics are published on each call.
void CKerbAndGutterSensorSet::PublishSensorDiagnostics(const C3DSolution& solution) {
  if (m_bDiagnosticsChanged) {
    (new CMessage<CSensorDiagnosticsData>(MakePooled<CSensorDiagnosticsData>(m_diagnostics)))->Publish();
    m_bDiagnosticsChanged = false;
  }
  m_pState->PublishDiagnostics(solution);
}

void CKerbAndGutterSensorSet::OnSensorStatus(const CSensorData& data) {
  // Loss of the tilt sensor ends a running calibration with an abort answer and blocks new ones
  // until a reading arrives.
  if (data.GetKind() == kTiltSensorKind && data.GetStatus() == eSensorDataNoData) {
    m_bTiltDataPresent = false;
    if (m_pCalibrationRequest) AbortTiltCalibration();
  }
}

// ---- transitions ----

template <class TState>
void CKerbAndGutterSensorSet::Replace() {
  // The new state is constructed while the old one is still in m_pState, and the old one is
  // destroyed after the new one is in place. A state that triggers this from its own method is
  // destroyed during the call unless something else holds it, as CalculateSolution does.
  std::shared_ptr<CPositioningState> fresh = std::make_shared<TState>(*this);
  std::shared_ptr<CPositioningState> old = std::move(m_pState);
  m_pState = std::move(fresh);
  old.reset();
}

// Unlike Replace, this destroys the old state before the new one is constructed, so what the old
// state's destructor does is finished before the new constructor starts, and m_pState is null in
// between.
void CKerbAndGutterSensorSet::EnterCalculatingOrientation() {
  WriteTraceIfEnabled(Level(eTraceInfo), "KGState: calculating orientation");
  if (m_pState) {
    WriteTraceIfEnabled(Level(eTraceInfo), "KGState calculating orientation: re-entered from %s",
                        m_pState->GetClassName());
    m_pState.reset();
  }
  m_pState = std::make_shared<CPositioningCalcOrientationState>(*this);
}

// Works in the same order as EnterCalculatingOrientation: the old state is gone before the new
// waiting state is built. Publishes no dimensions status.
void CKerbAndGutterSensorSet::EnterWaitingForStart() {
  WriteTraceIfEnabled(Level(eTraceInfo), "KGState: waiting for start");
  if (m_pState) {
    WriteTraceIfEnabled(Level(eTraceInfo), "KGState waiting for start re-entered from %s", m_pState->GetClassName());
    m_pState.reset();
  }
  m_pState = std::make_shared<CPositioningWaitForStartState>(*this);
}

// Called when a state has reached its goal. Success in calculating orientation moves on to the
// running state and reports valid dimensions; in other states this just leaves a trace.
void CKerbAndGutterSensorSet::StateSucceeded() {
  if (dynamic_cast<CPositioningCalcOrientationState*>(m_pState.get())) {
    Replace<CPositioningCalcState>();
    PublishDimensionsStatus(CDimensionsStatus::kValidAndRunning);
  }
  // Written after the swap, so following a successful orientation the name in the trace is that of
  // the new state.
  WriteTraceIfEnabled(Level(eTraceInfo), "KGState succeeded: %s", m_pState->GetClassName());
}

void CKerbAndGutterSensorSet::StateFailed() {
  // Traced before the swap so that the name is that of the state that failed.
  WriteTraceIfEnabled(Level(eTraceWarning), "KGState failed: %s", m_pState->GetClassName());
  // The failure status brings the valves to zero; the machine stop is left as it is, so that a
  // stop already given is cleared only by the operator.
  if (dynamic_cast<CPositioningCalcOrientationState*>(m_pState.get()) ||
      dynamic_cast<CPositioningCalcState*>(m_pState.get()))
    PublishDimensionsStatus(CDimensionsStatus::kPositioningFailed);
  // Whichever state failed, the set goes back to waiting for start. A failure while already
  // waiting gives a fresh waiting state and no status message.
  Replace<CPositioningWaitForStartState>();
}

void CKerbAndGutterSensorSet::PublishDimensionsStatus(int32_t status) {
  (new CMessage<CDimensionsStatus>(MakePooled<CDimensionsStatus>(status)))->Publish();
}

// ---- targets ----

void CKerbAndGutterSensorSet::SwitchToTarget(bool front) { SwitchTarget(front, nullptr); }

void CKerbAndGutterSensorSet::SwitchToTargetAt(bool front, const C3DCoord& expected) { SwitchTarget(front, &expected); }

void CKerbAndGutterSensorSet::SwitchTarget(bool front, const C3DCoord* expected) {
  // The search radius follows the distance between the two targets with a tenth to spare: a
  // separation of 4.0 gives 4.4.
  const double radius = kTargetSearchFactor * m_dTargetSeparation;
  bool accepted = false;
  // A search function, when one is set, takes the place of the station. Otherwise both the wanted
  // target and the station must exist, or the search counts as not accepted.
  if (m_targetSearch) {
    accepted = m_targetSearch(front, radius, expected);
  } else if (CLurdoDeviceHandler* target = front ? m_pFrontTarget.get() : m_pRearTarget.get();
             target && m_pTotalStation) {
    accepted = m_pTotalStation->SearchForTarget(target->GetTargetIdKey(), radius, expected);
  }
  // Announced only once the station has taken the search: elevations from the other target must
  // not be taken for this one's.
  if (accepted) (new CMessage<CSwitchedTarget>(MakePooled<CSwitchedTarget>(front ? 1 : 0)))->Publish();
  m_bFrontTargetTracked = front;
}

// ---- filters ----

bool CKerbAndGutterSensorSet::GetOutputState(double& curvature, double& frontLineDirection) const {
  // The outputs get their fallback values first, curvature 0 and direction absent, so callers may
  // ignore the return value, as the yaw and speed updates do.
  curvature = 0;
  frontLineDirection = 1e308;
  CPositionProcessingHandler* handler = GetPositionProcessingHandler();
  // The cast is unchecked: the position processing handler used with this set must supply a
  // CKerbOutputState.
  const auto* state = handler ? static_cast<const CKerbOutputState*>(handler->GetOutputState()) : nullptr;
  if (!state) return false;
  curvature = state->m_dCurvature;
  frontLineDirection = state->m_dFrontLineDirection;
  return true;
}

void CKerbAndGutterSensorSet::UpdateYawWithCompass(double heading, double variance, double dt) {
  // A stale rate is no rate: the filter then takes the heading alone.
  double rate = IsYawRateFresh() ? m_adGyroRates[2] : 1e308;
  // On a tilted body the gyro sees just part of the turn about the vertical. Dividing by the z
  // component of the body's up axis restores it: 0.049 with 0.98 gives 0.05. Without a recent
  // solution, or with a zero component, the rate is used as measured.
  if (GetPavingKeys().KerbCorrectGyroForMachineBodyTilt.Get() && IsPresent(rate)) {
    if (std::shared_ptr<const C3DSolution> recent = RecentSolution(); recent && !recent->m_frames.empty()) {
      const double up = recent->m_frames[0].m_zAxis.z;
      if (IsPresent(up) && up != 0) rate /= up;
    }
  }
  const double estimate = m_pYawFilter->UpdateWithAngle(heading, variance, rate, dt);
  // An absent estimate leaves the last good yaw in place; a positioning restart uses it as a seed.
  if (IsPresent(estimate)) m_dLastYaw = estimate;
}

// Derives a heading from the path of the tracked target and feeds it to the yaw filter. The target
// is first projected to a point on the machine, then the time step is worked out, then the heading
// and its variance.
void CKerbAndGutterSensorSet::UpdateYawWithTrack(const CQYJSensorData& data) {
  CPavingKeys& k = GetPavingKeys();
  C3DCoord p{data.m_sensor.x, data.m_sensor.y, 0};
  std::shared_ptr<const C3DSolution> recent = RecentSolution();
  // Type 0 uses the target position as measured, 1 adds the rear mast vector and other values add
  // the mould exit. The offset is in machine coordinates, so it needs the frame of a recent
  // solution to turn it; without one the raw position is used.
  if (recent && !recent->m_frames.empty() && m_byTargetProjectionType != 0 && m_pMeasureup) {
    const C3DCoord offset = m_byTargetProjectionType == 1
                                ? m_pMeasureup->m_rearMastDirection * m_pMeasureup->m_dRearMastLength
                                : m_pMeasureup->m_moldExit;
    const C3DCoord rotated = RotateByFrame(recent->m_frames[0], offset);
    p.x += rotated.x;
    p.y += rotated.y;
  }
  // After an initial orientation the point stays fixed until the machine has clearly moved, so
  // measurement noise at standstill does not look like travel. The 0.01 is a squared distance,
  // thus 0.1: offsets of 0.06 and 0.07 give 0.0085 and hold the point, 0.08 and 0.07 give 0.0113
  // and release it.
  if (m_bInitialProjectedRearTargetInUse) {
    const double dx = p.x - m_initialProjectedRearTarget.x;
    const double dy = p.y - m_initialProjectedRearTarget.y;
    if (!recent || dx * dx + dy * dy < 0.01)
      p = m_initialProjectedRearTarget;
    else
      m_bInitialProjectedRearTargetInUse = false;
  }
  // The weight counts the 100 ms radio packets the sample stands for, from the samples' own ticks;
  // samples closer than one packet count once.
  DWORD weight = 1;
  const DWORD stamp = data.GetTimeStamp();
  // A zero tick means that there is no earlier sample; the weight then stays 1.
  if (m_dwLastTotalStationTick != 0) {
    const DWORD dt = stamp - m_dwLastTotalStationTick;
    // Rounds to the nearest packet. 320 ms gives 3 packets, 2 of them missed, and so weight 3; 40
    // ms gives 0 packets and weight 1. The setting caps the missed packets, so with a cap of 1 the
    // 320 ms case has weight 2.
    const DWORD packets = static_cast<DWORD>(dt / 100.0 + 0.5);
    const DWORD missed = packets == 0 ? 0 : packets - 1;
    weight = std::min<DWORD>(missed, k.KerbMaxMissingRadioPackets.Get()) + 1;
  }
  // A true stamp of 0 is stored as 1, because 0 is kept for "no sample yet".
  m_dwLastTotalStationTick = stamp == 0 ? 1 : stamp;
  m_dwLastTrackWeight = weight;
  // Time step in seconds, at 100 ms per packet: weight 3 gives 0.3.
  const double dt = weight / 10.0;

  double curvature = 0, frontDirection = 1e308;
  GetOutputState(curvature, frontDirection);
  // With the path adjustment switched off the curvature is taken as 0, which also removes the
  // extra variance below.
  const double a = k.YawUseZWJPathAdjustment.Get() ? curvature : 0;
  const double heading = m_pTrackHeading->Estimate(p.x, p.y, dt, m_dLastYaw, a,
                                                   k.CurrentFrontSteering.ControlPointOffset.GetValue(), GetSpeed());
  // On a curve the track heading is trusted less, and squaring makes the sign of the curvature
  // irrelevant. A factor of 0.5 and a curvature of 0.1 give 0.05, which adds 0.0025 to the
  // variance.
  const double deweight = k.YawDeweightPerCurvature.GetValue() * a;
  const double variance = k.YawAngleMeasurementVariance.GetValue() + deweight * deweight;
  // Without a track heading the update only predicts: an absent measurement leaves the filter's
  // certainty as it is.
  UpdateYawWithCompass(IsPresent(heading) ? heading : 1e308, variance, dt);
}

void CKerbAndGutterSensorSet::UpdateSpeed(const C3DCoord& point) {
  // An incomplete point is skipped and the stored one kept, so the next distance is measured from
  // the last usable position.
  if (!IsPresent(point.x) || !IsPresent(point.y)) return;
  const double dx = point.x - m_dLastSpeedX;
  const double dy = point.y - m_dLastSpeedY;
  double curvature = 0, h = 1e308;
  GetOutputState(curvature, h);
  // With a known line direction, just the movement along it counts and sideways motion is left
  // out. The direction is measured from the y axis: at h = 0 the distance is |dy|. Without one,
  // the full horizontal distance is used.
  const double d = IsPresent(h) ? std::fabs(std::sin(h) * dx + std::cos(h) * dy) : std::sqrt(dx * dx + dy * dy);
  // At ten epochs a second, distance times 10 is speed: 0.05 gives 0.5. A step of 0.1 or more is
  // treated as a jump, and the filter restarts at 0 instead of taking in a false speed.
  if (d < 0.1)
    ApplyLowPassFilter(&m_speedFilter, d * 10);
  else
    ResetLowPassFilter(&m_speedFilter, 0);
  // Stored after a jump as well, so the next step is measured from the new position and the jump
  // is not counted twice.
  m_dLastSpeedX = point.x;
  m_dLastSpeedY = point.y;
}

void CKerbAndGutterSensorSet::PublishPositioningDiagnostics(const C3DSolution& solution, double crossSlope,
                                                            double pitch, double rawCrossSlope, DWORD time1,
                                                            DWORD time2) {
  // The message is a plain sequence of values without names, so adding, removing or reordering a
  // field changes the meaning of those after it for the reader.
  CDiagnosticMessageBuilder builder(eKerbAndGutterPositioningDiagnostics);
  const double heading = IsPresent(solution.m_dHeading) ? NormaliseAngle(solution.m_dHeading) : solution.m_dHeading;
  builder.AddFloat(static_cast<float>(heading));
  const std::shared_ptr<const COrientationFilterData>& yaw = m_pYawFilter->GetLastData();
  // Missing yaw filter data is sent as 1e38, whereas missing navigation or cross-slope filter data
  // is sent as 0.
  builder.AddFloat(yaw ? static_cast<float>(yaw->m_dRate) : 1e38f);
  builder.AddFloat(yaw ? static_cast<float>(yaw->m_dBias) : 1e38f);
  builder.AddFloat(static_cast<float>(m_pTrackHeading->GetSpeed()));
  builder.AddFloat(IsPresent(m_pTrackHeading->GetHeading()) ? static_cast<float>(m_pTrackHeading->GetHeading()) : 0.f);
  std::shared_ptr<const CNavigationParameters> navigation =
      KeepLatestMessage::GetLatest<CNavigationParameters>::Get(kRecentSolutionMs);
  builder.AddFloat(navigation ? static_cast<float>(navigation->m_dMouldOffset) : 0.f);
  builder.AddFloat(navigation ? static_cast<float>(navigation->m_dLineDirection - solution.m_dHeading) : 0.f);
  builder.AddFloat(static_cast<float>(pitch));
  builder.AddFloat(static_cast<float>(m_pTrackHeading->GetCurvatureCorrection()));
  builder.AddFloat(static_cast<float>(crossSlope));
  const COrientationFilterData* xs = m_pCrossSlopeFilter ? m_pCrossSlopeFilter->GetLastData().get() : nullptr;
  builder.AddFloat(xs ? static_cast<float>(xs->m_dBias) : 0.f);
  builder.AddFloat(xs ? static_cast<float>(xs->m_dRate) : 0.f);
  builder.AddFloat(static_cast<float>(rawCrossSlope));
  // How long before the last valve output the sample was measured and stamped, in ms; only the
  // low 16 bits of each unsigned difference go out, so they wrap rather than saturate.
  const DWORD lastOutput = GetLastValveOutputTick();
  // A sample stamped after the last valve output gives a wrapped value: output at 1000 and sample
  // at 1050 are sent as 65486.
  builder.AddUInt16(static_cast<uint16_t>(lastOutput - time1));
  builder.AddUInt16(static_cast<uint16_t>(lastOutput - time2));
  builder.Publish();
}

// ---- measure-up ----

void CKerbAndGutterSensorSet::RecalculateMeasureupSolution() {
  // Cleared first, so an early return leaves the set refusing samples and solutions. The earlier
  // measure-up stays in m_pMeasureup.
  m_bDimensionsValid = false;
  CPavingKeys& k = GetPavingKeys();
  const C3DCoord frontBottom = k.KerbInstallationFrontMastBottom.GetValue();
  const C3DCoord frontTop = k.KerbInstallationFrontMastTop.GetValue();
  const C3DCoord rearBottom = k.KerbInstallationRearMastMinSideshiftBottom.GetValue();
  const C3DCoord rearTop = k.KerbInstallationRearMastMinSideshiftTop.GetValue();
  const C3DCoord rearTopMax = k.KerbInstallationRearMastMaxSideshiftTop.GetValue();
  CCalibrationMeasureupSolver solver;
  CCalibrationMeasureupInput& in = solver.m_input;
  // The mast directions come first, because the target centres below are worked out along them.
  in.m_frontMastDirection = Direction(frontBottom, frontTop);
  in.m_rearMastDirection = Direction(rearBottom, rearTop);
  in.m_frontTarget = TargetCentre(k.KerbInstallationFrontMastTarget.GetValue(), in.m_frontMastDirection);
  in.m_rearTargetAtMinimum =
      TargetCentre(k.KerbInstallationRearMastMinSideshiftTarget.GetValue(), in.m_rearMastDirection);
  in.m_rearTopAtMinimum = rearTop;
  in.m_rearTopAtMaximum = rearTopMax;
  in.m_installationBodyPoint = k.KerbInstallationBodyPoint.GetValue();
  in.m_bHasSideshift = k.KerbHasSideshift.Get();
  // The target is taken to shift exactly as the top of the rear mast does: a top moving from
  // (0,0,2) to (0.5,0,2) moves the target by 0.5 in x.
  const C3DCoord rearAtMaximum = in.m_rearTargetAtMinimum + (rearTopMax - rearTop);
  if (in.m_bHasSideshift) {
    const double a = Length(in.m_frontTarget - in.m_rearTargetAtMinimum);
    const double b = Length(in.m_frontTarget - rearAtMaximum);
    const double c = Length(rearAtMaximum - in.m_rearTargetAtMinimum);
    // The sideshift is described by a triangle: front target to rear target at minimum shift,
    // front to rear at maximum shift, and the rear target's travel between the two.
    m_sideshift.SetUpSideshift(a, b, c);
    // With sideshift the distance at maximum shift is kept; SwitchTarget derives its search radius
    // from it.
    m_dTargetSeparation = b;
  } else {
    m_dTargetSeparation = Length(in.m_frontTarget - in.m_rearTargetAtMinimum);
  }

  store::CAppSettings* store = k.KerbCurrentMoldName.GetStore();
  // A missing settings store gives an empty list and so ends the same way as a store without
  // moulds.
  const std::vector<std::string> molds = store ? ListMoldNames(*store) : std::vector<std::string>{};
  if (molds.empty()) {
    WriteTraceIfEnabled(Level(eTraceWarning), "No mould is stored: the machine cannot be positioned");
    PublishDimensionsStatus(CDimensionsStatus::kDimensionsIncomplete);
    return;
  }
  // When no current mould is named, the first in the list is chosen, before the working copy is
  // fetched.
  if (k.KerbCurrentMoldName.GetValue().empty()) k.KerbCurrentMoldName.SetValue(molds.front(), nullptr);
  const CMold& mold = GetMoldWorkingCopy();
  // An unbound mould supplies no points, and the solver is not run for it below, so the dimensions
  // end up invalid.
  if (mold.IsBound()) {
    in.m_moldPoint1 = mold.Point1.GetValue();
    in.m_moldPoint2 = mold.Point2.GetValue();
    in.m_moldPoint3 = mold.Point3.GetValue();
    in.m_moldExit = mold.MoldExit.GetValue();
    in.m_moldBackPoint = mold.BackPoint.GetValue();
  }
  in.m_dailyBodyPoint = k.KerbDailyMachineBodyPoint.GetValue();
  in.m_dailyFrontStrike = k.KerbDailyMachineFrontTargetStrikePoint.GetValue();
  in.m_dailyRearStrike = k.KerbDailyMachineRearTargetStrikePointShifted.GetValue();
  in.m_dailyMoldPoint1 = k.KerbDailyMoldPoint1.GetValue();
  in.m_dailyMoldPoint2 = k.KerbDailyMoldPoint2.GetValue();
  in.m_dailyMoldPoint3 = k.KerbDailyMoldPoint3.GetValue();

  std::shared_ptr<CCalibrationMeasureupSolution> result = mold.IsBound() ? solver.Solve() : nullptr;
  m_bDimensionsValid = result != nullptr;
  // A failed solve keeps the earlier solution for the code that reads m_pMeasureup, while
  // subscribers are sent an empty one.
  if (result) m_pMeasureup = result;
  (new CMessage<CCalibrationMeasureupSolution>(result ? std::shared_ptr<const CCalibrationMeasureupSolution>(result)
                                                      : MakePooled<CCalibrationMeasureupSolution>()))
      ->Publish();
  // Must follow the assignment of m_pMeasureup, since the track-heading estimator is built with
  // the mould exit from it.
  RestartOrientationEstimator();
  if (result) {
    // The target basis solver measures against the front target of the new solution, so it is
    // updated along with it.
    const C3DCoord& t = result->m_frontTarget;
    m_targetBasisSolver.SetReference(t.x, t.y, t.z);
  }
  PublishDimensionsStatus(m_bDimensionsValid ? CDimensionsStatus::kValidAndRunning
                                             : CDimensionsStatus::kDimensionsIncomplete);
}

// Installs a ready solution without running the solver. Null marks the dimensions invalid but
// keeps the earlier solution. Nothing is published, and the sideshift and target basis reference
// stay as they were.
void CKerbAndGutterSensorSet::UseMeasureupSolution(std::shared_ptr<const CCalibrationMeasureupSolution> solution) {
  m_bDimensionsValid = solution != nullptr;
  if (solution) m_pMeasureup = std::move(solution);
  RestartOrientationEstimator();
}

// Replaces both estimators with new ones built from the current settings, which discards their
// history. m_dLastYaw is not touched, so a caller can seed them again.
void CKerbAndGutterSensorSet::RestartOrientationEstimator() {
  CPavingKeys& k = GetPavingKeys();
  // Before the first measure-up the mould exit is taken as the origin, so the estimator works
  // without an offset.
  const C3DCoord exit = m_pMeasureup ? m_pMeasureup->m_moldExit : C3DCoord{0, 0, 0};
  m_pTrackHeading = std::make_shared<CTrackHeadingEstimator>(
      k.YawSpeedFilterCutoff.GetValue(), k.YawMinSpeed.GetValue(), k.YawMaxDistance.GetValue(), exit.x, -exit.y);
  m_pYawFilter = std::make_shared<C3x3OrientationKalmanFilter>(
      k.YawAngleProcessVariance.GetValue(), k.YawAngularRateProcessVariance.GetValue(),
      k.YawBiasProcessVariance.GetValue(), k.YawAngularRateMeasurementVariance.GetValue());
}

bool CKerbAndGutterSensorSet::SolveInitialOrientation(const CInitialOrientationMeasurements& measured,
                                                      C3DSolution& solution) {
  // The solver works on a context: settings, ticks and results are held in it by value, while the
  // measure-up, sideshift, solvers and filters are pointed to and so are shared with this set.
  CDual3DSolverContext context;
  context.m_pMeasureup = m_pMeasureup.get();
  context.m_pSideshift = &m_sideshift;
  context.m_pBasisSolver = &m_bodyBasisSolver;
  context.m_pTrackHeading = m_pTrackHeading.get();
  context.m_pYawFilter = m_pYawFilter.get();
  context.m_pCrossSlopeFilter = m_pCrossSlopeFilter.get();
  context.m_byTargetProjectionType = m_byTargetProjectionType;
  context.m_dwLastTotalStationTick = m_dwLastTotalStationTick;
  // The leading colons are needed: inside this method the plain name would find the member
  // function and not the free one.
  if (!::SolveInitialOrientation(measured, context, &solution)) return false;
  // Results held by value are copied back after success alone, so a failed attempt leaves the last
  // yaw, the projected point and the tick unchanged.
  m_dLastYaw = context.m_dLastYaw;
  m_initialProjectedRearTarget = context.m_initialProjectedRearTarget;
  m_bInitialProjectedRearTargetInUse = context.m_bInitialProjectedRearTargetInUse;
  m_dwLastTotalStationTick = context.m_dwLastTotalStationTick;
  return true;
}

// ---- tilt calibration ----

void CKerbAndGutterSensorSet::CompleteTiltCalibration() {
  // An angle passes if it has at least one sample and its variance is within the limit. Both must
  // pass before either null point is changed.
  const double limit = GetPavingKeys().KerbMaxCalibrationVariance.GetValue();
  const bool pitchValid = m_calibrationPitch.m_dwCount > 0 && m_calibrationPitch.GetVariance() <= limit;
  const bool crossValid = m_calibrationCrossSlope.m_dwCount > 0 && m_calibrationCrossSlope.GetVariance() <= limit;
  // The angles the sensor is to read now; a request without them calibrates to level.
  const auto* request = dynamic_cast<const CCalibrateGrunoRequest*>(m_pCalibrationRequest.get());
  const double targetPitch = request && IsPresent(request->m_dReferencePitch) ? request->m_dReferencePitch : 0.0;
  const double targetCrossSlope =
      request && IsPresent(request->m_dReferenceCrossSlope) ? request->m_dReferenceCrossSlope : 0.0;
  // The null point is what has to be subtracted for the sensor to read the reference: a mean of
  // 0.052 with a reference of 0.050 gives 0.002, and a later reading of 0.052 then comes out as
  // 0.050. An angle that failed is reported as 1e308.
  const double pitchNull = pitchValid ? m_calibrationPitch.GetMean() - targetPitch : 1e308;
  const double crossSlopeNull = crossValid ? m_calibrationCrossSlope.GetMean() - targetCrossSlope : 1e308;
  if (!pitchValid || !crossValid) {
    // The null points in use stay; the answer says which angle could not be calibrated.
    RespondToCalibration(1, pitchNull, crossSlopeNull);
    return;
  }
  m_dPitchNull = pitchNull;
  m_dCrossSlopeNull = crossSlopeNull;
  RespondToCalibration(0, m_dPitchNull, m_dCrossSlopeNull);
}

void CKerbAndGutterSensorSet::AbortTiltCalibration() { RespondToCalibration(2, 1e308, 1e308); }

// Ends a calibration in one place: status 0 for success, 1 when an angle did not pass, 2 when
// aborted or cancelled. Without a pending request it does nothing, so a second call sends no
// second answer.
void CKerbAndGutterSensorSet::RespondToCalibration(LONG status, double pitchNull, double crossSlopeNull) {
  if (!m_pCalibrationRequest) return;
  PublishResponse(new CCalibrateGrunoResponse(m_pCalibrationRequest->GetId(), status, pitchNull, crossSlopeNull));
  // Released after its ID has gone into the response. This also stops OnTiltData from collecting
  // samples and lets the next request in.
  m_pCalibrationRequest.reset();
  m_calibrationPitch.Reset();
  m_calibrationCrossSlope.Reset();
}

}  // namespace kavren
