// Valve calibration files: the input is read as a table block through
// CValveCalibrationData::ReadText, and then as a whole file whose section headers are each read
// on through ReadTable, both into a record that holds a table already. A
// refused block or section must leave that table byte for byte; a taken one must be sound, and a
// taken block must write and read back to the same record.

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
  std::ostringstream file;
  WriteValveCalibrationSection(file, 4, "Serial#: 12345", 1718000000, fuzz::SoundValveCalibrationTable(3));
  WriteValveCalibrationSection(file, 1, "Serial#:", 1718000000, fuzz::SoundValveCalibrationTable(1));
  seeds.Add("file", file.str());
  seeds.Add("unix-lines", "Entries: 1\n\nRaise values [velocity, command]:\n12.4, 40\n\n\nLower:\n3,9\n");
}

// Every section of the file, read for a module whose serial line is "Serial#: 12345".
void ReadSections(const std::string& text) {
  const CValveCalibrationData before = fuzz::SoundValveCalibrationTable(2);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    int mask = 0, version = 0;
    if (!ParseValveCalibrationSectionHeader(line, &mask, &version)) continue;
    CValveCalibrationData record = before;
    time_t time = 0;
    const int result = ReadTable(in, version, "Serial#: 12345", mask == 2, "fuzz.txt", &record, &time);
    if (result == eValveSectionLoaded) {
      if (!record.IsSoundTable()) std::abort();
    } else if ((result != eValveSectionFailed && result != eValveSectionOtherModule) ||
               std::memcmp(&record, &before, sizeof record) != 0) {
      std::abort();
    }
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ReadSections(text);
  const CValveCalibrationData before = fuzz::SoundValveCalibrationTable(2);
  CValveCalibrationData record = before;
  std::istringstream in(text);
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
