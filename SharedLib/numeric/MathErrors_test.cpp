/*
 * Each table row names a function, an argument, the expected angle and the warning line, or null
 * for an argument inside the domain. The loop opens a new capture before the call, so a row looks
 * for its line in a capture of its own. NaN is tested after the table, because it never compares
 * near an expected value.
 */
#include "SharedLib/numeric/MathErrors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "SharedLib/testing/TraceCapture.h"

namespace {

TEST(MathErrors, AnArgumentBeyondTheDomainIsLimitedToItsNearerEndWithAWarning) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double (*function)(double);
    double x;
    double expected;
    const char* line;  // the warning, or null for none
  } cases[] = {
      {LimitedAsin, 1.5, std::numbers::pi / 2,
       "asin domain error - limiting argument to [-1.0, 1.0] : arg1 = 1.5, arg2 = 0"},
      {LimitedAsin, -1.0000001, -std::numbers::pi / 2,
       "asin domain error - limiting argument to [-1.0, 1.0] : arg1 = -1.0000001, arg2 = 0"},
      {LimitedAcos, -2, std::numbers::pi, "acos domain error - limiting argument to [-1.0, 1.0] : arg1 = -2, arg2 = 0"},
      {LimitedAcos, 1.25, 0, "acos domain error - limiting argument to [-1.0, 1.0] : arg1 = 1.25, arg2 = 0"},
      {LimitedAsin, 0.5, std::numbers::pi / 6, nullptr},
      {LimitedAcos, -1, std::numbers::pi, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    CTraceCapture capture;
    EXPECT_NEAR(c.function(c.x), c.expected, 1e-15);
    if (c.line) {
      // With nothing captured the failure text is empty, since front() may not be called on an
      // empty container.
      EXPECT_TRUE(capture.Contains(c.line)) << (capture.Lines().empty() ? "" : capture.Lines().front());
    } else {
      // The ends belong to the domain: -1 gives pi without a warning.
      EXPECT_EQ(capture.Count("domain error"), 0u);
    }
  }
  // A value that is no number stays none and is no domain error of the rule.
  CTraceCapture capture;
  EXPECT_TRUE(std::isnan(LimitedAsin(nan)));
  EXPECT_TRUE(std::isnan(LimitedAcos(nan)));
  EXPECT_EQ(capture.Count("domain error"), 0u);
}

}  // namespace
