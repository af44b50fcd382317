#pragma once
// What the excavator position calculator reads of the machine configuration at each dimension
// step: the machine facts, the arm and body sensor set-up, the arm dimensions, the calibration
// observations and the current bucket's values. Lengths are metres, angles radians, 1e308 none.

#include <string>
#include <vector>

#include "Kelvor/machine/ExcavatorBucket.h"
#include "Kelvor/position/ArmModuleObservation.h"
#include "SharedLib/numeric/Coord.h"
#include "SharedLib/numeric/Numeric.h"
#include "settings/RegistryValueTypes.h"

struct CExcavatorMachineFacts {
  bool m_bHasVABoom = false;
  bool m_bBackhoeWithExtendableStick = false;
  bool m_b2DSetup = true;             // no positioning sensor on the body
  bool m_bGNSSSetup = false;          // mast sensor type 1 or 2
  bool m_bTotalStationSetup = false;  // mast sensor type 3
  bool m_bDualAntenna = false;        // two GNSS receivers on the body
  bool m_bSingleSensor = false;       // a single-sensor excavator or backhoe loader
  bool m_bRotationGuidanceOn = false;
  bool m_bRotationGuidanceFull = false;
  bool m_bLaserAugmentation = false;
  // The 2D laser catcher is switched on in both the display and the machine settings.
  bool m_bLaserCatcherEnabled = false;
  bool m_bLaserCatcherConfigured = false;  // Machine.Dimensions.Hex.LaserCatcherEnabled
};

struct CExcavatorDimensions {
  int m_nArmSensorType = 1;   // 1 separate inclination sensors, 2 arm sensor module
  int m_nBodySensorType = 0;  // 0 dual-axis, 1 pitch, 2 pitch and roll, 3 gyro slope
  int m_nBodySensorOrientation = 0;
  double m_dBodyPitchCalibration = kNoValue, m_dBodyRollCalibration = kNoValue;
  double m_dHalfBoomPivotWidth = kNoValue, m_dCounterweightDistance = kNoValue;
  // A 2D set-up's boom foot pivot from the body's reference point: to the right, and forward.
  double m_dBoomPivotLateralOffset = kNoValue, m_dBoomPivotReachOffset = kNoValue;
  // The configured machine-space offsets of GNSS antennas 1 and 2 from their mast points (the
  // invalid point when any part is not configured).
  C3DCoord m_masterAntennaOffset = GetInvalidCoord(), m_slaveAntennaOffset = GetInvalidCoord();
  double AB = kNoValue, AB1 = kNoValue, B1B = kNoValue, BG = kNoValue, BL = kNoValue, LM = kNoValue;
  double DG = kNoValue, DF = kNoValue, FH = kNoValue;
  double CD = kNoValue, ED = kNoValue, CECalibration = kNoValue, FGCalibration = kNoValue;
  // The calibration bucket's measure-up, which fixes the internal angle DGB of the stick.
  double BJCalibration = kNoValue, HGExtension = kNoValue, GJCalibration = kNoValue, HGCalibration = kNoValue;
  // The extendable stick: extended B-G length, extension range, encoder readings at both ends.
  double m_dEStickExtended = kNoValue, m_dEStickRange = kNoValue;
  double m_dEStickRetractedCalibration = kNoValue, m_dEStickExtendedCalibration = kNoValue;
  double m_dLinkPivotAccelerationLimit = kNoValue;
  unsigned m_uInvertBits = 0;  // bit 0 boom, 1 stick, 2 bucket, 3 VA boom
  CKV655CalibrationObservations m_boomObservations, m_boomVAObservations, m_vaBoomObservations;
  CKV655CalibrationObservations m_stickObservations, m_bucketObservations;
  CArmModuleObservations m_moduleBoomObservations, m_moduleStickObservations, m_moduleBucketObservations;
  double m_dCabRotationZero = kNoValue;
  int m_nArmPositionsRequiredAverageTime = 10;
  bool m_bTerrainRecordingOn = false;
  int m_nTerrainRecordingMode = 0;
  double m_dTerrainReachThreshold = 0.1;  // TerrainArmReachVelocityThreshold
  int m_nLaserReceiverPosition = 0;       // 0 the master receiver carries it, else the slave
};

struct CExcavatorConfiguration {
  CExcavatorMachineFacts m_facts;
  CExcavatorDimensions m_dimensions;
  bool m_bBucketSelected = false;  // Machine.Dimensions.Hex.ExcavatorBucketName is not empty
  CExcavatorBucketValues m_bucket;
};

// Every record of a module calibration table below the store prefix
// (Machine.Dimensions.Hex.N7W3BoomCalibration.n ...), in the order the store lists them.
CArmModuleObservations ReadArmModuleObservations(const std::string& prefix);
// Reads the configuration from the settings store and the registry.
CExcavatorConfiguration ReadExcavatorConfiguration();
// The terrain recording entries of the Coverage section (kept as they are without it).
void ReadTerrainRecording(CExcavatorDimensions* dimensions);

// The zero offsets of the arm sensors from their stored calibration observations, which the
// sensor calibration dialogs own; 0 when there are no observations. The module's offsets are
// 1e308 when observations are held but none of them gives one.
class CArmSensorCalibration {
 public:
  virtual ~CArmSensorCalibration() = default;
  virtual double SensorZeroOffset(const CKV655CalibrationObservations& observations, const char* sensorName,
                                  double memberLength, bool invert);
  virtual double ModuleBoomOffset(const CArmModuleObservations& observations, double ab);
  virtual double ModuleStickOffset(const CArmModuleObservations& observations, double ab, double bg);
  virtual double ModuleBucketEncoderOffset(const CArmModuleObservations& observations, double maxRamLength);
};
