#pragma once
// Choosing and changing the system type: which system types are allowed and usable, which one a
// sensor combination amounts to, the texts shown for them, and the change itself (write the new
// system type and its devices, then reconfigure the program).

#include <functional>
#include <string>
#include <vector>

#include "settings/DeviceSet.h"

// The bus message asking for another system type: the operator chose a vertical guidance method
// and the sensor types of the left and right side (the run screen's sensor soft keys, the
// guidance set-up). The main window hands its values to SetSystemType.
class CSetSystemType {
 public:
  int m_nMethod = 0;
  int m_nLeft = 0;
  int m_nRight = 0;
};

// Vertical-guidance sensor types: 0 none, 1 cross slope, 2 3D, 3 laser, 4 sonic.
// Vertical-guidance methods of the 2D combinations: 7 to 11.

std::string GetSystemTypeShortText(int systemType);
std::string GetSystemTypeModeText(int systemType);
std::string GetSensorCombinationText(int left, int right, int method);

bool IsSystemTypeAllowed(int machineType, int systemType);
bool IsSystemTypeUsable(int machineType, int systemType, const CDeviceSet& present, const CDeviceSet& machine);
int FindBest3DSystemType(int machineType, const CDeviceSet& present, const CDeviceSet& machine);
int FindBest2DSystemType(int machineType, const CDeviceSet& present, const CDeviceSet& machine);
std::vector<int> ListUsable3DSystemTypes(int machineType, const CDeviceSet& present, const CDeviceSet& machine);
bool IsSystemTypePossibleWithItsDevices(int machineType, int systemType, const CDeviceSet& machine);
int FindNearestSystemType(int machineType, int wanted, const CDeviceSet& machine);
int Choose2DSystemType(int machineType, const CDeviceSet& present, int method, int left, int right);

// What changing the system type needs of the application and the guidance settings. Every hook
// may be left empty: reloading then rebuilds the machine object, the guidance settings are kept
// in this module and the rest is skipped.
struct CSystemTypeChangeHooks {
  std::function<void(unsigned int textId, unsigned int parameterId)> m_beginReconfiguration;
  std::function<void()> m_reloadMachineConfiguration;
  std::function<void()> m_recreateThreadedModules;
  std::function<bool()> m_isShutdownStarted;
  std::function<void()> m_openDesignSelection;
  std::function<void(int* left, int* right)> m_readVerticalGuidanceSensors;
  std::function<void(int method, int left, int right)> m_writeVerticalGuidance;
  std::function<void()> m_rebuildVerticalGuidanceMethods;
  std::function<void()> m_clearLinkedCalibrationOffsets;
};
void SetSystemTypeChangeHooks(CSystemTypeChangeHooks hooks);
// The hooks in force, so that an owner can fill its own and leave the others.
CSystemTypeChangeHooks GetSystemTypeChangeHooks();

// The operator's choice of sensors (on the UI thread). A combination that names no system type
// is refused with a log line and changes nothing.
void SetSystemType(int method, int left, int right);
void ApplySystemType(int machineType, int systemType, const CDeviceSet& present, const CDeviceSet& machine);
void FinishSystemTypeChange(int oldSystemType);
bool AdjustBladeFocus(int* focus, int left, int right);
std::string GetCurrentDesignFile();
void OfferDesignSelection(int systemType);

// The 2D sensor combinations as the device screens see them. A combination is the 2D system
// type the vertical guidance method and the two sides' sensor types amount to with the devices
// given (the no-system-type code when they amount to none).
int GetSensorCombination(int machineType, const CDeviceSet& used, int method, int left, int right);
// Whether the present devices carry the combination; `named` receives the devices the
// combination uses that are not present.
bool IsSensorCombinationSatisfied(int machineType, int combination, const CDeviceSet& present, CDeviceSet* named);
// The devices the combination uses with the present devices, and the named ones besides.
CDeviceSet GetRequiredDevices(int machineType, int combination, const CDeviceSet& present, const CDeviceSet& named);
