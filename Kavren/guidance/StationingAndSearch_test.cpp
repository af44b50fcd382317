/*
 * Exercises the best-element search and the stationing thread on an L-shaped alignment whose
 * stations and offsets can be worked out by hand. The tests call ProcessMessage and RunTurn
 * directly and capture what is published, so the order of events is fixed. One test joins the two:
 * the stationing thread's request goes to the search, and the results are carried back to seed its
 * handle.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Kavren/guidance/BestGuidableElementsSearchThread.h"
#include "Kavren/guidance/StationingAndMAOffsetCalculatorThread.h"
#include "Kavren/messages/BestElementSearch.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/entities/LineworkEntityFactory.h"
#include "NavigationEngineLib/guidance/StationingAndOffset.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "NavigationEngineLib/guidance/search/BestElementResult.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "settings/AppSettings.h"

namespace kavren {
namespace {

// The fixture alignment: east from (0, 0) to (100 m, 0), stations 1000 to 1100, then north to
// (100 m, 100 m), stations 1100 to 1200.
std::shared_ptr<const CGuidableLine> Alignment(int32_t kind = 2) {
  CGuidableGraphicalEntityList list(0, false);
  CGraphicalEntity* polyline =
      CreateLineworkEntity(eLineworkPolyline, kLineworkHasElevations | kLineworkHasStations, false);
  for (CIntegerPoint p : {CIntegerPoint{0, 0}, CIntegerPoint{1000000, 0}, CIntegerPoint{1000000, 1000000}})
    polyline->AddPoint(p);
  // One value for each vertex; stations rise by one a metre, so a station is 1000 plus the
  // distance travelled.
  polyline->GetStationing()->assign({1000, 1100, 1200});
  polyline->GetElevations()->assign({1000000, 1010000, 1020000});
  list.PushBack(polyline);
  CGraphicalEntity::Release(polyline);
  return std::make_shared<CGuidableLine>(list, CIntegerSpace(), 4, true, kind, 1);
}

// Builds a solution with point 2 at the given position, point 5 beside the second leg and the
// frame origin 1 m west of point 2. At(30, -4) puts point 5 at (100.5, 46), half a metre from the
// second leg, and the origin at (29, -4), so the element found tells point 5 from the other two.
C3DSolution At(double x, double y) {
  C3DSolution solution;
  solution.m_points[2] = {x, y, 100};
  solution.m_points[5] = {100.5, y + 50, 100};
  solution.m_frames.resize(1);
  solution.m_frames[0].m_origin = {x - 1, y, 100};
  return solution;
}

class GuidanceThreadsTest : public ::testing::Test {
 protected:
  GuidanceThreadsTest() {
    DeclareKeys(m_store);
    GetPavingKeys().MachineType.Set(ePaver, nullptr);
    SBestElementSearchServices services;
    // Plays the latest-solution lookup: a null m_pSolution means no solution within the age limit,
    // and each call checks that the limit asked for is 1000 ms.
    services.m_latestSolution = [this](DWORD maximumAgeMs) -> std::shared_ptr<const C3DSolution> {
      EXPECT_EQ(maximumAgeMs, 1000u);
      return m_pSolution;
    };
    m_pSearch = std::make_unique<CBestGuidableElementsSearchThread>(nullptr, std::move(services));
  }
  ~GuidanceThreadsTest() override {
    // Members are destroyed only after this body, so the search thread is dropped by hand before
    // the keys it reads are released.
    m_pSearch.reset();
    ReleasePavingKeys(m_store);
  }
  void Search(int32_t handle, int32_t line, int32_t point) {
    m_pSearch->ProcessMessage(std::make_shared<const CBestElementSearch>(handle, line, point));
  }

  store::CAppSettings m_store;
  std::shared_ptr<const C3DSolution> m_pSolution;
  std::unique_ptr<CBestGuidableElementsSearchThread> m_pSearch;
  CPublishedMessages<CBestElementResult> m_results;
};

TEST_F(GuidanceThreadsTest, SearchesAreEvaluatedOncePerPassUntilTheirLineIsReplaced) {
  const auto line = Alignment();
  const auto id = static_cast<int32_t>(line->GetLineID());
  // The solution is there before the first pass, so only the absent line can explain the lack of a
  // result.
  m_pSolution = std::make_shared<const C3DSolution>(At(30, -4));
  // Registered before its line: skipped until the line is there.
  Search(7, id, 2);
  Search(7, id, 2);
  m_pSearch->RunTurn();
  EXPECT_EQ(m_results.Count(), 0u);
  m_pSearch->ProcessMessage(line);
  m_pSearch->RunTurn();
  ASSERT_EQ(m_results.Count(), 1u) << "a search registered twice is one search";
  const auto result = m_results.Last();
  EXPECT_EQ(result->m_nFirstValue, 7);
  EXPECT_EQ(result->m_nSecondValue, 2);
  EXPECT_EQ(result->m_nLineID, line->GetLineID());
  ASSERT_NE(result->m_pElement, nullptr);
  // (30, -4) is 4 m from the first leg, which starts at (0, 0).
  EXPECT_EQ(result->m_pElement->GetStartPoint(), (CIntegerPoint{0, 0}));

  // No recent solution: no results.
  m_pSolution.reset();
  m_pSearch->RunTurn();
  EXPECT_EQ(m_results.Count(), 1u);

  // A new kind-2 line, even an empty one, takes the old line's searches away; a kind-0 line
  // leaves them.
  m_pSolution = std::make_shared<const C3DSolution>(At(30, -4));
  m_pSearch->ProcessMessage(Alignment(0));
  EXPECT_EQ(m_pSearch->GetSearches().size(), 1u);
  m_pSearch->ProcessMessage(std::make_shared<const CGuidableLine>(2));
  EXPECT_TRUE(m_pSearch->GetSearches().empty());
  m_results.Clear();
  // The same line comes back with the same identifier, but its search was erased and is not
  // restored.
  m_pSearch->ProcessMessage(line);
  m_pSearch->RunTurn();
  EXPECT_EQ(m_results.Count(), 0u);
}

TEST_F(GuidanceThreadsTest, SearchesRunInKeyOrderAndAPassWithoutKeysDoesNoWork) {
  EXPECT_EQ(m_pSearch->GetThreadName(), "BestGuidableElementsSearchThread");
  EXPECT_EQ(m_pSearch->GetThreadNumber(), 21u);
  m_pSearch->RunTurn();
  EXPECT_EQ(m_pSearch->GetPassCount(), 0) << "no searches, no work";
  const auto line = Alignment(1);
  const auto id = static_cast<int32_t>(line->GetLineID());
  Search(7, id, 2);
  Search(3, id, 2);
  Search(3, id, 5);
  // Neither the line nor a solution is there yet, but the three keys are enough to make the pass
  // count.
  m_pSearch->RunTurn();
  EXPECT_EQ(m_pSearch->GetPassCount(), 1) << "a pass with keys did work, though the line has not come";
  m_pSearch->ProcessMessage(line);
  // Point 2 lies by the first leg, point 5 by the second.
  m_pSolution = std::make_shared<const C3DSolution>(At(30, -4));
  m_pSearch->RunTurn();
  const auto keys =
      m_results.Collect([](const CBestElementResult& r) { return std::make_pair(r.m_nFirstValue, r.m_nSecondValue); });
  // Results follow handle, line, point order and not registration order: handle 7 was registered
  // first but comes last.
  EXPECT_EQ(keys, (std::vector<std::pair<int32_t, int32_t>>{{3, 2}, {3, 5}, {7, 2}}));
  const auto elements = m_results.Collect([](const CBestElementResult& r) { return r.m_pElement; });
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_NE(elements[0], elements[1]);
}

TEST_F(GuidanceThreadsTest, SearchesForAnUnknownLineStayAndAPointOffTheLineGivesNoElement) {
  const auto first = Alignment(2);
  const auto other = Alignment(1);
  m_pSearch->ProcessMessage(first);
  m_pSearch->ProcessMessage(other);
  const auto otherID = static_cast<int32_t>(other->GetLineID());
  Search(1, static_cast<int32_t>(first->GetLineID()), 2);
  Search(2, otherID, 2);
  Search(3, 999999, 2);  // a line not in the table stays registered
  // The empty kind-2 line displaces the first line and takes search 1 with it; the other line has
  // kind 1, so search 2 stays.
  m_pSearch->ProcessMessage(std::make_shared<const CGuidableLine>(2));
  EXPECT_EQ(m_pSearch->GetSearches(),
            (std::set<CBestGuidableElementsSearchThread::CSearchKey>{{2, otherID, 2}, {3, 999999, 2}}));
  // Outside the line's space: a result all the same, with no element.
  m_pSolution = std::make_shared<const C3DSolution>(At(500000, 0));
  // At 10000 units a metre, 500000 m is 5000000000, more than a signed 32-bit coordinate can hold.
  // Search 3 gives no message because its line is unknown, so the single result belongs to search
  // 2.
  m_pSearch->RunTurn();
  ASSERT_EQ(m_results.Count(), 1u);
  EXPECT_EQ(m_results.Last()->m_nFirstValue, 2);
  EXPECT_EQ(m_results.Last()->m_pElement, nullptr);
}

// Runs the same two searches twice and changes only the machine type between the passes, which
// shows that a change of type takes effect without registering the searches again.
TEST_F(GuidanceThreadsTest, KerbMachinesSearchAtTheMachineFrameOrigin) {
  const auto line = Alignment();
  const auto id = static_cast<int32_t>(line->GetLineID());
  m_pSearch->ProcessMessage(line);
  // Point 2 lies by the first leg, point 5 by the second; the frame origin by the first.
  m_pSolution = std::make_shared<const C3DSolution>(At(40, -2));
  Search(1, id, 2);
  Search(2, id, 5);
  m_pSearch->RunTurn();
  auto elements = m_results.Collect([](const CBestElementResult& r) { return r.m_pElement; });
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_NE(elements[0], elements[1]) << "a paver searches at each key's point";

  GetPavingKeys().MachineType.Set(eKerbAndGutterMachine, nullptr);
  m_results.Clear();
  m_pSearch->RunTurn();
  elements = m_results.Collect([](const CBestElementResult& r) { return r.m_pElement; });
  ASSERT_EQ(elements.size(), 2u);
  // Both keys now use the frame origin at (39, -2), by the first leg, whatever their point index.
  EXPECT_EQ(elements[0], elements[1]);
}

TEST_F(GuidanceThreadsTest, TheShortPositionQueryIsPointTwo) {
  m_pSolution = std::make_shared<const C3DSolution>(At(40, -2));
  ASSERT_TRUE(m_pSearch->GetPointPosition().has_value());
  EXPECT_DOUBLE_EQ(m_pSearch->GetPointPosition()->x, 40);
  EXPECT_DOUBLE_EQ(m_pSearch->GetPointPosition()->y, -2);
  EXPECT_DOUBLE_EQ(m_pSearch->GetPointPosition(5)->x, 100.5);
  GetPavingKeys().MachineType.Set(eKerbAndGutterMachine, nullptr);
  EXPECT_DOUBLE_EQ(m_pSearch->GetPointPosition()->x, 39) << "the kerb machine's frame origin";
  GetPavingKeys().MachineType.Set(ePaver, nullptr);
  m_pSolution.reset();
  EXPECT_FALSE(m_pSearch->GetPointPosition().has_value());
}

// Walks the stationing thread through its states: no line, a line of the wrong kind, the master
// alignment, seeding by a search result, calculated positions, failures and the loss of the line.
// The steps depend on each other, since the handle and the no-value flag carry over.
TEST_F(GuidanceThreadsTest, StationAndOffsetAlongTheMasterAlignment) {
  CStationingAndMAOffsetCalculatorThread stationing(nullptr);
  CPublishedMessages<CBestElementSearch> searches;
  CPublishedMessages<CStationingAndOffset> stations;
  const auto line = Alignment();

  stationing.ProcessMessage(std::make_shared<const C3DSolution>(At(30, -4)));
  EXPECT_EQ(stations.Count(), 0u) << "no master alignment yet";
  stationing.ProcessMessage(Alignment(0));
  EXPECT_EQ(searches.Count(), 0u) << "only kind 2 is the master alignment";
  stationing.ProcessMessage(line);
  ASSERT_EQ(searches.Count(), 1u);
  const auto search = searches.Last();
  EXPECT_EQ(search->m_nLineID, static_cast<int32_t>(line->GetLineID()));
  EXPECT_EQ(search->m_nPointIndex, 2);

  // The search's answer seeds the handle; answers for another handle or line are ignored.
  m_pSearch->ProcessMessage(line);
  m_pSolution = std::make_shared<const C3DSolution>(At(30, -4));
  // A second search under the next handle number makes the pass publish two results, of which only
  // one carries the stationing thread's own handle number.
  Search(search->m_nHandleID + 1, search->m_nLineID, 2);
  m_pSearch->ProcessMessage(search);
  m_pSearch->RunTurn();
  ASSERT_EQ(m_results.Count(), 2u);
  for (const auto& result : m_results.All()) stationing.ProcessMessage(result);
  ASSERT_NE(stationing.GetHandle(), nullptr);
  ASSERT_NE(stationing.GetHandle()->GetCurrentElement(), nullptr);
  EXPECT_EQ(stationing.GetHandle()->GetCurrentElement()->GetStartPoint(), (CIntegerPoint{0, 0}));

  struct CCase {
    double m_dX, m_dY;
    double m_dStation, m_dOffset;  // worked by hand; offsets positive right of travel
  };
  // On the first leg travel is east and right is south, so (30, -4) gives 1000 + 30 and +4. On the
  // second leg travel is north and right is east, so (97, 80) gives 1100 + 80 and 97 - 100 = -3.
  // The handle was seeded on the first leg and gets no new search result, so the last two rows
  // also show that guidance moves on to the next element by itself.
  const CCase cases[] = {{30, -4, 1030, 4}, {62.5, 1.5, 1062.5, -1.5}, {104, 50, 1150, 4}, {97, 80, 1180, -3}};
  for (const CCase& c : cases) {
    stationing.ProcessMessage(std::make_shared<const C3DSolution>(At(c.m_dX, c.m_dY)));
    const auto value = stations.Last();
    ASSERT_NE(value, nullptr) << c.m_dX << "," << c.m_dY;
    EXPECT_NEAR(value->m_dStation, c.m_dStation, 1e-6) << c.m_dX << "," << c.m_dY;
    EXPECT_NEAR(value->m_dOffset, c.m_dOffset, 1e-6) << c.m_dX << "," << c.m_dY;
    EXPECT_EQ(value->m_nKind, 0);
    EXPECT_EQ(value->m_nTimeStamp, 0u);
  }

  // Outside the line's integer space twice: one empty message; a success in between re-arms it.
  stations.Clear();
  // The four positions give empty, nothing, a value, empty: the flag holds back the second
  // failure, and the success clears it.
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{500000, 0}, {500000, 0}, {30, -4}, {500000, 0}})
    stationing.ProcessMessage(std::make_shared<const C3DSolution>(At(x, y)));
  const auto all = stations.All();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], nullptr);
  EXPECT_NE(all[1], nullptr);
  EXPECT_EQ(all[2], nullptr);

  // The master alignment goes: station and offset are no longer current, once.
  stationing.ProcessMessage(std::make_shared<const C3DSolution>(At(30, -4)));
  // Discards the value just published; that success also reset the flag, which would otherwise
  // hold back the empty message for the lost line.
  stations.Clear();
  stationing.ProcessMessage(std::make_shared<const CGuidableLine>(2));
  ASSERT_EQ(stations.All().size(), 1u);
  EXPECT_EQ(stations.All()[0], nullptr);
  stationing.ProcessMessage(std::make_shared<const C3DSolution>(At(30, -4)));
  EXPECT_EQ(stations.All().size(), 1u) << "nothing while there is no master alignment";
}

TEST_F(GuidanceThreadsTest, AResultForAnOlderMasterAlignmentLeavesTheHandleAlone) {
  CStationingAndMAOffsetCalculatorThread stationing(nullptr);
  EXPECT_EQ(stationing.GetThreadName(), "StationingAndMAOffsetCalculatorThread");
  EXPECT_EQ(stationing.GetThreadNumber(), 49u);
  const auto line = Alignment();
  stationing.ProcessMessage(line);
  const auto handle = stationing.GetHandle();
  ASSERT_NE(handle, nullptr);
  auto seed = std::make_shared<CBestElementResult>(line, line->GetHead(), line->GetLineID());
  seed->m_nFirstValue = static_cast<int32_t>(handle->GetID());
  stationing.ProcessMessage(std::shared_ptr<const CBestElementResult>(seed));
  ASSERT_EQ(handle->GetCurrentElement(), line->GetHead());

  // Same handle number, another line's identifier: an answer for a line that was replaced.
  auto older = std::make_shared<CBestElementResult>(line, nullptr, line->GetLineID() + 100);
  older->m_nFirstValue = static_cast<int32_t>(handle->GetID());
  stationing.ProcessMessage(std::shared_ptr<const CBestElementResult>(older));
  // Had the older result been taken, its null element would have replaced the head.
  EXPECT_EQ(handle->GetCurrentElement(), line->GetHead());
}

}  // namespace
}  // namespace kavren
