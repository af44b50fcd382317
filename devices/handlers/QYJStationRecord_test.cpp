/*
 * Compares one stored station, whose Z is unknown, with reported ones that match it, drift
 * slightly, or gain or lose a known value.
 */
#include "devices/handlers/QYJStationRecord.h"

#include <gtest/gtest.h>

namespace {

TEST(QYJStationRecord, SameStation) {
  const CQYJStationRecord stored{1.5, 100.0, 200.0, 1e308};
  struct Case {
    const char* name;
    CQYJStationRecord reported;
    bool same;
  };
  // The offsets are half the tolerance (5e-10) and twice it (2e-9), so rounding cannot tip a case.
  const Case cases[] = {
      {"identical", {1.5, 100.0, 200.0, 1e308}, true},
      {"within 1e-9", {1.5 + 5e-10, 100.0, 200.0 - 5e-10, 1e308}, true},
      {"height moved", {1.5 + 2e-9, 100.0, 200.0, 1e308}, false},
      {"Z now known", {1.5, 100.0, 200.0, 0.0}, false},
      {"X now unknown", {1.5, 1e308, 200.0, 1e308}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.reported.IsSameAs(stored), c.same) << c.name;
}

}  // namespace
