/*
 * Builds small roads, runs the feature generator over them and compares the sampled lines with
 * positions and counts worked out by hand. FeatureRoad carries the common path: a test adds
 * elements, templates and applications, validates the road, calls Generate, and then reads lines
 * by vertex number through Line and Points. Validation comes before Generate in these tests. The
 * lists live in the fixture, so the lines stay readable until the road object goes out of scope.
 * The cases cover sample spacing, extra samples at applications, vertices that appear or vanish,
 * world limits, degenerate tolerances and layer mode.
 */
#include "NavigationEngineLib/road/AlignmentFeatureLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "NavigationEngineLib/road/AlignmentVertical.h"
#include "NavigationEngineLib/road/RoadingEngineWrapper.h"
#include "NavigationEngineLib/testing/TestRoad.h"
#include "SharedLib/numeric/Numeric.h"

namespace {

// A road with a level vertical alignment up to station 5000; each test adds its horizontal
// elements, templates and applications.
class FeatureRoad : public CTestRoad {
 public:
  // The expected values below rest on where this road begins: station 0 at north 5000, east 5000,
  // elevation 100, heading north. On a straight, a sample's station is therefore its north less
  // 5000, and a right-hand offset adds to east.
  FeatureRoad() : CTestRoad(5000) {}
  ~FeatureRoad() { alignment_FreeFeatureLines(&m_lists); }
  void ArcRight(double radius, double length) {
    ALIGNMENT_RECORD record;
    record.r[0] = radius;
    record.r[1] = length;
    // A nonzero integer in slot 2 is read back by alignment_GetArcParameters as direction 1, a
    // right-hand arc; 0 would turn it left.
    alignment_SetSlotInts(record, 2, 1, 0);
    EXPECT_TRUE(m_wrapper.AddElement(eAlignmentArcRadiusLength, record));
  }
  // Runs the generator to the end a few stations a call; false when it failed.
  bool Generate(double tolerance, double worldMax = 15000000, double worldMin = -1000000) {
    FEATURE_GENERATOR* generator = nullptr;
    if (!alignment_CreateFeatureGenerator(m_wrapper.GetRoad(), tolerance, worldMax, worldMin, &m_lists, &generator))
      return false;
    int done = 0;
    // Seven stations a call makes longer lines resume across calls, as the 37-point arc does. The
    // call limit turns a generator that never finishes into a failed expectation instead of an
    // endless loop. No free is needed after the loop ends with done set or on failure, because the
    // generator has been freed by then.
    for (int call = 0; call < 100000 && done == 0; ++call) {
      if (!alignment_GenerateFeatures(generator, &done, 7)) return false;
    }
    EXPECT_EQ(1, done);
    // Line searches the finished list alone, so lines still active at the road's end must be moved
    // there first.
    alignment_FinishFeatureLines(&m_lists);
    return done == 1;
  }
  const FEATURE_LINE* Line(int32_t vertex) const {
    for (const auto& line : m_lists.finished) {
      if (line->vertex == vertex) return line.get();
    }
    return nullptr;
  }
  // A null line gives an empty vector, so a missing line shows up as a failed size check and not
  // as a crash.
  static std::vector<FEATURE_POINT> Points(const FEATURE_LINE* line) {
    std::vector<FEATURE_POINT> points;
    for (uint32_t i = 0; line != nullptr && i < line->count; ++i) points.push_back(*alignment_FeaturePoint(line, i));
    return points;
  }

  FEATURE_LINE_LISTS m_lists;
};

TEST(AlignmentFeatureLines, AStraightIsSampledAtItsStartAndEndOnly) {
  FeatureRoad road;
  road.Add(eAlignmentStraight, {1000, 0});
  road.Template("T", {{3.5, -0.07}});
  road.Apply(eAlignmentRightTemplate, 0, "T");
  ASSERT_TRUE(road.m_wrapper.Validate());
  ASSERT_TRUE(road.Generate(0.01));
  // Vertex 0 is the centre line and 1 the template's right edge, which lies 3.5 to the east and
  // 0.07 lower: 5003.5 and 99.93.
  for (int32_t vertex : {0, 1}) {
    SCOPED_TRACE(vertex);
    const std::vector<FEATURE_POINT> points = FeatureRoad::Points(road.Line(vertex));
    ASSERT_EQ(2u, points.size());
    EXPECT_NEAR(5000, points[0].north, 1e-9);
    EXPECT_NEAR(6000, points[1].north, 1e-9);
    EXPECT_NEAR(vertex == 0 ? 5000 : 5003.5, points[1].east, 1e-9);
    EXPECT_NEAR(vertex == 0 ? 100 : 99.93, points[1].elevation, 1e-9);
    EXPECT_DOUBLE_EQ(1000, road.Line(vertex)->lastStation);
  }
  EXPECT_EQ(2u, road.m_lists.finished.size());
  EXPECT_TRUE(road.m_lists.active.empty());
}

TEST(AlignmentFeatureLines, AnArcIsSampledInStepsWhoseChordKeepsTheTolerance) {
  FeatureRoad road;
  road.ArcRight(100, 100);
  ASSERT_TRUE(road.m_wrapper.Validate());
  ASSERT_TRUE(road.Generate(0.01));
  const FEATURE_LINE* centre = road.Line(0);
  ASSERT_NE(nullptr, centre);
  const std::vector<FEATURE_POINT> points = FeatureRoad::Points(centre);
  // For radius R and tolerance t the chord step is 2R acos(1 - t/R), here with t/R = 0.01/100,
  // hence the 0.9999.
  const double step = 2 * 100 * std::acos(0.9999);  // about 2.83 m
  // 100 / 2.83 is about 35.4, so 36 steps are needed; with the start point that makes 37 samples.
  ASSERT_EQ(1u + static_cast<size_t>(std::ceil(100 / step)), points.size());
  const double chord = 2 * 100 * std::sin(step / 200);
  // The last interval is left out of the chord check: after 35 full steps only about 1 m of the
  // arc remains, so its chord is shorter.
  for (size_t i = 1; i + 1 < points.size(); ++i) {
    EXPECT_NEAR(chord, std::hypot(points[i].north - points[i - 1].north, points[i].east - points[i - 1].east), 1e-9);
  }
  EXPECT_DOUBLE_EQ(100, centre->lastStation);
  // 37 points: two full chunks and a last one cut to its five points.
  ASSERT_NE(nullptr, centre->lastChunk);
  EXPECT_EQ(5u, centre->lastChunk->capacity);
  EXPECT_EQ(5u, centre->lastChunkCount);
}

TEST(AlignmentFeatureLines, ATemplateApplicationAddsASampleAtItsStation) {
  FeatureRoad road;
  road.Add(eAlignmentStraight, {1000, 0});
  road.Template("T", {{3.5, -0.07}});
  road.Template("U", {{4.5, -0.09}});
  road.Apply(eAlignmentRightTemplate, 0, "T");
  road.Apply(eAlignmentRightTemplate, 400, "U");
  ASSERT_TRUE(road.m_wrapper.Validate());
  ASSERT_TRUE(road.Generate(0.01));
  const std::vector<FEATURE_POINT> points = FeatureRoad::Points(road.Line(1));
  // Samples fall at stations 0, 400 and 1000. The one at 400 already has the width of the new
  // template, 4.5, so the takeover happens on the station itself and not after it.
  ASSERT_EQ(3u, points.size());
  EXPECT_NEAR(5400, points[1].north, 1e-9);
  EXPECT_NEAR(5004.5, points[1].east, 1e-9);
  EXPECT_NEAR(6000, points[2].north, 1e-9);
  EXPECT_EQ(3u, road.Line(0)->count);
}

// Superelevation applications stop the sampling like template applications; one at the station
// of a template application makes no second sample there.
TEST(AlignmentFeatureLines, SuperelevationApplicationsAddSamplesToo) {
  FeatureRoad road;
  road.Add(eAlignmentStraight, {1000, 0});
  road.Template("T", {{3.5, -0.07, 1, 0}});
  road.Template("U", {{4.5, -0.07, 1, 0}});
  road.Apply(eAlignmentRightTemplate, 0, "T");
  road.Apply(eAlignmentRightTemplate, 700, "U");
  // The applications at 0 and 700 share their stations with template applications, and the one at
  // 300 stands alone. Together with the road's end that leaves four distinct stations: 0, 300, 700
  // and 1000.
  for (const double station : {0.0, 300.0, 700.0}) {
    ALIGNMENT_RECORD super;
    super.r[0] = station;
    super.r[1] = station == 300 ? 0.04 : 0.02;  // left and right slope angles
    super.r[2] = -super.r[1];
    alignment_SetSlotInts(super, 5, 1, 0);  // pivot on the centre line
    ASSERT_TRUE(road.m_wrapper.AddElement(eAlignmentSuperelevation, super));
  }
  ASSERT_TRUE(road.m_wrapper.Validate());
  ASSERT_TRUE(road.Generate(0.01));
  for (const int32_t vertex : {0, 1}) {
    std::vector<double> stations;
    for (const FEATURE_POINT& p : FeatureRoad::Points(road.Line(vertex))) stations.push_back(p.north - 5000);
    ASSERT_EQ(stations.size(), 4u) << vertex;
    EXPECT_NEAR(0, stations[0], 1e-9);
    EXPECT_NEAR(300, stations[1], 1e-9);
    EXPECT_NEAR(700, stations[2], 1e-9);
    EXPECT_NEAR(1000, stations[3], 1e-9);
  }
}

TEST(AlignmentFeatureLines, AShoulderLineStartsFromTheLastPointOfTheEdgeLine) {
  FeatureRoad road;
  road.Add(eAlignmentStraight, {200, 0});
  road.Template("T", {{3.5, -0.07}});
  road.Template("S", {{3.5, -0.07}, {1, -0.04}});
  road.Apply(eAlignmentRightTemplate, 0, "T");
  road.Apply(eAlignmentRightTemplate, 100, "S");
  ASSERT_TRUE(road.m_wrapper.Validate());
  ASSERT_TRUE(road.Generate(0.01));
  const std::vector<FEATURE_POINT> edge = FeatureRoad::Points(road.Line(1));
  const std::vector<FEATURE_POINT> shoulder = FeatureRoad::Points(road.Line(2));
  ASSERT_EQ(3u, edge.size());
  ASSERT_EQ(3u, shoulder.size());
  // Vertex 2 does not exist before station 100, yet its line has three points: the edge's point at
  // station 0, then its own at 100 and 200. Starting on the edge joins the two lines without a
  // gap, and firstStation is the station of that borrowed point.
  EXPECT_DOUBLE_EQ(edge[0].north, shoulder[0].north);  // the edge at station 0
  EXPECT_DOUBLE_EQ(edge[0].east, shoulder[0].east);
  EXPECT_DOUBLE_EQ(edge[0].elevation, shoulder[0].elevation);
  EXPECT_NEAR(5100, shoulder[1].north, 1e-9);
  EXPECT_NEAR(5004.5, shoulder[1].east, 1e-9);
  EXPECT_DOUBLE_EQ(0, road.Line(2)->firstStation);
}

// When a template with fewer vertices takes over, the line of each vanished vertex ends on the
// point of the new outermost vertex, and the remaining lines go on.
TEST(AlignmentFeatureLines, AVanishingVertexEndsOnTheNewOutermostPoint) {
  FeatureRoad road;
  road.Add(eAlignmentStraight, {1000, 0});
  road.Template("S", {{3.5, -0.07}, {1, -0.04}});
  road.Template("T", {{3.5, -0.07}});
  road.Apply(eAlignmentRightTemplate, 0, "S");
  road.Apply(eAlignmentRightTemplate, 600, "T");
  ASSERT_TRUE(road.m_wrapper.Validate());
  ASSERT_TRUE(road.Generate(0.01));
  const std::vector<FEATURE_POINT> shoulder = FeatureRoad::Points(road.Line(2));
  const std::vector<FEATURE_POINT> edge = FeatureRoad::Points(road.Line(1));
  ASSERT_GE(shoulder.size(), 2u);
  const FEATURE_POINT* edgeAt600 = nullptr;
  // The edge line is searched by position because the test does not fix how many samples it has,
  // only that one lies at station 600.
  for (const FEATURE_POINT& p : edge)
    if (std::abs(p.north - 5600) < 1e-9) edgeAt600 = &p;
  ASSERT_NE(edgeAt600, nullptr);
  EXPECT_NEAR(5003.5, edgeAt600->east, 1e-9);
  EXPECT_DOUBLE_EQ(edgeAt600->north, shoulder.back().north);
  EXPECT_DOUBLE_EQ(edgeAt600->east, shoulder.back().east);
  EXPECT_DOUBLE_EQ(edgeAt600->elevation, shoulder.back().elevation);
  // The point before the closing one is still the old shoulder, 3.5 + 1 = 4.5 from the centre
  // line.
  EXPECT_NEAR(5004.5, shoulder[shoulder.size() - 2].east, 1e-9);
  EXPECT_NEAR(6000, edge.back().north, 1e-9);
}

TEST(AlignmentFeatureLines, APointOutsideTheWorldFailsTheGeneration) {
  FeatureRoad road;
  road.Add(eAlignmentStraight, {1000, 0});
  // Validated against a wider world than the generator's.
  ALIGNMENT_ERROR error;
  ALIGNMENT_ROAD* raw = road.m_wrapper.GetRoad();
  // The value goes straight into the start record, and the road is then validated with a limit of
  // 1e8. That way the generator's own limit is what fails: 16000000 is above the default 15000000
  // but below the 2e7 of the second run.
  raw->lists[0][0].record.r[2] = 16000000;
  ASSERT_EQ(1, alignment_ValidateRoad(raw, &error, 1e8, -1000000));
  EXPECT_FALSE(road.Generate(0.01));
  EXPECT_TRUE(road.Generate(0.01, 2e7));
}

TEST(AlignmentFeatureLines, CurveStepsAlwaysAdvance) {
  // A tolerance of 0 gives steps of 0: refused.
  {
    FeatureRoad road;
    road.ArcRight(100, 100);
    ASSERT_TRUE(road.m_wrapper.Validate());
    FEATURE_GENERATOR* generator = nullptr;
    EXPECT_EQ(0, alignment_CreateFeatureGenerator(road.m_wrapper.GetRoad(), 0, 15000000, -1000000, &road.m_lists,
                                                  &generator));
    EXPECT_EQ(nullptr, generator);
    // NaN compares false with everything, so a test for a tolerance of zero or less would let it
    // through; it has to be refused as well.
    EXPECT_EQ(0, alignment_CreateFeatureGenerator(road.m_wrapper.GetRoad(), std::nan(""), 15000000, -1000000,
                                                  &road.m_lists, &generator));
  }
  // Far down the road a step that rounds to nothing would leave the station where it is.
  {
    FeatureRoad road;
    road.ArcRight(10000, 100);
    ALIGNMENT_ROAD* raw = road.m_wrapper.GetRoad();
    // The start station moves to 1e9, and the vertical alignment moves with it so that it still
    // covers the arc's 100 m.
    raw->lists[0][0].record.r[1] = 1e9;
    raw->lists[1][0].record.r[0] = raw->verticalStart = 1e9;
    raw->lists[1][1].record.r[0] = 1e9 + 5000;
    ASSERT_TRUE(road.m_wrapper.Validate());
    // Here t/R is 1e-13 / 10000 = 1e-17, which vanishes when subtracted from 1 in double
    // precision. The arc cosine of 1 is 0, so the step is 0. The expected result is the arc taken
    // whole, with two points.
    ASSERT_TRUE(road.Generate(1e-13));
    ASSERT_NE(nullptr, road.Line(0));
    EXPECT_EQ(2u, road.Line(0)->count);
    EXPECT_DOUBLE_EQ(1e9 + 100, road.Line(0)->lastStation);
  }
  // A tolerance above twice the radius has no chord step: the arc is taken whole.
  FeatureRoad road;
  road.ArcRight(1, 3);
  ASSERT_TRUE(road.m_wrapper.Validate());
  // With radius 1 and tolerance 5 the formula asks for the arc cosine of 1 - 5 = -4, which does
  // not exist.
  ASSERT_TRUE(road.Generate(5));
  const FEATURE_LINE* centre = road.Line(0);
  ASSERT_NE(nullptr, centre);
  EXPECT_EQ(2u, centre->count);
  EXPECT_DOUBLE_EQ(3, centre->lastStation);
}

TEST(AlignmentFeatureLines, LayerModeFollowsTheLayerEnds) {
  FeatureRoad road;
  road.Add(eAlignmentStraight, {100, 0});
  road.Template("D", {{3.5, -0.35}});
  road.Add(eAlignmentSideSlope, {std::atan(0.5), std::atan(0.5), 0, 3});
  road.Apply(eAlignmentRightTemplate, 0, "D");
  ASSERT_TRUE(road.m_wrapper.Validate());
  FEATURE_GENERATOR* generator = nullptr;
  ASSERT_EQ(1, alignment_CreateFeatureGenerator(road.m_wrapper.GetRoad(), 0.01, 15000000, -1000000, &road.m_lists,
                                                &generator));
  int done = 0;
  // Ten stations are enough for this road, which needs samples at 0 and 100 only, so a single call
  // must report done.
  ASSERT_EQ(1,
            alignment_GenerateLayerFeatures(road.m_wrapper.GetRoad(), generator, &done, 10, -0.3, 1, 1000, 1001, 100));
  ASSERT_EQ(1, done);
  alignment_FinishFeatureLines(&road.m_lists);
  ASSERT_EQ(1u, road.m_lists.finished.size());  // the left side has no template: no layer end
  const std::vector<FEATURE_POINT> points = FeatureRoad::Points(road.Line(1001));
  ASSERT_EQ(2u, points.size());
  // The layer lies 0.3 below the template's surface, at -0.1x - 0.3 for a distance x from the
  // centre line. The side slope falls from the template's edge as -0.35 - 0.5(x - 3.5). They meet
  // at x = 4.25, 0.725 below the centre line.
  EXPECT_NEAR(5004.25, points[1].east, 1e-9);
  EXPECT_NEAR(100 - 0.725, points[1].elevation, 1e-9);
  EXPECT_DOUBLE_EQ(100, points[1].extra[0]);
}

}  // namespace
