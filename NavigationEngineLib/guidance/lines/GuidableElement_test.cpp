/*
 * Checks single guidable elements: where a point falls on them, how far off and on which side, and
 * which direction, curvature, length and point they report. Segments, gaps and arcs are linked
 * into a small owned chain, circles stand alone, and the degenerate arcs go through the factory
 * and its builder. Directions run clockwise from north in radians, and 1e308 stands for a value
 * that an element does not provide.
 */
#include "NavigationEngineLib/guidance/lines/GuidableElement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "NavigationEngineLib/guidance/lines/GuidableElementLayers.h"
#include "SharedLib/numeric/Numeric.h"

namespace {

// A parameter of 1e308 means that Locate gives none. Past the end of a segment the distance runs
// to the end point, while the offset stays perpendicular.
struct CLocateCase {
  CIntegerPoint m_point;
  double m_dParameter;
  double m_dOffset;
  EElementLocation m_eCode;
  double m_dDistance;
  bool m_bOnRight;
};

void ExpectLocates(const CGuidableElement& element, const std::vector<CLocateCase>& cases) {
  for (const CLocateCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "point " << c.m_point.x << ", " << c.m_point.y);
    // No case expects -7 or eNotComputed, so an output that Locate leaves unwritten fails below.
    double parameter = -7, offset = -7;
    EElementLocation code = eNotComputed;
    const double distance = element.Locate(c.m_point, parameter, offset, code);
    EXPECT_NEAR(distance, c.m_dDistance, 1e-6);
    if (c.m_dParameter == 1e308)
      EXPECT_EQ(parameter, 1e308);
    else
      EXPECT_NEAR(parameter, c.m_dParameter, 1e-9);
    EXPECT_NEAR(offset, c.m_dOffset, 1e-6);
    EXPECT_EQ(code, c.m_eCode);
    EXPECT_EQ(element.IsOnRight(c.m_point), c.m_bOnRight);
  }
}

// An owned chain: a start point and the elements linked after it.
struct CChain {
  std::vector<std::unique_ptr<CGuidableElement>> m_vecElements;
  explicit CChain(const CIntegerPoint& start) { m_vecElements.emplace_back(new CStartPoint(start)); }
  CGuidableElement* Tail() const { return m_vecElements.back().get(); }
  template <class T, class... TArgs>
  T& Add(TArgs&&... args) {
    // Tail() is read before the new element is stored, so the old last element becomes the
    // predecessor of the new one.
    T* element = new T(Tail(), static_cast<TArgs&&>(args)...);
    m_vecElements.emplace_back(element);
    return *element;
  }
};

}  // namespace

TEST(GuidableElementTest, StraightSegmentLocatesDirectionAndSide) {
  CChain chain({0, 0});
  // At (130, -40) the foot of the perpendicular lies at 130 of 100 units: parameter 1.3, offset
  // 40, and hypot(30, 40) = 50 to the end. A point on the line itself is not on the right.
  const CGuidableLineSegment& east = chain.Add<CGuidableLineSegment>(CIntegerPoint{100, 0});
  ExpectLocates(east, {
                          // point       parameter offset code         distance  on right
                          {{50, 10}, 0.5, 10, eAlongside, 10, false},
                          {{50, -20}, 0.5, 20, eAlongside, 20, true},
                          {{150, 0}, 1.5, 0, eAfterEnd, 50, false},
                          {{130, -40}, 1.3, 40, eAfterEnd, 50, true},
                          {{-30, 40}, -0.3, 40, eBeforeStart, 50, false},
                      });
  EXPECT_DOUBLE_EQ(east.GetDirectionAt(0.3), kHalfPi);
  EXPECT_EQ(east.GetCurvatureAt(0.5), 0.0);
  EXPECT_DOUBLE_EQ(east.GetLength(), 100);
  CIntegerPoint at;
  // 0.255 of 100 units is 25.5 and the point holds 25: coordinates lose their fraction instead of
  // being rounded.
  east.GetPointAt(at, 0.255);
  EXPECT_EQ(at, (CIntegerPoint{25, 0}));
  EXPECT_EQ(east.GetParameterAt({50, 0}), 1e308);

  CChain north({0, 0});
  const CGuidableLineSegment& up = north.Add<CGuidableLineSegment>(CIntegerPoint{0, 100});
  EXPECT_DOUBLE_EQ(up.GetDirectionAt(0), 0.0);
  EXPECT_TRUE(up.IsOnRight({10, 50}));
  EXPECT_FALSE(up.IsOnRight({-10, 50}));
  CChain south({0, 100});
  const CGuidableLineSegment& down = south.Add<CGuidableLineSegment>(CIntegerPoint{0, 0});
  EXPECT_DOUBLE_EQ(down.GetDirectionAt(0), kPi);
  EXPECT_TRUE(down.IsOnRight({-10, 50}));

  // No length: every point alongside at parameter 0, measured from the start; no direction.
  CChain still({5, 5});
  const CGuidableLineSegment& zero = still.Add<CGuidableLineSegment>(CIntegerPoint{5, 5});
  ExpectLocates(zero, {{{8, 9}, 0, 5, eAlongside, 5, false}});
  EXPECT_EQ(zero.GetDirectionAt(0.5), 1e308);
}

TEST(GuidableElementTest, GapReportsTheNearerEndAndNoGuidance) {
  CChain chain({0, 0});
  // A gap measures to its end points, not to the line between them: (50, 10) lies 10 from that
  // line but about 51 from either end.
  const CNonGuidableGap& gap = chain.Add<CNonGuidableGap>(CIntegerPoint{100, 0});
  ExpectLocates(gap, {
                         {{20, 0}, 0, 20, eBeforeStart, 20, false},
                         {{90, 30}, 1, std::hypot(10, 30), eAfterEnd, std::hypot(10, 30), false},
                         {{50, 10}, 1, std::hypot(50, 10), eAfterEnd, std::hypot(50, 10), false},  // tie: the end
                     });
  EXPECT_TRUE(gap.IsGap());
  EXPECT_EQ(gap.GetDirectionAt(0.5), 1e308);
  CIntegerPoint untouched{7, 7};
  gap.GetPointAt(untouched, 0.5);
  EXPECT_EQ(untouched, (CIntegerPoint{7, 7}));
}

TEST(GuidableElementTest, ArcLocatesDirectionParameterAndSide) {
  // A clockwise quarter from north of the centre to east of it, radius 100.
  CChain chain({0, 100});
  // Past an end the offset stays radial while the distance goes to the end point: (-100, 10) is
  // about 0.5 outside the circle but about 134.5 from the start. Clockwise travel has the centre
  // on its right. Locate gives no parameter on an arc.
  const CGuidableArc& arc = chain.Add<CGuidableArc>(CIntegerPoint{100, 0}, CIntegerPoint{0, 0}, true);
  const double r = 100;
  ExpectLocates(arc, {
                         {{100, 100}, 1e308, std::sqrt(2.0) * r - r, eAlongside, std::sqrt(2.0) * r - r, false},
                         {{30, 40}, 1e308, 50, eAlongside, 50, true},
                         {{-100, 10}, 1e308, std::hypot(100, 10) - r, eBeforeStart, std::hypot(100, 90), false},
                         {{10, -100}, 1e308, std::hypot(10, 100) - r, eAfterEnd, std::hypot(90, 100), false},
                     });
  EXPECT_DOUBLE_EQ(arc.GetDirectionAt(0), kHalfPi);  // heading east over the top
  EXPECT_DOUBLE_EQ(arc.GetDirectionAt(1), kPi);      // heading south at the east end
  // By parameter an arc knows its direction at the two ends only.
  EXPECT_EQ(arc.GetDirectionAt(0.5), 1e308);
  EXPECT_DOUBLE_EQ(arc.GetCurvatureAt(0.5), 0.01);
  EXPECT_DOUBLE_EQ(arc.GetLength(), r * kHalfPi);
  // Only the angle about the centre counts: the point is far outside radius 100, but 45 of the 90
  // degrees are travelled there, hence 0.5.
  EXPECT_NEAR(arc.GetParameterAt({7071, 7071}), 0.5, 1e-9);
  CIntegerPoint at;
  arc.GetPointAt(at, 0.5);
  EXPECT_EQ(at, (CIntegerPoint{70, 70}));
  EXPECT_TRUE(arc.GetBounds().right == 100 && arc.GetBounds().bottom == 100 && arc.GetBounds().left == 0);

  // Counter-clockwise the other way round: from east to north, left of travel is outside.
  CChain back({100, 0});
  const CGuidableArc& ccw = back.Add<CGuidableArc>(CIntegerPoint{0, 100}, CIntegerPoint{0, 0}, false);
  EXPECT_DOUBLE_EQ(ccw.GetDirectionAt(0), 0.0);
  EXPECT_DOUBLE_EQ(ccw.GetSweep(), kHalfPi);
  // Turning this way, the outside of the circle is on the right; for the clockwise arc the same
  // point is on the left.
  EXPECT_TRUE(ccw.IsOnRight({100, 100}));
  EXPECT_NEAR(ccw.GetParameterAt({7071, 7071}), 0.5, 1e-9);
}

TEST(GuidableElementTest, ArcSpanTestAndParameterBeforeTheStart) {
  // Clockwise from pseudo-angle 1 (north-east) to 7 (south-east), through east.
  CChain chain({1000, 1000});
  const CGuidableArc& arc = chain.Add<CGuidableArc>(CIntegerPoint{1000, -1000}, CIntegerPoint{0, 0}, true);
  // Pseudo-angles grow counter-clockwise from 0 in the east and wrap at 8, so this clockwise span
  // runs from 1 down to 0, which equals 8, and on to 7. Outside it the nearer end decides: 1.5 is
  // just before the start, 6.5 just after the end. 4 is equally far from both, so it only has to
  // be outside.
  EXPECT_EQ(arc.SpanTest(0), eAlongside);
  EXPECT_EQ(arc.SpanTest(7.5), eAlongside);
  EXPECT_NE(arc.SpanTest(4), eAlongside);
  EXPECT_EQ(arc.SpanTest(1.5), eBeforeStart);
  EXPECT_EQ(arc.SpanTest(6.5), eAfterEnd);

  const double start = std::atan2(1.0, 1.0), radius = 1000 * std::sqrt(2.0);
  auto at = [&](double angle) {
    return CIntegerPoint{static_cast<int32_t>(std::lround(radius * 1000 * std::cos(angle))),
                         static_cast<int32_t>(std::lround(radius * 1000 * std::sin(angle)))};
  };
  CChain big({1000000, 1000000});
  const CGuidableArc& wide = big.Add<CGuidableArc>(CIntegerPoint{1000000, -1000000}, CIntegerPoint{0, 0}, true);
  // A point 0.0005 rad before the start is taken as the start. At 0.01 rad it counts as almost a
  // full turn travelled, (2 pi - 0.01) / (pi / 2) or about 3.99, so an arc's parameter can be well
  // above 1.
  EXPECT_EQ(wide.GetParameterAt(at(start + 0.0005)), 0.0);
  const double sweep = wide.GetSweep();
  EXPECT_NEAR(wide.GetParameterAt(at(start + 0.01)), (kTwoPi - 0.01) / sweep, 1e-6);
}

TEST(GuidableElementTest, CircleLocatesAndItsPointsAgree) {
  // The parameter runs counter-clockwise from east, so north is 0.25 and south 0.75, although
  // travel is clockwise and has the inside on its right.
  const CGuidableCircle circle({0, 0}, {1000, 0});
  ExpectLocates(circle, {
                            {{0, 500}, 0.25, 500, eAlongside, 500, true},
                            {{-2000, 0}, 0.5, 1000, eAlongside, 1000, false},
                            {{0, -1500}, 0.75, 500, eAlongside, 500, false},
                        });
  EXPECT_DOUBLE_EQ(circle.GetDirectionAt(0.25), kHalfPi);  // clockwise: east over the top
  EXPECT_DOUBLE_EQ(circle.GetCurvatureAt(0), 0.001);
  EXPECT_DOUBLE_EQ(circle.GetLength(), kTwoPi * 1000);
  EXPECT_TRUE(circle.IsPointElement());
  EXPECT_TRUE(circle.GetBounds().empty);

  const CGuidableCircle big({0, 0}, {200000, 0});
  for (double t = 0.05; t < 1; t += 0.1) {
    CIntegerPoint p, q;
    big.GetPointAt(p, t);
    big.GetPointAt(q, t - 1e-4);  // travel runs clockwise, against the parameter
    double parameter = 0, offset = 0;
    EElementLocation code = eNotComputed;
    // Each coordinate loses less than one unit to the integer grid, so the point is less than
    // sqrt(2), about 1.41, off the circle.
    EXPECT_LT(big.Locate(p, parameter, offset, code), 1.5);
    EXPECT_NEAR(parameter, t, 1e-5);
    // atan2 counts counter-clockwise from east; kHalfPi minus it is clockwise from north. The
    // points are about 126 units apart, so the integer grid alone can turn the chord by about
    // 0.01.
    EXPECT_NEAR(NormaliseAngle(kHalfPi - std::atan2(q.y - p.y, q.x - p.x)), NormaliseAngle(big.GetDirectionAt(t)),
                0.02);
  }
}

TEST(GuidableElementTest, SmoothedSegmentPointsAgreeWithLocateAndDirection) {
  // A 20 m chord to the north-east with a curve leaving at slope 0.2 and meeting at -0.1.
  CChain chain({0, 0});
  const CGuidableSmoothedLineSegment& curve =
      chain.Add<CGuidableSmoothedLineSegment>(CIntegerPoint{120000, 160000}, 0.2, -0.1);
  EXPECT_DOUBLE_EQ(curve.GetLength(), 200000);
  for (double t = 0.05; t < 1; t += 0.1) {
    SCOPED_TRACE(t);
    CIntegerPoint p, q;
    curve.GetPointAt(p, t);
    curve.GetPointAt(q, t + 1e-3);
    double parameter = 0, offset = 0;
    EElementLocation code = eNotComputed;
    // The offset solver measures along the chord's normal, which leaves a few millimetres on a
    // curve this steep.
    EXPECT_LT(std::fabs(curve.Locate(p, parameter, offset, code)), 40);
    EXPECT_NEAR(parameter, t, 5e-3);
    EXPECT_EQ(code, eAlongside);
    EXPECT_NEAR(NormaliseAngle(kHalfPi - std::atan2(q.y - p.y, q.x - p.x)), curve.GetDirectionAt(t), 1e-2);
  }
  // The curve bulges left at first (slope 0.2): a point on it lies left of the chord, and a point
  // between chord and curve measures negative.
  CIntegerPoint p;
  curve.GetPointAt(p, 0.3);
  EXPECT_FALSE(curve.IsOnRight(p));
  // The chord's own point at 0.3: 0.3 * 120000 and 0.3 * 160000.
  CIntegerPoint onChord{36000, 48000};
  CIntegerPoint between{(p.x + onChord.x) / 2, (p.y + onChord.y) / 2};
  double parameter = 0, offset = 0;
  EElementLocation code = eNotComputed;
  EXPECT_LT(curve.Locate(between, parameter, offset, code), 0);
  EXPECT_EQ(curve.GetCurvatureAt(0.5), 0.0);
}

TEST(GuidableElementTest, DegenerateArcRecordsAreBuiltAsStraightSegments) {
  // Records that give no usable arc: radius 0 in the first case, no angle between start and end in
  // the other two.
  struct CCase {
    const char* m_pszName;
    CIntegerPoint m_start, m_end, m_centre;
  };
  const CCase cases[] = {
      {"start on the centre", {500, 500}, {1500, 500}, {500, 500}},
      {"end beyond the start on its radial", {1000, 0}, {3000, 0}, {0, 0}},
      {"end short of the start on its radial", {0, 3000}, {0, 1000}, {0, 0}},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    CGuidableLineBuilder builder;
    CGuidableElementParameters parameters(false, &builder);
    parameters.m_startPoint = c.m_start;
    parameters.m_endPoint = c.m_end;
    parameters.m_centre = c.m_centre;
    CGuidableElement* element = CreateGuidableArc(parameters);
    ASSERT_NE(element, nullptr);
    // The empty builder gets a start point as its head before the segment, so head and element are
    // two objects and each needs an owner.
    std::unique_ptr<CGuidableElement> head(builder.m_pHead), owned(element);
    EXPECT_EQ(dynamic_cast<CGuidableArc*>(element), nullptr);
    EXPECT_EQ(element->GetCurvatureAt(0.5), 0.0);
    double parameter = 0, offset = 0;
    EElementLocation code = eNotComputed;
    const double distance = element->Locate({800, 2000}, parameter, offset, code);
    // A division by a zero radius or sweep would show here as infinity or NaN.
    EXPECT_TRUE(std::isfinite(distance) && std::isfinite(parameter) && std::isfinite(offset));
    EXPECT_TRUE(std::isfinite(element->GetDirectionAt(0.5)));
  }
}
