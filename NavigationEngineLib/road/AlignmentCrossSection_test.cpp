/*
 * Checks section computation, elevation lookup, vertex iteration, line intersection and layer
 * offsets against values worked out by hand. The road tests build a straight road with
 * SectionRoad, add templates, applications and superelevations, and validate it before asking for
 * a section. Sections come from the wrapper and are computed with the road's one cursor, so both
 * can carry state from one station to the next. Template elements are written as steps from the
 * vertex before, while the expected vertices are totals from the centre line. A layer offset
 * replaces the section in place, so the layer tests compute the section again for each case.
 */
#include "NavigationEngineLib/road/AlignmentCrossSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "NavigationEngineLib/road/RoadingEngineWrapper.h"
#include "NavigationEngineLib/testing/TestRoad.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

using TemplateElement = CTestTemplateElement;

// A 1 km straight from station 0 on a flat vertical alignment, given templates, applications and
// superelevation, validated through the wrapper.
class SectionRoad : public CTestRoad {
 public:
  // The cursor is made once and serves every At call on this road, which lets a test show whether
  // an earlier station influences a later one.
  SectionRoad() : CTestRoad(1000) {
    Add(eAlignmentStraight, {1000, 0});
    alignment_CreateCursor(&m_pCursor);
  }
  ~SectionRoad() { alignment_FreeCursor(m_pCursor); }
  // Slopes are passed as ratios, so 0.04 means 4 %, and are stored as angles. A missing slope has
  // to bypass the arctangent, which would turn the "no value" marker into an ordinary angle. The
  // pivot is 0 for the left edge, 1 for the centre line and 2 for the right edge, and is packed as
  // an integer into a slot of the record.
  void Super(double station, double left, double right, int32_t pivot = 1, double rightWidening = 0) {
    ALIGNMENT_RECORD record;
    record.r[0] = station;
    record.r[1] = left == kNoValue ? kNoValue : std::atan(left);
    record.r[2] = right == kNoValue ? kNoValue : std::atan(right);
    record.r[4] = rightWidening;
    alignment_SetSlotInts(record, 5, pivot, 0);
    EXPECT_TRUE(m_wrapper.AddElement(eAlignmentSuperelevation, record));
  }
  // Needs a validated road, because the wrapper hands out no section before that. The checks do
  // not stop the test, so a failure is recorded and the section is still returned.
  ALIGNMENT_CROSS_SECTION* At(double station) {
    ALIGNMENT_CROSS_SECTION* section = m_wrapper.GetCrossSection(0);
    EXPECT_NE(nullptr, section);
    if (section != nullptr) {
      EXPECT_EQ(1, alignment_ComputeCrossSection(m_wrapper.GetRoad(), m_pCursor, section, station));
    }
    return section;
  }

  ALIGNMENT_CURSOR* m_pCursor = nullptr;
};

// Two applications 200 m apart, asked at the first one and halfway. Halfway, the lane edge is the
// mean of 3.5 and 4.5 m, and of -0.07 and -0.09.
TEST(AlignmentCrossSection, TemplatesInterpolateBetweenApplications) {
  SectionRoad road;
  road.Template("T1", {{3.5, -0.07}});
  road.Template("T2", {{4.5, -0.09}, {1, -0.1}});
  road.Apply(eAlignmentRightTemplate, 0, "T1");
  road.Apply(eAlignmentRightTemplate, 200, "T2");
  // No section is available until the road has been validated.
  EXPECT_EQ(nullptr, road.m_wrapper.GetCrossSection(0));
  ASSERT_TRUE(road.m_wrapper.Validate());
  ASSERT_NE(nullptr, road.m_wrapper.GetCrossSection(1));

  // At the application the section is that template's alone.
  const auto& right = road.At(0)->sides[1].vertices;
  ASSERT_EQ(1u, right.size());
  EXPECT_DOUBLE_EQ(3.5, right[0].offset);
  EXPECT_EQ(1, right[0].number);

  const ALIGNMENT_CROSS_SECTION* section = road.At(100);
  // T1 has one element and T2 two, and the longer list decides the count. The second width is
  // halfway between 0 and 1 m, so its vertex lies at 4.0 + 0.5 = 4.5.
  ASSERT_EQ(2u, section->sides[1].vertices.size());
  EXPECT_NEAR(4.0, section->sides[1].vertices[0].offset, 1e-9);
  EXPECT_NEAR(-0.08, section->sides[1].vertices[0].elevation, 1e-9);
  EXPECT_NEAR(4.5, section->sides[1].vertices[1].offset, 1e-9);  // the missing element counts as zero
  EXPECT_NEAR(4.5, section->sides[1].outerOffset, 1e-9);
  EXPECT_TRUE(section->sides[0].vertices.empty());  // no left applications

  CROSS_SECTION_ELEVATION result;
  // Offset 2.0 is half of the 4.0 m lane, which gives half of its -0.08.
  ASSERT_EQ(1, alignment_ElevationAtOffset(section, 2.0, &result));
  EXPECT_NEAR(-0.04, result.elevation, 1e-9);
  EXPECT_EQ(1, alignment_ElevationAtOffset(section, 0, &result));
  EXPECT_DOUBLE_EQ(0, result.elevation);
}

// The vertices add up to (0, 0.15), (-3.5, 0.08) and (-4.5, -0.02), with offsets negative on the
// left. The first element has no width, so offset 0 must give the top of the kerb and not the
// centre line's 0. At -1.75 the lane is half crossed: 0.15 - 0.035 = 0.115.
TEST(AlignmentCrossSection, ElevationsAtOffsetsTakeTheSegmentEndingAtOrBeyondThem) {
  SectionRoad road;
  road.Template("K", {{0, 0.15}, {3.5, -0.07}, {1, -0.1}});  // a kerb rising at the centre line
  road.Apply(eAlignmentLeftTemplate, 0, "K");
  ASSERT_TRUE(road.m_wrapper.Validate());
  const ALIGNMENT_CROSS_SECTION* section = road.At(50);
  const struct {
    double offset, elevation;
  } cases[] = {{0, 0.15}, {-1.75, 0.115}, {-3.5, 0.08}, {-4.0, 0.03}, {-4.5, -0.02}};
  for (const auto& c : cases) {
    CROSS_SECTION_ELEVATION result;
    ASSERT_EQ(1, alignment_ElevationAtOffset(section, c.offset, &result)) << c.offset;
    EXPECT_NEAR(c.elevation, result.elevation, 1e-9) << c.offset;
  }
}

// The third value of a template element marks it as turning with the superelevation. The edge
// moves by the lane width times the difference between the applied slope and the template's own -2
// %: at station 0 that is 0.04 + 0.02 = 0.06 over 3.5 m.
TEST(AlignmentCrossSection, SuperelevationRotatesTheSuperelevatedElements) {
  struct Case {
    double station;
    double rightRise;  // elevation of the right edge of a 3.5 m lane at -2 %
  };
  SectionRoad road;
  road.Template("L", {{3.5, -0.07, 1}});
  road.Apply(eAlignmentLeftTemplate, 0, "L");
  road.Apply(eAlignmentRightTemplate, 0, "L");
  road.Super(0, -0.02, 0.04);
  road.Super(100, -0.02, kNoValue);  // the right slope carries on through this application
  road.Super(200, -0.02, 0.08);
  ASSERT_TRUE(road.m_wrapper.Validate());
  // At 150 the right slope runs from 4 % at station 0 to 8 % at 200, across the application
  // without a value, so it is 7 % and differs from the template by 0.09.
  for (const Case& c : {Case{0, -0.07 + 3.5 * 0.06}, Case{150, -0.07 + 3.5 * 0.09}, Case{200, -0.07 + 3.5 * 0.10}}) {
    SCOPED_TRACE(c.station);
    const ALIGNMENT_CROSS_SECTION* section = road.At(c.station);
    ASSERT_EQ(1u, section->sides[1].vertices.size());
    EXPECT_NEAR(c.rightRise, section->sides[1].vertices[0].elevation, 1e-9);
    EXPECT_NEAR(-0.07, section->sides[0].vertices[0].elevation, 1e-9);  // left held at its own slope
    EXPECT_DOUBLE_EQ(0, section->centreAdjustment);                     // centre-line pivot
  }
}

// The superelevation held up to a template change is the same whichever station the section was
// asked for before.
TEST(AlignmentCrossSection, HeldSuperelevationDoesNotDependOnTheStationAskedBefore) {
  // The template change at 100 lies inside the superelevation bracket from 0 to 200. Up to the
  // change the slope stays at the -2 % of station 0, which leaves the edge at -0.07. Past it the
  // slope is interpolated over the whole bracket: at 150 it is -0.02 + 0.06 * 0.75 = 0.025, or
  // 0.045 above the template's.
  SectionRoad road;
  road.Template("L", {{3.5, -0.07, 1}});
  road.Apply(eAlignmentRightTemplate, 0, "L");
  road.Apply(eAlignmentRightTemplate, 100, "L");
  road.Super(0, -0.02, -0.02);
  road.Super(200, -0.02, 0.04);
  ASSERT_TRUE(road.m_wrapper.Validate());
  // The earlier stations cover a fresh cursor, one and two queries between the template change and
  // the second superelevation, and one beyond both.
  for (const std::vector<double>& before : {std::vector<double>{}, {150}, {150, 120}, {250}}) {
    SCOPED_TRACE(before.empty() ? -1 : before.front());
    for (double station : before) road.At(station);
    const ALIGNMENT_CROSS_SECTION* section = road.At(50);
    ASSERT_EQ(1u, section->sides[1].vertices.size());
    EXPECT_NEAR(-0.07, section->sides[1].vertices[0].elevation, 1e-9);
  }
  // After the last template change the slope interpolates on to the next application.
  EXPECT_NEAR(-0.07 + 3.5 * 0.045, road.At(150)->sides[1].vertices[0].elevation, 1e-9);
}

// The fourth value of an element marks it as taking the widening. Halfway from 0 to 1 m the lane
// gains 0.5 m and carries on at its own -2 %, so its edge goes to 4.0 and -0.08. The outer element
// keeps its width of 1 m and only shifts outwards.
TEST(AlignmentCrossSection, WideningInterpolatesAndFollowsTheElementSlope) {
  SectionRoad road;
  road.Template("W", {{3.5, -0.07, 0, 1}, {1, 0}});
  road.Apply(eAlignmentRightTemplate, 0, "W");
  road.Super(0, -0.02, -0.02, 1, 0);
  road.Super(100, -0.02, -0.02, 1, 1);
  ASSERT_TRUE(road.m_wrapper.Validate());
  const auto& right = road.At(50)->sides[1].vertices;
  ASSERT_EQ(2u, right.size());
  EXPECT_NEAR(4.0, right[0].offset, 1e-9);
  EXPECT_NEAR(-0.08, right[0].elevation, 1e-9);
  EXPECT_NEAR(5.0, right[1].offset, 1e-9);
}

// With an edge as pivot, that edge keeps its template elevation and the centre is worked back from
// it. In the first case the left edge stays at -0.07 and the lane rises 4 % towards it, so the
// centre is -0.07 - 3.5 * 0.04 = -0.21. The other edge then follows from the moved centre.
TEST(AlignmentCrossSection, EdgePivotKeepsThatEdgeAndMovesTheCentre) {
  struct Super {
    double station, left, right;
    int32_t pivot;
  };
  struct Case {
    std::vector<Super> supers;
    double station;
    double centre, left, right;  // elevations of the centre and of the two lane edges
  };
  // Lanes of 3.5 m at -2 % rotated to +4 % on the left and -4 % on the right.
  const std::vector<Case> cases = {
      {{{0, 0.04, -0.04, 0}}, 50, -0.21, -0.07, -0.21 - 0.07 - 3.5 * 0.02},  // the left edge holds
      {{{0, 0.04, -0.04, 2}}, 50, 0.07, 0.07 - 0.07 + 3.5 * 0.06, -0.07},    // the right edge holds
      // The sides' values come from different applications (the right slope carries on from
      // station 0): the earlier one's pivot, the left edge, holds while the left turns to 6 %.
      {{{0, 0.04, -0.04, 0}, {100, 0.06, kNoValue, 2}}, 150, -0.28, -0.07, -0.28 - 0.07 - 3.5 * 0.02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.centre);
    SectionRoad road;
    road.Template("L", {{3.5, -0.07, 1}});
    road.Apply(eAlignmentLeftTemplate, 0, "L");
    road.Apply(eAlignmentRightTemplate, 0, "L");
    for (const Super& super : c.supers) road.Super(super.station, super.left, super.right, super.pivot);
    ASSERT_TRUE(road.m_wrapper.Validate());
    const ALIGNMENT_CROSS_SECTION* section = road.At(c.station);
    EXPECT_NEAR(c.centre, section->centreAdjustment, 1e-9);
    EXPECT_NEAR(c.left, section->sides[0].vertices[0].elevation, 1e-9);
    EXPECT_NEAR(c.right, section->sides[1].vertices[0].elevation, 1e-9);
    CROSS_SECTION_ELEVATION result;
    // The elevation at offset 0 has to include the centre adjustment, not the bare design
    // elevation.
    ASSERT_EQ(1, alignment_ElevationAtOffset(section, 0, &result));
    EXPECT_NEAR(c.centre, result.elevation, 1e-9);
  }
}

// Beyond the edge both the cut and the fill answer are given, since the section does not know the
// ground. The cut slope starts after a level ditch of 2 m and the fill slope starts at the edge.
// At 6.5, 3 m past the edge, cut is (3 - 2) * 0.5 = 0.5 and fill is -3 * 0.25 = -0.75.
TEST(AlignmentCrossSection, SideSlopesBeyondTheEdge) {
  SectionRoad road;
  road.Template("D", {{3.5, 0}});
  // A side slope belongs to the template added just before it, so D has one and N has none.
  road.Add(eAlignmentSideSlope, {std::atan(0.5), std::atan(0.25), 0, 2});
  road.Template("N", {{3.5, 0}});
  road.Apply(eAlignmentRightTemplate, 0, "D");
  road.Apply(eAlignmentLeftTemplate, 0, "N");
  ASSERT_TRUE(road.m_wrapper.Validate());
  const ALIGNMENT_CROSS_SECTION* section = road.At(10);
  struct Case {
    double offset, cut, fill;
  };
  for (const Case& c : {Case{4.5, 0, -0.25}, Case{6.5, 0.5, -0.75}}) {
    SCOPED_TRACE(c.offset);
    CROSS_SECTION_ELEVATION result;
    ASSERT_EQ(1, alignment_ElevationAtOffset(section, c.offset, &result));
    EXPECT_TRUE(result.beyondEdge);
    EXPECT_NEAR(c.cut, result.cutElevation, 1e-9);
    EXPECT_NEAR(c.fill, result.fillElevation, 1e-9);
    EXPECT_NEAR(c.offset - 3.5, result.pastEdge, 1e-9);
  }
  CROSS_SECTION_ELEVATION result;
  // The left template has no side slope, so an offset past its edge has no elevation: the call
  // fails and the result holds "no value".
  EXPECT_EQ(0, alignment_ElevationAtOffset(section, -4.5, &result));
  EXPECT_EQ(kNoValue, result.elevation);
}

// Code 6 marks a vertex whose elevation is taken from the line between its neighbours. The
// template puts the vertices at (2, 0.5) and (4, 0.4); with the code set, the first drops to
// halfway between the centre at 0 and 0.4, which is 0.2.
TEST(AlignmentCrossSection, InterpolatedVerticesFollowTheirNeighbours) {
  SectionRoad road;
  road.Template("I", {{2, 0.5}, {2, -0.1}});
  road.Apply(eAlignmentRightTemplate, 0, "I");
  ASSERT_TRUE(road.m_wrapper.Validate());
  road.m_wrapper.GetRoad()->templates[0].elements[0].code = 6;
  const ALIGNMENT_CROSS_SECTION* section = road.At(10);
  EXPECT_NEAR(0.2, section->sides[1].vertices[0].elevation, 1e-9);
  EXPECT_EQ(&section->sides[1].vertices[0], alignment_FindVertexByCode(section, 6));
  EXPECT_EQ(nullptr, alignment_FindVertexByCode(section, 4));
}

// Null arguments and a missing station are refused with 0 instead of a section, and a null section
// is also reported in the trace.
TEST(AlignmentCrossSection, RefusedArguments) {
  SectionRoad road;
  road.Template("T", {{3, 0}});
  road.Apply(eAlignmentRightTemplate, 100, "T");
  ASSERT_TRUE(road.m_wrapper.Validate());
  ALIGNMENT_CROSS_SECTION* section = road.m_wrapper.GetCrossSection(0);
  EXPECT_EQ(0, alignment_ComputeCrossSection(nullptr, road.m_pCursor, section, 10));
  EXPECT_EQ(0, alignment_ComputeCrossSection(road.m_wrapper.GetRoad(), nullptr, section, 10));
  EXPECT_EQ(0, alignment_ComputeCrossSection(road.m_wrapper.GetRoad(), road.m_pCursor, section, kNoValue));
  CTraceCapture capture;
  EXPECT_EQ(0, alignment_ComputeCrossSection(road.m_wrapper.GetRoad(), road.m_pCursor, nullptr, 10));
  EXPECT_TRUE(capture.Contains("Roading Engine: Invalid function parameters"));
  // Before the first application the side has no template.
  EXPECT_TRUE(road.At(50)->sides[1].vertices.empty());
  EXPECT_EQ(1u, road.At(150)->sides[1].vertices.size());
}

// Two vertices on each side and the centre make five places. The ranks follow the vertex numbers,
// negative on the left, with 0 for the centre.
TEST(AlignmentCrossSection, VerticesIterateFromLeftToRight) {
  SectionRoad road;
  road.Template("T", {{3, 0}, {1, 0}});
  road.Apply(eAlignmentLeftTemplate, 0, "T");
  road.Apply(eAlignmentRightTemplate, 0, "T");
  ASSERT_TRUE(road.m_wrapper.Validate());
  const ALIGNMENT_CROSS_SECTION* section = road.At(10);
  CROSS_SECTION_POSITION position;
  ASSERT_EQ(1, alignment_MoveVertex(section, &position, 0));
  std::vector<int32_t> ranks;
  do {
    ranks.push_back(position.atCentre ? 0 : (position.side == 0 ? -(position.index + 1) : position.index + 1));
  } while (alignment_MoveVertex(section, &position, 2));
  EXPECT_EQ((std::vector<int32_t>{-2, -1, 0, 1, 2}), ranks);
  // The loop ended on a refused move, which leaves the position on the right outermost vertex, so
  // the same move must be refused again.
  EXPECT_EQ(0, alignment_MoveVertex(section, &position, 2));  // past the right end
  ASSERT_EQ(1, alignment_MoveVertex(section, &position, 0));
  EXPECT_EQ(0, alignment_MoveVertex(section, &position, 1));  // past the left end
}

// The ray runs level at elevation 1 to the right from offset 0. A segment that is not bounded is
// extended past its end only: (2, 2) to (2, 3) would have to be extended backwards from its start
// and is refused, while the same points in reverse order meet the ray at (2, 1). Crossings behind
// the ray's start and parallel lines are refused too.
TEST(AlignmentCrossSection, IntersectLines) {
  struct Case {
    double segmentStart[2], segmentEnd[2];
    bool bounded;
    int expected;
    double offset;
  };
  const double start[2] = {0, 1};
  const double through[2] = {1, 1};
  for (const Case& c :
       {Case{{2, 0}, {2, 2}, true, 1, 2}, Case{{2, 2}, {2, 3}, true, 0, 0}, Case{{2, 2}, {2, 3}, false, 0, 0},
        Case{{2, 3}, {2, 2}, false, 1, 2}, Case{{-2, 0}, {-2, 2}, true, 0, 0}, Case{{0, 0}, {5, 0}, false, 0, 0}}) {
    double point[2] = {};
    EXPECT_EQ(c.expected, alignment_IntersectLines(start, through, c.segmentStart, c.segmentEnd, c.bounded, point));
    if (c.expected == 1) {
      EXPECT_NEAR(c.offset, point[0], 1e-12);
      EXPECT_NEAR(1, point[1], 1e-12);
    }
  }
}

// A 3.5 m lane falling 10 % to the right, then a 2 m ditch and a cut slope of 1:2 and a fill
// slope of 1:2; the left side has no template.
class LayerMode0 : public ::testing::Test {
 protected:
  void SetUp() override {
    m_road.Template("D", {{3.5, -0.35}});
    // The last value makes the ditch 3 m wide, from the lane edge at 3.5 to 6.5.
    m_road.Add(eAlignmentSideSlope, {std::atan(0.5), std::atan(0.5), 0, 3});
    m_road.Apply(eAlignmentRightTemplate, 0, "D");
    ASSERT_TRUE(m_road.m_wrapper.Validate());
  }
  SectionRoad m_road;
};

TEST_F(LayerMode0, LayerEndsOnTheDitchTheSlopesOrNothing) {
  struct Case {
    double t;
    int side;
    double widthLimit;
    int result;
    double offset, elevation, ditch;
  };
  // fill: -0.35 - 0.5 (x - 3.5) = -0.3 - 0.1 x gives x = 4.25.
  // cut over the ditch: 0.2 - 0.1 x = -0.35 gives x = 5.5, 1 m short of the ditch end.
  for (const Case& c : {Case{-0.3, 1, 100, 2, 4.25, -0.725, 3}, Case{0.2, 0, 100, 2, 5.5, -0.35, 1},
                        Case{0.2, 0, 5, 0, 0, 0, 0}, Case{-0.3, 0, 100, 0, 0, 0, 0}}) {
    SCOPED_TRACE(c.t + c.side * 10 + c.widthLimit);
    ALIGNMENT_CROSS_SECTION* section = m_road.At(10);
    EXPECT_EQ(c.result,
              alignment_ApplyLayerOffset(m_road.m_wrapper.GetRoad(), section, c.t, c.side, 1000, 1001, c.widthLimit));
    const CROSS_SECTION_SIDE& right = section->sides[1];
    // When no layer can be formed, the section does not keep its former contents: the vertices and
    // side slope are gone.
    if (c.result == 0) {
      EXPECT_TRUE(right.vertices.empty());
      EXPECT_FALSE(right.sideSlopePresent);
      EXPECT_EQ(kNoValue, section->centreAdjustment);
      continue;
    }
    EXPECT_NEAR(c.t, section->centreAdjustment, 1e-12);
    ASSERT_EQ(1u, right.vertices.size());
    EXPECT_EQ(1001, right.vertices[0].code);
    EXPECT_NEAR(c.offset, right.vertices[0].offset, 1e-9);
    EXPECT_NEAR(c.elevation, right.vertices[0].elevation, 1e-9);
    EXPECT_NEAR(c.offset, right.outerOffset, 1e-9);
    // An end in the ditch leaves only the rest of it, 6.5 - 5.5 = 1 m; an end on the fill slope
    // leaves the full 3 m.
    EXPECT_NEAR(c.ditch, right.ditchWidth, 1e-9);
    // The slope that the layer does not end on is set to "no value", so that beyond the layer only
    // one slope applies.
    EXPECT_EQ(kNoValue, c.side == 0 ? right.fillSlope : right.cutSlope);
  }
}

// The template's vertices add up to 0.0001, 3.5001, 4.5001, 5.5001 and 7.5001. The layer follows
// the lane's 2 % fall, 0.2 m lower, and first meets the template on the element from 4.5001 to
// 5.5001, about 0.396 m along it.
TEST_F(LayerMode0, LayerEndsOnATemplateSegmentAndKeepsWhatLiesBeyond) {
  SectionRoad road;
  road.Template("T", {{0.0001, 0}, {3.5, -0.07}, {1, -0.03}, {1, -0.5}, {2, -0.02}});
  road.Apply(eAlignmentRightTemplate, 0, "T");
  ASSERT_TRUE(road.m_wrapper.Validate());
  ALIGNMENT_CROSS_SECTION* section = road.At(10);
  EXPECT_EQ(2, alignment_ApplyLayerOffset(road.m_wrapper.GetRoad(), section, -0.2, 1, 1000, 1001, 100));
  const std::vector<CROSS_SECTION_VERTEX>& right = section->sides[1].vertices;
  // The vertex by the centre moves down with the layer; the lane edge becomes the layer end on
  // the steep element, -0.10 - 0.5 u = -0.29 - 0.02 u past 4.5001; the vertex before that
  // element goes, those after it stay.
  const double u = 0.19 / 0.48;
  ASSERT_EQ(4u, right.size());
  EXPECT_NEAR(-0.2, right[0].elevation, 1e-12);
  EXPECT_NEAR(4.5001 + u, right[1].offset, 1e-9);
  EXPECT_NEAR(-0.29 - 0.02 * u, right[1].elevation, 1e-9);
  EXPECT_EQ(1001, right[1].code);
  EXPECT_NEAR(5.5001, right[2].offset, 1e-9);
  EXPECT_NEAR(7.5001, right[3].offset, 1e-9);
  EXPECT_NEAR(7.5001, section->sides[1].outerOffset, 1e-9);
}

// In mode 1 the layer is level through the lowered edge vertices, both at -0.07 - 0.2 = -0.27; the
// right shoulder falls 25 %, so it is met 0.2 / 0.25 = 0.8 m past 3.5. In mode 2 the layer follows
// the lines from "C" to "LC" and "RC", lowered by 0.2; lane and shoulder differ by 48 %, so the
// end lies 0.2 / 0.48 = 5/12 m past the edge. The "C" vertex itself does not remain in the layer.
TEST(AlignmentCrossSection, LayerModes1And2FollowTheCodedVertices) {
  struct Case {
    int mode;
    std::vector<std::vector<TemplateElement>> sides;  // left, right
    std::vector<std::vector<const char*>> names;
    double centre;
    std::vector<double> left, right;  // offset, elevation, code of each vertex, innermost first
  };
  const std::vector<Case> cases = {
      // "L" and "R" at the lane edges: the layer 0.2 m down is level; on the left nothing lies
      // beyond "L", which moves onto the layer; on the right it meets the shoulder at 4.3.
      {1,
       {{{3.5, -0.07}}, {{3.5, -0.07}, {1, -0.25}}},
       {{"L|edge"}, {"R|edge", "shoulder"}},
       -0.27,
       {-3.5, -0.27, 1000},
       {4.3, -0.27, 1001, 4.5, -0.32, 0}},
      // "C" 1 m right of the centre, "LC" and "RC" at the lane edges, shoulders falling 50 %.
      {2,
       {{{3.5, -0.07}, {1, -0.5}}, {{1, 0.02}, {2.5, -0.05}, {1, -0.5}}},
       {{"LC|edge", "shoulder"}, {"C|crown", "RC|edge", "shoulder"}},
       -0.2,
       {-3.5 - 5.0 / 12, -0.2 - 0.02 * (3.5 + 5.0 / 12), 1000, -4.5, -0.57, 0},
       {3.5 + 5.0 / 12, -0.16 - 0.02 * (3.5 + 5.0 / 12), 1001, 4.5, -0.53, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    SectionRoad road;
    for (int side = 0; side < 2; ++side) {
      const char* name = side == 0 ? "Left" : "Right";
      road.Add(eAlignmentTemplateHeader, {}, name);
      for (size_t i = 0; i < c.sides[side].size(); ++i) {
        // The elements are added one by one because the code assignment works from their names.
        ALIGNMENT_RECORD record;
        record.r[0] = c.sides[side][i].m_dHorizontal;
        record.r[1] = c.sides[side][i].m_dVertical;
        record.name = c.names[side][i];
        EXPECT_TRUE(road.m_wrapper.AddElement(eAlignmentTemplateByOffsets, record));
      }
      road.Apply(side == 0 ? eAlignmentLeftTemplate : eAlignmentRightTemplate, 0, name);
    }
    ASSERT_TRUE(road.m_wrapper.Validate());
    // The naming mode is set by this call from the element names, so it has to run before the
    // layer is asked for.
    ASSERT_TRUE(road.m_wrapper.AssignElementCodes());
    ASSERT_EQ(c.mode, road.m_wrapper.GetRoad()->codeNamingMode);
    ALIGNMENT_CROSS_SECTION* section = road.At(10);
    EXPECT_EQ(3, alignment_ApplyLayerOffset(road.m_wrapper.GetRoad(), section, -0.2, 1, 1000, 1001, 100));
    EXPECT_NEAR(c.centre, section->centreAdjustment, 1e-9);
    const std::vector<double>* expected[2] = {&c.left, &c.right};
    for (int side = 0; side < 2; ++side) {
      const std::vector<CROSS_SECTION_VERTEX>& vertices = section->sides[side].vertices;
      // The expected lists hold three numbers for each vertex, so vertex i starts at 3 * i.
      ASSERT_EQ(expected[side]->size() / 3, vertices.size()) << side;
      for (size_t i = 0; i < vertices.size(); ++i) {
        EXPECT_NEAR((*expected[side])[3 * i], vertices[i].offset, 1e-9) << side << i;
        EXPECT_NEAR((*expected[side])[3 * i + 1], vertices[i].elevation, 1e-9) << side << i;
        EXPECT_EQ((*expected[side])[3 * i + 2], vertices[i].code) << side << i;
      }
    }
    EXPECT_EQ(1001, alignment_FindVertexByCode(section, 1001)->code);
  }
}

// The mode is forced on a road whose elements carry no codes. Modes 1 and 2 have no vertices to
// hang the layer on, so the call returns 0 and marks the centre with "no value".
TEST(AlignmentCrossSection, LayerWithoutItsCodedVerticesIsRefused) {
  for (int mode : {1, 2}) {
    SectionRoad road;
    road.Template("T", {{3.5, -0.07}});
    road.Apply(eAlignmentRightTemplate, 0, "T");
    ASSERT_TRUE(road.m_wrapper.Validate());
    road.m_wrapper.GetRoad()->codeNamingMode = mode;
    ALIGNMENT_CROSS_SECTION* section = road.At(10);
    EXPECT_EQ(0, alignment_ApplyLayerOffset(road.m_wrapper.GetRoad(), section, -0.2, 1, 1000, 1001, 100));
    EXPECT_EQ(kNoValue, section->centreAdjustment);
  }
}

}  // namespace
