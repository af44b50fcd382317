#pragma once
// CStandardMachinePositionCalculator: the position calculator of every blade machine (dozers,
// graders, scrapers, loaders, compactors, milling machines, the generic machine). It keeps the
// latest record of each sensor role, gathers them into the cycle inputs, solves the blade's frame
// (gnc/BladeBasisSolver.h) and fills the position record: tips, centre, mast vectors, roll, pitch,
// headings, speeds, terrain point and outline. The machine's dimension converter comes from the
// subclass (dozer, grader). Runs on the I/O manager thread like its base; the two machine bytes
// that the attitude reads are read under the machine object's lock (the facts' functions).
//
// Frames: site x east, y north, z up; blade X from the left tip to the right tip, Y forward, Z up.
// Metres, radians, milliseconds of the program tick; 1e308 absent, speeds 1e38 absent.

#include <algorithm>
#include <functional>
#include <memory>

#include "Kelvor/position/AttitudeEstimator.h"
#include "Kelvor/position/MachinePositionCalculator.h"
#include "SharedLib/numeric/IIRFilter.h"
#include "devices/sensors/GPSPositionData.h"
#include "devices/sensors/LiftSensorData.h"
#include "devices/sensors/QYJSensorData.h"
#include "devices/sensors/TypicalSensorData.h"
#include "gnc/BladeBasisSolver.h"
#include "settings/schema/MachineCodes.h"

class CLaserAugmentationCalculator;
class CStandardDimensionConverter;

// The machine object's answers the calculator needs, taken once at construction (ReadStandard-
// MachineFacts) or given by a test.
struct CStandardMachineFacts {
  int m_nMastSensorType = 0;  // 1 two receivers, 2 one receiver, 3 total station, 4/5 laser masts
  int m_nMachineType = 0;
  int m_nMastSideCode = 1;  // 1 left, 2 right, 3 centre, 4 cab
  int m_nQYJType = 0;
  bool m_bLaserAugmentation = false;
  bool m_bHasCrossSlopeSensor = false;
  bool m_bHasBladePitchSensor = false;
  bool m_bHasRotationSensor = false;
  bool m_bUsesPitchSensor = false;
  bool m_bHasBladeOnGroundSensor = false;
  bool m_bUsesBladePitchSensor = false;
  bool m_bUsesMainFallSensor = false;
  bool m_bLeftElectricMast = false;
  bool m_bRightElectricMast = false;
  bool m_bLeftMastFitted = false;
  bool m_bRightMastFitted = false;
  bool m_bHasQJ655Mast = false;
  bool m_bRightMastQJ655 = false;
  bool m_bBodyMounted = false;              // CurrentMastMountingLocation 4 with a 3D sensor
  bool m_bValveModule8 = false;             // rotation samples every 40 ms instead of 100 ms
  bool m_bBladePitchDeviceMissing = false;  // device 31 required and absent (IsDeviceOk false)
  bool m_bCrossSlopeDeviceMissing = false;  // device 30 likewise
  // The machine bytes read under the machine object's lock: the rotation flag (the rotation
  // reading is used with two receivers; the outline draws the blade square) and the flag that
  // suppresses method 11's single-side height.
  std::function<bool()> m_rotationFlag;
  std::function<bool()> m_singleSideHeightSuppressed;
  // The mast device's handler requires it (level 2); electric-mast status 4 is reported only then.
  std::function<bool(int device)> m_isDeviceRequired;

  bool IsTwoReceivers() const { return m_nMastSensorType == eDualGNSS; }
  bool IsOneReceiver() const { return m_nMastSensorType == eSingleGNSS; }
  bool IsTotalStation() const { return m_nMastSensorType == eTotalStation; }
  bool IsGNSS() const { return IsTwoReceivers() || IsOneReceiver(); }
  bool Has3DSensor() const { return Is3DMastSensorType(m_nMastSensorType); }
  bool HasLaserMasts() const { return Is2DMastSensorType(m_nMastSensorType); }
  bool HasTwoLaserMasts() const { return m_nMastSensorType == eDual2D; }
  bool HasLeftMast() const { return Has3DSensor() && m_bLeftMastFitted; }
  bool HasRightMast() const { return Has3DSensor() && m_bRightMastFitted; }
  bool IsCompactor() const { return IsCompactorFamilyType(m_nMachineType); }
  bool IsDozerLike() const { return IsDozerFamilyType(m_nMachineType); }
};

// The settings the calculator reads at construction (ReadStandardCalculatorSettings).
struct CStandardCalculatorSettings {
  double m_dMachineFrontForwardOfBlade = 0;
  double m_dMachineBodyBackFromBlade = 0;
  double m_dSpeedFilterCutoff = 5.0;             // Hz
  double m_dHighDipThreshold = 4.4 * kPi / 180;  // rad/s
  double m_dLowDipThreshold = 0.7 * kPi / 180;
  bool m_bDipHighLowMethod = true;
  bool m_bDipReductionEnabled = true;  // BladeSlopeDipReduction, on one receiver or a total station only
  bool m_bUseBladeRollInAutos = true;
  bool m_bControlsRollSource = false;  // ControlsRollSource_05Nov2007 = 1
  bool m_bUseFixedPitch = false;       // machine type 34 only
  bool m_bLaserReceiverPosition = true;
  bool m_bTerrainRecordingOn = false;
  int m_nTerrainRecordingMode = 0;
  double m_dBOGThreshold = 1e308;
  C3DCoord m_leftMastUnitVector{0, 0, 1};  // machine frame
  C3DCoord m_rightMastUnitVector{0, 0, 1};
  // Bench limits: the largest standard deviations of the averaged angles (rad), positions (m,
  // per axis) and laser strikes (m).
  double m_dBenchMaximumTiltDeviation = 0.00174;
  C3DCoord m_benchMaximum3DPosDeviation{0.015, 0.015, 0.03};  // the schema's defaults
  double m_dBenchMaximumStrikeDeviation = 0.01;
};

CStandardMachineFacts ReadStandardMachineFacts();
CStandardCalculatorSettings ReadStandardCalculatorSettings(const CStandardMachineFacts& facts);
// Coverage TerrainRecordingOnStatus and TerrainRecordingMode, read again on device configuration
// change 1.
void ReadTerrainRecording(CStandardCalculatorSettings* settings);

class CStandardMachinePositionCalculator : public CMachinePositionCalculator {
 public:
  static constexpr float kNoSpeed = 1e38f;
  static constexpr DWORD kSpeedGapMs = 1000;
  static constexpr DWORD kOffsetRequestTimeoutMs = 10000;
  static constexpr DWORD kLowDipHoldMs = 480;
  static constexpr DWORD kHighLowDipHoldMs = 980;

  // What one cycle gathers from the sensor stores (step 2 of the cycle).
  struct CCycleInputs {
    DWORD dwPositionTime = 0;
    bool bPositionTimeSet = false;
    bool bPlaceholderPosition = false;  // a receiver without a usable fix: the position is (0, 0, 0)
    C3DCoord reference{kNoValue, kNoValue, kNoValue};
    C3DCoord baseline{kNoValue, kNoValue, kNoValue};
    C3DCoord second{kNoValue, kNoValue, kNoValue};
    DWORD dwSecondTime = 0;
    double dMachinePitch = kNoValue;
    double dLaserHeight = kNoValue;
    float fHorizontalSpeed = kNoSpeed;
    float fVerticalSpeed = kNoSpeed;
    double dBladePitch = kNoValue;
    double dCrossSlope = kNoValue;
    double dRotation = kNoValue;
    double dLeftMastExtension = kNoValue;
    double dRightMastExtension = kNoValue;
    double dHeading = 0;  // the direction reference
  };

  // Estimators null: loaded from the GPS settings. Call LoadMachineDimensions from the most
  // derived constructor, once its converter exists.
  CStandardMachinePositionCalculator(CCollaborators collaborators, CStandardMachineFacts facts,
                                     CStandardCalculatorSettings settings,
                                     std::unique_ptr<COrientationEstimator> orientation = nullptr,
                                     std::unique_ptr<CPitchEstimator> pitch = nullptr);
  ~CStandardMachinePositionCalculator() override;

  // The sensor callbacks the device set binds.
  void OnGNSSData(const CSensorData& record);
  void OnTotalStationData(const CQYJSensorData& record);
  // The total-station instrument handler's records: kept whatever their status.
  void OnTamsoData(const CQYJSensorData& record);
  void OnLeftLaserData(const CLiftSensorData& record) { OnLaserData(0, record); }
  void OnRightLaserData(const CLiftSensorData& record) { OnLaserData(1, record); }
  void OnLeftMastData(const CTypicalSensorData& record) { OnMastData(0, record); }
  void OnRightMastData(const CTypicalSensorData& record) { OnMastData(1, record); }
  void OnMachinePitchData(const CTypicalSensorData& record);
  void OnCrossSlopeData(const CTypicalSensorData& record);
  void OnBladePitchData(const CTypicalSensorData& record);
  void OnRotationData(const CTypicalSensorData& record);
  // The laser catcher or laser receiver of the laser augmentation.
  void OnLaserCatcherData(const CLiftSensorData& record);

  // What the calculator hands on to device handlers, bound by the device set (side 0 is left):
  // the two electric masts calibrate as a pair, so each side's record goes on to the other side's
  // handler (SetOtherMastData); a side's laser lift record goes to its electric mast (SetLiftData);
  // the laser augmentation's correction goes to the master receiver (SetAugmentationCorrection);
  // the published speed and machine pitch go to the OB587 compaction meter, only when both are
  // present (the meter would take an absent value for a reading).
  struct CHandlerLinks {
    std::function<void(int toSide, const CSensorData& record)> otherMast;
    std::function<void(int side, const CLiftSensorData& record)> liftToMast;
    std::function<void(double correction)> augmentationCorrection;
    std::function<void(double speed, double machinePitch)> compactionMeter;
    // The total station's mast direction (machine frame), along which it searches for its target.
    std::function<void(const C3DCoord& mast)> totalStationMast;
  };
  void SetHandlerLinks(CHandlerLinks links) { m_links = std::move(links); }

  virtual void OnMachineGear(int gear);
  virtual void OnTravelDirectionEvent(unsigned uiEvent);
  // The offset keys (UI events 24 up, 25 down, the sides in the parameter: bit 2 left, bit 0
  // right): a key beep, the step of the sides' offsets (while benching only of their cross-slope
  // targets), and the lasers told to follow: the electric masts move to the new offset, else the
  // laser receivers take the new offsets. Ignored in the controller test.
  void StepVerticalOffsets(unsigned uiEvent, unsigned sides);
  void SetFirstReceiverInterval(int units);
  // Blade width and the left and right antenna-in-from-blade-tip lengths of the loaded dimensions.
  double GetBladeWidth() const { return m_dBladeWidth; }
  double GetLeftInFromTip() const { return m_dLeftIn; }
  double GetRightInFromTip() const { return m_dRightIn; }
  // The slower receiver's output interval, in units of 10 ms.
  int GetLargerReceiverInterval() const { return std::max(m_anReceiverInterval[0], m_anReceiverInterval[1]); }
  void SetSecondReceiverInterval(int units);
  void SaveEstimatorState();
  void OnConfigurationChange(unsigned code, unsigned parameter = 0) override;
  void OnSimpleUIEvent(unsigned code, unsigned parameter) override;
  void OnDeviceConnection(int deviceId, int connectionState) override;
  using CMachinePositionCalculator::ProcessMessage;
  void ProcessMessage(
      std::shared_ptr<const CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>> payload) override;
  // The laser augmentation calculator, when the machine has laser augmentation (made by the
  // constructor from the settings; the setter is for tests, which put their own in).
  CLaserAugmentationCalculator* GetLaserAugmentation() const { return m_pLaser.get(); }
  void SetLaserAugmentation(std::unique_ptr<CLaserAugmentationCalculator> laser);

  // Inspection.
  const CCycleInputs& GetCycleInputs() const { return m_inputs; }
  const CBladeBasis& GetBasis() const { return m_basis; }
  bool IsReversed() const { return m_bReversed; }
  bool IsDipReductionActive() const { return m_bDipActive; }
  int GetDipState() const { return m_nDipState; }
  int GetTravelDirectionState() const { return m_nTravelDirectionState; }
  int GetSensorMode() const { return m_nSensorMode; }
  double GetSpeedFilterCutoff() const { return m_dSpeedCutoff; }
  COrientationEstimator& GetOrientationEstimator() { return *m_pOrientation; }
  CPitchEstimator& GetPitchEstimator() { return *m_pPitch; }
  const CStandardMachineFacts& GetFacts() const { return m_facts; }
  const CStandardCalculatorSettings& GetSettings() const { return m_settings; }

 protected:
  virtual CStandardDimensionConverter& GetDimensionConverter() = 0;

  void LoadMachineDimensions() override;
  void DoPeriodicProcessing(DWORD now) override;
  std::shared_ptr<CMachinePosition> CalculatePosition(DWORD now, CMachinePositionStatus& status,
                                                      bool benchFlag) override;
  std::shared_ptr<CDesignPlaneParameters> CalculateDesignPlane(const CMachinePosition& position) override;
  void PublishMachinePosition(const std::shared_ptr<CMachinePosition>& position,
                              const CMachinePositionStatus& status) override;
  bool IsDesignPlaneStale(DWORD now) const override;
  bool UsesNavigationCalculator() const override { return m_nControlsMode != kControllerTest; }
  int StartBench(const CRequest& request) override;
  bool IsBenchReady() override;
  int CalculateBench(int minimumCount, int minimumPositions, std::vector<CBenchCluster>* clusters) override;
  CLaserAugmentationCalculator* GetLaserAugmentationCalculator() const override { return m_pLaser.get(); }
  bool HasLaserAugmentation() const override { return m_facts.m_bLaserAugmentation; }
  std::shared_ptr<CCANSensorDiagnostics> GetCANSensorDiagnostics() override;

  static constexpr int kControllerTest = 2;

  // The stores, each at status 4 until its first record.
  CTypicalSensorData m_rotation{47, kNoValue, 0, 0};
  CTypicalSensorData m_bladePitch{31, kNoValue, 0, 0};
  CTypicalSensorData m_bladePitchCopy{31, kNoValue, 0, 0};
  CTypicalSensorData m_crossSlope{30, kNoValue, 0, 0};
  CTypicalSensorData m_crossSlopeCopy{30, kNoValue, 0, 0};
  CTypicalSensorData m_machinePitch{33, kNoValue, 0, 0};
  CTypicalSensorData m_masts[2]{{49, kNoValue, 0, 0}, {50, kNoValue, 0, 0}};
  CLiftSensorData m_lifts[2];
  CLiftSensorData m_rawLasers[2];
  // Averaged records kept for the 3D bench.
  CTypicalSensorData m_benchRotation, m_benchBladePitch, m_benchCrossSlope;
  CTypicalSensorData m_benchMasts[2];
  CGPSPositionData m_benchMaster, m_benchSlave;
  CQYJSensorData m_benchTotalStation;
  CLiftWithMultiAverageSensorData m_benchLaser;

 private:
  void OnLaserData(int side, const CLiftSensorData& record);
  void OnMastData(int side, const CTypicalSensorData& record);
  void OfferToTrigger(const CSensorData& record);

  void GatherInputs(bool bench, DWORD now);
  void GatherSensorValues();
  void GatherBenchValues();
  void RunGNSSStep(DWORD now);
  void FeedEstimators(const C3DCoord& position, bool accurate);
  void GatherPositions(DWORD now);
  void GatherBenchPositions(DWORD now);
  void ApplyBenchHeightAdjustment();
  void UpdateSpeeds(DWORD now);
  void ComputeDirectionReference();
  void RebuildSpeedFilters();

  void ReportSensorStates(CMachinePositionStatus& status);
  void ReportLift(CMachinePositionStatus& status, int side);

  // The geometry of the cycle: false when there is no attitude this cycle.
  void AdjustPoints();
  bool PrepareAttitude(CMachinePositionStatus& status);
  void FillRecord(CMachinePosition& position, CMachinePositionStatus& status, bool bench);
  void AddOutline(CMachinePosition& position) const;
  double DesignSlopeAlong(const C3DCoord& direction, DWORD now) const;

  void OnRotationRate(double rate);

  CStandardMachineFacts m_facts;
  CStandardCalculatorSettings m_settings;
  std::unique_ptr<COrientationEstimator> m_pOrientation;
  std::unique_ptr<CPitchEstimator> m_pPitch;
  std::unique_ptr<CLaserAugmentationCalculator> m_pLaser;
  CBladeBasisSolver m_solver;
  CBladeBasis m_basis;
  CBladeBasis m_previousBasis;
  bool m_bPreviousBasisSet = false;

  CCycleInputs m_inputs;
  CCycleInputs m_previous;
  bool m_bPreviousSet = false;

  // Machine dimensions.
  C3DCoord m_leftTip{kNoValue, kNoValue, kNoValue};
  C3DCoord m_rightTip{kNoValue, kNoValue, kNoValue};
  double m_dBladeWidth = kNoValue;
  double m_dLeftIn = kNoValue;
  double m_dRightIn = kNoValue;
  double m_dCosMinimumBladeToPitch = kNoValue;
  C3DCoord m_machineBaseline{kNoValue, kNoValue, kNoValue};
  double m_dMastAntennaDistance = kNoValue;
  C3DCoord m_leftMastUnit{0, 0, 1};
  C3DCoord m_rightMastUnit{0, 0, 1};
  // After the mast displacement.
  C3DCoord m_adjustedLeft;
  C3DCoord m_adjustedRight;
  C3DCoord m_syntheticBaseline{kNoValue, kNoValue, kNoValue};

  C3DCoord m_forward{kNoValue, kNoValue, kNoValue};
  bool m_bReversed = false;
  bool m_bTrackPitch = false;
  double m_dMouldboardRoll = kNoValue;

  CIIRFilter m_horizontalSpeedFilter{0, 0, 2, 0, 2.0, 10.0};  // rebuilt by the constructor
  CIIRFilter m_verticalSpeedFilter{0, 0, 2, 0, 2.0, 10.0};
  double m_dSpeedCutoff = 5.0;
  int m_anReceiverInterval[2] = {10, 10};
  CRateLimiter m_gnssFeedLimiter;
  bool m_bLastGNSSAccurate = false;

  int m_nDipState = 0;
  bool m_bDipActive = false;
  bool m_bDipTimerRunning = false;
  DWORD m_dwDipTimerStart = 0;
  DWORD m_dwDipTimerLength = 0;
  double m_dPreviousRotation = kNoValue;
  DWORD m_dwPreviousRotationTime = 0;
  bool m_bPreviousRotationSet = false;

  C3DCoord m_directionA{kNoValue, kNoValue, kNoValue};
  C3DCoord m_directionB{kNoValue, kNoValue, kNoValue};
  int m_nTravelDirectionState = 2;
  int m_nGear = 7;
  int m_nSensorMode = 0;
  CHandlerLinks m_links;
};
