#include "SharedLib/numeric/MathErrors.h"

#include <cmath>

#include "SharedLib/trace/Trace.h"

namespace {

// The argument limited to [-1, 1], with the warning line of the function; the second argument of
// the line is always 0 (the functions take one).
double Limited(double x, const char* function) {
  if (!(std::fabs(x) > 1.0)) return x;
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
                      "%s domain error - limiting argument to [-1.0, 1.0] : arg1 = %.15lg, arg2 = %.15lg", function, x,
                      0.0);
  return x > 0 ? 1.0 : -1.0;
}

}  // namespace

double LimitedAsin(double x) { return std::asin(Limited(x, "asin")); }

double LimitedAcos(double x) { return std::acos(Limited(x, "acos")); }
