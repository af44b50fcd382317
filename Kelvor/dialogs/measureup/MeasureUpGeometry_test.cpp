// The measure-up angle helpers, the body rotation tracker and the observation average.

#include "Kelvor/dialogs/measureup/MeasureUpGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace measureup {
namespace {

// 1e308 is compared exactly below, so the helpers must hand back this very double for an absent
// result, not merely something large.
constexpr double kNone = 1e308;
constexpr double kDegree = kPi / 180;

TEST(MeasureUpGeometryTest, AngularDifferenceAndPlanarHeading) {
  // The second pair straddles zero: the raw difference is 2 pi - 0.2 and has to fold to 0.2. The
  // fourth has five whole turns that must drop out. The last row passes when the absent marker
  // comes through unchanged, as the two sides then differ by 0.
  const struct {
    double a, b, expected;
  } differences[] = {
      {0.1, 0.3, 0.2}, {0.1, kTwoPi - 0.1, 0.2}, {-kPi / 2, kPi / 2, kPi}, {5 * kTwoPi + 1, 1, 0}, {1, kNone, kNone},
  };
  for (const auto& d : differences) EXPECT_NEAR(AngularDifference(d.a, d.b), d.expected, 1e-12) << d.a << " " << d.b;
  const struct {
    C3DCoord v;
    double expected;
  } headings[] = {
      {{0, 1, 5}, 0}, {{1, 0, 0}, kPi / 2}, {{0, -2, 0}, kPi}, {{-1, 0, 0}, 1.5 * kPi}, {{-1, 1, 0}, 1.75 * kPi},
  };
  for (const auto& h : headings) EXPECT_NEAR(PlanarHeading(h.v), h.expected, 1e-12) << h.v.x << "," << h.v.y;
  EXPECT_EQ(PlanarHeading({0, 0, 1}), kNone);
  EXPECT_EQ(PlanarHeading(GetInvalidCoord()), kNone);
}

TEST(MeasureUpGeometryTest, TheTrackerMeasuresTheSwingFromTheFirstDirection) {
  CHeadingRotationTracker tracker;
  EXPECT_FALSE(tracker.HasRotatedEnough(10)) << "no rotation known yet";
  tracker.Update(0, 0);  // no heading
  EXPECT_EQ(tracker.GetStartHeading(), kNone);
  tracker.Update(0, 1);
  EXPECT_EQ(tracker.GetRotation(), 0);
  // The rotation is folded, not accumulated: at 200 degrees it reads 360 - 200 = 160, so the
  // answer falls back from true to false. The threshold with this tolerance is 180 - 10 = 170.
  const struct {
    double degrees;
    double rotation;
    bool enough;  // with a tolerance of 10 degrees
  } steps[] = {{90, 90, false},  {169, 169, false}, {170, 170, true},
               {180, 180, true}, {200, 160, false}, {-175, 175, true}};
  for (const auto& s : steps) {
    // Sine goes to x and cosine to y because headings run clockwise from +y; 90 degrees becomes
    // (1, 0).
    tracker.Update(std::sin(s.degrees * kDegree), std::cos(s.degrees * kDegree));
    EXPECT_NEAR(tracker.GetRotation(), s.rotation * kDegree, 1e-9) << s.degrees;
    EXPECT_EQ(tracker.HasRotatedEnough(10), s.enough) << s.degrees;
  }
  tracker.Reset();
  EXPECT_FALSE(tracker.HasRotatedEnough(10));
}

// A turn of exactly 180 degrees less the tolerance is enough from every start heading, although
// the rotation computed from the two headings may come out a rounding short of it.
TEST(MeasureUpGeometryTest, ATurnOfTheToleratedAngleIsEnoughFromEveryHeading) {
  for (int start = 0; start < 360; ++start) {
    SCOPED_TRACE(start);
    // The 169 degree case bounds the allowance for rounding: it must stay below one degree.
    for (const auto& [turn, enough] : {std::pair{170, true}, std::pair{169, false}}) {
      CHeadingRotationTracker tracker;
      tracker.Update(std::sin(start * kDegree), std::cos(start * kDegree));
      tracker.Update(std::sin((start + turn) * kDegree), std::cos((start + turn) * kDegree));
      EXPECT_EQ(tracker.HasRotatedEnough(10), enough) << turn;
    }
  }
}

TEST(MeasureUpGeometryTest, NonFiniteObservationsAreRefusedNeverAveragedIn) {
  CObservationAverage average;
  EXPECT_TRUE(IsCoordInvalid(average.GetMean()));
  EXPECT_TRUE(average.Add({1, 2, 3}));
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // The absent point needs a check of its own, since 1e308 is a finite double and passes
  // std::isfinite.
  for (const C3DCoord& bad : {C3DCoord{nan, 0, 0}, C3DCoord{0, inf, 0}, C3DCoord{0, 0, -inf}, GetInvalidCoord()})
    EXPECT_FALSE(average.Add(bad));
  EXPECT_TRUE(average.Add({3, 4, 5}));
  // Two accepted points and a mean of ((1 + 3) / 2, (2 + 4) / 2, (3 + 5) / 2) show that the
  // refused ones touched neither count nor sum.
  EXPECT_EQ(average.GetCount(), 2u);
  EXPECT_EQ(average.GetMean(), (C3DCoord{2, 3, 4}));
  average.Reset();
  EXPECT_EQ(average.GetCount(), 0u);
}

}  // namespace
}  // namespace measureup
