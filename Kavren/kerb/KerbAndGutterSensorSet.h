#pragma once
// CKerbAndGutterSensorSet: the kerb-and-gutter machine's sensor set. It takes in the readings
// of the tilt sensor with its gyros, the compass and the total station on the I/O manager
// thread, keeps the yaw and cross-slope filters, the track heading estimator and the speed
// filter, recalculates the measure-up solution from the dimension settings, calibrates the tilt
// sensor's null points on request, switches the total station between the machine's two
// targets, and hands every reading to its current positioning state (KerbPositioningStates.h),
// which gives the solution of each epoch. Positioning is driven by the total-station samples:
// each one asks the I/O manager to process the position at once.
//
// Readings that cannot be new or true are not taken, since each solution may drive the valves: a
// total-station sample that repeats the last one (its measurement time and both places) is no
// sample and asks for no position; a tilt, gyro or compass reading that repeats the last one's
// time and values is no reading and keeps no stale limit away; a pitch or cross slope beyond
// kMaxTiltRadians and a compass heading beyond kMaxCompassHeadingRadians are absent.
//
// A positioning failure publishes CDimensionsStatus 2 (the control-system interface then holds
// its valves at zero until the operator releases them) and leaves the machine stop as it is:
// only the operator's reset clears a stop.
//
// Angles in radians, grid coordinates in metres, 1e308 absent.

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "Kavren/kerb/DualAxisOrientationConverter.h"
#include "Kavren/kerb/KerbPositioningStateOwner.h"
#include "Kavren/kerb/KerbPositioningStates.h"
#include "Kavren/kerb/SideshiftSolver.h"
#include "Kavren/position/SensorSet.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/stats/RepeatedReading.h"
#include "devices/framework/Request.h"
#include "devices/j1939/ControlBoxStack.h"
#include "devices/sensors/QYJSensorData.h"
#include "gnc/BladeBasisSolver.h"

class CBelvonDeviceHandler;
class CCalibrationMeasureupSolution;
class CGrunoDualChannelData;
class CGrunoGyroData;
class CIOManagerHeartbeat;
class CJ1939GrunoDeviceHandler;
class CKavrenFerncrestDeviceHandler;
class CLurdoDeviceHandler;
class CNMEA2000CompassDeviceHandler;
class CQXJOnFernCrestAgent;
class CTamsoBabbleAgent;
class CTamsoRadioDeviceHandler;
class CTypicalSensorData;
class CRestartPositioning;
class CTamsoDeviceHandler;
class CTrackHeadingEstimator;
class C3x3OrientationKalmanFilter;

namespace kavren {

// The tilt calibration's answer: status 0 done, 1 no valid mean, 2 cancelled or not possible;
// the new null points (1e308 when not computed).
class CCalibrateGrunoResponse : public CResponse {
 public:
  CCalibrateGrunoResponse(DWORD requestId, LONG status, double pitchNull, double crossSlopeNull)
      : CResponse(requestId, status), m_dPitchNullPoint(pitchNull), m_dCrossSlopeNullPoint(crossSlopeNull) {}
  double m_dPitchNullPoint;
  double m_dCrossSlopeNullPoint;
};

class CKerbAndGutterSensorSet : public C3DSensorSet, public CKerbPositioningStateOwner {
 public:
  static constexpr LONG kCalibrateTiltRequest = 45;
  static constexpr LONG kTargetLostRequest = 12;
  // A connected total station's record with this status code (first further value) has lost its
  // target.
  static constexpr WORD kTargetLostStatusCode = 20019;
  static constexpr int32_t kTiltSensorKind = 63;
  static constexpr int32_t kTotalStationKind = 8;
  static constexpr unsigned kRecalculateMeasureup = 1;
  static constexpr unsigned kRebuildControllerChannels = 42;
  static constexpr unsigned kCalculateOrientationEvent = 117;
  static constexpr DWORD kHeartbeatPeriodMs = 1000;
  static constexpr DWORD kRecentSolutionMs = 1000;
  // A yaw rate older than this (the tilt sensor handler's own no-data interval) is stale: it is
  // not integrated into the heading and the running state gives no solution.
  static constexpr DWORD kGyroStaleMs = 250;
  // Without a compass heading for this long, a heading that should come from the compass is
  // only the gyro's integration: the running state gives no solution.
  static constexpr DWORD kCompassStaleMs = 2000;
  // A pitch or cross slope older than this (the tilt sensor handler's no-data interval) is stale
  // in the same way.
  static constexpr DWORD kTiltStaleMs = 250;
  // The plausible machine tilt, pitch and cross slope (radians; 20 degrees), and the largest
  // compass heading either way (a full turn, radians).
  static constexpr double kMaxTiltRadians = 0.35;
  static constexpr double kMaxCompassHeadingRadians = 2 * M_PI;

  // Asks the total station to search for the front (true) or rear target within the radius,
  // near the expected position when one is given; false when it refuses. Unless set (tests set
  // it), the set asks its total-station handler to search for that target's ID; without the
  // station or the target handler the switch is refused.
  using TargetSearch = std::function<bool(bool front, double radius, const C3DCoord* expected)>;

  CKerbAndGutterSensorSet(std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack, CPositionProcessingHandler* handler);
  ~CKerbAndGutterSensorSet() override;

  // The total-station handler whose samples drive the positioning; it is added to the sensors.
  void SetTotalStation(std::shared_ptr<CTamsoDeviceHandler> totalStation);
  void SetTargetSearch(TargetSearch search) { m_targetSearch = std::move(search); }
  // Where CreateDeviceHandlers looks for the site network's proxy library (SiteNetworkProxyLibrary.h):
  // the program's own folder unless set. For tests: the program keeps its own.
  void SetProgramFolder(std::string folder) { m_strProgramFolder = std::move(folder); }

  // Makes the machine's devices on the control-box stack, in this order, each added to the
  // sensors: the tilt sensor with its gyros (kind 63), the compass (on the bus when the compass
  // port is "CAN1:" or empty, else the serial compass on that port), the rear and front targets,
  // the total station (kind 8, with its search settings 3.0 and 1.0), the instrument agents over
  // the site network and over the control-box link, the total station's radio and the radio ECU
  // link. The station is given the link's agent always, the site network's only when the proxy
  // library lies in the program's folder. Without a stack only the total station is made.
  void CreateDeviceHandlers(bool threeDTraining = false);

  // The device handlers' readings, turned into machine angles by the sensor's mounting
  // (MountingOrientation, MountedUpsideDown, read at construction) and handed on.
  void OnTiltSensorData(const CGrunoDualChannelData& data);
  void OnGyroSensorData(const CGrunoGyroData& data);
  void OnCompassSensorData(const CTypicalSensorData& data);

  // Readings (already in machine angles, radians).
  void OnTiltData(double pitch, double crossSlope, DWORD time);
  void OnGyroData(double pitchRate, double crossSlopeRate, double yawRate, DWORD time);
  void OnCompassData(double heading, DWORD time);
  void OnTotalStationData(const CQYJSensorData& data);

  using C3DSensorSet::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CIOManagerHeartbeat> payload) override;
  void ProcessMessage(std::shared_ptr<const CRequest> payload) override;
  void ProcessMessage(std::shared_ptr<const CRequestUpdate> payload) override;
  void ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> payload) override;
  void ProcessMessage(std::shared_ptr<const CRestartPositioning> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;

  bool CalculateSolution(C3DSolution& solution) override;
  void PublishSensorDiagnostics(const C3DSolution& solution) override;
  void OnSensorStatus(const CSensorData& data) override;

  // Transitions, called by the states.
  void EnterCalculatingOrientation() override;
  void EnterWaitingForStart();
  void StateSucceeded() override;
  void StateFailed() override;
  void SwitchToTarget(bool front) override;
  void SwitchToTargetAt(bool front, const C3DCoord& expected) override;
  void UpdateYawWithCompass(double heading, double variance, double dt) override;
  void UpdateYawWithTrack(const CQYJSensorData& data) override;
  void UpdateSpeed(const C3DCoord& point) override;
  void PublishPositioningDiagnostics(const C3DSolution& solution, double crossSlope, double pitch, double rawCrossSlope,
                                     DWORD time1, DWORD time2) override;
  void RecalculateMeasureupSolution();
  void RestartOrientationEstimator();
  // The dual 3D iterative solve of the orientation state, with this set's filters and solvers.
  bool SolveInitialOrientation(const CInitialOrientationMeasurements& measured, C3DSolution& solution) override;
  // The mast direction of the tracked target, in grid coordinates, for the total station's
  // target-centre correction.
  void SetTrackedMastDirection(const C3DCoord& direction) override;

  CKerbAndGutterSensorSetStates::CPositioningState& GetState() const { return *m_pState; }
  CBladeBasisSolver& GetBodyBasisSolver() override { return m_bodyBasisSolver; }
  C3x3OrientationKalmanFilter& GetYawFilter() const override { return *m_pYawFilter; }
  C3x3OrientationKalmanFilter* GetCrossSlopeFilter() const override { return m_pCrossSlopeFilter.get(); }
  CTrackHeadingEstimator& GetTrackHeading() const { return *m_pTrackHeading; }
  const std::shared_ptr<const CCalibrationMeasureupSolution>& GetMeasureup() const override { return m_pMeasureup; }
  double GetSpeed() const override { return GetLowPassOutput(m_speedFilter); }
  double GetLastYaw() const override { return m_dLastYaw; }
  double GetTargetSeparation() const { return m_dTargetSeparation; }
  double GetLatestYawRate() const { return m_adGyroRates[2]; }
  // Whether a yaw rate, or a compass heading, came within its stale limit (program tick).
  bool IsYawRateFresh() const override;
  bool IsCompassFresh() const override;
  bool IsTiltFresh() const override;
  bool IsFrontTargetTracked() const override { return m_bFrontTargetTracked; }
  void SetFrontTargetTracked(bool front) override { m_bFrontTargetTracked = front; }
  const CDualAxisOrientationConverter& GetTiltConverter() const { return m_tiltConverter; }
  const CGyroOrientationConverter& GetGyroConverter() const { return m_gyroConverter; }
  double GetPitchNullPoint() const { return m_dPitchNull; }
  double GetCrossSlopeNullPoint() const { return m_dCrossSlopeNull; }
  CJ1939GrunoDeviceHandler* GetTiltSensor() const { return m_pTiltSensor.get(); }
  CDeviceHandlerBase* GetCompass() const { return m_pCompass.get(); }
  CLurdoDeviceHandler* GetRearTarget() const { return m_pRearTarget.get(); }
  CLurdoDeviceHandler* GetFrontTarget() const { return m_pFrontTarget.get(); }
  CTamsoDeviceHandler* GetTotalStation() const { return m_pTotalStation.get(); }
  CQXJOnFernCrestAgent* GetLinkAgent() const { return m_pLinkAgent.get(); }
  // The instrument agent over the site network ("QXJOnQYXAgent").
  CTamsoBabbleAgent* GetSiteNetworkAgent() const { return m_pSiteNetworkAgent.get(); }
  CTamsoRadioDeviceHandler* GetRadio() const { return m_pRadio.get(); }
  CKavrenFerncrestDeviceHandler* GetRadioEcuLink() const { return m_pRadioEcuLink.get(); }

  // The weight of the last track update (the radio packets it stands for).
  DWORD GetLastTrackWeight() const { return m_dwLastTrackWeight; }

 protected:
  // Takes a measure-up solved elsewhere as this set's dimensions (valid when given). The program's
  // set solves its own from the settings (at construction and on the recalculate event); tests
  // give a solved one.
  void UseMeasureupSolution(std::shared_ptr<const CCalibrationMeasureupSolution> solution);

 private:
  // Publishes CDimensionsStatus.
  static void PublishDimensionsStatus(int32_t status);
  // Both target switches: the search, CSwitchedTarget when it is taken, the tracked flag always.
  void SwitchTarget(bool front, const C3DCoord* expected);
  void CompleteTiltCalibration();
  void AbortTiltCalibration();
  void RespondToCalibration(LONG status, double pitchNull, double crossSlopeNull);
  // The output state of the control-system interface: curvature, front line direction.
  bool GetOutputState(double& curvature, double& frontLineDirection) const;
  template <class TState>
  void Replace();

  unsigned char m_byTargetProjectionType;
  CBladeBasisSolver m_bodyBasisSolver;
  std::shared_ptr<CTrackHeadingEstimator> m_pTrackHeading;
  std::shared_ptr<C3x3OrientationKalmanFilter> m_pYawFilter;
  std::shared_ptr<CKerbAndGutterSensorSetStates::CPositioningState> m_pState;
  std::shared_ptr<const CCalibrationMeasureupSolution> m_pMeasureup;
  CBladeBasisSolver m_targetBasisSolver;
  CSideshiftSolver m_sideshift;
  double m_dTargetSeparation = 0;
  DWORD m_dwLastHeartbeat;
  LowPassFilter m_speedFilter{};
  double m_dLastSpeedX = 0;
  double m_dLastSpeedY = 0;
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> m_pStack;
  CDualAxisOrientationConverter m_tiltConverter;
  CGyroOrientationConverter m_gyroConverter;
  double m_dPitchNull;
  double m_dCrossSlopeNull;
  std::shared_ptr<const CRequest> m_pCalibrationRequest;
  CAveragingDoubleBuffer m_calibrationPitch;
  CAveragingDoubleBuffer m_calibrationCrossSlope;
  double m_adGyroRates[3] = {1e308, 1e308, 1e308};
  // Program ticks at which the last present yaw rate and compass heading arrived.
  DWORD m_dwLastYawRateTick = 0;
  bool m_bYawRateSeen = false;
  DWORD m_dwLastCompassTick = 0;
  bool m_bCompassSeen = false;
  DWORD m_dwLastTiltTick = 0;  // when the last new pitch and cross slope came
  bool m_bTiltSeen = false;
  // The last reading of each sensor as it came (time and values, unused ones 0), to tell a repeat
  // from a new one.
  struct STimedValues {
    DWORD time = 0;
    std::array<double, 3> values{};
    bool operator==(const STimedValues&) const = default;
  };
  CRepeatedReading<STimedValues> m_lastTilt, m_lastGyro, m_lastCompass;
  // The total station's last sample: its measurement time, target and sensor places.
  struct SPlacedSample {
    DWORD time = 0;
    C3DCoord target{0, 0, 0};
    C3DCoord sensor{0, 0, 0};
    bool operator==(const SPlacedSample&) const = default;
  };
  CRepeatedReading<SPlacedSample> m_lastSample;
  bool m_bSampleRepeating = false;  // a repeat has been logged
  std::unique_ptr<C3x3OrientationKalmanFilter> m_pCrossSlopeFilter;
  bool m_bTiltDataPresent = false;
  bool m_bFrontTargetTracked = false;
  double m_dLastYaw = 1e308;
  C3DCoord m_initialProjectedRearTarget;
  bool m_bInitialProjectedRearTargetInUse = false;
  DWORD m_dwLastTotalStationTick = 0;
  DWORD m_dwLastTrackWeight = 0;
  std::shared_ptr<CJ1939GrunoDeviceHandler> m_pTiltSensor;
  std::shared_ptr<CDeviceHandlerBase> m_pCompass;
  std::shared_ptr<CLurdoDeviceHandler> m_pRearTarget;
  std::shared_ptr<CLurdoDeviceHandler> m_pFrontTarget;
  std::shared_ptr<CTamsoDeviceHandler> m_pTotalStation;
  std::shared_ptr<CQXJOnFernCrestAgent> m_pLinkAgent;
  std::shared_ptr<CTamsoBabbleAgent> m_pSiteNetworkAgent;
  std::string m_strProgramFolder;
  std::shared_ptr<CTamsoRadioDeviceHandler> m_pRadio;
  std::shared_ptr<CKavrenFerncrestDeviceHandler> m_pRadioEcuLink;
  // Cleared when the set goes, so a handler that outlives it calls nothing.
  std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
  TargetSearch m_targetSearch;
};

}  // namespace kavren
