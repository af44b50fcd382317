#include "SharedLib/format/AngleFormatter.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "SharedLib/format/FormatterTexts.h"

std::string FormatAngleDegrees(double radians, bool wholeDegrees) {
  if (!std::isfinite(radians) || radians >= 1e308) return formatter_texts::NotAvailable();
  const double degrees = radians * 180.0 / std::numbers::pi;
  char text[64];
  if (wholeDegrees) {
    // Reduced in floating point first, so that no angle overflows the integer it is printed as.
    double whole = std::fmod(std::round(degrees), 360.0);
    if (whole < 0) whole += 360.0;
    std::snprintf(text, sizeof text, "%d", static_cast<int>(whole));
  } else {
    std::snprintf(text, sizeof text, "%.1f", degrees);
  }
  std::string result(text);
  if (result == "-0.0") result = "0.0";
  return result;
}
