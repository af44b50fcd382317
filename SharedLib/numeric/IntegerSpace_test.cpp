#include "SharedLib/numeric/IntegerSpace.h"

#include <gtest/gtest.h>

#include <cmath>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/numeric/Transform3D.h"

namespace {

void ExpectRect(const CIntegerRect& r, int32_t l, int32_t t, int32_t rt, int32_t b) {
  EXPECT_FALSE(r.empty);
  EXPECT_EQ(r.left, l);
  EXPECT_EQ(r.top, t);
  EXPECT_EQ(r.right, rt);
  EXPECT_EQ(r.bottom, b);
}

TEST(IntegerRectTest, EmptyRectanglesTakeTheFirstOperandAndAddNothing) {
  CIntegerRect r;
  EXPECT_TRUE(r.empty);
  r.IncludePoint({5, 7});
  ExpectRect(r, 5, 7, 5, 7);
  r.IncludeRect(CIntegerRect());
  ExpectRect(r, 5, 7, 5, 7);
  r.IncludePoint({-1, 9});
  ExpectRect(r, -1, 7, 5, 9);

  CIntegerRect e;
  e.Inflate(3);
  e.Offset(1, 1);
  EXPECT_TRUE(e.empty);
  EXPECT_FALSE(e.Overlaps(r));
  EXPECT_FALSE(r.Overlaps(e));
}

TEST(IntegerRectTest, WholeSpaceCentreWithoutOverflowAndScaling) {
  ExpectRect(CIntegerRect::FromCentre({123, -456}, 2147483647), -2147483647, -2147483647, 2147483646, 2147483646);
  ExpectRect(CIntegerRect::FromCentre({10, 20}, 5), 5, 15, 15, 25);

  CIntegerRect wide;
  wide.Set(2147483600, 0, 2147483646, 10);
  EXPECT_EQ(wide.GetCentre(), CIntegerPoint(2147483623, 5));

  CIntegerRect r = CIntegerRect::FromCorners({10, 0}, {0, 20});
  ExpectRect(r, 0, 0, 10, 20);
  r.ScaleAboutCentre(2, 1.5);
  ExpectRect(r, -5, -5, 15, 25);
}

TEST(IntegerRectTest, OverlapFollowsTheEdgeRule) {
  CIntegerRect receiver;
  receiver.Set(0, 0, 10, 10);
  struct Case {
    int32_t l, t, r, b;
    bool overlaps;
  } cases[] = {
      {-5, 2, 0, 8, false},    // touches the left edge: r.right == left
      {10, 2, 15, 8, true},    // touches the right edge: r.left == right
      {2, -5, 8, 0, false},    // touches the top edge: r.bottom == top
      {2, 10, 8, 15, true},    // touches the bottom edge: r.top == bottom
      {2, 2, 8, 8, true},      // inside
      {-5, -5, 15, 15, true},  // around
      {11, 2, 15, 8, false},   // beyond the right edge
      {-5, 11, 15, 15, false},
  };
  for (const Case& c : cases) {
    CIntegerRect r;
    r.Set(c.l, c.t, c.r, c.b);
    // The table against the plain comparison it encodes.
    EXPECT_EQ(receiver.Overlaps(r), c.overlaps) << c.l << "," << c.t << "," << c.r << "," << c.b;
    EXPECT_EQ(c.overlaps, r.left <= receiver.right && r.right > receiver.left && r.top <= receiver.bottom &&
                              r.bottom > receiver.top);
  }
  // Every normalised pair of corners on a small grid agrees with the comparison.
  for (int l = -1; l <= 11; l += 3)
    for (int r = l; r <= 12; r += 4)
      for (int t = -1; t <= 11; t += 3)
        for (int b = t; b <= 12; b += 4) {
          CIntegerRect other;
          other.Set(l, t, r, b);
          EXPECT_EQ(receiver.Overlaps(other), l <= 10 && r > 0 && t <= 10 && b > 0)
              << l << "," << t << "," << r << "," << b;
        }
}

TEST(IntegerSpaceTest, WorldToIntegerTruncatesTowardZeroAndWholeUnitsStayWhole) {
  // 0.00019 is 1.9 units and -0.00009 is -0.9 units: toward zero, 1 and 0.
  EXPECT_EQ(CIntegerSpace(1000, 2000).WorldToInteger(1000.00019, 1999.99991), CIntegerPoint(1, 0));
  EXPECT_EQ(CIntegerSpace(1000, 2000).WorldToInteger(999.99981, 2000.00009), CIntegerPoint(-1, 0));
  // Values of whole units land on them, though their doubles lie a hair off (0.3 / 0.0001 is
  // 2999.9999999999995, 0.0003 * 10000 is 2.9999999999999996, 1000.3 - 1000 is 0.29999999999995).
  const struct {
    double world;
    int32_t origin;
    int32_t units;
  } cases[] = {{0.3, 0, 3000},
               {-0.3, 0, -3000},
               {0.0003, 0, 3},
               {-0.0003, 0, -3},
               {0.00019, 0, 1},
               {-0.00009, 0, 0},
               {-0.00019, 0, -1},
               {1000.3, 1000, 3000},
               {999.9997, 1000, -3},
               {1000.0003, 1000, 3},
               {5432109.8765, 5432000, 1098765},
               {2000.00009, 2000, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(CIntegerSpace(c.origin, -c.origin).WorldToInteger(c.world, -c.world), CIntegerPoint(c.units, -c.units))
        << c.world << " from " << c.origin;
    if (c.origin == 0) {
      EXPECT_EQ(CIntegerSpace(7, 7).WorldVectorToInteger(c.world, -c.world), CIntegerPoint(c.units, -c.units))
          << c.world;
    }
  }
}

TEST(IntegerSpaceTest, ConversionsAndTheSpaceCoversOriginPlusMinus200000) {
  const CIntegerSpace space(1000, 2000);
  double x, y;
  space.IntegerToWorld({12345, -5}, &x, &y);
  EXPECT_DOUBLE_EQ(x, 1001.2345);
  EXPECT_DOUBLE_EQ(y, 1999.9995);
  // Far outside the 32-bit range converts to 0 instead of undefined behaviour.
  EXPECT_EQ(space.WorldVectorToInteger(1e12, -1e308), CIntegerPoint(0, 0));
  // A point the space cannot hold, the no-value among them, is the integer no-value point, not
  // a point at the origin that would be drawn.
  EXPECT_TRUE(space.WorldToInteger(kNoValue, 2000).IsNoValue());
  EXPECT_TRUE(space.WorldToInteger(1000, kNoValue).IsNoValue());
  EXPECT_TRUE(space.WorldToInteger(1000 + 214749, 2000).IsNoValue());
  EXPECT_TRUE(space.WorldToInteger(std::nan(""), 2000).IsNoValue());
  EXPECT_EQ(space.WorldToInteger(1000 + 214748, 2000), CIntegerPoint(2147480000, 0));

  const CIntegerSpace far(500000, 0);
  EXPECT_DOUBLE_EQ(far.GetWorldRect().m_dMinX, 300000);
  EXPECT_DOUBLE_EQ(far.GetWorldRect().m_dMaxX, 700000);
  EXPECT_TRUE(far.ContainsWorldPoint(300000, -200000));
  EXPECT_FALSE(far.ContainsWorldPoint(299999.9, 0));

  CIntegerSpace moved = far;
  moved.ShiftOrigin({100000, -5});
  EXPECT_EQ(moved.GetOriginX(), 400000);
  EXPECT_EQ(moved.GetOriginY(), 5);
  EXPECT_DOUBLE_EQ(moved.GetWorldRect().m_dMaxY, 200005);

  EXPECT_TRUE(space.WorldRectToInteger(CWorldRect()).empty);
  EXPECT_TRUE(space.IntegerRectToWorld(CIntegerRect()).m_bEmpty);
  const CIntegerRect r = space.WorldRectToInteger(CWorldRect(1001, 2001, 1002, 2003));
  ExpectRect(r, 10000, 10000, 20000, 30000);
  EXPECT_TRUE(far.ContainsIntegerRect(r, space) == false);
  EXPECT_TRUE(CIntegerSpace(0, 0).ContainsIntegerRect(r, space));
  EXPECT_TRUE(CWorldRect::IntersectsIntegerRect(CWorldRect(1001.5, 2002, 1100, 2100), r, space));
  EXPECT_FALSE(CWorldRect::IntersectsIntegerRect(CWorldRect(1003, 2002, 1100, 2100), r, space));
}

TEST(IntegerPointTest, WideArithmeticAndTruncation) {
  const CIntegerPoint big(2147483647, -2147483647 - 1);
  EXPECT_EQ(big.SquaredLength(), int64_t{2147483647} * 2147483647 + int64_t{2147483648} * 2147483648);
  EXPECT_EQ(big + CIntegerPoint(1, -1), CIntegerPoint(-2147483647 - 1, 2147483647));  // wraps as 32-bit
  EXPECT_EQ(CIntegerPoint(7, -7) * 0.5, CIntegerPoint(3, -3));
  EXPECT_TRUE(CIntegerPoint(3, 4).IsWithin({5, 2}, 2));
  EXPECT_FALSE(CIntegerPoint(3, 4).IsWithin({6, 4}, 2));
  EXPECT_DOUBLE_EQ(CIntegerPoint(3, 4).Length(), 5);
  CIntegerPoint p(0, 0);
  p.MovePolar(kHalfPi, 10.9);
  EXPECT_EQ(p, CIntegerPoint(0, 10));
}

TEST(Transform3DTest, ComposeAppliesThisFirstAndKeepsTheZFlagAsTheRowsSay) {
  CTransform3D scale;
  scale.Scale(2, 3, 1);
  EXPECT_TRUE(scale.IsZIdentity());
  CTransform3D shift;
  shift.Translate(10, 20, 0);
  CTransform3D t = scale;
  t.Compose(shift);  // scale, then shift
  const C3DCoord p = t.Apply({1, 1, 5});
  EXPECT_DOUBLE_EQ(p.x, 12);
  EXPECT_DOUBLE_EQ(p.y, 23);
  EXPECT_DOUBLE_EQ(p.z, 5);

  CTransform3D turn;
  turn.RotateZ(kHalfPi);
  turn.Translate(0, 0, 4);  // a z shift: the z row is no longer the identity
  EXPECT_FALSE(turn.IsZIdentity());
  const C3DCoord q = turn.Apply({1, 0, 1});
  EXPECT_NEAR(q.x, 0, 1e-12);
  EXPECT_NEAR(q.y, 1, 1e-12);
  EXPECT_DOUBLE_EQ(q.z, 5);

  CTransform3D inverse;
  ASSERT_TRUE(t.Inverse(&inverse));
  const C3DCoord back = inverse.Apply(p);
  EXPECT_NEAR(back.x, 1, 1e-12);
  EXPECT_NEAR(back.y, 1, 1e-12);
  CTransform3D flat;
  flat.Scale(0, 1, 1);
  EXPECT_FALSE(flat.Inverse(&inverse));
}

TEST(NormaliseAngleTest, WrapsIntoOneTurnAndPassesTheMarker) {
  EXPECT_DOUBLE_EQ(NormaliseAngle(-kHalfPi), 3 * kHalfPi);
  EXPECT_DOUBLE_EQ(NormaliseAngle(kTwoPi), 0);
  EXPECT_DOUBLE_EQ(NormaliseAngle(1), 1);
  EXPECT_EQ(NormaliseAngle(kNoValue), kNoValue);
}

}  // namespace
