/*
 * Undoes the stored cube; NaN is turned away first, since both range tests would let it through to
 * the cast to int.
 */
#include "SharedLib/numeric/ScaleFactor.h"

#include <cmath>

int ScaleFactorToPercent(double factor) {
  if (factor == 0 || !std::isfinite(factor)) return 0;
  const double percent = (std::cbrt(factor) - 0.5) * 100 + 0.5;
  if (percent <= 0) return 0;
  if (percent >= 255) return 255;
  return static_cast<int>(percent);
}
