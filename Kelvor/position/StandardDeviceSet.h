#pragma once
// The standard device set: the device handlers a blade machine's position calculator creates
// while it is built. From the machine configuration (CStandardDeviceSetConfig, read from the
// settings by ReadStandardDeviceSetConfig) it decides which handlers exist, creates them in a
// fixed order with their settings, CAN identity and the calculator methods that receive their
// data (CStandardDeviceSetCallbacks), appends each to the I/O manager's handler list and keeps a
// reference to those the calculator talks to (CStandardDeviceSetLinks). The GNSS correction
// workers are threads of their own, held by the links, not by the list.
//
// A ValveModule or AuxValveModule value that names no module builds a fallback module for the
// diagnostics, but that module drives nothing and the links leave it out, so automatic control
// is not offered on a guessed module until the setting names one.
//
// Runs on the I/O manager thread while the calculator is built; the handlers start with the
// manager's next cycle.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/framework/DeviceHandlerBase.h"
#include "devices/handlers/KV755DeviceHandler.h"
#include "devices/iomanager/SerialPositionSource.h"
#include "devices/sensors/HarnikSensorData.h"
#include "devices/sensors/OB587SensorData.h"
#include "devices/sensors/QYJSensorData.h"
#include "devices/sensors/TypicalSensorData.h"
#include "settings/schema/MachineCodes.h"

class CJ1939_ControlBoxHandlerStack;
class CKQRSerialInputWorker;
class CNTRIPClientWorker;
class CMasterDessekGPSCANSensorHandler;
class CSlaveDessekGPSCANSensorHandler;
class CValveModuleDeviceHandler;
class CMachineInterfaceDeviceHandler;
class CUW755CrelvaneCANSensorHandler;
class CKV755DeviceHandler;
class COB587DeviceHandler;
class CHarnikDeviceHandler;
class CTamsoDeviceHandler;
class CLurdoDeviceHandler;
class CQJ655LindoveDeviceHandler;

struct CStandardDeviceSetConfig {
  int m_nMachineType = 23;
  int m_nMastSensorType = 0;  // 1 dual GNSS, 2 single GNSS, 3 total station, 4/5 laser receivers
  int m_nSystemType = 0;
  int m_nCurrentLeftMastType = 0;
  int m_nCurrentRightMastType = 0;
  int m_nLeftMastType = 0;  // 1 electric mast
  int m_nRightMastType = 0;
  int m_nMastMountingLocation = 0;
  int m_nCurrentMastMountingLocation = 0;
  bool m_bHasMainFallSensor = false;
  bool m_bHasBladeCrossSlopeSensor = false;
  bool m_bHasBladePitchSensor = false;
  bool m_bHasBladeRotationSensor = false;
  bool m_bHasBladeOnGroundSensor = false;
  int m_nGraderBOGFunctionInstance = 0;
  int m_nIntelligentCompaction = 0;  // 1 OB587, 2 Harnik (compactors only)
  unsigned m_uControlledValves = 0;  // GetAutoControlsState(0): 4 lift, 1 tilt, 2 sideshift
  int m_nValveModule = 1;
  int m_nAuxValveModule = 1;
  int m_nRadio = -1;
  int m_nQYJType = 0;
  bool m_bDemonstration = false;
  bool m_bOfficeLinkOverRadio = false;
  bool m_bCANSwitches = false;  // GetSwitchInputFromCANSwitches, or no keyboard switch scan codes
  bool m_bForceInterlockToAutoAllowed = false;
  bool m_bUsingBladeCrossSlopeSensor = false;
  bool m_bMainfallInverted = false;
  bool m_bRotationInverted = false;
  bool m_bPublishAugmentationCorrection = false;
  DWORD m_dwSlopeReportingPeriodMs = 100;  // the blade-slope reporting period of the method in use
  double m_dKV755FilterCutoff = 0;
  double m_dKV755LagCutoff = 0;
  double m_dKV755LagGain = 0;
  double m_dKV755MaxRateDegPerSec = 0;
  unsigned m_uValvesToInvert = 0;  // bit 0 lift, 1 tilt, 2 sideshift
  int m_nLeftProgrammableValve = 1;
  int m_nRightProgrammableValve = 2;
  int m_nAuxProgrammableValve = 3;
  int m_nValveType = 0;
  int m_nAuxValveType = 0;
  int m_nValveInterface = 0;
  int m_nAuxValveInterface = 0;
  std::array<double, 4> m_hmThresholds{};
  std::array<double, 6> m_hmmgThresholds{};
  std::array<double, 8> m_varnokThresholds{};
  int m_nTimeCriticalPriority = 15;
  BYTE m_b900MHzNetwork = 0;
  BYTE m_b2400MHzNetwork = 0;
  BYTE m_b450MHzChannel = 0;
  BYTE m_b2400MHzQWKChannel = 0;
  BYTE m_b2400MHzQWKNetwork = 0;
  double m_dLaserReceiverHeight = 0;
  double m_dMinInterLaserPlanesDistance = 0;
  int m_nLaserReceiverPosition = 0;
  double m_dLeftQJ655StrikeHeight = 0;
  double m_dRightQJ655StrikeHeight = 0;
  int m_nCoverageTargetKZQ = 0;
  int m_nMeasurementRangeDefault = 0;
  double m_dHarnikLowFrequencyCutoff = 0;
  double m_dBenchHeightAdjustment = 0;
  // The machine's requirement level of a device kind (0 not used, 1 optional, 2 required).
  std::function<int(int kind)> m_requirement;

  bool IsSingleGNSS() const { return m_nMastSensorType == eSingleGNSS; }
  bool IsDualGNSS() const { return m_nMastSensorType == eDualGNSS; }
  bool IsTotalStation() const { return m_nMastSensorType == eTotalStation; }
  bool IsGrader() const { return m_nMachineType == eGrader; }
  bool IsMillerPlaner() const { return m_nMachineType == eMillerPlaner; }
  bool IsDozerLike() const { return IsDozerFamilyType(m_nMachineType); }
  bool IsCompactor() const { return IsCompactorFamilyType(m_nMachineType); }
  bool IsSideshiftControlled() const { return (IsGrader() || IsMillerPlaner()) && (m_uControlledValves & 2); }
  int Requirement(int kind) const { return m_requirement ? m_requirement(kind) : 2; }
};

CStandardDeviceSetConfig ReadStandardDeviceSetConfig();

// The calculator methods the handlers call.
struct CStandardDeviceSetCallbacks {
  std::function<void(const CSensorData&)> onGNSSData;
  std::function<void(const CSensorData&)> onLaserCatcherData;
  std::function<void(const CSensorData&)> onLeftLaserData;
  std::function<void(const CSensorData&)> onRightLaserData;
  std::function<void(const CSensorData&)> onLeftMastData;
  std::function<void(const CSensorData&)> onRightMastData;
  std::function<void(const CQYJSensorData&)> onTotalStationData;
  std::function<void(const CQYJSensorData&)> onTamsoData;  // the robotic total station's readings
  std::function<void(const CTypicalSensorData&)> onMachinePitchData;
  std::function<void(const CTypicalSensorData&)> onCrossSlopeData;
  std::function<void(const CTypicalSensorData&)> onBladePitchData;
  std::function<void(const CTypicalSensorData&)> onRotationData;
  std::function<void(const COB587SensorData&)> onOB587Data;
  std::function<void(const CHarnikSensorData&)> onHarnikData;
  std::function<void(int gear)> onMachineGear;
  std::function<void(int type)> onDetectedMachineType;
};

// The GNSS correction workers: stopped and deleted with their owner. A worker whose thread does
// not end within 1000 ms is parked and logged (its serial port is closed first, which ends a
// blocking wait), never deleted under its running thread.
class CCorrectionWorkers {
 public:
  CCorrectionWorkers();
  ~CCorrectionWorkers();
  CCorrectionWorkers(const CCorrectionWorkers&) = delete;
  CCorrectionWorkers& operator=(const CCorrectionWorkers&) = delete;
  void StopWorkers();
  void StopKQRWorker();
  void StopNTRIPWorker();

  std::unique_ptr<CKQRSerialInputWorker> m_pKQR;
  std::unique_ptr<CNTRIPClientWorker> m_pNTRIP;
};

struct CStandardDeviceSetLinks {
  CMasterDessekGPSCANSensorHandler* pMaster = nullptr;
  CSlaveDessekGPSCANSensorHandler* pSlave = nullptr;
  CValveModuleDeviceHandler* pMainValve = nullptr;
  CValveModuleDeviceHandler* pAuxValve = nullptr;
  CMachineInterfaceDeviceHandler* pK7W3 = nullptr;
  CUW755CrelvaneCANSensorHandler* pLeftMast = nullptr;
  CUW755CrelvaneCANSensorHandler* pRightMast = nullptr;
  CKV755DeviceHandler* pMainfall = nullptr;
  CKV755DeviceHandler* pBladeSlope = nullptr;
  CKV755DeviceHandler* pBladePitch = nullptr;
  COB587DeviceHandler* pOB587 = nullptr;
  CHarnikDeviceHandler* pHarnik = nullptr;
  CTamsoDeviceHandler* pTotalStation = nullptr;
  CLurdoDeviceHandler* pMachineTarget = nullptr;
  // A receiver or total station on a byte stream that stands in the CAN sensor's role.
  CSerialPositionSource* pSerialGNSS = nullptr;
  CSerialPositionSource* pSerialTotalStation = nullptr;
  std::shared_ptr<CCorrectionWorkers> pWorkers = std::make_shared<CCorrectionWorkers>();
  bool bGuessedValveModule = false;
  bool bGuessedAuxValveModule = false;
};

using CDeviceHandlerList = std::vector<std::unique_ptr<CDeviceHandlerBase>>;

// Appends the handler to the list, which owns it from then on; the handler for the caller's links.
template <class T>
T* AppendHandler(CDeviceHandlerList& list, std::unique_ptr<T> handler) {
  T* raw = handler.get();
  list.push_back(std::move(handler));
  return raw;
}

// The sensor instance rules of the configuration. Each gives the set of J1939 function instances
// that the sensor may claim, one bit per instance (1: instance 0, the left side; 2: instance 1, the
// right side; 8: instance 3, the centre), and is passed to the handlers as their instance bits.
unsigned LeftSideInstance(const CStandardDeviceSetConfig& config);
unsigned RightSideInstance(const CStandardDeviceSetConfig& config);
unsigned MasterReceiverInstance(const CStandardDeviceSetConfig& config);
unsigned BladeSlopeInstance(const CStandardDeviceSetConfig& config);
unsigned BladePitchInstance(const CStandardDeviceSetConfig& config);

CStandardDeviceSetLinks CreateStandardDeviceSet(const CStandardDeviceSetConfig& config,
                                                const CStandardDeviceSetCallbacks& callbacks, CDeviceHandlerList& list,
                                                const std::shared_ptr<CJ1939_ControlBoxHandlerStack>& stack);

// Pieces of the set that the excavator's device set shares (ExcavatorDeviceSet.h).

// A minimum version record: major.minor, any build unless one is given.
CSoftwareVersion MinimumVersion(BYTE major, BYTE minor, WORD build = static_cast<WORD>(-2));
// A connection record with the machine's requirement of the kind and the demonstration flag.
CDeviceHandlerConnectionInfo MakeDeviceRecord(const CStandardDeviceSetConfig& config, int kind, CSoftwareVersion first,
                                              CSoftwareVersion second, BYTE address, const std::string& name,
                                              BYTE finalFlag);
// The GNSS correction source of the Radio setting: the correction radio handler for 0 (returned
// for the caller to append); for 1 a KQR serial input worker (only when `workers` holds none yet);
// for 3 an NTRIP client worker when `withNTRIP`; otherwise nothing.
std::unique_ptr<CDeviceHandlerBase> MakeCorrectionSource(const CStandardDeviceSetConfig& config,
                                                         CJ1939_ControlBoxHandlerStack& stack,
                                                         CCorrectionWorkers& workers, bool withNTRIP);
struct CTotalStationLinks {
  CTamsoDeviceHandler* pTotalStation = nullptr;
  CLurdoDeviceHandler* pMachineTarget = nullptr;
};
// The serial source of that kind among the handlers already in the list (the I/O manager appends
// the serial handlers before the calculator is built), connected to the calculator's entry: it
// takes the CAN sensor's role, whose handlers are then not created. Null, and nothing connected, when the
// list holds none.
CSerialPositionSource* ConnectSerialGNSSReceiver(CDeviceHandlerList& list,
                                                 const std::function<void(const CSensorData&)>& onGNSSData);
// The CAN receiver's handler of that role already in the list (training mode builds the
// simulated receivers' handlers before the calculator), connected to the calculator's entry, so
// that one handler serves each receiver. Null, and nothing connected, when the list holds none.
CMasterDessekGPSCANSensorHandler* ConnectMasterGNSSReceiver(CDeviceHandlerList& list,
                                                            const std::function<void(const CSensorData&)>& onGNSSData);
CSlaveDessekGPSCANSensorHandler* ConnectSlaveGNSSReceiver(CDeviceHandlerList& list,
                                                          const std::function<void(const CSensorData&)>& onGNSSData);
CSerialPositionSource* ConnectSerialTotalStation(CDeviceHandlerList& list,
                                                 const std::function<void(const CQYJSensorData&)>& onData);
// The robotic total station's set (machine target, instrument, its radio and the instrument
// agent), appended in that order; the target's settings keys lie below `keyPrefix`.
CTotalStationLinks AddTotalStationSet(const CStandardDeviceSetConfig& config, CDeviceHandlerList& list,
                                      CJ1939_ControlBoxHandlerStack& stack,
                                      const std::string& keyPrefix = "Machine.ZWJ.DeviceHandler.");
// An angle sensor with the KV755 filter values of the configuration.
std::unique_ptr<CKV755DeviceHandler> MakeKV755DeviceHandler(const CStandardDeviceSetConfig& config,
                                                            CJ1939_ControlBoxHandlerStack& stack, unsigned instance,
                                                            int kind, const std::string& name,
                                                            const CKV755DeviceHandler::DataCallback& callback,
                                                            bool firstFlag, DWORD period, bool lastFlag);
// The QJ655 laser receiver with the configuration's receiver values.
std::unique_ptr<CQJ655LindoveDeviceHandler> MakeQJ655DeviceHandler(
    const CStandardDeviceSetConfig& config, CJ1939_ControlBoxHandlerStack& stack,
    const std::function<void(const CSensorData&)>& callback);
