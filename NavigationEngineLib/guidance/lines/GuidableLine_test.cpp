#include "NavigationEngineLib/guidance/lines/GuidableLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "NavigationEngineLib/entities/ArcEntity.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/entities/LineworkEntityFactory.h"
#include "NavigationEngineLib/entities/SmoothedPolylineEntity.h"
#include "NavigationEngineLib/guidance/lines/GuidableElementLayers.h"
#include "NavigationEngineLib/testing/HeldEntity.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

// A list of members built from point chains; the list holds its own references.
struct CMembers {
  CGuidableGraphicalEntityList m_list{0, false};

  void Add(CGraphicalEntity* entity) {
    m_list.PushBack(entity);
    CGraphicalEntity::Release(entity);
  }
  void Polyline(const std::vector<CIntegerPoint>& points, bool reversed = false) {
    CGraphicalEntity* polyline = CreateLineworkEntity(eLineworkPolyline, 0, false);
    for (const CIntegerPoint& p : points) polyline->AddPoint(p);
    polyline->SetReversed(reversed);
    Add(polyline);
  }
  void Smoothed(const CIntegerPoint& p0, const CIntegerPoint& p1, float a, float b, bool reversed) {
    auto* smoothed = new CSmoothedPolylineEntity(0);
    smoothed->AddPoint(p0);
    smoothed->AddPoint(p1);
    const_cast<EntitySmoothingList&>(smoothed->GetSmoothing()).assign(1, {a, b});
    smoothed->SetReversed(reversed);
    Add(smoothed);
  }
  void Arc(const CIntegerPoint& start, const CIntegerPoint& end, const CIntegerPoint& centre) {
    Add(new CArcEntity(end, start, centre, false));
  }
};

std::vector<const CGuidableElement*> ElementsOf(const CGuidableLine& line) {
  std::vector<const CGuidableElement*> elements;
  for (const CGuidableElement* e = line.GetHead(); e != nullptr; e = e->GetNext()) elements.push_back(e);
  return elements;
}

// Metres of an integer coordinate in the default space (origin 0, 0).
double M(int32_t units) { return units * 0.0001; }

}  // namespace

TEST(GuidableLineTest, JointsBecomeConnectingSegmentsOrGaps) {
  struct CCase {
    int32_t m_nApart;
    bool m_bAttributes;
    int m_nGapMode;
    int m_nElements;  // start point, first member, joint (if any), second member
    bool m_bGap;
  };
  const CCase cases[] = {
      // apart  attributes gap mode  elements gap
      {0, false, 0, 3, false},
      {140, false, 0, 4, false},
      {150, false, 0, 4, true},
      {150, true, 0, 4, false},
      {140, false, 1, 4, true},
      {1, true, 1, 4, true},
      {5000, false, 0, 4, true},
      // The limit is 100 * sqrt(2) units: 141 still joins, 142 is a gap.
      {141, false, 0, 4, false},
      {142, false, 0, 4, true},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.m_nApart << " apart, attributes " << c.m_bAttributes << ", gap mode "
                                    << c.m_nGapMode);
    CMembers members;
    members.Polyline({{0, 0}, {10000, 0}});
    members.Polyline({{10000 + c.m_nApart, 0}, {30000, 0}});
    const CGuidableLine line(members.m_list, CIntegerSpace(), 7, c.m_bAttributes, 2, c.m_nGapMode);
    const auto elements = ElementsOf(line);
    ASSERT_EQ(static_cast<int>(elements.size()), c.m_nElements);
    EXPECT_EQ(line.GetElementCount(), c.m_nElements);
    EXPECT_TRUE(elements[0]->IsPointElement());
    if (c.m_nElements == 4) {
      EXPECT_EQ(elements[2]->IsGap(), c.m_bGap);
    }
    EXPECT_EQ(line.GetTail(), elements.back());
    EXPECT_FALSE(line.IsClosed());
    EXPECT_EQ(line.GetUserValue(), 7);
    EXPECT_EQ(line.GetLineKind(), 2);
  }
}

TEST(GuidableLineTest, ZeroLengthClosingAndCircleLines) {
  CMembers repeats;
  repeats.Polyline({{0, 0}, {0, 0}, {10000, 0}, {10000, 0}});
  repeats.Polyline({{10000, 0}, {10000, 0}, {10000, 10000}});
  EXPECT_EQ(CGuidableLine(repeats.m_list, CIntegerSpace(), 0, false, 0, 0).GetElementCount(), 3);

  for (const auto& [shortfall, closed] : {std::pair{90, true}, std::pair{100, false}}) {
    CMembers square;
    square.Polyline({{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}, {0, shortfall}});
    EXPECT_EQ(CGuidableLine(square.m_list, CIntegerSpace(), 0, false, 0, 0).IsClosed(), closed) << shortfall;
  }

  CMembers circle;
  circle.Add(new CCircleEntity({5000, 5000}, 2000));
  circle.Polyline({{0, 0}, {10000, 0}});
  const CGuidableLine round(circle.m_list, CIntegerSpace(), 0, false, 0, 0);
  EXPECT_TRUE(round.IsCircle());
  EXPECT_EQ(round.GetElementCount(), 1);
  double distance = 0;
  EXPECT_EQ(round.FindBestElement(M(5000), M(5500), &distance), round.GetHead());
  EXPECT_DOUBLE_EQ(distance, 1500);

  const CGuidableLine placeholder(3);
  EXPECT_TRUE(placeholder.IsPlaceholder());
  EXPECT_EQ(placeholder.GetLineKind(), 3);
  EXPECT_EQ(placeholder.FindBestElement(0, 0), nullptr);
  CGuidableElementLocation location;
  EXPECT_FALSE(placeholder.CalculateGuidance(placeholder.CreateGuidanceHandle(), 0, 0, location));
  EXPECT_EQ(CGuidableLine(CMembers().m_list, CIntegerSpace(), 0, false, 0, 0).GetHead(), nullptr);
}

TEST(GuidableLineTest, ReversedSmoothedSpanFollowsTheDrawnCurve) {
  // A 20 m span bulging left of its stored direction with a = 0.2, b = 0, travelled backwards.
  CMembers members;
  members.Smoothed({0, 0}, {200000, 0}, 0.2f, 0.0f, true);
  const CGuidableLine line(members.m_list, CIntegerSpace(), 0, false, 0, 0);
  ASSERT_EQ(line.GetElementCount(), 2);
  const CGuidableElement* span = line.GetHead()->GetNext();
  EXPECT_EQ(span->GetStartPoint(), (CIntegerPoint{200000, 0}));
  for (double t = 0.1; t < 1; t += 0.1) {
    CIntegerPoint p;
    span->GetPointAt(p, t);
    const double u = 1 - t;
    EXPECT_NEAR(p.x, 200000 * u, 2) << t;
    EXPECT_NEAR(p.y, 200000 * SmoothedSegmentOffset(0.2, 0.0, u), 2) << t;
  }
}

TEST(GuidableLineTest, GuidanceSignAndDirectionAtCornersAndEnds) {
  struct CCase {
    const char* m_pszName;
    CIntegerPoint m_corner2;  // the line runs (0, 0) -> (100000, 0) -> m_corner2
    CIntegerPoint m_point;
    double m_dDistance;  // metres, positive on the right
    double m_dDirection;
  };
  const double r2 = std::sqrt(2.0);
  const CCase cases[] = {
      {"right of the first leg", {100000, 100000}, {50000, -10000}, 1.0, kHalfPi},
      {"left of the first leg", {100000, 100000}, {50000, 10000}, -1.0, kHalfPi},
      {"outside a left turn", {100000, 100000}, {110000, -10000}, r2, kPi / 4},
      {"outside a right turn", {100000, -100000}, {110000, 10000}, -r2, 3 * kPi / 4},
      {"inside a right turn", {100000, -100000}, {90000, -5000}, 0.5, kHalfPi},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    CMembers members;
    members.Polyline({{0, 0}, {100000, 0}, c.m_corner2});
    const CGuidableLine line(members.m_list, CIntegerSpace(), 0, false, 0, 0);
    auto handle = line.CreateGuidanceHandle();
    CGuidableElement* best = line.FindBestElement(M(c.m_point.x), M(c.m_point.y));
    ASSERT_NE(best, nullptr);
    handle->SetCurrentElement(best);
    CGuidableElementLocation location;
    ASSERT_TRUE(line.CalculateGuidance(handle, M(c.m_point.x), M(c.m_point.y), location));
    EXPECT_NEAR(location.m_dDistance, c.m_dDistance, 2e-4);
    EXPECT_NEAR(NormaliseAngle(location.m_dDirection), c.m_dDirection, 1e-9);
  }
  CMembers open;
  open.Polyline({{0, 0}, {100000, 0}, {100000, 100000}});
  const CGuidableLine line(open.m_list, CIntegerSpace(), 0, false, 0, 0);
  EXPECT_EQ(line.FindBestElement(M(-5000), M(100)), nullptr);
  EXPECT_EQ(line.FindBestElement(M(100100), M(120000)), nullptr);
  EXPECT_EQ(line.FindBestElement(1e9, 0), nullptr);  // outside the space
  // Without a seed there is nothing to walk from.
  CGuidableElementLocation location;
  EXPECT_FALSE(line.CalculateGuidance(line.CreateGuidanceHandle(), 5, 0.1, location));
}

TEST(GuidableLineTest, HandleOfAnotherLineGivesNoGuidanceUntilSeededOnThisOne) {
  CMembers members;
  members.Polyline({{0, 0}, {100000, 0}});
  const CGuidableLine first(members.m_list, CIntegerSpace(), 0, false, 0, 0);
  const CGuidableLine second(members.m_list, CIntegerSpace(), 0, false, 0, 0);
  auto handle = first.CreateGuidanceHandle();
  handle->SetCurrentElement(first.FindBestElement(5, 1));
  CGuidableElementLocation location;
  EXPECT_TRUE(first.CalculateGuidance(handle, 5, 1, location));
  EXPECT_FALSE(second.CalculateGuidance(handle, 5, 1, location));
  second.SeedGuidanceHandle(*handle, second.FindBestElement(5, 1));
  EXPECT_TRUE(second.CalculateGuidance(handle, 5, 1, location));
  EXPECT_EQ(location.m_pElement, second.GetHead()->GetNext());
  EXPECT_FALSE(first.CalculateGuidance(handle, 5, 1, location));
}

TEST(GuidableLineTest, WalkGivesUpAfterFiftySteps) {
  std::vector<CIntegerPoint> points;
  for (int i = 0; i <= 200; ++i) points.push_back({i * 1000, 0});
  CMembers members;
  members.Polyline(points);
  const CGuidableLine line(members.m_list, CIntegerSpace(), 0, false, 0, 0);
  const std::string logLine = "CGuidableLine::IterateToBestElement looped > 50 times!";
  struct CCase {
    int32_t m_nX;  // 1 m elements: the walk takes (x - 500) / 1000 steps from the first one
    bool m_bGuides;
    size_t m_nLogLines;
  };
  const CCase cases[] = {{48500, true, 0}, {49500, false, 1}, {100500, false, 1}};
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_nX);
    CTraceCapture capture;
    auto handle = line.CreateGuidanceHandle();
    CGuidableElement* first = line.FindBestElement(M(500), M(10));
    handle->SetCurrentElement(first);
    CGuidableElementLocation location;
    EXPECT_EQ(line.CalculateGuidance(handle, M(c.m_nX), M(10), location), c.m_bGuides);
    EXPECT_EQ(capture.Count(logLine), c.m_nLogLines);
    if (!c.m_bGuides) {
      EXPECT_EQ(handle->GetCurrentElement(), nullptr);
    }
  }
}

// Stations and elevations along a 10 m segment (stations 100 to 200, elevations 10 to 12 m) and
// a quarter arc (stations 0 to 50, elevations 2 to 4 m) at the parameter or, where it is
// 1e308, the element's parameter of the point.
TEST(GuidableLineTest, InterpolatesStationAndElevationAlongTheElement) {
  CGuidableLineBuilder builder;
  auto append = [&builder](const CIntegerPoint& end, double s0, double s1, double z0, double z1, bool arc) {
    CGuidableElementParameters p(true, &builder);
    p.m_startPoint = builder.m_pTail ? builder.m_pTail->GetEndPoint() : CIntegerPoint{0, 0};
    p.m_endPoint = end;
    p.m_centre = {100000, -100000};
    p.m_dStartStation = s0, p.m_dEndStation = s1, p.m_dStartElevation = z0, p.m_dEndElevation = z1;
    return arc ? CreateGuidableArc(p) : CreateGuidableSegment(p);
  };
  CGuidableElement* segment = append({100000, 0}, 100, 200, 10, 12, false);
  // Clockwise about (100000, -100000) from the top to the right: a quarter turn.
  CGuidableElement* arc = append({200000, -100000}, 0, 50, 2, 4, true);
  CGuidableElement* bare = new CGuidableLineSegment(builder.m_pTail, {300000, -100000});
  builder.m_pTail = bare;
  CGuidableLine line{CIntegerSpace()};
  line.SetElements(builder.m_pHead, builder.m_pTail);
  ASSERT_NE(segment, nullptr);
  ASSERT_NE(arc, nullptr);
  ASSERT_NE(dynamic_cast<CGuidableArc*>(arc), nullptr);

  const double r = 100000 / std::sqrt(2.0);
  struct CCase {
    const char* m_pszName;
    const CGuidableElement* m_pElement;
    double m_dParameter;
    CIntegerPoint m_point;
    double m_dStation;
    double m_dElevation;
  };
  const CCase cases[] = {
      {"a quarter along", segment, 0.25, {}, 125, 10.5},
      {"at the start", segment, 0, {}, 100, 10},
      {"at the end", segment, 1, {}, 200, 12},
      {"before the start", segment, -0.5, {}, 100, 9},
      {"past the end", segment, 1.5, {}, 200, 13},
      {"a segment gives no parameter of a point", segment, 1e308, {50000, 0}, 1e308, 1e308},
      {"half way round the arc", arc, 1e308, {100000 + int32_t(r), -100000 + int32_t(r)}, 25, 3},
      {"the arc's start", arc, 1e308, {100000, 0}, 0, 2},
      // A sixth of a turn past the end, clockwise: parameter 5/3.
      {"past the arc's end", arc, 1e308, {150000, -186603}, 50, 2 + 2 * 5.0 / 3},
      {"no stations or elevations", bare, 0.5, {}, 1e308, 1e308},
      {"the start point", line.GetHead(), 0.5, {}, 1e308, 1e308},
      {"no element", nullptr, 0.5, {}, 1e308, 1e308},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    CGuidableElementLocation location;
    location.m_pElement = c.m_pElement;
    location.m_dParameter = c.m_dParameter;
    location.m_point = c.m_point;
    EXPECT_NEAR(location.InterpolateStation(), c.m_dStation, 1e-3);
    EXPECT_NEAR(location.InterpolateElevation(), c.m_dElevation, 1e-3);
  }
}

// A connecting segment reads its start station and elevation from the tail's end and its end
// values from the next member's start.
TEST(GuidableLineTest, ConnectingSegmentsStartWhereTheTailEnds) {
  auto member = [](CIntegerPoint a, CIntegerPoint b, std::vector<double> stations, std::vector<int32_t> elevations) {
    CGraphicalEntity* polyline =
        CreateLineworkEntity(eLineworkPolyline, kLineworkHasElevations | kLineworkHasStations, false);
    polyline->AddPoint(a);
    polyline->AddPoint(b);
    polyline->GetStationing()->assign(stations.begin(), stations.end());
    polyline->GetElevations()->assign(elevations.begin(), elevations.end());
    return polyline;
  };
  struct CCase {
    const char* m_pszName;
    std::vector<double> m_firstStations;
    std::vector<int32_t> m_firstElevations;
    double m_dStartStation, m_dEndStation, m_dStartElevation, m_dEndElevation;  // the connecting segment's
  };
  const CCase cases[] = {
      {"stations and elevations", {0, 10}, {50000, 60000}, 10, 10.5, 6, 7},
      {"a tail without stations", {}, {50000, 60000}, 1e308, 1e308, 6, 7},
      // Without the tail's start value the segment gets no such layer, so no end value either.
      {"a tail without elevations", {0, 10}, {}, 10, 10.5, 1e308, 1e308},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    CMembers members;
    members.Add(member({0, 0}, {100000, 0}, c.m_firstStations, c.m_firstElevations));
    members.Add(member({105000, 0}, {200000, 0}, {10.5, 20}, {70000, 80000}));
    const CGuidableLine line(members.m_list, CIntegerSpace(), 0, true, 0, 0);
    const auto elements = ElementsOf(line);
    ASSERT_EQ(elements.size(), 4u);
    const CGuidableElement* joint = elements[2];
    EXPECT_FALSE(joint->IsGap());
    EXPECT_EQ(joint->GetStartPoint(), (CIntegerPoint{100000, 0}));
    EXPECT_EQ(joint->GetStartStation(), c.m_dStartStation);
    EXPECT_EQ(joint->GetEndStation(), c.m_dEndStation);
    EXPECT_EQ(joint->GetStartElevation(), c.m_dStartElevation);
    EXPECT_EQ(joint->GetEndElevation(), c.m_dEndElevation);
  }
}

// Random chains of straight, arc and smoothed members, open, closed and with gaps; the full search
// must find the nearest element's distance, and a handle following a machine path must track it.
TEST(GuidableLineTest, SearchAndWalkAgreeWithBruteForceOverRandomLines) {
  std::mt19937 random(49);
  std::uniform_int_distribution<int> step(-30000, 30000);
  std::uniform_int_distribution<int> kind(0, 3);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    CMembers members;
    CIntegerPoint at{0, 0};
    const int count = 3 + round % 5;
    for (int m = 0; m < count; ++m) {
      CIntegerPoint next{at.x + 20000 + std::abs(step(random)), at.y + step(random)};
      switch (kind(random)) {
        case 0: members.Polyline({at, next, {next.x + 10000, next.y + step(random) / 3}}); break;
        case 1: {
          // A half circle above the chord, clockwise from at to next.
          const CIntegerPoint centre{(at.x + next.x) / 2, (at.y + next.y) / 2};
          const CIntegerPoint end{2 * centre.x - at.x, 2 * centre.y - at.y};
          members.Arc(at, end, centre);
          break;
        }
        case 2:
          members.Smoothed(at, next, 0.3f * (step(random) / 30000.0f), 0.3f * (step(random) / 30000.0f), false);
          break;
        default:
          members.Polyline({{at.x + 3000, at.y + 3000}, next});  // a gap before it
          break;
      }
      const auto& last = *members.m_list.GetMembers().back();
      at = *CGuidableGraphicalEntityList::OrientedEnd(last);
    }
    if (round % 3 == 0) members.Polyline({at, {at.x, -400000}, {0, -400000}, {0, 0}});  // closed, round below
    const CGuidableLine line(members.m_list, CIntegerSpace(), 0, false, 0, 0);
    const auto elements = ElementsOf(line);
    ASSERT_GE(elements.size(), 2u);

    auto bruteForce = [&](const CIntegerPoint& p, EElementLocation& code) {
      double best = 1e308;
      const CGuidableElement* nearest = nullptr;
      for (size_t i = 1; i < elements.size(); ++i) {
        double parameter = 0, offset = 0;
        EElementLocation c = eNotComputed;
        double d = std::fabs(elements[i]->Locate(p, parameter, offset, c));
        if (elements[i]->IsGap()) d = std::max(d - 1, 0.0);
        if (d < best) best = d, nearest = elements[i], code = c;
      }
      return std::pair{nearest, best};
    };
    std::uniform_int_distribution<int> x(-20000, at.x + 20000), y(-100000, 100000);
    for (int trial = 0; trial < 200; ++trial) {
      const CIntegerPoint p{x(random), y(random)};
      EElementLocation oracleCode = eNotComputed;
      const auto [nearest, nearestDistance] = bruteForce(p, oracleCode);
      double distance = 0, parameter = 0;
      EElementLocation code = eNotComputed;
      const CGuidableElement* found = line.FindBestElementAt(p, distance, parameter, code);
      if (found != nullptr) {
        EXPECT_NEAR(std::fabs(distance) - (found->IsGap() ? 1 : 0), nearestDistance, 1.0001) << p.x << ", " << p.y;
      } else if (!line.IsClosed() && nearest != nullptr) {
        // (A point that no element measures, as far off a steep smoothed span, has no element.)
        const bool offEnd = (nearest == elements[1] && oracleCode == eBeforeStart) ||
                            (nearest == elements.back() && oracleCode == eAfterEnd);
        EXPECT_TRUE(offEnd) << p.x << ", " << p.y;
      }
    }

    // A machine driving along the line 0.3 m to the side of it at 10 Hz and 2 m/s, through the
    // gaps too; the handle is seeded once and must land where the full search does.
    std::vector<CIntegerPoint> path;
    for (size_t i = 1; i < elements.size(); ++i) {
      const CGuidableElement& e = *elements[i];
      const int steps = std::max(2, static_cast<int>(e.GetLength() / 2000));
      for (int k = 0; k < steps; ++k) {
        const double t = (k + 0.5) / steps;
        CIntegerPoint q;
        if (e.IsGap()) {
          const CIntegerPoint a = e.GetStartPoint(), b = e.GetEndPoint();
          q = {int32_t(a.x + t * (b.x - a.x)), int32_t(a.y + t * (b.y - a.y))};
        } else {
          e.GetPointAt(q, t);
        }
        path.push_back({q.x, q.y + 3000});
      }
    }
    auto handle = line.CreateGuidanceHandle();
    bool seeded = false;
    for (const CIntegerPoint& p : path) {
      double distance = 0, parameter = 0;
      EElementLocation code = eNotComputed;
      const CGuidableElement* full = line.FindBestElementAt(p, distance, parameter, code);
      if (!seeded && full != nullptr) {
        handle->SetCurrentElement(const_cast<CGuidableElement*>(full));
        seeded = true;
      }
      CGuidableElementLocation location;
      if (!seeded || !line.CalculateGuidance(handle, M(p.x), M(p.y), location)) continue;
      EXPECT_TRUE(std::isfinite(location.m_dDistance) && std::isfinite(location.m_dDirection));
      if (full == nullptr) continue;
      // The same element, one exactly as near (as the two sides of a joint), or for a gap the
      // alongside neighbour the walk hands guidance to. The handle keeps that neighbour, so just
      // past a gap that lies farther than it the walk may still stand on the gap's far side.
      const CGuidableElement* walked = location.m_pElement;
      if (full->IsGap() && (walked == full->GetPrevious() || walked == full->GetNext())) continue;
      const CGuidableElement* across = walked->GetNext() && walked->GetNext()->IsGap() ? walked->GetNext() : nullptr;
      const CGuidableElement* back =
          walked->GetPrevious() && walked->GetPrevious()->IsGap() ? walked->GetPrevious() : nullptr;
      if ((across && across->GetNext() == full) || (back && back->GetPrevious() == full)) continue;
      if (walked != full) {
        double walkedParameter = 0, walkedOffset = 0;
        EElementLocation walkedCode = eNotComputed;
        const double walkedDistance = std::fabs(walked->Locate(p, walkedParameter, walkedOffset, walkedCode));
        EXPECT_NEAR(walkedDistance, std::fabs(distance), 1.0001) << p.x << ", " << p.y;
      }
    }
  }
}

// A long line that winds back across itself, of segments, arcs, smoothed spans (whose rectangles
// take in their bulges) and gaps: the full search through the spatial index finds exactly the
// nearest element a scan of every element finds, the first along the line where two are equally
// near (as the two sides of a joint).
TEST(GuidableLineTest, FullSearchOverALongWindingLineFindsTheScansNearestElement) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> step(-40000, 40000), kind(0, 3);
  CMembers members;
  CIntegerPoint at{0, 0};
  for (int m = 0; m < 600; ++m) {
    // Out and back in bands of 50 members, so that distant parts of the line lie side by side.
    const int32_t dx = ((m / 50) % 2 ? -1 : 1) * (15000 + std::abs(step(random)) / 4);
    CIntegerPoint next{at.x + dx, at.y + step(random) / 8 + 2000};
    switch (kind(random)) {
      case 0: members.Polyline({at, next}); break;
      case 1: {
        const CIntegerPoint centre{(at.x + next.x) / 2, (at.y + next.y) / 2};
        members.Arc(at, {2 * centre.x - at.x, 2 * centre.y - at.y}, centre);
        break;
      }
      case 2:
        members.Smoothed(at, next, 0.4f * (step(random) / 40000.0f), 0.4f * (step(random) / 40000.0f), false);
        break;
      default: members.Polyline({{at.x, at.y + 2500}, next}); break;  // a gap before it
    }
    at = *CGuidableGraphicalEntityList::OrientedEnd(*members.m_list.GetMembers().back());
  }
  const CGuidableLine line(members.m_list, CIntegerSpace(), 0, false, 0, 0);
  const auto elements = ElementsOf(line);
  ASSERT_GT(elements.size(), 600u);
  CIntegerRect extent;
  for (size_t i = 1; i < elements.size(); ++i) extent.IncludeRect(elements[i]->GetBounds());

  std::uniform_int_distribution<int> x(extent.left - 50000, extent.right + 50000);
  std::uniform_int_distribution<int> y(extent.top - 50000, extent.bottom + 50000);
  int found = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    const CIntegerPoint p{x(random), y(random)};
    double best = 1e308;
    const CGuidableElement* nearest = nullptr;
    for (size_t i = 1; i < elements.size(); ++i) {
      double parameter = 0, offset = 0;
      EElementLocation c = eNotComputed;
      const double d = elements[i]->Locate(p, parameter, offset, c);
      if (d == 1e308) continue;
      const double magnitude = elements[i]->IsGap() ? std::max(std::fabs(d) - 1, 0.0) : std::fabs(d);
      if (magnitude < best) best = magnitude, nearest = elements[i];
    }
    double distance = 0, parameter = 0;
    EElementLocation code = eNotComputed;
    const CGuidableElement* element = line.FindBestElementAt(p, distance, parameter, code);
    if (element == nullptr) continue;  // off an open end
    ++found;
    EXPECT_EQ(element, nearest) << p.x << ", " << p.y;
  }
  EXPECT_GT(found, 1500);
}

// Eight threads, each with its own handle, follow one machine path on one line and give exactly
// the answers of one thread alone.
TEST(GuidableLineTest, ThreadsWithTheirOwnHandlesGiveOneThreadsAnswers) {
  std::vector<CIntegerPoint> points;
  for (int i = 0; i <= 400; ++i) points.push_back({i * 5000, (i % 7) * 900 - (i % 3) * 1200});
  CMembers members;
  members.Polyline(points);
  const CGuidableLine line(members.m_list, CIntegerSpace(), 0, false, 0, 0);
  auto follow = [&line](std::vector<double>& answers) {
    auto handle = line.CreateGuidanceHandle();
    handle->SetCurrentElement(line.FindBestElement(0.1, 0.05));
    for (int32_t x = 1000; x < 2000000; x += 1500) {
      CGuidableElementLocation location;
      const bool ok = line.CalculateGuidance(handle, M(x), M(300 - x % 900), location);
      answers.push_back(ok ? location.m_dDistance + location.m_dDirection : 1e308);
    }
  };
  std::vector<double> alone;
  follow(alone);
  std::vector<std::vector<double>> answers(8);
  std::vector<std::thread> threads;
  for (auto& a : answers) threads.emplace_back(follow, std::ref(a));
  for (std::thread& t : threads) t.join();
  for (const auto& a : answers) EXPECT_EQ(a, alone);
}

// Lines and points where a value could divide by zero: every answer is a number (or the 1e308
// marker), never a NaN or an infinity, and what cannot guide says so.
TEST(GuidableLineTest, DegenerateLinesAndPointsGiveNoNaNOrInfinity) {
  auto finite = [](double v) { return std::isfinite(v); };
  std::vector<std::unique_ptr<CMembers>> lists;
  auto add = [&lists]() -> CMembers& { return *lists.emplace_back(std::make_unique<CMembers>()); };
  add().Polyline({{0, 0}, {0, 0}, {0, 0}});                   // one point only
  add().Add(new CCircleEntity({1000, 1000}, 0));              // a circle of no radius
  add().Arc({0, 0}, {0, 0}, {0, 0});                          // an arc on its own centre
  add().Arc({1000, 0}, {3000, 0}, {0, 0});                    // an arc ending on its start's radial
  add().Smoothed({500, 500}, {500, 500}, 0.3f, 0.1f, false);  // a smoothed span of no chord
  CMembers& mixed = add();
  mixed.Polyline({{0, 0}, {1000, 0}});
  mixed.Arc({1000, 0}, {3000, 0}, {2000, 0});
  mixed.Smoothed({3000, 0}, {3000, 5000}, 0.5f, -0.5f, false);
  const CIntegerPoint probes[] = {{0, 0}, {1000, 0}, {1000, 1000}, {2000, 0}, {500, 500}, {3000, 5000}, {-7, 3}};
  for (size_t n = 0; n < lists.size(); ++n) {
    SCOPED_TRACE(n);
    const CGuidableLine line(lists[n]->m_list, CIntegerSpace(), 0, true, 0, 0);
    for (const CGuidableElement* e = line.GetHead(); e != nullptr; e = e->GetNext()) {
      for (double t : {0.0, 0.5, 1.0}) {
        EXPECT_TRUE(finite(e->GetDirectionAt(t)) && finite(e->GetCurvatureAt(t)));
        EXPECT_TRUE(finite(e->GetStationAt(t)));
      }
      EXPECT_TRUE(finite(e->GetLength()));
      for (const CIntegerPoint& p : probes) {
        double parameter = 0, offset = 0;
        EElementLocation code = eNotComputed;
        EXPECT_TRUE(finite(e->Locate(p, parameter, offset, code)) && finite(parameter) && finite(offset));
        EXPECT_TRUE(finite(e->GetParameterAt(p)) && finite(e->GetDirectionAtPoint(p)));
      }
    }
    for (const CIntegerPoint& p : probes) {
      auto handle = line.CreateGuidanceHandle();
      handle->SetCurrentElement(line.GetHead());
      CGuidableElementLocation location;
      if (line.CalculateGuidance(handle, M(p.x), M(p.y), location)) {
        EXPECT_TRUE(finite(location.m_dDistance) && finite(location.m_dOffset) && finite(location.m_dDirection));
        EXPECT_NE(location.m_dDirection, 1e308);
      }
      double distance = 0;
      if (line.FindBestElement(M(p.x), M(p.y), &distance) != nullptr) {
        EXPECT_TRUE(finite(distance));
      }
    }
  }
}

namespace {

// One polyline of the shapely reference table and its points (testdata/guidance).
struct CReferencePoint {
  CIntegerPoint m_point;
  double m_dDistance;  // integer units
  double m_dStation;   // integer units along the line
  int m_nKind;         // 0 alongside a segment, 1 beyond an inner vertex, 2 off an end
  double m_dBearing;
  int m_nSide;  // 1 right, -1 left
};
struct CReferenceLine {
  std::vector<CIntegerPoint> m_vecVertices;
  std::vector<CReferencePoint> m_vecPoints;
};

std::vector<CReferenceLine> ReadOffsetReference() {
  std::ifstream in(std::string(QUENRIX_TESTDATA_DIR) + "/guidance/offset-reference.txt");
  std::vector<CReferenceLine> lines;
  std::string row;
  while (std::getline(in, row)) {
    std::istringstream fields(row);
    std::string tag;
    fields >> tag;
    if (tag == "L") {
      int n = 0;
      fields >> n;
      lines.emplace_back();
      for (int i = 0; i < n; ++i) {
        CIntegerPoint p;
        fields >> p.x >> p.y;
        lines.back().m_vecVertices.push_back(p);
      }
    } else if (tag == "P" && !lines.empty()) {
      CReferencePoint p{};
      fields >> p.m_point.x >> p.m_point.y >> p.m_dDistance >> p.m_dStation >> p.m_nKind >> p.m_dBearing >> p.m_nSide;
      lines.back().m_vecPoints.push_back(p);
    }
  }
  return lines;
}

double AngleBetween(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), kTwoPi);
  return std::min(d, kTwoPi - d);
}

}  // namespace

// Random simple polylines and points around them, measured with GEOS (shapely) by
// testdata/guidance/offset-reference.py: the elements' distances, the signed offsets and bearings
// of GetOffsetAndBearing, and the guidance distance and station must agree with it.
TEST(GuidableLineTest, OffsetsBearingsAndStationsAgreeWithGEOS) {
  const std::vector<CReferenceLine> reference = ReadOffsetReference();
  ASSERT_EQ(reference.size(), 40u);
  int kinds[3] = {0, 0, 0};
  for (size_t l = 0; l < reference.size(); ++l) {
    const CReferenceLine& r = reference[l];
    CGraphicalEntity* polyline = CreateLineworkEntity(eLineworkPolyline, kLineworkHasStations, false);
    double station = 0;
    for (size_t i = 0; i < r.m_vecVertices.size(); ++i) {
      if (i > 0) station += r.m_vecVertices[i].DistanceTo(r.m_vecVertices[i - 1]) * 0.0001;
      polyline->AddPoint(r.m_vecVertices[i]);
      polyline->GetStationing()->push_back(station);
    }
    CMembers members;
    members.Add(polyline);
    const CGuidableLine line(members.m_list, CIntegerSpace(), 0, true, 0, 0);
    for (const CReferencePoint& p : r.m_vecPoints) {
      SCOPED_TRACE(testing::Message() << "line " << l << " point " << p.m_point.x << ", " << p.m_point.y);
      ++kinds[p.m_nKind];
      // The world point of the integer point: it rounds back onto it.
      auto world = [](int32_t units) { return units * 0.0001; };
      const double x = world(p.m_point.x), y = world(p.m_point.y);

      double nearest = 1e308;
      for (const CGuidableElement* e = line.GetHead()->GetNext(); e != nullptr; e = e->GetNext()) {
        double parameter = 0, offset = 0;
        EElementLocation code = eNotComputed;
        nearest = std::min(nearest, std::fabs(e->Locate(p.m_point, parameter, offset, code)));
      }
      EXPECT_NEAR(nearest, p.m_dDistance, 1e-6);

      double bearing = -7;
      const double offset = line.GetOffsetAndBearing(x, y, bearing);
      if (p.m_nKind == 2) {
        EXPECT_EQ(offset, 1e308);
        EXPECT_EQ(bearing, 1e308);
        continue;
      }
      if (p.m_nKind == 0) {
        EXPECT_NEAR(offset, p.m_nSide * p.m_dDistance * 0.0001, 1.5e-4);
        EXPECT_LT(AngleBetween(bearing, p.m_dBearing), 1e-9);
      } else {
        // Beyond a corner the offset is the perpendicular one of the nearer segment's line, on
        // the corner's outer side; the direction turns with the point round the corner.
        EXPECT_EQ(offset > 0 ? 1 : -1, p.m_nSide);
        EXPECT_LE(std::fabs(offset), p.m_dDistance * 0.0001 + 1e-4);
        EXPECT_LT(AngleBetween(bearing, p.m_dBearing + p.m_nSide * kHalfPi), 1e-6);
      }

      const auto handle = line.CreateGuidanceHandle();
      line.SeedGuidanceHandle(*handle, line.FindBestElement(x, y));
      CGuidableElementLocation location;
      ASSERT_TRUE(line.CalculateGuidance(handle, x, y, location));
      EXPECT_NEAR(location.m_dDistance, p.m_nSide * p.m_dDistance * 0.0001, 1.5e-4);
      EXPECT_NEAR(location.InterpolateStation(), p.m_dStation * 0.0001, 1e-6);
    }
  }
  // The table holds each kind of point often enough to matter.
  EXPECT_GT(kinds[0], 500);
  EXPECT_GT(kinds[1], 50);
  EXPECT_GT(kinds[2], 100);
}

// Outside the line's world rectangle nothing is written; a gap gives no offset.
TEST(GuidableLineTest, OffsetAndBearingOutsideTheSpaceAndAtAGap) {
  CMembers members;
  members.Polyline({{0, 0}, {100000, 0}});
  members.Polyline({{200000, 0}, {300000, 0}});
  const CGuidableLine line(members.m_list, CIntegerSpace(), 0, false, 0, 1);
  double bearing = -7;
  EXPECT_EQ(line.GetOffsetAndBearing(1e6, 0, bearing), 1e308);
  EXPECT_EQ(bearing, -7);
  EXPECT_EQ(line.GetOffsetAndBearing(15, 1, bearing), 1e308);
  EXPECT_EQ(bearing, -7);
  EXPECT_NEAR(line.GetOffsetAndBearing(5, -2, bearing), 2, 1e-9);
  EXPECT_DOUBLE_EQ(bearing, kHalfPi);
}

// A build with design-data logging writes its block: the start point with the first element's
// start values, then each element's end values that are present, in world coordinates.
TEST(GuidableLineTest, DesignDataLoggingTracesEveryElement) {
  CGraphicalEntity* polyline =
      CreateLineworkEntity(eLineworkPolyline, kLineworkHasElevations | kLineworkHasStations, true);
  for (const CIntegerPoint& p : {CIntegerPoint{10000, 20000}, CIntegerPoint{30000, 20000}, CIntegerPoint{30000, 20000},
                                 CIntegerPoint{30000, 45000}})
    polyline->AddPoint(p);
  *polyline->GetElevations() = {1000000, 1012500, 1012500, 1020000};
  *polyline->GetStationing() = {100, 102, 102, 104.5};
  // The first vertex's pair is only a start value, so it is not carried to the vertices after it.
  *polyline->GetCrossSlopeList() = {{0.02f, -0.02f}, {1e38f, 1e38f}, {1e38f, 1e38f}, {0.015f, 1e38f}};
  CMembers members;
  members.Add(polyline);
  CTraceCapture capture;
  {
    const CGuidableLine line(members.m_list, CIntegerSpace(500, 600), 0, true, 0, 0, true);
    EXPECT_EQ(line.GetElementCount(), 3);  // the repeated vertex adds no segment
  }
  const std::vector<std::string> lines = capture.Lines();
  const char* expected[] = {
      "Begin design data points",
      "class CStartPoint:x=501, y=602, z=100, s=100, lxs=0.02, rxs=-0.02",
      "class CGuidableLineSegment:x=503, y=602, z=101.25, s=102",
      "class CGuidableLineSegment:x=503, y=604.5, z=102, s=104.5, lxs=0.015, rxs=1e+38",
      "End design data points",
  };
  std::vector<std::string> found;
  for (const std::string& l : lines)
    for (const char* e : expected)
      if (l.find(e) != std::string::npos && l.size() >= 2 && l.compare(l.size() - 2, 2, "\r\n") == 0 &&
          l.compare(l.size() - 2 - std::strlen(e), std::strlen(e), e) == 0)
        found.push_back(e);
  EXPECT_EQ(found, std::vector<std::string>(std::begin(expected), std::end(expected)));

  // Without logging nothing is written.
  capture.Clear();
  const CGuidableLine quiet(members.m_list, CIntegerSpace(500, 600), 0, true, 0, 0);
  EXPECT_FALSE(capture.Contains("design data points"));
  EXPECT_FALSE(capture.Contains("class C"));
}
