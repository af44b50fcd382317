/*
 * Drives vertical validation and elevation lookup through the roading wrapper and compares the
 * results with closed forms and tabulated geometry. VerticalRoad builds a road with a minimal
 * horizontal alignment; a test adds its elements, calls Validate to fill the derived slots and
 * then samples elevations or slots. The refusal tests call alignment_ValidateRoad directly,
 * because that is where the error code and text can be read.
 */
#include "NavigationEngineLib/road/AlignmentVertical.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "NavigationEngineLib/road/RoadingEngineWrapper.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

struct Element {
  int32_t type;
  std::vector<double> slots;
};

// A wrapper holding a 1 km straight from station 0 and the given vertical elements.
class VerticalRoad {
 public:
  // The road has to exist before elements are added. The straight ends at station 1000, which
  // becomes the upper limit for applications. The cursor created here is released in the
  // destructor.
  explicit VerticalRoad(const std::vector<Element>& vertical) {
    EXPECT_TRUE(m_wrapper.CreateRoad("v.rdx"));
    Add({eAlignmentHorizontalStart, {0, 0, 5000, 5000}});
    Add({eAlignmentStraight, {1000, 0}});
    for (const Element& element : vertical) Add(element);
    alignment_CreateCursor(&m_pCursor);
  }
  ~VerticalRoad() { alignment_FreeCursor(m_pCursor); }
  // Values fill r from slot 0 upwards; slots beyond the list keep whatever a new ALIGNMENT_RECORD
  // holds.
  void Add(const Element& element) {
    ALIGNMENT_RECORD record;
    for (size_t i = 0; i < element.slots.size(); ++i) record.r[i] = element.slots[i];
    EXPECT_TRUE(m_wrapper.AddElement(element.type, record));
  }
  // The status can be ignored because alignment_ElevationAtStation sets its output to kNoValue
  // first, so a failed lookup shows up in the returned value. Call it after Validate, which
  // computes the slots it reads.
  double Elevation(double station) {
    double elevation;
    alignment_ElevationAtStation(m_wrapper.GetRoad(), m_pCursor, station, &elevation);
    return elevation;
  }

  CRoadingEngineWrapper m_wrapper;
  ALIGNMENT_CURSOR* m_pCursor = nullptr;
};

TEST(AlignmentVertical, ParabolaAgainstItsClosedForm) {
  VerticalRoad road({{eAlignmentVerticalStart, {0, 100}},
                     {eAlignmentSymmetricParabola, {100, 102, 100}},
                     {eAlignmentVerticalPoint, {200, 100}}});
  ASSERT_TRUE(road.m_wrapper.Validate());
  const ALIGNMENT_RECORD& parabola = road.m_wrapper.GetRoad()->lists[1][1].record;
  EXPECT_NEAR(-0.0002, parabola.r[3], 1e-15);
  EXPECT_NEAR(100, parabola.r[11], 1e-9);  // high point at the IP
  // Covers both tangents, the interior and the joints themselves: the BVC at 50, elevation 101,
  // and the EVC at 150, also 101.
  for (double s : {0.0, 20.0, 50.0, 75.0, 100.0, 149.0, 150.0, 180.0, 200.0}) {
    double expected = 100 + 0.02 * s;
    if (s > 50 && s < 150) expected = 101 + (s - 50) * (0.02 - 0.0002 * (s - 50));
    if (s >= 150) expected = 101 - 0.02 * (s - 150);
    EXPECT_NEAR(expected, road.Elevation(s), 1e-9) << s;
  }
  // The last point is at 200, so a station beyond it has no elevation.
  EXPECT_EQ(kNoValue, road.Elevation(200.5));
}

// Entry 40 m at +2 %, exit 60 m at -3 %: the two parabolas that meet at the IP station with one
// tangent have curvatures -0.00075 and -1/3000 (solved as two equations: same slope and same
// height at the IP), the tangents run straight beyond the curve.
TEST(AlignmentVertical, AsymmetricParabolaAgainstItsTwoParabolas) {
  VerticalRoad road({{eAlignmentVerticalStart, {0, 100}},
                     {eAlignmentAsymmetricParabola, {100, 102, 40, 60}},
                     {eAlignmentVerticalPoint, {200, 99}}});
  ASSERT_TRUE(road.m_wrapper.Validate());
  // The curve runs from 60 to 160. Stations 30 and 180 lie on the tangents, 60 and 160 on the
  // joints, and 100 where the two parabolas meet.
  const struct {
    double station;
    double elevation;
  } expected[] = {
      {30, 100.6},  {60, 101.2}, {80, 101.45}, {100, 101.4}, {120, 101.13333333333334}, {150, 100.48333333333333},
      {160, 100.2}, {180, 99.6}};
  for (const auto& e : expected) EXPECT_NEAR(e.elevation, road.Elevation(e.station), 1e-9) << e.station;
}

TEST(AlignmentVertical, CrestArcAgainstItsClosedForm) {
  const double radius = 1000;
  VerticalRoad road({{eAlignmentVerticalStart, {0, 100}},
                     {eAlignmentVerticalArc, {100, 102, radius}},
                     {eAlignmentVerticalPoint, {200, 100}}});
  ASSERT_TRUE(road.m_wrapper.Validate());
  // Grades of +2 % and -2 % deflect by 2a in total, so the half deflection used for the tangent
  // length is a itself.
  const double a = std::atan(0.02);
  // External distance at the IP: R (sec(a) - 1).
  EXPECT_NEAR(102 - radius * (1 / std::cos(a) - 1), road.Elevation(100), 1e-9);
  // The arc begins at 100 - 1000 * sin(a), about 80.004. One unit earlier the road is still on the
  // +2 % grade.
  const double tangentStation = 100 - radius * std::tan(a) * std::cos(a);
  EXPECT_NEAR(100 + 0.02 * (tangentStation - 1), road.Elevation(tangentStation - 1), 1e-9);
  // Steps across both tangent points, near 80.004 and 119.996, to catch a NaN from the square
  // root.
  for (double s = 60; s <= 140; s += 0.5) EXPECT_TRUE(std::isfinite(road.Elevation(s))) << s;
}

// Grades of +3 % and -1 % under a 2000 m crest, and the same mirrored in height (a sag of -3 %
// and +1 %): the centre lies 2000 m from both tangent lines (solved as two line equations, not
// through the tangent length), the heights are the circle's between the tangent points and the
// tangents' beyond them.
TEST(AlignmentVertical, AsymmetricCrestAndSagArcsAgainstTheirCentres) {
  // 60.02 and 139.99 are the ends of the arc and 119.995 is its top, directly above the centre.
  // The stations are not sorted, so the same cursor also has to serve a step backwards, from
  // 119.995 to 105.
  const struct {
    double station;
    double elevation;
  } crest[] = {{50, 100.5},
               {60.02198406238222, 100.80065952187147},
               {90, 101.475114787547},
               {100, 101.60009995052974},
               {119.99500227372423, 101.70005247713812},
               {105, 101.64383916385668},
               {139.99400234871797, 101.6000599765132},
               {150, 101.5}};
  // Only heights change sign; stations and radius stay. The centre therefore keeps its station and
  // moves from below the road to above it, which exercises both choices of centre elevation and of
  // circle half.
  for (const double sign : {1.0, -1.0}) {
    SCOPED_TRACE(sign > 0 ? "crest" : "sag");
    VerticalRoad road({{eAlignmentVerticalStart, {0, sign * 99}},
                       {eAlignmentVerticalArc, {100, sign * 102, 2000}},
                       {eAlignmentVerticalPoint, {200, sign * 101}}});
    ASSERT_TRUE(road.m_wrapper.Validate());
    const ALIGNMENT_RECORD& arc = road.m_wrapper.GetRoad()->lists[1][1].record;
    EXPECT_NEAR(119.99500227372423, arc.r[7], 1e-8);          // centre station
    EXPECT_NEAR(sign * -1898.2999475228619, arc.r[8], 1e-8);  // centre elevation
    for (const auto& e : crest) EXPECT_NEAR(sign * e.elevation, road.Elevation(e.station), 1e-8) << e.station;
  }
}

TEST(AlignmentVertical, RefusedVerticalLists) {
  struct Case {
    std::vector<Element> vertical;
    int32_t code;
    const char* text;
  };
  // The first case is caught while the start element looks at its successor. Equal grades of 2 %
  // leave no arc to fit, giving code 7. An exit length of exactly 0 is refused along with negative
  // ones. The parabola at IP 30 with length 100 would begin at -20, before the start at 0.
  const Case cases[] = {
      {{{eAlignmentVerticalStart, {0, 100}}, {eAlignmentVerticalPoint, {0, 101}}},
       16,
       "Vertical IP stations do not increase at station 0"},
      {{{eAlignmentVerticalStart, {0, 100}},
        {eAlignmentSymmetricParabola, {100, 102, 100}},
        {eAlignmentVerticalPoint, {100, 100}}},
       16,
       "do not increase at station 100"},
      {{{eAlignmentVerticalStart, {0, 100}},
        {eAlignmentVerticalArc, {100, 102, 500}},
        {eAlignmentVerticalPoint, {200, 104}}},
       7,
       "Vertical arc element at station 100"},
      {{{eAlignmentVerticalStart, {0, 100}},
        {eAlignmentAsymmetricParabola, {100, 102, 40, 0}},
        {eAlignmentVerticalPoint, {200, 100}}},
       16,
       "Negative entry or exit length"},
      {{{eAlignmentVerticalStart, {0, 100}},
        {eAlignmentSymmetricParabola, {30, 102, 100}},
        {eAlignmentVerticalPoint, {200, 100}}},
       8,
       "Start of vertical element at station 30"},
      {{{eAlignmentVerticalStart, {0, 100}}, {eAlignmentSymmetricParabola, {100, 102, 100}}},
       6,
       "Vertical parabola element at station 100"},
      {{{eAlignmentVerticalStart, {0, 100}}}, 5, ""},
  };
  for (const Case& c : cases) {
    CTraceCapture capture;
    VerticalRoad road(c.vertical);
    ALIGNMENT_ERROR error;
    // Called before the wrapper's Validate, because that call discards the road on failure and
    // there would be nothing left to examine.
    EXPECT_EQ(0, alignment_ValidateRoad(road.m_wrapper.GetRoad(), &error, 15000000, -1000000)) << c.text;
    EXPECT_EQ(c.code, error.code) << c.text;
    EXPECT_NE(std::string::npos, std::string(error.text).find(c.text)) << error.text;
    EXPECT_FALSE(road.m_wrapper.Validate());
    EXPECT_EQ(nullptr, road.m_wrapper.GetRoad());  // a road that failed validation is gone
    // For code 5 the trace must contain the specific message; the other codes are checked for the
    // prefix alone.
    EXPECT_TRUE(
        capture.Contains(std::string("Roading Engine: ") + (c.code == 5 ? "Insufficient vertical elements" : "")));
  }
}

// A level profile over the full straight, so that a refusal in the tests below comes from the
// applications.
const std::vector<Element> kFlatVertical = {{eAlignmentVerticalStart, {0, 100}},
                                            {eAlignmentVerticalPoint, {1000, 100}}};

// Zero in slot 1 marks an application that names a template; a non-zero value would skip the name
// lookup.
ALIGNMENT_RECORD Application(double station, const char* name) {
  ALIGNMENT_RECORD record;
  record.r[0] = station;
  alignment_SetSlotInts(record, 1, 0, 0);
  record.name = name;
  return record;
}

// The first integer of slot 5 is the pivot, 1 unless a test overwrites it.
ALIGNMENT_RECORD Super(double station, double left, double right) {
  ALIGNMENT_RECORD record;
  record.r[0] = station;
  record.r[1] = left;
  record.r[2] = right;
  alignment_SetSlotInts(record, 5, 1, 0);
  return record;
}

TEST(AlignmentApplications, StationsSnapAndBindToTheirTemplates) {
  VerticalRoad road(kFlatVertical);
  ALIGNMENT_RECORD header;
  header.name = "T1";
  ASSERT_TRUE(road.m_wrapper.AddElement(eAlignmentTemplateHeader, header));
  // Gives T1 an element, since a definition with neither elements nor a side slope is refused.
  ALIGNMENT_RECORD element;
  element.r[0] = 3;
  ASSERT_TRUE(road.m_wrapper.AddElement(eAlignmentTemplateByOffsets, element));
  // Both stations lie within 0.002 of an extent and are replaced by it, which is why the checks
  // below can demand exactly 0 and 1000. The two identical superelevations at 200 show that a
  // repeated station is accepted when the values agree.
  ASSERT_TRUE(road.m_wrapper.AddElement(eAlignmentLeftTemplate, Application(-0.0015, "T1")));
  ASSERT_TRUE(road.m_wrapper.AddElement(eAlignmentLeftTemplate, Application(1000.001, "T1")));
  ASSERT_TRUE(road.m_wrapper.AddElement(eAlignmentSuperelevation, Super(200, 0.02, -0.02)));
  ASSERT_TRUE(road.m_wrapper.AddElement(eAlignmentSuperelevation, Super(200, 0.02, -0.02)));
  ASSERT_TRUE(road.m_wrapper.Validate());
  const auto& left = road.m_wrapper.GetRoad()->lists[2];
  EXPECT_EQ(0, left[0].record.r[0]);
  EXPECT_EQ(1000, left[1].record.r[0]);
  EXPECT_EQ(0, alignment_SlotInt(left[0].record, 2));  // bound to template 0
}

TEST(AlignmentApplications, RefusedApplications) {
  struct Case {
    int32_t type;
    std::vector<ALIGNMENT_RECORD> records;
    int32_t code;
    const char* text;
  };
  ALIGNMENT_RECORD otherPivot = Super(100, 0.02, 0);
  alignment_SetSlotInts(otherPivot, 5, 2, 0);
  // -0.003 lies beyond the 0.002 snapping distance, and 1001 is past the end at 1000. In the last
  // case 1010 is out of range as well, but a middle entry gets no range test, so the step back to
  // 1005 is reported with code 14 instead of 11.
  const Case cases[] = {
      {eAlignmentLeftTemplate, {Application(-0.003, "T1")}, 10, "must lie between station "},
      // Equal slopes at one station still need one pivot.
      {eAlignmentSuperelevation, {Super(100, 0.02, 0), otherPivot}, 12, "Station 100"},
      {eAlignmentRightTemplate,
       {Application(10, "T1"), Application(5, "T1")},
       13,
       "(at station 5) must be at a greater"},
      {eAlignmentRightTemplate, {Application(10, "other")}, 9, "for template 'other'"},
      {eAlignmentSuperelevation, {Super(100, 0.02, 0), Super(100, 0.03, 0)}, 12, "Station 100"},
      {eAlignmentSuperelevation, {Super(100, 0, 0), Super(50, 0, 0)}, 14, "(at station 50) should be greater"},
      {eAlignmentSuperelevation, {Super(1001, 0, 0)}, 11, "Superelevation application (at station 1001)"},
      // Every application's order is checked before the last one's range.
      {eAlignmentSuperelevation,
       {Super(100, 0, 0), Super(1010, 0, 0), Super(1005, 0, 0)},
       14,
       "(at station 1005) should be greater"},
  };
  for (const Case& c : cases) {
    VerticalRoad road(kFlatVertical);
    ALIGNMENT_RECORD header;
    header.name = "T1";
    ASSERT_TRUE(road.m_wrapper.AddElement(eAlignmentTemplateHeader, header));
    ALIGNMENT_RECORD element;
    element.r[0] = 3;
    ASSERT_TRUE(road.m_wrapper.AddElement(eAlignmentTemplateByOffsets, element));
    for (const ALIGNMENT_RECORD& record : c.records) ASSERT_TRUE(road.m_wrapper.AddElement(c.type, record));
    ALIGNMENT_ERROR error;
    EXPECT_EQ(0, alignment_ValidateRoad(road.m_wrapper.GetRoad(), &error, 15000000, -1000000)) << c.text;
    EXPECT_EQ(c.code, error.code) << c.text;
    EXPECT_NE(std::string::npos, std::string(error.text).find(c.text)) << error.text;
  }
  // Two flat superelevations at one station agree whatever their pivots.
  VerticalRoad flat(kFlatVertical);
  // Same station and zero slopes as the other record, but pivot 2 instead of 1. With non-zero
  // slopes this pair would give code 12, as in the otherPivot case.
  ALIGNMENT_RECORD pivot = Super(100, 0, 0);
  alignment_SetSlotInts(pivot, 5, 2, 0);
  ASSERT_TRUE(flat.m_wrapper.AddElement(eAlignmentSuperelevation, Super(100, 0, 0)));
  ASSERT_TRUE(flat.m_wrapper.AddElement(eAlignmentSuperelevation, pivot));
  EXPECT_TRUE(flat.m_wrapper.Validate());
}

}  // namespace
