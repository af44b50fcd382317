#pragma once
// A machine's basic configuration as one value (machine type and name, sensors, masts, valves,
// radios and a few excavator settings), as the configuration wizard and the preset loader edit
// it: read from the settings, compared, and written back whole.

#include <cstdint>

#include "host/win/WinTypes.h"

struct CMachineConfiguration {
  char16_t m_szMachineName[21];  // the first 20 characters of the name, zero-terminated
  int32_t m_nIntelligentCompactionSetting;
  int32_t m_nMachineType;
  int32_t m_nValveModule;
  int32_t m_nValveModuleAsRead;  // not written back
  int32_t m_nAuxValveModule;
  int32_t m_nValveType;
  int32_t m_nAuxValveType;
  int32_t m_nValveInterface;
  int32_t m_nAuxValveInterface;
  BYTE m_bLeftProgrammableValveNumber;
  BYTE m_bRightProgrammableValveNumber;
  BYTE m_bAuxProgrammableValveNumber;
  BYTE m_bControlledValves;
  bool m_bBladeAngleVariable;
  bool m_bLaserReceiverAttached;
  bool m_bAllowQYJSupport;
  int32_t m_nLaserReceiverPosition;  // 0 left, 1 right
  int32_t m_nExcavatorBodySensor;
  int32_t m_nBodySensorOrientation;
  int32_t m_nArmSensorType;
  bool m_bUseFixedPitch;
  WORD m_wAntennaType;
  int32_t m_nMastMountingLocation;
  int32_t m_nLeftMastType;
  int32_t m_nRightMastType;
  int32_t m_nRadio;
  BYTE m_bCommPort;
  int32_t m_nWirelessCommsRadioType;
  int32_t m_nMachineRadioType;
  bool m_bHasMainFallSensor;
  bool m_bHasBladeCrossSlopeSensor;
  bool m_bHasBladePitchSensor;
  bool m_bHasBladeRotationSensor;
  bool m_bHasBladeOnGroundSensor;
  BYTE m_bLightbar;
  bool m_bMainFallSensorInverted;
  BYTE m_bGraderBOGFunctionInstance;
  double m_dMaximumControlsDeviationA;
  double m_dMaximumControlsDeviationDefault;
  int32_t m_nVABoomType;
  bool m_bLaserCatcherEnabled;
  bool m_bCabRotationEnabled;
  bool m_bExcavatorLaserCatcherInvert;
  bool m_bRotationSensorInverted;
  bool m_bHasExtendableStick;
  bool m_bYSeries;
  int32_t m_nExcavatorRotationSensor;
  bool m_bOvalTracks;
  bool m_bNameChangeNotice;  // set by the caller when a new name must be announced
  bool m_bDevice23Connected;  // set by the wizard's commit
};

void ClearMachineConfiguration(CMachineConfiguration* record);
bool IsSameMachineConfiguration(const CMachineConfiguration& a, const CMachineConfiguration& b);
void ReadMachineConfiguration(CMachineConfiguration* record);
void ApplyMachineConfiguration(const CMachineConfiguration& record);
const char* GetMountingLocationName(const CMachineConfiguration& record);
const char* GetConfigurationMastTypeName(int mastType);
