// Valve calibration files as the position calculator loads them: the input is a whole file whose
// sections go to the left, right and auxiliary controllers by their valve masks. Each controller
// reads its section with the file's section reader; a controller may store only a table that
// loaded, the stored table must be sound, and the file's result must be one of its three codes.

#include <cstdlib>
#include <cstring>
#include <istream>
#include <sstream>
#include <string>

#include "Kelvor/position/ValveCalibrationFiles.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ValveCalibrationTables.h"
#include "gnc/ValvePIDController.h"
#include "settings/registry/ValveCalibrationData.h"

namespace {

class CSectionController : public CValvePIDController {
 public:
  explicit CSectionController(int mask) : m_nMask(mask), m_record(fuzz::SoundValveCalibrationTable(2)) {}
  int GetValveMask() const override { return m_nMask; }
  void LoadSettings(bool) override {}
  bool Run(DWORD, float, float, bool, int, CValveDriveEntry&) override { return false; }
  void Reset() override {}
  void SetDeadbandMode(bool) override {}
  bool HasCalibration() const override { return m_record.GetCount() != 0; }
  int ReloadCalibration(bool) override { return kCalibrated; }
  std::string GetCalibrationName() const override { return std::string(); }
  void WriteTable(std::string& buffer) const override {
    std::ostringstream out;
    WriteValveCalibrationSection(out, m_nMask, "Serial#: 12345", 1718000000, m_record);
    buffer += out.str();
  }
  int LoadTable(std::istream& file, int version) override {
    CValveCalibrationData copy = m_record;
    time_t time = 0;
    m_nLast = ReadTable(file, version, "Serial#: 12345", false, "fuzz.vcal", &copy, &time);
    if (m_nLast == eValveSectionLoaded) m_pending = copy;
    return m_nLast;
  }
  void SaveCalibration() override {
    if (m_nLast != eValveSectionLoaded) std::abort();
    if (!m_pending.IsSoundTable()) std::abort();
    m_record = m_pending;
  }

 private:
  int m_nMask;
  int m_nLast = 0;
  CValveCalibrationData m_record;
  CValveCalibrationData m_pending{};
};

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  CSectionController left(4), right(1), aux(2);
  std::string file;
  left.WriteTable(file);
  right.WriteTable(file);
  aux.WriteTable(file);
  seeds.Add("three-tables", file);
  seeds.Add("no-table", "Entries: 1\r\n");
  seeds.Add("bad-version", "Valve Calibration Table (valve mask: 4, version: 9.9)\r\nSerial#: 12345\r\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CSectionController left(4), right(1), aux(2);
  const int result = LoadValveCalibrationText(text, {&left, &right, &aux});
  if (result != eValveFileLoaded && result != eValveFileUnreadable && result != eValveFileOtherModule) std::abort();
  return 0;
}
