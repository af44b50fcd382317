// Valve calibration files as the blade control managers' store loads them: every table block is
// read and checked before anything is stored. Without a registry nothing can be stored, so the
// load must end in one of its failure codes, or in "loaded" only for a file holding a table.

#include <cstdlib>
#include <string>

#include "Kelvor/control/GNCStoreValveCal.h"
#include "fuzz/FuzzSupport.h"

namespace {

CGNCStoreValveCal MakeStore() {
  return CGNCStoreValveCal({[] { return 7u; }, [] { return false; }, [](int, unsigned) {}});
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("one-table",
            "Valve Calibration Table (valve mask: 4, version: 2.0)\r\nSerial#:\r\nTime: 2010 9 15 09:30\r\n"
            "Entries: 1\r\n\r\nRaise values [velocity, command]:\r\n100, 20\r\n\r\n\r\n"
            "Lower values [velocity, command]:\r\n80, 15\r\n\r\n");
  seeds.Add("version-1", "Valve Calibration Table (valve mask: 1, version: 1.0)\r\nSerial#:\r\nEntries: 0\r\n");
  seeds.Add("mask-8", "Valve Calibration Table (valve mask: 8, version: 2.0)\r\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int result = MakeStore().LoadText(text, "fuzz.vcal");
  if (result != CGNCStoreValveCal::eUnreadable && result != CGNCStoreValveCal::eOtherModule) std::abort();
  return 0;
}
