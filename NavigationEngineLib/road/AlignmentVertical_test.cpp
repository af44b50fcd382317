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
  explicit VerticalRoad(const std::vector<Element>& vertical) {
    EXPECT_TRUE(m_wrapper.CreateRoad("v.rdx"));
    Add({eAlignmentHorizontalStart, {0, 0, 5000, 5000}});
    Add({eAlignmentStraight, {1000, 0}});
    for (const Element& element : vertical) Add(element);
    alignment_CreateCursor(&m_pCursor);
  }
  ~VerticalRoad() { alignment_FreeCursor(m_pCursor); }
  void Add(const Element& element) {
    ALIGNMENT_RECORD record;
    for (size_t i = 0; i < element.slots.size(); ++i) record.r[i] = element.slots[i];
    EXPECT_TRUE(m_wrapper.AddElement(element.type, record));
  }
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
  for (double s : {0.0, 20.0, 50.0, 75.0, 100.0, 149.0, 150.0, 180.0, 200.0}) {
    double expected = 100 + 0.02 * s;
    if (s > 50 && s < 150) expected = 101 + (s - 50) * (0.02 - 0.0002 * (s - 50));
    if (s >= 150) expected = 101 - 0.02 * (s - 150);
    EXPECT_NEAR(expected, road.Elevation(s), 1e-9) << s;
  }
  EXPECT_EQ(kNoValue, road.Elevation(200.5));
}

TEST(AlignmentVertical, CrestArcAgainstItsClosedForm) {
  const double radius = 1000;
  VerticalRoad road({{eAlignmentVerticalStart, {0, 100}},
                     {eAlignmentVerticalArc, {100, 102, radius}},
                     {eAlignmentVerticalPoint, {200, 100}}});
  ASSERT_TRUE(road.m_wrapper.Validate());
  const double a = std::atan(0.02);
  // External distance at the IP: R (sec(a) - 1).
  EXPECT_NEAR(102 - radius * (1 / std::cos(a) - 1), road.Elevation(100), 1e-9);
  const double tangentStation = 100 - radius * std::tan(a) * std::cos(a);
  EXPECT_NEAR(100 + 0.02 * (tangentStation - 1), road.Elevation(tangentStation - 1), 1e-9);
  for (double s = 60; s <= 140; s += 0.5) EXPECT_TRUE(std::isfinite(road.Elevation(s))) << s;
}

TEST(AlignmentVertical, RefusedVerticalLists) {
  struct Case {
    std::vector<Element> vertical;
    int32_t code;
    const char* text;
  };
  const Case cases[] = {
      {{{eAlignmentVerticalStart, {0, 100}}, {eAlignmentVerticalPoint, {0, 101}}},
       16,
       "Vertical IP stations do not increase at station 0"},
      {{{eAlignmentVerticalStart, {0, 100}},
        {eAlignmentSymmetricParabola, {100, 102, 100}},
        {eAlignmentVerticalPoint, {100, 100}}},
       16,
       "do not increase at station 100"},
      {{{eAlignmentVerticalStart, {0, 100}}, {eAlignmentVerticalArc, {100, 102, 500}}, {eAlignmentVerticalPoint, {200, 104}}},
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
    EXPECT_EQ(0, alignment_ValidateRoad(road.m_wrapper.GetRoad(), &error, 15000000, -1000000)) << c.text;
    EXPECT_EQ(c.code, error.code) << c.text;
    EXPECT_NE(std::string::npos, std::string(error.text).find(c.text)) << error.text;
    EXPECT_FALSE(road.m_wrapper.Validate());
    EXPECT_TRUE(capture.Contains(std::string("Roading Engine: ") + (c.code == 5 ? "Insufficient vertical elements" : "")));
  }
}

}  // namespace
