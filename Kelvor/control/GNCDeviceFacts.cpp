/*
 * Takes one snapshot of the configuration and settings that the device assembly builds from, and
 * looks up device names as string resources.
 */
#include "Kelvor/control/GNCDeviceFacts.h"

#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/TextIdTable.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/ResourceString.h"
#include "devices/framework/IOSwitchesDeviceHandler.h"

CGNCDeviceFacts ReadGNCDeviceFacts() {
  using namespace regid;
  CGNCDeviceFacts facts;
  // The whole configuration is assigned first; the radio and valve-inversion fields set after it
  // replace what it carries, so moving them above this line would lose them.
  facts.m_config = ReadStandardDeviceSetConfig();
  facts.m_config.m_nRadio = ReadByte(ESection::eRadio, Radio::Radio);
  facts.m_config.m_uValvesToInvert = GetValvesToInvertMask();
  facts.m_bMachineControlAvailable = IsControlAllowedByConfiguration();
  // The display platform the program was started for; the other platforms carry no ZB655 tracers.
  facts.m_bFirstTargetPlatform = IsControlBoxType1();
  facts.m_pSwitchInputs = MakeKeyboardSwitchInputs();
  facts.m_dLeftLaserLiftVerticalOffset = ReadStoreDouble("Operation.VGSettings.General.LeftLaserLiftVerticalOffset");
  facts.m_dRightLaserLiftVerticalOffset = ReadStoreDouble("Operation.VGSettings.General.RightLaserLiftVerticalOffset");
  return facts;
}

std::string GetDeviceText(int textId) { return LoadResourceString(static_cast<UINT>(textId)); }

// Maps the id before loading it, so callers pass the unmapped id; GetDeviceText loads the id
// exactly as given.
std::string GetMappedDeviceText(int textId) { return LoadResourceString(MapTextId(static_cast<uint32_t>(textId))); }
