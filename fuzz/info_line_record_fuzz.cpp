// The information lines' layout records read back (Parse): the first byte picks the item whose
// line reads the rest. Whatever the text, the line takes only what it can and never reads past it.

#include <cstdlib>
#include <string>

#include "Kelvor/runscreen/DisplayLineSet.h"
#include "Kelvor/runscreen/KelvorInfoScreenDisplayLine.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static CDisplayLineSet* lines = new CDisplayLineSet();
  auto line = CreateInfoLine(lines, data[0] % 71);
  if (!line) return 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t before = text.size();
  line->Parse(&text);
  if (text.size() > before) std::abort();
  std::string record;
  line->Describe(&record);
  return 0;
}

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("cut_fill", std::string("\x0C") + "eCutFillLeft,|||m|||,|||Fill Left|||,|||0.03|||,1,|||x|||,eBlue\n");
  seeds.Add("slope", std::string("\x08") + "eSlopeInfo,|||%|||,|||Blade Slope|||,|||1.5|||,1,2\n");
  seeds.Add("accuracy", std::string("\x15") + "eGPSAccuracyHorz,||||||,|||H. GPS Err.|||,|||0.010|||,000000\n");
  seeds.Add("unclosed", std::string("\x01") + "eNorthing,|||m");
}
