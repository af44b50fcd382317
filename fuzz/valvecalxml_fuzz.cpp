// The valve calibration table of a preset file through CValveCalibrationData::ReadXml: the input
// is parsed as an XML document and its root element read into a record that holds a table
// already. A refused list must leave that table byte for byte; a taken one must be sound, and
// must write and read back to the same record.

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "fuzz/ValveCalibrationTables.h"
#include "settings/registry/ValveCalibrationData.h"

namespace {

std::string Written(const CValveCalibrationData& table) {
  tinyxml2::XMLDocument document;
  tinyxml2::XMLElement* root = document.NewElement("Valve");
  document.InsertEndChild(root);
  table.WriteXml(*root);
  tinyxml2::XMLPrinter printer;
  document.Print(&printer);
  return printer.CStr();
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("one", Written(fuzz::SoundValveCalibrationTable(1)));
  seeds.Add("three", Written(fuzz::SoundValveCalibrationTable(3)));
  seeds.Add("full", Written(fuzz::SoundValveCalibrationTable(CValveCalibrationData::kMaxEntries)));
  seeds.Add("missing-attributes", "<Valve Mask=\"1\"><Raise Command=\"3\"/><Lower Velocity=\"4\"/></Valve>");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tinyxml2::XMLDocument document;
  if (document.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS || !document.RootElement())
    return 0;
  const CValveCalibrationData before = fuzz::SoundValveCalibrationTable(2);
  CValveCalibrationData record = before;
  const int count = record.ReadXml(*document.RootElement());
  if (std::memcmp(&record, &before, sizeof record) == 0) return 0;  // refused, or the same table
  if (count != record.GetCount() || !record.IsSoundTable()) std::abort();
  tinyxml2::XMLDocument written;
  if (written.Parse(Written(record).c_str()) != tinyxml2::XML_SUCCESS) std::abort();
  CValveCalibrationData again = before;
  if (again.ReadXml(*written.RootElement()) != count || std::memcmp(&again, &record, sizeof record) != 0) std::abort();
  return 0;
}
