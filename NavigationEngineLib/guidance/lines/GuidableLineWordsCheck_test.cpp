#include <gtest/gtest.h>

#include <vector>

#include "NavigationEngineLib/guidance/lines/GuidableElement.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "SharedLib/numeric/Numeric.h"

namespace {

// A chain built by hand, owned by the line.
class CHandLine : public CGuidableLine {
 public:
  explicit CHandLine(const std::vector<CIntegerPoint>& points, std::vector<bool> gaps = {}, bool closed = false)
      : CGuidableLine(CIntegerSpace(0, 0)) {
    CGuidableElement* head = new CStartPoint(points[0]);
    CGuidableElement* tail = head;
    for (size_t i = 1; i < points.size(); ++i) {
      const bool gap = i - 1 < gaps.size() && gaps[i - 1];
      tail = gap ? static_cast<CGuidableElement*>(new CNonGuidableGap(tail, points[i]))
                 : new CGuidableLineSegment(tail, points[i]);
    }
    SetElements(head, tail);
    SetClosed(closed);
  }
  CGuidableElement* Element(int n) const {
    CGuidableElement* e = GetHead();
    while (n-- > 0) e = e->GetNext();
    return e;
  }
};

// ---- lines

TEST(GuidableLineWordsCheck, AClosedLineTakesTheCornerAtItsStartFromTheTail) {
  // A counter-clockwise closed square: outside its first corner is right of the line, and the
  // direction there runs along the corner's bisector.
  CHandLine square({{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}, {0, 0}}, {}, true);
  EXPECT_NE(square.FindBestElement(-0.03, -0.03), nullptr);
  auto h = square.CreateGuidanceHandle();
  square.SeedGuidanceHandle(*h, square.Element(1));
  CGuidableElementLocation loc;
  ASSERT_TRUE(square.CalculateGuidance(h, -0.03, -0.03, loc));
  EXPECT_NEAR(loc.m_dDistance, 0.0424, 1e-12);
  EXPECT_NEAR(loc.m_dDirection, 3 * kPi / 4, 1e-12);
}

TEST(GuidableLineWordsCheck, GapsWinTheSearchButGiveNoGuidance) {
  CHandLine line({{0, 0}, {10000, 0}, {20000, 0}, {30000, 0}}, {false, true, false});
  // Level with the joint the gap is one unit nearer.
  EXPECT_EQ(line.FindBestElement(1.0, 0.05), line.Element(2));
  auto handle = line.CreateGuidanceHandle();
  CGuidableElementLocation loc;
  // Beside the middle of the gap: no guidance, and the handle keeps the gap.
  line.SeedGuidanceHandle(*handle, line.Element(1));
  EXPECT_FALSE(line.CalculateGuidance(handle, 1.5, 0.05, loc));
  EXPECT_EQ(handle->GetCurrentElement(), line.Element(2));
  // The walk hands a gap over to a neighbour the point lies alongside.
  line.SeedGuidanceHandle(*handle, line.Element(2));
  ASSERT_TRUE(line.CalculateGuidance(handle, 1.0, 0.05, loc));
  EXPECT_EQ(loc.m_pElement, line.Element(1));
  EXPECT_DOUBLE_EQ(loc.m_dDistance, -0.05);
}

}  // namespace
