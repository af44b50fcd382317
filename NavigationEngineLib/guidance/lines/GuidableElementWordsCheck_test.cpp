// The side rule of straight guidable segments in every direction of travel, slanted ones
// included, where the rule compares the point with the segment's height at its x.
#include <gtest/gtest.h>

#include <memory>

#include "NavigationEngineLib/guidance/lines/GuidableElement.h"
#include "NavigationEngineLib/guidance/lines/GuidableElementLayers.h"

namespace {

constexpr double kNone = 1e308;

struct Chain {
  Chain() = default;
  ~Chain() {
    for (CGuidableElement* e = builder.m_pHead; e != nullptr;) {
      CGuidableElement* next = e->GetNext();
      delete e;
      e = next;
    }
  }
  // A straight segment from the tail (or `start` for the first) to `end` with its values.
  CGuidableElement* Segment(CIntegerPoint start, CIntegerPoint end, double startZ, double endZ, double startS = kNone,
                            double endS = kNone, bool attributes = true) {
    CGuidableElementParameters p(attributes, &builder);
    p.m_startPoint = start;
    p.m_endPoint = end;
    p.m_dStartElevation = startZ;
    p.m_dEndElevation = endZ;
    p.m_dStartStation = startS;
    p.m_dEndStation = endS;
    return CreateGuidableSegment(p);
  }
  CGuidableLineBuilder builder;
};

TEST(GuidableElementWordsCheck, SideOfNorthAndSouthSegmentsAndOfSlantedOnes) {
  const struct {
    CIntegerPoint start, end, point;
    bool right;
  } cases[] = {
      {{0, 0}, {0, 10000}, {5, 5000}, true},
      {{0, 0}, {0, 10000}, {-5, 5000}, false},
      {{0, 0}, {0, -10000}, {-5, -5000}, true},
      {{0, 0}, {0, -10000}, {5, -5000}, false},
      {{0, 0}, {10000, 0}, {5000, -5}, true},
      {{0, 0}, {10000, 0}, {5000, 5}, false},
      {{0, 0}, {-10000, 0}, {-5000, 5}, true},
      {{0, 0}, {-10000, 0}, {-5000, -5}, false},
      {{0, 0}, {10000, 10000}, {6000, 4000}, true},
      {{0, 0}, {-10000, -10000}, {-6000, -4000}, true},
      // 30 km by 20 km: q.x * d.y is beyond 32 bits; the segment's y at x = 15 km is 10 km.
      {{0, 0}, {300000000, 200000000}, {150000000, 99999999}, true},
      {{0, 0}, {300000000, 200000000}, {150000000, 100000001}, false},
  };
  for (const auto& c : cases) {
    Chain chain;
    CGuidableElement* segment = chain.Segment(c.start, c.end, kNone, kNone);
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(segment->IsOnRight(c.point), c.right)
        << c.end.x << "," << c.end.y << " point " << c.point.x << "," << c.point.y;
  }
}

}  // namespace
