#pragma once
// The text of the diagnostics file "Diagnostics.txt" that a system snapshot carries: when and on
// what it was made, the system information and guidance hours, the machine, and one line per
// device of the machine with its status and firmware versions. 8-bit text, CRLF line ends.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Kavren/messages/DeviceListResponse.h"

namespace kavren {

struct CDiagnosticsFacts {
  // UTC.
  unsigned m_nYear = 0, m_nMonth = 1, m_nDay = 1, m_nHour = 0, m_nMinute = 0, m_nSecond = 0;
  std::string m_strManufacturer;
  std::string m_strSystemInformation;  // one block, its own line ends
  std::optional<int64_t> m_freeCardBytes;
  double m_dGuidanceMinutes = 0;
  int m_nMachineType = 0;
  std::string m_strMachineName;
  int m_nLightbarType = 0;
  std::vector<CDeviceListEntry> m_devices;
};

// Texts that come from the devices are cut to this many characters and any control character in
// them becomes a blank, so that a device cannot add lines of its own to the file.
constexpr size_t kDeviceTextLimit = 64;

std::string BuildDiagnosticsText(const CDiagnosticsFacts& facts);

}  // namespace kavren
