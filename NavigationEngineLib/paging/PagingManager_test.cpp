/*
 * Drives the manager and its channels by hand on the test's own thread: the clock moves in steps,
 * messages go straight to ProcessMessage and rounds run by calling RunRound. A scripted scheme
 * plays the container with queued open codes and load results, and a bus trigger records what is
 * published, so results can be checked as soon as a call returns. The usual order is position,
 * scheme, answer, quiet second, then rounds of 10 ms. A round sends one load per channel, so the
 * nine tiles of a ring need at least nine rounds. Two tests drive a bare channel instead, without
 * a manager.
 */
#include "NavigationEngineLib/paging/PagingManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <numbers>
#include <string>
#include <vector>

#include "NavigationEngineLib/paging/LineworkStream.h"
#include "NavigationEngineLib/paging/PagedEntry.h"
#include "NavigationEngineLib/paging/PagingScheme.h"
#include "NavigationEngineLib/paging/ReferenceSurfaceList.h"
#include "NavigationEngineLib/storage/StructuredStorage.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/testing/StorageCardActivities.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/TrackedNotification.h"
#include "SharedLib/time/DrivenTickClock.h"

namespace {

using CUIEventMessage = CSimpleMessage<ESimpleUIEvent, unsigned int>;

// A stream of fixed bytes.
class CBytesStream : public CSimpleStream {
 public:
  // Succeeds only for a read of nothing. The tests count streams and do not look at their bytes;
  // the object merely gives OpenBoundaryStream something other than null to return.
  bool Read(void*, UINT length) override { return length == 0; }
  ULONGLONG GetBytesRead() const override { return 0; }
};

// A 100 m grid at the origin, ring 3, with a scripted container: each open takes the next code
// of the script (0 once it is empty); loads answer the next scripted result (0 once empty), or no
// entry at all while `m_nRefusals` lasts.
class CScriptedScheme : public CGriddedPagingScheme {
 public:
  explicit CScriptedScheme(bool keepsOpen = false, bool boundary = false)
      : CGriddedPagingScheme(0, 0, 100, "\\design.zjw", 3, nullptr), m_bKeepsOpen(keepsOpen), m_bBoundary(boundary) {}

  uint32_t GetEntryTag() const override { return 5; }
  // Counts calls, not openings: a call on an open container still adds to m_nOpens but takes no
  // code from the script. A code other than eStorageOpened leaves the container closed, so the
  // next call moves on to the next code.
  int OpenStorage(bool) override {
    ++m_nOpens;
    if (m_bOpen) return eStorageOpened;
    int code = eStorageOpened;
    if (!m_openCodes.empty()) {
      code = m_openCodes.front();
      m_openCodes.pop_front();
    }
    m_bOpen = code == eStorageOpened;
    return code;
  }
  void CloseStorage() override {
    // With m_bKeepsOpen the close is ignored, as CGriddedPagingScheme does for a storage whose
    // KeepsOpen is true. The end of a batch then cannot be told from IsStorageOpen turning false.
    if (!m_bKeepsOpen) m_bOpen = false;
  }
  bool IsStorageOpen() const override { return m_bOpen; }
  std::shared_ptr<CPagedEntry> CreateLoadEntry(const CPageKey& key, const std::atomic<bool>&, bool) override {
    // A refusal is answered before the script is looked at and uses up no result, so a scripted
    // result stays with the entry that is really made.
    if (m_nRefusals > 0) {
      --m_nRefusals;
      return nullptr;
    }
    EXPECT_TRUE(m_bOpen) << "loads read from an open container";
    auto entry = std::make_shared<CPagedEntry>(DescribeKey(key), GetId(), ePagedEntryLoad, key, GetEntryTag());
    if (!m_loadResults.empty()) {
      entry->m_nResult = m_loadResults.front();
      m_loadResults.pop_front();
    }
    return entry;
  }
  std::shared_ptr<CPagedEntry> CreateUnloadEntry(const CPageKey& key) override {
    return std::make_shared<CPagedEntry>(DescribeKey(key), GetId(), ePagedEntryUnload, key, GetEntryTag());
  }
  CSimpleStream* OpenBoundaryStream(uint16_t surface) override {
    // Noted before the answer is chosen, so an attempt that finds no stream counts as well.
    m_vecBoundarySurfaces.push_back(surface);
    return m_bBoundaryStreamExists ? new CBytesStream : nullptr;
  }
  bool HasBoundary() const override { return m_bBoundary; }

  const bool m_bKeepsOpen;
  const bool m_bBoundary;
  bool m_bOpen = false;
  bool m_bBoundaryStreamExists = true;
  int m_nOpens = 0;
  int m_nRefusals = 0;
  std::deque<int> m_openCodes;
  std::deque<uint32_t> m_loadResults;
  std::vector<uint16_t> m_vecBoundarySurfaces;
};

// What the manager publishes, taken on the publishing thread.
class CPublished : public CMessageTrigger {
 public:
  // Subscribes once for each recorded type; the destructor must undo the same four, since the bus
  // is given this object's address.
  CPublished() {
    SubscribeToMessage<CPagedEntry>(this);
    SubscribeToMessage<CLineworkStream>(this);
    SubscribeToMessage<CUIEventMessage>(this);
    SubscribeToMessage<CTrackedNotificationMessageData>(this);
  }
  ~CPublished() override {
    UnsubscribeFromMessage<CPagedEntry>(this);
    UnsubscribeFromMessage<CLineworkStream>(this);
    UnsubscribeFromMessage<CUIEventMessage>(this);
    UnsubscribeFromMessage<CTrackedNotificationMessageData>(this);
  }
  using CMessageTrigger::ProcessMessage;
  // Runs inside the publishing call, so the vectors need neither a lock nor a wait while the
  // manager is driven on the test's thread.
  void ProcessMessage(std::shared_ptr<const CPagedEntry> payload) override { m_vecEntries.push_back(payload); }
  void ProcessMessage(std::shared_ptr<const CLineworkStream> payload) override { m_vecStreams.push_back(payload); }
  void ProcessMessage(std::shared_ptr<const CUIEventMessage> payload) override {
    m_vecEvents.emplace_back(static_cast<int>(payload->GetEvent()), payload->GetParam());
  }
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) override {
    m_vecNotifications.emplace_back(payload->GetKind(), payload->GetValue());
    // This reply alone does not make the channel ready here: the first test expects no paging
    // until Answer passes a reply message to the manager itself.
    payload->Reply(this);
  }

  // The entries' names in order, "-" before an unload's and "*" for an unload-all.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : m_vecEntries)
      names.push_back((entry->m_eAction == ePagedEntryUnload ? "-" : "") + entry->m_strName);
    return names;
  }
  void Clear() {
    m_vecEntries.clear();
    m_vecStreams.clear();
    m_vecEvents.clear();
    m_vecNotifications.clear();
  }

  std::vector<std::shared_ptr<const CPagedEntry>> m_vecEntries;
  std::vector<std::shared_ptr<const CLineworkStream>> m_vecStreams;
  std::vector<std::pair<int, unsigned>> m_vecEvents;
  std::vector<std::pair<LONG, LONG>> m_vecNotifications;
};

// The manager's sources read the fixture's members through `this`, so a test changes the position,
// the surfaces or a setting by assigning the member, even after construction. m_pManager is
// declared last and therefore destroyed first, while the clock, the recorder and those members
// still exist.
class PagingManagerTest : public ::testing::Test {
 protected:
  PagingManagerTest() {
    SPagingManagerSources sources;
    sources.m_position = [this](DWORD maximumAgeMs) -> std::shared_ptr<const CMachinePosition> {
      // Unsigned subtraction gives the right age even when the tick count wraps. An age equal to
      // the limit still counts as fresh: with a limit of 500 ms, 500 passes and 501 gives null.
      if (!m_pPosition || GetCurrentTickCount() - m_dwPositionTick > maximumAgeMs) return nullptr;
      return m_pPosition;
    };
    sources.m_surfaces = [this] { return m_pSurfaces; };
    sources.m_sideSlope = [this] { return m_bSideSlope; };
    sources.m_rootFolderExists = [this] { return m_bRootExists; };
    m_pManager = std::make_unique<CPagingManager>(nullptr, std::move(sources));
  }

  // Without a heading the whole inner ring has priority 0 and loads in key order. The kind goes
  // into m_nValid; the tests page around kind 1, while kind 2 is treated as no position.
  void PutPosition(double x, double y, double heading = kNoValue, int kind = 1) {
    auto position = std::make_shared<CMachinePosition>(0);
    position->CentrePosition = {x, y, 0};
    position->VelocityAzimuth = heading;
    position->m_nValid = kind;
    m_pPosition = position;
    m_dwPositionTick = GetCurrentTickCount();
  }
  // A scheme handed over on the channel, answered by the consumer, and the quiet second gone.
  void Give(const std::shared_ptr<CPagingScheme>& scheme, DWORD channel, bool answer = true) {
    m_pManager->ProcessMessage(std::make_shared<const CPagingSchemeMessage>(scheme, channel));
    if (answer) Answer(channel);
  }
  void Answer(DWORD channel) {
    // Kind 3 and the channel repeat the pair carried by the notification; the channel tells the
    // manager which scheme was answered.
    m_pManager->ProcessMessage(std::make_shared<const CTrackedNotificationReplyMessage>(3, channel, 0));
  }
  // Rounds 10 ms apart, the position kept fresh; returns the wait the last one asked for.
  DWORD Rounds(int count) {
    DWORD wait = 0;
    for (int i = 0; i < count; ++i) {
      m_clock.Advance(10);
      // The manager accepts a position up to 500 ms old. After PassQuietSecond it would be more
      // than 1000 ms old, so without this line the round would find none.
      m_dwPositionTick = GetCurrentTickCount();
      wait = m_pManager->RunRound();
    }
    return wait;
  }
  // Moves the clock by exactly the quiet time. Rounds adds its 10 ms before the first round, so
  // straight after Give that round runs at 1010 ms.
  void PassQuietSecond() { m_clock.Advance(CPagingManager::kQuietAfterSchemeMs); }

  CDrivenTickClock m_clock;
  CPublished m_published;
  std::shared_ptr<CMachinePosition> m_pPosition;
  DWORD m_dwPositionTick = 0;
  std::shared_ptr<const CReferenceSurfaceList> m_pSurfaces;
  bool m_bSideSlope = false;
  bool m_bRootExists = true;
  std::unique_ptr<CPagingManager> m_pManager;
};

// The channel holds its scheme as soon as the message is processed, but IsActive also needs the
// reply. For channel 2 the notification's pair is (3, 2), and channels 0 and 1 must stay empty.
TEST_F(PagingManagerTest, ASchemeIsAnnouncedAndPagesOnlyOnceItsConsumerAnswered) {
  const auto scheme = std::make_shared<CScriptedScheme>();
  PutPosition(150, 150);
  Give(scheme, 2, false);
  ASSERT_EQ(1u, m_published.m_vecNotifications.size());
  EXPECT_EQ(std::make_pair(LONG{3}, LONG{2}), m_published.m_vecNotifications[0]);
  EXPECT_TRUE(m_pManager->GetChannel(2).HasScheme());
  EXPECT_FALSE(m_pManager->GetChannel(0).HasScheme());
  EXPECT_FALSE(m_pManager->GetChannel(1).HasScheme());
  PassQuietSecond();
  Rounds(3);
  EXPECT_TRUE(m_published.m_vecEntries.empty()) << "not ready";
  EXPECT_FALSE(m_pManager->IsSomeChannelReady());

  Answer(2);
  EXPECT_TRUE(m_pManager->IsSomeChannelReady());
  EXPECT_TRUE(m_pManager->GetChannel(2).IsActive());
  // One load is out and eight of the nine tiles remain, so the round asks for the short wait.
  EXPECT_EQ(CPagingManager::kBusyWaitMs, Rounds(1));
  EXPECT_EQ(1u, m_published.m_vecEntries.size());
}

TEST_F(PagingManagerTest, LoadsGoOutOneARoundByPriorityAfterTheQuietSecond) {
  const auto scheme = std::make_shared<CScriptedScheme>();
  PutPosition(150, 150, 0);  // heading north, in cell (1, 1)
  Give(scheme, 1);
  // These 980 ms and the 10 in Rounds make 990, still inside the quiet time. The next round runs
  // at 1000, and the limit itself is already enough to page.
  m_clock.Advance(CPagingManager::kQuietAfterSchemeMs - 20);
  Rounds(1);
  EXPECT_TRUE(m_published.m_vecEntries.empty()) << "paging waits a second after the scheme";
  EXPECT_TRUE(m_pManager->HasPendingLoads() == false);

  Rounds(1);
  EXPECT_EQ(1u, m_published.m_vecEntries.size());
  EXPECT_TRUE(m_pManager->HasPendingLoads());
  EXPECT_TRUE(m_pManager->IsBusy());
  // Created after the first load, so it sees the card activity of the remaining eight only.
  CStorageCardActivities activities;
  Rounds(8);
  EXPECT_TRUE(activities.StartedAndEnded(eCardActivityPaging)) << "each load is the card's design paging";
  // The centre, then the cell ahead, then the two ahead diagonally, the two abeam, the two
  // behind diagonally and the one behind (equal priorities in key order).
  const std::vector<std::string> expected = {"(1,1)[0]", "(1,2)[0]", "(0,2)[0]", "(2,2)[0]", "(0,1)[0]",
                                             "(2,1)[0]", "(0,0)[0]", "(2,0)[0]", "(1,0)[0]"};
  // From the centre of (1, 1) with heading 0, the angles 0, 45, 90, 135 and 180 degrees give
  // priorities 0, 4, 9, 13 and 18. The centre has 0 as well, so (1,1) precedes (1,2) by key order
  // alone.
  EXPECT_EQ(expected, m_published.Names());
  for (const auto& entry : m_published.m_vecEntries) {
    EXPECT_EQ(scheme->GetId(), entry->m_nSchemeId);
    // Priorities serve to order the page map; the entry's constructor sets them back to 0.
    EXPECT_EQ(0, entry->m_key.priority);
  }
  EXPECT_FALSE(m_pManager->HasPendingLoads());
  // The last load closes the container and says so once.
  EXPECT_FALSE(scheme->IsStorageOpen());
  EXPECT_EQ((std::vector<std::pair<int, unsigned>>{{61, 1}}), m_published.m_vecEvents);
  EXPECT_EQ(CPagingManager::kIdleWaitMs, Rounds(3));
  EXPECT_EQ(9u, m_published.m_vecEntries.size());
  EXPECT_EQ(1u, m_published.m_vecEvents.size());
  EXPECT_EQ(1, scheme->m_nOpens) << "one open for the batch";
}

// A loaded tile that is no longer wanted is marked for unloading but keeps its place in the page
// map, so wanting it again only has to turn the state back. A tile still waiting to load has
// nothing to undo and simply leaves the map.
TEST_F(PagingManagerTest, MovingOnUnloadsTheTilesLeftBehindAndComingBackCancelsAnUnload) {
  // One channel driven by hand, so that the test decides when its work is done.
  const SPagingManagerSources sources;
  CPagingChannel channel(0, sources);
  const auto scheme = std::make_shared<CScriptedScheme>(true);
  channel.OnSchemeMessage(std::make_shared<const CPagingSchemeMessage>(scheme, 0));
  channel.SetReady();
  const std::atomic<bool> stop{false};
  auto drain = [&] {
    // At most 20 units of work, more than any step here needs; the limit ends the loop even if
    // DoWork keeps returning true.
    for (int i = 0; i < 20 && channel.DoWork(stop);) ++i;
  };
  channel.UpdatePosition(150, 150, kNoValue);
  drain();
  ASSERT_EQ(9u, m_published.m_vecEntries.size());
  m_published.Clear();

  channel.UpdatePosition(170, 150, kNoValue);  // a fifth of a cell beyond (1, 1): still its key area
  EXPECT_EQ(0, channel.GetLoadCount());
  // The key area of (1, 1) runs from 75 to 225 in x, so 170 changed nothing, while 230 makes (2,
  // 1) the current tile and columns 1 to 3 the wanted ones.
  channel.UpdatePosition(230, 150, kNoValue);  // into (2, 1): column 0 goes, column 3 comes
  EXPECT_EQ(3, channel.GetUnloadCount());
  EXPECT_EQ(3, channel.GetLoadCount());
  // The area of (2, 1) runs from 175 to 325, so 120 lies outside it and the wanted tiles are
  // worked out again.
  channel.UpdatePosition(120, 150, kNoValue);  // back in (1, 1) before any of that went out
  EXPECT_EQ(0, channel.GetUnloadCount()) << "the unloads are cancelled";
  EXPECT_EQ(0, channel.GetLoadCount()) << "and the loads forgotten";
  drain();
  EXPECT_TRUE(m_published.m_vecEntries.empty());

  channel.UpdatePosition(250, 150, kNoValue);
  drain();
  std::vector<std::string> names = m_published.Names();
  // The order between loads and unloads is not checked here. In the sorted list '(' comes before
  // '-', which puts the loads first.
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"(3,0)[0]", "(3,1)[0]", "(3,2)[0]", "-(0,0)[0]", "-(0,1)[0]", "-(0,2)[0]"}),
            names);
  EXPECT_EQ(9u, channel.GetPageMap().size()) << "the nine tiles around (2, 1)";
}

TEST_F(PagingManagerTest, WithoutAPositionOnlyTheLineworkChannelsPageAroundTheirOrigin) {
  const auto surface = std::make_shared<CScriptedScheme>();
  const auto linework = std::make_shared<CScriptedScheme>();
  Give(surface, 0);
  Give(linework, 2);
  PassQuietSecond();
  Rounds(12);
  EXPECT_EQ(9u, m_published.m_vecEntries.size());
  for (const auto& entry : m_published.m_vecEntries) EXPECT_EQ(linework->GetId(), entry->m_nSchemeId);
  // The origin is the corner of (0, 0), 50 m west and south of its centre. With heading 0 the
  // nearest tiles ahead, (0, 1) and (-1, 1), lie 18 degrees off and get priority 1, so only the
  // centre tile has 0.
  EXPECT_EQ("(0,0)[0]", m_published.Names()[0]);

  // A position of another kind is no position.
  m_published.Clear();
  // Channel 2 already has its nine tiles around the origin and channel 0 has none, so a position
  // that was accepted would show up as new loads around (1, 1).
  PutPosition(150, 150, 0, 2);
  Rounds(3);
  EXPECT_TRUE(m_published.m_vecEntries.empty());
}

// Rounds 1 and 2 use up the two sharing violations. Round 3 opens the container and meets the
// first refusal, round 4 the second, and round 5 publishes the first load. Throughout, the scheme
// is kept and the nine tiles stay marked to load.
TEST_F(PagingManagerTest, SharingViolationsAreRetriedAndBackPressureWaits) {
  const auto scheme = std::make_shared<CScriptedScheme>();
  scheme->m_openCodes = {eStorageShareViolation, eStorageShareViolation};
  scheme->m_nRefusals = 2;
  PutPosition(150, 150);
  Give(scheme, 0);
  PassQuietSecond();
  Rounds(2);
  EXPECT_TRUE(m_published.m_vecEntries.empty());
  EXPECT_EQ(9, m_pManager->GetChannel(0).GetLoadCount()) << "the page map is unchanged";
  EXPECT_TRUE(m_published.m_vecEvents.empty()) << "a sharing violation is no failure";
  Rounds(2);  // opened, but the scheme cannot make the entry yet
  EXPECT_TRUE(m_published.m_vecEntries.empty());
  EXPECT_EQ(CPagingManager::kBusyWaitMs, Rounds(1));
  EXPECT_EQ(1u, m_published.m_vecEntries.size());
  EXPECT_TRUE(m_pManager->GetChannel(0).HasScheme());
}

// A failure drops the scheme whether or not it is reported. With the root folder gone the event is
// withheld, except for running out of memory, code 5, which is reported either way. All cases run
// on one manager, so each also shows that the channel takes a new scheme after a failure.
TEST_F(PagingManagerTest, FailuresReportEvent62AndDropTheScheme) {
  struct Case {
    const char* name;
    int openCode;
    uint32_t loadResult;
    bool rootExists;
    bool reported;
    uint32_t code;
  };
  const Case cases[] = {
      {"container not found", eStorageNotFound, 0, true, true, 1},
      {"other open failure", eStorageFailed, 0, true, true, 3},
      {"open failure with the card gone", eStorageFailed, 0, false, false, 3},
      {"out of memory", eStorageOutOfMemory, 0, false, true, 5},
      {"bad tile", eStorageOpened, 4, true, true, 4},
      {"bad tile with the card gone", eStorageOpened, 4, false, false, 4},
      {"tile out of memory", eStorageOpened, 5, false, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_published.Clear();
    const auto scheme = std::make_shared<CScriptedScheme>();
    scheme->m_openCodes = {c.openCode};
    // The first load succeeds and the second carries the failure. One entry has therefore gone out
    // when the scheme is dropped, and the failed entry itself is not published; if the opening
    // fails, none goes out.
    scheme->m_loadResults = {0, c.loadResult};
    m_bRootExists = c.rootExists;
    PutPosition(150, 150);
    Give(scheme, 1);
    PassQuietSecond();
    Rounds(3);
    EXPECT_FALSE(m_pManager->GetChannel(1).HasScheme());
    EXPECT_FALSE(scheme->IsStorageOpen());
    EXPECT_FALSE(m_pManager->HasPendingLoads());
    // The parameter holds the code in the upper 16 bits and the channel in the lower: code 4 on
    // channel 1 gives 4 * 65536 + 1 = 262145.
    if (c.reported)
      EXPECT_EQ((std::vector<std::pair<int, unsigned>>{{62, c.code * 65536 + 1}}), m_published.m_vecEvents);
    else
      EXPECT_TRUE(m_published.m_vecEvents.empty());
    EXPECT_EQ(c.openCode == eStorageOpened ? 1u : 0u, m_published.m_vecEntries.size());
  }
}

// The schemes are dropped inside ProcessMessage, without a round. The event of the card door comes
// first and must leave them in place, since the message type covers more than the removal.
TEST_F(PagingManagerTest, RemovingTheCardDropsEveryScheme) {
  for (DWORD channel = 0; channel < 3; ++channel) Give(std::make_shared<CScriptedScheme>(), channel);
  m_pManager->ProcessMessage(
      std::make_shared<const CRemovableStorageDeviceEvent>(CRemovableStorageDeviceEvent::kCardDoorOpened));
  EXPECT_TRUE(m_pManager->GetChannel(1).HasScheme()) << "only the removal counts";
  m_pManager->ProcessMessage(
      std::make_shared<const CRemovableStorageDeviceEvent>(CRemovableStorageDeviceEvent::kCardRemoved));
  for (DWORD channel = 0; channel < 3; ++channel) EXPECT_FALSE(m_pManager->GetChannel(channel).HasScheme());
  EXPECT_FALSE(m_pManager->IsSomeChannelReady());
}

// The boundary does not depend on a position, only on an active channel and the quiet time. One
// attempt settles it: a missing stream leaves a trace line and is not tried again in the later
// rounds.
TEST_F(PagingManagerTest, TheBoundaryGoesOutOnceAndAMissingOneNotAtAll) {
  const auto scheme = std::make_shared<CScriptedScheme>(false, true);
  Give(scheme, 0);
  PassQuietSecond();
  Rounds(3);  // no position: channel 0 pages nothing, but its boundary goes out
  EXPECT_EQ(1u, m_published.m_vecStreams.size());
  EXPECT_EQ(std::vector<uint16_t>{0}, scheme->m_vecBoundarySurfaces);

  const auto without = std::make_shared<CScriptedScheme>(false, true);
  without->m_bBoundaryStreamExists = false;
  // Channel 0 keeps its first scheme during the second half, so clearing the record also lets the
  // test notice a boundary that is sent twice.
  m_published.Clear();
  CTraceCapture trace;
  Give(without, 1);
  PassQuietSecond();
  Rounds(3);
  EXPECT_TRUE(m_published.m_vecStreams.empty());
  EXPECT_EQ(1u, without->m_vecBoundarySurfaces.size());
  EXPECT_TRUE(trace.Contains("PagingEngine: no boundary linework for surface 0 of channel 1"));
}

TEST_F(PagingManagerTest, TogglingSideSlopeUnloadsEverythingAndPagesTheOtherSurface) {
  // Surface 0 is paired with 7 in the second entry. The first entry, with 3 and 4, does not
  // concern the channel and must be passed over.
  m_pSurfaces = std::make_shared<const CReferenceSurfaceList>(
      std::vector<CReferenceSurfaceEntry>{{"Other", 0, 3, 4}, {"Finished", 0.1, 0, 7}});
  const auto scheme = std::make_shared<CScriptedScheme>(true, true);
  PutPosition(150, 150);
  Give(scheme, 0);
  PassQuietSecond();
  Rounds(12);
  ASSERT_EQ(9u, m_published.m_vecEntries.size());
  // A container that stays open: the batch is still announced once, not every round.
  EXPECT_EQ((std::vector<std::pair<int, unsigned>>{{61, 0}}), m_published.m_vecEvents);
  m_published.Clear();

  const auto surfaceChange = [] {
    return std::make_shared<const CConfigurationChangeMessage>(
        CConfigurationChangeMessage{static_cast<EConfigurationChange>(3), 0});
  };
  // The message only prompts the manager to compare the setting with the surface in use; with side
  // slope still off, surface 0 remains and nothing is unloaded.
  m_pManager->ProcessMessage(surfaceChange());
  EXPECT_TRUE(m_published.m_vecEntries.empty()) << "the setting did not change";

  m_bSideSlope = true;
  m_pManager->ProcessMessage(std::make_shared<const CConfigurationChangeMessage>(
      CConfigurationChangeMessage{static_cast<EConfigurationChange>(2), 0}));
  EXPECT_TRUE(m_published.m_vecEntries.empty()) << "another change is not a surface switch";
  m_pManager->ProcessMessage(surfaceChange());
  // The unload-all goes out during ProcessMessage, before any load of the new surface, so a
  // consumer has dropped the old tiles' entries from its scheme before it is given the new ones.
  ASSERT_EQ(1u, m_published.m_vecEntries.size());
  EXPECT_EQ(ePagedEntryUnloadAll, m_published.m_vecEntries[0]->m_eAction);
  EXPECT_EQ("Unload all", m_published.m_vecEntries[0]->m_strName);
  EXPECT_EQ(7, m_pManager->GetChannel(0).GetSurfaceNumber());
  Rounds(12);
  ASSERT_EQ(10u, m_published.m_vecEntries.size());
  // Starts at 1 because entry 0 is the unload-all, whose key is a default one and names no
  // surface.
  for (size_t i = 1; i < 10; ++i) EXPECT_EQ(7, m_published.m_vecEntries[i]->m_key.id);
  EXPECT_EQ((std::vector<uint16_t>{0, 7}), scheme->m_vecBoundarySurfaces);
  EXPECT_EQ(1u, m_published.m_vecStreams.size()) << "the new surface's boundary";
}

}  // namespace

// Needs no scheme, because UpdateWanted works on the page map alone. Tiles are matched without
// their priority; by the full key, tile 2 would stand in the map twice or be replaced.
TEST(PagingChannelTest, WantedPagesMatchWhateverTheirPriorityAndUnwantedLoadsAreDropped) {
  const SPagingManagerSources sources;
  CPagingChannel channel(1, sources);
  auto key = [](int16_t x, uint8_t priority) {
    CPageKey k;
    k.x = x;
    k.kind = ePageSurfaceTile;
    k.priority = priority;
    return k;
  };
  channel.UpdateWanted({key(1, 0), key(2, 5)});
  EXPECT_EQ(2, channel.GetLoadCount());
  // Tile 1 is no longer wanted before it was loaded; tile 2 comes again with another priority.
  channel.UpdateWanted({key(2, 9), key(3, 1)});
  EXPECT_EQ(2, channel.GetLoadCount());
  EXPECT_EQ(0, channel.GetUnloadCount());
  std::vector<std::pair<int16_t, uint8_t>> pages;
  for (const auto& [page, state] : channel.GetPageMap()) {
    EXPECT_EQ(CPagingChannel::eToLoad, state);
    pages.emplace_back(page.x, page.priority);
  }
  // Tile 2 keeps the priority 5 it was queued with instead of taking 9, and tile 3 with priority 1
  // comes before it.
  EXPECT_EQ((std::vector<std::pair<int16_t, uint8_t>>{{3, 1}, {2, 5}}), pages);
}
