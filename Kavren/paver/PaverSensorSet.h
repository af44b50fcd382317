#pragma once
// CPaverSensorSet: the sensor set of an asphalt paver. A robotic total station tracks the target
// on the selected mast (left 1, right 2); tilt sensors on the masts give the mast lean and a
// screed slope sensor the screed's cross slope. Each target reading becomes one C3DSolution: the
// machine frame, the selected mast's frame, the screed-end, cross-slope, screed-model,
// design-plane and guidance points, heading, speed and direction.
//
// It also runs the 3D bench (the target height offset over a known bench point), the mast-lean
// calibration of a tilt sensor, the sensor swap, the direction toggle and the readiness query.
//
// A bench counts only samples from solutions calculated while it runs, one per new solution: a
// bench during which positioning stops collects nothing and fails, instead of averaging one old
// solution over and over (whose variance of 0 would pass any threshold). Fewer than
// kMinBenchSamples samples, or a variance of exactly 0, fail as "not enough positions".
//
// A required sensor that reports no data (the total station, the screed slope sensor, a mast's
// tilt sensor) stops the solutions until it reports again, and a tilt sensor's no-data report
// also drops its last lean, so a stale reading never shapes a solution.
//
// Readings that cannot be new or true are not taken either, since each solution may move the
// screed: a target reading that repeats the last one (its measurement time and place) makes no
// solution, and once the target has repeated for kStaleReadingMs the total station counts as
// without data; a mast tilt that has brought nothing new (silent, or repeating its time and
// values) for kStaleReadingMs counts as without data; a mast lean beyond kMaxMastLeanRadians or a
// screed slope beyond kMaxScreedSlopeRadians is out of range and drops the sensor's value.
//
// A target reading that lies where the paver cannot have moved since the last reading taken (a
// station that locked onto another reflector) is held: the readings follow a track, each within
// kTopSpeed of travel plus kTargetScatter of the last one taken. Once one breaks from it, none is
// taken and the total station reads out of range, so that no solution goes out, until the readings
// lie on the track again (where the track's last speed has carried it, give or take one reading's
// largest move) or kNewTrackGapMs pass without a reading and the next one starts a new track. A
// move announced by StartNewTrack starts one too.
//
// A screed slope sensor that freezes goes on sending fresh frames of its last value: a value that
// stays the same to the last step of its word for kScreedSlopeFrozenMs while the paver travels
// kScreedSlopeFrozenTravelMetres counts as without data until it changes. On a paver that stands
// a steady value is a true one, and counts.
//
// Runs on the I/O manager thread; no locks are taken.

#include <memory>
#include <string>
#include <vector>

#include "Kavren/kerb/DualAxisOrientationConverter.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/paver/PaverStates.h"
#include "Kavren/position/SensorSet.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/numeric/LowPassFilter.h"
#include "SharedLib/stats/AveragingBuffers.h"
#include "SharedLib/stats/RepeatedReading.h"
#include "devices/can/CANFrameRouter.h"
#include "devices/heading/J1939GrunoDeviceHandler.h"
#include "devices/j1939/ControlBoxStack.h"
#include "devices/sensors/GrunoDualChannelData.h"
#include "devices/sensors/QYJSensorData.h"

class CGrunoGyroData;
class CIOManagerHeartbeat;
class CPaver2DControlSystemOffsets;
class CRequest;
class CRequestUpdate;
class CKavrenFerncrestDeviceHandler;
class CLurdoDeviceHandler;
class CQXJOnFernCrestAgent;
class CTamsoBabbleAgent;
class CTamsoDeviceHandler;
class CTamsoRadioDeviceHandler;
class CTypicalSensorData;

namespace kavren {

class CMastLeanCalibrationRequest;
class CPaver3DBenchRequest;

// Positions oldest first in storage made once (SetCapacity), so that the set's per-reading path
// allocates nothing. A push to a full ring drops the oldest.
class CCoordRing {
 public:
  void SetCapacity(size_t capacity);
  bool empty() const { return m_nSize == 0; }
  size_t size() const { return m_nSize; }
  void clear() { m_nSize = 0; }
  void push_back(const C3DCoord& p);
  void pop_front();
  // 0 is the oldest.
  C3DCoord& operator[](size_t i) { return m_storage[(m_nHead + i) % m_storage.size()]; }
  const C3DCoord& operator[](size_t i) const { return m_storage[(m_nHead + i) % m_storage.size()]; }
  const C3DCoord& front() const { return (*this)[0]; }
  const C3DCoord& back() const { return (*this)[m_nSize - 1]; }

 private:
  std::vector<C3DCoord> m_storage = std::vector<C3DCoord>(1);
  size_t m_nHead = 0;
  size_t m_nSize = 0;
};

// The horizontal positions the heading comes from, oldest first, and the direction flag.
class COrientationBuffer : public COrientationSource {
 public:
  COrientationBuffer() { m_positions.SetCapacity(m_nMaxPositions + 1); }
  void Configure(double minSeparation, int minPositions, int maxPositions);
  void Push(double x, double y);
  // newest - oldest, or oldest - newest with the direction flag set; absent with too few.
  C3DCoord GetHeadingVector() const;
  C3DCoord GetStateHeadingVector() const override;
  bool GetDirection() const { return m_bDirection; }
  void ToggleDirection() { m_bDirection = !m_bDirection; }
  size_t GetSize() const { return m_positions.size(); }

  static constexpr double kRestartDistance = 1.0;

 private:
  CCoordRing m_positions;
  bool m_bDirection = false;
  double m_dMinSeparation = 0.1;
  size_t m_nMinPositions = 5;
  size_t m_nMaxPositions = 20;
};

// A moving average of positions; one absent position in the window makes the average absent.
class CPositionAverager {
 public:
  CPositionAverager() { m_window.SetCapacity(m_nLength + 1); }
  void SetWindow(int length);
  void Add(const C3DCoord& point);
  C3DCoord GetAverage() const;
  void Clear();

 private:
  CCoordRing m_window;
  size_t m_nLength = 1;
  size_t m_nAbsent = 0;
  double m_adSum[3] = {0, 0, 0};
};

// One mast's dimensions, in the mast frame whose origin is the target (metres).
struct CMastDimensions {
  bool loaded = false;
  bool selected = false;
  double h = kNoValue;           // screed reference below the target (negative)
  double lever = kNoValue;       // from under the mast to the far screed end, across
  double x = kNoValue;           // across to the mast-side screed end
  double adjustment = kNoValue;  // the design-plane point's inward distance, signed across
  double y = kNoValue;           // along, to the screed's trailing edge
  double tipToSteering = kNoValue;
  double width = kNoValue;  // screed width
  double leanBackAtMeasureUp = kNoValue;
  double leanInAtMeasureUp = kNoValue;
  bool IsValid() const;
};

class CPaverSensorSet : public C3DSensorSet, public COrientationSource {
 public:
  static constexpr int kTotalStationKind = 8;
  static constexpr int kScreedSlopeKind = 67;
  static constexpr int kLeftTiltKind = 72;
  static constexpr int kRightTiltKind = 73;
  static constexpr DWORD kBenchDurationMs = 5000;
  static constexpr DWORD kMinBenchSamples = 5;
  static constexpr int kDirectionToggleEvent = 9;
  static constexpr int kSensorSwapEvent = 98;
  static constexpr int kReloadDimensionsChange = 1;
  static constexpr int kBenchResetChange = 74;
  // How long a target reading may repeat unchanged, or a mast tilt sensor bring nothing new,
  // before the sensor counts as without data (ms).
  static constexpr DWORD kStaleReadingMs = 300;
  // The plausible mast lean, either axis, and screed cross slope (radians; 20 and 14 degrees).
  static constexpr double kMaxMastLeanRadians = 0.35;
  static constexpr double kMaxScreedSlopeRadians = 0.25;
  // The fastest a paver moves, m/s: a wheeled paver in its travel gear (20 km/h) with room to
  // spare. No target on its mast moves further than this speed allows between two readings.
  static constexpr double kTopSpeed = 6.0;
  // What a tracked target's place may scatter by between two readings on top of the paver's move
  // (m): the instrument's angle and distance are not measured at quite the same instant.
  static constexpr double kTargetScatter = 0.05;
  // The total station's nominal reading period (ms): a held reading lies on the track again within
  // one period's largest move (0.65 m) of where the track's last speed has carried it.
  static constexpr DWORD kNominalReadingMs = 100;
  // A gap this long without a target reading starts a new track wherever the next one lies (ms).
  static constexpr DWORD kNewTrackGapMs = 1001;
  // A screed slope value unchanged for this long and over this much travel of the target is a
  // frozen sensor's (ms, m): the working screed of a moving paver shakes the sensor by more than
  // the word's step of 0.01 % of slope.
  static constexpr DWORD kScreedSlopeFrozenMs = 1000;
  static constexpr double kScreedSlopeFrozenTravelMetres = 0.2;
  // Points of the solution.
  enum EPoint : size_t {
    eMastSideEnd = 2,
    eLeftEnd = 3,
    eLeftEndAveraged = 4,
    eRightEnd = 5,
    eRightEndAveraged = 6,
    eCrossSlopeAtMast = 7,
    eCrossSlopeAcross = 8,
    eScreedModelAtMast = 9,
    eScreedModelAcross = 10,
    eScreedModelAtMastAveraged = 11,
    eScreedModelAcrossAveraged = 12,
    eDesignPlaneAtMast = 13,
    eDesignPlaneAcross = 14,
    eDesignPlaneAveraged = 15,
    eGuidancePoint = 16,
  };

  // Builds the set without device handlers (the I/O manager's builder adds them with
  // CreateDeviceHandlers); reads its settings and the mast dimensions and starts the states.
  explicit CPaverSensorSet(CPositionProcessingHandler* handler);
  ~CPaverSensorSet() override;

  // The device handlers, in this order: the left and right mast targets, the mast tilt sensors the
  // side flags ask for, the total station, its radio-link agent, the total-station radio, the
  // radio ECU and the screed slope sensor. The site-network agent is made as well and given to
  // the total station only when the site network's proxy library lies in the program's folder.
  // Without a J1939 stack only the total station and the screed slope sensor are made; without
  // the raw bus no screed slope sensor.
  void CreateDeviceHandlers(std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack,
                            std::shared_ptr<CCANFrameRouter> rawRouter);
  // Where CreateDeviceHandlers looks for the site network's proxy library (SiteNetworkProxyLibrary.h):
  // the program's own folder unless set. For tests: the program keeps its own.
  void SetProgramFolder(std::string folder) { m_strProgramFolder = std::move(folder); }
  // Only the mast tilt sensors the side flags ask for, on the stack (part of CreateDeviceHandlers;
  // alone where the other devices are played without handlers, as on the simulated paver).
  void CreateTiltSensorHandlers(std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack);
  // The NAME a mast tilt sensor claims its address with: function instance 0 on the left mast,
  // 1 on the right.
  static J1939_NAME GetTiltSensorName(uint8_t functionInstance);

  // C3DSensorSet.
  bool CalculateSolution(C3DSolution& solution) override;
  void PublishSensorDiagnostics(const C3DSolution& solution) override;
  void OnSensorStatus(const CSensorData& data) override;
  C3DCoord GetStateHeadingVector() const override { return m_orientation.GetStateHeadingVector(); }

  using C3DSensorSet::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CIOManagerHeartbeat> payload) override;
  void ProcessMessage(std::shared_ptr<const CRequest> payload) override;
  void ProcessMessage(std::shared_ptr<const CRequestUpdate> payload) override;
  void ProcessMessage(std::shared_ptr<const CPaver2DControlSystemOffsets> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;

  // Device callbacks (the handlers call them on the I/O manager thread).
  void OnTargetData(const CQYJSensorData& data);
  void OnTiltData(int side, const CGrunoDualChannelData& data);
  void OnGyroData(int side, const CGrunoGyroData& data);
  void OnScreedSlope(const CTypicalSensorData& data);

  // The paver was put at a new place that its readings cannot show as a move (a simulated paver's
  // jump, a sensor swap): the next target reading starts a new track wherever it lies.
  void StartNewTrack();

  // Counts the solutions made; the bench takes one sample per new solution.
  DWORD GetSolutionCount() const { return m_dwSolutionCount; }

  bool IsPositioningReady() const;
  bool IsBenchRunning() const { return m_pBenchRequest != nullptr; }
  bool IsCalibrationRunning() const { return m_pCalibrationRequest != nullptr; }
  double GetBenchOffset() const { return m_dBenchOffset; }
  const CMastDimensions& GetMast(int side) const { return side == 1 ? m_aMasts[0] : m_aMasts[1]; }
  const COrientationBuffer& GetOrientationBuffer() const { return m_orientation; }
  const CPaverStateManager& GetStateManager() const { return *m_pStateManager; }
  CPaverStateManager& GetStateManager() { return *m_pStateManager; }
  const CQYJSensorData& GetLatestTarget() const { return m_latestTarget; }
  std::pair<double, double> GetCalibrationOffsets(int side) const {
    return side == 1 ? m_aCalibrationOffsets[0] : m_aCalibrationOffsets[1];
  }
  int GetSideFlag(int side) const { return side == 1 ? m_nLeftFlag : m_nRightFlag; }
  const std::shared_ptr<CTamsoDeviceHandler>& GetTotalStation() const { return m_pTotalStation; }
  // side 1 left, 2 right; empty when not made.
  const std::shared_ptr<CLurdoDeviceHandler>& GetTarget(int side) const { return m_apTargets[side == 1 ? 0 : 1]; }
  const std::shared_ptr<CJ1939GrunoDeviceHandler>& GetTiltSensor(int side) const {
    return m_apTiltSensors[side == 1 ? 0 : 1];
  }
  const C3DCoord& GetGyroVector(int side) const { return m_aGyro[side == 1 ? 0 : 1]; }
  const std::shared_ptr<CQXJOnFernCrestAgent>& GetRadioLinkAgent() const { return m_pRadioLinkAgent; }
  const std::shared_ptr<CTamsoBabbleAgent>& GetSiteNetworkAgent() const { return m_pSiteNetworkAgent; }
  const std::shared_ptr<CTamsoRadioDeviceHandler>& GetRadio() const { return m_pRadio; }
  const std::shared_ptr<CKavrenFerncrestDeviceHandler>& GetRadioEcu() const { return m_pRadioEcu; }

 private:
  void ReadSettings();
  void LoadMastDimensions();
  void LoadBenchValues();
  void ResetBench();
  void StartBench(const std::shared_ptr<const CRequest>& request);
  void SampleBench(DWORD tick);
  bool DoPaver3DBenching();
  void EndBench(LONG result);
  void StartLeanCalibration(const std::shared_ptr<const CRequest>& request);
  void FinishLeanCalibration();
  void AbortLeanCalibration();
  void ApplySensorSwap();
  double FeedSpeed(const C3DCoord& point, DWORD tick);
  bool SolveFrame(const C3DCoord& heading, double pitch, double crossSlope, const C3DCoord& origin,
                  CMachineFrame& frame) const;
  void PublishDiagnosticsBlock();
  // The mast tilt sensors that have brought nothing new for kStaleReadingMs lose their data.
  void ExpireStaleReadings(DWORD tick);
  void DropTilt(int side, int status);
  // Whether the target's place (at the reading's time stamp) lies where the paver can have moved
  // since the last reading taken; follows the track with it when it does.
  bool FollowsTrack(const C3DCoord& place, DWORD tick);
  // Whether a screed slope value (valid and in range) at the tick is a frozen sensor's.
  bool IsScreedSlopeFrozen(double value, DWORD tick);

  int m_nMastSelected = 0;
  int m_nLeftFlag = 0;
  int m_nRightFlag = 0;
  CMastDimensions m_aMasts[2];  // left, right
  CQYJSensorData m_latestTarget;
  // The target's last reading (measurement time and place), to tell a repeat from a new one.
  struct STimedPlace {
    DWORD time = 0;
    C3DCoord place{0, 0, 0};
    bool operator==(const STimedPlace&) const = default;
  };
  CRepeatedReading<STimedPlace> m_lastTarget;
  bool m_bTargetRepeating = false;
  DWORD m_dwTargetRepeatSince = 0;  // when the target began to repeat its reading
  C3DCoord m_correctedTarget{kNoValue, kNoValue, kNoValue};
  // The track of the target readings taken: the last one's place and time stamp and the velocity
  // from the one before it (m/s). While m_bJumpHeld a reading broke from the track and none is
  // taken. m_dwLastReadingTick is the stamp of the last reading with a place, taken or held.
  bool m_bTrack = false;
  bool m_bJumpHeld = false;
  C3DCoord m_trackPlace{0, 0, 0};
  C3DCoord m_trackVelocity{0, 0, 0};
  DWORD m_dwTrackTick = 0;
  bool m_bReadingSeen = false;
  DWORD m_dwLastReadingTick = 0;

  double m_dBenchOffset = kNoValue;
  double m_dBenchPointHeight = kNoValue;
  double m_d2DOffset = kNoValue;
  std::shared_ptr<const CPaver3DBenchRequest> m_pBenchRequest;
  std::unique_ptr<CAveragingDoubleBuffer> m_pBenchStatistics;
  DWORD m_dwLastBenchSolution = 0;

  std::shared_ptr<const CMastLeanCalibrationRequest> m_pCalibrationRequest;
  CAveragingDoubleBuffer m_calibrationFirst;
  CAveragingDoubleBuffer m_calibrationSecond;
  DWORD m_dwTriggerSampleCount = 50;
  double m_dCalibrationMaxVariance = kNoValue;

  bool m_abTiltSeen[2] = {false, false};
  // The last valid reading of each side (time and both channels), to tell a repeat.
  struct STimedChannels {
    DWORD time = 0;
    double a = 0, b = 0;
    bool operator==(const STimedChannels&) const = default;
  };
  CRepeatedReading<STimedChannels> m_aLastTilt[2];
  bool m_abTiltFresh[2] = {false, false};
  DWORD m_adwTiltFreshTick[2] = {0, 0};  // when the side last brought a new reading
  double m_adLeanBack[2] = {kNoValue, kNoValue};
  double m_adLeanIn[2] = {kNoValue, kNoValue};
  std::pair<double, double> m_aCalibrationOffsets[2] = {{0.0, 0.0}, {0.0, 0.0}};

  COrientationBuffer m_orientation;
  CPositionAverager m_aAveragers[5];  // left end, right end, two screed model points, design plane point

  LowPassFilter m_speedFilter{};
  double m_dSpeedMin = 0, m_dSpeedMax = kNoValue, m_dSpeedRate = 10;
  C3DCoord m_lastSpeedPoint{kNoValue, kNoValue, kNoValue};
  DWORD m_dwLastSpeedTick = 0;
  double m_dSpeed = 0;
  C3DCoord m_previousSpeedSource{kNoValue, kNoValue, kNoValue};

  LowPassFilter m_slopeFilter{};
  bool m_bSlopeStarted = false;
  double m_dScreedSlope = kNoValue;
  // The screed slope's last value bit for bit, since when it has read so, the track's place when
  // it was first seen so (absent until a target reading is taken), and whether it froze.
  CRepeatedReading<double, CSameBits> m_lastSlope;
  DWORD m_dwSlopeSteadySince = 0;
  C3DCoord m_slopeSteadyPlace{kNoValue, kNoValue, kNoValue};
  bool m_bSlopeFrozen = false;

  C3DCoord m_lastEnds[2] = {{kNoValue, kNoValue, kNoValue}, {kNoValue, kNoValue, kNoValue}};  // left, right
  DWORD m_dwSolutionCount = 0;

  CGrunoSettingsKeys m_tiltSettings;
  // Each mast tilt sensor's mounting (orientation and upside down, read at construction) turns
  // its readings into the mast's lean back (pitch) and lean in (cross slope), by the rule the
  // kerb-and-gutter machine's tilt sensor follows.
  CDualAxisOrientationConverter m_aTiltConverters[2];  // left, right
  CGyroOrientationConverter m_aGyroConverters[2];
  C3DCoord m_aGyro[2] = {{kNoValue, kNoValue, kNoValue}, {kNoValue, kNoValue, kNoValue}};  // left, right

  // The buses the handlers work on, kept while they live.
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> m_pStack;
  std::shared_ptr<CCANFrameRouter> m_pRawRouter;
  std::shared_ptr<CLurdoDeviceHandler> m_apTargets[2];  // left, right
  std::shared_ptr<CJ1939GrunoDeviceHandler> m_apTiltSensors[2];
  std::shared_ptr<CTamsoDeviceHandler> m_pTotalStation;
  std::shared_ptr<CTamsoBabbleAgent> m_pSiteNetworkAgent;
  std::string m_strProgramFolder;
  std::shared_ptr<CQXJOnFernCrestAgent> m_pRadioLinkAgent;
  std::shared_ptr<CTamsoRadioDeviceHandler> m_pRadio;
  std::shared_ptr<CKavrenFerncrestDeviceHandler> m_pRadioEcu;
  std::unique_ptr<CPaverStateManager> m_pStateManager;
};

}  // namespace kavren
