// The table block of a valve calibration file through CValveCalibrationData::ReadText, read
// into a record that holds a table already. A refused block must leave that table byte for byte;
// a taken one must be sound, and must write and read back to the same record.

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "fuzz/ValveCalibrationTables.h"
#include "settings/registry/ValveCalibrationData.h"

namespace {

std::string Written(const CValveCalibrationData& table) {
  std::ostringstream out;
  table.WriteText(out);
  return out.str();
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("empty-table", Written(fuzz::SoundValveCalibrationTable(0)));
  seeds.Add("three", Written(fuzz::SoundValveCalibrationTable(3)));
  seeds.Add("full", Written(fuzz::SoundValveCalibrationTable(CValveCalibrationData::kMaxEntries)));
  seeds.Add("unix-lines", "Entries: 1\n\nRaise values [velocity, command]:\n12.4, 40\n\n\nLower:\n3,9\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CValveCalibrationData before = fuzz::SoundValveCalibrationTable(2);
  CValveCalibrationData record = before;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  if (!record.ReadText(in, "fuzz.txt")) {
    if (std::memcmp(&record, &before, sizeof record) != 0) std::abort();
    return 0;
  }
  if (!record.IsSoundTable() || record.GetCount() > CValveCalibrationData::kMaxEntries) std::abort();
  CValveCalibrationData again = before;
  std::istringstream written(Written(record));
  if (!again.ReadText(written, "fuzz.txt") || std::memcmp(&again, &record, sizeof record) != 0) std::abort();
  return 0;
}
