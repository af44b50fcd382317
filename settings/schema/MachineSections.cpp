#include "settings/schema/MachineSections.h"

#include "settings/KeyID.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/ProgramFacts.h"

namespace regid::MachineApplication {
CRegEntryID DisableTindrell("DisableTindrell");
CRegEntryID MachineName("MachineName");
CRegEntryID WirelessCommsEnabled("WirelessCommsEnabled");
CRegEntryID ZOLKThreadsEnabled("ZOLKThreadsEnabled");
CRegEntryID PoguCommsIPAddress("PoguCommsIPAddress");
CRegEntryID PoguCommsPortNum("PoguCommsPortNum");
CRegEntryID WirelessPositionReportFlag("WirelessPositionReportFlag");
CRegEntryID WirelessPositionReportInterval("WirelessPositionReportInterval");
CRegEntryID WirelessCommsRadioType("WirelessCommsRadioType");
CRegEntryID WirelessCommsBaudRate("WirelessCommsBaudRate");
CRegEntryID WirelessCommsApn("WirelessCommsApn");
CRegEntryID WirelessCommsPin("WirelessCommsPin");
CRegEntryID WirelessCommsUsername("WirelessCommsUsername");
CRegEntryID WirelessCommsPassword("WirelessCommsPassword");
CRegEntryID WirelessCommsDialString("WirelessCommsDialString");
CRegEntryID WirelessCommsCustom("WirelessCommsCustom");
CRegEntryID WirelessCommsLocation("WirelessCommsLocation");
CRegEntryID WirelessCommsProvider("WirelessCommsProvider");
CRegEntryID WirelessCommsPlan("WirelessCommsPlan");
CRegEntryID WQXSyncHostname("WQXSyncHostname");
CRegEntryID WQXSyncPort("WQXSyncPort");
CRegEntryID WQXSyncPassword("WQXSyncPassword");
CRegEntryID WQXSyncOrganisation("WQXSyncOrganisation");
CRegEntryID WQXSyncFilespace("WQXSyncFilespace");
CRegEntryID WQXSyncWorkGroupFolder("WQXSyncWorkGroupFolder");
CRegEntryID WQXSyncMaxArchiveData("WQXSyncMaxArchiveData");
CRegEntryID WQXSyncConnectRetries("WQXSyncConnectRetries");
CRegEntryID WQXSyncConnectTimeout4("WQXSyncConnectTimeout4");
CRegEntryID WQXSyncGPRSTimeout("WQXSyncGPRSTimeout");
CRegEntryID PasswordScrambleKey("PasswordScrambleKey");
CRegEntryID USBSyncMaxArchiveData("USBSyncMaxArchiveData");
CRegEntryID CrossSectionDirection("CrossSectionDirection");
CRegEntryID LeftInverted("LeftInverted");
CRegEntryID HorizontalInverted("HorizontalInverted");
CRegEntryID ForwardBackInverted("ForwardBackInverted");
CRegEntryID RightInverted("RightInverted");
CRegEntryID ReversingSwitchForwardVoltage("ReversingSwitchForwardVoltage");
CRegEntryID ReversingSwitchReverseVoltage("ReversingSwitchReverseVoltage");
CRegEntryID UsedDevices("UsedDevices");
CRegEntryID PresentDevices("PresentDevices");
CRegEntryID SystemType("SystemType");
CRegEntryID MastSensorType("MastSensorType");
CRegEntryID HasMainFallSensor("HasMainFallSensor");
CRegEntryID HasBladeCrossSlopeSensor("HasBladeCrossSlopeSensor");
CRegEntryID HasBladePitchSensor("HasBladePitchSensor");
CRegEntryID HasBladeRotationSensor("HasBladeRotationSensor");
CRegEntryID HasBladeOnGroundSensor("HasBladeOnGroundSensor");
CRegEntryID UsingMainFallSensor("UsingMainFallSensor");
CRegEntryID UsingBladeCrossSlopeSensor("UsingBladeCrossSlopeSensor");
CRegEntryID UsingBladePitchSensor("UsingBladePitchSensor");
CRegEntryID UsingBladeRotationSensor("UsingBladeRotationSensor");
CRegEntryID ConfigAllowsAutos("ConfigAllowsAutos");
CRegEntryID Lightbar("Lightbar");
CRegEntryID IntelligentCompactionSetting("IntelligentCompactionSetting");
CRegEntryID HasExtendableStick("HasExtendableStick");
CRegEntryID UsingFixedValveCalibration("UsingFixedValveCalibration");
CRegEntryID AllowQYJSupport("AllowQYJSupport");
CRegEntryID Is3DLite("Is3DLite");
}  // namespace regid::MachineApplication

namespace regid::PartialSettings {
CRegEntryID MachineModelSettings1("MachineModelSettings1");
CRegEntryID MachineModelSettings2("MachineModelSettings2");
CRegEntryID MachineModelSettings3("MachineModelSettings3");
CRegEntryID MachineModelSettings4("MachineModelSettings4");
CRegEntryID MachineModelSettings5("MachineModelSettings5");
CRegEntryID MachineModelPSFReference("MachineModelPSFReference");
}  // namespace regid::PartialSettings

namespace regid::Radio {
CRegEntryID BaudRate("BaudRate");
CRegEntryID Parity("Parity");
CRegEntryID CommPort("CommPort");
CRegEntryID Radio("Radio");
CRegEntryID ControlBoxBaudRate("ControlBoxBaudRate");
CRegEntryID ControlBoxParity("ControlBoxParity");
CRegEntryID ControlBoxGGA("ControlBoxGGA");
CRegEntryID ControlBoxGGAAsQWZN("ControlBoxGGAAsQWZN");
CRegEntryID X900MHzQYJNetworkNumber("900MHzQYJNetworkNumber");
CRegEntryID X900MHzQYJRadioMode("900MHzQYJRadioMode");
CRegEntryID X2400MHzQYJNetworkNumber("2400MHzQYJNetworkNumber");
CRegEntryID X2400MHzQYJStationId("2400MHzQYJStationId");
CRegEntryID X450MHzGPSRadioChannel("450MHzGPSRadioChannel");
CRegEntryID X900MHzGPSNetworkNumber("900MHzGPSNetworkNumber");
CRegEntryID X2400MHzGPSNetworkNumber("2400MHzGPSNetworkNumber");
CRegEntryID X2400MHzQWKRadioChannel("2400MHzQWKRadioChannel");
CRegEntryID X2400MHzQWKNetworkNumber("2400MHzQWKNetworkNumber");
CRegEntryID MachineRadioType("MachineRadioType");
}  // namespace regid::Radio

namespace regid::AvoidanceZone {
CRegEntryID AvoidanceWarningDistance("AvoidanceWarningDistance");
CRegEntryID AvoidanceBufferDistance("AvoidanceBufferDistance");
CRegEntryID StartupNoGPSTimeoutSeconds("StartupNoGPSTimeoutSeconds");
}  // namespace regid::AvoidanceZone

namespace regid::ValveCal {
CRegEntryID LiftLift_Left("LiftLift_Left");
CRegEntryID LiftLift_Right("LiftLift_Right");
CRegEntryID LiftTilt_Lift("LiftTilt_Lift");
CRegEntryID LiftTilt_Tilt("LiftTilt_Tilt");
CRegEntryID LiftLift_SideShift("LiftLift_SideShift");
}  // namespace regid::ValveCal

namespace {

bool IsControlBox2(CSectionBuildContext& context) { return context.ControlBoxType() == 2; }

SchemaNumber SystemTypeDefault(CSectionBuildContext& context) { return IsControlBox2(context) ? 25 : 0; }
SchemaNumber MastSensorTypeDefault(CSectionBuildContext& context) { return IsControlBox2(context) ? 0 : 1; }
SchemaNumber LightbarDefault(CSectionBuildContext& context) { return IsControlBox2(context) ? 2 : 1; }

std::string SyncHostnameDefault(CSectionBuildContext&) { return GetOfficeSyncHostName(); }

namespace MA = regid::MachineApplication;

// Up to IntelligentCompactionSetting; the VA boom store key comes next, then the tail.
const SchemaRow kMachineApplicationRows[] = {
    {&MA::DisableTindrell, ERegType::Bool, 0},
    {&MA::MachineName, ERegType::String, kEmptyDefault},
    {&MA::WirelessCommsEnabled, ERegType::Bool, 0},
    {&MA::ZOLKThreadsEnabled, ERegType::Bool, 1},
    {&MA::PoguCommsIPAddress, ERegType::UInt32, 0, Limits(0, 4294967295.0L, 0, 4294967295.0L)},
    {&MA::PoguCommsPortNum, ERegType::UInt32, 0, Limits(0, 65535, 0, 65535)},
    {&MA::WirelessPositionReportFlag, ERegType::UInt32, 0, Limits(0, 65535, 0, 65535)},
    {&MA::WirelessPositionReportInterval, ERegType::UInt32, 0, Limits(0, 65535, 0, 65535)},
    {&MA::WirelessCommsRadioType, ERegType::Byte, 0},
    {&MA::WirelessCommsBaudRate, ERegType::UInt32, 38400},
    {&MA::WirelessCommsApn, ERegType::String, kEmptyDefault},
    {&MA::WirelessCommsPin, ERegType::Blob, kEmptyDefault},
    {&MA::WirelessCommsUsername, ERegType::String, kEmptyDefault},
    {&MA::WirelessCommsPassword, ERegType::Blob, kEmptyDefault},
    {&MA::WirelessCommsDialString, ERegType::String, Text("*99***1#")},
    {&MA::WirelessCommsCustom, ERegType::Bool, 0},
    {&MA::WirelessCommsLocation, ERegType::String, kEmptyDefault},
    {&MA::WirelessCommsProvider, ERegType::String, kEmptyDefault},
    {&MA::WirelessCommsPlan, ERegType::String, Text("default")},
    {&MA::WQXSyncHostname, ERegType::String, TextRule(SyncHostnameDefault)},
    {&MA::WQXSyncPort, ERegType::UInt16, 21},
    {&MA::WQXSyncPassword, ERegType::Blob, kEmptyDefault},
    {&MA::WQXSyncOrganisation, ERegType::String, kEmptyDefault},
    {&MA::WQXSyncFilespace, ERegType::String, Text("QuenrixSynchronizerData")},
    {&MA::WQXSyncWorkGroupFolder, ERegType::String, Text("/")},
    {&MA::WQXSyncMaxArchiveData, ERegType::Int32, 15728640},
    {&MA::WQXSyncConnectRetries, ERegType::UInt32, 3},
    {&MA::WQXSyncConnectTimeout4, ERegType::UInt32, 240000},
    {&MA::WQXSyncGPRSTimeout, ERegType::UInt32, 60000},
    {&MA::USBSyncMaxArchiveData, ERegType::Int32, 15728640},
    {&MA::CrossSectionDirection, ERegType::Bool, 1},
    {&MA::LeftInverted, ERegType::Bool, 0},
    {&MA::HorizontalInverted, ERegType::Bool, 0},
    {&MA::ForwardBackInverted, ERegType::Bool, 0},
    {&MA::RightInverted, ERegType::Bool, 0},
    {&MA::ReversingSwitchForwardVoltage, ERegType::NullableDouble, kNoValueDefault, Limits(0, 5, 0, 5)},
    {&MA::ReversingSwitchReverseVoltage, ERegType::NullableDouble, kNoValueDefault, Limits(0, 5, 0, 5)},
    {&MA::UsedDevices, ERegType::DeviceSet, kEmptyDefault},
    {&MA::PresentDevices, ERegType::DeviceSet, kEmptyDefault},
    {&MA::SystemType, ERegType::Byte, Rule(SystemTypeDefault), Limits(0, 44, 0, 44)},
    {&MA::MastSensorType, ERegType::Byte, Rule(MastSensorTypeDefault), Limits(0, 5, 0, 5)},
    {&MA::HasMainFallSensor, ERegType::Bool, 0},
    {&MA::HasBladeCrossSlopeSensor, ERegType::Bool, 0},
    {&MA::HasBladePitchSensor, ERegType::Bool, 0},
    {&MA::HasBladeRotationSensor, ERegType::Bool, 0},
    {&MA::HasBladeOnGroundSensor, ERegType::Bool, 0},
    {&MA::UsingMainFallSensor, ERegType::Bool, 0},
    {&MA::UsingBladeCrossSlopeSensor, ERegType::Bool, 0},
    {&MA::UsingBladePitchSensor, ERegType::Bool, 0},
    {&MA::UsingBladeRotationSensor, ERegType::Bool, 0},
    {&MA::ConfigAllowsAutos, ERegType::Bool, 0},
    {&MA::Lightbar, ERegType::Byte, Rule(LightbarDefault), Limits(0, 2, 0, 2)},
    {&MA::IntelligentCompactionSetting, ERegType::Byte, 0, Limits(0, 2, 0, 2)},
};

const SchemaRow kMachineApplicationTailRows[] = {
    {&MA::HasExtendableStick, ERegType::Bool, 0},
    {&MA::UsingFixedValveCalibration, ERegType::Bool, 0},
    {&MA::AllowQYJSupport, ERegType::Bool, 0},
    {&MA::Is3DLite, ERegType::Bool, 0},
    // The installation-wide key that the stored passwords and PIN are scrambled with ("hex:" form).
    {&MA::PasswordScrambleKey, ERegType::String, Text("hex:5a17c38e2174b90de6429f386bd015a7")},
};

namespace PS = regid::PartialSettings;

const SchemaRow kPartialSettingsRows[] = {
    {&PS::MachineModelSettings1, ERegType::Blob, kEmptyDefault},
    {&PS::MachineModelSettings2, ERegType::Blob, kEmptyDefault},
    {&PS::MachineModelSettings3, ERegType::Blob, kEmptyDefault},
    {&PS::MachineModelSettings4, ERegType::Blob, kEmptyDefault},
    {&PS::MachineModelSettings5, ERegType::Blob, kEmptyDefault},
    {&PS::MachineModelPSFReference, ERegType::String, kEmptyDefault},
};

namespace RA = regid::Radio;

const SchemaRow kRadioRows[] = {
    {&RA::BaudRate, ERegType::Int32, 38400, Limits(110, 256000, 110, 256000)},
    {&RA::Parity, ERegType::Int32, 0, Limits(0, 4, 0, 4)},
    {&RA::CommPort, ERegType::Byte, 1, Limits(1, 6, 1, 6), eJxoPort},
    {&RA::Radio, ERegType::Byte, 0, Limits(0, 4, 0, 4)},
    {&RA::ControlBoxBaudRate, ERegType::Int32, 38400, Limits(110, 256000, 110, 256000)},
    {&RA::ControlBoxParity, ERegType::Int32, 0, Limits(0, 4, 0, 4)},
    {&RA::ControlBoxGGA, ERegType::Bool, 0},
    {&RA::ControlBoxGGAAsQWZN, ERegType::Bool, 1},
    {&RA::X900MHzQYJNetworkNumber, ERegType::Byte, 1, Limits(1, 40, 1, 40)},
    {&RA::X900MHzQYJRadioMode, ERegType::Byte, 4, Limits(1, 6, 1, 6)},
    {&RA::X2400MHzQYJNetworkNumber, ERegType::Byte, 1, Limits(1, 12, 1, 12)},
    {&RA::X2400MHzQYJStationId, ERegType::Byte, 1, Limits(1, 99, 1, 99)},
    {&RA::X450MHzGPSRadioChannel, ERegType::Byte, 1, Limits(0, 255, 0, 255)},
    {&RA::X900MHzGPSNetworkNumber, ERegType::Byte, 1, Limits(1, 40, 1, 40)},
    {&RA::X2400MHzGPSNetworkNumber, ERegType::Byte, 1, Limits(1, 40, 1, 40)},
    {&RA::X2400MHzQWKRadioChannel, ERegType::Byte, 31, Limits(31, 60, 31, 60)},
    {&RA::X2400MHzQWKNetworkNumber, ERegType::Byte, 1, Limits(1, 255, 1, 255)},
    {&RA::MachineRadioType, ERegType::Byte, 3, Limits(0, 6, 0, 6)},
};

// The avoidance warning distance by machine type, in metres and in feet; the units rule picks
// one. A stored machine type outside 23 to 39 is treated as the dozer, as the dimensions
// section treats it, so that its default stays inside the valid range.
struct AvoidanceDistance {
  SchemaNumber m_metres;
  SchemaNumber m_feet;
};

AvoidanceDistance AvoidanceWarningDistanceFor(BYTE machineType) {
  switch (machineType) {
    case eGrader:
    case eTowedScraper:
    case eRubberTyreDozer:
    case eWheelLoader:
    case eWheelTractor:
    case eSoilCompactor:
    case eAsphaltCompactor: return {55, 180};
    case eScraper: return {70, 230};
    case eForemansTruck: return {140, 460};
    case eMillerPlaner: return {30, 100};
    default:  // 23, 25, 28, 34, 35, 37, 38
      return {15, 50};
  }
}

SchemaNumber AvoidanceWarningDistanceDefault(CSectionBuildContext& context) {
  const AvoidanceDistance d = AvoidanceWarningDistanceFor(context.StoredMachineType());
  return context.UnitsDefault(d.m_metres, d.m_feet);
}

namespace AZ = regid::AvoidanceZone;

const SchemaRow kAvoidanceZoneRows[] = {
    {&AZ::AvoidanceWarningDistance, ERegType::Double, Rule(AvoidanceWarningDistanceDefault),
     Limits(0.3, 1000, 0.3, 1000)},
    {&AZ::AvoidanceBufferDistance, ERegType::Double, 1, Limits(1, 1, 0, 100)},
    {&AZ::StartupNoGPSTimeoutSeconds, ERegType::Byte, 60, Limits(0, 255, 0, 255)},
};

namespace VC = regid::ValveCal;

// One calibration record of a valve function each, with its time stamp.
const SchemaRow kValveModuleRows[] = {
    {&VC::LiftLift_Left, ERegType::StampedBlob, kEmptyDefault},
    {&VC::LiftLift_Right, ERegType::StampedBlob, kEmptyDefault},
    {&VC::LiftTilt_Lift, ERegType::StampedBlob, kEmptyDefault},
    {&VC::LiftTilt_Tilt, ERegType::StampedBlob, kEmptyDefault},
    {&VC::LiftLift_SideShift, ERegType::StampedBlob, kEmptyDefault},
};

}  // namespace

void DeclareMachineApplicationSection(CKelvorRegKey* key, CSectionBuildContext& context) {
  DeclareRows(key, context, kMachineApplicationRows);
  store::CKeyID<int> vaBoomType;
  vaBoomType.Initialise(store::GetAppSettings(), "Machine.Application.Hex.VABoomType",
                        store::MakeKeyAttributes(0, kNoValue, kNoValue, kNoValue, kNoValue));
  DeclareRows(key, context, kMachineApplicationTailRows);
}

void DeclarePartialSettingsSection(CKelvorRegKey* key, CSectionBuildContext& context) {
  DeclareRows(key, context, kPartialSettingsRows);
}

void DeclareRadioSection(CKelvorRegKey* key, CSectionBuildContext& context) { DeclareRows(key, context, kRadioRows); }

void DeclareAvoidanceZoneSection(CKelvorRegKey* key, CSectionBuildContext& context) {
  DeclareRows(key, context, kAvoidanceZoneRows);
}

void DeclareValveModuleSection(CKelvorRegKey* key, CSectionBuildContext& context) {
  DeclareRows(key, context, kValveModuleRows);
}
