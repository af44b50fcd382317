#include "SharedLib/stats/RepeatedReading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct STimedValue {
  unsigned time = 0;
  double value = 0;
  bool operator==(const STimedValue&) const = default;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A stream of readings and, for each, whether it repeats the one before it; an invalid step
// (forget) stands for a reading that is not valid and is not compared.
struct SStep {
  bool forget;
  STimedValue reading;
  bool repeats;
};

TEST(RepeatedReading, ARepeatIsTheSameTimeAndValuesAsTheLastReading) {
  const std::vector<SStep> steps = {
      {false, {100, 1.5}, false},   // the first reading is new
      {false, {100, 1.5}, true},    // the same time and value: frozen
      {false, {100, 1.5}, true},    // still frozen
      {false, {200, 1.5}, false},   // a new time, the same value: a new measurement
      {false, {200, 2.5}, false},   // the same time, a new value: new
      {false, {100, 1.5}, false},   // an older reading again is not the last one
      {true, {}, false},            // a reading that is not valid
      {false, {100, 1.5}, false},   // after it the same reading is new
      {false, {100, kNaN}, false},  // not a number
      {false, {100, kNaN}, false},  // operator==: not-a-number is never the same
  };
  CRepeatedReading<STimedValue> last;
  for (size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].forget) {
      last.Forget();
      continue;
    }
    EXPECT_EQ(last.Repeats(steps[i].reading), steps[i].repeats) << "step " << i;
  }
}

TEST(RepeatedReading, BitForBitComparesTheStoredBits) {
  const struct {
    double first, second;
    bool repeats;
  } cases[] = {
      {0.25, 0.25, true},
      {0.25, std::nextafter(0.25, 1.0), false},
      {kNaN, kNaN, true},  // a sensor stuck on not-a-number is frozen too
      {0.0, -0.0, false},
  };
  for (const auto& c : cases) {
    CRepeatedReading<double, CSameBits> last;
    EXPECT_FALSE(last.Repeats(c.first));
    EXPECT_EQ(last.Repeats(c.second), c.repeats) << c.first << " then " << c.second;
  }
}

}  // namespace
