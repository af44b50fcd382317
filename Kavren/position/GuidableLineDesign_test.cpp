// The guidance handles a line design keeps on the current guidable line.

#include "Kavren/position/GuidableLineDesign.h"

#include <gtest/gtest.h>

#include "Kavren/messages/BestElementSearch.h"
#include "NavigationEngineLib/testing/BackgroundSearchSupport.h"

namespace kavren {
namespace {

// Makes the protected CalculateGuidance reachable through GuidanceAt, so that the tests can ask
// for guidance by handle index.
class CTestLineDesign : public CGuidableLineDesign, public CGuidanceLine {
 public:
  bool GuidanceAt(const C3DCoord& point, int handleIndex, CGuidableElementLocation& result) override {
    return CalculateGuidance(point, handleIndex, result);
  }
};

// Keeps the order of publishing, so comparing the result checks the order of the searches as well
// as their number.
std::vector<int32_t> Selectors(const CPublishedMessages<CBestElementSearch>& searches) {
  std::vector<int32_t> selectors;
  for (const CBestElementSearch& search : searches.Messages()) selectors.push_back(search.m_nPointSelector);
  return selectors;
}

TEST(PavingGuidableLineDesign, EveryRegisteredPointGetsAHandleAndASearchOnEachNewLine) {
  CPublishedMessages<CBestElementSearch> searches;
  CTestLineDesign design;
  // Without a line the point still gets its index, and its selector is stored for the search that
  // the first line will start.
  EXPECT_EQ(design.AddDesignHandle(7), 0);
  EXPECT_EQ(design.AddDesignHandle(9), 1);
  EXPECT_EQ(design.GetGuidanceHandle(0), nullptr);
  EXPECT_EQ(searches.Count(), 0u) << "no line, no search";

  const auto line = search_testing::MakeLine(1);
  design.ProcessMessage(std::shared_ptr<const CGuidableLine>(line));
  EXPECT_EQ(Selectors(searches), (std::vector<int32_t>{7, 9}));
  ASSERT_NE(design.GetGuidanceHandle(1), nullptr);
  // Message 1 belongs to the second point, selector 9, and must name that point's handle, not the
  // first one's.
  EXPECT_EQ(searches.Messages()[1].m_nHandleID, design.GetGuidanceHandle(1)->GetID());
  EXPECT_EQ(searches.Messages()[1].m_nLineID, line->GetLineID());
  // A point registered while a line is current is searched at once.
  EXPECT_EQ(design.AddDesignHandle(11), 2);
  EXPECT_EQ(Selectors(searches), (std::vector<int32_t>{7, 9, 11}));

  // A line that takes guidance away empties every handle and asks nothing; the entries stay.
  design.ProcessMessage(std::make_shared<const CGuidableLine>(1));
  // Only the handles are emptied; the selectors must survive, because the next real line searches
  // for them again.
  EXPECT_EQ(design.GetHandleCount(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(design.GetGuidanceHandle(i), nullptr);
  EXPECT_EQ(searches.Count(), 3u);
  CGuidableElementLocation location;
  // Index 0 is inside the list, so false comes from the empty handle and not from the range check.
  EXPECT_FALSE(design.GuidanceAt({10, 1, 0}, 0, location));

  design.ProcessMessage(std::shared_ptr<const CGuidableLine>(search_testing::MakeLine(1)));
  // The last three searches come from the stored selectors in registration order, with no point
  // registered again.
  EXPECT_EQ(Selectors(searches), (std::vector<int32_t>{7, 9, 11, 7, 9, 11}));
}

TEST(PavingGuidableLineDesign, ASearchResultSeedsOnlyItsOwnHandle) {
  CTestLineDesign design;
  design.AddDesignHandle(1);
  design.AddDesignHandle(2);
  const auto line = search_testing::MakeLine(1);
  design.ProcessMessage(std::shared_ptr<const CGuidableLine>(line));
  auto result = std::make_shared<CBestElementResult>(line, line->GetHead(), line->GetLineID());

  // Adding 100 gives an id that neither handle has, so the result must leave both without an
  // element.
  result->m_nFirstValue = static_cast<int32_t>(design.GetGuidanceHandle(1)->GetID() + 100);
  design.ProcessMessage(std::shared_ptr<const CBestElementResult>(result));
  EXPECT_EQ(design.GetGuidanceHandle(0)->GetCurrentElement(), nullptr);
  EXPECT_EQ(design.GetGuidanceHandle(1)->GetCurrentElement(), nullptr);

  result->m_nFirstValue = static_cast<int32_t>(design.GetGuidanceHandle(1)->GetID());
  // The same result now carries the second handle's id, so only that handle may receive the line's
  // head.
  design.ProcessMessage(std::shared_ptr<const CBestElementResult>(result));
  EXPECT_EQ(design.GetGuidanceHandle(0)->GetCurrentElement(), nullptr);
  EXPECT_EQ(design.GetGuidanceHandle(1)->GetCurrentElement(), line->GetHead());

  CGuidableElementLocation location;
  // This handle exists but was never seeded, so the request gets past the design's own checks and
  // the line's calculation has to refuse it.
  EXPECT_FALSE(design.GuidanceAt({10, 1, 0}, 0, location)) << "a handle without its element";
  // Two points are registered, so 2 is the first index past the end.
  EXPECT_FALSE(design.GuidanceAt({10, 1, 0}, 2, location)) << "an index outside the list";
  ASSERT_TRUE(design.GuidanceAt({10, 1, 0}, 1, location));
  // Compares the size of the offset only, leaving open which side of the line counts as positive.
  EXPECT_NEAR(std::abs(location.m_dOffset), 1.0, 1e-6);
}

}  // namespace
}  // namespace kavren
