#include "devices/firmware/FirmwareUpgradeOutcome.h"

#include <cstdio>

namespace firmware {

CUpgradeOutcome GetUpgradeOutcome(int status) {
  char text[64];
  switch (status) {
    case 0: return {0, "successful"};
    case 2: return {20367, "has been cancelled"};
    case 3:
    case 7:
    case 10: std::snprintf(text, sizeof text, "The device is not responding %d", status); return {20369, text};
    case 4: return {0, "Upgrade request not handled"};
    case 11: return {20370, "Invalid firmware file"};
    case 12: return {20371, "Firmware file cannot be read"};
    case 14: return {20372, "Out of memory"};
    case 15: return {20375, "Multiple devices of the same type"};
    case 16: return {20507, "The device does not accept monitor upgrades"};
    default: std::snprintf(text, sizeof text, "Unknown response %d", status); return {0, text};
  }
}

CVersionWarning GetVersionWarning(const CSoftwareVersion& file, const CSoftwareVersion& required,
                                  const CSoftwareVersion& installed) {
  CVersionWarning warning;
  if (!installed.IsKnown()) {
    warning.m_uFromTo = 20356;
    return warning;
  }
  warning.m_uFromTo = 20352;
  const bool belowRequired = required.IsKnown() && file.IsLessThan(required);
  const bool belowInstalled = file.IsLessThan(installed);
  if (belowRequired && belowInstalled) {
    warning.m_uReason = 20353;
    warning.m_strLogged =
        "Upgrade Firmware: The selected file is a lower version than required and a lower version than currently "
        "installed.";
  } else if (belowInstalled) {
    warning.m_uReason = 20354;
    warning.m_strLogged = "Upgrade Firmware: The selected file is a lower version than currently installed.";
  } else if (belowRequired) {
    warning.m_uReason = 20355;
    warning.m_strLogged = "Upgrade Firmware: The selected file is a lower version than required.";
  }
  return warning;
}

bool GetDeviceFamily(const std::string& name, std::string* family) {
  const size_t end = name.find_first_of(" -");
  *family = name.substr(0, end);
  return end != std::string::npos;
}

}  // namespace firmware
