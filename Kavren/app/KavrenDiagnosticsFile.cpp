/*
 * Builds the diagnostics text in one pass from the facts it is handed, reading no clock, card or
 * device itself, so equal facts give equal text. AddLine puts the line end on every line except
 * those of the system information block, which brings its own. Device strings go through
 * DeviceText before they are joined into a line.
 */
#include "Kavren/app/KavrenDiagnosticsFile.h"

#include "SharedLib/text/StringFormat.h"

namespace kavren {

namespace {

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kRule = "------------------------------------";

// A text from a device as plain text of one line.
std::string DeviceText(const std::string& text) {
  // Cutting comes first, and each control character is replaced by one blank, so the result never
  // exceeds the limit. "OK\r\nX" becomes "OK  X", with two blanks. The cast matters where char is
  // signed: without it a byte such as 0xE9 would compare as negative and be blanked too.
  std::string plain = text.substr(0, kDeviceTextLimit);
  for (char& c : plain)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return plain;
}

void AddLine(std::string* out, const std::string& line) {
  // Lines are formatted into 1024 characters.
  out->append(line.substr(0, 1023));
  out->append("\r\n");
}

}  // namespace

std::string BuildDiagnosticsText(const CDiagnosticsFacts& f) {
  std::string out;
  AddLine(&out, FormatString("Kavren Diagnostics file Revision: %d.%d", 1, 2));
  // The range is checked before indexing: month 3 reads kMonths[2], "Mar", while 0 or 13 gives
  // "XXX".
  const char* month = f.m_nMonth >= 1 && f.m_nMonth <= 12 ? kMonths[f.m_nMonth - 1] : "XXX";
  AddLine(&out, FormatString("Kavren Diagnostics file created on %s %s, %s at %u:%02u:%02u.", month,
                             FormatString("%02u", f.m_nDay).c_str(), FormatString("%04u", f.m_nYear).c_str(), f.m_nHour,
                             f.m_nMinute, f.m_nSecond));
  AddLine(&out, "");
  AddLine(&out, "");
  AddLine(&out, kRule);
  AddLine(&out, "|  System Information              |");
  AddLine(&out, kRule);
  AddLine(&out, "Product Manufacturer = " + f.m_strManufacturer);
  // Appended directly because AddLine would cut the whole block to 1023 characters and add another
  // line end.
  out.append(f.m_strSystemInformation);
  if (f.m_freeCardBytes)
    // The whole 64-bit count: a card with more than 2 GiB free would read as negative in 32 bits.
    AddLine(&out, FormatString("Datacard Free Space = %I64d bytes", *f.m_freeCardBytes));
  AddLine(&out, "Guidance Hours: " + FormatString("%.01f", f.m_dGuidanceMinutes / 60.0));
  for (int i = 0; i < 4; ++i) AddLine(&out, "");
  AddLine(&out, kRule);
  AddLine(&out, "|  Device Firmware Information     |");
  AddLine(&out, kRule);
  AddLine(&out, f.m_nMachineType == 1   ? "Machine Type = Asphalt Paver"
                : f.m_nMachineType == 0 ? "Machine Type = Curb & Gutter"
                                        : "Machine Type = Unknown");
  // The name is 8-bit text and is written as it is.
  if (!f.m_strMachineName.empty()) AddLine(&out, "Machine Name = " + f.m_strMachineName);
  if (f.m_nMachineType == 1) AddLine(&out, f.m_nLightbarType != 0 ? "Lightbars = Enabled" : "Lightbars = Disabled");
  for (const CDeviceListEntry& device : f.m_devices) {
    // A required device that is absent still gets its line; only an optional one that is absent is
    // dropped.
    if (!device.m_bRequired && !device.m_bPresent) continue;
    std::string line = DeviceText(device.m_strName);
    if (!device.m_bRequired) line += " (optional)";
    if (!device.m_strStatus.empty()) line += ", Status = " + DeviceText(device.m_strStatus);
    if (!device.m_strApplicationFirmware.empty())
      line += ", Application Firmware = " + DeviceText(device.m_strApplicationFirmware);
    if (!device.m_strLoaderFirmware.empty()) line += ", Loader Firmware = " + DeviceText(device.m_strLoaderFirmware);
    AddLine(&out, line);
  }
  return out;
}

}  // namespace kavren
