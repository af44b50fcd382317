#include "SharedLib/numeric/Extent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectBounds(const Extent2D& e, double minX, double minY, double maxX, double maxY) {
  EXPECT_DOUBLE_EQ(e.m_dMinX, minX);
  EXPECT_DOUBLE_EQ(e.m_dMinY, minY);
  EXPECT_DOUBLE_EQ(e.m_dMaxX, maxX);
  EXPECT_DOUBLE_EQ(e.m_dMaxY, maxY);
}

TEST(ExtentTest, EmptyExtentGrowsFromItsFirstPoint) {
  Extent2D e;
  InitialiseExtent(&e, true);
  ExpectBounds(e, kNoValue, kNoValue, kNoValue, kNoValue);
  // Empty contains nothing, not even a point equal to its bounds.
  EXPECT_FALSE(ExtentContainsPoint(e, kNoValue, kNoValue));
  ExtendExtentByPoint(&e, 3, 4);
  EXPECT_FALSE(e.m_bEmpty);
  ExpectBounds(e, 3, 4, 3, 4);
  EXPECT_TRUE(ExtentContainsPoint(e, 3, 4));
  ExtendExtentByPoint(&e, -1, 10);
  ExpectBounds(e, -1, 4, 3, 10);
  EXPECT_TRUE(ExtentContainsPoint(e, -1, 10));  // bounds inclusive
  EXPECT_FALSE(ExtentContainsPoint(e, -1.001, 5));
  double cx, cy;
  GetExtentCentre(e, &cx, &cy);
  EXPECT_DOUBLE_EQ(cx, 1);
  EXPECT_DOUBLE_EQ(cy, 7);

  InitialiseExtent(&e, false);
  ExpectBounds(e, 0, 0, 0, 0);
  EXPECT_TRUE(ExtentContainsPoint(e, 0, 0));
}

TEST(ExtentTest, ExtendByExtent) {
  Extent2D empty, a, target;
  SetExtent(&a, 1, 2, 3, 4);
  target = a;
  ExtendExtentByExtent(&target, empty);
  ExpectBounds(target, 1, 2, 3, 4);
  ExtendExtentByExtent(&empty, a);
  ExpectBounds(empty, 1, 2, 3, 4);
  EXPECT_FALSE(empty.m_bEmpty);
  Extent2D b;
  SetExtent(&b, -5, 3, 2, 9);
  ExtendExtentByExtent(&target, b);
  ExpectBounds(target, -5, 2, 3, 9);
}

TEST(ExtentTest, OrderCornersAndScale) {
  struct Case {
    int kind;
    double minX, minY, maxX, maxY;
  } cases[] = {{0, 1, 2, 3, 4}, {1, 3, 2, 1, 4}, {2, 3, 4, 1, 2}, {3, 1, 4, 3, 2}};
  for (const Case& c : cases) {
    Extent2D e;
    SetExtent(&e, 3, 4, 1, 2);  // corners given in the wrong order on both axes
    OrderExtentCorners(&e, c.kind);
    SCOPED_TRACE(c.kind);
    ExpectBounds(e, c.minX, c.minY, c.maxX, c.maxY);
  }
  Extent2D e;
  SetExtent(&e, 0, 0, 10, 4);
  ScaleExtentAboutCentre(&e, 1.5);
  ExpectBounds(e, -2.5, -1, 12.5, 5);
  Extent2D empty;
  ScaleExtentAboutCentre(&empty, 2);
  OrderExtentCorners(&empty, 1);
  ExpectBounds(empty, kNoValue, kNoValue, kNoValue, kNoValue);
}

TEST(ExtentTest, IntegerRectangleMaximaAreExclusive) {
  IntegerCellRect r;
  ExtendIntegerRect(&r, 5, 7);
  EXPECT_EQ(r.m_nMinX, 5);
  EXPECT_EQ(r.m_nMinY, 7);
  EXPECT_EQ(r.m_nMaxX, 6);
  EXPECT_EQ(r.m_nMaxY, 8);
  ExtendIntegerRect(&r, 2, 9);
  EXPECT_EQ(r.m_nMinX, 2);
  EXPECT_EQ(r.m_nMinY, 7);
  EXPECT_EQ(r.m_nMaxX, 6);
  EXPECT_EQ(r.m_nMaxY, 10);
}

TEST(ExtentTest, OrientedRectangleCornersAndCentre) {
  OrientedRectangle r(10, 20, 4, 2, kHalfPi, false);
  double xs[4], ys[4];
  r.GetCorners(xs, ys);
  const double expectX[4] = {10, 10, 8, 8}, expectY[4] = {20, 24, 24, 20};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(xs[i], expectX[i], 1e-12) << i;
    EXPECT_NEAR(ys[i], expectY[i], 1e-12) << i;
  }
  Extent2D e = GetBearingSegmentExtent(r, 0);
  EXPECT_NEAR(e.m_dMinX, 8, 1e-12);
  EXPECT_NEAR(e.m_dMaxX, 10, 1e-12);
  EXPECT_NEAR(e.m_dMinY, 20, 1e-12);
  EXPECT_NEAR(e.m_dMaxY, 24, 1e-12);
  e = GetBearingSegmentExtent(r, 2);
  EXPECT_GT(e.m_dMinX, e.m_dMaxX);
  EXPECT_GT(e.m_dMinY, e.m_dMaxY);

  // From the centre: the corners sit symmetrically about it at any bearing.
  OrientedRectangle c(5, 5, 4, 2, 0.7, true);
  c.GetCorners(xs, ys);
  EXPECT_NEAR((xs[0] + xs[2]) / 2, 5, 1e-12);
  EXPECT_NEAR((ys[0] + ys[2]) / 2, 5, 1e-12);
  EXPECT_NEAR((xs[1] + xs[3]) / 2, 5, 1e-12);

  OrientedRectangle zero(0, 0, 0, 0, 0, false);
  EXPECT_TRUE(IsRectangleZero(zero));
  EXPECT_FALSE(IsRectangleInvalid(zero));
  OrientedRectangle invalid(0, 0, 1, 1, kNoValue, false);
  EXPECT_TRUE(IsRectangleInvalid(invalid));
  Extent2D none = GetBearingSegmentExtent(invalid, 0);
  EXPECT_TRUE(none.m_bEmpty);
  EXPECT_EQ(none.m_dMinX, kNoValue);
}

TEST(ExtentTest, BearingChangeRefreshesTheCachedCosine) {
  OrientedRectangle r(0, 0, 1, 1, 0, false);
  EXPECT_EQ(r.GetCos(), 1);
  r.SetBearing(kPi);
  EXPECT_DOUBLE_EQ(r.GetCos(), -1);
}

}  // namespace
