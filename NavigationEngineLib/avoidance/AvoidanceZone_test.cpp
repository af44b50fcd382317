#include "NavigationEngineLib/avoidance/AvoidanceZone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "NavigationEngineLib/avoidance/AvoidanceZoneEntities.h"
#include "NavigationEngineLib/entities/LineEntity.h"
#include "NavigationEngineLib/entities/LineworkEntityFactory.h"
#include "NavigationEngineLib/entities/PolygonEntity.h"
#include "NavigationEngineLib/testing/DeviceContextArtist.h"
#include "NavigationEngineLib/testing/HeadlessDrawing.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/position/MachinePosition.h"
#include "host/testing/ScreenReference.h"
#include "host/testing/ScreenSize.h"

namespace {

const CIntegerRect kEverywhere = CIntegerRect::FromCentre({0, 0}, 2147483647);

// Metres to integer units.
int32_t U(double metres) { return static_cast<int32_t>(std::lround(metres * 10000)); }

CPolygonEntity* Square(double x0, double y0, double size) {
  auto* polygon = static_cast<CPolygonEntity*>(CreateLineworkEntity(eLineworkPolygon, 0, false));
  for (auto [x, y] : {std::pair{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}, {x0, y0}})
    polygon->AddPoint({U(x), U(y)});
  polygon->UpdateExtent();
  polygon->SetColour(2);
  polygon->SetFillColour(CAvoidanceZoneEntity_2DPolygon::kFillColour);
  return polygon;
}

CGraphicalEntity* Segment(double x0, double y0, double z0, double x1, double y1, double z1, bool elevations = true) {
  CGraphicalEntity* line =
      CreateLineworkEntity(eLineworkLine, kLineworkHasIdentifier | (elevations ? kLineworkHasElevations : 0), false);
  static_cast<CLineEntity*>(line)->SetEnds({U(x0), U(y0)}, {U(x1), U(y1)});
  if (elevations) *line->GetElevations() = {U(z0), U(z1)};
  line->UpdateExtent();
  line->SetColour(5);
  line->SetLineWidth(1);
  return line;
}

// A blade from (x, y - 1) to (x, y + 1) at height z, heading north.
CMachinePosition At(double x, double y, double z = 0) {
  CMachinePosition position(0);
  position.LeftPosition = {x, y - 1, z};
  position.RightPosition = {x, y + 1, z};
  position.MachOrientation = 0;
  return position;
}

// The 10 m square at the origin as zone 1 of the set, which owns it from then on.
CAvoidanceZoneEntity_2DPolygon* AddSquareZone(CAvoidanceZoneEntities& set) {
  CPolygonEntity* square = Square(0, 0, 10);
  auto* zone = new CAvoidanceZoneEntity_2DPolygon(1, square, set.GetIntegerSpace());
  CGraphicalEntity::Release(square);
  set.AddZone(zone);
  return zone;
}

// A zone whose distance the test sets before each update.
class CScriptedZone : public CAvoidanceZoneEntity {
 public:
  CScriptedZone() : CAvoidanceZoneEntity(1) { m_extent.Set(0, 0, 10, 10); }
  void UpdateDistance(const CMachinePosition&, const CIntegerRect&) override {
    SetMeasure(m_dNext, 0, C3DCoord{0, 0, 0});
  }
  int GetZoneKind() const override { return ePolygon; }
  CIntegerRect GetExtent() const override { return m_extent; }
  void Draw(const CIntegerRect&, CForegroundArtist&, CDC*) override {}
  double m_dNext = kAvoidanceNoValue;
  CIntegerRect m_extent;
};

class AvoidanceZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAvoidanceDistanceSource([] { return CAvoidanceDistances{5, 1}; });
  }
  void TearDown() override { SetAvoidanceDistanceSource(nullptr); }
};

}  // namespace

TEST_F(AvoidanceZoneTest, PolygonStatesWithHysteresisBothWays) {
  CAvoidanceZoneEntities set(CIntegerSpace(), 0);
  auto* zone = AddSquareZone(set);
  // Approaching the west edge from far away, then leaving again; the blade's nearest point is d
  // from the edge (x = -d), negative inside.
  const struct {
    double d;
    int state;
  } steps[] = {{30, 0}, {16.5, 0}, {15.5, 0}, {14.9, 1}, {6.0, 1}, {5.1, 1}, {4.9, 2},  {0.5, 2},  {-0.5, 4},
               {-3, 4}, {0.5, 3},  {0.99, 3}, {1.5, 2},  {5.5, 2}, {6.5, 1}, {15.5, 1}, {16.5, 0}, {20, 0}};
  for (const auto& step : steps) {
    zone->UpdateState(At(-step.d, 5), kEverywhere);
    EXPECT_EQ(zone->GetState(), step.state) << step.d;
    EXPECT_NEAR(zone->GetDistance(), step.d, 1.5e-4) << step.d;  // the point taken to 0.1 mm
  }
  EXPECT_DOUBLE_EQ(zone->GetWarningDistance(), 5);
  EXPECT_EQ(zone->GetPreviousState(), 0);
  // Outside at the west edge the zone lies to the east of a machine heading north: bearing pi/2.
  zone->UpdateState(At(-2, 5), kEverywhere);
  EXPECT_NEAR(zone->GetBearing(), kPi / 2, 1e-9);
  EXPECT_NEAR(zone->GetNearestPoint().x, -2, 1e-9);

  // A window that misses the zone clears it at once.
  zone->UpdateState(At(-0.5, 5), kEverywhere);
  zone->UpdateState(At(-0.5, 5), CIntegerRect::FromCentre({U(500), U(500)}, U(1)));
  EXPECT_EQ(zone->GetState(), 0);
  EXPECT_EQ(zone->GetDistance(), kAvoidanceNoValue);
}

// Every band's edges, from every state that can lead into it (W 5 m, B 1 m).
TEST_F(AvoidanceZoneTest, EachBandKeepsItsStateOnlyWithinTheBuffer) {
  const struct {
    int previous;
    double distance;
    int expected;
  } cases[] = {
      {4, kAvoidanceNoValue, 0},
      {0, -0.01, 4},
      {0, 0, 2},
      {3, 0, 3},
      {4, 0.99, 3},
      {4, 1.0, 2},
      {2, 0.5, 2},
      {1, 4.99, 2},
      {2, 5.99, 2},
      {2, 6.0, 1},
      {3, 5.5, 1},
      {4, 5.0, 1},
      {0, 14.99, 1},
      {1, 15.99, 1},
      {1, 16.0, 0},
      {2, 15.5, 0},
      {0, 15.0, 0},
  };
  // Distances that walk a fresh zone into each state.
  const std::vector<double> into[] = {{20}, {10}, {10, 3}, {-1, 0.5}, {-1}};
  const CMachinePosition position(0);
  for (const auto& c : cases) {
    CScriptedZone zone;
    for (double d : into[c.previous]) {
      zone.m_dNext = d;
      zone.UpdateState(position, kEverywhere);
    }
    ASSERT_EQ(zone.GetState(), c.previous);
    zone.m_dNext = c.distance;
    zone.UpdateState(position, kEverywhere);
    EXPECT_EQ(zone.GetState(), c.expected) << "from " << c.previous << " at " << c.distance;
  }
}

// A position that jumps (a GNSS gap) takes the state of where it lands; the buffer holds only the
// state the zone was already in.
TEST_F(AvoidanceZoneTest, JumpsLandInTheStateOfTheirDistance) {
  CAvoidanceZoneEntities set(CIntegerSpace(), 0);
  auto* zone = AddSquareZone(set);
  const struct {
    double from, to;
    int state;
  } jumps[] = {
      {30, -1, 4},   // straight inside
      {-1, 8, 1},    // from inside to beyond the warning distance
      {-1, 0.5, 3},  // from inside to within the buffer
      {0.5, 7, 1},   // a warning at the edge, then out past warning and buffer
      {30, 0.5, 2},  // from clear into the buffer of the edge: a warning, not "just left"
      {14.9, 3, 2},
  };
  for (const auto& jump : jumps) {
    zone->ResetState();
    zone->UpdateState(At(-jump.from, 5), kEverywhere);
    zone->UpdateState(At(-jump.to, 5), kEverywhere);
    EXPECT_EQ(zone->GetState(), jump.state) << jump.from << " -> " << jump.to;
  }
}

TEST_F(AvoidanceZoneTest, MemoryTestModeFixesTheDistancesAndSettingsReloadOtherwise) {
  CAvoidanceZoneEntities test(CIntegerSpace(), 0, true);
  CPolygonEntity* square = Square(0, 0, 10);
  auto* zone = new CAvoidanceZoneEntity_2DPolygon(1, square, test.GetIntegerSpace());
  test.AddZone(zone);
  zone->UpdateState(At(-19, 5), kEverywhere);
  EXPECT_EQ(zone->GetState(), 2);
  EXPECT_DOUBLE_EQ(zone->GetWarningDistance(), 20);
  EXPECT_DOUBLE_EQ(zone->GetBufferDistance(), 1);

  CAvoidanceZoneEntities normal(CIntegerSpace(), 0);
  auto* other = new CAvoidanceZoneEntity_2DPolygon(2, square, normal.GetIntegerSpace());
  CGraphicalEntity::Release(square);
  normal.AddZone(other);
  other->UpdateState(At(-19, 5), kEverywhere);
  EXPECT_EQ(other->GetState(), 0);
  SetAvoidanceDistanceSource([] { return CAvoidanceDistances{25, 2}; });
  normal.ReloadDistances();
  other->UpdateState(At(-19, 5), kEverywhere);
  EXPECT_EQ(other->GetState(), 2);
  EXPECT_DOUBLE_EQ(other->GetBufferDistance(), 2);
}

TEST(AvoidanceGeometryTest, ClosestPointsAgreeWithDenseSampling) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(-10, 10);
  const auto point = [&] { return C3DCoord{coordinate(random), coordinate(random), coordinate(random)}; };
  for (int trial = 0; trial < 200; ++trial) {
    C3DCoord a0 = point(), a1 = point(), b0 = point(), b1 = point();
    if (trial % 10 == 0) b1 = {b0.x + (a1.x - a0.x), b0.y + (a1.y - a0.y), b0.z + (a1.z - a0.z)};  // parallel
    if (trial % 17 == 0) a1 = a0;                                                                  // a point
    const CSegmentPointPair pair = ClosestPoints(a0, a1, b0, b1);
    const double found = Distance(pair.m_first, pair.m_second);
    double sampled = 1e308;
    constexpr int kSteps = 300;
    for (int i = 0; i <= kSteps; ++i)
      for (int j = 0; j <= kSteps; ++j) {
        const double s = double(i) / kSteps, t = double(j) / kSteps;
        const C3DCoord p = a0 + (a1 - a0) * s, q = b0 + (b1 - b0) * t;
        sampled = std::min(sampled, Distance(p, q));
      }
    EXPECT_LE(found, sampled + 1e-9) << trial;
    EXPECT_NEAR(found, sampled, 0.1) << trial;  // the grid's step is under 0.07 m
  }
  EXPECT_NEAR(GetPairBearing({{0, 0, 0}, {1, 1, 5}}), kPi / 4, 1e-12);
  EXPECT_NEAR(GetPairBearing({{0, 0, 0}, {-1, 0, 0}}), 3 * kPi / 2, 1e-12);
  EXPECT_EQ(GetPairBearing({{1, 1, 0}, {1, 1, 3}}), kAvoidanceNoValue);
  EXPECT_EQ(GetPairBearing(CSegmentPointPair{}), kAvoidanceNoValue);
}

TEST_F(AvoidanceZoneTest, LineZonesMeasureTheirRadiusFromTheNearestSegment) {
  CAvoidanceZoneEntities set(CIntegerSpace(), 0);
  auto* zone = new CAvoidanceZoneEntity_UndergroundServices3DLine(3, set.GetIntegerSpace(), 0.5);
  set.AddZone(zone);
  CGraphicalEntity* flat = Segment(0, 0, 0, 0, 0, 0, false);
  EXPECT_FALSE(zone->AddSegment(flat));  // no elevations
  CGraphicalEntity::Release(flat);
  // A pipe along x at y = 10, 2 m below the blade; eight segments, so the tree is searched.
  for (int i = 0; i < 8; ++i) {
    CGraphicalEntity* segment = Segment(i * 5, 10, -2, i * 5 + 5, 10, -2);
    EXPECT_TRUE(zone->AddSegment(segment));
    EXPECT_EQ(segment->GetID(), 3);
    CGraphicalEntity::Release(segment);
  }
  EXPECT_EQ(zone->GetExtent().top, U(9.5));  // widened by the radius
  zone->UpdateState(At(12, 10, 0), kEverywhere);
  EXPECT_NEAR(zone->GetDistance(), 1.5, 1e-9);
  EXPECT_EQ(zone->GetState(), 2);
  EXPECT_NEAR(zone->GetNearestPoint().y, 10, 1e-9);
  zone->UpdateState(At(12, 10, -2.2), kEverywhere);
  EXPECT_NEAR(zone->GetDistance(), -0.3, 1e-9);
  EXPECT_EQ(zone->GetState(), 4);
  // The pipe 3 m north and 4 m down of the blade's north end: 5 m; bearing north.
  zone->UpdateState(At(12, 6, 2), kEverywhere);
  EXPECT_NEAR(zone->GetDistance(), 5 - 0.5, 1e-9);
  EXPECT_NEAR(zone->GetBearing(), 0, 1e-9);
  // Only segments near the machine's window are measured.
  zone->UpdateState(At(12, 10, 0), CIntegerRect::FromCentre({U(100), U(10)}, U(1)));
  EXPECT_EQ(zone->GetState(), 0);
}

TEST_F(AvoidanceZoneTest, MovingToAnotherIntegerSpaceKeepsWorldPositions) {
  CAvoidanceZoneEntities set(CIntegerSpace(1000, 2000), 0);
  EXPECT_TRUE(set.MoveToIntegerSpace(CIntegerSpace(1000, 2000)));
  CAvoidanceZoneEntities empty(CIntegerSpace(), 0);
  EXPECT_TRUE(empty.MoveToIntegerSpace(CIntegerSpace(5, 6)));
  EXPECT_EQ(empty.GetIntegerSpace().GetOriginX(), 5);

  auto* polygon = AddSquareZone(set);  // world (1000..1010, 2000..2010)
  auto* line = new CAvoidanceZoneEntity_UndergroundServices3DLine(2, set.GetIntegerSpace(), 0.5);
  set.AddZone(line);
  CGraphicalEntity* pipe = Segment(20, 0, -1, 20, 10, -1);  // world x 1020
  line->AddSegment(pipe);
  CGraphicalEntity::Release(pipe);
  const auto measure = [&](const CIntegerSpace& space) {
    // World (1015, 2005), as the set's space sees it.
    const CIntegerPoint p = space.WorldToInteger(1015, 2005);
    polygon->UpdateState(At(1015, 2005), CIntegerRect::FromCentre(p, U(50)));
    line->UpdateState(At(1015, 2005, 0), CIntegerRect::FromCentre(p, U(50)));
    return std::pair{polygon->GetDistance(), line->GetDistance()};
  };
  const auto before = measure(set.GetIntegerSpace());
  EXPECT_NEAR(before.first, 5, 1e-9);
  EXPECT_NEAR(before.second, std::hypot(5.0, 1.0) - 0.5, 1e-9);

  ASSERT_TRUE(set.MoveToIntegerSpace(CIntegerSpace(1100, 1900)));
  EXPECT_EQ(set.GetIntegerSpace().GetOriginX(), 1100);
  const auto after = measure(set.GetIntegerSpace());
  EXPECT_NEAR(after.first, before.first, 1e-9);
  EXPECT_NEAR(after.second, before.second, 1e-9);
  EXPECT_EQ(set.GetZonesExtent().left, U(-100));  // moved with the zones
  // The windows follow the shift: the zones are still found where they now are.
  std::unique_ptr<CSpatialIterator<CAvoidanceZoneEntity>> it(
      set.QueryZones(CIntegerRect::FromCentre(set.GetIntegerSpace().WorldToInteger(1005, 2005), U(1))));
  CAvoidanceZoneEntity* found = nullptr;
  ASSERT_TRUE(it->Next(found));
  EXPECT_EQ(found, polygon);

  // A space too far away to hold the zones refuses and changes nothing.
  EXPECT_FALSE(set.MoveToIntegerSpace(CIntegerSpace(500000, 1900)));
  EXPECT_EQ(set.GetIntegerSpace().GetOriginX(), 1100);
  set.ClearZones();
  EXPECT_EQ(set.GetZoneCount(), 0u);
  EXPECT_EQ(set.GetIntegerSpace().GetOriginX(), 0);
}

TEST_F(AvoidanceZoneTest, ClearAndWarningZonesDrawnHeadlessMatchTheReference) {
  constexpr int kWidth = 200, kHeight = 120;
  constexpr int32_t kUnitsPerPixel = 1000;  // 0.1 m a pixel
  host::testing::CScreenSizeForTest screenSize(kWidth, kHeight);
  CAvoidanceZoneEntities set(CIntegerSpace(), 0);
  // Two polygons and two pipes (radius 0.4 m: 7 pixels wide), one of each in state 0 and one in 3.
  CPolygonEntity* a = Square(1, -11, 6);
  CPolygonEntity* b = Square(11, -11, 6);
  auto* clearPolygon = new CAvoidanceZoneEntity_2DPolygon(1, a, set.GetIntegerSpace());
  auto* warnPolygon = new CAvoidanceZoneEntity_2DPolygon(2, b, set.GetIntegerSpace());
  CGraphicalEntity::Release(a);
  CGraphicalEntity::Release(b);
  auto* clearPipe = new CAvoidanceZoneEntity_UndergroundServices3DLine(3, set.GetIntegerSpace(), 0.4);
  auto* warnPipe = new CAvoidanceZoneEntity_UndergroundServices3DLine(4, set.GetIntegerSpace(), 0.4);
  for (auto [zone, y] : {std::pair{clearPipe, -8.0}, {warnPipe, -4.0}}) {
    CGraphicalEntity* s1 = Segment(2, y, -1, 10, y, -1);
    CGraphicalEntity* s2 = Segment(10, y, -1, 18, y + 2, -1);
    zone->AddSegment(s1);
    zone->AddSegment(s2);
    CGraphicalEntity::Release(s1);
    CGraphicalEntity::Release(s2);
  }
  for (auto* zone : std::initializer_list<CAvoidanceZoneEntity*>{clearPolygon, warnPolygon, clearPipe, warnPipe})
    set.AddZone(zone);
  // Into state 3: inside, then just outside.
  for (CAvoidanceZoneEntity* zone :
       {static_cast<CAvoidanceZoneEntity*>(warnPolygon), static_cast<CAvoidanceZoneEntity*>(warnPipe)}) {
    const CIntegerRect extent = zone->GetExtent();
    const double cx = (extent.left / 2 + extent.right / 2) * 1e-4;
    if (zone == warnPolygon) {
      zone->UpdateState(At(14, -8), kEverywhere);
      zone->UpdateState(At(10.5, -8), kEverywhere);
    } else {
      zone->UpdateState(At(cx, -4, -1), kEverywhere);
      zone->UpdateState(At(cx, -4, -0.1), kEverywhere);
    }
    EXPECT_EQ(zone->GetState(), 3);
  }

  DrawHeadless(kWidth, kHeight, [&](CDC& dc) {
    CDeviceContextArtist artist(kUnitsPerPixel, {0, 0});  // the view's top left at world (0, 0)
    set.Render(CIntegerRect::FromCorners({0, -kHeight * kUnitsPerPixel}, {kWidth * kUnitsPerPixel, 0}), artist, &dc);
    artist.Finish(&dc);
  });
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/avoidance/zones.png");
}

TEST(AvoidanceGeometryTest, ThePolygonOutlineIsAClosedGuidableLineWithItsClosingSegment) {
  auto* open = static_cast<CPolygonEntity*>(CreateLineworkEntity(eLineworkPolygon, 0, false));
  for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}, {0, 10}}) open->AddPoint({U(x), U(y)});  // not closed
  open->UpdateExtent();
  const CGuidableAvoidancePolygon outline(*open, CIntegerSpace());
  CGraphicalEntity::Release(open);
  EXPECT_TRUE(outline.IsValid());
  EXPECT_TRUE(outline.IsClosed());
  EXPECT_EQ(outline.GetUserValue(), CGuidableAvoidancePolygon::kUserValue);
  EXPECT_EQ(outline.GetElementCount(), 5);  // the start point and four segments
  double direction = 0;
  // The closing edge runs south along x = 0.
  EXPECT_NEAR(outline.GetDistance(-2, 5, &direction), 2, 1e-9);
  EXPECT_NEAR(direction, kPi, 1e-9);
  EXPECT_NEAR(outline.GetDistance(5, 4, &direction), -4, 1e-9);
  EXPECT_NEAR(direction, kPi / 2, 1e-9);                                     // the south edge runs east
  EXPECT_EQ(outline.GetDistance(500000, 0, &direction), kAvoidanceNoValue);  // outside the integer space
}
