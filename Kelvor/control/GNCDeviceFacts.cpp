#include "Kelvor/control/GNCDeviceFacts.h"

#include <map>

#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "devices/framework/IOSwitchesDeviceHandler.h"

CGNCDeviceFacts ReadGNCDeviceFacts() {
  using namespace regid;
  CGNCDeviceFacts facts;
  facts.m_config = ReadStandardDeviceSetConfig();
  facts.m_config.m_nRadio = ReadByte(ESection::eRadio, Radio::Radio);
  facts.m_config.m_uValvesToInvert = GetValvesToInvertMask();
  facts.m_bMachineControlAvailable = IsControlAllowedByConfiguration();
  facts.m_pSwitchInputs = MakeKeyboardSwitchInputs();
  facts.m_dLeftLaserLiftVerticalOffset = ReadStoreDouble("Operation.VGSettings.General.LeftLaserLiftVerticalOffset");
  facts.m_dRightLaserLiftVerticalOffset = ReadStoreDouble("Operation.VGSettings.General.RightLaserLiftVerticalOffset");
  return facts;
}

std::string GetDeviceText(int textId) {
  // The display names the creation routines use, one row a text.
  static const std::map<int, const char*> kTexts = {
      {90, "PF635"},
      {1861, "GX785 - Sideshift"},
      {1869, "GX785 - Horizontal"},
      {2010, "GX735 - Sideshift"},
      {2011, "GX735 - Lift/Tilt"},
      {2013, "GX785 - Lift/Tilt"},
      {2014, "KV755 - Valve Calibration"},
      {2056, "GX735 - Horizontal"},
      {2057, "GX739 - Horizontal"},
      {2790, "Brackentide K7:W3"},
      {2795, "KV755 - Mainfall"},
      {2936, "ZB655 - Left"},
      {2999, "ZB655 - Right"},
      {3048, "KV755 - Blade Pitch"},
      {3050, "KV755 - Blade Slope"},
      {3101, "Helmark EHC"},
      {4077, "Programmable Valve Left/Right"},
      {4078, "Programmable Valve Lift/Tilt"},
      {4080, "Programmable Valve Sideshift"},
      {4085, "Programmable Valve Horizontal"},
      {4101, "GX739 - Lift/Tilt"},
      {4103, "GX739 - Sideshift"},
      {4260, "KV755 - Blade On Ground"},
      {4452, "HM EHC + WQ"},
      {4456, "Varnok VD-6"},
      {20313, "NK255"},
      {20316, "QWKx65"},
      {20389, "WQ755"},
      {20398, "Quenrix QJ655"},
  };
  const auto it = kTexts.find(textId);
  return it != kTexts.end() ? it->second : std::to_string(textId);
}
