#pragma once
// The excavator device set: the device handlers an excavator's or backhoe loader's position
// calculator creates while it is built (arm sensors, body sensor, bucket tilt, positioning
// sensors, laser receiver, switches and the cab rotation sensor). It speaks the standard set's
// vocabulary (StandardDeviceSet.h): the configuration extends CStandardDeviceSetConfig, the
// connection records, instance rules, correction source and total-station set are the standard
// set's, handlers are appended to the I/O manager's list in a fixed order and the links keep
// those the calculator talks to.
//
// The arm-sensor controller's parameter manager (CIntegratedHexManager) plugs in through the
// callbacks' makeHexManager: it is made for the N9W3 controller right after that handler and held
// by the links; without one the controller's parameters are not kept in step (logged).
//
// Runs on the I/O manager thread while the calculator is built; the handlers start with the
// manager's next cycle.

#include <functional>
#include <memory>

#include "Kelvor/position/StandardDeviceSet.h"
#include "devices/heading/YF735DeviceHandler.h"
#include "devices/sensors/N7W3ArmSensorData.h"
#include "devices/sensors/PitchRollSensorData.h"
#include "settings/DeviceSet.h"
#include "settings/schema/MachineCodes.h"

class CIntegratedHexManager;
class CN9W3DeviceHandler;

// The filter of one arm joint's single-axis sensor (section Machine.KV655).
struct CJointFilterSettings {
  double m_dMaximumDelta = 0;
  double m_dDampingFactor = 0;
  double m_dAveragingRatio = 0;
};

struct CExcavatorDeviceSetConfig : CStandardDeviceSetConfig {
  int m_nArmSensorType = 1;  // 1 single-axis sensors, 2 arm-sensor controller
  bool m_bYSeries = false;   // with the controller: N9W3 when set, N7W3 otherwise
  int m_nBodySensor = 0;     // 0 dual-axis, 1 KV83 pitch, 2 KV755 roll, 3 heading sensor
  int m_nRotationSensor = 0;
  bool m_bRotationGuidanceOn = false;  // IsExcavatorRotationGuidanceOn
  bool m_bLaserCatcherInverted = false;
  int m_nVABoomType = 0;  // Machine.Application.Hex.VABoomType
  bool m_bHasExtendableStick = false;
  bool m_bKeyboardSwitches = false;  // the display has keyboard switches configured
  int m_nStickPotOnRight = 0;        // N7W3StickPotMountedOnRight
  bool m_bFilterBadPackets = false;
  DWORD m_dwKV655NoDataTimeoutMs = 0;
  int m_nTiltMeasurementsToAverage = 0;
  CJointFilterSettings m_boomFilter, m_stickFilter, m_bucketFilter, m_vaBoomFilter;
  int m_nKV635PitchMeasurementsToAverage = 0;
  int m_nKV635RollMeasurementsToAverage = 0;
  int m_nBodySensorOrientation = 0;     // Machine.Dimensions.Hex.BodySensorOrientation
  double m_dKV635PitchCalibration = 0;  // Machine.KV635.KV635PitchCalibrationAngle
  double m_dKV635RollCalibration = 0;   // Machine.KV635.KV635RollCalibrationAngle
  int m_nKV83MeasurementsToAverage = 0;
  double m_dKV83CornerFrequency = 0;
  CDeviceSet m_usedDevices;  // UsedDevices

  bool HasVABoom() const { return m_nMachineType == eExcavator && m_nVABoomType != 0; }
  bool HasExtendableStick() const { return m_nMachineType == eBackhoeLoader && m_bHasExtendableStick; }
  bool Is3DPositioning() const { return IsSingleGNSS() || IsDualGNSS() || IsTotalStation(); }
};

CExcavatorDeviceSetConfig ReadExcavatorDeviceSetConfig();

// Used-device queries of the positioning choice: the set holds any of the total-station
// identifiers 22 to 26; the set holds fewer than two GNSS identifiers 16 to 21 and one of them,
// or one of 22 to 26, or 53 together with one of 39, 40, 41, 45, 46, 47.
bool UsesHexTotalStationDevices(const CDeviceSet& used);
bool UsesHexSingle3DDevices(const CDeviceSet& used);

// The calculator's handlers the excavator's sensors report to.
struct CExcavatorDeviceSetCallbacks {
  std::function<void(const CN7W3ArmSensorData&)> onArmModuleData;
  std::function<void(const CTypicalSensorData&)> onBoomData;
  std::function<void(const CTypicalSensorData&)> onVABoomData;
  std::function<void(const CTypicalSensorData&)> onStickData;
  std::function<void(const CTypicalSensorData&)> onLaserCatcherData;
  std::function<void(const CTypicalSensorData&)> onBucketData;
  std::function<void(const CTypicalSensorData&)> onEStickData;
  std::function<void(const CTypicalSensorData&)> onBucketTiltData;
  std::function<void(const CPitchRollSensorData&)> onDualAxisBodyData;
  std::function<void(const CTypicalSensorData&)> onBodyPitchData;  // the KV83 pitch sensor
  std::function<void(const CTypicalSensorData&)> onBodyRollData;   // the KV755 roll sensor
  std::function<void(const CSensorData&)> onGNSSData;
  std::function<void(const CSensorData&)> onLaserData;  // the QJ655 receiver
  std::function<void(const CQYJSensorData&)> onTotalStationData;
  // The heading sensor's three: compass heading (cab rotation), gyro rates, gyro slope channels.
  CYF735DeviceHandler::HeadingSink onHeadingData;
  CYF735DeviceHandler::GyroSink onGyroRates;
  CYF735DeviceHandler::DualChannelSink onGyroSlope;
  // Makes the N9W3 controller's parameter manager; empty while there is none.
  std::function<std::shared_ptr<CIntegratedHexManager>(CN9W3DeviceHandler&)> makeHexManager;
};

struct CExcavatorDeviceSetLinks {
  enum EPositioning { eNoPositioning, eSingleGNSS, eDualGNSS, eTotalStation };

  CMasterDessekGPSCANSensorHandler* pMaster = nullptr;
  CSlaveDessekGPSCANSensorHandler* pSlave = nullptr;
  // A receiver on a byte stream that stands in the CAN receivers' role.
  CSerialPositionSource* pSerialGNSS = nullptr;
  CTamsoDeviceHandler* pTotalStation = nullptr;
  CLurdoDeviceHandler* pMachineTarget = nullptr;
  CDeviceHandlerBase* pBodySensor = nullptr;
  CN9W3DeviceHandler* pArmController = nullptr;  // the N9W3 controller, reached through the manager
  std::shared_ptr<CIntegratedHexManager> pHexManager;
  EPositioning ePositioning = eNoPositioning;
  int nRotationSensor = -1;   // ExcavatorRotationSensor while rotation guidance is on, else -1
  bool bBodyHeading = false;  // the heading sensor is the body sensor
  // The gyro channel mapping of a heading sensor on the body is to be set to (2, 0).
  bool bHeadingSensorMapping = false;
};

// `workers` are the calculator's correction workers (a KQR worker is made only when it holds
// none yet).
CExcavatorDeviceSetLinks CreateExcavatorDeviceSet(const CExcavatorDeviceSetConfig& config,
                                                  const CExcavatorDeviceSetCallbacks& callbacks,
                                                  CDeviceHandlerList& list,
                                                  const std::shared_ptr<CJ1939_ControlBoxHandlerStack>& stack,
                                                  CCorrectionWorkers& workers);

// What the calculator factory gives an excavator calculator for its device set. Without a list
// and a stack no set is made (the calculator's tests give their own handlers).
struct CExcavatorDeviceParts {
  CDeviceHandlerList* pDeviceList = nullptr;
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> pStack;
  CExcavatorDeviceSetConfig config;
  // The arm-sensor controller's parameter manager, when there is one to make.
  std::function<std::shared_ptr<CIntegratedHexManager>(CN9W3DeviceHandler&)> makeHexManager;
};

// The parts of the configured machine, read from the settings.
CExcavatorDeviceParts ReadExcavatorDeviceParts(CDeviceHandlerList* list,
                                               std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack);
