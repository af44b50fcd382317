#include "Kavren/guidance/PagingManager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Kavren/messages/ThreeDSolution.h"
#include "NavigationEngineLib/paging/PagedEntry.h"
#include "NavigationEngineLib/paging/PagingScheme.h"
#include "NavigationEngineLib/paging/PagingSchemeMessage.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/testing/PublishedMessages.h"

namespace kavren {
namespace {

using CUIEvents = CPublishedMessages<CSimpleMessage<ESimpleUIEvent, unsigned int>>;

// A grid of 100 m cells from (0, 0) keeping the 3 x 3 cells round the machine, whose storage
// opens with the result the test gives (at once by default) and whose pages read with the result
// the test gives a cell (0 by default), or give no entry while the test says so.
class CScriptedScheme : public CGriddedPagingScheme {
 public:
  CScriptedScheme() : CGriddedPagingScheme(0, 0, 100, "\\design.JXD", 3, nullptr) {}
  uint32_t GetEntryTag() const override { return 0; }
  int OpenStorage(bool) override {
    ++m_nOpens;
    if (m_nOpenResult == 0) m_bOpen = true;
    return m_nOpenResult;
  }
  void CloseStorage() override { m_bOpen = false; }
  bool IsStorageOpen() const override { return m_bOpen; }
  std::shared_ptr<CPagedEntry> CreateLoadEntry(const CPageKey& key, const std::atomic<bool>&, bool) override {
    if (m_bNoEntry) return nullptr;
    auto entry = std::make_shared<CPagedEntry>(DescribeKey(key), GetId(), ePagedEntryLoad, key, 0);
    const auto it = m_mapResults.find({key.x, key.y});
    entry->m_nResult = it == m_mapResults.end() ? 0 : it->second;
    return entry;
  }
  std::shared_ptr<CPagedEntry> CreateUnloadEntry(const CPageKey& key) override {
    return std::make_shared<CPagedEntry>(DescribeKey(key), GetId(), ePagedEntryUnload, key, 0);
  }
  CSimpleStream* OpenBoundaryStream(uint16_t) override { return nullptr; }
  bool HasBoundary() const override { return true; }

  bool m_bOpen = false;
  int m_nOpenResult = 0;
  int m_nOpens = 0;
  bool m_bNoEntry = false;
  std::map<std::pair<int, int>, uint32_t> m_mapResults;
};

class PagingManagerTest : public ::testing::Test {
 protected:
  PagingManagerTest() {
    SPagingManagerServices services;
    services.m_latestSolution = [this](DWORD maximumAgeMs) {
      EXPECT_EQ(maximumAgeMs, 500u);
      return m_pSolution;
    };
    services.m_dataFolderExists = [this] { return m_bCardIn; };
    m_pManager = std::make_unique<CPagingManager>(nullptr, std::move(services));
    m_pManager->ProcessMessage(std::make_shared<const CPagingSchemeMessage>(m_pScheme, 0));
  }
  void MoveTo(double x, double y) {
    auto solution = std::make_shared<C3DSolution>();
    solution->m_dHeading = 0;
    solution->m_frames.resize(1);
    solution->m_frames[0].m_origin = {x, y, 0};
    m_pSolution = solution;
  }
  // The page set as "x,y:state" in set order.
  std::string Pages() const {
    std::string text;
    for (const auto& [key, state] : m_pManager->GetChannel().GetPageMap())
      text +=
          (text.empty() ? "" : " ") + std::to_string(key.x) + "," + std::to_string(key.y) + ":" + std::to_string(state);
    return text;
  }
  std::vector<std::string> Entries() const {
    return m_entries.Collect([](const CPagedEntry& e) {
      return std::string(e.m_eAction == ePagedEntryLoad ? "read " : "release ") + std::to_string(e.m_key.x) + "," +
             std::to_string(e.m_key.y);
    });
  }

  std::shared_ptr<CScriptedScheme> m_pScheme = std::make_shared<CScriptedScheme>();
  std::shared_ptr<const C3DSolution> m_pSolution;
  bool m_bCardIn = true;
  CPublishedMessages<CPagedEntry> m_entries;
  CUIEvents m_events;
  std::unique_ptr<CPagingManager> m_pManager;
};

TEST_F(PagingManagerTest, PagesAroundAMovingMachine) {
  m_pManager->RunCycle();
  EXPECT_EQ(Pages(), "") << "no solution yet";
  MoveTo(150, 150);
  m_pManager->RunCycle();
  // Nine pages wanted round cell (1, 1), one read per cycle, the nearest first.
  EXPECT_EQ(Entries().size(), 1u);
  EXPECT_TRUE(m_pScheme->IsStorageOpen());
  // Under a quarter cell over the border re-plans nothing.
  MoveTo(220, 150);
  m_pManager->RunCycle();
  EXPECT_EQ(Entries().size(), 2u);
  for (int cycle = 0; cycle < 7; ++cycle) m_pManager->RunCycle();
  EXPECT_EQ(Entries().size(), 9u);
  EXPECT_FALSE(m_pScheme->IsStorageOpen()) << "closed once every page is read";
  EXPECT_EQ(EventsAndParams(m_events), (std::vector<std::pair<unsigned, unsigned>>{{60, 0}}));

  // Two cells east: columns 0 and 1 go, columns 3 and 4 come. A load comes first, then the
  // releases of every page that waits, alternating while both are pending.
  m_entries.Clear();
  MoveTo(350, 150);
  m_pManager->RunCycle();
  EXPECT_EQ(m_pManager->GetChannel().GetLoadCount(), 5);
  EXPECT_EQ(m_pManager->GetChannel().GetUnloadCount(), 6);
  ASSERT_EQ(Entries().size(), 1u);
  EXPECT_EQ(Entries()[0].rfind("read 3,", 0) == 0 || Entries()[0].rfind("read 4,", 0) == 0, true) << Entries()[0];
  m_pManager->RunCycle();
  EXPECT_EQ(Entries().size(), 7u) << "all six releases in one cycle";
  EXPECT_EQ(m_pManager->GetChannel().GetUnloadCount(), 0);

  // Back west before the pages of column 4 were read: they are forgotten without an entry, and
  // column 2's pages, loaded, stay.
  m_entries.Clear();
  MoveTo(150, 150);
  m_pManager->RunCycle();
  const std::vector<std::string> back = Entries();
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].rfind("read 0,", 0) == 0 || back[0].rfind("read 1,", 0) == 0, true) << back[0];
  EXPECT_EQ(Pages().find("4,"), std::string::npos) << Pages();
}

TEST_F(PagingManagerTest, APageWaitingForItsReleaseThatIsWantedAgainStaysLoaded) {
  MoveTo(150, 150);
  for (int cycle = 0; cycle < 9; ++cycle) m_pManager->RunCycle();
  ASSERT_EQ(m_entries.Count(), 9u);
  m_entries.Clear();
  // East: column 0 waits for release; the load phase comes first and reads one page of column 3.
  MoveTo(250, 150);
  m_pManager->RunCycle();
  ASSERT_EQ(m_entries.Count(), 1u);
  EXPECT_EQ(m_pManager->GetChannel().GetUnloadCount(), 3);
  // Back before the releases went out: column 0 is loaded again, with no entry for it.
  MoveTo(150, 150);
  for (int cycle = 0; cycle < 3; ++cycle) m_pManager->RunCycle();
  for (const std::string& entry : Entries()) EXPECT_NE(entry.rfind("read 0,", 0), 0u) << entry;
  EXPECT_EQ(m_pManager->GetChannel().GetUnloadCount(), 0);
  EXPECT_NE(Pages().find("0,1:0"), std::string::npos) << Pages();
}

TEST_F(PagingManagerTest, ReadErrorsAndTheCard) {
  struct CCase {
    const char* m_pszName;
    uint32_t m_nResult;
    bool m_bCardIn;
    bool m_bEvent;
  };
  const CCase cases[] = {
      {"read error 3 with the card", 3, true, true},
      {"read error 3 without the card", 3, false, false},
      {"read error 4 without the card", 4, false, false},
      {"read error 5 without the card", 5, false, true},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    m_events.Clear();
    m_pScheme = std::make_shared<CScriptedScheme>();
    m_pScheme->m_mapResults[{1, 1}] = c.m_nResult;
    m_pManager->ProcessMessage(std::make_shared<const CPagingSchemeMessage>(m_pScheme, 0));
    m_bCardIn = c.m_bCardIn;
    MoveTo(150, 150);
    m_pManager->RunCycle();  // the machine's own cell is read first
    EXPECT_FALSE(m_pManager->GetChannel().HasScheme()) << "paging stops until the next scheme";
    EXPECT_FALSE(m_pScheme->IsStorageOpen());
    const auto events = EventsAndParams(m_events);
    if (c.m_bEvent)
      EXPECT_EQ(events, (std::vector<std::pair<unsigned, unsigned>>{{61, c.m_nResult * 65536}}));
    else
      EXPECT_TRUE(events.empty());
  }
}

TEST_F(PagingManagerTest, StorageNotOpenYetIsRetriedSilentlyAndAFailedOpenStopsPaging) {
  EXPECT_EQ(m_pManager->GetThreadName(), "PagingManager");
  EXPECT_EQ(m_pManager->GetThreadNumber(), 47u);
  m_pScheme->m_nOpenResult = 2;  // not yet
  MoveTo(150, 150);
  m_pManager->RunCycle();
  m_pManager->RunCycle();
  EXPECT_EQ(m_entries.Count(), 0u);
  EXPECT_TRUE(m_events.All().empty());
  m_pScheme->m_nOpenResult = 0;
  m_pScheme->m_bNoEntry = true;  // a read that gives nothing leaves the page to be read
  m_pManager->RunCycle();
  EXPECT_EQ(m_entries.Count(), 0u);
  m_pScheme->m_bNoEntry = false;
  m_pManager->RunCycle();
  EXPECT_EQ(m_entries.Count(), 1u);

  struct CCase {
    const char* m_pszName;
    int m_nOpen;
    bool m_bCardIn;
    std::vector<std::pair<unsigned, unsigned>> m_events;
  };
  const CCase cases[] = {
      {"storage not found", 1, true, {{61, 1u * 65536}}},
      {"storage failure with the card gone", 3, false, {}},
      {"out of memory with the card gone", 5, false, {{61, 5u * 65536}}},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    m_events.Clear();
    m_entries.Clear();
    m_pScheme = std::make_shared<CScriptedScheme>();
    m_pScheme->m_nOpenResult = c.m_nOpen;
    m_bCardIn = c.m_bCardIn;
    m_pManager->ProcessMessage(std::make_shared<const CPagingSchemeMessage>(m_pScheme, 0));
    MoveTo(150, 150);
    m_pManager->RunCycle();
    EXPECT_EQ(EventsAndParams(m_events), c.m_events);
    EXPECT_FALSE(m_pManager->GetChannel().HasScheme());
    m_pScheme->m_nOpenResult = 0;
    m_pManager->RunCycle();
    EXPECT_EQ(m_pScheme->m_nOpens, 1) << "paging stays off until the next scheme";
    EXPECT_EQ(m_entries.Count(), 0u);
  }
}

TEST_F(PagingManagerTest, AnInsertedCardForgetsTheScheme) {
  MoveTo(150, 150);
  m_pManager->RunCycle();
  m_pManager->ProcessMessage(std::make_shared<const CRemovableStorageDeviceEvent>(3));
  EXPECT_TRUE(m_pManager->GetChannel().HasScheme()) << "removal reaches paging through the processor";
  m_pManager->ProcessMessage(std::make_shared<const CRemovableStorageDeviceEvent>(2));
  EXPECT_FALSE(m_pManager->GetChannel().HasScheme());
  m_entries.Clear();
  for (int cycle = 0; cycle < 3; ++cycle) m_pManager->RunCycle();
  EXPECT_EQ(m_entries.Count(), 0u);
}

}  // namespace
}  // namespace kavren
