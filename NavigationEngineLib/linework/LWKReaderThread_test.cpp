/*
 * Drives the linework reader with small containers that the tests build in memory and write below
 * a temporary root. The usual path is to open a container as a paging scheme, record that scheme
 * as current for its channel, collect the wanted keys, turn them into load entries and feed those
 * to the reader. Results are then looked for in the output queue, the named-alignment collection,
 * the published messages and the loaded list. Most tests call the handlers and ProcessNextEntry
 * themselves; two run the real thread and step the clock. The scheme tracker and the alignment
 * collection outlive a test, so the fixture resets both.
 */
#include "NavigationEngineLib/linework/LWKReaderThread.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <vector>

#include "NavigationEngineLib/linework/LineworkEntities.h"
#include "NavigationEngineLib/linework/LineworkPagingScheme.h"
#include "NavigationEngineLib/linework/NamedAlignmentCollection.h"
#include "NavigationEngineLib/paging/PagingManager.h"
#include "NavigationEngineLib/paging/PagingSchemeMessage.h"
#include "NavigationEngineLib/paging/PagingSchemeMessageTracker.h"
#include "NavigationEngineLib/testing/LineworkBytes.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/testing/StorageCardActivities.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/TrackedNotification.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/file/testing/TempRoot.h"
#include "host/testing/Eventually.h"

namespace {

using lwk::CVertex;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
const std::atomic<bool> kNoStop{false};

// The station follows x, so V(10000, 0) has station 1.0 and V(20000, 0) has 2.0, while the
// elevation is the same for all vertices. A line drawn towards larger x therefore has rising
// stations.
CVertex V(int32_t x, int32_t y) {
  CVertex v;
  v.m_point = {x, y};
  v.m_nElevation = 15000;
  v.m_dStation = x / 10000.0;
  return v;
}

// A tile's linework: `count` lines starting at x.
std::vector<uint8_t> Tile(int count, int32_t x, uint8_t flags = 0) {
  lwk::CStream s(5, 1000, 2000);
  // Lines are 500 long at a pitch of 1000, so they never touch: a count of 3 from x = 0 gives 0 to
  // 500, 1000 to 1500 and 2000 to 2500.
  for (int i = 0; i < count; ++i) s.Line(V(x + i * 1000, 0), V(x + i * 1000 + 500, 0), flags);
  return s.End().Get();
}

// The UI events and scheme messages published while it exists.
class CPublished : public CMessageTrigger {
 public:
  // Only what is published after construction is recorded, so a test creates this object before
  // the step whose messages it checks.
  CPublished() {
    SubscribeToMessage<CUIEvent>(this);
    SubscribeToMessage<CPagingSchemeMessage>(this);
  }
  // Unsubscribing in the destructor body comes before the members are destroyed, so a message
  // delivered up to that point still finds the mutex and the vectors alive.
  ~CPublished() override {
    UnsubscribeFromMessage<CUIEvent>(this);
    UnsubscribeFromMessage<CPagingSchemeMessage>(this);
  }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CUIEvent> payload) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecEvents.emplace_back(int(payload->m_Event), payload->m_Param);
  }
  void ProcessMessage(std::shared_ptr<const CPagingSchemeMessage> payload) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A message without scheme is stored with id 0, so paging dropped for channel 2 reads as {2,
    // 0}.
    m_vecSchemes.emplace_back(payload->GetChannel(), payload->GetScheme() ? payload->GetScheme()->GetId() : 0);
  }
  // The copy is made under the lock, so the caller compares it without holding up a thread that
  // publishes meanwhile.
  std::vector<std::pair<int, unsigned>> Events() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecEvents;
  }
  std::vector<std::pair<DWORD, DWORD>> Schemes() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecSchemes;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::pair<int, unsigned>> m_vecEvents;
  std::vector<std::pair<DWORD, DWORD>> m_vecSchemes;
};

class LWKReaderThreadTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    GetPagingSchemeMessageTracker();  // as start-up makes it, before any scheme message
    GetNamedAlignmentCollection().Clear();
  }
  void TearDown() override {
    // Id 0 replaces whatever a test recorded for the channels used here, 0 to 2, so no scheme
    // stays current into the next test.
    for (DWORD channel = 0; channel < 3; ++channel) GetPagingSchemeMessageTracker()->RecordScheme(channel, 0);
    GetNamedAlignmentCollection().Clear();
    CTempRootTest::TearDown();
  }

  // Grid origin (0, 0), cell 40 m; tiles (0, 0), (3, 0) and (-2, 1), the 3D linework and two
  // named alignments.
  lwk::CContainer Container(uint8_t flags = 0x01) {
    // The header declares alignments 7 and 8 with their names, and the streams added below carry
    // the same ids in their names. The flag byte decides whether the 3D stream counts: with 0 it
    // is still written but gets ignored.
    lwk::CContainer c(
        lwk::ContainerHeader(3, 0, 0, 40, flags, {{7, 0, "Main", 0xFFFF, 0, 0}, {8, 0, "Side", 0xFFFF, 0, 0}}));
    // The line counts 2, 3, 1 and 4 of the tiles and the 3D stream all differ, so the entity count
    // of a set shows which stream it was read from.
    c.Page("0X0.LWK", Tile(2, 0)).Page("3X0.LWK", Tile(3, 0)).Page("-2X1.LWK", Tile(1, 0));
    c.Page("3D-ALL.LWK", Tile(4, 0, lwk::kElevations | lwk::kStations));
    // The two polylines meet at x = 10000, station 1.0, but the second is written from station 2.0
    // down to 1.0, which gives the orienting of the chain something to reverse. The stream's 1000
    // comes back as the origin X of the alignment's integer space.
    lwk::CStream alignment(5, 1000, 2000);
    alignment.Polyline({V(0, 0), V(10000, 0)}, lwk::kStations).Polyline({V(20000, 0), V(10000, 0)}, lwk::kStations);
    c.Page("ALIGNMENT-7.LWK", alignment.End().Get()).Page("ALIGNMENT-8.LWK", Tile(1, 0, lwk::kStations));
    return c;
  }

  // Opens the container and makes its scheme the current one of the channel, without which the
  // reader would drop every entry made from it. Opening another container on the same channel
  // makes the earlier scheme stale. A test with several containers gives each its own file name,
  // so that none overwrites another. If opening fails, the tracker is left alone and null is
  // returned.
  std::shared_ptr<CLineworkPagingScheme> Open(const lwk::CContainer& c, uint32_t channel, const char* name = "d.jxl") {
    WriteHost(name, c.Flat());
    auto scheme = OpenJXLLinework(std::string("\\") + name, channel, true);
    if (scheme) GetPagingSchemeMessageTracker()->RecordScheme(channel, scheme->GetId());
    return scheme;
  }

  // The wanted keys from (x, y), in request order.
  static std::vector<CPageKey> Wanted(CLineworkPagingScheme& scheme, double x, double y) {
    // The set's ordering of the keys is the request order, with the lowest priority number first.
    // A scheme gives out its keys once, so a test that needs them again keeps the returned vector.
    std::set<CPageKey> keys;
    scheme.CollectWantedKeys(CPageKey{}, x, y, 0, keys);
    return {keys.begin(), keys.end()};
  }

  // The tests with a running thread advance this by 10 at a time, the reader's kBusyWaitMs, within
  // the condition they poll, so each retry also moves time on.
  CDrivenTickClock m_clock;
};

}  // namespace

TEST_F(LWKReaderThreadTest, TheWholeContainerIsWantedOnceNearestTilesFirst) {
  auto scheme = Open(Container(), 1);
  ASSERT_TRUE(scheme);
  // A point far outside the three tiles still counts as inside the key area, so no move of the
  // machine makes the wanted keys out of date.
  EXPECT_TRUE(scheme->IsInsideKeyArea(CPageKey{}, 1e6, 1e6));
  std::vector<CPageKey> fixed;
  // Listing the fixed keys does not mark them as asked: the call to Wanted below still gets all
  // six.
  scheme->CollectFixedKeys(0, 0, fixed);
  EXPECT_EQ(fixed.size(), 6u);  // three tiles, the 3D linework, two alignments

  const std::vector<CPageKey> keys = Wanted(*scheme, 0, 20);
  ASSERT_EQ(keys.size(), 6u);
  // Priorities: 3D 0, alignments 1, tile (0, 0) centre (20, 20): 20 / 10 = 2; tile (3, 0) centre
  // (140, 20): 14; tile (-2, 1) centre (-60, 60): 72.1 / 10 = 7.
  const struct {
    // Keys of equal priority need a fixed order too: alignments 7 and 8 both have priority 1 and
    // come by id.
    uint8_t kind;
    int16_t x, y;
    uint16_t id;
    uint8_t priority;
  } expected[] = {{ePage3DLinework, 0, 0, 0, 0},   {ePageAlignment, 0, 0, 7, 1},     {ePageAlignment, 0, 0, 8, 1},
                  {ePageLineworkTile, 0, 0, 0, 2}, {ePageLineworkTile, -2, 1, 0, 7}, {ePageLineworkTile, 3, 0, 0, 14}};
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(keys[i].kind, expected[i].kind);
    EXPECT_EQ(keys[i].x, expected[i].x);
    EXPECT_EQ(keys[i].y, expected[i].y);
    EXPECT_EQ(keys[i].id, expected[i].id);
    EXPECT_EQ(keys[i].priority, expected[i].priority);
  }
  // Asked once: moving on adds nothing, so nothing is ever unloaded for the move.
  EXPECT_TRUE(Wanted(*scheme, 5000, 5000).empty());
  // The vector still holds the six keys of the first call, so finding it empty also shows that old
  // contents are not kept.
  scheme->CollectFixedKeys(0, 0, fixed);
  EXPECT_TRUE(fixed.empty());

  // A tile more than 2550 m away gets 255.
  auto far = Open(Container(), 1, "far.jxl");
  // From (4000, 20) the centre of tile (0, 0) is 3980 m away, which gives 398. The priority is a
  // uint8_t, where 398 would wrap to 142 and put the tile ahead of nearer ones, hence the cap at
  // 255.
  EXPECT_EQ(Wanted(*far, 4000, 20).back().priority, 255);
}

TEST_F(LWKReaderThreadTest, ChannelTwoAsksThe3DLineworkAsATileAndNoAlignmentsAndA2DContainerHasNo3D) {
  auto scheme = Open(Container(), 2);
  ASSERT_TRUE(scheme);
  const std::vector<CPageKey> keys = Wanted(*scheme, 0, 20);
  // Four keys are the 3D linework and the three tiles. The id is what marks the first one as 3D
  // linework, since its kind is that of an ordinary tile.
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].kind, ePageLineworkTile);
  EXPECT_EQ(keys[0].priority, 0);
  EXPECT_EQ(keys[0].id, CLineworkPagingScheme::k3DLineworkTileId);
  for (const CPageKey& key : keys) EXPECT_NE(key.kind, ePageAlignment);
  // The tile key still reads the 3D linework stream, not tile (0, 0).
  auto entry = std::dynamic_pointer_cast<CLineworkPagedEntry>(scheme->CreateLoadEntry(keys[0], kNoStop, false));
  ASSERT_TRUE(entry && entry->GetStream());
  CLWKReaderThread thread(nullptr, false);
  thread.ProcessMessage(std::shared_ptr<const CPagedEntry>(entry));
  // Gives up the test's reference before the read, so the entry has to stay alive through the
  // reader's queue.
  entry.reset();
  ASSERT_TRUE(thread.ProcessNextEntry());
  auto set = thread.PopOutput();
  ASSERT_TRUE(set && set->GetStore());
  EXPECT_EQ(set->GetStore()->GetCount(), 4u);  // the 3D stream's four lines, not the tile's two
  EXPECT_EQ(set->GetDisplayKind(), 7);
  EXPECT_FALSE(set->GetStore()->IsVector());

  CTraceCapture trace;
  // This container still has its 3D stream; only the header flag is cleared. The capture is
  // created before opening, so a line written during the opening is caught as well.
  auto flat = Open(Container(0), 1, "2d.jxl");
  ASSERT_TRUE(flat);
  for (const CPageKey& key : Wanted(*flat, 0, 20)) EXPECT_NE(key.kind, ePage3DLinework);
  EXPECT_TRUE(trace.Contains("JXL file header indicates no 3D linework, ignoring possible 3D linework stream..."));
}

TEST_F(LWKReaderThreadTest, RequestedPagesAreReadAndHandedOnOnePerPass) {
  CPublished published;
  auto scheme = Open(Container(), 1);
  ASSERT_TRUE(scheme);
  CLWKReaderThread thread(nullptr, true);
  CTraceCapture trace;
  for (const CPageKey& key : Wanted(*scheme, 0, 20))
    thread.ProcessMessage(std::shared_ptr<const CPagedEntry>(scheme->CreateLoadEntry(key, kNoStop, false)));
  // An entry of channel 0 is not the thread's.
  auto other = Open(Container(), 0, "other.jxl");
  std::set<CPageKey> otherKeys;
  other->CollectWantedKeys(CPageKey{}, 0, 0, 0, otherKeys);
  thread.ProcessMessage(std::shared_ptr<const CPagedEntry>(other->CreateLoadEntry(*otherKeys.begin(), kNoStop, false)));
  EXPECT_EQ(thread.GetPendingCount(), 6u);

  CStorageCardActivities activities;
  int passes = 0;
  while (thread.ProcessNextEntry()) ++passes;
  // Six passes leave only four sets in the output queue, because the two alignments go to the
  // collection instead. The sets come out in the order their entries were queued.
  EXPECT_EQ(passes, 6);
  EXPECT_TRUE(activities.StartedAndEnded(eCardActivityLinework)) << "each read is the card's linework reading";
  std::vector<std::pair<uint8_t, size_t>> output;
  while (auto set = thread.PopOutput()) output.emplace_back(set->GetKey().kind, set->GetStore()->GetCount());
  EXPECT_EQ(output, (std::vector<std::pair<uint8_t, size_t>>{
                        {ePage3DLinework, 4}, {ePageLineworkTile, 2}, {ePageLineworkTile, 1}, {ePageLineworkTile, 3}}));
  // Event 49 is published once, for the 3D linework, and the tiles and alignments publish none. An
  // exact comparison also rules out a failure event 62.
  EXPECT_EQ(published.Events(), (std::vector<std::pair<int, unsigned>>{{49, 0}}));
  EXPECT_TRUE(trace.Contains("LWK(3,0)[0] "));  // the verbose line of a tile

  // The alignments went to the collection, their chain oriented.
  CNamedAlignmentCollectionReadLock lock(GetNamedAlignmentCollection());
  ASSERT_EQ(lock->size(), 2u);
  const auto& main = (*lock)[0];
  EXPECT_EQ(main->GetKey().id, 7);
  EXPECT_TRUE(main->AllHaveStations());
  EXPECT_EQ(main->GetIntegerSpace().GetOriginX(), 1000);
  EXPECT_EQ(main->GetStore()->GetCount(), 2u);
  // The second polyline runs back towards the first: orienting the chain reverses it.
  std::unique_ptr<CSpatialIterator<CGraphicalEntity>> it(
      main->GetStore()->Query(CIntegerRect::FromCentre({0, 0}, 2147483647)));
  std::vector<bool> reversed;
  CGraphicalEntity* e = nullptr;
  while (it->Next(e)) reversed.push_back(e->IsReversed());
  EXPECT_EQ(reversed, (std::vector<bool>{false, true}));
}

TEST_F(LWKReaderThreadTest, StaleEntriesAndUnloadsAndTheLiveEntryLimit) {
  auto scheme = Open(Container(), 1);
  ASSERT_TRUE(scheme);
  const std::vector<CPageKey> keys = Wanted(*scheme, 0, 20);
  CLWKReaderThread thread(nullptr, false);
  // Two entries of one key queued, then the scheme is replaced: both are dropped.
  for (int i = 0; i < 2; ++i)
    thread.ProcessMessage(std::shared_ptr<const CPagedEntry>(scheme->CreateLoadEntry(keys[3], kNoStop, false)));
  // A different id is enough to make the scheme stale; no second container has to be opened for
  // it.
  GetPagingSchemeMessageTracker()->RecordScheme(1, scheme->GetId() + 1000);
  // One call drops both stale entries and returns false, so stale entries do not use up a pass
  // each.
  EXPECT_FALSE(thread.ProcessNextEntry());
  EXPECT_FALSE(thread.PopOutput());
  // Queued while stale: not even kept.
  thread.ProcessMessage(std::shared_ptr<const CPagedEntry>(scheme->CreateLoadEntry(keys[3], kNoStop, false)));
  EXPECT_EQ(thread.GetPendingCount(), 0u);

  // Recording the id again makes the scheme current once more, but the entries dropped meanwhile
  // are gone and have to be created anew.
  GetPagingSchemeMessageTracker()->RecordScheme(1, scheme->GetId());
  thread.ProcessMessage(std::shared_ptr<const CPagedEntry>(scheme->CreateUnloadEntry(keys[3])));
  ASSERT_TRUE(thread.ProcessNextEntry());
  auto notice = thread.PopOutput();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->GetStore(), nullptr);
  CPageKey unloaded = keys[3];
  unloaded.priority = 0;  // entries carry their key without its priority
  EXPECT_EQ(notice->GetKey(), unloaded);

  // A design hand-over (notification value 1) empties both queues.
  thread.ProcessMessage(std::shared_ptr<const CPagedEntry>(scheme->CreateLoadEntry(keys[3], kNoStop, false)));
  thread.ProcessMessage(std::shared_ptr<const CPagedEntry>(scheme->CreateLoadEntry(keys[4], kNoStop, false)));
  // One entry is read and the other left waiting, so both queues hold something when the
  // notification arrives.
  ASSERT_TRUE(thread.ProcessNextEntry());
  EXPECT_EQ(thread.GetPendingCount(), 1u);
  thread.ProcessMessage(std::make_shared<const CTrackedNotificationMessageData>(0, 1));
  EXPECT_EQ(thread.GetPendingCount(), 0u);
  EXPECT_FALSE(thread.PopOutput());

  // The limit counts entries that exist, so they must be held here for the count to rise. At the
  // limit an ordinary request gets null, while a forced one still gets its entry.
  std::vector<std::shared_ptr<CPagedEntry>> held;
  while (CLineworkPagedEntry::GetLiveCount() < CLineworkPagingScheme::kMaximumLiveEntries)
    held.push_back(scheme->CreateLoadEntry(keys[3], kNoStop, false));
  EXPECT_FALSE(scheme->CreateLoadEntry(keys[3], kNoStop, false));
  EXPECT_TRUE(scheme->CreateLoadEntry(keys[3], kNoStop, true));  // forced
  held.clear();
  // Zero also shows that the reader kept none of the entries it processed, dropped or emptied from
  // its queue.
  EXPECT_EQ(CLineworkPagedEntry::GetLiveCount(), 0);
}

TEST_F(LWKReaderThreadTest, AFailedReadDropsTheChannelsPagingAndTellsTheOperator) {
  lwk::CContainer c(lwk::ContainerHeader(3, 0, 0, 40, 0));
  std::vector<uint8_t> cut = Tile(2, 0);
  cut.resize(cut.size() - 2);  // no end record
  c.Page("0X0.LWK", cut).Page("1X0.LWK", lwk::CStream(5).End().Get());
  auto scheme = Open(c, 2);
  ASSERT_TRUE(scheme);
  // Tile (0, 0) has priority 2 and tile (1, 0), with its centre at (60, 20), has 6, so keys[0] is
  // the cut tile and keys[1] the empty one.
  const std::vector<CPageKey> keys = Wanted(*scheme, 0, 20);
  ASSERT_EQ(keys.size(), 2u);
  CPublished published;
  CLWKReaderThread thread(nullptr, false);
  CTraceCapture trace;
  // The empty tile is silent; the cut one fails.
  thread.ProcessMessage(std::shared_ptr<const CPagedEntry>(scheme->CreateLoadEntry(keys[1], kNoStop, false)));
  // The cut tile is queued last on purpose: its failure ends the scheme, and an entry behind it
  // would be dropped as stale without being read.
  thread.ProcessMessage(std::shared_ptr<const CPagedEntry>(scheme->CreateLoadEntry(keys[0], kNoStop, false)));
  while (thread.ProcessNextEntry()) {
  }
  EXPECT_FALSE(thread.PopOutput());
  EXPECT_TRUE(trace.Contains("LWKReaderThread: Linework file (0,0)[0] failed to load (File invalid)"));
  EXPECT_EQ(published.Schemes(), (std::vector<std::pair<DWORD, DWORD>>{{2, 0}}));
  // The parameter is 4 x 65536 + 2 = 262146: dividing by 65536 gives reason 4, a read failure, and
  // the remainder is channel 2.
  EXPECT_EQ(published.Events(), (std::vector<std::pair<int, unsigned>>{{62, 4 * 65536 + 2}}));
  EXPECT_FALSE(GetPagingSchemeMessageTracker()->IsCurrentPagingScheme(2, scheme->GetId()));

  // A load without its stream fails the same way.
  GetPagingSchemeMessageTracker()->RecordScheme(2, scheme->GetId());
  // The entry is built by hand to have no stream, and the scheme was recorded again because the
  // failure above had ended it. The trace names the entry by the text given here, (5,5)[0],
  // although its key is that of tile (0, 0).
  thread.ProcessMessage(
      std::make_shared<CLineworkPagedEntry>("(5,5)[0]", scheme->GetId(), ePagedEntryLoad, keys[0], 2, nullptr));
  thread.ProcessNextEntry();
  EXPECT_TRUE(trace.Contains("LWKReaderThread: Linework file (5,5)[0] failed to read from stream"));
  EXPECT_EQ(published.Events().size(), 2u);
}

TEST_F(LWKReaderThreadTest, FlatAndOleContainersOfTheSamePagesLoadTheSameStores) {
  if (!lwk::CContainer::HaveGsf()) GTEST_SKIP() << "gsf (libgsf-bin) is not installed";
  const lwk::CContainer c = Container();
  WriteHost("flat.jxl", c.Flat());
  ASSERT_TRUE(c.WriteOle(Host("ole.jxl")));
  std::vector<std::vector<std::pair<int, std::vector<CIntegerPoint>>>> loaded;
  for (const char* name : {"\\flat.jxl", "\\ole.jxl"}) {
    SCOPED_TRACE(name);
    auto scheme = OpenJXLLinework(name, 1, true);
    ASSERT_TRUE(scheme);
    GetPagingSchemeMessageTracker()->RecordScheme(1, scheme->GetId());
    // The name comes from the container's header, so this checks that the header was read from
    // both kinds of container.
    EXPECT_EQ(scheme->GetNames()->GetName(8), "Side");
    CLWKReaderThread thread(nullptr, false);
    for (const CPageKey& key : Wanted(*scheme, 0, 20))
      thread.ProcessMessage(std::shared_ptr<const CPagedEntry>(scheme->CreateLoadEntry(key, kNoStop, false)));
    while (thread.ProcessNextEntry()) {
    }
    std::vector<std::pair<int, std::vector<CIntegerPoint>>> entities;
    while (auto set = thread.PopOutput()) {
      // The iterator walks the store owned by the set, so the set has to outlive it, which the
      // loop variable ensures. The query spans the largest int32_t extent around the origin in
      // order to reach every entity.
      std::unique_ptr<CSpatialIterator<CGraphicalEntity>> it(
          set->GetStore()->Query(CIntegerRect::FromCentre({0, 0}, 2147483647)));
      CGraphicalEntity* e = nullptr;
      while (it->Next(e)) entities.emplace_back(set->GetKey().LowWord(), e->GetPoints());
    }
    // Ten entities are the 4 lines of the 3D stream plus 2, 1 and 3 of the tiles; the alignments
    // never reach the output queue.
    EXPECT_EQ(entities.size(), 10u);
    loaded.push_back(entities);
  }
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0], loaded[1]);
}

TEST_F(LWKReaderThreadTest, TheRunningThreadReadsWhatThePagingPublishesOnTheVirtualTick) {
  auto scheme = Open(Container(), 1);
  ASSERT_TRUE(scheme);
  auto thread = std::make_shared<CLWKReaderThread>(nullptr, false);
  ASSERT_TRUE(thread->Start());
  // Publishing waits until the thread reports itself ready, since the entries travel over the bus
  // and reach it only once it has subscribed.
  ASSERT_TRUE(
      host::testing::Eventually([&] { return WaitForSingleObject(thread->GetReadyEvent(), 0) == WAIT_OBJECT_0; }));
  for (const CPageKey& key : Wanted(*scheme, 0, 20))
    (new CMessage<CPagedEntry>(std::shared_ptr<const CPagedEntry>(scheme->CreateLoadEntry(key, kNoStop, false))))
        ->Publish();
  size_t sets = 0;
  EXPECT_TRUE(host::testing::Eventually([&] {
    m_clock.Advance(10);
    while (thread->PopOutput()) ++sets;
    return sets == 4;
  }));
  // No clock step is needed in this wait: the alignments are queued ahead of the tiles, so they
  // were read before the fourth set came out.
  EXPECT_TRUE(host::testing::Eventually([&] {
    CNamedAlignmentCollectionReadLock lock(GetNamedAlignmentCollection());
    return lock->size() == 2;
  }));
  // The thread has to end before TearDown resets the tracker and the collection that it works
  // with.
  EXPECT_TRUE(thread->Die(10000));
}

TEST_F(LWKReaderThreadTest, WithThePagingManagerEachPageIsAskedOnceNearestFirstAndMovingUnloadsNothing) {
  // The comma operator writes the file first and then yields its path. Open is not used here
  // because it would record the scheme itself, and this test leaves that to the published message.
  auto scheme = OpenJXLLinework((WriteHost("m.jxl", Container().Flat()), "\\m.jxl"), 1, true);
  ASSERT_TRUE(scheme);
  std::shared_ptr<CMachinePosition> position = std::make_shared<CMachinePosition>(0);
  position->CentrePosition = {0, 20, 0};
  SPagingManagerSources sources;
  // The lambda holds the pointer variable by reference and returns the same object on each call,
  // so changing its centre below moves the machine for the manager's following rounds.
  sources.m_position = [&](DWORD) { return std::shared_ptr<const CMachinePosition>(position); };
  sources.m_surfaces = [] { return nullptr; };
  sources.m_sideSlope = [] { return false; };
  sources.m_rootFolderExists = [] { return true; };
  CPagingManager manager(nullptr, std::move(sources));
  // The reader runs first, so that it answers the manager's notification of the scheme.
  auto thread = std::make_shared<CLWKReaderThread>(nullptr, false);
  ASSERT_TRUE(thread->Start());
  ASSERT_TRUE(
      host::testing::Eventually([&] { return WaitForSingleObject(thread->GetReadyEvent(), 0) == WAIT_OBJECT_0; }));
  // The scheme goes out on the bus (the tracker records it) and to the manager.
  const auto message = std::make_shared<const CPagingSchemeMessage>(scheme, 1);
  (new CMessage<CPagingSchemeMessage>(message))->Publish();
  manager.ProcessMessage(message);
  manager.ProcessMessage(std::make_shared<const CTrackedNotificationReplyMessage>(3, 1, 0));
  // Steps over the manager's quiet time after a new scheme, so that the rounds below can request
  // pages.
  m_clock.Advance(CPagingManager::kQuietAfterSchemeMs);

  std::vector<std::string> order;
  for (int round = 0; round < 40; ++round) {
    m_clock.Advance(10);
    manager.RunRound();
    // The jump comes after round 20 has run, so the manager first sees the new position in round
    // 21, with 19 rounds left in which an unload would show.
    if (round == 20) position->CentrePosition = {5000, 5000, 0};  // far across the grid
  }
  EXPECT_TRUE(host::testing::Eventually([&] {
    m_clock.Advance(10);
    while (auto set = thread->PopOutput()) {
      EXPECT_NE(set->GetStore(), nullptr) << "no unload notice: nothing was unloaded";
      // The 3D linework and tile (0, 0) have the same description, which is why "(0,0)[0]" is
      // expected twice.
      order.push_back(scheme->DescribeKey(set->GetKey()));
    }
    return order.size() == 4;
  }));
  // 3D linework first, then the tiles by distance from (0, 20).
  EXPECT_EQ(order, (std::vector<std::string>{"(0,0)[0]", "(0,0)[0]", "(-2,1)[0]", "(3,0)[0]"}));
  EXPECT_TRUE(host::testing::Eventually([&] {
    CNamedAlignmentCollectionReadLock lock(GetNamedAlignmentCollection());
    return lock->size() == 2;
  }));
  EXPECT_TRUE(thread->Die(10000));
}

TEST_F(LWKReaderThreadTest, TheLoadedLineworkSharesTheHandedOnSetsUntilUnloadedOrReplaced) {
  auto scheme = Open(Container(), 1);
  ASSERT_TRUE(scheme);
  const std::vector<CPageKey> keys = Wanted(*scheme, 0, 20);
  CLWKReaderThread thread(nullptr, false);
  // Queues one entry and processes until nothing is pending, so the loaded list is up to date on
  // return. The resulting set stays in the output queue until a test pops it.
  auto load = [&](CLineworkPagingScheme& from, const CPageKey& key) {
    thread.ProcessMessage(std::shared_ptr<const CPagedEntry>(from.CreateLoadEntry(key, kNoStop, false)));
    while (thread.ProcessNextEntry()) {
    }
  };
  // A multiset is needed because several tiles of one channel give the same pair.
  auto loadedKinds = [&] {
    std::multiset<std::pair<uint32_t, uint8_t>> kinds;
    for (const auto& set : *thread.GetLoadedLinework()) kinds.emplace(set->GetChannel(), set->GetKey().kind);
    return kinds;
  };
  EXPECT_TRUE(thread.GetLoadedLinework()->empty());
  for (const CPageKey& key : keys) load(*scheme, key);
  // The 3D linework and the three tiles, the very sets the plan view gets; the alignments are
  // the collection's.
  std::vector<std::shared_ptr<CPagedLineworkEntities>> handedOn;
  while (auto set = thread.PopOutput()) handedOn.push_back(set);
  const std::shared_ptr<const CPagedLineworkSets> first = thread.GetLoadedLinework();
  ASSERT_EQ(first->size(), 4u);
  // The pointers are compared, not the contents: the list shares the sets with the plan view and
  // keeps the order in which they were handed on.
  for (size_t i = 0; i < handedOn.size(); ++i) EXPECT_EQ((*first)[i], handedOn[i]);

  // A key read again keeps the set already held; an unload notice removes its key.
  load(*scheme, keys[3]);
  // keys[3] is tile (0, 0) and stands at index 1 of the list, since keys[1] and keys[2] are the
  // alignments, which the list does not hold.
  EXPECT_EQ((*thread.GetLoadedLinework())[1], handedOn[1]);
  EXPECT_EQ(thread.GetLoadedLinework()->size(), 4u);
  thread.ProcessMessage(std::shared_ptr<const CPagedEntry>(scheme->CreateUnloadEntry(keys[3])));
  thread.ProcessNextEntry();
  EXPECT_EQ(loadedKinds(), (std::multiset<std::pair<uint32_t, uint8_t>>{
                               {1, ePage3DLinework}, {1, ePageLineworkTile}, {1, ePageLineworkTile}}));

  // Site-wide linework in channel 2; then channel 1's design is replaced and its notification
  // arrives: only channel 2 stays, and a list taken before the change is left as it was.
  auto site = Open(Container(), 2, "site.jxl");
  ASSERT_TRUE(site);
  // Index 1 is tile (0, 0); index 0 would be the 3D linework, which channel 2 asks for ahead of
  // the tiles.
  load(*site, Wanted(*site, 0, 20)[1]);
  // The output queue must be emptied here: the notification below also removes from the loaded
  // list each set still waiting there, and the channel 2 tile would go with them.
  while (thread.PopOutput()) {
  }
  const std::shared_ptr<const CPagedLineworkSets> before = thread.GetLoadedLinework();
  EXPECT_EQ(before->size(), 4u);
  auto next = Open(Container(), 1, "next.jxl");
  ASSERT_TRUE(next);
  // Opening the next container made channel 1's old scheme stale; handling this notification is
  // what takes its three sets out of the list.
  thread.ProcessMessage(std::make_shared<const CTrackedNotificationMessageData>(0, 1));
  EXPECT_EQ(loadedKinds(), (std::multiset<std::pair<uint32_t, uint8_t>>{{2, ePageLineworkTile}}));
  EXPECT_EQ(before->size(), 4u);
  // The new design's sets join; a set still queued when the notification empties the output
  // queue leaves the loaded linework too, as the plan view never gets it.
  load(*next, Wanted(*next, 0, 20)[0]);
  // Two sets are the channel 2 tile and the new design's 3D linework. The latter is deliberately
  // not popped, so the next notification finds it in the output queue.
  EXPECT_EQ(thread.GetLoadedLinework()->size(), 2u);
  thread.ProcessMessage(std::make_shared<const CTrackedNotificationMessageData>(0, 1));
  EXPECT_EQ(loadedKinds(), (std::multiset<std::pair<uint32_t, uint8_t>>{{2, ePageLineworkTile}}));
}
