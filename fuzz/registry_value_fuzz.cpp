// The registry settings editor's number reading: any typed text either gives a number that reads
// back the same from its own text, or is refused; a decimal number is always finite.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "Kelvor/dialogs/service/RegistryValueParser.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  long long whole = 0;
  if (service::ParseWholeNumber(text, &whole)) {
    char again[32];
    std::snprintf(again, sizeof again, "%lld", whole);
    long long back = 0;
    if (!service::ParseWholeNumber(again, &back) || back != whole) std::abort();
  }
  double decimal = 0;
  if (service::ParseDecimalNumber(text, &decimal) && !std::isfinite(decimal)) std::abort();
  return 0;
}

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  const std::pair<const char*, const char*> rows[] = {
      {"byte_too_big", "300"},        {"hex", "0x10"},     {"octal", "-010"},
      {"unsigned_max", "4294967295"}, {"small", "1.5e-9"}, {"blanks", " 12 "},
      {"trailing", "12abc"},          {"nan", "nan"},      {"overflow", "1e999"}};
  for (const auto& [name, text] : rows) seeds.Add(name, std::string_view(text));
}
