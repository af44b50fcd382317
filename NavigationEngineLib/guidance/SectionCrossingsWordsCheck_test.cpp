#include <gtest/gtest.h>

#include "NavigationEngineLib/entities/ArcEntity.h"
#include "NavigationEngineLib/guidance/SectionCutLine.h"
#include "NavigationEngineLib/guidance/lines/GuidableElement.h"
#include "NavigationEngineLib/testing/HeldEntity.h"
#include "SharedLib/numeric/Numeric.h"

namespace {

// A cut through the centre (0, 0), 2 m either side, along the bearing.
size_t Crossings(const CGraphicalEntity& entity, double bearing) {
  CSectionCutLine cut(0, 0, bearing, 2.0, 1);
  entity.CollectSegments(cut);
  return cut.GetIntersections().size();
}
size_t Crossings(const CGuidableElement& element, double bearing) {
  CSectionCutLine cut(0, 0, bearing, 2.0, 1);
  element.CollectSegments(cut);
  return cut.GetIntersections().size();
}

TEST(SectionCrossingsWordsCheck, ArcEntitiesCrossOnlyWithinTheirClockwiseSweep) {
  // Clockwise from east to south: the fourth quadrant.
  CHeld arc{new CArcEntity({0, -10000}, {10000, 0}, {0, 0}, false)};
  EXPECT_EQ(Crossings(*arc.get(), kPi / 4), 0u);      // north-east and south-west
  EXPECT_EQ(Crossings(*arc.get(), 3 * kPi / 4), 1u);  // south-east, not north-west
  // Three quarters, clockwise from south to east.
  CHeld big{new CArcEntity({10000, 0}, {0, -10000}, {0, 0}, false)};
  EXPECT_EQ(Crossings(*big.get(), kPi / 4), 2u);
  EXPECT_EQ(Crossings(*big.get(), 3 * kPi / 4), 1u);
  CHeld circle{new CCircleEntity({0, 0}, 10000)};
  EXPECT_EQ(Crossings(*circle.get(), kPi / 4), 2u);
}

TEST(SectionCrossingsWordsCheck, GuidableElementsHandOverTheirPieces) {
  CStartPoint s({0, 10000});
  CGuidableArc clockwise(&s, {10000, 0}, {0, 0}, true);  // north to east: the first quadrant
  EXPECT_EQ(Crossings(clockwise, kPi / 4), 1u);
  EXPECT_EQ(Crossings(clockwise, 3 * kPi / 4), 0u);
  CGuidableArc anticlockwise(&s, {10000, 0}, {0, 0}, false);  // north, west, south to east
  EXPECT_EQ(Crossings(anticlockwise, kPi / 4), 1u);
  EXPECT_EQ(Crossings(anticlockwise, 3 * kPi / 4), 2u);
  CStartPoint w({-5000, 1000});
  CGuidableLineSegment segment(&w, {5000, 1000});
  CSectionCutLine cut(0, 0, 0.0, 2.0, 0);
  segment.CollectSegments(cut);
  ASSERT_EQ(cut.GetIntersections().size(), 1u);
  EXPECT_EQ(cut.GetIntersections()[0].m_nIdentifier, 2147483644);
  CNonGuidableGap gap(&w, {5000, 1000});
  EXPECT_EQ(Crossings(gap, 0.0), 0u);
  CGuidableCircle circle({0, 0}, {10000, 0});
  EXPECT_EQ(Crossings(circle, 0.0), 0u);  // its rectangle stays empty
}

}  // namespace
