// Firmware file names found on the storage card: any name is judged valid or not, a valid one
// holds a version of one major and two minor digits, and its row name is built without fault.

#include <cstdlib>
#include <string>

#include "devices/firmware/FirmwareFileCatalogue.h"
#include "fuzz/FuzzSupport.h"

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("application", std::string_view("KV_123.s"));
  seeds.Add("extra-text", std::string_view("KV835200.field-test.s"));
  seeds.Add("monitor", std::string_view("KJMON205300.S"));
  seeds.Add("four-letters", std::string_view("QKZVM412.s"));
  seeds.Add("backup", std::string_view("KV_123.S.bak"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  CSoftwareVersion version;
  if (!firmware::IsValidFirmwareFileName(name, &version)) return 0;
  if (version.m_bMajor > 9 || version.m_bMinor > 99 || version.HasBuildPart()) std::abort();
  firmware::CFirmwareFileEntry entry{"\\Card\\" + name, name, 0, version, true};
  const std::string row = firmware::FormatEntryName(entry);
  if (row.rfind("KV83", 0) != 0) std::abort();
  return 0;
}
