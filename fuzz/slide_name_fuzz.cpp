// The demonstration slide names: the input is a file path. A slide's number is positive and is
// the title's leading digits; its list title is what follows the title's first "_".

#include <cstdlib>
#include <string>

#include "Kelvor/dialogs/units/DemoMenuDialog.h"
#include "fuzz/FuzzSupport.h"

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("slide", std::string("\\Card\\Demonstration\\2_Cut.bmp"));
  seeds.Add("upper", std::string("10_Fill.BMP"));
  seeds.Add("zero", std::string("0_Intro.bmp"));
  seeds.Add("no_number", std::string("Intro.bmp"));
  seeds.Add("long_number", std::string("99999999999999999999_x.bmp"));
  seeds.Add("leading_zero", std::string("010_Fill.bmp"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path(reinterpret_cast<const char*>(data), size);
  int number = 0;
  std::string title;
  if (!units::ParseSlideName(path, &number, &title)) return 0;
  const std::string fileTitle = units::GetFileTitle(path);
  const size_t underscore = fileTitle.find('_');
  if (number <= 0 || underscore == std::string::npos || title != fileTitle.substr(underscore + 1)) std::abort();
  // The number is the leading digits' value: leading zeros add nothing ("010_x" is slide 10).
  const size_t digits = fileTitle.find_first_not_of('0');
  if (std::to_string(number) != fileTitle.substr(digits, std::to_string(number).size())) std::abort();
  return 0;
}
