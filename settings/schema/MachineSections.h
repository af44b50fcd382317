#pragma once
// The machine's application settings (Machine\Application), its preset references
// (Machine\PartialSettings), its radios (Machine\Radio), the avoidance-zone warnings
// (Machine\AvoidanceZone) and the five valve-function calibration entries of one valve module
// (a sub-key of Operation\ValveCal).

#include "settings/schema/SchemaRow.h"

namespace regid::MachineApplication {
extern CRegEntryID DisableTindrell;
extern CRegEntryID MachineName;
extern CRegEntryID WirelessCommsEnabled;
extern CRegEntryID ZOLKThreadsEnabled;
extern CRegEntryID PoguCommsIPAddress;
extern CRegEntryID PoguCommsPortNum;
extern CRegEntryID WirelessPositionReportFlag;
extern CRegEntryID WirelessPositionReportInterval;
extern CRegEntryID WirelessCommsRadioType;
extern CRegEntryID WirelessCommsBaudRate;
extern CRegEntryID WirelessCommsApn;
extern CRegEntryID WirelessCommsPin;
extern CRegEntryID WirelessCommsUsername;
extern CRegEntryID WirelessCommsPassword;
extern CRegEntryID WirelessCommsDialString;
extern CRegEntryID WirelessCommsCustom;
extern CRegEntryID WirelessCommsLocation;
extern CRegEntryID WirelessCommsProvider;
extern CRegEntryID WirelessCommsPlan;
extern CRegEntryID WQXSyncHostname;
extern CRegEntryID WQXSyncPort;
extern CRegEntryID WQXSyncPassword;
extern CRegEntryID WQXSyncOrganisation;
extern CRegEntryID WQXSyncFilespace;
extern CRegEntryID WQXSyncWorkGroupFolder;
extern CRegEntryID WQXSyncMaxArchiveData;
extern CRegEntryID WQXSyncConnectRetries;
extern CRegEntryID WQXSyncConnectTimeout4;
extern CRegEntryID WQXSyncGPRSTimeout;
extern CRegEntryID PasswordScrambleKey;
extern CRegEntryID USBSyncMaxArchiveData;
extern CRegEntryID CrossSectionDirection;
extern CRegEntryID LeftInverted;
extern CRegEntryID HorizontalInverted;
extern CRegEntryID ForwardBackInverted;
extern CRegEntryID RightInverted;
extern CRegEntryID ReversingSwitchForwardVoltage;
extern CRegEntryID ReversingSwitchReverseVoltage;
extern CRegEntryID UsedDevices;
extern CRegEntryID PresentDevices;
extern CRegEntryID SystemType;
extern CRegEntryID MastSensorType;
extern CRegEntryID HasMainFallSensor;
extern CRegEntryID HasBladeCrossSlopeSensor;
extern CRegEntryID HasBladePitchSensor;
extern CRegEntryID HasBladeRotationSensor;
extern CRegEntryID HasBladeOnGroundSensor;
extern CRegEntryID UsingMainFallSensor;
extern CRegEntryID UsingBladeCrossSlopeSensor;
extern CRegEntryID UsingBladePitchSensor;
extern CRegEntryID UsingBladeRotationSensor;
extern CRegEntryID ConfigAllowsAutos;
extern CRegEntryID Lightbar;
extern CRegEntryID IntelligentCompactionSetting;
extern CRegEntryID HasExtendableStick;
extern CRegEntryID UsingFixedValveCalibration;
extern CRegEntryID AllowQYJSupport;
extern CRegEntryID Is3DLite;
}  // namespace regid::MachineApplication

namespace regid::PartialSettings {
extern CRegEntryID MachineModelSettings1;
extern CRegEntryID MachineModelSettings2;
extern CRegEntryID MachineModelSettings3;
extern CRegEntryID MachineModelSettings4;
extern CRegEntryID MachineModelSettings5;
extern CRegEntryID MachineModelPSFReference;
}  // namespace regid::PartialSettings

namespace regid::Radio {
extern CRegEntryID BaudRate;
extern CRegEntryID Parity;
extern CRegEntryID CommPort;
extern CRegEntryID Radio;
extern CRegEntryID ControlBoxBaudRate;
extern CRegEntryID ControlBoxParity;
extern CRegEntryID ControlBoxGGA;
extern CRegEntryID ControlBoxGGAAsQWZN;
extern CRegEntryID X900MHzQYJNetworkNumber;
extern CRegEntryID X900MHzQYJRadioMode;
extern CRegEntryID X2400MHzQYJNetworkNumber;
extern CRegEntryID X2400MHzQYJStationId;
extern CRegEntryID X450MHzGPSRadioChannel;
extern CRegEntryID X900MHzGPSNetworkNumber;
extern CRegEntryID X2400MHzGPSNetworkNumber;
extern CRegEntryID X2400MHzQWKRadioChannel;
extern CRegEntryID X2400MHzQWKNetworkNumber;
extern CRegEntryID MachineRadioType;
}  // namespace regid::Radio

namespace regid::AvoidanceZone {
extern CRegEntryID AvoidanceWarningDistance;
extern CRegEntryID AvoidanceBufferDistance;
extern CRegEntryID StartupNoGPSTimeoutSeconds;
}  // namespace regid::AvoidanceZone

namespace regid::ValveCal {
extern CRegEntryID LiftLift_Left;
extern CRegEntryID LiftLift_Right;
extern CRegEntryID LiftTilt_Lift;
extern CRegEntryID LiftTilt_Tilt;
extern CRegEntryID LiftLift_SideShift;
}  // namespace regid::ValveCal

// Also creates the store key "Machine.Application.Hex.VABoomType" (int, default 0, unbounded).
void DeclareMachineApplicationSection(CKelvorRegKey* key, CSectionBuildContext& context);
void DeclarePartialSettingsSection(CKelvorRegKey* key, CSectionBuildContext& context);
void DeclareRadioSection(CKelvorRegKey* key, CSectionBuildContext& context);
void DeclareAvoidanceZoneSection(CKelvorRegKey* key, CSectionBuildContext& context);
// key is the anonymous child of Operation\ValveCal that the valve calibration store binds to one
// module's sub-key at a time.
void DeclareValveModuleSection(CKelvorRegKey* key, CSectionBuildContext& context);
