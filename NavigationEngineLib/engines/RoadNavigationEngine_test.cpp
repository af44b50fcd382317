/*
 * Drives the road engine through its public calls on small roads written as text, and checks
 * results against values worked out by hand from a straight, evenly rising road. Most tests load a
 * road until the engine reports itself loaded, take a location handle from it and query points
 * through that handle, so one handle often carries its last position from query to query. Results
 * also depend on engine state set earlier in a test, namely the selected string, the side slope
 * choice, the layer and the guidance point, so the order of calls within a test matters. Failures
 * are read from captured trace lines as well as from return values. The last test feeds elements
 * straight to the roading wrapper, without an engine or a file.
 */
#include "NavigationEngineLib/engines/RoadNavigationEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/guidance/SectionDesignEntities.h"
#include "NavigationEngineLib/guidance/StationingAndOffset.h"
#include "NavigationEngineLib/road/Alignment.h"
#include "NavigationEngineLib/road/RoadingEngineWrapper.h"
#include "NavigationEngineLib/testing/SDR33Writer.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"

namespace {

using W = CSDR33Writer;

// A road heading north from (E 5000, N 5000) for 300 m, rising 1 m per 100 m, with 3.5 m lanes
// falling at 2 % to the left and right edges and side slopes beyond them.
std::string Road(const std::string& leftName = "L|edge", const std::string& rightName = "R|edge") {
  // Station equals north minus 5000 and the profile is 100 + station / 100, so north 5100 is
  // station 100 at elevation 101. The expected values in the tests rest on these numbers; changing
  // the road here means reworking them.
  W file;
  file.Header()
      .RoadHeader("R1")
      .Start(0, 0, 5000, 5000)
      .Straight(0, 300)
      .VerticalStart(0, 100)
      .VerticalPoint(300, 103)
      .TemplateHeader("LEFT")
      .ElementByGrade(W::Grade(-2), 3.5, 0, '0', '0', leftName)
      .SideSlopeDitch(W::Grade(50), W::Grade(50), 0)
      .TemplateHeader("RIGHT")
      .ElementByGrade(W::Grade(-2), 3.5, 0, '0', '0', rightName)
      .SideSlopeDitch(W::Grade(50), W::Grade(50), 0)
      .Apply(0, "LEFT", "RIGHT");
  return file.Text();
}

// Gives each test a fresh engine of its own. A loaded engine refuses another load, so a test that
// needs a second road builds a further engine and passes it to Load.
class RoadEngineTest : public host::testing::CTempRootTest {
 protected:
  // The number of ContinueLoading calls the load took, 0 on failure.
  int Load(CRoadNavigationEngine& engine, const std::string& text) {
    // The file written under the temporary root is the one the engine opens by the path with the
    // leading backslash.
    WriteHost("road.rdx", text);
    if (engine.LoadDesign("\\road.rdx") != 0) return 0;
    // The bound turns a load that never finishes into a failed test instead of a hang.
    for (int calls = 1; calls < 10000; ++calls) {
      // True means only that nothing has failed: it comes back while stations are still being
      // generated as well as at the end. The loaded flag tells the two apart, and is therefore
      // read after each successful call.
      if (!engine.ContinueLoading()) return 0;
      if (engine.m_bLoaded) return calls;
    }
    return 0;
  }
  // The set keeps the address of the point, not a copy. A temporary passed here lasts only to the
  // end of the full expression, so the result must be used within the same statement unless the
  // point is a named variable.
  static CBladePointSet Focus(const C3DCoord& point, CDesignLocationHandle* handle) {
    CBladePointSet blade;
    blade.m_nFocus = 2;
    // All three entries are the same point and handle, so the expected offset is that of this
    // point whichever entry is read.
    blade.m_pPoints[0] = blade.m_pPoints[1] = blade.m_pPoints[2] = &point;
    blade.m_pHandles[0] = blade.m_pHandles[1] = blade.m_pHandles[2] = handle;
    return blade;
  }
  // Feature line chords stay within 0.01 m of their curve, and a point that lost the alignment
  // must move more than 5 m before the whole alignment is searched again.
  CRoadNavigationEngine m_engine{"Master Alignment", 0.01, 5};
};

}  // namespace

// Expected heights are the profile minus 2 % of the distance from the alignment: 3 m left at
// station 200 gives 102 - 0.06 = 101.94. Past the edge the lane has fallen 0.07, and the 50 % side
// slope adds or takes 0.5 over the next metre.
TEST_F(RoadEngineTest, ElevationsFollowTheProfileAndTheTemplate) {
  ASSERT_GT(Load(m_engine, Road()), 0);
  EXPECT_TRUE(m_engine.CarriesOwnAlignment());
  EXPECT_TRUE(m_engine.IsDesignLoaded());
  const auto handle = m_engine.CreateLocationHandle();
  // A new engine has side slopes off, which would give the cut beyond the edge; the fill case
  // below needs them on.
  m_engine.SetSideSlope(true);
  const struct {
    const char* name;
    double east, north, elevation;
  } cases[] = {
      {"on the alignment", 5000, 5100, 101},
      {"2 m right", 5002, 5100, 101 - 0.04},
      {"3 m left", 4997, 5200, 102 - 0.06},
      {"1 m past the right edge, on the fill slope", 5004.5, 5100, 101 - 0.07 - 0.5},
      {"50001 m away", 5000 + 50001, 5100, kNoValue},
  };
  // The cases share one handle, so each starts from the position the one before left in it. The
  // last lies 1 m beyond the 50000 m limit.
  for (const auto& c : cases) {
    const double z = m_engine.GetDesignElevation({c.east, c.north, 0}, handle.get());
    // The missing value is a marker, not a computed height, so it is compared exactly and without
    // a tolerance.
    if (c.elevation == kNoValue)
      EXPECT_EQ(z, kNoValue) << c.name;
    else
      EXPECT_NEAR(z, c.elevation, 1e-9) << c.name;
  }
  // A point without a height gets no design elevation, even on the alignment itself. Stationing
  // does accept such a point.
  EXPECT_EQ(m_engine.GetDesignElevation({5000, 5100, kNoValue}, handle.get()), kNoValue);
  // Without side slopes a point past the edge takes the cut.
  m_engine.SetSideSlope(false);
  // The same point gave 100.43 on the fill; on the cut the slope rises instead, 100.93 + 0.5 =
  // 101.43.
  EXPECT_NEAR(m_engine.GetDesignElevation({5004.5, 5100, 0}, handle.get()), 101 - 0.07 + 0.5, 1e-9);
  EXPECT_NEAR(m_engine.GetDesignAzimuth({5001, 5150, 0}, handle.get()), 0, 1e-12);
  C3DCoord start;
  ASSERT_TRUE(m_engine.GetReferencePoint(start));
  EXPECT_NEAR(start.x, 5000, 1e-9);
  EXPECT_NEAR(start.y, 5000, 1e-9);
  EXPECT_NEAR(start.z, 100, 1e-9);
}

TEST_F(RoadEngineTest, StationingAndStringOffsets) {
  ASSERT_GT(Load(m_engine, Road()), 0);
  const auto handle = m_engine.CreateLocationHandle();
  // The height is left undefined on purpose, as station and offset need only the plan position.
  // The point id, 4, comes back as the kind.
  const auto station = m_engine.GetStationingAndOffset({5002, 5050, kNoValue}, handle.get(), 4);
  ASSERT_NE(station, nullptr);
  EXPECT_EQ(station->m_nKind, 4);
  EXPECT_NEAR(station->m_dStation, 50, 1e-9);
  EXPECT_NEAR(station->m_dOffset, 2, 1e-9);
  EXPECT_NEAR(station->m_dThird, 0, 1e-12);
  // Off the road the answer is a null pointer, not an object filled with missing values, so
  // callers must test it before reading.
  EXPECT_EQ(m_engine.GetStationingAndOffset({5000 + 50001, 5050, 0}, handle.get(), 4), nullptr);

  const C3DCoord point{5002, 5050, 0};
  double azimuth = kNoValue;
  EXPECT_TRUE(m_engine.HasHorizontalGuidanceLine());  // string 0, the alignment, from the start
  // The result is the point's offset minus the string's, positive when the point is right of the
  // string: 2 - 0 here, 2 - 3.5 = -1.5 for the right edge and 2 + 3.5 = 5.5 for the left.
  EXPECT_NEAR(m_engine.GetHorizontalOffset(Focus(point, handle.get()), azimuth), 2, 1e-9);
  EXPECT_NEAR(azimuth, 0, 1e-12);
  m_engine.SelectGuidanceString(1);  // the right edge, 3.5 m out
  EXPECT_NEAR(m_engine.GetHorizontalOffset(Focus(point, handle.get()), azimuth), -1.5, 1e-9);
  m_engine.SelectGuidanceString(-1);
  EXPECT_NEAR(m_engine.GetHorizontalOffset(Focus(point, handle.get()), azimuth), 5.5, 1e-9);
  // The offset line strings exist only once a layer has been created, so selecting one before that
  // yields no value even though the point is on the road.
  m_engine.SelectGuidanceString(1000);  // no offset distance set
  EXPECT_EQ(m_engine.GetHorizontalOffset(Focus(point, handle.get()), azimuth), kNoValue);
  m_engine.SelectGuidanceString(0);
  EXPECT_EQ(m_engine.GetHorizontalOffset(Focus({5000 + 50001, 5050, 0}, handle.get()), azimuth), kNoValue);
  m_engine.SelectGuidanceString(0x7FFFFFFE);
  EXPECT_FALSE(m_engine.HasHorizontalGuidanceLine());
  EXPECT_EQ(m_engine.GetHorizontalOffset(Focus(point, handle.get()), azimuth), kNoValue);

  CTraceCapture capture;
  CRoadNavigationEngine unloaded("Master Alignment", 0.01, 5);
  // The handle may be null here because no design is loaded; the engine gives the missing value
  // and leaves a warning in the trace.
  EXPECT_EQ(unloaded.GetHorizontalOffset(Focus(point, nullptr), azimuth), kNoValue);
  EXPECT_TRUE(capture.Contains("WARNING - Road Navigation Engine: Horizontal correction when no design loaded."));
}

TEST_F(RoadEngineTest, StringNamesAndTemplateMode) {
  ASSERT_GT(Load(m_engine, Road("LC|kerb", "C|crown")), 0);
  EXPECT_EQ(m_engine.GetRoadTemplateMode(), 2);
  CRoadNavigationEngine sides("Master Alignment", 0.01, 5);
  ASSERT_GT(Load(sides, Road()), 0);
  EXPECT_EQ(sides.GetRoadTemplateMode(), 1);

  const auto handle = m_engine.CreateLocationHandle();
  CSectionDesignEntities section;
  // The centre is moved from the given point onto the alignment, from east 5001 to 5000. Distances
  // along the section are therefore offsets from the alignment, and the left edge falls at -3.5.
  m_engine.BuildCrossSection(section, {5001, 5100, 0}, handle.get(), 20);
  EXPECT_EQ(section.m_nKind, 1);
  EXPECT_TRUE(section.m_bFacingDesign);
  EXPECT_NEAR(section.m_dDirection, kHalfPi, 1e-12);  // square to the alignment
  EXPECT_NEAR(section.m_Centre.x, 5000, 1e-9);
  EXPECT_NEAR(section.m_Centre.y, 5100, 1e-9);
  ASSERT_EQ(section.m_Polylines.size(), 1u);
  const CSectionPolyline& cut = section.m_Polylines[0];
  ASSERT_EQ(cut.m_vecPoints.size(), 3u);
  EXPECT_EQ(cut.m_vecPoints[0].m_strLabel, "kerb");
  EXPECT_NEAR(cut.m_vecPoints[0].m_dAlong, -3.5, 1e-9);
  EXPECT_NEAR(cut.m_vecPoints[0].m_dHeight, 101 - 0.07, 1e-9);
  EXPECT_EQ(cut.m_vecPoints[1].m_strLabel, "Master Alignment");
  EXPECT_EQ(cut.m_vecPoints[1].m_nIdentifier, 0);
  EXPECT_EQ(cut.m_vecPoints[2].m_strLabel, "crown");
  EXPECT_EQ(cut.m_vecPoints[2].m_nIdentifier, 1);
  // A cut and a fill ray beyond each edge.
  EXPECT_EQ(cut.m_vecRays.size(), 4u);

  // Off the road the section stays without polylines and direction, which a caller has to expect.
  CSectionDesignEntities off;
  m_engine.BuildCrossSection(off, {5000 + 50001, 5100, 0}, handle.get(), 20);
  EXPECT_TRUE(off.m_Polylines.empty());
  EXPECT_EQ(off.m_dDirection, kNoValue);
}

// The side prefix before a name's first "|" sets the template mode, the string classified last
// deciding between side and centre strings; every name is shown without that prefix.
TEST_F(RoadEngineTest, TheStringClassifiedLastDecidesTheTemplateMode) {
  // In the first two rows both names classify and the right one, coming last, wins: "C" then "R"
  // ends at 1, "R" then "RC" at 2. Mode 0 means that no name classified.
  const struct {
    const char* left;
    const char* right;
    int mode;
    const char* leftShown;
    const char* rightShown;
  } cases[] = {
      {"C|crown", "R|edge", 1, "crown", "edge"},
      {"R|edge", "RC|kerb", 2, "edge", "kerb"},
      {"X|ditch", "lc|kerb", 0, "ditch", "kerb"},  // unknown and lower-case prefixes classify nothing
      {"LC", "kerb|top|of", 0, "LC", "top|of"},    // no "|", or only the first one counts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.left) + " " + c.right);
    CRoadNavigationEngine engine("Master Alignment", 0.01, 5);
    ASSERT_GT(Load(engine, Road(c.left, c.right)), 0);
    EXPECT_EQ(engine.GetRoadTemplateMode(), c.mode);
    const auto handle = engine.CreateLocationHandle();
    CSectionDesignEntities section;
    engine.BuildCrossSection(section, {5001, 5100, 0}, handle.get(), 20);
    ASSERT_EQ(section.m_Polylines.size(), 1u);
    const CSectionPolyline& cut = section.m_Polylines[0];
    ASSERT_EQ(cut.m_vecPoints.size(), 3u);
    // Index 1 is the alignment's own point, so the template's two strings are the outer entries.
    EXPECT_EQ(cut.m_vecPoints[0].m_strLabel, c.leftShown);
    EXPECT_EQ(cut.m_vecPoints[2].m_strLabel, c.rightShown);
  }
}

TEST_F(RoadEngineTest, PlanViewIsGivenOnce) {
  const int calls = Load(m_engine, Road());
  ASSERT_GT(calls, 0);
  std::shared_ptr<CPlanViewDesignEntities> entities;
  // Starts as true so that the check below proves the call itself clears it.
  bool failed = true;
  m_engine.CreatePlanViewEntities(entities, failed);
  EXPECT_FALSE(failed);
  ASSERT_NE(entities, nullptr);
  EXPECT_EQ(entities->GetKind(), 0);
  ASSERT_EQ(entities->GetCount(), 3u);  // the left edge, the alignment and the right edge
  for (size_t i = 0; i < entities->GetCount(); ++i) {
    const CPlanViewPolyline& line = entities->GetPolyline(i);
    EXPECT_GE(line.m_vecPoints.size(), 2u);
    EXPECT_EQ(line.m_anAttributes[1], 0);
    EXPECT_EQ(line.m_anAttributes[2], 1);
    // Lines are picked by their string id rather than by position. The alignment's line must reach
    // the road's far end, station 300 at elevation 103.
    if (line.m_anAttributes[0] == 0) {
      EXPECT_NEAR(line.m_vecPoints.front().x, 5000, 1e-9);
      EXPECT_NEAR(line.m_vecPoints.back().y, 5300, 1e-9);
      EXPECT_NEAR(line.m_vecPoints.back().z, 103, 1e-9);
    }
  }
  // The lines are handed over by the first call. A second one resets the pointer to null without
  // reporting failure, so null together with no failure means nothing new to draw.
  m_engine.CreatePlanViewEntities(entities, failed);
  EXPECT_EQ(entities, nullptr);
  EXPECT_FALSE(failed);
}

// The handle is first used after its engine is destroyed, so its first full search runs entirely
// on the road it shares ownership of. With a plain pointer to the road this would read freed
// memory.
TEST_F(RoadEngineTest, HandlesKeepTheRoadAfterTheEngineGoes) {
  std::shared_ptr<CDesignLocationHandle> handle;
  {
    CRoadNavigationEngine engine("Master Alignment", 0.01, 5);
    ASSERT_GT(Load(engine, Road()), 0);
    handle = engine.CreateLocationHandle();
  }
  // The engine returns the base type, while Locate and the station belong to the road's own
  // handle.
  auto* road = dynamic_cast<CRoadDesignLocationHandle*>(handle.get());
  ASSERT_NE(road, nullptr);
  EXPECT_TRUE(road->Locate(5001, 5020));
  EXPECT_NEAR(road->m_dStation, 20, 1e-9);
}

TEST_F(RoadEngineTest, FilesThatDoNotLoadSaySo) {
  CTraceCapture capture;
  CRoadNavigationEngine missing("Master Alignment", 0.01, 5);
  EXPECT_EQ(missing.LoadDesign("\\missing.rdx"), 1);
  EXPECT_TRUE(capture.Contains("ERROR - Road Navigation Engine: Can't load file - \\missing.rdx"));
  // After a failed LoadDesign there is nothing to continue, and the call says so by returning
  // false.
  EXPECT_FALSE(missing.ContinueLoading());
  CRoadNavigationEngine noVertical("Master Alignment", 0.01, 5);
  W file;
  file.Header().RoadHeader("R1").Start(0, 0, 5000, 5000).Straight(0, 300);
  // Load gives 0 whichever stage fails, so the trace is what shows the reason: the wrapper names
  // the missing vertical elements, and the engine adds the path.
  EXPECT_EQ(Load(noVertical, file.Text()), 0);
  EXPECT_TRUE(capture.Contains("ERROR - Roading Engine: Insufficient vertical elements"));
  EXPECT_TRUE(capture.Contains("ERROR - Road Navigation Engine: Can't load file - \\road.rdx"));
  ASSERT_GT(Load(m_engine, Road()), 0);
  // The same file has just loaded, so the refusal comes from the engine already holding a design,
  // not from the file.
  EXPECT_EQ(m_engine.LoadDesign("\\road.rdx"), 1);
}

TEST_F(RoadEngineTest, DesignPointsAheadAndBesideBySideRule) {
  ASSERT_GT(Load(m_engine, Road()), 0);
  const auto handle = m_engine.CreateLocationHandle();
  const C3DCoord point{5001, 5100, 0};
  // Left and right are sides of the road, not of the machine, so turning round swaps the side for
  // the same flag. Across the road the direction of the heading decides differently: west with the
  // flag set goes right, where the same flag along the road goes left.
  const struct {
    const char* name;
    double heading;
    bool side;
    double besideEast;  // 2 m to the right is 5003, to the left 4999
  } cases[] = {
      {"along the road, side flag set: left", 0, true, 4999},
      {"along the road, side flag clear: right", 0, false, 5003},
      {"against the road, side flag set: right", kPi, true, 5003},
      {"across to the east: left", kHalfPi, false, 4999},
      {"across to the west: right", 3 * kHalfPi, true, 5003},
  };
  for (const auto& c : cases) {
    C3DCoord ahead, beside;
    // Both points start from the given point at 1 m right. The one ahead keeps that offset, and
    // its 0.02 of profile rise cancels the 0.02 of crossfall. The one beside lies 2 m across:
    // offset 3 gives 100.94, offset -1 gives 100.98.
    ASSERT_EQ(m_engine.GetDesignPointsAround(point, handle.get(), c.heading, ahead, beside, 2, c.side), 1) << c.name;
    EXPECT_NEAR(ahead.x, 5001, 1e-9) << c.name;
    EXPECT_NEAR(ahead.y, 5102, 1e-9) << c.name;
    EXPECT_NEAR(ahead.z, 101 - 0.02 + 0.02, 1e-9) << c.name;  // 1 m right of the alignment, 2 m on
    EXPECT_NEAR(beside.x, c.besideEast, 1e-9) << c.name;
    EXPECT_NEAR(beside.y, 5100, 1e-9) << c.name;
    EXPECT_NEAR(beside.z, 101 - 0.02 * std::fabs(c.besideEast - 5000), 1e-9) << c.name;
  }
  C3DCoord ahead, beside;
  // Without a heading no side can be chosen and the result is 0, yet the point ahead is still
  // filled in. A result of 0 does not mean that both points are missing.
  EXPECT_EQ(m_engine.GetDesignPointsAround(point, handle.get(), kNoValue, ahead, beside, 2, true), 0);
  EXPECT_NEAR(ahead.y, 5102, 1e-9);  // the point ahead stays
  EXPECT_EQ(beside.x, kNoValue);
  EXPECT_EQ(m_engine.GetDesignPointsAround({5000 + 50001, 5100, 0}, handle.get(), 0, ahead, beside, 2, true), 0);
  // The earlier call left a value here, so this shows that an off-road point clears the output
  // instead of leaving it stale.
  EXPECT_EQ(ahead.x, kNoValue);
}

TEST_F(RoadEngineTest, LayerOffsetLinesBecomeFeaturesAndStrings) {
  ASSERT_GT(Load(m_engine, Road()), 0);
  // Distance 0 means no layer. The result is an empty set marked as a replacement, not a null
  // pointer.
  const auto none = m_engine.CreateFeatureEntities(0, 0);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->GetKind(), 1);
  EXPECT_TRUE(none->IsReplace());
  EXPECT_EQ(none->GetCount(), 0u);

  const auto handle = m_engine.CreateLocationHandle();
  // Besides returning the lines, this call changes the engine: elevations and strings 1000 and
  // 1001 follow the layer from here on.
  const auto layer = m_engine.CreateFeatureEntities(-0.3, 50);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->GetKind(), 1);
  std::vector<int32_t> ids;
  for (size_t i = 0; i < layer->GetCount(); ++i) ids.push_back(layer->GetPolyline(i).m_anAttributes[0]);
  // Sorted so that the check does not depend on the order in which the two lines are created.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int32_t>{1000, 1001}));
  // The design is now the layer: with L and R strings, the line 0.3 m below the two edges.
  EXPECT_NEAR(m_engine.GetDesignElevation({5001, 5100, 0}, handle.get()), 101 - 0.07 - 0.3, 1e-9);
  // The section keeps the design's strings and carries the layer's edges beside them.
  CSectionDesignEntities section;
  m_engine.BuildCrossSection(section, {5001, 5100, 0}, handle.get(), 20);
  ASSERT_EQ(section.m_Polylines.size(), 1u);
  EXPECT_NEAR(section.m_Polylines[0].m_vecPoints[0].m_dHeight, 101 - 0.07, 1e-9);
  ASSERT_TRUE(section.m_pSelectedPoints.has_value());
  ASSERT_EQ(section.m_pSelectedPoints->size(), 2u);
  EXPECT_EQ((*section.m_pSelectedPoints)[0].m_nIdentifier, 1000);
  EXPECT_NEAR((*section.m_pSelectedPoints)[1].m_dHeight, 101 - 0.07 - 0.3, 1e-9);
  m_engine.SelectGuidanceString(1001);
  double azimuth = kNoValue;
  const double offset = m_engine.GetHorizontalOffset(Focus({5001, 5100, 0}, handle.get()), azimuth);
  ASSERT_NE(offset, kNoValue);
  // Only a bound is checked: an edge at exactly 3.5 gives -2.5, and one further out gives a more
  // negative offset.
  EXPECT_LE(offset, 1 - 3.5 + 1e-9);  // the layer's right edge lies at or beyond the lane's
}

TEST_F(RoadEngineTest, SectionGeometryAtTheGuidancePoint) {
  ASSERT_GT(Load(m_engine, Road()), 0);
  CRoadSectionGeometry geometry;
  std::vector<double> breaks;
  // Without a guidance point nothing is known.
  m_engine.GetRoadSectionGeometry(geometry, {4999, 5100, 0}, {5003, 5100, 0}, 1, breaks, true);
  // The guidance point has to be set before this call; until then the values stay missing and no
  // breaks are added.
  EXPECT_EQ(geometry.m_adValues[0], kNoValue);
  EXPECT_TRUE(breaks.empty());

  // A 4 m blade square across the road, the focus 1 m from its left tip at 1 m right of the
  // alignment, 0.2 m above the lanes.
  m_engine.SetGuidancePoint({5001, 5100, 101 - 0.02 + 0.2});
  m_engine.GetRoadSectionGeometry(geometry, {5000, 5100, 0}, {5004, 5100, 0}, 1, breaks, true);
  EXPECT_NEAR(geometry.m_adValues[0], -1, 1e-9);
  EXPECT_NEAR(geometry.m_adValues[1], 3, 1e-9);
  // Only the size of the width is fixed here. Its sign carries the blade's direction across the
  // road, and the break offsets below are multiplied by that same sign.
  EXPECT_NEAR(std::fabs(geometry.m_adValues[2]), 4, 1e-9);
  // The layer 0.2 m up meets its edges at the L and R strings: -3.5 and 3.5 from the alignment.
  EXPECT_NEAR(geometry.m_adValues[3], -4.5, 1e-9);
  EXPECT_NEAR(geometry.m_adValues[4], 2.5, 1e-9);
  // The left edge, the right edge and the alignment, relative to the guidance point.
  ASSERT_EQ(breaks.size(), 3u);
  const double sign = geometry.m_adValues[2] < 0 ? -1 : 1;
  EXPECT_NEAR(breaks[0], -4.5 * sign, 1e-9);
  EXPECT_NEAR(breaks[1], 2.5 * sign, 1e-9);
  EXPECT_NEAR(breaks[2], -1 * sign, 1e-9);
  // The layer's edges guide as strings 2000 and 2001.
  m_engine.SelectGuidanceString(2001);
  const auto handle = m_engine.CreateLocationHandle();
  double azimuth = kNoValue;
  // These strings come from the call above with lifts set, so that call must precede this query.
  // The point at 2 m right is measured against the layer's right edge at 3.5.
  EXPECT_NEAR(m_engine.GetHorizontalOffset(Focus({5002, 5100, 0}, handle.get()), azimuth), 2 - 3.5, 1e-9);
}

TEST(RoadingEngineWrapperBuild, AnUndefinedVerticalEndIsOneErrorLine) {
  CTraceCapture capture;
  CRoadingEngineWrapper wrapper;
  ASSERT_TRUE(wrapper.CreateRoad("road.rdx"));
  ALIGNMENT_RECORD record;
  // Each element starts from a fresh record, so no slot of the previous one carries over into
  // slots the list leaves out. The list must not be longer than the record's slot array, as the
  // copy does not check it.
  const auto add = [&](int32_t type, std::initializer_list<double> slots) {
    record = ALIGNMENT_RECORD{};
    std::copy(slots.begin(), slots.end(), record.r);
    return wrapper.AddElement(type, record);
  };
  ASSERT_TRUE(add(eAlignmentHorizontalStart, {0, 0, 5000, 5000}));
  // The record takes length before azimuth, the reverse of the writer's Straight, which is given
  // azimuth first.
  ASSERT_TRUE(add(eAlignmentStraight, {100, 0}));  // length, azimuth
  ASSERT_TRUE(add(eAlignmentVerticalStart, {0, 100}));
  // Adding an element with an undefined station succeeds; only Validate, which looks at the
  // alignment as a whole, rejects it.
  ASSERT_TRUE(add(eAlignmentVerticalPoint, {kNoValue, 101}));
  EXPECT_FALSE(wrapper.Validate());
  const auto lines = capture.Matching("Roading Engine: ");
  // Exactly one line is required, so a further message about the same element would fail the test.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("ERROR - Roading Engine: Vertical end point not defined; Vertical start element at 0"),
            std::string::npos)
      << lines[0];
}
