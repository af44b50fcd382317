/*
 * Drives the search thread by hand. The tests hand messages straight to ProcessMessage, call
 * RunTurn to make a pass and read the published results right after it. The fixture owns the
 * solved position that the search asks for, so a test can change the position between passes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "Kavren/guidance/BestGuidableElementsSearchThread.h"
#include "Kavren/messages/BestElementSearch.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/testing/BackgroundSearchSupport.h"
#include "settings/AppSettings.h"

namespace kavren {
namespace {

// Elbow line: east (0,0)->(20 m,0), then north to (20 m,20 m).
class BestGuidableElementsSearchTest : public ::testing::Test {
 protected:
  BestGuidableElementsSearchTest() {
    DeclareKeys(m_store);
    GetPavingKeys().MachineType.Set(ePaver, nullptr);
    SBestElementSearchServices services;
    // The lambda reads m_pSolution at the time of the call, so a test can swap the position after
    // the search object is built. m_ages records the age limit the search asked for.
    services.m_latestSolution = [this](DWORD age) -> std::shared_ptr<const C3DSolution> {
      m_ages.push_back(age);
      return m_pSolution;
    };
    m_pSearch = std::make_unique<CBestGuidableElementsSearchThread>(nullptr, services);
    // Point 0 lies beside the first (east) segment, point 2 beside the second (north).
    auto solution = std::make_shared<C3DSolution>();
    solution->m_points[0] = {5, 1, 0};
    solution->m_points[2] = {21, 15, 0};
    m_pSolution = solution;
  }
  ~BestGuidableElementsSearchTest() override {
    // The search object goes first, because its service captures this fixture and its position
    // query reads the paving keys released next.
    m_pSearch.reset();
    ReleasePavingKeys(m_store);
  }
  void Search(int32_t handle, int32_t line, int32_t point) {
    m_pSearch->ProcessMessage(std::make_shared<const CBestElementSearch>(handle, line, point));
  }
  // Builds a line and delivers it at once; the returned pointer gives the test its identifier for
  // later Search calls.
  std::shared_ptr<CGuidableLine> Line(int32_t kind) {
    auto line = search_testing::MakeLine(kind);
    m_pSearch->ProcessMessage(std::shared_ptr<const CGuidableLine>(line));
    return line;
  }
  // (handle, line, point, element) of each result.
  std::vector<std::tuple<int32_t, uint32_t, int32_t, const CGuidableElement*>> Results() const {
    return m_results.Collect([](const CBestElementResult& r) {
      return std::make_tuple(r.m_nFirstValue, r.m_nLineID, r.m_nSecondValue, r.m_pElement);
    });
  }

  store::CAppSettings m_store;
  std::shared_ptr<const C3DSolution> m_pSolution;
  std::vector<DWORD> m_ages;
  std::unique_ptr<CBestGuidableElementsSearchThread> m_pSearch;
  CPublishedMessages<CBestElementResult> m_results;
};

TEST_F(BestGuidableElementsSearchTest, SearchesRunInKeyOrderOncePerKeyAndWaitForTheirLine) {
  EXPECT_EQ(m_pSearch->GetThreadName(), "BestGuidableElementsSearchThread");
  EXPECT_EQ(m_pSearch->GetThreadNumber(), 21u);
  m_pSearch->RunTurn();
  EXPECT_EQ(m_pSearch->GetPassCount(), 0) << "no searches, no work";

  const std::shared_ptr<const CGuidableLine> line = search_testing::MakeLine(1);
  const int32_t id = static_cast<int32_t>(line->GetLineID());
  // Sent as (7,2), (3,2), (7,2), (3,0) for one line, the keys are held sorted and without the
  // repeat, so the results come as (3,0), (3,2), (7,2).
  Search(7, id, 2);
  Search(3, id, 2);
  Search(7, id, 2);  // the same key twice
  Search(3, id, 0);
  m_pSearch->RunTurn();
  EXPECT_TRUE(m_results.All().empty()) << "the line has not come yet";
  EXPECT_EQ(m_pSearch->GetPassCount(), 1) << "a pass with keys did work";

  // No line of this kind was held before, so its arrival erases no keys and the waiting ones are
  // answered in the next pass.
  m_pSearch->ProcessMessage(std::shared_ptr<const CGuidableLine>(line));
  m_pSearch->RunTurn();
  const auto results = Results();
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(std::get<0>(results[0]), 3);
  EXPECT_EQ(std::get<2>(results[0]), 0);
  EXPECT_EQ(std::get<0>(results[1]), 3);
  EXPECT_EQ(std::get<2>(results[1]), 2);
  EXPECT_EQ(std::get<0>(results[2]), 7);
  for (const auto& r : results) EXPECT_EQ(std::get<1>(r), line->GetLineID());
  // On a paver each key searches at its own point: point 0 by the first segment, point 2 by the second.
  EXPECT_NE(std::get<3>(results[0]), nullptr);
  EXPECT_NE(std::get<3>(results[1]), nullptr);
  EXPECT_NE(std::get<3>(results[0]), std::get<3>(results[1]));
  for (DWORD age : m_ages) EXPECT_EQ(age, 1000u);
}

TEST_F(BestGuidableElementsSearchTest, SearchesForAnUnknownLineStayAndAPointOffTheLineGivesNoElement) {
  // The two lines have different kinds and so occupy separate entries; replacing one must leave
  // the other and its key alone.
  const auto first = Line(2);
  const auto other = Line(1);
  Search(1, static_cast<int32_t>(first->GetLineID()), 2);
  Search(2, static_cast<int32_t>(other->GetLineID()), 2);
  Search(3, 999999, 2);                                                 // a line not in the table stays registered
  m_pSearch->ProcessMessage(std::make_shared<const CGuidableLine>(2));  // empty line of kind 2
  EXPECT_EQ(m_pSearch->GetSearches(), (std::set<CBestGuidableElementsSearchThread::CSearchKey>{
                                          {2, static_cast<int32_t>(other->GetLineID()), 2}, {3, 999999, 2}}));
  m_pSearch->RunTurn();
  const auto results = Results();
  // Two keys remain, but 999999 matches no held line, so handle 2 alone gets a result.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(std::get<0>(results[0]), 2);

  // A point off the line's extent still gives a result, with an empty element.
  auto far = std::make_shared<C3DSolution>(*m_pSolution);
  // The solution is shared as const, so a changed copy replaces it. The keys are still registered
  // and need no new Search call.
  far->m_points[2] = {5000, 5000, 0};
  m_pSolution = far;
  m_results.Clear();
  m_pSearch->RunTurn();
  ASSERT_EQ(m_results.Count(), 1u);
  EXPECT_EQ(m_results.Last()->m_pElement, nullptr);
}

}  // namespace
}  // namespace kavren
