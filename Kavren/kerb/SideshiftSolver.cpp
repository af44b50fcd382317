#include "Kavren/kerb/SideshiftSolver.h"

#include <cmath>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/trace/Trace.h"

namespace {

TraceHandle Info() { return TraceHandle{GetDefaultTraceCategory(), eTraceInfo}; }

// How far beyond either end of the travel a root is still taken, metres.
constexpr double kTravelMargin = 0.05;

}  // namespace

void CSideshiftSolver::SetUpSideshift(double a, double b, double c) {
  WriteTraceIfEnabled(Info(), "SideShiftSolver : min: %.15lg  max: %.15lg", a, b);
  // Without travel the rear target cannot move: there is nothing to solve (and k would divide
  // by zero).
  m_bValid = a != kNoValue && b != kNoValue && c != kNoValue && std::isfinite(a) && std::isfinite(b) && c > 0 &&
             std::isfinite(c);
  if (!m_bValid) return;
  m_dK = (a * a - b * b - c * c) / c;
  m_dMaxDistanceSquared = b * b;
  m_dTravel = c;
}

double CSideshiftSolver::SolveSideshift(double distance) const {
  WriteTraceIfEnabled(Info(), "SideShiftSolver : actual distance: %.15lg", distance);
  if (!m_bValid || distance == kNoValue) return kNoValue;
  // The rear target at x from P1 towards P0: x^2 + k x + (b^2 - D^2) = 0.
  const double discriminant = m_dK * m_dK - 4.0 * (m_dMaxDistanceSquared - distance * distance);
  if (!(discriminant >= 0)) return kNoValue;
  const double root = std::sqrt(discriminant);
  const double r1 = (-m_dK - root) / 2.0;
  const double r2 = (root - m_dK) / 2.0;
  auto acceptable = [this](double r) { return r >= -kTravelMargin && r <= m_dTravel + kTravelMargin; };
  double x;
  if (acceptable(r1) && acceptable(r2)) {
    if (r1 != r2) return kNoValue;  // two places fit: ambiguous
    x = r1;
  } else if (acceptable(r1)) {
    x = r1;
  } else if (acceptable(r2)) {
    x = r2;
  } else {
    return kNoValue;
  }
  return m_dTravel - x;
}
