#include "NavigationEngineLib/guidance/alignmentsearch/AlignmentBackgroundSearchThread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/PolylineEntity.h"
#include "NavigationEngineLib/linework/NamedAlignmentCollection.h"
#include "NavigationEngineLib/testing/BackgroundSearchSupport.h"
#include "NavigationEngineLib/testing/NamedAlignments.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

using search_testing::CPositionStore;
using search_testing::CResultCollector;
using search_testing::MakeLine;
using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;

// A named alignment: one straight polyline from (x0, y0) to (x1, y1), metres.
std::shared_ptr<CNamedAlignmentEntities> Alignment(uint16_t id, double x0, double y0, double x1, double y1) {
  auto units = [](double v) { return static_cast<int32_t>(v * 10000); };
  return MakeNamedAlignment(id, {{{units(x0), units(y0)}, {units(x1), units(y1)}}});
}

class AlignmentSearchTest : public ::testing::Test {
 protected:
  AlignmentSearchTest() { m_positions.m_pClock = &m_clock; }

  // The settings with automatic selection on within `distance` metres; writes are recorded as
  // "ElementID <n>" and "change <c> <v>".
  CAlignmentSearchSettings Settings(double distance = 15) {
    CAlignmentSearchSettings settings;
    settings.m_horizontalOffset = [] { return 0.0; };
    settings.m_autoSelect = [this] { return m_bAutoSelect; };
    settings.m_autoSelectDistance = [distance] { return distance; };
    settings.m_setElementID = [this](LONG id) { m_writes.push_back("ElementID " + std::to_string(id)); };
    settings.m_publishConfigurationChange = [this](int change, unsigned value) {
      m_writes.push_back("change " + std::to_string(change) + " " + std::to_string(value));
    };
    settings.m_pNamedAlignments = &m_alignments;
    return settings;
  }
  std::vector<std::string> TakeWrites() { return std::exchange(m_writes, {}); }

  CDrivenTickClock m_clock;
  CPositionStore m_positions;
  CResultCollector m_results;
  CNamedAlignmentCollection m_alignments;
  bool m_bAutoSelect = true;
  std::vector<std::string> m_writes;
};

using Writes = std::vector<std::string>;

TEST_F(AlignmentSearchTest, TheNearestNamedAlignmentWithinTheDistanceIsSelectedTheEarlierOfEqualOnes) {
  m_alignments.Add(Alignment(9, 0, 30, 20, 30));    // 30 m away: beyond the distance
  m_alignments.Add(Alignment(5, 0, 10, 20, 10));    // 10 m
  m_alignments.Add(Alignment(7, 0, -10, 20, -10));  // 10 m, later
  CNormalAlignmentBackgroundSearchThread search(nullptr, m_positions.Source(), Settings());
  EXPECT_EQ("NormalAlignmentBackgroundSearchThread", search.GetThreadName());
  EXPECT_EQ(19u, search.GetThreadNumber());
  EXPECT_EQ(150000, search.GetAutoSelectDistance());
  EXPECT_EQ(157500, search.GetReleaseDistance());
  m_positions.Put(10, 0);
  CTraceCapture trace;
  search.RunTurn();
  EXPECT_EQ((Writes{"ElementID 32773", "change 7 0"}), TakeWrites());
  EXPECT_EQ(1u, trace.Count("NormalAlignmentBackgroundSearchThread: Found new alignment in 0ms"));
  EXPECT_TRUE(m_results.All().empty());

  // Nothing more until a line of type 0 or 3 arrives; a line of another type changes nothing.
  search.RunTurn();
  search.ProcessMessage(std::shared_ptr<const CGuidableLine>(std::make_shared<CGuidableLine>(2)));
  search.RunTurn();
  EXPECT_EQ(Writes{}, TakeWrites());
  search.ProcessMessage(std::shared_ptr<const CGuidableLine>(std::make_shared<CGuidableLine>(0)));
  EXPECT_FALSE(search.IsAlignmentFound());
  search.RunTurn();
  EXPECT_EQ((Writes{"ElementID 32773", "change 7 0"}), TakeWrites());

  // The distance is read when the search is made, not on a change.
  CAlignmentSearchSettings changing = Settings();
  double distance = 15;
  changing.m_autoSelectDistance = [&distance] { return distance; };
  CNormalAlignmentBackgroundSearchThread later(nullptr, m_positions.Source(), changing);
  distance = 5;
  later.ProcessMessage(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(7), 0}));
  later.ProcessMessage(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(2), 0}));
  EXPECT_EQ(150000, later.GetAutoSelectDistance());

  // Farther than the distance from every alignment: none is selected.
  CNormalAlignmentBackgroundSearchThread close(nullptr, m_positions.Source(), Settings(9.5));
  close.RunTurn();
  uint16_t id = 0;
  EXPECT_FALSE(close.FindNearestNamedAlignment(id));
  EXPECT_EQ(Writes{}, TakeWrites());
}

TEST_F(AlignmentSearchTest, WithoutAFreshPositionOrWithSelectionOffNothingRuns) {
  m_alignments.Add(Alignment(5, 0, 10, 20, 10));
  CNormalAlignmentBackgroundSearchThread search(nullptr, m_positions.Source(), Settings());
  search.ProcessMessage(std::shared_ptr<const CGuidableLine>(MakeLine(0)));
  m_positions.Put(5, 1);
  m_clock.Advance(1001);
  search.RunTurn();
  EXPECT_TRUE(m_results.All().empty());
  EXPECT_EQ(0, search.GetPassCount());

  // Selection switched off (read on change 7): the idle step selects nothing.
  m_bAutoSelect = false;
  search.ProcessMessage(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(7), 0}));
  search.ProcessMessage(std::shared_ptr<const CGuidableLine>(std::make_shared<CGuidableLine>(0)));
  m_positions.Put(10, 0);
  search.RunTurn();
  EXPECT_EQ(Writes{}, TakeWrites());
}

TEST_F(AlignmentSearchTest, EveryPassPublishesAndAMachineFarFromTheLineReleasesTheSelection) {
  CNormalAlignmentBackgroundSearchThread search(nullptr, m_positions.Source(), Settings());
  const auto line0 = MakeLine(0), line3 = MakeLine(3);
  search.ProcessMessage(std::shared_ptr<const CGuidableLine>(line0));
  m_positions.Put(5, 1);
  search.RunTurn();
  // The line of type 3 is searched while there is one.
  search.ProcessMessage(std::shared_ptr<const CGuidableLine>(line3));
  search.RunTurn();
  // Off the start by a metre: no element, but within the release distance.
  m_positions.Put(-1, 0);
  search.RunTurn();
  ASSERT_EQ(3u, m_results.All().size());
  EXPECT_EQ(line0->GetLineID(), m_results.All()[0]->m_nLineID);
  EXPECT_EQ(line0->GetHead()->GetNext(), m_results.All()[0]->m_pElement);
  EXPECT_EQ(line3->GetLineID(), m_results.All()[1]->m_nLineID);
  EXPECT_EQ(nullptr, m_results.All()[2]->m_pElement);
  EXPECT_EQ(Writes{}, TakeWrites());

  // Outside the line's extent the search gives no distance: that is beyond the release distance.
  m_positions.Put(300000, 0);
  search.RunTurn();
  EXPECT_EQ(4u, m_results.All().size());
  EXPECT_EQ((Writes{"ElementID 2147483647", "change 7 0"}), TakeWrites());
  // The lines were let go: no further pass.
  search.RunTurn();
  EXPECT_EQ(4u, m_results.All().size());
}

TEST_F(AlignmentSearchTest, TheMasterSearchFollowsTheLineOfType2AndNeverSelects) {
  m_alignments.Add(Alignment(5, 0, 10, 20, 10));
  CMasterAlignmentBackgroundSearchThread search(nullptr, m_positions.Source(), Settings());
  EXPECT_EQ("MasterAlignmentBackgroundSearchThread", search.GetThreadName());
  EXPECT_EQ(20u, search.GetThreadNumber());
  m_positions.Put(10, 0);
  search.RunTurn();
  const auto line2 = MakeLine(2);
  search.ProcessMessage(std::shared_ptr<const CGuidableLine>(MakeLine(0)));
  search.ProcessMessage(std::shared_ptr<const CGuidableLine>(line2));
  search.ProcessMessage(std::shared_ptr<const CGuidableLine>(MakeLine(3)));
  m_positions.Put(300000, 0);
  search.RunTurn();
  ASSERT_EQ(1u, m_results.All().size());
  EXPECT_EQ(line2->GetLineID(), m_results.All()[0]->m_nLineID);
  EXPECT_EQ(Writes{}, TakeWrites());
}

}  // namespace
