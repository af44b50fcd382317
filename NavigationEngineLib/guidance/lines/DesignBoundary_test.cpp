#include "NavigationEngineLib/guidance/lines/DesignBoundary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "NavigationEngineLib/guidance/CrossSectionDesignEntities.h"
#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/guidance/lines/GuidableElementLayers.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"

namespace {

struct CVertex {
  double m_dX, m_dY, m_dZ;  // metres; z 1e308 = no elevation
};

int32_t Units(double metres) { return static_cast<int32_t>(std::lround(metres * 10000)); }

// A line of straight segments through the vertices, with their elevations, in the default space.
std::unique_ptr<CGuidableLine> Line3D(const std::vector<CVertex>& vertices) {
  CGuidableLineBuilder builder;
  for (size_t i = 1; i < vertices.size(); ++i) {
    CGuidableElementParameters p(true, &builder);
    p.m_startPoint = {Units(vertices[i - 1].m_dX), Units(vertices[i - 1].m_dY)};
    p.m_endPoint = {Units(vertices[i].m_dX), Units(vertices[i].m_dY)};
    p.m_dStartElevation = vertices[i - 1].m_dZ;
    p.m_dEndElevation = vertices[i].m_dZ;
    CreateGuidableSegment(p);
  }
  auto line = std::make_unique<CGuidableLine>(CIntegerSpace());
  line->SetElements(builder.m_pHead, builder.m_pTail);
  return line;
}

const CGuidableElement* ElementAt(const CGuidableLine& line, int index) {
  const CGuidableElement* e = line.GetHead();
  for (int i = 0; i < index && e != nullptr; ++i) e = e->GetNext();
  return e;
}

const CSegmentDesignBoundary* BoundaryOf(const CGuidableLine& line, int index) {
  const auto* segment = dynamic_cast<const CLayeredGuidableElement<CGuidableLineSegment>*>(ElementAt(line, index));
  return segment ? segment->GetDesignBoundary() : nullptr;
}

// The polyline's points with neighbours that differ only by rounding merged: mitre points of
// two neighbours are computed from each side of their corner.
std::vector<C3DCoord> Outline(const CPlanViewPolyline& polyline) {
  std::vector<C3DCoord> points;
  for (const C3DCoord& p : polyline.m_vecPoints)
    if (points.empty() || std::hypot(p.x - points.back().x, p.y - points.back().y) > 1e-6) points.push_back(p);
  return points;
}

void ExpectPoints(const std::vector<C3DCoord>& actual, const std::vector<C3DCoord>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "point " << i);
    EXPECT_NEAR(actual[i].x, expected[i].x, 1e-3);
    EXPECT_NEAR(actual[i].y, expected[i].y, 1e-3);
  }
}

}  // namespace

// The outline of a few shapes with w = 2: left side forwards, right side backwards, mitred at
// every corner.
TEST(DesignBoundaryTest, OutlinesCollinearJointsCornersAndCrossedMitres) {
  struct CCase {
    const char* m_pszName;
    std::vector<CVertex> m_vecVertices;
    std::vector<C3DCoord> m_vecLeft;
    std::vector<C3DCoord> m_vecRight;
  };
  const CCase cases[] = {
      {"collinear joint",
       {{0, 0, 0}, {10, 0, 1}, {20, 0, 2}},
       {{0, 2}, {10, 2}, {20, 2}},
       {{20, -2}, {10, -2}, {0, -2}}},
      // East then south: the outer mitre point lies w * sqrt(2) from the corner.
      {"right angle",
       {{0, 0, 0}, {10, 0, 0}, {10, -10, 0}},
       {{0, 2}, {12, 2}, {12, -10}},
       {{8, -10}, {8, -2}, {0, -2}}},
      // A U turn with a 1 m base: the inner mitres of the base overlap, so its inner side
      // collapses to the point where they meet, (9.5, -0.5).
      {"crossed mitres",
       {{0, 0, 0}, {10, 0, 0}, {10, -1, 0}, {0, -1, 0}},
       {{0, 2}, {12, 2}, {12, -3}, {0, -3}},
       {{0, 1}, {8, 1}, {9.5, -0.5}, {8, -2}, {0, -2}}},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    const auto line = Line3D(c.m_vecVertices);
    bool failed = true;
    const std::shared_ptr<CPlanViewDesignEntities> entities = line->CreateDesignBoundaryEntities(2, 100, failed);
    EXPECT_FALSE(failed);
    ASSERT_NE(entities, nullptr);
    ASSERT_EQ(entities->GetCount(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      const int32_t* a = entities->GetPolyline(i).m_anAttributes;
      EXPECT_EQ(a[0], 2147483646);
      EXPECT_EQ(a[1], 2);
      EXPECT_EQ(a[2], 1);
    }
    ExpectPoints(Outline(entities->GetPolyline(0)), c.m_vecLeft);
    ExpectPoints(Outline(entities->GetPolyline(1)), c.m_vecRight);
  }
}

TEST(DesignBoundaryTest, MitrePointsTakeTheSegmentsGrade) {
  // East from (0, 0, 0) to (10, 0, 10), then north-east: the end mitre (half turn -pi/8) shifts
  // the left end back by w tan(pi/8) and the right one forward, each with the grade's height.
  const auto line = Line3D({{0, 0, 0}, {10, 0, 10}, {20, 10, 20}});
  bool failed = false;
  ASSERT_NE(line->CreateDesignBoundaryEntities(2, 100, failed), nullptr);
  const CSegmentDesignBoundary* boundary = BoundaryOf(*line, 1);
  ASSERT_NE(boundary, nullptr);
  const double shift = 2 * std::tan(kPi / 8);
  ASSERT_EQ(boundary->GetLeft().size(), 2u);
  EXPECT_NEAR(boundary->GetLeft()[1].x, 10 - shift, 1e-6);
  EXPECT_NEAR(boundary->GetLeft()[1].z, 10 - shift, 1e-6);
  EXPECT_NEAR(boundary->GetRight()[1].x, 10 + shift, 1e-6);
  EXPECT_NEAR(boundary->GetRight()[1].z, 10 + shift, 1e-6);
  EXPECT_NEAR(boundary->GetLeft()[0].z, 0, 1e-9);
}

TEST(DesignBoundaryTest, MitreLimitHoldsAnInnerMitreWithinTheRadius) {
  // A 160 degree left turn into a 10 m segment that ends turning right: the inner start mitre
  // reaches 2 tan(80 degrees) = 11.34 m along the segment, past R + L = 11 m, so it moves to 11 m
  // from the start in the direction of the mitre.
  const double back = 250 * kPi / 180;
  const auto line = Line3D({{-10 * std::sin(back), -10 * std::cos(back), 0}, {0, 0, 0}, {10, 0, 0}, {10, -10, 0}});
  bool failed = false;
  ASSERT_NE(line->CreateDesignBoundaryEntities(2, 1, failed), nullptr);
  const CSegmentDesignBoundary* boundary = BoundaryOf(*line, 2);
  ASSERT_NE(boundary, nullptr);
  const double cs = WrapAngle(back - kPi / 2, -kPi) / 2;
  const double alpha = kPi / 2 - kPi + cs + kPi / 2;
  EXPECT_NEAR(boundary->GetLeft()[0].x, 11 * std::sin(alpha), 1e-3);
  EXPECT_NEAR(boundary->GetLeft()[0].y, 11 * std::cos(alpha), 1e-3);
  // Without the limit the point stays on its mitre.
  ASSERT_NE(line->CreateDesignBoundaryEntities(2, 100, failed), nullptr);
  EXPECT_NEAR(boundary->GetLeft()[0].x, 2 * std::tan(cs), 1e-3);
  EXPECT_NEAR(boundary->GetLeft()[0].y, 2, 1e-3);
}

// A gap has no direction: the segments on either side of it end square, as at the line's ends.
TEST(DesignBoundaryTest, SegmentsEndSquareAtAGap) {
  CGuidableLineBuilder builder;
  auto segment = [&builder](CIntegerPoint from, CIntegerPoint to) {
    CGuidableElementParameters p(true, &builder);
    p.m_startPoint = from;
    p.m_endPoint = to;
    p.m_dStartElevation = p.m_dEndElevation = 3;
    CreateGuidableSegment(p);
  };
  segment({0, 0}, {100000, 0});
  builder.m_pTail = new CNonGuidableGap(builder.m_pTail, {100000, 50000});
  segment({100000, 50000}, {200000, 50000});
  CGuidableLine line{CIntegerSpace()};
  line.SetElements(builder.m_pHead, builder.m_pTail);
  bool failed = false;
  const auto entities = line.CreateDesignBoundaryEntities(2, 100, failed);
  ASSERT_NE(entities, nullptr);
  ExpectPoints(Outline(entities->GetPolyline(0)), {{0, 2}, {10, 2}, {10, 7}, {20, 7}});
  ExpectPoints(Outline(entities->GetPolyline(1)), {{20, 3}, {10, 3}, {10, -2}, {0, -2}});
  for (const C3DCoord& p : entities->GetPolyline(0).m_vecPoints) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(DesignBoundaryTest, SegmentsWithoutBothElevationsAndEmptyLinesAddNothing) {
  // The second segment has no end elevation, so only the first has a corridor piece.
  const auto line = Line3D({{0, 0, 0}, {10, 0, 1}, {20, 0, 1e308}});
  bool failed = true;
  const auto entities = line->CreateDesignBoundaryEntities(2, 100, failed);
  ASSERT_NE(entities, nullptr);
  EXPECT_FALSE(failed);
  ExpectPoints(Outline(entities->GetPolyline(0)), {{0, 2}, {10, 2}});
  ExpectPoints(Outline(entities->GetPolyline(1)), {{10, -2}, {0, -2}});
  EXPECT_TRUE(BoundaryOf(*line, 2) == nullptr || BoundaryOf(*line, 2)->GetLeft().empty());

  const CGuidableLine empty(CIntegerSpace{});
  failed = true;
  EXPECT_EQ(empty.CreateDesignBoundaryEntities(2, 100, failed), nullptr);
  EXPECT_FALSE(failed);
}

// A slanted section through the joint of a straight 3D line (grade 1 in 1) crosses the right
// edge of the first segment, the cap the two segments share and the left edge of the second:
// tracked from either segment the profile holds the shared cap twice, and its ends are clipped
// to the half-width.
TEST(DesignBoundaryTest, CrossSectionWalksIntoNeighboursAndCountsSharedCapsTwice) {
  const auto line = Line3D({{0, 0, 0}, {10, 0, 10}, {20, 0, 20}});
  bool failed = false;
  ASSERT_NE(line->CreateDesignBoundaryEntities(2, 100, failed), nullptr);
  const double theta = 0.3;
  const double edge = 2 / std::cos(theta);  // along the section to either edge
  const double rise = 2 * std::tan(theta);  // the edge crossings' height off the joint's

  for (int tracked : {1, 2}) {
    for (double h : {3.0, 1.5}) {
      SCOPED_TRACE(testing::Message() << "tracking element " << tracked << ", half-width " << h);
      auto handle = line->CreateGuidanceHandle();
      line->SeedGuidanceHandle(*handle, const_cast<CGuidableElement*>(ElementAt(*line, tracked)));
      CCrossSectionDesignEntities target(theta);
      line->AddCrossSection(handle, target, 10, 0, h);
      ASSERT_EQ(target.GetProfiles().size(), 1u);
      const SectionProfile& profile = target.GetProfiles()[0];
      ASSERT_EQ(profile.size(), 4u);
      const double end = std::min(h, edge);
      const double endHeight = rise * end / edge;
      EXPECT_NEAR(profile[0].m_dAlong, -end, 1e-6);
      EXPECT_NEAR(profile[0].m_dHeight, 10 - endHeight, 1e-6);
      for (int i : {1, 2}) {
        EXPECT_NEAR(profile[i].m_dAlong, 0, 1e-6);
        EXPECT_NEAR(profile[i].m_dHeight, 10, 1e-6);
      }
      EXPECT_NEAR(profile[3].m_dAlong, end, 1e-6);
      EXPECT_NEAR(profile[3].m_dHeight, 10 + endHeight, 1e-6);
      for (const CSectionPoint& p : profile) {
        EXPECT_EQ(p.m_nIdentifier, 2147483647);
        EXPECT_TRUE(p.m_strLabel.empty());
        EXPECT_EQ(p.m_nValue, 0);
        EXPECT_EQ(p.m_nColour, 18);
      }
    }
  }
}

TEST(DesignBoundaryTest, CrossSectionNeedsACurrentElementOfThisLineAndACrossing) {
  const auto line = Line3D({{0, 0, 0}, {10, 0, 10}});
  const auto other = Line3D({{0, 0, 0}, {10, 0, 10}});
  bool failed = false;
  ASSERT_NE(line->CreateDesignBoundaryEntities(2, 100, failed), nullptr);
  ASSERT_NE(other->CreateDesignBoundaryEntities(2, 100, failed), nullptr);
  CCrossSectionDesignEntities target(0);

  line->AddCrossSection(line->CreateGuidanceHandle(), target, 5, 0, 3);  // no current element
  line->AddCrossSection(nullptr, target, 5, 0, 3);
  // A handle seeded on another line names that line's elements: this line must not follow it.
  auto foreign = other->CreateGuidanceHandle();
  other->SeedGuidanceHandle(*foreign, const_cast<CGuidableElement*>(ElementAt(*other, 1)));
  line->AddCrossSection(foreign, target, 5, 0, 3);
  EXPECT_TRUE(target.GetProfiles().empty());

  // A section that misses the corridor crosses nothing: no profile.
  auto handle = line->CreateGuidanceHandle();
  line->SeedGuidanceHandle(*handle, const_cast<CGuidableElement*>(ElementAt(*line, 1)));
  line->AddCrossSection(handle, target, 50, 0, 3);
  EXPECT_TRUE(target.GetProfiles().empty());
  // Across it, the two edges.
  line->AddCrossSection(handle, target, 5, 0, 3);
  ASSERT_EQ(target.GetProfiles().size(), 1u);
  EXPECT_EQ(target.GetProfiles()[0].size(), 2u);
}
