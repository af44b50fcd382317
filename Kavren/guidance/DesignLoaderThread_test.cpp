/*
 * Drives the design loader against card files written under a temporary root and judges it by the
 * messages it publishes. The fixture hands requests, replies and events straight to
 * ProcessMessage, so in most tests the work is finished when the call returns; one test runs a
 * loader on its own module thread under a driven clock. A request with a handshake loads only
 * after Reply(0) and then Reply(1). Recorders in the fixture gather the published messages, and
 * the paving keys, reached through GetPavingKeys(), carry the current design and the offsets
 * between loader and tests.
 */
#include "Kavren/guidance/DesignLoaderThread.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kavren/guidance/EntityStoreMessageOperations.h"
#include "Kavren/guidance/GuidanceLineViewPoints.h"
#include "Kavren/guidance/testing/PavingDesigns.h"
#include "Kavren/messages/GraphicalEntityStoreMessage.h"
#include "Kavren/messages/LoadDesignMessage.h"
#include "Kavren/messages/NavigationEngineMessage.h"
#include "Kavren/messages/PlanViewMapIntegerSpace.h"
#include "Kavren/messages/StartPosition.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/engines/ZJWNavigationEngine.h"
#include "NavigationEngineLib/entities/GraphicalEntity.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "NavigationEngineLib/paging/PagingSchemeMessage.h"
#include "NavigationEngineLib/testing/NoPagesScheme.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/ModuleLists.h"
#include "SharedLib/threads/TrackedNotification.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/file/testing/TempRoot.h"
#include "host/testing/Eventually.h"
#include "settings/AppSettings.h"

namespace kavren {
namespace {

using testing::LineworkDesign;
using testing::MasterAlignmentStream;
using testing::PagedDesign;
using testing::PolylineStream;

// An engine whose paging storage never opens: the scheme names a file that is not there.
class CStoragelessEngine : public CZJWNavigationEngine {
 public:
  // Only the paging scheme is replaced; the rest is the real paged surface engine. A good design
  // therefore gets as far as opening its page storage and ends in load status 8.
  std::shared_ptr<CPagingSchemeMessage> CreatePagingSchemeMessage() override {
    return std::make_shared<CPagingSchemeMessage>(std::make_shared<CNoPagesScheme>(), 0);
  }
};

// The recorders are members, so they exist before SetUp makes the loader and still exist when
// TearDown destroys it.
class DesignLoaderTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    // The keys are declared before the loader is made, because both the loader and the tests work
    // on them.
    m_pStore = std::make_unique<store::CAppSettings>();
    DeclareKeys(*m_pStore);
    // The start event can be null because this loader's thread is never started; the tests call it
    // directly.
    m_pLoader = std::make_unique<CDesignLoaderThread>(nullptr, Sources());
  }
  // Takes things down in the reverse order of SetUp: the loader goes before the keys it uses, and
  // the keys are released while their store still exists.
  void TearDown() override {
    m_pLoader.reset();
    ReleasePavingKeys(*m_pStore);
    m_pStore.reset();
    CTempRootTest::TearDown();
  }
  // The sources capture the fixture and read its members when they are called. A test can thus
  // change m_pLatestLine or m_bStoragelessEngine after the loader was made, and a loader must not
  // call them once the fixture is gone.
  SDesignLoaderSources Sources() {
    SDesignLoaderSources sources;
    sources.m_dataRoot = [] { return std::string("\\Data"); };
    sources.m_latestGuidableLine = [this] { return m_pLatestLine; };
    // The return type is spelled out because the two returns make pointers to different engine
    // classes, which a lambda could not deduce to one type.
    sources.m_createEngine = [this]() -> std::shared_ptr<CNavigationEngine> {
      if (m_bStoragelessEngine) return std::make_shared<CStoragelessEngine>();
      return std::make_shared<CZJWNavigationEngine>();
    };
    return sources;
  }

  // The road folder: the paged design, two linework files beside it (the first holding the
  // flagged master alignment) and an avoidance file in capitals that is never read.
  void WriteRoadFolder() {
    WriteHost("Data/Road/road.JXD", PagedDesign());
    // The lines lie well apart so that distances tell them from each other: the master at y = 50
    // m, the other alignment at y = 80 m and the tile line at y = 20 m.
    WriteHost("Data/Road/kerbs.jxl",
              LineworkDesign({{1, 1, "Master"}, {2, 0, "Other"}},
                             {{"ALIGNMENT-1.LWK", MasterAlignmentStream()},
                              {"ALIGNMENT-2.LWK", PolylineStream({{10, 80, 0, 100}, {190, 80, 180, 100}})},
                              {"0X0.LWK", PolylineStream({{20, 20, 0, 100}, {40, 20, 20, 100}})}}));
    WriteHost("Data/Road/marks.JXL", LineworkDesign({}, {{"0X0.LWK", PolylineStream({{5, 5, 0, 0}, {6, 6, 1, 0}})}}));
    // If the avoidance ending were compared with letter case, this line would be read too and the
    // main store would count 4 entities instead of 3.
    WriteHost("Data/Road/pipes.AVOID.JXL",
              LineworkDesign({}, {{"0X0.LWK", PolylineStream({{0, 0, 0, 0}, {1, 1, 0, 0}})}}));
  }

  // Runs on the caller's thread. With eWithoutHandshake the load is complete on return; with the
  // other flags used here only notification 0 has gone out by then.
  void Request(const std::string& path, int32_t flag, int32_t kind) {
    m_pLoader->ProcessMessage(std::make_shared<const CLoadDesignMessage>(path, flag, kind));
  }
  // Gives the loader the outcome of a tracked notification by hand, by default that every
  // subscriber replied.
  void Reply(LONG notification, LONG status = CTrackedNotificationReplyMessage::kAllReplied) {
    m_pLoader->ProcessMessage(std::make_shared<const CTrackedNotificationReplyMessage>(notification, 0, status));
  }
  // The configuration changes as (code, parameter) pairs in the order of publishing, so a
  // comparison also checks the order.
  std::vector<std::pair<unsigned, unsigned>> Changes() const { return EventsAndParams(m_changes); }
  // The configuration change 6 parameters published.
  std::vector<unsigned> LoadStatuses() const {
    std::vector<unsigned> statuses;
    for (const auto& [code, parameter] : Changes())
      if (code == 6) statuses.push_back(parameter);
    return statuses;
  }
  // The path the loader keeps as the current design; it is empty after an unload and after a
  // failed load.
  std::string CurrentDesign() const { return GetPavingKeys().CurrentDesign.GetValue(); }

  std::unique_ptr<store::CAppSettings> m_pStore;
  std::unique_ptr<CDesignLoaderThread> m_pLoader;
  // Null until a test sets it; the loader gets it through its source.
  std::shared_ptr<const CGuidableLine> m_pLatestLine;
  // Read each time an engine is made, so it can differ from one load to the next.
  bool m_bStoragelessEngine = false;
  // This recorder is also a subscriber that owes each notification an answer, which is why tests
  // call Reply on the recorded message.
  CPublishedMessages<CTrackedNotificationMessageData> m_notifications;
  CPublishedMessages<CGuidableLine> m_lines;
  CPublishedMessages<CGraphicalEntityStoreMessage> m_stores;
  CPublishedMessages<CNavigationEngineMessage> m_engines;
  CPublishedMessages<CConfigurationChangeMessage> m_changes;
  CPublishedMessages<CStartPosition> m_starts;
  CPublishedMessages<CPlanViewMapIntegerSpace> m_spaces;
};

TEST_F(DesignLoaderTest, ListsLineworkFilesButNotAvoidanceFiles) {
  WriteRoadFolder();
  // The paged design drops out by its extension and the avoidance file by its ending. The names
  // come back in their own letter case.
  EXPECT_EQ(ListLineworkFiles("\\Data\\Road"),
            (std::vector<std::string>{"\\Data\\Road\\kerbs.jxl", "\\Data\\Road\\marks.JXL"}));
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(ListLineworkFiles("\\Data\\Nothing").empty());
  // Mixed case is an avoidance file too; a name ending in "avoid.jxl" without the dot is not.
  WriteHost("Data/Mixed/a.Avoid.Jxl");
  WriteHost("Data/Mixed/xavoid.jxl");
  EXPECT_EQ(ListLineworkFiles("\\Data\\Mixed"), std::vector<std::string>{"\\Data\\Mixed\\xavoid.jxl"});
}

// Both halves send the same empty-path request and differ only in the flag, so a difference in the
// outcome comes from the flag alone.
TEST_F(DesignLoaderTest, OnlyTheOperatorsChoiceResetsTheLineMethodAndEveryOffset) {
  // Every value is non-zero, so a reset to zero shows.
  auto setOffsets = [] {
    GetPavingKeys().HorzOffset.SetValue(0.5, nullptr);
    GetPavingKeys().VertOffset.SetValue(0.1, nullptr);
    GetPavingKeys().SlopeOffset.SetValue(0.01, nullptr);
    GetPavingKeys().PitchOffset.SetValue(0.02, nullptr);
    GetPavingKeys().SelectLineMethod.SetValue(static_cast<ESelectLineMethod>(1), nullptr);
  };
  setOffsets();
  // An empty path asks for an unload. It goes through both notifications like a load and ends in
  // status 1.
  Request("", CLoadDesignMessage::eStartupReload, 0);
  m_notifications.Last()->Reply(&m_notifications);
  Reply(0);
  m_notifications.Last()->Reply(&m_notifications);
  Reply(1);
  EXPECT_EQ(Changes(), (std::vector<std::pair<unsigned, unsigned>>{{6, 1}}));
  EXPECT_EQ(GetPavingKeys().PitchOffset.GetValue(), 0.02) << "a start-up reload keeps the offsets";

  m_changes.Clear();
  // The offsets are not set again: those the start-up reload kept are what this request has to
  // reset.
  Request("", CLoadDesignMessage::eOperatorChoice, 0);
  m_notifications.Last()->Reply(&m_notifications);
  Reply(0);
  m_notifications.Last()->Reply(&m_notifications);
  Reply(1);
  // Changes 2 and 18 come only with the operator's choice, and before change 6, which closes the
  // load.
  EXPECT_EQ(Changes(), (std::vector<std::pair<unsigned, unsigned>>{{2, 0}, {18, 0}, {6, 1}}));
  EXPECT_EQ(GetPavingKeys().HorzOffset.GetValue(), 0.0);
  EXPECT_EQ(GetPavingKeys().VertOffset.GetValue(), 0.0);
  EXPECT_EQ(GetPavingKeys().SlopeOffset.GetValue(), 0.0);
  EXPECT_EQ(GetPavingKeys().PitchOffset.GetValue(), 0.0);
  EXPECT_EQ(static_cast<int>(GetPavingKeys().SelectLineMethod.GetValue()), 0);
}

TEST_F(DesignLoaderTest, HandshakeThenPagedDesignWithItsLineworkAndMasterAlignment) {
  WriteRoadFolder();
  GetPavingKeys().HorzOffset.SetValue(0.25, nullptr);
  Request("\\Data\\Road\\road.JXD", CLoadDesignMessage::eOperatorChoice, 6);
  ASSERT_EQ(m_notifications.Count(), 1u);
  EXPECT_EQ(m_notifications.Last()->GetKind(), 0);
  m_notifications.Last()->Reply(&m_notifications);
  // A second request while the first waits for its answers is dropped.
  Request("\\Data\\Road\\other.JXD", CLoadDesignMessage::eOperatorChoice, 6);
  EXPECT_EQ(m_notifications.Count(), 1u);

  // A time-out answers as a reply does.
  Reply(0, CTrackedNotificationReplyMessage::kTimedOut);
  // The four lines leave after the first answer and before the second notification, and the list
  // checks their order as well as their kinds.
  EXPECT_EQ(m_lines.Collect([](const CGuidableLine& l) { return l.GetLineKind(); }),
            (std::vector<int32_t>{0, 3, 1, 2}));
  ASSERT_EQ(m_notifications.Count(), 2u);
  EXPECT_EQ(m_notifications.Last()->GetKind(), 1);
  m_notifications.Last()->Reply(&m_notifications);
  EXPECT_TRUE(m_pLoader->IsLoadPending());
  EXPECT_TRUE(m_stores.All().empty()) << "nothing loads before the second answer";

  Reply(1);
  EXPECT_FALSE(m_pLoader->IsLoadPending());
  // The path is that of the first request, so the dropped one left nothing behind.
  EXPECT_EQ(CurrentDesign(), "\\Data\\Road\\road.JXD");
  EXPECT_EQ(GetPavingKeys().HorzOffset.GetValue(), 0.0) << "the operator's choice resets the offsets";
  EXPECT_EQ(Changes(), (std::vector<std::pair<unsigned, unsigned>>{{2, 0}, {18, 0}, {6, 0}}));

  // A line of kind 2 was already published after the first answer, so the kind alone proves
  // little; that it is no placeholder and has elements shows it came from the design.
  const auto master = m_lines.Last();
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(master->GetLineKind(), 2);
  EXPECT_FALSE(master->IsPlaceholder());
  EXPECT_GT(master->GetElementCount(), 0);

  // The paged design and the linework beside it leave in one message, not in one per file.
  ASSERT_EQ(m_stores.Count(), 1u);
  const auto store = m_stores.Last();
  EXPECT_EQ(store->m_nKind, 0);
  ASSERT_NE(store->m_pMainStore, nullptr);
  // The boundary, the tile of kerbs.jxl and the tile of marks.JXL; not the avoidance file.
  EXPECT_EQ(store->m_pMainStore->GetCount(), 3u);
  EXPECT_EQ(store->m_listAlignmentStores.size(), 2u) << "both named alignments, newest first";
  ASSERT_NE(store->m_pNamedAlignments, nullptr);

  // What the views ask of it: the entities nearest a point, its extent.
  const CIntegerSpace space = m_spaces.Last()->m_space;
  // Integer coordinates mean something only within one space, so the points are converted with the
  // space published last.
  auto at = [&space](double x, double y) {
    return space.WorldToInteger(testing::kPlaneOriginE + x, testing::kPlaneOriginN + y);
  };
  // Beside the master alignment (y = 50 m) and beside the other one (y = 80 m).
  const CNearestEntities nearMaster = FindNearestEntities(*store, at(50, 52), true);
  ASSERT_NE(nearMaster.m_pList, nullptr);
  // The point is 2 m from the line at y = 50 m, and one metre is 10000 integer units, hence 20000.
  EXPECT_NEAR(nearMaster.m_dDistance, 20000, 1);
  // At y = 79 m the other alignment is 1 m away and the master 29 m, so a different entity must
  // win.
  const CNearestEntities other = FindNearestEntities(*store, at(50, 79), true);
  ASSERT_NE(other.m_pList, nullptr);
  EXPECT_NE(other.m_pList->GetMembers().front(), nearMaster.m_pList->GetMembers().front());
  // Beside the tile line of kerbs.jxl (y = 20 m) the main store is nearer, if it is asked.
  EXPECT_NEAR(FindNearestEntities(*store, at(30, 21), true).m_dDistance, 290000, 1);
  // The same point with the main store included finds the tile line: 21 - 20 = 1 m, or 10000
  // units.
  const CNearestEntities main = FindNearestEntities(*store, at(30, 21), false);
  ASSERT_NE(main.m_pList, nullptr);
  EXPECT_NEAR(main.m_dDistance, 10000, 1);
  const CIntegerRect extent = GetEntityStoresExtent(*store);
  EXPECT_FALSE(extent.empty);

  ASSERT_EQ(m_engines.Count(), 1u);
  const auto engine = m_engines.Last();
  EXPECT_FALSE(engine->m_bDesignUnloaded);
  ASSERT_NE(engine->m_pEngine, nullptr);
  EXPECT_TRUE(engine->m_pEngine->m_bLoaded);
  EXPECT_EQ(m_starts.Count(), 1u);
  ASSERT_GE(m_spaces.Count(), 1u);
  // Everything loaded lies in the space published last.
  EXPECT_TRUE(m_spaces.Last()->m_space.ContainsWorldPoint(testing::kPlaneOriginE + 200, testing::kPlaneOriginN + 200));
}

TEST_F(DesignLoaderTest, OnItsThreadTheHandshakeWaitsOutSilentSubscribers) {
  WriteRoadFolder();
  // Made before the loader's thread starts, so that the time-outs run on this clock and pass only
  // through Advance.
  CDrivenTickClock clock;
  CModuleLists lists;
  auto loader = std::make_shared<CDesignLoaderThread>(lists.GetStartEvent(), Sources());
  lists.AddModule(loader, CModuleLists::kNormalModules);
  lists.StartAllThreads();
  EXPECT_EQ(loader->GetThreadName(), "DesignLoaderThread");
  (new CMessage<CLoadDesignMessage>(
       std::make_shared<const CLoadDesignMessage>("\\Data\\Road\\road.JXD", CLoadDesignMessage::eOperatorChoice, 6)))
      ->Publish();
  // The recorder of the notifications is a subscriber that never answers.
  ASSERT_NE(m_notifications.WaitFor(1), nullptr);
  // One millisecond short of the 5000 ms time-out nothing more may come; the next Advance(1)
  // completes it.
  clock.Advance(4999);
  EXPECT_EQ(m_notifications.WaitFor(2, std::chrono::seconds(0)), nullptr);
  clock.Advance(1);
  const auto second = m_notifications.WaitFor(2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetKind(), 1);
  // The second notification has a full time-out of its own, counted from when it was sent.
  clock.Advance(5000);
  // The load runs on the module thread, so the status is polled for instead of read at once.
  EXPECT_TRUE(host::testing::Eventually([this] { return LoadStatuses() == std::vector<unsigned>{0}; }));
  // The loader is deleted while the clock, the sources and the folder it works with still exist.
  lists.DeleteModules(CModuleLists::kNormalModules);
}

TEST_F(DesignLoaderTest, WithoutHandshakeAndUnloads) {
  WriteRoadFolder();
  Request("\\Data\\Road\\road.JXD", CLoadDesignMessage::eWithoutHandshake, 6);
  // Without the handshake no subscriber is asked, and the load has already ended inside Request.
  EXPECT_EQ(m_notifications.Count(), 0u);
  EXPECT_EQ(LoadStatuses(), std::vector<unsigned>{0});
  EXPECT_EQ(Changes().size(), 1u) << "only the operator's choice resets the offsets";

  m_stores.Clear();
  m_engines.Clear();
  // The empty path alone makes this an unload; kind 6 does not matter. The changes were not
  // cleared, so both statuses are listed below.
  Request("", CLoadDesignMessage::eWithoutHandshake, 6);
  EXPECT_EQ(LoadStatuses(), (std::vector<unsigned>{0, 1}));
  ASSERT_EQ(m_stores.Count(), 1u);
  EXPECT_EQ(m_stores.Last()->m_nKind, 0);
  EXPECT_EQ(m_stores.Last()->m_pMainStore, nullptr);
  ASSERT_EQ(m_engines.Count(), 1u);
  EXPECT_TRUE(m_engines.Last()->m_bDesignUnloaded);
  EXPECT_EQ(m_engines.Last()->m_pEngine, nullptr);
  EXPECT_EQ(CurrentDesign(), "");
}

TEST_F(DesignLoaderTest, FailedLoadsReportTheirStatusAndTakeThePreviousDesignAway) {
  WriteRoadFolder();
  std::string damaged = PagedDesign();
  damaged[8] = 'X';  // inside the index stream's tag
  WriteHost("Data/Bad/damaged.JXD", damaged);
  // An index alone is enough for this case, because the load ends when the engine refuses it.
  lwk::CContainer old(testing::PagedIndex(0));
  WriteHost("Data/Old/old.JXD", old.Flat());
  // A linework design 210 km wide: more than one integer space covers.
  WriteHost("Data/Wide/wide.JXL",
            LineworkDesign({}, {{"3X4.LWK", PolylineStream({{0, 0, 0, 100}, {210000, 0, 210000, 100}})}}));
  // The same bytes as the good road design, so only the folder can be the reason for its refusal.
  WriteHost("Outside/road.JXD", PagedDesign());
  struct CCase {
    const char* m_pszName;
    std::string m_strPath;
    int32_t m_nKind;
    bool m_bStorageless;
    unsigned m_nStatus;
    const char* m_pszLog;
  };
  // The last case pairs a good file with kind 5: the reader is chosen by the kind in the request,
  // not by the file's extension.
  const CCase cases[] = {
      {"a damaged design", "\\Data\\Bad\\damaged.JXD", 6, false, 2, nullptr},
      {"a version the engine refuses", "\\Data\\Old\\old.JXD", 6, false, 7, nullptr},
      {"page storage that does not open", "\\Data\\Road\\road.JXD", 6, true, 8, nullptr},
      {"a stream past the integer range", "\\Data\\Wide\\wide.JXL", 9, false, 2,
       "DesignLoader: Entities loaded from 3X4.LWK didn't fit in integer space"},
      {"a design outside the data folder", "\\Outside\\road.JXD", 6, false, 2, "is not a design of the data folder"},
      {"a kind the loader has no reader for", "\\Data\\Road\\road.JXD", 5, false, 2, nullptr},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    m_bStoragelessEngine = false;
    // Each case starts from a loaded design, made with the ordinary engine, so that there is
    // something for the failing load to take away.
    Request("\\Data\\Road\\road.JXD", CLoadDesignMessage::eWithoutHandshake, 6);
    ASSERT_EQ(CurrentDesign(), "\\Data\\Road\\road.JXD");
    m_changes.Clear();
    m_stores.Clear();
    m_engines.Clear();
    // Set only after the good load, and the trace capture starts here too, so both concern the
    // failing request alone.
    m_bStoragelessEngine = c.m_bStorageless;
    CTraceCapture capture;
    Request(c.m_strPath, CLoadDesignMessage::eWithoutHandshake, c.m_nKind);
    EXPECT_EQ(LoadStatuses(), std::vector<unsigned>{c.m_nStatus});
    EXPECT_EQ(CurrentDesign(), "");
    EXPECT_TRUE(capture.Contains(c.m_strPath + " was not loaded (load status " + std::to_string(c.m_nStatus) + ")"));
    // A null log text means that the case has no further trace line to check.
    if (c.m_pszLog != nullptr) {
      EXPECT_TRUE(capture.Contains(c.m_pszLog));
    }
    // The road design loaded before is gone for the views and the navigation processor.
    ASSERT_EQ(m_engines.Count(), 1u);
    EXPECT_TRUE(m_engines.Last()->m_bDesignUnloaded);
    ASSERT_EQ(m_stores.Count(), 1u);
    EXPECT_EQ(m_stores.Last()->m_pMainStore, nullptr);
  }
}

TEST_F(DesignLoaderTest, CardRemovalUnloadsAPagedDesignOnly) {
  WriteRoadFolder();
  WriteHost("Data/Kerb/kerb.JXL", LineworkDesign({}, {{"0X0.LWK", MasterAlignmentStream()}}));
  CPublishedMessages<CLoadDesignMessage> requests;
  CPublishedMessages<CSimpleUIEventMessage> events;

  Request("\\Data\\Kerb\\kerb.JXL", CLoadDesignMessage::eWithoutHandshake, 9);
  ASSERT_EQ(LoadStatuses(), std::vector<unsigned>{0});
  EXPECT_EQ(m_lines.Last()->GetLineKind(), 2);
  EXPECT_TRUE(m_lines.Last()->IsPlaceholder()) << "a linework design without a flagged alignment";
  // With a linework design loaded, the event leads to no request.
  m_pLoader->ProcessMessage(std::make_shared<const CRemovableStorageDeviceEvent>(3));
  EXPECT_EQ(requests.Count(), 0u);

  Request("\\Data\\Road\\road.JXD", CLoadDesignMessage::eWithoutHandshake, 6);
  m_pLoader->ProcessMessage(std::make_shared<const CRemovableStorageDeviceEvent>(4));
  // The loader does not unload on the spot; it publishes an ordinary load request with an empty
  // path, which then takes the usual way, and UI event 139 with it.
  ASSERT_EQ(requests.Count(), 1u);
  EXPECT_EQ(requests.Last()->m_strPath, "");
  EXPECT_EQ(requests.Last()->m_nFlag, 1);
  EXPECT_EQ(requests.Last()->m_nKind, 0);
  EXPECT_EQ(EventsAndParams(events), (std::vector<std::pair<unsigned, unsigned>>{{139, 0}}));
}

TEST_F(DesignLoaderTest, MachinePositionRootLineworkAndGuidanceLineViewPoints) {
  // A machine outside the space moves it; one that no space could hold with it changes nothing.
  C3DSolution solution;
  solution.m_frames.resize(1);
  solution.m_frames[0].m_origin = {testing::kPlaneOriginE + 150.0, testing::kPlaneOriginN + 100.0, 100};
  m_pLoader->ProcessMessage(std::make_shared<const C3DSolution>(solution));
  ASSERT_EQ(m_spaces.Count(), 1u);
  EXPECT_TRUE(
      m_spaces.Last()->m_space.ContainsWorldPoint(testing::kPlaneOriginE + 150.0, testing::kPlaneOriginN + 100.0));
  // 500 km further east no single space can hold the machine, so the old space stays and nothing
  // is published.
  solution.m_frames[0].m_origin.x += 500000;
  m_pLoader->ProcessMessage(std::make_shared<const C3DSolution>(solution));
  EXPECT_EQ(m_spaces.Count(), 1u);

  WriteHost("Data/site.jxl", LineworkDesign({}, {{"0X0.LWK", PolylineStream({{0, 0, 0, 0}, {50, 50, 0, 0}})}}));
  // Reads the linework lying directly in the data root and publishes it as a store of kind 1,
  // apart from the design's kind 0.
  m_pLoader->LoadRootLinework();
  ASSERT_EQ(m_stores.Count(), 1u);
  EXPECT_EQ(m_stores.Last()->m_nKind, 1);
  ASSERT_NE(m_stores.Last()->m_pMainStore, nullptr);
  EXPECT_EQ(m_stores.Last()->m_pMainStore->GetCount(), 1u);
  EXPECT_EQ(m_lines.Count(), 0u) << "the background leaves the design's master alignment alone";

  // A damaged background still replaces the old one with an empty store.
  WriteHost("Data/site.jxl", "not a container");
  m_stores.Clear();
  // This event makes the loader read the background again, now from the damaged file.
  m_pLoader->ProcessMessage(std::make_shared<const CRemovableStorageDeviceEvent>(2));
  ASSERT_EQ(m_stores.Count(), 1u);
  EXPECT_EQ(m_stores.Last()->m_nKind, 1);
  EXPECT_EQ(m_stores.Last()->m_pMainStore, nullptr);

  CPublishedMessages<CGuidanceLineViewPoints> points;
  // A line with a kind but no elements, so its view points are an empty set.
  m_pLatestLine = std::make_shared<CGuidableLine>(2);
  m_pLoader->ProcessMessage(
      std::make_shared<const CSimpleUIEventMessage>(CSimpleUIEventMessage{static_cast<ESimpleUIEvent>(118), 0}));
  m_pLoader->ProcessMessage(
      std::make_shared<const CSimpleUIEventMessage>(CSimpleUIEventMessage{static_cast<ESimpleUIEvent>(119), 0}));
  const auto all = points.All();
  ASSERT_EQ(all.size(), 2u);
  // Event 118 publishes the points of the newest line, here none; event 119 publishes a null
  // payload. Receivers must tell an empty set from null.
  ASSERT_NE(all[0], nullptr);
  EXPECT_EQ(all[0]->GetSize(), 0u);
  EXPECT_EQ(all[1], nullptr);
}

}  // namespace
}  // namespace kavren
