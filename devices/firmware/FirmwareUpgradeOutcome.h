#pragma once
// What the firmware upgrade dialog tells the operator and writes to the log about an upgrade:
// the outcome of each final status, the version warning before it starts, and whether it may
// start at all.

#include <string>

#include "devices/framework/SoftwareVersion.h"

namespace firmware {

// Status 13: the upgrade is still running.
constexpr int kStatusInProgress = 13;

struct CUpgradeOutcome {
  UINT m_uText = 0;         // the operator's text (a string resource); 0 for none
  std::string m_strLogged;  // the English outcome of the log line
};
// The outcome of a final status.
CUpgradeOutcome GetUpgradeOutcome(int status);

struct CVersionWarning {
  UINT m_uReason = 0;       // 20353, 20354 or 20355 for a lower version; 0 otherwise
  UINT m_uFromTo = 0;       // 20352 "from %1 to %2", or 20356 "to %1" without an installed version
  std::string m_strLogged;  // the warning line; empty when the file is not lower
};
// The file's version against the device's required and installed ones.
CVersionWarning GetVersionWarning(const CSoftwareVersion& file, const CSoftwareVersion& required,
                                  const CSoftwareVersion& installed);

// The device name up to its first space or dash; false when it has neither (the whole name).
bool GetDeviceFamily(const std::string& name, std::string* family);

}  // namespace firmware
