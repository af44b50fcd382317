#include "settings/dialog/ValueHelpers.h"

#include <climits>
#include <cmath>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/units/Utilities.h"

double RoundUpToDecimals(double value, double decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::ceil(value * scale) / scale;
}

double RoundDownToDecimals(double value, double decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::floor(value * scale) / scale;
}

int ParseIntOrDefault(const std::string& text, int defaultValue) {
  const double value = StringToDouble(text, 0);
  // Converting a double outside the range of int is undefined: such a text holds no int.
  if (value == kNoValue || !(value >= INT_MIN && value <= INT_MAX)) return defaultValue;
  return static_cast<int>(value);
}

std::string GetFileNameFromPath(const std::string& path) {
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
