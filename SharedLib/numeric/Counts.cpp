#include "SharedLib/numeric/Counts.h"

#include <cmath>

double TruncateToCounts(double value, double scale) {
  const double scaled = value * scale;
  const double nearest = std::round(scaled);
  if (std::fabs(scaled - nearest) < 1e-6) return nearest;
  return std::trunc(scaled);
}
