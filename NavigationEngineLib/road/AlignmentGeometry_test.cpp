/*
 * Tests road horizontal geometry at two levels: the curve formulas alone, and whole roads built
 * element by element. Records are filled slot by slot, added to a road behind a start record, and
 * validated before a station or offset is asked for, because validation chains the start values
 * along the list. Expected values come from closed formulas, from a reference table, or from going
 * out to a point and back again. The cursor passed to the queries keeps its state between calls,
 * so the round trip is run with a continuing cursor and with one placed anew for each point.
 */
#include "NavigationEngineLib/road/AlignmentGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "SharedLib/numeric/Numeric.h"

namespace {

// Fills slots from 0 upwards in the order listed, so the caller must know the slot layout of the
// element type and list no more values than the record has slots.
ALIGNMENT_RECORD Rec(std::initializer_list<double> slots) {
  ALIGNMENT_RECORD record;
  int i = 0;
  for (double slot : slots) record.r[i++] = slot;
  return record;
}

// The slot that holds the direction depends on the type: 1 for deflection and length, 2 for the
// two types that begin with a radius. In Arc({0.4, 0, 100}, 1, 0) the middle 0 only holds the
// place, so that the length lands in slot 2. Direction 1 is right, 0 is left.
ALIGNMENT_RECORD Arc(std::initializer_list<double> slots, int directionSlot, int direction) {
  ALIGNMENT_RECORD record = Rec(slots);
  alignment_SetSlotInts(record, directionSlot, direction, 0);
  return record;
}

// Clothoid points made by testdata/road/clothoid-reference.py (Simpson integration of the
// Fresnel integrands): length, A^2, x, y.
struct ClothoidCase {
  // a2 is radius times length for a simple spiral, so 200 * 40 gives the 8000 of the second row.
  double l, a2, x, y;
};
// For a quick check of a row, y is close to l^3 / (6 * a2): 20^3 / 48000 = 0.166667 against
// 0.166659 in the table. The gap widens as the spiral turns further.
const ClothoidCase kClothoids[] = {
    {20.0, 8000.0, 19.998750036169, 0.166659226338},
    {40.0, 8000.0, 39.960018514245, 1.332381255358},
    {80.0, 8000.0, 78.729446549315, 10.545380780104},
    {150.0, 30000.0, 147.904313429695, 18.562503581788},
};

TEST(AlignmentSpirals, ClothoidSeriesMatchesTheIntegrals) {
  for (const ClothoidCase& c : kClothoids) {
    double x, y;
    alignment_ClothoidSeries(c.l, c.a2, 1e-12, &x, &y);
    EXPECT_NEAR(c.x, x, 1e-8) << c.l;
    EXPECT_NEAR(c.y, y, 1e-8) << c.l;
  }
  // A very long spiral stops after 20 terms without running away.
  double x, y;
  // The end angle would be l^2 / (2 * a2) = 125000 rad, far outside the range where so few terms
  // are accurate, so only finiteness is checked.
  alignment_ClothoidSeries(5000, 100, 1e-12, &x, &y);
  EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
}

TEST(AlignmentSpirals, FourOrientationsOfASimpleSpiral) {
  const double r1 = 200, length = 40;  // A^2 = 8000
  double thetaL, xL, yL;
  // kNoValue as the second radius makes the spiral simple. The end angle is length / (2 * r1) = 40
  // / 400 = 0.1 rad.
  alignment_SpiralLocal(r1, kNoValue, length, length, 1e-12, &thetaL, &xL, &yL);
  EXPECT_NEAR(kClothoids[1].x, xL, 1e-8);
  EXPECT_NEAR(kClothoids[1].y, yL, 1e-8);
  EXPECT_DOUBLE_EQ(0.1, thetaL);
  struct Case {
    int kind;
    double deflection, x, y;
  };
  // At the element end: an entry spiral reaches the clothoid point; an exit spiral is the entry
  // spiral run backwards.
  const double exitX = xL * std::cos(thetaL) + yL * std::sin(thetaL);
  // Seen from the tight end and looking back, the far end lies at the entry point's chord turned
  // by thetaL. With xL 39.960, yL 1.332 and 0.1 rad this gives x 39.893 and y 2.664; y is about
  // twice yL because an exit spiral starts at full curvature.
  const double exitY = xL * std::sin(thetaL) - yL * std::cos(thetaL);
  const Case cases[] = {
      {1, thetaL, xL, yL},          // entry right
      {2, -thetaL, xL, -yL},        // entry left
      {0, thetaL, exitX, exitY},    // exit right
      {3, -thetaL, exitX, -exitY},  // exit left
  };
  // Left and right share x; only the signs of y and of the deflection change.
  for (const Case& c : cases) {
    double deflection, x, y;
    alignment_SpiralPoint(c.kind, r1, kNoValue, length, length, 1e-12, thetaL, xL, yL, &deflection, &x, &y);
    EXPECT_NEAR(c.deflection, deflection, 1e-12) << c.kind;
    EXPECT_NEAR(c.x, x, 1e-9) << c.kind;
    EXPECT_NEAR(c.y, y, 1e-9) << c.kind;
  }
  double theta, x, y;
  // A distance beyond the spiral's length is refused through the output: x becomes kNoValue.
  alignment_SpiralLocal(r1, kNoValue, length, length + 1, 1e-12, &theta, &x, &y);
  EXPECT_EQ(kNoValue, x);
}

// Start at north 1000, east 2000, azimuth 0, station 100. Straight (a straight carries its own
// azimuth); right spiral, arc and
// spiral; straight; left arc by deflection and length; left arc R 300 by radius and deflection, a
// compound spiral to R 150, a left arc by radius and length; straight.
class AlignmentRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(1, alignment_CreateRoad("road", nullptr, &m_pRoad));
    // Slots 1 to 3 are station, north and east. The start record has to come first, as the
    // elements are chained from it.
    Add(eAlignmentHorizontalStart, Rec({0, 100, 1000, 2000}));
    Add(eAlignmentStraight, Rec({100, 0}));
    Add(eAlignmentSpiral, Rec({40, 200}));
    Add(eAlignmentArcRadiusLength, Arc({200, 60}, 2, 1));
    Add(eAlignmentSpiral, Rec({40, 200}));
    // The azimuth must equal the deflections so far, 0.1 + 60 / 200 + 0.1 = 0.5, or the straight
    // would not join the spiral tangentially.
    Add(eAlignmentStraight, Rec({100, 0.5}));
    // Running azimuths from here: 0.5 - 0.4 = 0.1, then -0.1 after the next arc, -0.25 after the
    // compound spiral and -0.55 after the last arc, which the closing straight repeats.
    Add(eAlignmentArcDeflectionLength, Arc({0.4, 0, 100}, 1, 0));
    Add(eAlignmentArcRadiusDeflection, Arc({300, 0.2}, 2, 0));
    // Lying between two arcs of different radius makes this spiral compound; validation completes
    // its record from its neighbours.
    Add(eAlignmentSpiral, Rec({30, 300}));
    Add(eAlignmentArcRadiusLength, Arc({150, 45}, 2, 0));
    Add(eAlignmentStraight, Rec({50, NormaliseAngle(-0.55)}));
    ALIGNMENT_ERROR error;
    ASSERT_EQ(1, alignment_ValidateHorizontal(m_pRoad, &error, 15000000, -1000000)) << error.text;
    ASSERT_EQ(1, alignment_CreateCursor(&m_pCursor));
  }
  void TearDown() override {
    alignment_FreeCursor(m_pCursor);
    alignment_DestroyRoad(m_pRoad);
  }
  // ASSERT_EQ returns from the enclosing function, so it needs a void one, and a failure here
  // leaves Add but not SetUp.
  void Add(int32_t type, const ALIGNMENT_RECORD& record) {
    ALIGNMENT_ERROR error;
    ASSERT_EQ(1, alignment_AddElement(m_pRoad, type, &record, &error)) << type;
  }
  // Azimuth at a station, by position.
  double AzimuthAt(double station) {
    double north, east, azimuth;
    // EXPECT rather than ASSERT, since a function that returns a value cannot hold a fatal
    // assertion.
    EXPECT_EQ(1, alignment_PositionAtStation(m_pRoad, m_pCursor, station, &north, &east, &azimuth)) << station;
    return azimuth;
  }

  // Both start as null because TearDown runs even when SetUp stops at a failed assertion, and the
  // cursor is created last.
  ALIGNMENT_ROAD* m_pRoad = nullptr;
  ALIGNMENT_CURSOR* m_pCursor = nullptr;
};

TEST_F(AlignmentRoad, DeflectionsAddUpAndTheCompoundSpiralJoinsItsArcs) {
  // 0.1 + 0.3 + 0.1 right, 0.4 + 0.2 + 30 (1/150 + 1/300) / 2 + 0.3 left.
  const double end = m_pRoad->horizontalEnd;
  EXPECT_NEAR(100 + 100 + 40 + 60 + 40 + 100 + 100 + 60 + 30 + 45 + 50, end, 1e-9);
  EXPECT_NEAR(NormaliseAngle(-0.55), AzimuthAt(end), 1e-9);
  // The compound spiral runs from station 600 to 630; its curvature meets each arc's.
  const double h = 0.01;
  // Curvature is taken as the change of azimuth over 1 cm. Within that step it drifts by about
  // 1e-6, so 1e-5 is ample. The azimuths lie between -0.1 and -0.25, clear of a wrap, so they can
  // be subtracted directly.
  EXPECT_NEAR(-1.0 / 300, (AzimuthAt(600 + h) - AzimuthAt(600)) / h, 1e-5);
  EXPECT_NEAR(-1.0 / 150, (AzimuthAt(630) - AzimuthAt(630 - h)) / h, 1e-5);
  double north, east, azimuth;
  // The road covers stations 100 to 725; a station 0.1 outside either end returns 0.
  EXPECT_EQ(0, alignment_PositionAtStation(m_pRoad, m_pCursor, 99.9, &north, &east, &azimuth));
  EXPECT_EQ(kNoValue, north);
  EXPECT_EQ(0, alignment_PositionAtStation(m_pRoad, m_pCursor, end + 0.1, &north, &east, &azimuth));
}

TEST_F(AlignmentRoad, StationOffsetRoundTrips) {
  ALIGNMENT_CURSOR* fresh = nullptr;
  ASSERT_EQ(1, alignment_CreateCursor(&fresh));
  const double end = m_pRoad->horizontalEnd;
  // The offsets stay well below the smallest radius, 150, so no point reaches an arc's centre,
  // where the nearest station would stop being unique.
  for (double offset : {-50.0, -12.5, 0.0, 3.0, 50.0}) {
    for (double station = 100.5; station < end; station += 3.7) {
      double north, east, azimuth;
      ASSERT_EQ(1, alignment_PositionAtStation(m_pRoad, m_pCursor, station, &north, &east, &azimuth));
      // Adding a quarter turn to the azimuth points to the right: heading north, a positive offset
      // moves the point east.
      const double point[3] = {north + offset * std::cos(azimuth + kHalfPi),
                               east + offset * std::sin(azimuth + kHalfPi), 0};
      double s, o, footNorth, footEast, footAzimuth;
      // A cursor that follows the machine, and one placed from scratch.
      ASSERT_EQ(1, alignment_StationOffset(m_pRoad, m_pCursor, point, &s, &o, &footNorth, &footEast, &footAzimuth))
          << station << " " << offset;
      EXPECT_NEAR(station, s, 0.001) << offset;
      EXPECT_NEAR(offset, o, 0.001) << station;
      EXPECT_NEAR(north, footNorth, 0.001) << station << " " << offset;
      // Placing the cursor by position before each query makes this result independent of the
      // points that came before.
      alignment_LocateNearestElement(m_pRoad, fresh, point);
      ASSERT_EQ(1, alignment_StationOffset(m_pRoad, fresh, point, &s, &o, &footNorth, &footEast, &footAzimuth));
      EXPECT_NEAR(station, s, 0.001) << offset;
      EXPECT_NEAR(offset, o, 0.001) << station;
    }
  }
  alignment_FreeCursor(fresh);
}

TEST_F(AlignmentRoad, PointsBeyondTheEndsHaveNoValue) {
  double s, o, n, e, a;
  // The road starts at north 1000 heading north, so this point is 10 m before the start.
  const double before[3] = {990, 2000, 0};
  alignment_LocateNearestElement(m_pRoad, m_pCursor, before);
  EXPECT_EQ(0, alignment_StationOffset(m_pRoad, m_pCursor, before, &s, &o, &n, &e, &a));
  EXPECT_EQ(kNoValue, s);
  EXPECT_EQ(kNoValue, o);
  double north, east, azimuth;
  ASSERT_EQ(1, alignment_PositionAtStation(m_pRoad, m_pCursor, m_pRoad->horizontalEnd, &north, &east, &azimuth));
  // Five metres straight on from the end, along the final azimuth.
  const double beyond[3] = {north + 5 * std::cos(azimuth), east + 5 * std::sin(azimuth), 0};
  EXPECT_EQ(0, alignment_StationOffset(m_pRoad, m_pCursor, beyond, &s, &o, &n, &e, &a));
  EXPECT_EQ(kNoValue, s);
}

TEST(AlignmentStraights, OffsetSignsAndTheCornerVertex) {
  ALIGNMENT_ROAD* road = nullptr;
  ASSERT_EQ(1, alignment_CreateRoad("corner", nullptr, &road));
  ALIGNMENT_ERROR error;
  // From the origin, 100 m east and then 100 m north, which makes a left turn at (0, 100).
  const ALIGNMENT_RECORD records[] = {Rec({0, 0, 0, 0}), Rec({100, kHalfPi}), Rec({100, 0})};
  const int32_t types[] = {eAlignmentHorizontalStart, eAlignmentStraight, eAlignmentStraight};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(1, alignment_AddElement(road, types[i], &records[i], &error));
  ASSERT_EQ(1, alignment_ValidateHorizontal(road, &error, 15000000, -1000000));
  ALIGNMENT_CURSOR cursor;
  double s, o, n, e, a;
  const double north[3] = {3, 50, 0};  // east-going straight, 3 m to its left
  ASSERT_EQ(1, alignment_StationOffset(road, &cursor, north, &s, &o, &n, &e, &a));
  EXPECT_NEAR(50, s, 1e-9);
  EXPECT_NEAR(-3, o, 1e-9);
  // The straights turn left at (0, 100); a point outside that corner takes the vertex.
  const double outside[3] = {-4, 103, 0};
  // The point is past the end of the first straight and short of the start of the second, so
  // neither has a perpendicular foot for it. The offset is the distance to the vertex, sqrt(4^2 +
  // 3^2) = 5, positive because the outside of a left turn is on the right.
  ASSERT_EQ(1, alignment_StationOffset(road, &cursor, outside, &s, &o, &n, &e, &a));
  EXPECT_NEAR(100, s, 1e-9);
  EXPECT_NEAR(5, o, 1e-9);
  EXPECT_NEAR(0, n, 1e-9);
  EXPECT_NEAR(100, e, 1e-9);
  double azimuth, station, point[3];
  // An overshoot of 5e-8 is accepted and brought back to the end, since the result must lie within
  // 1e-9 of 100; an overshoot of 1 mm is refused.
  EXPECT_EQ(1, alignment_PointOnElement(road->lists[0][1].type, road->lists[0][1].record, 100.00000005, &azimuth,
                                        &station, point));
  EXPECT_NEAR(100, point[1], 1e-9);
  EXPECT_EQ(0, alignment_PointOnElement(road->lists[0][1].type, road->lists[0][1].record, 100.001, &azimuth, &station,
                                        point));
  alignment_DestroyRoad(road);
}

TEST(AlignmentValidation, UnusableHorizontalGeometryIsRefused) {
  struct Case {
    const char* what;
    int32_t firstType;
    ALIGNMENT_RECORD first;
    int32_t secondType;
    ALIGNMENT_RECORD second;
  };
  // Each pair encloses the same spiral. Equal radii leave a compound spiral no change of
  // curvature, and a deflection of 0 with a length gives no finite radius.
  const Case cases[] = {
      {"compound spiral between equal radii", eAlignmentArcRadiusLength, Arc({200, 50}, 2, 1),
       eAlignmentArcRadiusLength, Arc({200, 50}, 2, 1)},
      {"arc of radius 0", eAlignmentArcRadiusLength, Arc({0, 50}, 2, 1), eAlignmentStraight, Rec({10, 0})},
      {"arc of deflection 0 with a length", eAlignmentArcDeflectionLength, Arc({0, 1, 20}, 1, 1), eAlignmentStraight,
       Rec({10, 0})},
      {"arc of infinite radius", eAlignmentArcRadiusLength, Arc({INFINITY, 50}, 2, 1), eAlignmentStraight,
       Rec({10, 0})},
  };
  for (const Case& c : cases) {
    ALIGNMENT_ROAD* road = nullptr;
    ASSERT_EQ(1, alignment_CreateRoad("bad", nullptr, &road));
    ALIGNMENT_ERROR error;
    const ALIGNMENT_RECORD start = Rec({0, 0, 0, 0}), spiral = Rec({30, 200});
    ASSERT_EQ(1, alignment_AddElement(road, eAlignmentHorizontalStart, &start, &error));
    // Adding these records succeeds; the refusal comes only from validating the whole list.
    ASSERT_EQ(1, alignment_AddElement(road, c.firstType, &c.first, &error)) << c.what;
    ASSERT_EQ(1, alignment_AddElement(road, eAlignmentSpiral, &spiral, &error)) << c.what;
    ASSERT_EQ(1, alignment_AddElement(road, c.secondType, &c.second, &error)) << c.what;
    EXPECT_EQ(0, alignment_ValidateHorizontal(road, &error, 15000000, -1000000)) << c.what;
    EXPECT_EQ(16, error.code) << c.what;
    EXPECT_NE(nullptr, std::strstr(error.text, "Horizontal")) << c.what << ": " << error.text;
    alignment_DestroyRoad(road);
  }
}

}  // namespace

TEST(AlignmentArcs, ParametersFromEachDefiningPairAndPointsOnBothHands) {
  // Starts at a value that is neither hand, so the check shows that the call wrote it.
  int32_t direction = -1;
  double radius = 0, length = 0, deflection = 0;
  ASSERT_EQ(1, alignment_GetArcParameters(eAlignmentArcDeflectionLength, Arc({0.5, 0, 100}, 1, 1), &direction, &radius,
                                          &length, &deflection));
  EXPECT_EQ(1, direction);
  EXPECT_DOUBLE_EQ(200, radius);
  EXPECT_DOUBLE_EQ(100, length);
  EXPECT_DOUBLE_EQ(0.5, deflection);
  ASSERT_EQ(1, alignment_GetArcParameters(eAlignmentArcRadiusLength, Arc({50, 400}, 2, 0), &direction, &radius, &length,
                                          &deflection));
  EXPECT_EQ(0, direction);
  // 400 / 50 = 8 rad is more than a full turn, so the reported deflection is about 1.717.
  EXPECT_NEAR(8 - 2 * kPi, deflection, 1e-12);  // 8 rad wrapped into one turn
  ASSERT_EQ(1, alignment_GetArcParameters(eAlignmentArcRadiusDeflection, Arc({100, kHalfPi}, 2, 1), &direction, &radius,
                                          &length, &deflection));
  EXPECT_DOUBLE_EQ(50 * kPi, length);

  // A quarter circle of 100 m from (0, 0) heading north, at station 10, halfway along: the centre
  // lies east of the start for a right-hand arc and west for a left-hand one.
  for (int hand : {1, 0}) {
    ALIGNMENT_RECORD arc = Arc({100, kHalfPi}, 2, hand);
    // These start values are set by hand because no validation runs here to chain them.
    arc.r[3] = 0;   // start azimuth
    arc.r[4] = 10;  // start station
    arc.r[5] = 0;
    arc.r[6] = 0;
    arc.r[7] = 5;
    double azimuth, station, point[3];
    // The arc is 50 * pi long, so this distance turns it by 45 degrees: north 70.71, and 29.29 to
    // the side of the turn.
    ASSERT_EQ(1, alignment_PointOnElement(eAlignmentArcRadiusDeflection, arc, 25 * kPi, &azimuth, &station, point));
    const double side = hand == 1 ? 1 : -1;
    EXPECT_NEAR(100 * std::sqrt(0.5), point[0], 1e-9) << hand;
    EXPECT_NEAR(side * (100 - 100 * std::sqrt(0.5)), point[1], 1e-9) << hand;
    EXPECT_EQ(5, point[2]);
    // Both sides are normalised, as the left-hand azimuth of -pi / 4 may be reported a full turn
    // away.
    EXPECT_NEAR(NormaliseAngle(side * kPi / 4), NormaliseAngle(azimuth), 1e-12) << hand;
    EXPECT_NEAR(10 + 25 * kPi, station, 1e-9);
  }
}
