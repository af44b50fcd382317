#pragma once
// CExcavatorMachinePositionCalculator: the position calculator of hydraulic excavators and
// backhoe loaders. Each cycle it turns the latest readings of the body, arm, tilt, cab rotation,
// extendable-stick and laser catcher sensors into the bucket's cutting edge (left, right and
// centre tip), the arm's pivot points, the tilt axis, the body's pitch, roll and heading and a
// word of sensor flags, and publishes them as a CExcavatorMachinePosition through the base.
// The body's positioning sensors are the subclasses' (two antennas, one sensor with a fitted
// centre of rotation, or none for a 2D set-up): they set the body baseline and the boom pivot
// offset and add the body's outline points.
//
// Frames: site x, y horizontal, z up, headings clockwise from +y in [0, 2 pi); machine space x
// right, y forward, z up. The arm moves in the plane of the body's y and z axes; arm angles are
// measured from the body's forward axis toward up. Lengths are metres, angles radians, times
// ticks in ms, 1e308 no value. Joint letters: A boom foot, B1 VA boom joint, B boom-stick, G
// stick-bucket, J bucket tip, H bucket-link pivot, D linkage pivot on the stick, F link-linkage
// joint, L laser catcher.
//
// Everything runs on the I/O manager thread; nothing here takes a lock.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "Kelvor/position/EncoderAngleConverter.h"
#include "Kelvor/position/ExcavatorConfiguration.h"
#include "Kelvor/position/ExcavatorDeviceSet.h"
#include "Kelvor/position/ExcavatorMeasureUp.h"
#include "Kelvor/position/MachinePositionCalculator.h"
#include "SharedLib/numeric/Transform.h"
#include "devices/framework/RateLimiter.h"
#include "devices/heading/GyroChannelMapping.h"
#include "devices/sensors/GPSPositionData.h"
#include "devices/sensors/GrunoDualChannelData.h"
#include "devices/sensors/LiftSensorData.h"
#include "devices/sensors/N7W3ArmSensorData.h"
#include "devices/sensors/PitchRollSensorData.h"
#include "devices/sensors/TypicalSensorData.h"

class CExcavatorMachinePosition;
class CLaserAugmentationCalculator;
class CRequest;

class CExcavatorMachinePositionCalculator : public CMachinePositionCalculator {
 public:
  using CMachinePositionCalculator::ProcessMessage;

  // The arm and single-value stores, filled from the device handlers' typical records.
  enum EStore : int {
    eBoomStore,
    eVABoomStore,
    eStickStore,
    eLinkageStore,
    eTiltStore,
    eTiltSolutionStore,
    eLaserCatcherStore,
    eEStickStore,
    eCabRotationStore,
    eBodyPitchStore,
    eBodyRollStore,
    eStoreCount,
  };
  // Component numbers the stores carry before their first reading.
  static constexpr int kStoreComponents[eStoreCount] = {36, 37, 39, 41, 42, 43, 95, 72, 95, 95, 95};
  static constexpr int kArmModuleComponent = 45;
  static constexpr int kGyroSlopeComponent = 92;
  static constexpr unsigned kImplausibleTiltBit = 0x2000;
  static constexpr double kDefaultDGB = 0.058974344580164;
  static constexpr DWORD kCatcherPointLifeMs = 3000;
  static constexpr DWORD kCompassDeviceIdentity = 78;

  // Builds the excavator device set from `devices` (ExcavatorDeviceSet.h) at the end of the
  // construction; without a device list none is made.
  CExcavatorMachinePositionCalculator(CCollaborators collaborators, std::shared_ptr<CArmSensorCalibration> calibration,
                                      CExcavatorDeviceParts devices = {});
  ~CExcavatorMachinePositionCalculator() override;

  // The base's handling, the arm-sensor controller's parameter manager, then the excavator's own
  // events.
  void OnConfigurationChange(unsigned code, unsigned parameter = 0) override;
  void OnSimpleUIEvent(unsigned code, unsigned parameter) override;
  // The base's cancel; a cancelled bench ends its averaging as well.
  void OnRequestUpdate(const CRequestUpdate& update) override;
  // The cab rotation sensor's compass calibration faults (the reports of the device at address 78).
  void ProcessMessage(std::shared_ptr<const CDeviceError> payload) override;
  // Settings revisions go to the arm-sensor controller's parameter manager, when there is one.
  void ProcessMessage(std::shared_ptr<const store::CRevision> payload) override;
  // Event 1 (the operator changed the terrain recording) re-reads the terrain recording settings.
  void ProcessMessage(
      std::shared_ptr<const CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>> payload) override;

  // The device handlers' callbacks (bound by the device set).
  void OnTypicalRecord(EStore store, const CTypicalSensorData& record);
  void OnArmModuleRecord(const CN7W3ArmSensorData& record);
  void OnDualAxisRecord(const CPitchRollSensorData& record);
  void OnGyroSlopeRecord(const CGrunoDualChannelData& record);
  void OnLaserReceiverRecord(const CLiftSensorData& record);
  void OnGPSPositionData(const CGPSPositionData& record) override;
  void OnTotalStationReading(const CQYJSensorData& record);

  // What the configuration changes and UI events of the excavator do (after the base's).
  void OnExcavatorConfigurationChange(unsigned code, unsigned parameter);
  void OnExcavatorUIEvent(unsigned code, unsigned parameter);

  // The laser augmentation calculator of a laser-augmented set-up (made with the first dimension
  // step; tests put their own in).
  void SetLaserAugmentation(std::unique_ptr<CLaserAugmentationCalculator> laser);
  // The dual-axis body sensor's calibration (pitch and roll calibration angles and mounting
  // orientation, status 4), sent at each dimension step; bound by the device set.
  void SetBodySensorCalibrationCallback(std::function<void(const CPitchRollSensorData&)> callback) {
    m_bodySensorCalibration = std::move(callback);
  }
  // The machine target handler's function-instance change (CLurdoDeviceHandler::
  // SetFunctionInstance), bound by the device set when it makes one.
  void SetMachineTargetFunctionInstance(std::function<void(unsigned mask)> change) {
    m_machineTargetFunctionInstance = std::move(change);
  }
  // The correction workers that the device set made; the calculator stops them (a worker that does
  // not stop in 1000 ms is parked, never deleted under its thread).
  CCorrectionWorkers& GetCorrectionWorkers() { return m_workers; }
  void StopWorkers() { m_workers.StopWorkers(); }
  // A compass calibration report of the cab rotation sensor with its fault code (0 none, 2 the
  // machine calibration, 255 unknown, any other the factory calibration).
  void OnCompassCalibrationError(BYTE detail);

  // The handlers of the device set the calculator talks to, and what the set decided.
  const CExcavatorDeviceSetLinks& GetDeviceLinks() const { return m_devices; }
  // The heading sensor is the body sensor (ExcavatorBodySensor 3 with rotation guidance on).
  bool IsBodyHeading() const { return m_devices.bBodyHeading; }
  // The gyro channel mapping (swap, negate first, negate second).
  const CGyroChannelMapping& GetGyroMapping() const { return m_gyroMapping; }

  // For the diagnostics, views and tests.
  const CTypicalSensorData& GetStore(EStore store) const { return m_aStores[store]; }
  const CTypicalSensorData& GetAveragedStore(EStore store) const { return m_aAveraged[store]; }
  unsigned GetSensorFlags() const { return m_uSensorFlags; }
  const C3DCoord& GetCatcherPoint() const { return m_catcherPoint; }
  double GetCabRotationZero() const { return m_dCabRotationZero; }
  double GetBucketAngle() const { return m_dBucketAngle; }
  double GetInternalAngleDGB() const { return m_dDGB; }
  double GetTiltPointDistance() const { return m_dTiltPointDistance; }
  double GetTiltPointAngle() const { return m_dTiltPointAngle; }
  bool IsTiltSetupMode() const { return m_bTiltSetupMode; }
  bool IsGyroSwitchOn() const { return m_bGyroSwitch; }
  bool IsGNSSAveraging() const { return m_bGNSSAveraging; }
  bool IsTotalStationAveraging() const { return m_bTotalStationAveraging; }
  DWORD GetRequiredAverageCount() const { return m_dwRequiredCount; }
  const std::shared_ptr<const CRequest>& GetPendingAveragingRequest() const { return m_pAveragingRequest; }
  bool IsEStickEnabled() const { return m_eStick.m_bEnabled; }
  // The arm module's bucket ram offset (metres), 1e308 when its observations give none.
  double GetBucketEncoderOffset() const { return m_dBucketEncoderOffset; }
  // The laser height of the last cycle (the calculator's, or a bench's strike cluster).
  double GetCycleLaserHeight() const { return m_dLaserHeight; }
  using CMachinePositionCalculator::GetBenchRequest;
  double GetEffectiveStickLength() const { return m_eStick.m_dEffectiveLength; }

 protected:
  void OnConfigurationChanged() override;
  void LoadMachineDimensions() override;
  void DoPeriodicProcessing(DWORD now) override;
  std::shared_ptr<CMachinePosition> CalculatePosition(DWORD now, CMachinePositionStatus& status,
                                                      bool benchFlag) override;
  std::shared_ptr<CDesignPlaneParameters> CalculateDesignPlane(const CMachinePosition&) override { return nullptr; }
  std::shared_ptr<CCANSensorDiagnostics> GetCANSensorDiagnostics() override;
  void PublishMachinePosition(const std::shared_ptr<CMachinePosition>& position,
                              const CMachinePositionStatus& status) override;

  // The configuration of the dimension step (the store and the registry; tests give their own).
  virtual CExcavatorConfiguration ReadConfiguration() { return ReadExcavatorConfiguration(); }
  // Benching (the base's bench protocol calls these).
  int StartBench(const CRequest& request) override;
  bool IsBenchReady() override;
  int CalculateBench(int minimumCount, int minimumPositions, std::vector<CBenchCluster>* clusters) override;
  // The base's time-out; then a laser bench (start kinds '0' to '2') is completed here and
  // answered once with a C3DLaserBenchResponse.
  void CheckBenchTimeout(DWORD now) override;
  CLaserAugmentationCalculator* GetLaserAugmentationCalculator() const override { return m_pLaser.get(); }
  bool HasLaserAugmentation() const override { return m_config.m_facts.m_bLaserAugmentation; }
  virtual void UpdateSensorStatuses(CMachinePositionStatus& status);
  virtual void TakeMasterPosition();
  virtual void TakeAveragedMasterPosition();
  virtual void OnTotalStationReadingReceived(const CQYJSensorData&) {}
  virtual void AddOutlinePoints(CExcavatorMachinePosition& position) = 0;

  // The averaged master receiver and total-station records of an arm-position average.
  const CGPSPositionData& GetMasterAveraged() const { return m_masterAveraged; }
  const CQYJSensorData& GetTotalStationAveraged() const { return m_totalStationAveraged; }

  void LoadLeftMeasureUp(CHexMeasureUp* record) const;
  void LoadRightMeasureUp(CHexMeasureUp* record) const;

  // The subclass's geometry (machine space).
  C3DCoord m_bodyBaseline = GetInvalidCoord();
  C3DCoord m_boomPivotOffset = GetInvalidCoord();
  // This cycle's master position and baseline (site frame).
  C3DCoord m_masterPosition = GetInvalidCoord();
  C3DCoord m_baseline = GetInvalidCoord();
  C3DCoord m_laserAntenna = GetInvalidCoord();  // the antenna that carries the laser receiver
  double m_dLaserHeight = kNoValue;
  DWORD m_dwCycleTime = 0;
  DWORD m_dwDeviceTime = 0;
  CExcavatorConfiguration m_config;

 private:
  // Readings and arm geometry of one cycle.
  struct CArmAngles {
    double bodyPitch = kNoValue, bodyRoll = kNoValue;
    double boom = kNoValue, vaBoom = kNoValue, stick = kNoValue, bucket = kNoValue;
    double tilt = kNoValue, cabRotation = kNoValue;
    double bucketEncoder = kNoValue;  // the arm module's raw encoder value
  };
  struct CJointAngles {
    double boom = kNoValue, vaBoom = kNoValue, stick = kNoValue, bucket = kNoValue;
  };
  struct CEStickModel {
    bool m_bEnabled = false;
    double m_dRetracted = kNoValue, m_dPerpendicular = kNoValue, m_dAlong = kNoValue, m_dAngle = 0;
    double m_dScale = 1, m_dOffset = 0, m_dExtension = 0, m_dEffectiveLength = kNoValue;
  };
  struct CCatcherSample {
    int nCode;
    C3DCoord point;
    DWORD dwTime;
  };

  void ResetStores();
  // An averaged result (status 2) goes to the diagnostics pages in a bundle of its own, while they
  // listen; true for an averaged result. The calculator base's service once it has one.
  bool PublishAveragedSensorDiagnostics(const CSensorData& record);
  void StoreTypical(CTypicalSensorData& store, const CTypicalSensorData& record);
  void MergePitchRoll(CPitchRollSensorData& store, const CPitchRollSensorData& record);
  void ApplyRollSensorSettings(double* value) const;
  void CountBodySensorReading(int status);

  // Dimension step parts.
  void LoadTiltGeometry();
  void LoadInternalAngleDGB();
  void LoadSensorOffsets();
  void LoadEStickGeometry();

  // Arm kinematics.
  void ReadLiveArmAngles();
  void ReadAveragedArmAngles();
  void UpdateEStickLength();
  void ComputeJointAngles(double pitchReference);
  void ComputeArmChain(DWORD time, double a, double b, double c, double d, double e, CExcavatorMachinePosition& record,
                       bool benchFlag);
  void RunCatcherSampleStep(const C3DCoord& point);
  C3DCoord SolveTiltAxis(const C3DCoord& axis, double tilt, DWORD time, const C3DCoord& linkPivot, bool benchFlag);
  bool IsLinkPivotSmooth(DWORD time, const C3DCoord& linkPivot);
  void ComputeBucketRoll(CExcavatorMachinePosition& record);
  C3DCoord Dir(double angle) const;
  C3DCoord Body(const C3DCoord& v) const;

  void PrepareCycleInputs(DWORD now, bool benchFlag);
  static void ClearUnfixedPrecisions(CGPSPositionData* first, CGPSPositionData* second);
  // Sends both receivers' latest readings to whoever listens when they are of one moment.
  void PublishAntennaPair();
  Transform4 BuildAttitude(bool baselineHeading, bool dualPitch, bool dualRoll, bool singlePitch, bool singleRoll,
                           double cabRotation) const;
  unsigned BuildSensorFlags() const;
  bool UsesTiltSensor() const { return m_config.m_bucket.TiltMechanismStyle != 2 || m_bTiltSetupMode; }
  bool HasTiltMechanism() const { return m_config.m_bucket.TiltMechanismStyle != 2; }
  // The boom (both segments of a VA boom) and the stick have their lengths.
  bool HasArmLengths() const {
    const CExcavatorDimensions& d = m_config.m_dimensions;
    const bool boom = m_config.m_facts.m_bHasVABoom ? d.AB1 != kNoValue && d.B1B != kNoValue : d.AB != kNoValue;
    return boom && d.BG != kNoValue;
  }

  // Bench and set-up events.
  void SetTwoDBench(int mode, const C3DCoord& benchPoint, const C3DCoord& referencePoint);
  void SetCabRotationBenchOffset(double value);
  void BenchFromLaserCatcher();
  void StartArmAveraging(bool on);
  void OnAveragedReading();
  const CMachinePosition* PreviousPosition() const { return m_pPrevious.get(); }
  bool PreviousAllowsAutomatics() const;

  void CreateDeviceSet(CExcavatorDeviceParts& parts);
  CExcavatorDeviceSetCallbacks MakeDeviceCallbacks();

  // The token the handlers' callbacks hold weakly: gone with the calculator.
  std::shared_ptr<bool> m_pSelf = std::make_shared<bool>(true);
  CExcavatorDeviceSetLinks m_devices;
  std::shared_ptr<CArmSensorCalibration> m_pCalibration;
  std::unique_ptr<CLaserAugmentationCalculator> m_pLaser;

  std::array<CTypicalSensorData, eStoreCount> m_aStores;
  std::array<CTypicalSensorData, eStoreCount> m_aAveraged;
  CN7W3ArmSensorData m_armModule, m_armModuleAveraged;
  CPitchRollSensorData m_dualAxis, m_dualAxisAveraged, m_gyro, m_gyroAveraged;
  CGPSPositionData m_masterAveraged, m_slaveAveraged;
  CQYJSensorData m_totalStationAveraged;
  CLiftWithMultiAverageSensorData m_laserAveraged;
  CLiftSensorData m_laserLive;
  bool m_bBodySensorError = false;
  int m_nBodySensorGoodCount = 0;

  // Derived at the dimension step.
  double m_dBucketAngle = kNoValue;
  double m_dTiltPointDistance = kNoValue, m_dTiltPointAngle = kNoValue;
  double m_dDGB = kDefaultDGB;
  double m_dBoomOffset = kNoValue, m_dVABoomOffset = kNoValue, m_dStickOffset = kNoValue, m_dLinkageOffset = kNoValue;
  double m_dModuleBoomOffset = kNoValue, m_dModuleStickOffset = kNoValue, m_dBucketEncoderOffset = kNoValue;
  double m_dLinkageAngleAtD = kNoValue;
  std::unique_ptr<CBucketEncoderAngleConverter> m_pEncoder;
  CEStickModel m_eStick;
  double m_dCabRotationZero = kNoValue, m_dPreviousCabRotationZero = kNoValue;

  // Per cycle.
  CArmAngles m_angles;
  CJointAngles m_joints;
  Transform4 m_attitude = NoSolutionTransform();
  C3DCoord m_axisX = GetInvalidCoord(), m_axisY = GetInvalidCoord(), m_axisZ = GetInvalidCoord();
  C3DCoord m_previousMaster = GetInvalidCoord();
  DWORD m_dwPreviousDeviceTime = 0;
  float m_fHorizontalSpeed = 1e38f, m_fVerticalSpeed = 1e38f;
  unsigned m_uSensorFlags = kImplausibleTiltBit;
  bool m_bDefaultArmAngle = false;
  double m_dPreviousReach = kNoValue;
  std::shared_ptr<const CMachinePosition> m_pPrevious;

  // Tilt check.
  double m_dAcceptedTilt = 0;
  DWORD m_dwAcceptedTiltTime = 0;
  std::array<double, 5> m_adLinkPivotAcceleration{};
  int m_nLinkPivotIndex = -1;
  C3DCoord m_lastLinkPivot = GetInvalidCoord();
  C3DCoord m_lastLinkPivotVelocity{0, 0, 0};
  DWORD m_dwLastLinkPivotTime = 0;
  bool m_bLinkPivotSeen = false;
  bool m_bLinkPivotSmooth = false;

  // Laser catcher.
  std::array<CCatcherSample, 3> m_aCatcherHistory{};
  int m_nCatcherSamples = 0;
  C3DCoord m_catcherPoint = GetInvalidCoord();
  DWORD m_dwCatcherPointTime = 0;

  // Set-up switches and averaging.
  bool m_bTiltSetupMode = false;
  bool m_bGyroSwitch = false;
  CGyroChannelMapping m_gyroMapping;
  bool m_bGNSSAveraging = false, m_bTotalStationAveraging = false;
  bool m_bGNSSAveragedComplete = false, m_bTotalStationAveragedComplete = false;
  DWORD m_dwRequiredCount = 1;
  std::shared_ptr<const CRequest> m_pAveragingRequest;
  CRateLimiter m_fastMethodLimiter;
  bool m_bMachineCompassInvalid = false, m_bFactoryCompassInvalid = false;
  int m_nLoggedCompassCode = 0;
  std::function<void(const CPitchRollSensorData&)> m_bodySensorCalibration;
  std::function<void(unsigned mask)> m_machineTargetFunctionInstance;
  CCorrectionWorkers m_workers;
};
