/*
 * Runs the three plane design engines end to end: each test writes a small design file into a
 * temporary root, loads it through the engine and compares the answers with values worked out by
 * hand. The fixture's helpers assemble the file's lines, so a test states only the numbers that
 * matter to it. Most dual slope tests share one plane, with its origin at E 2000, N 1000, Z 50 and
 * the mainfall to the east, so north is its left side and south its right. The expected grades
 * near the top must agree with the angles in that plane's lines.
 */
#include "NavigationEngineLib/engines/PlaneDesignNavigationEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/guidance/SectionDesignEntities.h"
#include "NavigationEngineLib/guidance/StationingAndOffset.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"

namespace {

constexpr double kDegree = kPi / 180;
// The tangents of the angles that Slope writes: 2 degrees mainfall, -1 left and 3 right, or about
// 0.0349, -0.0175 and 0.0524 per metre.
const double kMainfall = std::tan(2 * kDegree);
const double kLeft = std::tan(-1 * kDegree);
const double kRight = std::tan(3 * kDegree);

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Northing and easting lines of a rectangle's corners, with the count first.
std::vector<std::string> Rectangle(double minE, double minN, double maxE, double maxN) {
  std::vector<std::string> lines = {"4"};
  for (auto [e, n] : {std::pair{minE, minN}, {maxE, minN}, {maxE, maxN}, {minE, maxN}}) {
    // Northing goes before easting, the reverse of the x, y order in the coordinates the tests
    // pass to the engines.
    lines.push_back(std::to_string(n));
    lines.push_back(std::to_string(e));
  }
  return lines;
}

class PlaneEngineTest : public host::testing::CTempRootTest {
 protected:
  // Writes the design (header of version 2, then the lines) and loads it into the engine.
  int Load(CNavigationEngine& engine, const std::string& keyword, std::vector<std::string> lines) {
    // The header has to come first, with the keyword for the design type last in it, directly
    // before the values of that type.
    lines.insert(lines.begin(), {"Quenrix Surface Design", "V02.00", "Test", keyword});
    WriteHost("design.yvq", Lines(lines));
    const int result = engine.LoadDesign("\\design.yvq");
    // Loading is closed only after success, so an engine that refused a design can be given
    // another one.
    if (result == 0) engine.ContinueLoading();
    return result;
  }
  std::vector<std::string> Level(double z, const std::vector<std::string>& boundary) {
    // The elevation comes first, then the boundary with its count; {"0"} as the boundary means
    // there is none.
    std::vector<std::string> lines = {std::to_string(z)};
    lines.insert(lines.end(), boundary.begin(), boundary.end());
    return lines;
  }
  // Origin (E 2000, N 1000, Z 50), mainfall to the east at 2 degrees, left -1, right 3.
  std::vector<std::string> Slope(const std::vector<std::string>& boundary) {
    // Northing, easting and elevation of the origin, then the azimuth and the mainfall, left and
    // right angles in degrees.
    std::vector<std::string> lines = {"1000", "2000", "50", "90", "2", "-1", "3"};
    lines.insert(lines.end(), boundary.begin(), boundary.end());
    return lines;
  }
  // The set keeps the address of the argument. A temporary passed in lives only to the end of the
  // full expression, so the result must be used inside the same call and not stored. All three
  // entries hold the same point, so it is the focus point whichever entry is selected.
  static CBladePointSet Focus(const C3DCoord& point) {
    CBladePointSet blade;
    blade.m_nFocus = 2;
    blade.m_pPoints[0] = blade.m_pPoints[1] = blade.m_pPoints[2] = &point;
    return blade;
  }

  CDesignLocationHandle m_handle;
};

// A section with its direction in radians clockwise from north. The centre has to repeat the one
// given to BuildCrossSection, because the dual slope engine reads the centre height from m_Centre.
struct CSection : CSectionDesignEntities {
  CSection(double direction, double x, double y) {
    m_dDirection = direction;
    m_Centre = {x, y, 0};
  }
};

}  // namespace

TEST_F(PlaneEngineTest, ConstantElevationAnswersInsideItsBoundaryOnly) {
  CConstantElevationNavigationEngine engine;
  ASSERT_EQ(Load(engine, "CONSTANT ELEVATION", Level(100.25, Rectangle(0, 0, 10, 10))), 0);
  EXPECT_TRUE(engine.m_bLoaded);
  EXPECT_FALSE(engine.HasHorizontalGuidanceLine());
  // This point and the next lie a millionth of a metre inside and outside the eastern edge.
  EXPECT_EQ(engine.GetDesignElevation({9.999999, 5, 0}, &m_handle), 100.25);
  EXPECT_EQ(engine.GetDesignElevation({10.000001, 5, 0}, &m_handle), kNoValue);
  EXPECT_EQ(engine.GetDesignElevation({5, -0.000001, 0}, &m_handle), kNoValue);
  // A missing z alone is enough to refuse the elevation; the next check does the same with the
  // literal value.
  EXPECT_EQ(engine.GetDesignElevation({5, 5, kNoValue}, &m_handle), kNoValue);
  EXPECT_EQ(engine.GetDesignElevation({5, 5, 1e308}, &m_handle), kNoValue);
  C3DCoord reference;
  ASSERT_TRUE(engine.GetReferencePoint(reference));
  // The first corner written is (0, 0); the height comes from the design.
  EXPECT_EQ(reference, (C3DCoord{0, 0, 100.25}));
  // A second load is refused, as is a design of another type.
  EXPECT_EQ(engine.LoadDesign("\\design.yvq"), 1);
  CConstantElevationNavigationEngine other;
  // The earlier refusal came from the loaded flag. This engine has not loaded anything, so these
  // two are refused for their type.
  EXPECT_EQ(Load(other, "DUAL SLOPE 1", Slope({"0"})), 1);
  EXPECT_EQ(Load(other, "EMPTY DESIGN", {"0"}), 1);
}

TEST_F(PlaneEngineTest, PlanViewDrawsTheClosedBoundary) {
  CConstantElevationNavigationEngine engine;
  ASSERT_EQ(Load(engine, "CONSTANT ELEVATION", Level(1, Rectangle(0, 0, 10, 20))), 0);
  std::shared_ptr<CPlanViewDesignEntities> entities;
  // Preset to true, to show that a successful call clears it.
  bool failed = true;
  engine.CreatePlanViewEntities(entities, failed);
  EXPECT_FALSE(failed);
  ASSERT_NE(entities, nullptr);
  EXPECT_EQ(entities->GetKind(), 0);
  ASSERT_EQ(entities->GetCount(), 1u);
  const CPlanViewPolyline& boundary = entities->GetPolyline(0);
  // Four corners and the first one again, all with z 0 and not the design's elevation.
  const std::vector<C3DCoord> expected = {{0, 0, 0}, {10, 0, 0}, {10, 20, 0}, {0, 20, 0}, {0, 0, 0}};
  EXPECT_EQ(boundary.m_vecPoints, expected);
  EXPECT_EQ(boundary.m_anAttributes[0], 0x7FFFFFFE);
  EXPECT_EQ(boundary.m_anAttributes[1], 2);
  EXPECT_EQ(boundary.m_anAttributes[2], 1);

  // Without a boundary the plane and empty designs draw nothing.
  CConstantElevationNavigationEngine open;
  // The file lists only two vertices, which do not make a boundary; the elevation is therefore
  // given even a thousand kilometres away.
  ASSERT_EQ(Load(open, "CONSTANT ELEVATION", Level(1, {"2", "0", "0", "1", "1"})), 0);
  // entities still holds the set from the first engine, so the null below proves that the call
  // dropped it.
  open.CreatePlanViewEntities(entities, failed);
  EXPECT_EQ(entities, nullptr);
  EXPECT_FALSE(failed);
  EXPECT_EQ(open.GetDesignElevation({1e6, -1e6, 0}, &m_handle), 1);
  CEmptyDesignNavigationEngine empty;
  ASSERT_EQ(Load(empty, "EMPTY DESIGN", {"0"}), 0);
  empty.CreatePlanViewEntities(entities, failed);
  EXPECT_EQ(entities, nullptr);
}

TEST_F(PlaneEngineTest, EmptyDesignHasOnlyItsBoundary) {
  CEmptyDesignNavigationEngine engine;
  ASSERT_EQ(Load(engine, "EMPTY DESIGN", Rectangle(5, 6, 10, 10)), 0);
  EXPECT_EQ(engine.GetDesignElevation({7, 7, 0}, &m_handle), kNoValue);
  C3DCoord reference;
  ASSERT_TRUE(engine.GetReferencePoint(reference));
  // The first corner of the rectangle, easting 5 and northing 6, without a height because the
  // design has no surface.
  EXPECT_EQ(reference, (C3DCoord{5, 6, kNoValue}));
  std::shared_ptr<CPlanViewDesignEntities> entities;
  bool failed = true;
  engine.CreatePlanViewEntities(entities, failed);
  ASSERT_NE(entities, nullptr);
  EXPECT_EQ(entities->GetPolyline(0).m_vecPoints.size(), 5u);
  // The centre is inside the boundary, so the missing polyline is due to the engine type and not
  // to the position.
  CSection section(0, 7, 7);
  engine.BuildCrossSection(section, {7, 7, 0}, &m_handle, 10);
  EXPECT_TRUE(section.m_Polylines.empty());
}

TEST_F(PlaneEngineTest, ConstantElevationSectionRaysEndAtTheBoundary) {
  CConstantElevationNavigationEngine engine;
  ASSERT_EQ(Load(engine, "CONSTANT ELEVATION", Level(100, Rectangle(0, 0, 10, 10))), 0);
  const struct {
    const char* name;
    double x, halfWidth;
    std::vector<std::pair<double, double>> rays;  // angle, length
  } cases[] = {
      {"both sides reach the boundary", 4, 20, {{kPi, -4}, {0, 6}}},
      {"the half width ends inside", 4, 3, {{kPi, kNoValue}, {0, kNoValue}}},
      {"on the eastern edge: no right ray", 10, 20, {{kPi, -10}}},
  };
  // The centre is at x, 5 in a square of 10 m and the section runs east. From x = 4 the edges are
  // 6 m to the right and 4 m to the left; a half width of 3 stops at x = 1 and 7 and meets
  // neither. At x = 10 the right reach is 0, which drops that ray.
  for (const auto& c : cases) {
    CSection section(kHalfPi, c.x, 5);  // across the design towards the east
    engine.BuildCrossSection(section, {c.x, 5, 0}, &m_handle, c.halfWidth);
    EXPECT_EQ(section.m_nKind, 1) << c.name;
    ASSERT_EQ(section.m_Polylines.size(), 1u) << c.name;
    const CSectionPolyline& polyline = section.m_Polylines[0];
    ASSERT_EQ(polyline.m_vecPoints.size(), 1u);
    EXPECT_EQ(polyline.m_vecPoints[0].m_dAlong, 0);
    EXPECT_EQ(polyline.m_vecPoints[0].m_dHeight, 100);
    EXPECT_EQ(polyline.m_vecPoints[0].m_nIdentifier, 0x7FFFFFFF);
    EXPECT_EQ(polyline.m_vecPoints[0].m_nColour, 18);
    // Fatal on purpose: the loop below indexes the rays by the expected count.
    ASSERT_EQ(polyline.m_vecRays.size(), c.rays.size()) << c.name;
    for (size_t i = 0; i < c.rays.size(); ++i) {
      EXPECT_EQ(polyline.m_vecRays[i].m_dAngle, c.rays[i].first) << c.name;
      // Also works for rays without end, since the difference of two equal 1e308 values is 0.
      EXPECT_NEAR(polyline.m_vecRays[i].m_dLength, c.rays[i].second, 1e-9) << c.name;
      EXPECT_EQ(polyline.m_vecRays[i].m_dStartElevation, 100);
    }
  }
  CSection outside(kHalfPi, 11, 5);
  engine.BuildCrossSection(outside, {11, 5, 0}, &m_handle, 20);
  EXPECT_TRUE(outside.m_Polylines.empty());
  // The kind is still 0 because the engine returns before it writes to the section.
  EXPECT_EQ(outside.m_nKind, 0);
}

TEST_F(PlaneEngineTest, DualSlopePlaneAndItsReach) {
  CDualSlopeNavigationEngine engine("Master Alignment");
  ASSERT_EQ(Load(engine, "DUAL SLOPE 1", Slope({"0"})), 0);
  // The three points cover the line itself, its left and its right side: 50 + 0.349 = 50.349, then
  // 5 m north 50.349 - 0.087 = 50.262, and 10 m back and 4 m south 50 - 0.349 + 0.210 = 49.860.
  EXPECT_NEAR(engine.GetDesignElevation({2010, 1000, 0}, &m_handle), 50 + 10 * kMainfall, 1e-12);
  EXPECT_NEAR(engine.GetDesignElevation({2010, 1005, 0}, &m_handle), 50 + 10 * kMainfall + 5 * kLeft, 1e-12);
  EXPECT_NEAR(engine.GetDesignElevation({1990, 996, 0}, &m_handle), 50 - 10 * kMainfall + 4 * kRight, 1e-12);
  // One metre short of the 50000 m reach and then one metre past it, east and south of the origin.
  EXPECT_NE(engine.GetDesignElevation({2000 + 49999, 1000, 0}, &m_handle), kNoValue);
  EXPECT_EQ(engine.GetDesignElevation({2000 + 50001, 1000, 0}, &m_handle), kNoValue);
  EXPECT_EQ(engine.GetDesignElevation({2000, 1000 - 50001, 0}, &m_handle), kNoValue);
  EXPECT_EQ(engine.GetDesignElevation({2010, 1000, kNoValue}, &m_handle), kNoValue);
  // Asked at a point far from the origin, as the azimuth is the same everywhere.
  EXPECT_NEAR(engine.GetDesignAzimuth({0, 0, 0}, &m_handle), kHalfPi, 1e-15);
  C3DCoord reference;
  ASSERT_TRUE(engine.GetReferencePoint(reference));
  EXPECT_EQ(reference, (C3DCoord{2000, 1000, 50}));

  // The point has no z, which refuses an elevation but not a station. It lies 10 m east and 5 m
  // south of the origin, so the station is 10 and the offset, to the right, 5.
  const auto station = engine.GetStationingAndOffset({2010, 995, kNoValue}, &m_handle, 3);
  ASSERT_NE(station, nullptr);
  EXPECT_EQ(station->m_nKind, 3);
  EXPECT_NEAR(station->m_dStation, 10, 1e-9);
  EXPECT_NEAR(station->m_dOffset, 5, 1e-9);
  EXPECT_EQ(engine.GetStationingAndOffset({2000 + 50001, 1000, 0}, &m_handle, 3), nullptr);

  // Inside a boundary only.
  CDualSlopeNavigationEngine bounded("Master Alignment");
  ASSERT_EQ(Load(bounded, "DUAL SLOPE 1", Slope(Rectangle(1990, 990, 2030, 1010))), 0);
  EXPECT_NE(bounded.GetDesignElevation({2029, 1009, 0}, &m_handle), kNoValue);
  // 2031 is 1 m past the eastern edge but well within reach, so the boundary alone refuses it.
  EXPECT_EQ(bounded.GetDesignElevation({2031, 1009, 0}, &m_handle), kNoValue);
}

TEST_F(PlaneEngineTest, GuidanceStringsSwitchHorizontalCorrection) {
  CDualSlopeNavigationEngine engine("Master Alignment");
  ASSERT_EQ(Load(engine, "DUAL SLOPE 1", Slope({"0"})), 0);
  const C3DCoord point{2010, 995, 0};
  double azimuth = kNoValue;
  {
    CTraceCapture capture;
    // Correction is off to begin with. Choosing a no-string id twice must leave it off, which a
    // plain toggle on every call would not do on the first one.
    engine.SelectGuidanceString(0x7FFFFFFE);
    engine.SelectGuidanceString(0x7FFFFFFE);
    EXPECT_FALSE(engine.HasHorizontalGuidanceLine());
    EXPECT_EQ(engine.GetHorizontalOffset(Focus(point), azimuth), kNoValue);
    EXPECT_TRUE(capture.Contains("WARNING - DualSlope Navigation Engine: Horizontal correction turned off"));
    // The caller's azimuth is left alone when no offset is given.
    EXPECT_EQ(azimuth, kNoValue);
  }
  // Two ordinary ids in a row: the first switches correction on and the second must not switch it
  // off again.
  engine.SelectGuidanceString(5);
  engine.SelectGuidanceString(7);
  EXPECT_TRUE(engine.HasHorizontalGuidanceLine());
  EXPECT_NEAR(engine.GetHorizontalOffset(Focus(point), azimuth), 5, 1e-9);  // right of the mainfall
  EXPECT_NEAR(azimuth, kHalfPi, 1e-15);
  // 3 m north of an eastward mainfall is on its left, hence the negative sign.
  EXPECT_NEAR(engine.GetHorizontalOffset(Focus({1990, 1003, 0}), azimuth), -3, 1e-9);
  {
    CTraceCapture capture;
    // Out of reach there is no offset either, and nothing is traced.
    EXPECT_EQ(engine.GetHorizontalOffset(Focus({2000 + 50001, 1000, 0}), azimuth), kNoValue);
    EXPECT_TRUE(capture.Lines().empty());
  }
  // The other no-string id also switches off; the toggle after it returns the new state, on.
  engine.SelectGuidanceString(0x7FFFFFFF);
  EXPECT_FALSE(engine.HasHorizontalGuidanceLine());
  EXPECT_TRUE(engine.ToggleHorizontalCorrection());
}

TEST_F(PlaneEngineTest, MainfallLineIsClippedByTheBoundaryOrReachesTheSecondPoint) {
  std::shared_ptr<CPlanViewDesignEntities> entities;
  bool failed = true;
  CDualSlopeNavigationEngine clipped("Master Alignment");
  ASSERT_EQ(Load(clipped, "DUAL SLOPE 1", Slope(Rectangle(1990, 990, 2030, 1010))), 0);
  clipped.CreatePlanViewEntities(entities, failed);
  ASSERT_NE(entities, nullptr);
  // The boundary is polyline 0 and the mainfall line polyline 1.
  ASSERT_EQ(entities->GetCount(), 2u);
  EXPECT_EQ(entities->GetPolyline(0).m_anAttributes[0], 0x7FFFFFFE);
  const CPlanViewPolyline& line = entities->GetPolyline(1);
  ASSERT_EQ(line.m_vecPoints.size(), 2u);
  // The line runs east; the end with the greater northing (by rounding, the eastern) comes last.
  EXPECT_NEAR(line.m_vecPoints[0].x, 1990, 1e-9);
  EXPECT_NEAR(line.m_vecPoints[1].x, 2030, 1e-9);
  EXPECT_NEAR(line.m_vecPoints[0].y, 1000, 1e-9);
  EXPECT_NEAR(line.m_vecPoints[1].z, kHalfPi, 1e-15);  // the azimuth rides as z
  EXPECT_EQ(line.m_anAttributes[0], 0);
  EXPECT_EQ(line.m_anAttributes[1], 0);
  EXPECT_EQ(line.m_anAttributes[2], 1);

  // Unclipped, 2000 m each way; the second point 3000 m out widens the box to reach it.
  CDualSlopeNavigationEngine open("Master Alignment");
  // Given by two points: the origin (0, 0, 10) and a second point at 3000, 3000 with height 20,
  // then the two cross angles and a vertex count of 0. The mainfall runs at 45 degrees.
  ASSERT_EQ(Load(open, "DUAL SLOPE 2", {"0", "0", "10", "3000", "3000", "20", "1", "1", "0"}), 0);
  open.CreatePlanViewEntities(entities, failed);
  ASSERT_NE(entities, nullptr);
  ASSERT_EQ(entities->GetCount(), 1u);
  // Each half of the default line has parts of 2000 * sin 45 degrees = 1414.2 m. The south-west
  // end keeps them, while the other end is moved out to the second point.
  const double r = 2000 / std::sqrt(2.0);
  const CPlanViewPolyline& reaching = entities->GetPolyline(0);
  EXPECT_NEAR(reaching.m_vecPoints[0].x, -r, 1e-9);
  EXPECT_NEAR(reaching.m_vecPoints[0].y, -r, 1e-9);
  EXPECT_NEAR(reaching.m_vecPoints[1].x, 3000, 1e-9);
  EXPECT_NEAR(reaching.m_vecPoints[1].y, 3000, 1e-9);

  // A diagonal line crossing a box corner to corner keeps the two first crossings.
  CDualSlopeNavigationEngine diagonal("Master Alignment");
  // Azimuth 135 degrees through the centre of a box reaching 20 m east and west but only 10 m
  // north and south. The line leaves through the northern and southern sides, at (-10, 10) and
  // (10, -10).
  ASSERT_EQ(Load(diagonal, "DUAL SLOPE 1",
                 {"0", "0", "10", "135", "1", "1", "1", "4", "-10", "-20", "-10", "20", "10", "20", "10", "-20"}),
            0);
  diagonal.CreatePlanViewEntities(entities, failed);
  ASSERT_EQ(entities->GetCount(), 2u);
  const CPlanViewPolyline& cut = entities->GetPolyline(1);
  EXPECT_NEAR(cut.m_vecPoints[0].x, 10, 1e-9);  // south-east end first
  EXPECT_NEAR(cut.m_vecPoints[0].y, -10, 1e-9);
  EXPECT_NEAR(cut.m_vecPoints[1].x, -10, 1e-9);
  EXPECT_NEAR(cut.m_vecPoints[1].y, 10, 1e-9);
}

TEST_F(PlaneEngineTest, DualSlopeSectionsMeetTheMainfallLine) {
  CDualSlopeNavigationEngine engine("Master Alignment");
  ASSERT_EQ(Load(engine, "DUAL SLOPE 1", Slope({"0"})), 0);
  // The expected elevation by distance along the mainfall and across it, positive to the right,
  // written out separately from the engine's own formula.
  const auto plane = [](double along, double across) {
    return 50 + along * kMainfall + std::fabs(across) * (across < 0 ? kLeft : kRight);
  };
  // Northwards across the mainfall from 5 m south of it: P, then the crossing 5 m on.
  CSection across(0, 2010, 995);
  engine.BuildCrossSection(across, {2010, 995, 0}, &m_handle, 20);
  EXPECT_EQ(across.m_nKind, 1);
  ASSERT_EQ(across.m_Polylines.size(), 1u);
  const CSectionPolyline& cut = across.m_Polylines[0];
  ASSERT_EQ(cut.m_vecPoints.size(), 2u);
  EXPECT_EQ(cut.m_vecPoints[0].m_dAlong, 0);
  // 10 m along and 5 m to the right: 50 + 0.349 + 0.262 = 50.611. At the crossing the cross grade
  // drops out and 50.349 remains.
  EXPECT_NEAR(cut.m_vecPoints[0].m_dHeight, plane(10, 5), 1e-12);
  EXPECT_NEAR(cut.m_vecPoints[1].m_dAlong, 5, 1e-9);
  EXPECT_NEAR(cut.m_vecPoints[1].m_dHeight, plane(10, 0), 1e-12);
  EXPECT_EQ(cut.m_vecPoints[1].m_strLabel, "Master Alignment");
  ASSERT_EQ(cut.m_vecRays.size(), 2u);
  // Going south from the origin is the right side of the mainfall, going north its left.
  EXPECT_NEAR(cut.m_vecRays[0].m_dAngle, kPi - std::atan(kRight), 1e-12);
  // The left ray starts at the centre and the right ray at the crossing 5 m on, the two outermost
  // points.
  EXPECT_EQ(cut.m_vecRays[0].m_dStart, 0);
  EXPECT_NEAR(cut.m_vecRays[1].m_dAngle, std::atan(kLeft), 1e-12);
  EXPECT_NEAR(cut.m_vecRays[1].m_dStart, 5, 1e-9);
  EXPECT_EQ(cut.m_vecRays[1].m_dLength, kNoValue);

  // Northwards from north of the line: the crossing comes first, at a negative offset.
  CSection back(0, 2010, 1004);
  engine.BuildCrossSection(back, {2010, 1004, 0}, &m_handle, 20);
  ASSERT_EQ(back.m_Polylines[0].m_vecPoints.size(), 2u);
  // The mainfall line is 4 m behind a centre at northing 1004, so the order of the two points is
  // reversed compared with the section above.
  EXPECT_NEAR(back.m_Polylines[0].m_vecPoints[0].m_dAlong, -4, 1e-9);
  EXPECT_EQ(back.m_Polylines[0].m_vecPoints[1].m_dAlong, 0);

  // Along the mainfall there is no crossing: one point, and P's side sets one slope each way.
  CSection along(kHalfPi, 2010, 995);
  // Section and mainfall both point east, so the sine of the angle between them is about 0 and no
  // crossing is computed.
  engine.BuildCrossSection(along, {2010, 995, 0}, &m_handle, 20);
  const CSectionPolyline& parallel = along.m_Polylines[0];
  ASSERT_EQ(parallel.m_vecPoints.size(), 1u);
  ASSERT_EQ(parallel.m_vecRays.size(), 2u);
  EXPECT_NEAR(parallel.m_vecRays[1].m_dAngle, std::atan(kMainfall), 1e-12);
  // The plane rises 2 degrees to the right and so falls 2 degrees to the left, which turns the
  // left ray to pi + 2 degrees.
  EXPECT_NEAR(parallel.m_vecRays[0].m_dAngle, kPi + std::atan(kMainfall), 1e-12);

  CSection far(0, 2000 + 50001, 1000);
  // The centre is 1 m beyond the reach, so the engine leaves the section without a polyline.
  engine.BuildCrossSection(far, {2000 + 50001, 1000, 0}, &m_handle, 20);
  EXPECT_TRUE(far.m_Polylines.empty());
}
