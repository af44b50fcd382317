#pragma once
// Small questions about the machine configuration, each answered at the moment of the call:
// most read the settings, some the machine object's flags (fixed until it is rebuilt), and the
// device and controls questions ask the I/O manager through the services it registers.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kelvor/machine/ExcavatorBucket.h"
#include "SharedLib/numeric/Coord.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "settings/DeviceSet.h"

// What the I/O manager offers the machine queries. Each call runs under the I/O manager's lock
// for its current inner manager; with no services registered the queries give their defaults.
class CMachineDeviceServices {
 public:
  virtual ~CMachineDeviceServices() = default;
  // The connection record of the last handler with that unique-id kind, or null.
  virtual std::shared_ptr<const CDeviceHandlerConnectionInfo> FindConnectionRecord(int uniqueIdKind) = 0;
  virtual void CollectConnectionRecords(std::vector<CDeviceHandlerConnectionInfo>* records) = 0;
  // The controls state manager's state bits for a kind.
  virtual unsigned int GetControlsState(int kind) = 0;
  virtual bool IsControlsEngaged() = 0;
  virtual void SetControlsInhibitFlags(unsigned int mask, bool set, int source) = 0;
  virtual void ReportDeviceStatusToControls(int status) = 0;
  virtual void SelectControlMode(int mode, unsigned int parameter, const std::vector<BYTE>& data) = 0;
  virtual void ResumeNormalControl() = 0;
};
void SetMachineDeviceServices(std::shared_ptr<CMachineDeviceServices> services);

// Machine type and registry values.
int ReadMachineType();
int GetSystemType();
int GetMastSensorType();
int GetCurrentMastMountingLocation();
int GetExcavatorBodySensor();
int GetWirelessCommsRadioType();
double GetHorizontalThreshold();
CDeviceSet GetUsedDevices();
CDeviceSet GetPresentDevices();
// Writes PresentDevices; in the program the CAN bus listener stores the set it finds, tests set it.
void SetPresentDevices(const CDeviceSet& set);
std::string GetMachineSubClassName();
bool IsNotForemansTruck();
bool IsGrader();
bool IsKWOBLTTT();
bool IsDozerFamily();
bool IsScraperFamily();
bool IsCompactorFamily();
bool IsExcavatorFamily();
bool IsGraderFamily();
bool IsNotCompactor();
bool IsBladeControlMachine();
bool IsDozerOrGrader();
bool IsNotScraperCompactorOrPlaner();
bool IsTowedScraperFourValves();
bool IsKWOBLOrDozerValveModule3();
bool IsCompactionVariant1();
bool IsCompactionVariant2();
bool IsCompactorWithPositionOnly();
bool IsCompactorFeatureAvailable();
bool IsExcavatorOrTowedScraperGNSS();
bool IsExcavatorVABoom();
bool HasExtendableStick();
bool HasOvalTracks();
bool IsQYJSupportAllowed();
bool IsControlAllowedByConfiguration();
bool Is3DLite();
bool IsUsingBladeCrossSlopeSensor();
bool IsUsingMainFallSensor();
bool IsUsingBladePitchSensor();
bool IsUsingBladeRotationSensor();
bool HasBladePitchSensor();
bool HasBladeOnGroundSensor();
bool HasBladeCrossSlopeSensor();
bool HasBladeRotationSensor();
bool HasMainFallSensor();
bool IsTindrellEnabled();
bool IsTindrellMachine();
bool IsGradeToleranceMachine();
double GetVerticalOnGradeThreshold();
unsigned int GetBladeFocusTextId();
WORD GetValvesToInvertMask();
// The valves, by valve number (bit n - 1 for valve n), whose raise and lower direction codes are
// swapped: the stored ValvesToInvert while inversion is enabled, else none.
WORD GetInvertedValveNumberMask();
unsigned int GetKV755SlopeReportingRate(int guidanceMethod);
bool IsWirelessCommsAvailable();
int GetSideIndexFromLetter(char letter);
bool IsWirelessCommsRadioType1();
bool IsWirelessCommsRadioType2Or3();

// Mast sensor and masts.
bool IsDualGNSS();
bool IsSingleGNSS();
bool IsGNSSSystem();
bool IsSingleGNSSOrTotalStation();
bool Is3DMastSensor();
bool Is3DBladeMounted();
bool Is3DCabMounted();
bool Has3DLeftSensor();
bool Has3DRightSensor();
bool IsLaserAugmentedSystem();
bool IsMast2DOrLaserAugmented();
bool IsMast2DWithoutQJ655();
bool Is3DSystem();
bool IsLeftMastFitted();
bool IsRightMastFitted();
bool IsRightMastConfigured();
bool IsLeftMastUW755Configured();
bool IsRightMastUW755Configured();
bool IsLeftCurrentMastSet();
bool IsRightCurrentMastSet();
bool IsLeftMastUW755();
bool IsRightMastUW755();
bool HasUW755Mast();
bool IsQJ655MastFitted(int side);
bool HasAnyQJ655Mast();
bool HasQJ655Mast();
bool IsRightMastQJ655();
bool IsDozerWith2DMastOnly();
bool IsRadioMissingFor3D();
bool IsLaserUsedWith3D();
bool IsDualMountLocation();

// Sensor sides and blade knowledge.
bool UsesLeftSonicTracer();
bool UsesRightSonicTracer();
bool LeftSideSensed();
bool RightSideSensed();
bool BothSidesSensed();
bool IsBladeAngleVariable();
bool IsBladeRotationKnown();
bool IsBladeAttitudeKnown();
bool IsCrossSlopeKnown();
bool HasMainFallOr3D();
bool HasExcavatorBodyRoll();
bool IsExcavatorFixedBody();
bool HasExcavatorRotationSensor();
bool IsExcavatorRotationGuidanceOn();
bool IsExcavatorRotationGuidanceFull();

// GNSS and total-station geometry (metres).
int GetGNSSReceiverKind(int deviceTypeCode);
bool IsGNSSMasterKind2();
bool IsGNSSSlaveNotKind3();
bool IsGNSSMasterKind1Or2();
bool HasGNSSFeatureBits();
bool IsGNSSMasterFlag2();
bool IsGNSSSlaveFlag2();
double GetMastTopToQYJOffset();
double GetMastTopToLurdoOffset();
double GetMastTopToTargetOffset();
C3DCoord GetGNSSAntennaMountOffset();
C3DCoord GetAntennaReferenceOffset(int which);
C3DCoord GetMastTopToPhaseCentre(int which);

// Sensor location codes for the position calculators.
int GetLocationCodeA();
int GetLocationCodeB();
int GetCurrentLocationCode();
int GetLocationCodeFixed2();
int GetLocationCodeDozerMast();
int GetBladeSlopeSensorLocation();
int GetBladeOnGroundLocation();
int GetMastSideSensorKind(int side);

// Devices and controls through the I/O manager.
std::shared_ptr<const CDeviceHandlerConnectionInfo> FindDeviceHandlerInfo(int uniqueIdKind);
bool IsDeviceOk(int uniqueIdKind);
bool IsDeviceConnected(int uniqueIdKind);
int GetDeviceConnectionState(int uniqueIdKind);
int GetDeviceExpectation(int uniqueIdKind);
bool IsDeviceSoftwareAcceptable(int uniqueIdKind);
void CollectConnectionRecords(std::vector<CDeviceHandlerConnectionInfo>* records);
// The stand-in record of a device whose handler has said nothing: expectation 1, the kind and its
// name, "Connected", or "Not Found" when `missing` is set.
CDeviceHandlerConnectionInfo MakeMissingDeviceInfo(int uniqueIdKind, bool missing);
void SetControlsInhibitFlags(unsigned int mask, bool set, int source);
void ReportDeviceStatusToControls(int status);
void SelectControlMode(int mode, unsigned int parameter, const std::vector<BYTE>& data);
void ResumeNormalControl();
unsigned int QueryControlsState(int kind);
bool IsControlsEngaged();
bool IsAutoControlActive();
bool IsAutoControlActiveOnOneSideOnly();
bool IsStandardValveArrangement();
// Whether the valve modules the configuration names are connected (logs an unexpected kind).
bool AreValveModulesConnected();

// Valve channels and serial ports.
// (valve number, inverted) for the channels of the mask (bit 2 left, bit 0 right, bit 1 aux).
std::vector<std::pair<int, bool>> BuildValveChannelList(unsigned int channelMask, unsigned int invertMask);
struct CValveCommand {
  BYTE m_bValve = 0;
  BYTE m_bDirection = 0;
  BYTE m_bValue = 0;
};
CValveCommand MakeValveCommand(int valveNumber, int direction, BYTE value);
std::vector<int> ListAvailableSerialPorts(int mode);
bool IsSerialPortAvailable(int port, int mode);

// 0 not available, 1 available, 2 available and on.
int GetMachineFeatureState(int featureId);

// The current excavator bucket: the bucket key set that the store key
// Machine.Dimensions.Hex.ExcavatorBucketName names, searched under Machine.Dimensions.Hex.Buckets
// and then Temp.Hex.Buckets; a default (unbound) bucket when none matches. Held while the name
// stays the same.
CExcavatorBucket GetCurrentExcavatorBucket();
// The current excavator bucket tilts (TiltMechanismStyle other than 2, CExcavatorBucket).
bool IsCurrentExcavatorBucketTiltBucket();

// The machine's two status bytes, kept for the whole program (both 0 until a source sets them),
// and its precision condition: bit 4 or 5 set in either byte.
// No device of the program reports these bytes, so they stay 0 (no precision flag); tests set them.
void SetMachineStatusBytes(BYTE first, BYTE second);
bool IsPrecisionFlagSet();
