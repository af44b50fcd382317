#pragma once
// What the device assembly reads from the machine configuration and the settings while it builds
// the handlers: the standard device set's configuration (machine and system type, instances,
// sensors, valves, radios, thresholds) and the few facts only the assembly asks. Read once per
// rebuild on the I/O manager thread (ReadGNCDeviceFacts); tests fill it by hand.

#include <memory>
#include <string>

#include "Kelvor/position/StandardDeviceSet.h"
#include "settings/schema/MachineCodes.h"

class CSwitchInputs;

struct CGNCDeviceFacts {
  CStandardDeviceSetConfig m_config;
  bool m_bMachineControlAvailable = true;
  // The sonic tracers of model 26 exist only on the first display platform.
  bool m_bFirstTargetPlatform = true;
  // The display computer's own switch inputs; null or absent inputs choose the CAN switches.
  std::shared_ptr<CSwitchInputs> m_pSwitchInputs;
  double m_dLeftLaserLiftVerticalOffset = 0;
  double m_dRightLaserLiftVerticalOffset = 0;

  bool IsSystemType3D() const { return Is3DSystemType(m_config.m_nSystemType); }
  bool IsSystemTypeQJ655() const { return IsLaserAugmentedSystemType(m_config.m_nSystemType); }
};

CGNCDeviceFacts ReadGNCDeviceFacts();

// The display name of a device: the string with the text id, from the program's string table or
// the language package's.
std::string GetDeviceText(int textId);
// The same for the text id that the program's text-id table maps the id to (MapTextId).
std::string GetMappedDeviceText(int textId);
