/*
 * Checks the transform against pixels worked out by hand, and against itself by mapping random
 * points out and back. Most tests use a 480 by 272 screen, whose halves 240 and 136 give the
 * offsets expected here. Table-driven tests cover the quadrants, the heading hysteresis and the
 * fitting of boxes, including a screen with no size.
 */
#include "SharedLib/numeric/ViewportTransform.h"

#include <gtest/gtest.h>

#include <random>

#include "SharedLib/numeric/Numeric.h"

namespace {

constexpr double kDegree = kPi / 180;

RECT Screen(int w, int h) { return RECT{0, 0, w, h}; }

TEST(ViewportTransformTest, ANewTransformIsTheIdentityOnAUnitScreen) {
  const CViewportTransform t;
  EXPECT_EQ(t.GetRotationQuadrant(), 0);
  EXPECT_EQ(t.GetUnitsPerPixel(), 1);
  EXPECT_EQ(t.GetOrigin(), CIntegerPoint(0, 0));
  // The constructor does not compute the visible rectangle, so it is still the default, empty one.
  EXPECT_TRUE(t.GetVisibleRect().empty);
  EXPECT_EQ(t.GetScreenRect().top, 1);
  EXPECT_EQ(t.GetScreenRect().bottom, 1);
  EXPECT_EQ(t.IntegerToScreen({5, -7}), CIntegerPoint(5, 7));
}

TEST(ViewportTransformTest, PointsScaleTowardZeroAndTurnAboutTheScreenCentre) {
  CViewportTransform t;
  t.SetUnitsPerPixel(100);
  EXPECT_EQ(t.IntegerToScreen({250, -250}), CIntegerPoint(2, 2));
  EXPECT_EQ(t.IntegerToScreen({-250, 250}), CIntegerPoint(-2, -2));  // truncation, not flooring

  t.SetScreenRect(Screen(480, 272));
  t.SetRotationQuadrant(1);
  EXPECT_EQ(t.GetRotationOffsetX(), 104);
  EXPECT_EQ(t.GetRotationOffsetY(), 376);
  CIntegerPoint scaled(10, 20);
  t.RotateToScreen(scaled);
  // The offsets 104 and 376 turn (10, 20) into (104 + 20, 376 - 10).
  EXPECT_EQ(scaled, CIntegerPoint(124, 366));

  struct Case {
    int quadrant;
    float x, y;
  } vectors[] = {{0, 2, -3}, {1, -3, -2}, {2, -2, 3}, {3, 3, 2}};
  for (const Case& c : vectors) {
    t.SetRotationQuadrant(c.quadrant);
    const auto v = t.VectorToScreen({200, 300});
    EXPECT_FLOAT_EQ(v.first, c.x) << c.quadrant;
    EXPECT_FLOAT_EQ(v.second, c.y) << c.quadrant;
    EXPECT_DOUBLE_EQ(t.GetRotationAngle(), c.quadrant * kHalfPi);
  }
}

// Random points of every quadrant of the plane, at every rotation: back from the screen within
// one pixel of where they were.
TEST(ViewportTransformTest, ScreenToIntegerUndoesIntegerToScreenWithinAPixel) {
  // The fixed seed makes a failure repeatable.
  std::mt19937 random(17);
  std::uniform_int_distribution<int32_t> coordinate(-50000000, 50000000);
  CViewportTransform t;
  // The odd width checks that both directions use the same truncated half, 400.
  t.SetScreenRect(Screen(801, 480));
  t.SetUnitsPerPixel(37);
  t.SetOrigin({-1234567, 7654321});
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    t.SetRotationQuadrant(quadrant);
    for (int i = 0; i < 4000; ++i) {
      // The two lowest bits of i pick the signs, so the four sign pairs come up equally often.
      const int sx = i % 2 ? 1 : -1, sy = (i / 2) % 2 ? 1 : -1;
      const CIntegerPoint p(sx * std::abs(coordinate(random)), sy * std::abs(coordinate(random)));
      const CIntegerPoint back = t.ScreenToInteger(t.IntegerToScreen(p));
      // Only the division loses anything, a remainder of at most 36 units per axis at 37 units per
      // pixel.
      EXPECT_TRUE(back.IsWithin(p, t.GetUnitsPerPixel())) << quadrant << ": " << p.x << "," << p.y;
    }
  }
}

TEST(ViewportTransformTest, HeadingTurnsThePictureOnlyPastTheHysteresis) {
  struct Case {
    int quadrant;
    double headingDegrees, hysteresis;
    bool turns;
    int result;
  } cases[] = {
      {0, 100, 60, true, 1},   // 100 lies between 60 and 300: int((100 + 45) / 90) = 1
      {0, 50, 60, false, 0},   // within the hysteresis
      {0, 300, 60, false, 0},  // on the edge of the band: not strictly between
      {0, 299, 60, true, 3},   // int((299 + 45) / 90) = 3
      {1, 129, 40, false, 1},  // 39 from quadrant 1's 90
      {1, 135, 40, true, 2},   // 45 past it: rounds to the nearer quarter
      {3, 10, 30, true, 0},    // 100 degrees from 270, the short way round
      {2, 359, 5, true, 0},
  };
  // A fresh transform for each case keeps one turn from deciding the next.
  for (const Case& c : cases) {
    CViewportTransform t;
    t.SetScreenRect(Screen(480, 272));
    t.SetRotationQuadrant(c.quadrant);
    EXPECT_EQ(t.SetRotationForHeading(c.headingDegrees * kDegree, c.hysteresis), c.turns) << c.headingDegrees;
    EXPECT_EQ(t.GetRotationQuadrant(), c.result) << c.headingDegrees;
  }
  CViewportTransform t;
  // The no-value is refused before any state is touched, so no screen has to be set.
  EXPECT_FALSE(t.SetRotationForHeading(kNoValue, 10));
  EXPECT_FALSE(t.RotateForHeadingAbout(kNoValue, {0, 0}, 10));
}

TEST(ViewportTransformTest, RotationAboutAPivotKeepsItsPixel) {
  CViewportTransform t;
  t.SetScreenRect(Screen(480, 272));
  t.SetUnitsPerPixel(50);
  t.SetOrigin({-10000, 5000});
  const CIntegerPoint pivot(3000, -2000);
  // The pivot starts at pixel (260, 140). After the turn that pixel shows (2200, -800), so the
  // origin moves by (800, -1200) to (-9200, 3800), and the pivot maps to (260, 140) again.
  const CIntegerPoint before = t.IntegerToScreen(pivot);
  ASSERT_TRUE(t.RotateForHeadingAbout(-kHalfPi + kTwoPi * 3, pivot, 10));  // reduced to 270 degrees
  EXPECT_EQ(t.GetRotationQuadrant(), 3);
  EXPECT_TRUE(t.IntegerToScreen(pivot).IsWithin(before, 1));
}

// Containment with edges allowed to touch; top is the smaller y here, as in the rectangle itself.
void ExpectShows(const CViewportTransform& t, const CIntegerRect& r) {
  const CIntegerRect& v = t.GetVisibleRect();
  EXPECT_LE(v.left, r.left);
  EXPECT_GE(v.right, r.right);
  EXPECT_LE(v.top, r.top);
  EXPECT_GE(v.bottom, r.bottom);
}

TEST(ViewportTransformTest, FitRectShowsTheWholeBoxAndAtLeastOneMetre) {
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    CViewportTransform t;
    t.SetScreenRect(Screen(480, 272));
    t.SetRotationQuadrant(quadrant);

    // A single point: a 1 m by 1 m view around it.
    CIntegerRect point;
    point.IncludePoint({123456, -654321});
    t.FitRect(point);
    CIntegerRect metre = CIntegerRect::FromCentre({123456, -654321}, 5000);
    ExpectShows(t, metre);
    // The width alone would need only 21 units per pixel, but 21 * 272 = 5712 is less than 10000,
    // so the height decides.
    EXPECT_EQ(t.GetUnitsPerPixel(), 37);  // 10000 / 272 rounded up

    // A 0.2 m box is treated as 1 m wide.
    const CIntegerRect narrow = CIntegerRect::FromCorners({0, 0}, {2000, 30000});
    t.FitRect(narrow);
    // The width is extended evenly about the box's centre at x = 1000, which gives -4000 to 6000.
    ExpectShows(t, CIntegerRect::FromCorners({-4000, 0}, {6000, 30000}));

    // Rounded up, never cut: 100001 units across 480 pixels needs 209 a pixel (208.3 rounded
    // to the nearest would cut the box's edges).
    const CIntegerRect wide = CIntegerRect::FromCorners({-50000, -10000}, {50001, 10000});
    // In quadrants 1 and 3 the long side runs along the 272 pixels instead, and the scale becomes
    // 368.
    t.FitRect(wide);
    ExpectShows(t, wide);
    // The centre pixel maps to itself under every turn, so it must show the middle of the box at
    // any quadrant.
    const CIntegerPoint centre = t.ScreenToInteger({240, 136});
    EXPECT_TRUE(centre.IsWithin(wide.GetCentre(), t.GetUnitsPerPixel())) << quadrant;
  }
}

TEST(ViewportTransformTest, FitRectOnAScreenWithNoSizeKeepsTheScale) {
  CViewportTransform fresh;  // screen (0, 1, 0, 1): no width
  fresh.SetUnitsPerPixel(25);
  fresh.FitRect(CIntegerRect::FromCorners({0, 0}, {50000, 50000}));
  EXPECT_EQ(fresh.GetUnitsPerPixel(), 25);

  // One zero side is enough to stop the fit: this screen has a width but no height, and the
  // default scale of 1 stays.
  CViewportTransform flat;
  flat.SetScreenRect(RECT{0, 0, 480, 0});
  flat.FitRect(CIntegerRect::FromCorners({0, 0}, {50000, 50000}));
  EXPECT_EQ(flat.GetUnitsPerPixel(), 1);
}

CViewportTransform Screen480By272() {
  CViewportTransform t;
  t.SetScreenRect(RECT{0, 0, 480, 272});
  return t;
}

TEST(ViewportTransformTest, HalfAndThreeQuarterTurnsKeepTheScreenCentre) {
  struct Case {
    int quadrant;
    int offX, offY;
    CIntegerPoint pixel;
  };
  // At scale 1, (10, -20) is pixel (10, 20) before the turn. Quadrant 3 has offsets 240 + 136 =
  // 376 and 136 - 240 = -104, giving (376 - 20, -104 + 10) = (356, -94). A result outside the
  // screen is valid; nothing is clipped.
  for (const Case& c : {Case{1, 104, 376, {124, 366}}, Case{2, 480, 272, {470, 252}}, Case{3, 376, -104, {356, -94}}}) {
    SCOPED_TRACE(c.quadrant);
    CViewportTransform t = Screen480By272();
    t.SetRotationQuadrant(c.quadrant);
    EXPECT_EQ(t.GetRotationOffsetX(), c.offX);
    EXPECT_EQ(t.GetRotationOffsetY(), c.offY);
    const CIntegerPoint pixel = t.IntegerToScreen(CIntegerPoint{10, -20});
    EXPECT_EQ(pixel.x, c.pixel.x);
    EXPECT_EQ(pixel.y, c.pixel.y);
    // With one unit per pixel the division loses nothing, so the way back must be exact.
    const CIntegerPoint back = t.ScreenToInteger(pixel);
    EXPECT_EQ(back.x, 10);
    EXPECT_EQ(back.y, -20);
  }
}

TEST(ViewportTransformTest, VectorsTurnWithoutOffsets) {
  struct Case {
    int quadrant;
    float x, y;
  };
  // The value 2.5 would be 2 if vectors were truncated as points are.
  for (const Case& c : {Case{0, 2.5f, -1.0f}, Case{1, -1.0f, -2.5f}, Case{2, -2.5f, 1.0f}, Case{3, 1.0f, 2.5f}}) {
    CViewportTransform t = Screen480By272();
    t.SetUnitsPerPixel(100);
    t.SetRotationQuadrant(c.quadrant);
    const auto v = t.VectorToScreen(CIntegerPoint{250, 100});
    EXPECT_FLOAT_EQ(v.first, c.x) << c.quadrant;
    EXPECT_FLOAT_EQ(v.second, c.y) << c.quadrant;
  }
}

TEST(ViewportTransformTest, FitRectCentresAlongTheDirectionWithRoom) {
  struct Case {
    CIntegerRect rect;
    int upp;
    CIntegerPoint origin;
  };
  // In the wide case 48000 / 480 = 100 units, the screen shows 27200 units of height, and half of
  // the spare 17200 is added to 10000, giving 18600. In the tall case 54400 / 272 = 200, and the
  // spare width of 86000 puts the left edge at -43000.
  const Case cases[] = {
      {{0, 0, 48000, 10000}, 100, {0, 18600}},       // wide: centred vertically
      {{0, 0, 10000, 54400}, 200, {-43000, 54400}},  // tall: centred horizontally
      {{0, 0, 2000, 2000}, 37, {-7880, 6000}},       // under a metre counts as one metre
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.upp);
    CViewportTransform t = Screen480By272();
    t.FitRect(c.rect);
    EXPECT_EQ(t.GetUnitsPerPixel(), c.upp);
    EXPECT_EQ(t.GetOrigin().x, c.origin.x);
    EXPECT_EQ(t.GetOrigin().y, c.origin.y);
  }
}

TEST(ViewportTransformTest, HeadingsAcrossNorthTurnToTheNearestQuarter) {
  struct Case {
    int from;
    double heading, hysteresis;
    bool changed;
    int to;
  };
  // True means that the heading left the band, not that the quarter differs. At 320 with a band of
  // 30 the nearest quarter is still 0, and 200 is 20 away from quadrant 2 yet rounds back to it.
  // 355 lies only 5 from north, inside the band of 10.
  for (const Case& c : {Case{1, 350, 10, true, 0}, Case{3, 10, 60, true, 0}, Case{0, 355, 10, false, 0},
                        Case{0, 320, 30, true, 0}, Case{2, 200, 10, true, 2}}) {
    SCOPED_TRACE(testing::Message() << c.from << " " << c.heading);
    CViewportTransform t = Screen480By272();
    t.SetRotationQuadrant(c.from);
    EXPECT_EQ(t.SetRotationForHeading(c.heading * kDegree, c.hysteresis), c.changed);
    EXPECT_EQ(t.GetRotationQuadrant(), c.to);
  }
}

}  // namespace
