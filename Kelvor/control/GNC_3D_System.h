#pragma once
// CGNC_3D_System: the sensor side of a blade positioned in 3D, the second base of the 3D blade
// control managers (dozer, grader and compactor 3D managers and their laser and total-station
// variants). A manager derives from CGNCManagerBase and from this class, and hands itself in as
// `manager`.
//
// - It draws the ids of its sensors, declares them (GNSS antennas or the total-station target,
//   electric masts, angle sensors, travel direction) to the engine's blade and machine-body
//   sensor sets, and wires its reading handlers to the device assembly's data sinks.
// - It pairs the epochs of one or two GNSS receivers, keeps their accuracy, derives the
//   machine's speed and evaluates the positioning status (status slot 1), including the checks
//   for location-RTK receivers. A single receiver or a total station with no valid record for
//   1100 ms reads 3 (no data) rather than keeping its last good code.
// - A GNSS position reaches the engine only while it is fresh (newer than the last one taken,
//   and no later than kPositionAgeLimitMs by its receiver's time against the receiver's time
//   base) and lies where the machine can have moved since the last one (across the ground at the
//   top speed, up or down by the blade's lift and the body's climb); a jump is held.
// - It follows the machine's travel direction (gear) and announces it.
// - It owns the offline design the engine guides to and feeds it the latest design plane. A plane
//   1000 ms old or older leaves the design invalid, so that the engine holds its channels instead
//   of steering to a plane navigation no longer sends; a plane with a zero or non-finite normal is
//   dropped.
// - It publishes CGPSInfo (every 2 s) and CGPSDiagnosticInfo (every 450 ms) while anybody listens.
// - PublishMachinePosition3D turns the engine's 3D estimate into the published machine position.
//   When the positioning falls silent after positions went out, the next control cycle ends the
//   shown guidance at once with a position without a blade and a guidance record without values
//   (the engine runs no position step without measurements).
//
// Everything runs on the I/O manager thread. Lengths in metres, angles in radians, program time
// in ms of the virtual tick; hub samples carry the reading's time stamp in seconds.

#include <cstdint>
#include <memory>
#include <vector>

#include "Kelvor/control/GNCManagerBase.h"
#include "Kelvor/control/GNC_2D_System.h"
#include "Kelvor/position/StatisticalFilter.h"
#include "SharedLib/numeric/Coord.h"
#include "SharedLib/numeric/IIRFilter.h"
#include "SharedLib/stats/MovingWindowAverage.h"
#include "devices/framework/RateLimiter.h"
#include "devices/sensors/GPSDataLinkDiagnosticsData.h"
#include "devices/sensors/GPSDiagnosticInfo.h"
#include "devices/sensors/GPSPositionData.h"
#include "devices/sensors/GPSPositionDiagnosticsData.h"
#include "devices/sensors/QYJSensorData.h"
#include "host/win/WinTypes.h"

class CDesignPlaneParameters;
class CGPSInfo;
class CMachinePosition;
class CGNC_AveragerBase;
class CSensorData;
class CTypicalSensorData;
class CVerticalGuidanceParameters;
class CVerticalGuidanceSettings;

namespace GNC {
class C3DDesignWithOffline;
class CEstimates3D;
class CHorizontalGuidanceReader;
struct CApplicationParameters;
struct CImplementRecord;
}  // namespace GNC

class CGNC_3D_System : public CGNC_2D_System {
 public:
  // Status slots of the machine position status.
  static constexpr int kPositioningIndex = 1;
  static constexpr int kExtendedLowAccuracy = 48;  // the positioning status code
  static constexpr int kPositioningNoData = 3;     // the positioning slot's "No Data"
  static constexpr int kBladeSlopeIndex = 2;
  static constexpr int kOrientationIndex = 6;
  // Two receivers' records this far apart (or further) cannot be one epoch.
  static constexpr DWORD kPairingWindowMs = 1200;
  // A right record this soon after the left one may pair with it.
  static constexpr DWORD kRightPairingMs = 120;
  // Two receivers this far apart in time: the older one counts as lost.
  static constexpr DWORD kReceiverLostMs = 1100;
  // A single receiver or total station with no valid record for this long reads "No Data".
  static constexpr DWORD kSilentSensorMs = 1100;
  // A gap this long between two positions resets the speed filters.
  static constexpr DWORD kSpeedResetMs = 1001;
  // A design plane this old or older no longer guides.
  static constexpr DWORD kPlaneMaxAgeMs = 1000;
  static constexpr DWORD kGPSInfoPeriodMs = 2000;
  static constexpr DWORD kGPSDiagnosticsPeriodMs = 450;
  static constexpr int kMismatchLimit = 15;
  static constexpr WORD kUnknownAccuracy = 4095;  // mm
  // The fastest any of these machines travels (a grader in road gear, 45 km/h), m/s: no antenna
  // moves further than this speed allows between two of its positions.
  static constexpr double kTopSpeed = 12.5;
  // What a fixed position may scatter by between epochs on top of the machine's move, m.
  static constexpr double kPositionScatter = 0.05;
  // Up or down an antenna moves by far less than the top speed allows across the ground. Its
  // blade's cylinders move it at most at the fastest blade lift of these machines, m/s (a dozer's
  // blade at full raise or drop, up to about 0.4 m/s; a grader's lift cylinders and every tilt are
  // slower)...
  static constexpr double kTopLiftSpeed = 0.4;
  // ... and its body rises or sinks at most by this grade times the way it travels across the
  // ground (the steepest slope these machines pitch to while they travel: haul ramps are at most
  // 10 %, a dozer climbs banks of up to about 1 in 3). A vertical step beyond lift and climb is a
  // jump, held as one: 0.13 m in an epoch at 1 m/s, 0.59 m at the top speed.
  static constexpr double kSteepestGrade = 0.4;
  // The receivers' nominal epoch, ms: after a jump a position agrees with the track again when it
  // lies within one epoch's largest move (1.3 m) of where the track's last speed has carried it.
  static constexpr DWORD kNominalEpochMs = 100;
  // How many of a receiver's positions after a training-mode jump may still show the move (five
  // seconds of epochs: those of the old place on their way first).
  static constexpr int kMovedPositions = 50;
  // How far back a receiver's time can step (its epoch counter's wrap, 256 x 10 ms): a time older
  // than the last one taken by more than this is a count that started again, not a replay.
  static constexpr DWORD kReceiverTimeWrapMs = 2560;
  // A position later than this by its receiver's time is stale: the engine's watchdog limit
  // (300 ms) and one control cycle (100 ms), what the engine may still drive for after the last
  // fresh position of a receiver that fell silent. Its age is its delay (the tick of its arrival
  // minus its receiver time) beyond the receiver's time base: the least delay its positions came
  // with while they came on time.
  static constexpr DWORD kPositionAgeLimitMs = 400;
  // The base follows a receiver's clock that runs slower than the program tick by a millisecond
  // at most every this long while the positions come on time: 200 ppm, what two clocks' crystals
  // (about 100 ppm each at most) may run apart by.
  static constexpr DWORD kTimeBaseFollowMs = 5000;
  // A jump that stays: once the positions have agreed with each other at the new place this long,
  // the place is real (the receiver was moved, or the old track was wrong) and a new track starts
  // there. Guidance returns; automatic control, dropped then, waits for the operator.
  static constexpr DWORD kNewPlaceSettleMs = 5000;

  enum ETravelDirection : int32_t { eTravelForward = 0, eTravelReverse = 1, eTravelUnknown = 2 };

  static constexpr int32_t kNoAge = INT32_MAX;

  // One GNSS receiver's latest records.
  struct CReceiverSlot {
    CReceiverSlot();
    CGPSPositionData m_position;
    CGPSPositionDiagnosticsData m_diagnostics;
    CGPSDataLinkDiagnosticsData m_dataLink;
    uint32_t m_nSensorId;
    // The rejected-epochs count when the slot was last updated.
    uint32_t m_nRejectedEpochs = 0;
    // When the slot last took a valid position (the tick of its arrival); 0 before the first.
    DWORD m_dwLastValidTick = 0;
    // The receiver time of the last valid position taken: a position no newer than it is a frozen
    // receiver's repeat or an older epoch replayed, and stale.
    bool m_bFixTaken = false;
    DWORD m_dwFixTime = 0;
    // The receiver's time base (see kPositionAgeLimitMs), ms; the delay of its last valid record
    // and that record's tick of arrival; since when the base is followed, and the least age of the
    // positions on time since then (kNoAge for none). m_bLate while its positions are late.
    bool m_bTimeBase = false;
    int32_t m_nTimeBase = 0;
    int32_t m_nLastDelay = 0;
    DWORD m_dwLastRecordTick = 0;
    DWORD m_dwTimeBaseFollowTick = 0;
    int32_t m_nLeastAge = kNoAge;
    bool m_bLate = false;
    // Set by a record that learned the base after a silence: the next record learns it again.
    bool m_bRelearnBase = false;
    // The track of the positions given to the engine: the last one (its tick of arrival) and the
    // velocity from the one before it (m/s). While m_bJumpHeld, a move the machine cannot have
    // made came and nothing goes to the engine until the positions are back on the track.
    bool m_bTrack = false;
    bool m_bJumpHeld = false;
    // Positions still to come in which a break from the track is the machine's moved place, not
    // a jump to hold (after a training-mode jump; see StartNewTracks).
    int m_nMovedPositions = 0;
    C3DCoord m_trackPosition{0, 0, 0};
    C3DCoord m_trackVelocity{0, 0, 0};
    DWORD m_dwTrackTick = 0;
    // While a jump holds: the positions at the new place, followed as a track of their own from
    // m_dwNewPlaceSince. Once they have agreed with each other for kNewPlaceSettleMs the new place
    // becomes the track.
    bool m_bNewPlace = false;
    C3DCoord m_newPlacePosition{0, 0, 0};
    DWORD m_dwNewPlaceTick = 0;
    DWORD m_dwNewPlaceSince = 0;
    // A non-finite position came since the last usable one (logged once).
    bool m_bNonFiniteLogged = false;
  };

  // The guidance points across the blade (m from its centre, negative to the left; 1e308 none).
  struct CGuidancePoints {
    double m_dPrimary = 1e308;
    double m_dSecondary = 1e308;
    double m_dFocusTip = 0.0;
  };

  // Reads the accuracy and orientation settings, the speed filters' cut-off and the machine's
  // body dimensions; draws the sensor ids; reads the mast directions.
  explicit CGNC_3D_System(double bladeWidth);
  ~CGNC_3D_System() override;

  // Publishes the GNSS info and diagnostics records when due and somebody listens, and ages the
  // design plane.
  void RunControlCycle(DWORD now) override;
  // From the message pool; null when the pool is exhausted.
  virtual std::shared_ptr<CGPSInfo> CreateGPSInfo();
  virtual std::shared_ptr<CGPSDiagnosticInfo> CreateGPSDiagnosticInfo();

  // Notes the receivers' device ids, creates the offline design (installing it and the program's
  // horizontal guidance reader in the manager's engine when it has one) and writes the
  // orientation estimator settings into the manager's settings block.
  void Initialise(CGNCManagerBase& manager);
  // Makes a new offline design for the manager's current engine, with the plane of the previous
  // one, and installs it and the guidance reader in that engine. The design reads the guidance
  // through the engine it was made for, so a manager calls this after every engine rebuild.
  void InstallDesign(CGNCManagerBase& manager);
  // Names the 3D valve speed keys in the lift, tilt, left, right and auxiliary gain slots.
  static void SetGainKeys(GNC::CApplicationParameters& parameters);
  // Sets the guidance points from the inset method of `settings` and the focus (0 left, 1 right,
  // 2 centre); W is the geometry's blade width.
  void SetGuidancePoints(CGNCManagerBase& manager, const CGNCManagerBase::CBladeGeometry& geometry,
                         const CVerticalGuidanceSettings& settings, int focus);
  const CGuidancePoints& GetGuidancePoints() const { return m_guidancePoints; }
  // Declares this system's sensors in the blade and machine-body sets.
  void DeclareSensors(GNC::CImplementRecord& blade, GNC::CImplementRecord& body, CGNCManagerBase& manager,
                      const CGNCManagerBase::CBladeGeometry& geometry);
  // Wires the reading handlers to the device assembly's sinks.
  void BindSensorData(CGNCManagerBase& manager);

  // ---- Reading handlers ----
  void OnLeftMastReading(CGNCManagerBase& manager, const CTypicalSensorData& reading);
  void OnRightMastReading(CGNCManagerBase& manager, const CTypicalSensorData& reading);
  // Position, position-diagnostics and data-link records of either receiver.
  void OnReceiverData(CGNCManagerBase& manager, const CSensorData& reading);
  void OnReceiverPosition(const CGPSPositionData& reading, CGNCManagerBase& manager);
  // Sets status slot 1 from the receivers (or the total station); also called every status period.
  void EvaluatePositioningStatus(CGNCManagerBase& manager);
  // After positions went out: one position without a blade (not valid) and one guidance record
  // without values, so that nothing keeps showing what the silent sensors last gave.
  void EndShownGuidance(CGNCManagerBase& manager);
  // Every control cycle, between the status periods: silent receivers (or total station) under
  // shown guidance read "No Data" and end it then, not up to a status period later.
  void CheckPositioningSilence(CGNCManagerBase& manager, DWORD now);
  bool IsPositioningSilent(DWORD now) const;
  void OnTotalStationReading(CGNCManagerBase& manager, const CQYJSensorData& reading, uint32_t targetId);
  // gear: EMachineGear values (7 unknown, 0 and 6 neutral, >= 1 forward, <= -1 reverse).
  void OnMachineGear(int gear);
  // UI events 22 (force forwards) and 23 (force reverse); others do nothing.
  void OnUIEvent(unsigned event);
  // Change 40 re-reads the accuracy mode, its limit and the SBAS rule.
  void OnConfigurationChange(unsigned value);
  // Sets the plane point and normal (z made non-negative) of the offline design.
  void OnDesignPlane(const CDesignPlaneParameters& plane);
  // 0 forward, 1 reverse, 2 unknown; announces a change.
  void SetTravelDirection(int32_t direction);

  // ---- The 3D machine position step ----
  // Turns the engine's blade (1) and machine (0) poses into the published machine position and
  // vertical guidance values. referenceRatio and bladeFocus as for the 2D step.
  void PublishMachinePosition3D(CGNCManagerBase& manager, const GNC::CEstimates3D& estimates, double referenceRatio,
                                int bladeFocus);

  // The reader of the newest horizontal guidance (younger than 1500 ms) that the program keeps.
  static std::shared_ptr<GNC::CHorizontalGuidanceReader> MakeHorizontalGuidanceReader();

  // The mismatch count and side and the once-per-run log flags are process-wide; tests clear them.
  static void ResetProcessWideState();

  // ---- Read access (managers, the position step, tests) ----
  uint32_t GetBladeSlopeId() const { return m_nBladeSlopeId; }
  uint32_t GetMachinePitchId() const { return m_nMachinePitchId; }
  uint32_t GetBladePitchId() const { return m_nBladePitchId; }
  uint32_t GetBladeRotationId() const { return m_nBladeRotationId; }
  uint32_t GetTravelDirectionId() const { return m_nTravelDirectionId; }
  uint32_t GetLeftMastId() const { return m_nLeftMastId; }
  uint32_t GetRightMastId() const { return m_nRightMastId; }
  uint32_t GetTotalStationTargetId() const { return m_nTotalStationTargetId; }
  uint32_t GetBladeOnGroundId() const { return m_nBladeOnGroundId; }
  const CReceiverSlot& GetLeftSlot() const { return m_left; }
  const CReceiverSlot& GetRightSlot() const { return m_right; }
  bool HasDualReceivers() const { return m_bDualReceivers; }
  double GetAccuracyLimit() const { return m_dAccuracyLimit; }
  double GetHorizontalAccuracy() const { return m_dHorizontalAccuracy; }
  double GetVerticalAccuracy() const { return m_dVerticalAccuracy; }
  uint32_t GetRejectedEpochs() const { return m_nRejectedEpochs; }
  BYTE GetLastPairedEpoch() const { return m_bLastPairedEpoch; }
  int32_t GetTravelDirection() const { return m_nTravelDirection; }
  bool IsTravelDirectionAnnounced() const { return m_bTravelDirectionAnnounced; }
  const C3DCoord& GetLeftMastDirection() const { return m_leftMastDirection; }
  const C3DCoord& GetRightMastDirection() const { return m_rightMastDirection; }
  double GetHorizontalSpeed() const;
  double GetVerticalSpeed() const;
  const std::shared_ptr<GNC::C3DDesignWithOffline>& GetOfflineDesign() const { return m_pOfflineDesign; }
  void SetBenchRunning(bool running) { m_bBenchRunning = running; }
  bool IsBenchRunning() const { return m_bBenchRunning; }

 protected:
  // The design elevations and cut/fill of the position's tips and further points against the
  // plane; nothing while a tip or the centre is absent.
  void FillCutFill(CVerticalGuidanceParameters& guidance, const CMachinePosition& position,
                   const CDesignPlaneParameters& plane);

  // Feeds the speed filters with the move from p0 to p1 over dt ms; a gap of 1001 ms or more
  // resets them.
  void UpdateSpeeds(const C3DCoord& p0, const C3DCoord& p1, DWORD dt);
  void ResetSpeedFilters();
  // Status codes 1, 47 or 48 from the accuracies; a fix quality the accuracy mode does not accept
  // counts as a poor accuracy whatever its error estimates claim.
  int CheckAccuracy(bool qualityAccepted = true);
  // Whether a position of this fix quality can carry automatic control under the accuracy mode:
  // fixed RTK always, an accepted location-RTK position of the left receiver, DGPS and float only
  // in the coarse mode, SBAS only in the coarse mode that allows it; never an autonomous, old or
  // invalid one.
  bool SupportsAutomaticControl(const CGPSPositionData& d, bool left) const;
  // Whether the position lies where the machine can have moved since the slot's last position
  // given to the engine; follows the track with it when it does. A jump holds the slot until the
  // positions come back to the track; a gap of kSpeedResetMs without positions starts a new one.
  bool FollowsTrack(CReceiverSlot& slot, const CGPSPositionData& d, DWORD gapMs, CGNCManagerBase& manager);
  // Whether the valid position d is older than kPositionAgeLimitMs by its receiver's time against
  // the slot's time base (within the counter's wrap), which a position not `repeated` teaches
  // and follows; logs when the receiver becomes late and when it is on time again.
  bool IsLate(CReceiverSlot& slot, const CGPSPositionData& d, bool repeated);
  // While a jump holds: follows the positions at the new place; true once they have agreed with
  // each other for kNewPlaceSettleMs.
  bool NewPlaceSettled(CReceiverSlot& slot, const CGPSPositionData& d);
  // Both receivers' next positions start new tracks, whatever held them (a move of the machine
  // that nothing in its positions can show, such as a training-mode jump). Positions of the old
  // place may still be on their way when the move is announced, and start the new track there: so
  // the first break from the track among the next kMovedPositions of a receiver starts a track at
  // the new place too, instead of holding it until a gap.
  void StartNewTracks();
  int AutonomousCode(int type) const;
  // Counts a rejected epoch, or records a pairing of d with `other`.
  void PairEpochs(const CGPSPositionData& d, const CGPSPositionData& other);
  // The right-receiver half of the status evaluation.
  void EvaluateRightReceiver(CGNCManagerBase& manager, int left, int right);
  void ReadAccuracySettings();
  // Makes the design invalid once its plane is too old.
  void AgeDesignPlane(DWORD now);

  uint32_t m_nBladeSlopeId;
  uint32_t m_nMachinePitchId;
  uint32_t m_nBladePitchId;
  uint32_t m_nBladeRotationId;
  uint32_t m_nTravelDirectionId;
  uint32_t m_nLeftMastId;
  uint32_t m_nRightMastId;
  uint32_t m_nTotalStationTargetId;
  uint32_t m_nBladeOnGroundId;
  BYTE m_bAccuracyMode = 0;  // 0 fine, 1 medium, 2 coarse
  bool m_bCoarseAllowsSBAS = false;
  bool m_bLastAccuracyCheckFailed = true;
  bool m_bDualReceivers = false;
  CMedianFilter<bool> m_lowAccuracyFilter;
  CRateLimiter m_gpsInfoLimiter;
  CRateLimiter m_gpsDiagnosticsLimiter;
  C3DCoord m_leftMastDirection{0, 0, 1};
  C3DCoord m_rightMastDirection{0, 0, 1};
  double m_dAccuracyLimit = 0.0;
  double m_dHorizontalAccuracy = 1e308;
  double m_dVerticalAccuracy = 1e308;
  BYTE m_bDiagnosticsStatus = 15;  // the left receiver's last position-diagnostics status byte
  CMovingWindowAverage m_bladeOnGroundWindow{20};
  DWORD m_dwBladeOnGroundTime = 0;
  bool m_bBladeOnGround = false;
  std::shared_ptr<GNC::C3DDesignWithOffline> m_pOfflineDesign;
  // When the offline design's plane was set (tick); the design is invalid while none is set.
  DWORD m_dwPlaneTick = 0;
  bool m_bPlaneSet = false;
  bool m_bBenchRunning = false;
  CQYJSensorData m_lastTotalStationReading;
  // When the total station last delivered a used position (tick).
  DWORD m_dwTotalStationValidTick = 0;
  bool m_bTotalStationEverValid = false;
  std::unique_ptr<CIIRFilter> m_pHorizontalSpeedFilter;
  std::unique_ptr<CIIRFilter> m_pVerticalSpeedFilter;
  bool m_bTravelDirectionAnnounced = false;
  // A usable position went out since the positioning was last lost (the end of guidance is due
  // when it is lost again), and the time stamp of the last one.
  bool m_bGuidanceShown = false;
  DWORD m_dwShownPositionTime = 0;
  bool m_bDirectionInitialised = false;
  int32_t m_nTravelDirection = eTravelUnknown;
  int32_t m_nLastGear = 0;
  double m_dBodyBackFromBlade = 0.0;
  double m_dFrontForwardOfBlade = 0.0;
  bool m_bTerrainRecordingOn = false;
  int32_t m_nTerrainRecordingMode = 0;
  uint32_t m_nRejectedEpochs = 0;
  BYTE m_bLastPairedEpoch = 0;
  DWORD m_dwLastPairedTime = 0;
  CReceiverSlot m_left;
  CReceiverSlot m_right;
  // The benching averagers installed as hub transforms; the bench logic reads them.
  std::vector<std::shared_ptr<CGNC_AveragerBase>> m_vecAveragers;
  CGuidancePoints m_guidancePoints;
  // GPSFixedBaselineTest is set and honoured (simulation runs only).
  bool m_bFixedBaselineTestAllowed = false;
};
