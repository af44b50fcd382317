/*
 * Checks free helper functions on bearings, rectangles, polygons, entity lists, profiles and beep
 * patterns against results worked out by hand. Each test builds its own objects, so none depends
 * on another having run. Several tests walk a table of cases and stream the input into the failure
 * message, and outputs that must stay untouched are pre-filled or compared with their old
 * contents.
 */
#include "SharedLib/numeric/SharedFunctions.h"

#include <gtest/gtest.h>

#include <vector>

#include "NavigationEngineLib/entities/ArcEntity.h"
#include "NavigationEngineLib/entities/EntityFunctions.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/entities/LineEntity.h"
#include "NavigationEngineLib/testing/HeldEntity.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/position/CompactorPosition.h"
#include "SharedLib/position/MachinePosition.h"

namespace {

// Bearings wrap into the range from -pi up to but not including pi, so pi itself comes back as -pi
// and 3 pi / 2 as -pi / 2. The marker kNoValue must pass through unwrapped, or it would turn into
// an ordinary bearing.
TEST(SharedFunctionsTest, PolarCoordinatesWrapTheBearingAndKeepTheMarker) {
  struct Case {
    double bearing, expected;
  } cases[] = {{kPi, -kPi}, {kNoValue, kNoValue}, {3 * kPi / 2, -kHalfPi}, {-kHalfPi, -kHalfPi}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(CPolarCoord(c.bearing, 5).GetBearing(), c.expected) << c.bearing;
  double x, y;
  CPolarCoord(kHalfPi, 5).ToVector(&x, &y);  // east
  EXPECT_DOUBLE_EQ(x, 5);
  // The cosine of a rounded pi / 2 is not exactly 0, hence a tolerance here and none for x.
  EXPECT_NEAR(y, 0, 1e-12);

  double nx = 0, ny = 5e-10;
  NormaliseVector2D(&nx, &ny);
  EXPECT_EQ(ny, 5e-10);  // too short: unchanged
  // Length 5, so x becomes 3 / 5 = 0.6.
  nx = 3, ny = 4;
  NormaliseVector2D(&nx, &ny);
  EXPECT_DOUBLE_EQ(nx, 0.6);

  RECT r{1, 2, 3, 4};
  // The point is an offset added to both corners: left 1 + 10 = 11, bottom 4 - 2 = 2.
  MoveRect(&r, POINT{10, -2});
  EXPECT_EQ(r.left, 11);
  EXPECT_EQ(r.bottom, 2);
  ClearRect(&r);
  EXPECT_EQ(r.right, 0);

  // 0xFFFD is the highest raw value that passes; the two above it are refused.
  EXPECT_TRUE(IsRawCompactionValueValid(0xFFFD));
  EXPECT_FALSE(IsRawCompactionValueValid(0xFFFE));
  EXPECT_FALSE(IsRawCompactionValueValid(0xFFFF));

  // The compactor comes back as the same object, not a copy. A position of the plain base type
  // gives null, and so does null itself.
  const std::shared_ptr<const CMachinePosition> compactor = std::make_shared<CCompactorMachinePosition>(5);
  EXPECT_EQ(GetCompactorPosition(compactor).get(), compactor.get());
  EXPECT_EQ(GetCompactorPosition(std::make_shared<CMachinePosition>(5)), nullptr);
  EXPECT_EQ(GetCompactorPosition(nullptr), nullptr);
}

// With the axis from (a, b) to (c, d), x = a + ((c - a) * lx + (d - b) * ly) / unit and y = b +
// ((d - b) * lx - (c - a) * ly) / unit. For the axis (0,0) to (30,40), unit 50 and local (25,25)
// that is (750 + 1000) / 50 = 35 and (1000 - 750) / 50 = 5.
TEST(SharedFunctionsTest, TransformPolygonMapsLocalPointsAlongTheAxis) {
  struct Case {
    LONG a, b, c, d, unit;
    POINT local, expected;
  } cases[] = {
      {10, 20, 110, 20, 1000, {500, 0}, {60, 20}},    // along the axis
      {10, 20, 110, 20, 1000, {0, 1000}, {10, -80}},  // local y is screen up
      {10, 20, 110, 20, 1000, {-15, 0}, {9, 20}},     // -1500 / 1000 rounds toward zero, to -1
      {10, 20, 110, 20, 1000, {0, 15}, {10, 19}},
      {0, 0, 30, 40, 50, {50, 0}, {30, 40}},  // a turned axis
      {0, 0, 30, 40, 50, {0, 50}, {40, -30}},
      {0, 0, 30, 40, 50, {25, 25}, {35, 5}},
      {0, 0, 0, 100, 100, {0, 10}, {10, 0}},
      // Integer space: the products pass the 32-bit range.
      {1000000, 2000000, 1100000, 2000000, 100000, {50000, 100000}, {1050000, 1900000}},
  };
  for (const Case& c : cases) {
    POINT out{-7, -7};
    TransformPolygon(c.a, c.b, c.c, c.d, 1, &c.local, &out, c.unit);
    EXPECT_EQ(out.x, c.expected.x) << c.local.x << "," << c.local.y;
    EXPECT_EQ(out.y, c.expected.y) << c.local.x << "," << c.local.y;
  }

  const POINT polygon[3] = {{0, 0}, {1000, 0}, {1000, 1000}};
  // The fourth point lies past the count of 3 and keeps its -7 only if the loop stops in time.
  POINT out[4] = {{-7, -7}, {-7, -7}, {-7, -7}, {-7, -7}};
  TransformPolygon(10, 20, 110, 20, 3, polygon, out, 1000);
  EXPECT_EQ(out[0].x, 10);
  EXPECT_EQ(out[1].x, 110);
  EXPECT_EQ(out[2].y, -80);
  EXPECT_EQ(out[3].x, -7);  // nothing past the count
  TransformPolygon(10, 20, 110, 20, 0, polygon, out, 1000);
  EXPECT_EQ(out[0].x, 10);
}

TEST(SharedFunctionsTest, EntityPointsInTravelOrder) {
  CHeld arc{new CArcEntity({0, -1000}, {-1000, 0}, {0, 0}, false)};  // end, start, centre
  struct Case {
    int index;
    CIntegerPoint expected;
  } cases[] = {
      {0, {-1000, 0}}, {1, {0, -1000}}, {2, {0, 0}}, {3, CIntegerPoint::NoValue()}, {-1, CIntegerPoint::NoValue()}};
  // Index 0 is the start, 1 the end and 2 the centre; an index on either side of that range gives
  // NoValue.
  for (const Case& c : cases) EXPECT_EQ(GetArcPoint(*arc.get(), c.index), c.expected) << c.index;

  CHeld line{new CLineEntity({0, 0}, {1000, 5})};
  EXPECT_EQ(GetLineStart(*line.get()), (CIntegerPoint{0, 0}));
  EXPECT_EQ(GetLineEnd(*line.get()), (CIntegerPoint{1000, 5}));
  // Reversing the entity swaps which end counts as the start, while its two points stay the same.
  line->SetReversed(true);
  EXPECT_EQ(GetLineStart(*line.get()), (CIntegerPoint{1000, 5}));
  EXPECT_EQ(GetLineEnd(*line.get()), (CIntegerPoint{0, 0}));
}

TEST(SharedFunctionsTest, OffsetCopyMovesTheListSideways) {
  CHeld line{new CLineEntity({0, 0}, {1000, 0})};
  CGuidableGraphicalEntityList list(1, false);
  list.PushBack(line.get());
  const auto copy = OffsetCopy(list, 100);
  ASSERT_NE(copy, nullptr);
  // The copy's member is a new entity and not the caller's line, so the list must be of the owned
  // kind.
  EXPECT_EQ(copy->GetSetKind(), CGuidableGraphicalEntityList::kOwnedSetKind);
  ASSERT_EQ(copy->GetCount(), 1u);
  const CGraphicalEntity* moved = copy->GetMembers().front();
  EXPECT_NE(moved, line.get());
  EXPECT_EQ(moved->GetPoints()[0], (CIntegerPoint{0, -100}));  // right of +x travel
  EXPECT_EQ(moved->GetPoints()[1], (CIntegerPoint{1000, -100}));
  EXPECT_EQ(line->GetPoints()[0], (CIntegerPoint{0, 0}));  // the original stays

  // An empty source gives an empty list, not null.
  const CGuidableGraphicalEntityList empty(1, false);
  const auto none = OffsetCopy(empty, 100);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->GetCount(), 0u);
}

// The active segment has the index cursor - 1: cursor 3 gives the third piece, cursor 1 the first.
// At cursor 0 the answer is the end iterator, which must not be dereferenced.
TEST(SharedFunctionsTest, TheActiveSegmentIsTheOneBeforeTheCursor) {
  C2DHexProfile profile("Ditch");
  EXPECT_EQ(GetActiveSegment(profile), profile.GetPieces().end());  // no segments
  ASSERT_TRUE(profile.InsertAtCursor({1, -1}));
  ASSERT_TRUE(profile.InsertAtCursor({2, 0}));
  ASSERT_TRUE(profile.InsertAtCursor({1, 1}));
  ASSERT_EQ(profile.GetCursor(), 3);  // past the last: segment 3 is active
  EXPECT_EQ(*GetActiveSegment(profile), (CProfileVector{1, 1}));
  profile.StepBack();
  EXPECT_EQ(*GetActiveSegment(profile), (CProfileVector{2, 0}));
  profile.StepBack();
  EXPECT_EQ(*GetActiveSegment(profile), (CProfileVector{1, -1}));
  profile.StepBack();  // to the start: index 0, no active segment
  EXPECT_EQ(profile.GetCursor(), 0);
  EXPECT_EQ(GetActiveSegment(profile), profile.GetPieces().end());
}

// With s = period / 25, the steps act as one bit stream, highest bit first, that moves s bits
// later. For period 50, 11110000 00001111 becomes 00111100 00000011 11000000, and the answer is 8
// - s = 6. The refused cases keep their steps and count.
TEST(SharedFunctionsTest, StretchPatternBitsShiftsEachStepToThePeriod) {
  struct Case {
    int period;
    CBeepPatternRecord before;
    int answer;
    BYTE count;
    std::vector<BYTE> after;
  } cases[] = {
      {30, {2, {0xF0, 0x0F}, false}, 25, 2, {0xF0, 0x0F}},       // not a multiple of 25
      {225, {2, {0xF0, 0x0F}, false}, 225, 2, {0xF0, 0x0F}},     // beyond 200
      {50, {2, {0xF0, 0x0F}, true}, 50, 2, {0xF0, 0x0F}},        // locked
      {50, {2, {0xF0, 0x0F}, false}, 6, 3, {0x3C, 0x03, 0xC0}},  // s = 2: grows by one step
      {25, {1, {0x81}, false}, 7, 2, {0x40, 0x80}},
      {200, {2, {0xAA, 0x55}, false}, 0, 3, {0x00, 0xAA, 0x55}},                      // s = 8: a whole step later
      {100, {8, {1, 2, 3, 4, 5, 6, 7, 8}, false}, 100, 8, {1, 2, 3, 4, 5, 6, 7, 8}},  // full, last not silent
  };
  for (const Case& c : cases) {
    CBeepPatternRecord pattern = c.before;
    EXPECT_EQ(StretchPatternBits(c.period, &pattern), c.answer) << c.period;
    EXPECT_EQ(pattern.m_bCount, c.count) << c.period;
    for (size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(pattern.m_abSteps[i], c.after[i]) << c.period << " " << i;
  }
}

}  // namespace
