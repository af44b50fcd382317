/*
 * Both functions work in radians and treat 1e308 as the mark of an unknown angle.
 */
#include "gnc/TurnAroundCheck.h"

#include <cmath>
#include <numbers>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/trace/Trace.h"

namespace {
constexpr double kUnknown = 1e308;
}

bool CTurnAroundCheck::IsTurnedAround(unsigned toleranceDegrees) const {
  if (dHeadingChange >= kUnknown) {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError}, "Heading information was not available!");
    return false;
  }
  // A tolerance of 180 or more makes the limit zero or negative, so every known change passes.
  const double needed = (180.0 - static_cast<double>(toleranceDegrees)) * std::numbers::pi / 180.0;
  // The turn is the smaller angle between the two headings: 350 degrees is a turn of 10.
  const double turn = std::fabs(std::remainder(dHeadingChange, 2.0 * std::numbers::pi));
  return turn >= needed;
}

double LinkageRemainingAngle(double a, double b, double c, double d, double e, double f, double g, double h,
                             double offset) {
  const double a1 = SolveTriangleAngle(g, a, b, 0.0);
  const double a2 = SolveTriangleAngle(e, c, h, 0.0);
  const double a3 = SolveTriangleAngle(f, h, d, 0.0);
  // Tested before summing, as the marker would swamp the other angles.
  if (a1 >= kUnknown || a2 >= kUnknown || a3 >= kUnknown) return kUnknown;
  return 2.0 * std::numbers::pi - (a3 + (a1 + a2) + offset);
}
