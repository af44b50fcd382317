/*
 * Drives the processor by hand on the test's own thread: messages go straight to its handlers,
 * load turns run one at a time, and ticks move when the driven clock is advanced. A recorder
 * subscribed to the message bus keeps what the processor publishes, a services object supplies
 * machine facts and guidance values, and small analytic engines give designs with known answers.
 * The derived fixture adds real reader threads, whose results a test waits for on the bus and then
 * hands to the processor itself, so the test decides when each one arrives. All tests share a
 * temporary data folder and registry, which have to exist before the processor and outlast it.
 */
#include "Kelvor/navigation/KelvorNavigationProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "NavigationEngineLib/avoidance/AvoidanceZone.h"
#include "NavigationEngineLib/avoidance/AvoidanceZoneEntities.h"
#include "NavigationEngineLib/avoidance/AvoidanceZoneReaderThread.h"
#include "NavigationEngineLib/backdrops/DXFEntities.h"
#include "NavigationEngineLib/backdrops/DXFFileReader.h"
#include "NavigationEngineLib/engines/PlaneDesign.h"
#include "NavigationEngineLib/engines/Profile2DNavigationEngine.h"
#include "NavigationEngineLib/engines/RoadNavigationEngine.h"
#include "NavigationEngineLib/engines/YVQDesignFile.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/entities/LineworkEntityFactory.h"
#include "NavigationEngineLib/guidance/2DHexProfile.h"
#include "NavigationEngineLib/guidance/ActiveProfile.h"
#include "NavigationEngineLib/guidance/CrossSectionDesignEntities.h"
#include "NavigationEngineLib/guidance/DesignFileDetails.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/DynamicLiftOffsets.h"
#include "NavigationEngineLib/guidance/HorizontalGuidanceParameters.h"
#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/guidance/ReachGuidanceParameters.h"
#include "NavigationEngineLib/guidance/StationingAndOffset.h"
#include "NavigationEngineLib/guidance/search/BestElementResult.h"
#include "NavigationEngineLib/linework/CursorPosition.h"
#include "NavigationEngineLib/processor/ProcessPositionMessages.h"
#include "NavigationEngineLib/processor/ValveSpeedTestDesign.h"
#include "NavigationEngineLib/testing/AnalyticPlaneEngine.h"
#include "NavigationEngineLib/testing/LineworkBytes.h"
#include "NavigationEngineLib/testing/ScopedDesignMemoryLimit.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/bus/StorageCardActivity.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/TrainingModeJumpPosition.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/file/testing/TempRoot.h"
#include "settings/RegKey.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CLiftStyle = CSimpleMessage<ELiftStyleFromRoad, unsigned int>;

// What the processor publishes, taken on the publishing thread.
class CPublished : public CMessageTrigger {
 public:
  // Each type subscribed here has its counterpart in the destructor. A new type needs both lines,
  // and a ProcessMessage override below to be recorded.
  CPublished() {
    SubscribeToMessage<CChange>(this);
    SubscribeToMessage<CDesignPlaneParameters>(this);
    SubscribeToMessage<CTrainingModeJumpPosition>(this);
    SubscribeToMessage<CUIEvent>(this);
    SubscribeToMessage<CProcessPositionResponse>(this);
    SubscribeToMessage<CCursorPosition>(this);
    SubscribeToMessage<CHorizontalGuidanceParameters>(this);
    SubscribeToMessage<CStationingAndOffset>(this);
    SubscribeToMessage<CReachGuidanceParameters>(this);
    SubscribeToMessage<CDynamicLiftOffsets>(this);
    SubscribeToMessage<CPlanViewDesignEntities>(this);
    SubscribeToMessage<CLiftStyle>(this);
  }
  // The bus was given this object's plain address, so it is withdrawn for each type here, in the
  // destructor's body, while the vectors the handlers write to still exist.
  ~CPublished() override {
    UnsubscribeFromMessage<CChange>(this);
    UnsubscribeFromMessage<CDesignPlaneParameters>(this);
    UnsubscribeFromMessage<CTrainingModeJumpPosition>(this);
    UnsubscribeFromMessage<CUIEvent>(this);
    UnsubscribeFromMessage<CProcessPositionResponse>(this);
    UnsubscribeFromMessage<CCursorPosition>(this);
    UnsubscribeFromMessage<CHorizontalGuidanceParameters>(this);
    UnsubscribeFromMessage<CStationingAndOffset>(this);
    UnsubscribeFromMessage<CReachGuidanceParameters>(this);
    UnsubscribeFromMessage<CDynamicLiftOffsets>(this);
    UnsubscribeFromMessage<CPlanViewDesignEntities>(this);
    UnsubscribeFromMessage<CLiftStyle>(this);
  }
  using CMessageTrigger::ProcessMessage;
  // Change 6 ends a load and carries its status as the parameter, so the vector shows how many
  // reports came as well as what they said. Change 7 is only counted, and other changes leave no
  // trace.
  void ProcessMessage(std::shared_ptr<const CChange> payload) override {
    if (payload->GetEvent() == 6) m_vecLoadStatuses.push_back(payload->GetParam());
    if (payload->GetEvent() == 7) ++m_nSelectionChanges;
  }
  void ProcessMessage(std::shared_ptr<const CProcessPositionResponse> payload) override {
    m_vecResponses.push_back(payload);
  }
  void ProcessMessage(std::shared_ptr<const CCursorPosition> payload) override { m_vecCursors.push_back(payload); }
  void ProcessMessage(std::shared_ptr<const CHorizontalGuidanceParameters> payload) override {
    m_vecHorizontal.push_back(payload);
  }
  void ProcessMessage(std::shared_ptr<const CStationingAndOffset> payload) override {
    m_vecStationing.push_back(payload);
  }
  void ProcessMessage(std::shared_ptr<const CReachGuidanceParameters> payload) override {
    m_vecReach.push_back(payload);
  }
  void ProcessMessage(std::shared_ptr<const CDynamicLiftOffsets> payload) override { m_vecLifts.push_back(payload); }
  // A record of kind 2 lands in both lists: m_vecMarkers can then be indexed by itself, while
  // m_vecPlanViews keeps the order of everything sent to the plan view.
  void ProcessMessage(std::shared_ptr<const CPlanViewDesignEntities> payload) override {
    if (payload->GetKind() == 2) m_vecMarkers.push_back(payload);
    m_vecPlanViews.push_back(payload);
  }
  // The mode travels as the event itself, not as its parameter.
  void ProcessMessage(std::shared_ptr<const CLiftStyle> payload) override {
    m_vecLiftStyles.push_back(static_cast<int>(payload->GetEvent()));
  }
  void ProcessMessage(std::shared_ptr<const CUIEvent> payload) override {
    m_vecEvents.emplace_back(static_cast<int>(payload->GetEvent()), payload->GetParam());
  }
  void ProcessMessage(std::shared_ptr<const CDesignPlaneParameters> payload) override {
    m_vecPlanes.push_back(payload);
  }
  // Reason and point are pushed together, so entry i of one vector belongs to entry i of the
  // other. The linework test relies on this when it reads reason 2 and its coordinates both at
  // index 1.
  void ProcessMessage(std::shared_ptr<const CTrainingModeJumpPosition> payload) override {
    m_vecJumps.push_back(payload->m_nIndex);
    m_vecJumpPoints.push_back(payload->m_position);
  }

  std::vector<unsigned> m_vecLoadStatuses;
  std::vector<std::shared_ptr<const CDesignPlaneParameters>> m_vecPlanes;
  // Reasons as the tests meet them: 0 for the avoidance zones, 1 for the site map, 2 for the
  // design folder's linework, 3 for the jump that comes with a design request.
  std::vector<int> m_vecJumps;
  std::vector<C3DCoord> m_vecJumpPoints;
  std::vector<std::pair<int, unsigned>> m_vecEvents;
  int m_nSelectionChanges = 0;
  std::vector<std::shared_ptr<const CProcessPositionResponse>> m_vecResponses;
  std::vector<std::shared_ptr<const CCursorPosition>> m_vecCursors;
  std::vector<std::shared_ptr<const CHorizontalGuidanceParameters>> m_vecHorizontal;
  std::vector<std::shared_ptr<const CStationingAndOffset>> m_vecStationing;
  std::vector<std::shared_ptr<const CReachGuidanceParameters>> m_vecReach;
  std::vector<std::shared_ptr<const CDynamicLiftOffsets>> m_vecLifts;
  std::vector<std::shared_ptr<const CPlanViewDesignEntities>> m_vecMarkers;  // kind 2
  std::vector<std::shared_ptr<const CPlanViewDesignEntities>> m_vecPlanViews;
  std::vector<int> m_vecLiftStyles;  // the road template modes announced
};

// A road-like design: a point's station is its x + 1000 and its offset its y, within 100 m.
class CStationingEngine : public CAnalyticPlaneEngine {
 public:
  std::shared_ptr<CStationingAndOffset> GetStationingAndOffset(const C3DCoord& point, CDesignLocationHandle*,
                                                               int) override {
    // Past 100 m in x there is no stationing. In the position request test a point with x = 500
    // gets null here, while x = 10 gives station 1010.
    if (std::fabs(point.x) > 100) return nullptr;
    return std::make_shared<CStationingAndOffset>(point.x + 1000, point.y, 0, 0);
  }
};

// A road whose lift template mode the test sets: across the road at the blade the lift edges lie
// 1.5 m left and 2 m right of the guidance point, breaks at -2.5, -1, 0.5 and 3 m, the road
// running north. It records what the layered-lift entities were asked with.
class CLiftRoadEngine : public CAnalyticPlaneEngine {
 public:
  int GetRoadTemplateMode() override { return m_nTemplateMode; }
  // The handle has to be a road's for the azimuth to be there. With azimuth 0 an offset across the
  // road is plain x, so the edges at -1.5 and 2 come out as marker points with x = -1.5 and x = 2
  // when the guidance point is at the origin.
  std::shared_ptr<CDesignLocationHandle> CreateLocationHandle() override {
    auto handle = std::make_shared<CRoadDesignLocationHandle>(nullptr, 0);
    handle->m_dAzimuth = 0;
    return handle;
  }
  // Offsets are measured from the guidance point. The 2 m blade runs from -focus to 2 - focus, so
  // a focus 1 m from the left tip puts its ends at -1 and +1. When no lifts are asked for, the
  // geometry comes back cleared and the offsets stay as the caller passed them.
  void GetRoadSectionGeometry(CRoadSectionGeometry& geometry, const C3DCoord&, const C3DCoord&, double focus,
                              std::vector<double>& offsets, bool lifts) override {
    geometry = CRoadSectionGeometry{};
    if (!lifts) return;
    geometry.m_adValues[0] = -focus;
    geometry.m_adValues[1] = 2 - focus;
    geometry.m_adValues[3] = -1.5;
    geometry.m_adValues[4] = 2;
    offsets = {-2.5, -1, 0.5, 3};
  }
  // Notes the arguments and returns a new, empty record each time. The tests check when and with
  // what the processor asks, not what is drawn, and the length of the list tells a rebuild from a
  // change that rebuilt nothing.
  std::shared_ptr<CPlanViewDesignEntities> CreateFeatureEntities(double lift, double maximumOffset) override {
    m_vecFeatureRequests.emplace_back(lift, maximumOffset);
    return std::make_shared<CPlanViewDesignEntities>(1, false);
  }

  // A test may change this between loads or between two positions. With 0 the road has no lift
  // template and no offsets are published per position; with 1 they are.
  int m_nTemplateMode = 0;
  std::vector<std::pair<double, double>> m_vecFeatureRequests;
};

// Guidance values set by the test, whatever the position carries.
class CTestServices : public CNavigationProcessorServices {
 public:
  CNavigationMachineFacts GetMachineFacts() override { return m_facts; }
  // The whole set is overwritten with the test's values and the position is ignored. A change to
  // m_values therefore takes effect the next time the processor reads them, not when the test
  // makes it.
  void ReadVerticalGuidanceValues(const CMachinePosition&, double, CVerticalGuidanceValues& values) override {
    values = m_values;
  }
  std::shared_ptr<const CMachinePosition> GetLatestMachinePosition(DWORD maximumAgeMs) override {
    // The age is the difference of two tick counts and the limit itself still passes: with a limit
    // of 1000 a position 1000 ms old is returned and one 1001 ms old gives null, as does having no
    // position at all.
    return m_pLatest && GetCurrentTickCount() - m_pLatest->GetTimeStamp() <= maximumAgeMs ? m_pLatest : nullptr;
  }
  // Keeps the title alone, which is enough to tell a loaded message from an unloaded one and to
  // count the boxes.
  void ShowMessageBox(const std::string& title, const std::string&, const std::string&, bool) override {
    m_vecBoxes.push_back(title);
  }
  CAvoidanceZoneReaderOptions GetAvoidanceZoneReaderOptions() override { return m_avoidance; }

  CNavigationMachineFacts m_facts;
  std::vector<std::string> m_vecBoxes;
  CAvoidanceZoneReaderOptions m_avoidance;
  CVerticalGuidanceValues m_values;
  std::shared_ptr<const CMachinePosition> m_pLatest;
};

// Brings up one processor with its surroundings for each test. The design kind 4 is served by
// engines the test supplies; other kinds go to the program's own engines unless a test sets a
// maker for them.
class KelvorNavigationProcessorTest : public host::testing::CTempRootTest {
 protected:
  // The order matters: the registry and the root folder are process-wide settings the processor
  // depends on, so they are in place before it is made. The previous root is saved because it must
  // be put back for whatever runs next in the same process.
  void SetUp() override {
    CTempRootTest::SetUp();
    m_pHive = std::make_unique<CTemporaryHive>();
    m_pRoot = std::make_unique<CKelvorRegKey>("Kelvor", nullptr);
    m_pRegistry = std::make_unique<CRegistry>(m_pRoot.get());
    m_pRegistry->BuildSections(24, false);
    SetApplicationRegistry(m_pRegistry.get());
    m_savedRoot = GetRootFolder();
    SetRootFolder("\\JXData");
    MakeFolder("JXData/Designs/site");
    m_pServices = std::make_shared<CTestServices>();
    // Width and inset match the tips that Position() gives: from x = -1 to x = 1 is 2 m, and an
    // inset of 1 m from the left tip puts the focus at the blade's centre, x = 0.
    m_pServices->m_facts.m_dBladeWidth = 2;
    m_pServices->m_values.m_nMethod = 0;
    m_pServices->m_values.m_adInsets[0] = 1;
    MakeProcessor(false);
  }
  void MakeProcessor(bool has3DSensors) {
    m_pProcessor = std::make_unique<CKelvorNavigationProcessor>(nullptr, has3DSensors, m_pServices);
    // Every design kind 4 request loads through the test's next engine.
    m_pProcessor->GetEngineFactory().SetMaker(4, [this](const CNavigationEngineArguments&) {
      // Queued engines are handed out in order, one for each request that gets this far, and a
      // default one-step engine is made when none is queued. Each one is also kept in m_vecMade,
      // which lets a test show that a refused request never reached the maker.
      std::shared_ptr<CAnalyticPlaneEngine> engine = m_engines.empty() ? MakeEngine() : m_engines.front();
      if (!m_engines.empty()) m_engines.pop_front();
      m_vecMade.push_back(engine);
      return engine;
    });
  }
  // The reverse of SetUp. The processor goes first, while its registry and root folder still
  // stand, and the application's registry pointer is cleared before the registry it points to is
  // deleted.
  void TearDown() override {
    m_pProcessor.reset();
    SetRootFolder(m_savedRoot);
    SetApplicationRegistry(nullptr);
    m_pRegistry.reset();
    m_pRoot.reset();
    m_pHive.reset();
    CTempRootTest::TearDown();
  }

  // A level plane at elevation 100, so the blade tips of Position(), at 100.2, lie 0.2 m above it.
  // The steps are the load turns the engine needs before it counts as loaded: 40 steps take 40
  // calls of RunLoadTurn.
  static std::shared_ptr<CAnalyticPlaneEngine> MakeEngine(int steps = 1) {
    auto engine = std::make_shared<CAnalyticPlaneEngine>();
    engine->m_dZ0 = 100;
    engine->m_nLoadSteps = steps;
    return engine;
  }
  // A guidable line of the kind and subtype along the straight from `from` to `to` (integer units).
  static std::shared_ptr<const CGuidableLine> StraightLine(CIntegerPoint from, CIntegerPoint to, int32_t kind,
                                                           int32_t subtype) {
    CGraphicalEntity* polyline = CreateLineworkEntity(eLineworkPolyline, 0, false);
    // Integer coordinates are tenths of a millimetre here: 30000 is 3 m.
    polyline->AddPoint(from);
    polyline->AddPoint(to);
    CGuidableGraphicalEntityList list(0, false);
    list.PushBack(polyline);
    // Gives up the reference that came with creating the polyline; the list keeps the entity alive
    // from here until the line has been built from it.
    CGraphicalEntity::Release(polyline);
    return std::make_shared<const CGuidableLine>(list, CIntegerSpace(), 0, false, kind, subtype);
  }
  // The handler runs before this returns. A request that fails at once has already reported its
  // status by then, while a started load still needs RunLoad. The default path names a file that
  // no test writes, which is enough for the test engines because they do not read it.
  void Request(int kind, const std::string& path = "\\JXData\\Designs\\site\\design.vqy") {
    auto details = std::make_shared<CDesignFileDetails>();
    details->m_nKind = kind;
    details->m_strPath = path;
    m_pProcessor->ProcessMessage(std::shared_ptr<const CDesignFileDetails>(details));
  }
  // Load turns until the engine is no longer loading (at most `limit`); returns the turns taken.
  int RunLoad(int limit = 100) {
    // The limit keeps a load that never ends from hanging the test run. A caller that cares about
    // the exact number of turns compares the result, since reaching the limit is not reported in
    // any other way.
    int turns = 0;
    while (m_pProcessor->IsLoading() && turns < limit) {
      m_pProcessor->RunLoadTurn();
      ++turns;
    }
    return turns;
  }
  // Stamped with the clock as it stands at the call, so a test that needs a later stamp advances
  // the clock first. The result can still be changed before it is given to the processor.
  std::shared_ptr<CMachinePosition> Position() const {
    auto position = std::make_shared<CMachinePosition>(GetCurrentTickCount());
    position->LeftPosition = {-1, 0, 100.2};
    position->RightPosition = {1, 0, 100.2};
    position->BladeOrientation = 0;
    return position;
  }
  // Goes past the queue and its one-a-second rule: a position given this way reaches the handler
  // whatever the gate would have said. Offer() is the way that goes through the rule.
  void Give(const std::shared_ptr<CMachinePosition>& position) {
    m_pProcessor->ProcessMessage(std::shared_ptr<const CMachinePosition>(position));
  }
  void Event(int event) {
    m_pProcessor->ProcessMessage(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(event), 0}));
  }
  // Offers a position message to the queue as the publisher does; true when it was queued.
  bool Offer() {
    // QueueMessage has no result, so being taken shows only as a longer queue. This holds because
    // nothing drains the queue between the two readings: no processor thread is running in these
    // tests.
    const size_t before = m_pProcessor->GetQueueLength();
    m_pProcessor->QueueMessage(
        std::make_shared<CMessage<CMachinePosition>>(std::shared_ptr<const CMachinePosition>(Position())));
    return m_pProcessor->GetQueueLength() > before;
  }

  // Declared first, so the driven clock is there before any other member is built and until the
  // last one is gone.
  CDrivenTickClock m_clock;
  std::unique_ptr<CTemporaryHive> m_pHive;
  std::unique_ptr<CKelvorRegKey> m_pRoot;
  std::unique_ptr<CRegistry> m_pRegistry;
  std::string m_savedRoot;
  // Subscribed before SetUp makes the processor, so it also holds what the setting up of a test
  // publishes. Tests that check exact contents clear the vector they look at first, or count from
  // a value noted earlier.
  CPublished m_published;
  std::shared_ptr<CTestServices> m_pServices;
  std::deque<std::shared_ptr<CAnalyticPlaneEngine>> m_engines;
  std::vector<std::shared_ptr<CAnalyticPlaneEngine>> m_vecMade;
  std::unique_ptr<CKelvorNavigationProcessor> m_pProcessor;
};

TEST_F(KelvorNavigationProcessorTest, IdlePositionsAreQueuedOncePerSecondAndAllWithActiveGuidance) {
  // No design and a 3D method: guidance is not active.
  std::vector<bool> taken;
  // Offers come at 0, 400, 800, ... 2400 ms. The one at 0 is taken; 400 and 800 are less than a
  // second after it, 1200 is not. The next second counts from 1200, so 1600 and 2000 are refused
  // and 2400 is taken.
  for (int i = 0; i < 7; ++i, m_clock.Advance(400)) taken.push_back(Offer());
  EXPECT_EQ((std::vector<bool>{true, false, false, true, false, false, true}), taken);
  // Other messages, and a position message without a position, are queued as they come.
  const size_t queued = m_pProcessor->GetQueueLength();
  m_pProcessor->QueueMessage(std::make_shared<CMessage<CMachinePosition>>(nullptr));
  m_pProcessor->QueueMessage(std::make_shared<CMessage<CChange>>(
      std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(2), 0})));
  EXPECT_EQ(queued + 2, m_pProcessor->GetQueueLength());
  // Empties the queue while the 3D method is still in force, so that nothing left over is handled
  // under the values set next.
  while (m_pProcessor->ProcessNextMessage()) {
  }

  // A 2D method whose plane is available makes guidance active: every position gets through.
  m_pServices->m_values.m_nMethod = 12;
  m_pServices->m_values.m_benchPoint = {0, 0, 100};
  m_pServices->m_values.m_dDepth = 0;
  // Changing the values alone does not open the gate. Its snapshot is renewed when a guidance
  // cycle ends, so one position has to go through before the offers below can all be taken.
  Give(Position());
  ASSERT_TRUE(m_pProcessor->IsDesignPlaneAvailable());
  ASSERT_TRUE(m_pProcessor->GetGate().IsGuidanceActive());
  taken.clear();
  for (int i = 0; i < 4; ++i, m_clock.Advance(400)) taken.push_back(Offer());
  EXPECT_EQ((std::vector<bool>{true, true, true, true}), taken);
}

TEST_F(KelvorNavigationProcessorTest, EveryRequestEndsInOneLoadFinishedChange) {
  CTraceCapture trace;
  // A kind that no engine exists for ends with status 4, after the earlier design has been let go;
  // the training jump comes from that unload.
  Request(12);
  EXPECT_TRUE(trace.Contains("Attempted to initialise unknown Navigation Engine type."));
  EXPECT_TRUE(trace.Contains("InitializeNavigationEngine FAILED to create an engine."));
  EXPECT_EQ((std::vector<unsigned>{4}), m_published.m_vecLoadStatuses);
  EXPECT_EQ((std::vector<int>{3}), m_published.m_vecJumps) << "the unload's training jump";

  m_published.m_vecLoadStatuses.clear();
  // Kind 0 without a path asks for no design at all. It is still answered, with status 1, so
  // whoever waits for the end of a request is not left waiting.
  Request(0, "");
  EXPECT_TRUE(trace.Contains("Design unloaded"));
  EXPECT_EQ((std::vector<unsigned>{1}), m_published.m_vecLoadStatuses);

  struct {
    int loadResult;
    // The engine's load result is translated before it is reported: 1 becomes status 2, and 2
    // becomes status 7. Either way the engine is dropped and the design type returns to 0.
    unsigned status;
  } const failures[] = {{1, 2}, {2, 7}};
  for (const auto& failure : failures) {
    m_published.m_vecLoadStatuses.clear();
    auto engine = MakeEngine();
    engine->m_nLoadResult = failure.loadResult;
    m_engines.push_back(engine);
    Request(4);
    EXPECT_EQ((std::vector<unsigned>{failure.status}), m_published.m_vecLoadStatuses) << failure.loadResult;
    EXPECT_FALSE(m_pProcessor->GetEngine());
    EXPECT_EQ(0, m_pProcessor->GetDesignType());
  }
  // Counted before the next request on purpose: these are the two engine failures of the loop. The
  // unknown kind above failed with a different line, as no engine was made for it.
  EXPECT_EQ(2u, trace.Count("FAILED to load."));

  // A 3D lines design whose linework cannot be opened fails as its engine's load.
  m_published.m_vecLoadStatuses.clear();
  // The fixture sets no maker for kind 7, so this is the program's own engine, asked to open a
  // file that does not exist.
  Request(7);
  EXPECT_EQ((std::vector<unsigned>{2}), m_published.m_vecLoadStatuses);
  EXPECT_FALSE(m_pProcessor->GetEngine());
}

TEST_F(KelvorNavigationProcessorTest, ALongLoadYieldsEachStepAndReportsOnceWhenLoaded) {
  auto engine = MakeEngine(40);
  m_engines.push_back(engine);
  Request(4);
  // With 40 steps to go the request only starts the load. A status here would mean that it was
  // reported before the design was usable.
  EXPECT_TRUE(m_published.m_vecLoadStatuses.empty());
  EXPECT_EQ(40, RunLoad());
  // One call a turn: had a turn run several steps, the 40 turns and the 40 calls would no longer
  // agree, and the processor would be deaf to messages for longer than one step.
  EXPECT_EQ(40, engine->m_nContinueCalls);
  EXPECT_EQ((std::vector<unsigned>{0}), m_published.m_vecLoadStatuses);
  EXPECT_TRUE(m_pProcessor->IsDesignLoaded());
  EXPECT_NE(nullptr, m_pProcessor->GetLocationHandle(13));
  EXPECT_EQ("\\JXData\\Designs\\site\\design.vqy", engine->m_strPath);
  // The loaded design and its kind are stored.
  CKelvorRegKey* navigation = m_pRegistry->GetNavigationRegKey();
  EXPECT_EQ(4, navigation->GetByte(regid::Navigation::Model));
  EXPECT_EQ("\\JXData\\Designs\\site\\design.vqy", navigation->GetString(regid::Navigation::LoadedFile));
}

// A design whose folder holds a refused reference surface offset file still loads, and the load
// reports it with status 6; a good file loads as status 0.
TEST_F(KelvorNavigationProcessorTest, ARefusedOffsetFileLoadsTheDesignWithStatus6) {
  // The offset file lies in the design's folder below the data folder.
  WriteHost("JXData/road/surfaces.OFS", "QUENRIX REFSURFACE FILE\r\nV1.00\r\n0\r\n");
  WriteHost("JXData/road/design.vqy", "");
  m_engines.push_back(MakeEngine());
  Request(4, "\\JXData\\road\\design.vqy");
  RunLoad();
  EXPECT_EQ((std::vector<unsigned>{6}), m_published.m_vecLoadStatuses);
  EXPECT_TRUE(m_pProcessor->IsDesignLoaded());

  WriteHost("JXData/road/surfaces.OFS", "QUENRIX REFSURFACE FILE\r\nV1.00\r\n1\r\nSub\r\n-0.2\r\n");
  m_published.m_vecLoadStatuses.clear();
  m_engines.push_back(MakeEngine());
  Request(4, "\\JXData\\road\\design.vqy");
  RunLoad();
  EXPECT_EQ((std::vector<unsigned>{0}), m_published.m_vecLoadStatuses);
}

// Both cases break off a load that has already started, one from outside the engine and one from
// within it. Neither may leave an engine behind or store its path as the loaded design.
TEST_F(KelvorNavigationProcessorTest, LoadFailuresEndTheLoadWithTheirStatus) {
  {
    // Too little design memory left while loading.
    CScopedDesignMemoryLimit limit(1000);
    // Five steps keep the load under way after the request, so that it meets the memory limit
    // while loading. The limit ends with this block, before the second case begins.
    m_engines.push_back(MakeEngine(5));
    Request(4);
    RunLoad();
    EXPECT_EQ((std::vector<unsigned>{3}), m_published.m_vecLoadStatuses);
    EXPECT_FALSE(m_pProcessor->GetEngine());
  }
  m_published.m_vecLoadStatuses.clear();
  auto failing = MakeEngine(5);
  failing->m_bFailContinue = true;
  m_engines.push_back(failing);
  Request(4);
  RunLoad();
  EXPECT_EQ((std::vector<unsigned>{2}), m_published.m_vecLoadStatuses);
  // The path is stored once a design has loaded. Both loads failed, so the setting still has the
  // empty value it started with.
  EXPECT_EQ("", m_pRegistry->GetNavigationRegKey()->GetString(regid::Navigation::LoadedFile));
}

TEST_F(KelvorNavigationProcessorTest, ANewRequestMidLoadDropsTheOldEngineWithoutAReport) {
  auto first = MakeEngine(10);
  auto second = MakeEngine(3);
  // The maker hands these out in order, so the first request gets the ten-step engine and the
  // second the three-step one.
  m_engines = {first, second};
  Request(4, "\\JXData\\Designs\\site\\first.vqy");
  m_pProcessor->RunLoadTurn();
  m_pProcessor->RunLoadTurn();
  Request(4, "\\JXData\\Designs\\site\\second.vqy");
  // The second request arrives after two of ten steps. The old load is marked as cancelled and its
  // engine is left at two calls. Of the two requests only the second reports, since a status for
  // the first would look like the end of the load now running.
  EXPECT_TRUE(m_pProcessor->IsLoadCancelled());
  RunLoad();
  EXPECT_EQ(2, first->m_nContinueCalls) << "the old engine is never asked again";
  EXPECT_EQ((std::vector<unsigned>{0}), m_published.m_vecLoadStatuses);
  EXPECT_EQ("\\JXData\\Designs\\site\\second.vqy", m_pProcessor->GetDesignFile());
}

TEST_F(KelvorNavigationProcessorTest, DesignPathsOutsideTheDataFolderAreRefused) {
  CTraceCapture trace;
  // In order: a path elsewhere, a step up straight from the root, a folder whose name merely
  // begins with the root's name, two steps up from a folder inside the root, and an empty path. A
  // plain comparison of the first characters would let the second, third and fourth through in one
  // spelling or another.
  for (const char* path : {"\\etc\\passwd", "\\JXData\\..\\etc\\design.vqy", "\\JXDataX\\design.vqy",
                           "C:\\JXData\\Designs\\..\\..\\x.vqy", ""}) {
    m_published.m_vecLoadStatuses.clear();
    Request(4, path);
    EXPECT_EQ((std::vector<unsigned>{2}), m_published.m_vecLoadStatuses) << path;
    EXPECT_FALSE(m_pProcessor->GetEngine()) << path;
  }
  // The path is checked before the maker is called, so a refused request costs no engine and opens
  // no file. The log has one line for each of the five paths.
  EXPECT_TRUE(m_vecMade.empty()) << "no engine was made for any of them";
  EXPECT_EQ(5u, trace.Count("is not below the data folder"));
  // Another spelling of the root and forward slashes are the root all the same.
  m_published.m_vecLoadStatuses.clear();
  // A drive letter, lower case and forward slashes do not matter to the check; what counts is the
  // folder the path leads to.
  Request(4, "x:/jxdata/Designs/site/design.vqy");
  RunLoad();
  EXPECT_EQ((std::vector<unsigned>{0}), m_published.m_vecLoadStatuses);
}

TEST_F(KelvorNavigationProcessorTest, TheCyclePublishesTheDesignPlaneOfLoadedDesignsOnly) {
  m_engines.push_back(MakeEngine(3));
  Request(4);
  m_pProcessor->RunLoadTurn();
  // One of three steps is done, so the design is not ready. The position is dropped, not put
  // aside: after the load, one more position gives exactly one plane.
  Give(Position());
  EXPECT_TRUE(m_published.m_vecPlanes.empty()) << "a position while loading is dropped";
  RunLoad();
  // Moves the clock so that the next position has another stamp than the dropped one, and the
  // stamp check below can tell them apart.
  m_clock.Advance(100);
  auto position = Position();
  Give(position);
  ASSERT_EQ(1u, m_published.m_vecPlanes.size());
  const CDesignPlaneParameters& plane = *m_published.m_vecPlanes[0];
  EXPECT_EQ(1, plane.m_nResult);
  EXPECT_EQ(position->GetTimeStamp(), plane.m_dwTimeStamp);
  EXPECT_DOUBLE_EQ(100, plane.m_point.z);
  EXPECT_EQ((C3DCoord{0, 0, 1}), plane.m_normal);
  EXPECT_TRUE(m_pProcessor->IsGuidanceActive());

  // An invalid position gives nothing; a 2D lift method gives result 4, never published.
  position = Position();
  // Two positions that give nothing, for different reasons: the first is marked invalid, the
  // second is good but its method yields result 4. One count at the end covers both, because
  // neither may add a plane.
  position->m_nValid = 0;
  Give(position);
  m_pServices->m_values.m_nMethod = 9;
  Give(Position());
  EXPECT_EQ(1u, m_published.m_vecPlanes.size());
}

// A section record that a view still holds is never written again; one that nobody holds any
// more is the record of a later position, made anew.
TEST_F(KelvorNavigationProcessorTest, ASectionRecordIsReusedOnlyOnceNobodyHoldsIt) {
  // The recorder holds on to each record it receives and so plays the part of a view that has not
  // let go yet.
  CPublishedMessages<CCrossSectionDesignEntities> sections;
  Request(4);
  RunLoad();
  // A full second between positions gives each section its own stamp, by which the records are
  // matched to their positions below.
  const auto give = [&] {
    m_clock.Advance(1000);
    auto position = Position();
    Give(position);
    return position->GetTimeStamp();
  };
  std::vector<DWORD> stamps;
  // Six is more than the four records the processor keeps for reuse. While all are held, the fifth
  // and sixth have to be further records and not one of the first four written over.
  for (int i = 0; i < 6; ++i) stamps.push_back(give());
  const CCrossSectionDesignEntities* second = nullptr;
  std::shared_ptr<const CCrossSectionDesignEntities> kept;
  {
    // The copy of the list also holds the records, so it lives in this inner block. If it lasted
    // until the next position, no record would be free and the reuse could not be seen.
    const auto records = sections.All();
    ASSERT_EQ(6u, records.size());
    for (size_t i = 0; i < records.size(); ++i) {
      ASSERT_FALSE(records[i]->m_bEmpty) << i;
      EXPECT_EQ(stamps[i], records[i]->m_nTimeStamp) << i;
      for (size_t j = 0; j < i; ++j) EXPECT_NE(records[j].get(), records[i].get()) << "held records are all distinct";
    }
    // The view keeps the first record and lets the others go: the next position takes the second.
    second = records[1].get();
    kept = records[0];
  }
  // Drops the recorder's hold on all six. The first one survives through `kept`, so the second is
  // the first that is free for the next position.
  sections.Clear();
  const DWORD stamp = give();
  const auto records = sections.All();
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(second, records[0].get());
  EXPECT_EQ(stamp, records[0]->m_nTimeStamp);
  EXPECT_FALSE(records[0]->m_bEmpty);
  // The direction carries no value in the reused record: a recycled record must not show anything
  // left from the position it was used for before.
  EXPECT_EQ(records[0]->GetSectionDirection(), kNoValue);
  EXPECT_EQ(stamps[0], kept->m_nTimeStamp) << "the kept record is not touched";
  EXPECT_FALSE(kept->m_bEmpty);
}

// With a loaded design, a guidable line of type 0 whose handle a search result has seeded gives
// horizontal guidance per position, and the engine the stationing; before the design loads, or
// for a design that is no profile, none of them (nor reach guidance) is published.
TEST_F(KelvorNavigationProcessorTest, TheCycleGuidesToTheActiveLineAndStationsOnTheEngine) {
  auto line = StraightLine({-1000000, 30000}, {1000000, 30000}, 0, 0);  // east along y = 3 m
  // A line alone is not enough to guide by. The search result names the element to start from and
  // seeds the line's handle, so the two are sent together, and again after a request.
  auto offerLine = [&] {
    m_pProcessor->ProcessMessage(line);
    m_pProcessor->ProcessMessage(
        std::make_shared<const CBestElementResult>(line, line->GetHead()->GetNext(), line->GetLineID()));
  };
  offerLine();
  Give(Position());
  EXPECT_TRUE(m_published.m_vecHorizontal.empty()) << "no design, no guidance";

  // Kind 1 is a road. The maker gives the engine whose station is x + 1000, so that stationing can
  // be checked by hand.
  m_pProcessor->GetEngineFactory().SetMaker(
      1, [](const CNavigationEngineArguments&) { return std::make_shared<CStationingEngine>(); });
  Request(1, "\\JXData\\Designs\\site\\road.rdx");
  RunLoad();
  offerLine();  // a request lets go of the lines held
  auto position = Position();
  position->VelocityAzimuth = kPi / 2;  // east, with the line
  position->BladeOrientation = kPi / 2;
  Give(position);
  ASSERT_EQ(m_published.m_vecHorizontal.size(), 1u);
  const CHorizontalGuidanceParameters& record = *m_published.m_vecHorizontal[0];
  EXPECT_TRUE(record.m_bValid);
  // The focus 1 m from the left tip (-1, 0) is the blade's centre, 3 m right of the line.
  EXPECT_NEAR(record.m_dHorizontalOffset, 3, 1e-3);
  EXPECT_EQ(record.m_pPosition, position);
  ASSERT_EQ(m_published.m_vecStationing.size(), 1u);
  // The left tip has x = -1, and -1 + 1000 = 999. The blade's centre would have given 1000, so the
  // value also tells which point was stationed.
  EXPECT_DOUBLE_EQ(m_published.m_vecStationing[0]->m_dStation, 999);  // the left tip, the focus setting 0
  EXPECT_TRUE(m_published.m_vecReach.empty());
}

// Every guidable line reaches the engine with the corner limits of the 3D-line settings: half the
// edge distance, and that over the cosine of half the cut-off angle; an empty line as none.
TEST_F(KelvorNavigationProcessorTest, GuidableLinesReachTheEngineWithTheCornerLimitsOfTheSettings) {
  // Notes each line together with the two limits it came with, in order of arrival.
  struct CLineRecordingEngine : CAnalyticPlaneEngine {
    void OnGuidableLine(std::shared_ptr<const CGuidableLine> line, double factor, double halfWidth) override {
      m_vecLines.push_back({line, factor, halfWidth});
    }
    struct CSeen {
      std::shared_ptr<const CGuidableLine> m_pLine;
      double m_dFactor, m_dHalfWidth;
    };
    std::vector<CSeen> m_vecLines;
  };
  auto engine = std::make_shared<CLineRecordingEngine>();
  engine->m_dZ0 = 100;
  m_engines.push_back(engine);
  Request(4);
  RunLoad();
  CKelvorRegKey* navigation = m_pRegistry->GetNavigationRegKey();
  // Set after the load, and no configuration change is sent, so the limits have to be read when a
  // line arrives. An edge distance of 3 gives a half width of 1.5, and a cut-off angle of 60
  // degrees gives 1.5 / cos(30) = about 1.732.
  navigation->SetDouble(regid::Navigation::X3DLineDesignEdgeDistance, 3, eLogNever);
  navigation->SetDouble(regid::Navigation::X3DLineAngleToBeginCornerCutoff, 60, eLogNever);

  auto line = StraightLine({0, 0}, {100000, 0}, 3, 1);
  m_pProcessor->ProcessMessage(line);
  // A line without elements still has to reach the engine, as null, so that the engine can let go
  // of the line it had before.
  m_pProcessor->ProcessMessage(std::shared_ptr<const CGuidableLine>(std::make_shared<CGuidableLine>(3)));
  ASSERT_EQ(engine->m_vecLines.size(), 2u);
  EXPECT_EQ(engine->m_vecLines[0].m_pLine, line);
  EXPECT_DOUBLE_EQ(engine->m_vecLines[0].m_dHalfWidth, 1.5);
  EXPECT_NEAR(engine->m_vecLines[0].m_dFactor, 1.5 / std::cos(30 * kPi / 180), 1e-12);
  EXPECT_EQ(engine->m_vecLines[1].m_pLine, nullptr) << "an empty line reaches the engine as none";
}

// Each finished load tells the run screen and the working-surface dialog the road's template
// mode (the lift style from the road).
TEST_F(KelvorNavigationProcessorTest, AFinishedLoadAnnouncesTheRoadsLiftStyle) {
  auto engine = std::make_shared<CLiftRoadEngine>();
  // The maker returns the same engine for both loads, which lets the test change its template mode
  // from outside between them.
  m_pProcessor->GetEngineFactory().SetMaker(1, [engine](const CNavigationEngineArguments&) { return engine; });
  const auto load = [&](int mode) {
    engine->m_nTemplateMode = mode;
    Request(1, "\\JXData\\Designs\\site\\road.rdx");
    RunLoad();
    // No thread takes the processor's messages from its queue here, so the change it would hear
    // after its own load is passed to it directly.
    m_pProcessor->ProcessMessage(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(6), 0}));
  };
  load(2);
  load(0);
  // Mode 0 is announced as well. Without that, a screen would keep the style of the road loaded
  // before.
  EXPECT_EQ((std::vector<int>{2, 0}), m_published.m_vecLiftStyles);
}

// A road without a lift template publishes no lift offsets per position, only the empty forms on
// each settings reload; with one, every position publishes the offsets and markers of the latest
// position, or the empty forms when that is older than 1000 ms.
TEST_F(KelvorNavigationProcessorTest, DynamicLiftOffsetsFollowTheLatestPositionOnALiftTemplateRoad) {
  auto engine = std::make_shared<CLiftRoadEngine>();
  m_pProcessor->GetEngineFactory().SetMaker(1, [engine](const CNavigationEngineArguments&) { return engine; });
  Request(1, "\\JXData\\Designs\\site\\road.rdx");
  RunLoad();
  ASSERT_TRUE(m_pProcessor->IsDesignLoaded());
  // Clears what the load itself has published, so that the counts below begin with the first
  // position.
  m_published.m_vecLifts.clear();
  m_published.m_vecMarkers.clear();
  Give(Position());
  EXPECT_TRUE(m_published.m_vecLifts.empty());
  m_pProcessor->ProcessMessage(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(1), 0}));
  ASSERT_EQ(m_published.m_vecLifts.size(), 1u);
  EXPECT_EQ(m_published.m_vecLifts[0]->m_dLeft, kNoValue);
  EXPECT_EQ(m_published.m_vecLifts[0]->m_dRight, kNoValue);
  ASSERT_EQ(m_published.m_vecMarkers.size(), 1u);
  EXPECT_EQ(m_published.m_vecMarkers[0]->GetCount(), 0u);
  // An empty record marked as a replacement takes the earlier markers off the plan view; without
  // the mark it would merely add nothing to them.
  EXPECT_TRUE(m_published.m_vecMarkers[0]->IsReplace());

  // Changed after the load and without any message: the mode is asked for again with each
  // position.
  engine->m_nTemplateMode = 1;
  // The offsets are worked out from the position the services return, not from the one that is
  // given. The next call only sets the cycle going.
  m_pServices->m_pLatest = Position();  // blade from (-1, 0) to (1, 0), focus 1 m from the left tip
  Give(Position());
  ASSERT_EQ(m_published.m_vecLifts.size(), 2u);
  // Nearest breaks -1 and 0.5 from the references -1 and +1.
  EXPECT_DOUBLE_EQ(m_published.m_vecLifts[1]->m_dLeft, 0);
  // The breaks are -2.5, -1, 0.5 and 3. Left: -1 lies on the reference -1, so the offset is 0.
  // Right: 0.5 is 0.5 m from the reference +1 and 3 is 2 m from it, so 0.5 is taken and 0.5 - 1 =
  // -0.5.
  EXPECT_DOUBLE_EQ(m_published.m_vecLifts[1]->m_dRight, -0.5);
  ASSERT_EQ(m_published.m_vecMarkers.size(), 2u);
  const CPlanViewDesignEntities& markers = *m_published.m_vecMarkers[1];
  ASSERT_EQ(markers.GetCount(), 2u);
  EXPECT_EQ(markers.GetPolyline(0).m_anAttributes[0], 2000);
  EXPECT_EQ(markers.GetPolyline(1).m_anAttributes[0], 2001);
  EXPECT_EQ(markers.GetPolyline(0).m_anAttributes[1], 2);
  // The lift edges across the northbound road from the guidance point (0, 0).
  EXPECT_NEAR(markers.GetPolyline(0).m_vecPoints.at(0).x, -1.5, 1e-12);
  EXPECT_NEAR(markers.GetPolyline(1).m_vecPoints.at(0).x, 2, 1e-12);
  EXPECT_NEAR(markers.GetPolyline(1).m_vecPoints.at(0).y, 0, 1e-12);

  // One millisecond past the 1000 allowed. The position given next is new, but the latest one in
  // the services still has its old stamp, so the empty forms are published again.
  m_clock.Advance(1001);
  Give(Position());
  ASSERT_EQ(m_published.m_vecLifts.size(), 3u);
  EXPECT_EQ(m_published.m_vecLifts[2]->m_dLeft, kNoValue);
  EXPECT_EQ(m_published.m_vecMarkers[2]->GetCount(), 0u);
}

// The layered-lift entities are asked with lift 0 off the layered-lift surface, without a timing
// line, and with the lift on it, with one; a new lift value rebuilds them.
TEST_F(KelvorNavigationProcessorTest, LayeredLiftEntitiesFollowTheWorkingSurfaceAndLift) {
  auto engine = std::make_shared<CLiftRoadEngine>();
  m_pProcessor->GetEngineFactory().SetMaker(1, [engine](const CNavigationEngineArguments&) { return engine; });
  // The lift has a value from the start, so the 0 in the first request comes from the working
  // surface and not from a missing lift.
  m_pServices->m_values.m_dLayeredLift = 0.3;
  CTraceCapture trace;
  Request(1, "\\JXData\\Designs\\site\\road.rdx");
  RunLoad();
  m_pProcessor->ProcessMessage(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(6), 0}));
  ASSERT_EQ(engine->m_vecFeatureRequests.size(), 1u);
  EXPECT_EQ(engine->m_vecFeatureRequests[0], (std::pair<double, double>{0, 200}));
  EXPECT_FALSE(trace.Contains("Layered lift design entities generated"));

  m_pServices->m_values.m_nWorkingSurface = 1;
  m_pProcessor->ProcessMessage(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(1), 0}));
  ASSERT_EQ(engine->m_vecFeatureRequests.size(), 2u);
  EXPECT_EQ(engine->m_vecFeatureRequests[1], (std::pair<double, double>{0.3, 200}));
  // The duration can be checked to the millisecond because the driven clock stands still while the
  // entities are made.
  EXPECT_TRUE(trace.Contains("Layered lift design entities generated in 0ms"));
  // An unchanged lift rebuilds nothing; side slope does.
  m_pProcessor->ProcessMessage(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(1), 0}));
  EXPECT_EQ(engine->m_vecFeatureRequests.size(), 2u);
  // Change 3 rebuilds although lift and surface are the same as before, unlike change 1 just
  // above, which first compares the lift.
  m_pProcessor->ProcessMessage(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(3), 0}));
  EXPECT_EQ(engine->m_vecFeatureRequests.size(), 3u);
}

TEST_F(KelvorNavigationProcessorTest, PositionRequestsAreAnsweredInStationAndOffsetOnRoads) {
  auto request = std::make_shared<CProcessPositionRequest>();
  // The first number of each triple is carried through untouched; the other two are the plan
  // point. {7, 10, 2} is asked for as x = 10, y = 2 and comes back as station 1010, offset 2. {8,
  // 500, 3} lies beyond the engine's 100 m, and {9, -4, 1} gives station 996, offset 1.
  request->m_vecFirst = {{7, 10, 2}, {8, 500, 3}};
  request->m_vecSecond = {{9, -4, 1}};
  m_pProcessor->ProcessMessage(std::shared_ptr<const CProcessPositionRequest>(request));
  ASSERT_EQ(1u, m_published.m_vecResponses.size());
  // The flag tells the receiver how to read the numbers, as coordinates or as station and offset,
  // since the triples look the same either way.
  EXPECT_FALSE(m_published.m_vecResponses[0]->m_bRoadDesign);
  EXPECT_EQ(request->m_vecFirst, m_published.m_vecResponses[0]->m_vecFirst) << "no road: as asked";

  m_pProcessor->GetEngineFactory().SetMaker(
      1, [](const CNavigationEngineArguments&) { return std::make_shared<CStationingEngine>(); });
  Request(1, "\\JXData\\Designs\\site\\road.rdx");
  RunLoad();
  m_pProcessor->ProcessMessage(std::shared_ptr<const CProcessPositionRequest>(request));
  ASSERT_EQ(2u, m_published.m_vecResponses.size());
  const CProcessPositionResponse& road = *m_published.m_vecResponses[1];
  EXPECT_TRUE(road.m_bRoadDesign);
  EXPECT_EQ((std::vector<C3DCoord>{{7, 1010, 2}, {8, 500, 3}}), road.m_vecFirst) << "off the road: kept";
  EXPECT_EQ((std::vector<C3DCoord>{{9, 996, 1}}), road.m_vecSecond);
}

TEST_F(KelvorNavigationProcessorTest, APlaneDesignFileLoadsThroughTheProgramsEngineAndGuides) {
  CPlaneDesign design(ePlaneConstantElevation);
  design.m_strName = "pad";
  design.m_dElevation = 87.5;
  ASSERT_TRUE(CYVQFileWriter().WriteYVQDesign(&design, "\\JXData\\Designs\\site\\pad.yvq"));
  // A new factory replaces the one holding the test's maker, so kind 4 leads to the program's
  // engine and the file just written is really read.
  m_pProcessor->GetEngineFactory() = CNavigationEngineFactory();  // the program's engines
  Request(4, "\\JXData\\Designs\\site\\pad.yvq");
  RunLoad();
  ASSERT_EQ((std::vector<unsigned>{0}), m_published.m_vecLoadStatuses);
  Give(Position());
  ASSERT_EQ(1u, m_published.m_vecPlanes.size());
  EXPECT_EQ(1, m_published.m_vecPlanes[0]->m_nResult);
  EXPECT_DOUBLE_EQ(87.5, m_published.m_vecPlanes[0]->m_point.z);
}

TEST_F(KelvorNavigationProcessorTest, ALineSelectedByPositionIsRestoredOncePerDesign) {
  // This pair marks a selection made by position, whose coordinates are stored separately on the
  // next line. The pair (5, 0) further down names an element instead and leads to no cursor
  // position.
  SetSelectedElementID(0x7ffffffe, 1);
  SetLineSelection(512.25, -31.5, true, 2, 0);
  const auto loadFinished = [this] {
    m_pProcessor->ProcessMessage(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(6), 0}));
  };
  Request(4);
  RunLoad();
  loadFinished();
  ASSERT_EQ(1u, m_published.m_vecCursors.size());
  EXPECT_DOUBLE_EQ(512.25, m_published.m_vecCursors[0]->m_dX);
  EXPECT_DOUBLE_EQ(-31.5, m_published.m_vecCursors[0]->m_dY);
  EXPECT_EQ(1, m_published.m_vecCursors[0]->m_nFlag) << "inverted";
  // The same design reports its load again. Restoring a second time would override whatever the
  // operator had chosen since; a new design request makes the selection due again.
  loadFinished();
  EXPECT_EQ(1u, m_published.m_vecCursors.size()) << "once for the design";
  Request(4);
  RunLoad();
  loadFinished();
  EXPECT_EQ(2u, m_published.m_vecCursors.size()) << "and again for the next one";
  // A selection made otherwise is not restored.
  SetSelectedElementID(5, 0);
  Request(4);
  RunLoad();
  loadFinished();
  EXPECT_EQ(2u, m_published.m_vecCursors.size());
}

// A 3D-line design: the chosen line's corridor is drawn in the plan view as each 3D line arrives,
// and a line chosen by position is restored then (not by the backdrop steps or the load).
TEST_F(KelvorNavigationProcessorTest, A3DLineDesignDrawsEachArrivingLineAndRestoresTheSelection) {
  // Gives the same corridor record at every call, so that it can be found by its address among the
  // published plan views, and counts the calls.
  struct C3DLinesTestEngine : CAnalyticPlaneEngine {
    void CreatePlanViewEntities(std::shared_ptr<CPlanViewDesignEntities>& entities, bool& failed) override {
      failed = false;
      entities = m_pCorridor;
      ++m_nCalls;
    }
    std::shared_ptr<CPlanViewDesignEntities> m_pCorridor = std::make_shared<CPlanViewDesignEntities>(0, true);
    int m_nCalls = 0;
  };
  auto engine = std::make_shared<C3DLinesTestEngine>();
  m_pProcessor->GetEngineFactory().SetMaker(7, [engine](const CNavigationEngineArguments&) { return engine; });
  SetSelectedElementID(0x7ffffffe, 1);
  SetLineSelection(12.5, 40.25, false, 2, 0);
  Request(7, "\\JXData\\Designs\\site\\lines.jxl");
  RunLoad();
  m_pProcessor->ProcessMessage(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(6), 0}));
  const auto drawn = [&] {
    return std::count(m_published.m_vecPlanViews.begin(), m_published.m_vecPlanViews.end(), engine->m_pCorridor);
  };
  // The load may already have drawn the corridor, so the checks below compare with these two
  // starting values and not with zero.
  const int afterLoad = engine->m_nCalls;
  const auto drawnAfterLoad = drawn();
  EXPECT_TRUE(m_published.m_vecCursors.empty()) << "a 3D-line design waits for its line";

  // A master alignment (kind 2) draws nothing; a 3D design line (kind 1) draws its corridor.
  m_pProcessor->ProcessMessage(StraightLine({0, 0}, {100000, 0}, 2, 0));
  EXPECT_EQ(afterLoad, engine->m_nCalls);
  EXPECT_EQ(drawnAfterLoad, drawn());
  EXPECT_TRUE(m_published.m_vecCursors.empty());
  m_pProcessor->ProcessMessage(StraightLine({0, 0}, {100000, 0}, 1, 0));
  EXPECT_EQ(afterLoad + 1, engine->m_nCalls);
  EXPECT_EQ(drawnAfterLoad + 1, drawn()) << "published for the plan view";
  ASSERT_EQ(1u, m_published.m_vecCursors.size());
  EXPECT_DOUBLE_EQ(12.5, m_published.m_vecCursors[0]->m_dX);
  EXPECT_DOUBLE_EQ(40.25, m_published.m_vecCursors[0]->m_dY);
}

TEST_F(KelvorNavigationProcessorTest, AStoredDesignFolderOutsideTheDataFolderIsNotSearched) {
  // The folder name behind a stored design path is used only inside the data folder.
  WriteHost("zones.avoid.dxf", "outside");  // beside the data folder
  // The folder of this path, once the step up is resolved, is the one where the file above lies. A
  // search that took the stored folder as it is would find the file.
  m_pRegistry->GetNavigationRegKey()->SetString(regid::Navigation::LoadedFile, "\\JXData\\..\\x.vqy", eLogNever);
  m_pServices->m_avoidance.m_bZonesEnabled = true;
  SetAvoidanceDistanceSource([] { return CAvoidanceDistances{5, 1}; });
  auto processor = std::make_unique<CKelvorNavigationProcessor>(nullptr, true, m_pServices);
  processor->StartAvoidanceZoneReader(false);
  const std::shared_ptr<CAvoidanceZoneReaderThread> reader = processor->GetAvoidanceZoneReader();
  ASSERT_NE(nullptr, reader);
  // The reader fills its lists on its own thread, so they are looked at only after it has
  // finished.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(reader->GetFinishedEvent(), 10000));
  EXPECT_TRUE(reader->GetLoaded().empty());
  // A file that was opened and turned down would be listed as failed. Both lists being empty shows
  // that it was not even tried.
  EXPECT_TRUE(reader->GetFailed().empty()) << "the file outside was not read";
  // The processor goes before the distance source is cleared, so that no reader of its own can
  // still ask for the distances.
  processor.reset();
  SetAvoidanceDistanceSource(nullptr);
}

TEST_F(KelvorNavigationProcessorTest, ControlsModesKeepTheTestDesignAndSuspendReloads) {
  // The test design is built from the latest position the services have, so one has to be there
  // before event 67.
  m_pServices->m_pLatest = Position();
  Event(67);
  EXPECT_EQ(CKelvorNavigationProcessor::eValveSpeedTest, m_pProcessor->GetControlsMode());
  ASSERT_NE(nullptr, m_pProcessor->GetValveSpeedTestDesign());
  const std::shared_ptr<CMachinePosition> earlier = Position();
  m_clock.Advance(250);
  // The position is 250 ms old when it is given, which separates the two possible stamps: the
  // position's own and the time at which the plane is made.
  Give(earlier);
  ASSERT_EQ(1u, m_published.m_vecPlanes.size());
  EXPECT_EQ(2, m_published.m_vecPlanes[0]->m_nResult) << "the test plane, without any design";
  EXPECT_EQ(GetCurrentTickCount(), m_published.m_vecPlanes[0]->m_dwTimeStamp)
      << "the test plane is made now, not for the position";
  Event(65);
  EXPECT_EQ(nullptr, m_pProcessor->GetValveSpeedTestDesign()) << "leaving the test drops its design";

  // Benching: no plane, and settings reloads wait until the mode changes again.
  Event(72);
  // The change below is not lost while benching: the method stays 0 until event 65 ends the mode,
  // and that event brings the values up to 12 without a further change being sent.
  EXPECT_TRUE(m_pProcessor->IsSettingsReloadSuspended());
  m_pServices->m_values.m_nMethod = 12;
  m_pProcessor->ProcessMessage(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(18), 0}));
  EXPECT_EQ(0, m_pProcessor->GetGuidanceValues().m_nMethod) << "not reloaded while benching";
  Give(Position());
  EXPECT_EQ(1u, m_published.m_vecPlanes.size()) << "nothing published while benching";
  Event(65);
  EXPECT_FALSE(m_pProcessor->IsSettingsReloadSuspended());
  EXPECT_EQ(12, m_pProcessor->GetGuidanceValues().m_nMethod) << "reloaded at once";
}

// A drawing of one line from (x, 100) to (x + 10, 100).
std::string OneLineDrawing(int x) {
  // Pairs of a group code and its value, one to a line: code 8 is the layer, 10 and 20 are the
  // start point's x and y, 11 and 21 the end point's.
  return "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n" + std::to_string(x) + "\n20\n100\n11\n" +
         std::to_string(x + 10) + "\n21\n100\n0\nENDSEC\n0\nEOF\n";
}

// A processor of a machine with 3D sensors, which reads the avoidance zones of the data folder.
TEST_F(KelvorNavigationProcessorTest, TheActiveProfileLoadsTheProfileEngineAndFollowsItsOriginMirrorAndBench) {
  auto makeProfile = [](const char* name) {
    auto profile = std::make_shared<C2DHexProfile>(name);
    profile->InsertAtCursor({2, 0});
    profile->InsertAtCursor({1, -1});
    return profile;
  };
  auto active = std::make_shared<CActiveProfile>();
  active->m_strProfileName = "Trench";
  active->m_pProfile = makeProfile("Trench");
  active->m_nOrigin = 1;
  m_pServices->m_values.m_n2DBenchMode = 1;
  // The profile lies in the plane across the machine, so the bench point's y and z are what its
  // vertices are placed by: offset 5 and elevation 98.
  m_pServices->m_values.m_benchPoint = {0, 5, 98};
  m_pProcessor->ProcessMessage(std::shared_ptr<const CActiveProfile>(active));
  RunLoad();
  ASSERT_TRUE(m_pProcessor->IsDesignLoaded());
  EXPECT_EQ(m_pProcessor->GetDesignType(), 8);
  EXPECT_EQ(m_pProcessor->GetDesignFile(), "Trench");
  auto* engine = dynamic_cast<CProfile2DNavigationEngine*>(m_pProcessor->GetEngine().get());
  ASSERT_NE(engine, nullptr);
  // Vertex 1 (2, 0) sits on the bench point (5, 98).
  const auto& vertices = engine->GetPlacedVertices();
  const int anchor = engine->GetAnchorQueueIndex();
  // Has to stop the test when no anchor was found: a negative index turned into size_t would read
  // far outside the vertices.
  ASSERT_GE(anchor, 0);
  EXPECT_DOUBLE_EQ(vertices[static_cast<size_t>(anchor)].first, 5);
  EXPECT_DOUBLE_EQ(vertices[static_cast<size_t>(anchor)].second, 98);

  // The same profile with another origin and mirrored keeps the engine.
  auto moved = std::make_shared<CActiveProfile>(*active);
  moved->m_nOrigin = 2;
  moved->m_bInverted = true;
  m_pProcessor->ProcessMessage(std::shared_ptr<const CActiveProfile>(moved));
  EXPECT_EQ(m_pProcessor->GetEngine().get(), engine);
  EXPECT_TRUE(m_pProcessor->IsDesignLoaded());

  // A bench that goes unusable takes the reference away on change 18 with parameter 2.
  m_pServices->m_values.m_n2DBenchMode = 0;
  m_pProcessor->ProcessMessage(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(18), 2}));
  // Asked at the bench point itself, where the profile had an elevation while it was placed. No
  // value here means that the reference is gone, though the engine stays loaded.
  EXPECT_EQ(engine->GetDesignElevation({0, 5, 98}, m_pProcessor->GetLocationHandle(0)), kNoValue);

  // Another profile makes a new engine; no active profile unloads it.
  auto other = std::make_shared<CActiveProfile>();
  other->m_strProfileName = "Ditch";
  other->m_pProfile = makeProfile("Ditch");
  m_pProcessor->ProcessMessage(std::shared_ptr<const CActiveProfile>(other));
  // The pointer held until now belonged to the engine that was just replaced, so it is fetched
  // again before use.
  engine = dynamic_cast<CProfile2DNavigationEngine*>(m_pProcessor->GetEngine().get());
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->GetProfile(), other->m_pProfile);
  EXPECT_EQ(m_pProcessor->GetDesignFile(), "Ditch");
  m_pProcessor->ProcessMessage(std::make_shared<const CActiveProfile>());
  EXPECT_FALSE(m_pProcessor->GetEngine());
  EXPECT_EQ(m_pProcessor->GetDesignType(), 0);
}

// The base fixture with avoidance zones switched on and a processor for 3D sensors. Reader threads
// really run here, so results come at times of their own, and a test waits for them before it goes
// on.
class AvoidanceZoneProcessorTest : public KelvorNavigationProcessorTest {
 protected:
  void SetUp() override {
    KelvorNavigationProcessorTest::SetUp();
    SetAvoidanceDistanceSource([] { return CAvoidanceDistances{5, 1}; });
    m_pServices->m_avoidance.m_bZonesEnabled = true;
    // Replaces the processor made by the base SetUp, once the distances and the zone option it
    // needs are set.
    MakeProcessor(true);
  }
  void TearDown() override {
    // Ends the processor before the distance source is cleared. The base TearDown resets the same
    // pointer again, which does nothing when it is already empty.
    m_pProcessor.reset();
    SetAvoidanceDistanceSource(nullptr);
    KelvorNavigationProcessorTest::TearDown();
  }
  void CopyFixture(const std::string& name, const std::string& to) {
    std::ifstream in(std::string(QUENRIX_TESTDATA_DIR) + "/avoidance/" + name, std::ios::binary);
    WriteHost(to, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }

  // Each card activity source's announcements in order (3 started, 4 ended).
  std::map<unsigned, std::vector<int>> CardActivities() const {
    std::map<unsigned, std::vector<int>> activities;
    // Zones and backdrops announce themselves in turn on one message type, so the order means
    // something only within one source, which is carried in the parameter.
    for (const auto& event : m_cardEvents.All()) activities[event->m_Param].push_back(event->m_Event);
    return activities;
  }

  // These take the readers' results from the bus. The processor does not get them by itself, as
  // its queue is not drained, so a test passes each on when it wants it handled. WaitFor(n) waits
  // until n have come in since the start.
  CPublishedMessages<CAvoidanceZoneEntities> m_sets;
  CPublishedMessages<CDXFEntities> m_backdrops;
  CPublishedMessages<CSimpleMessage<EHardwareEvent, unsigned int>> m_cardEvents;
};

TEST_F(AvoidanceZoneProcessorTest, ASiteWideZoneFileIsAnnouncedAndItsReaderReleased) {
  CopyFixture("zones.avoid.dxf", "JXData/zones.avoid.dxf");
  m_pProcessor->StartAvoidanceZoneReader(false);
  ASSERT_NE(nullptr, m_pProcessor->GetAvoidanceZoneReader());
  const auto set = m_sets.WaitFor(1);
  ASSERT_NE(nullptr, set);
  EXPECT_GT(set->GetZoneCount(), 0u);
  m_pProcessor->ProcessMessage(set);
  EXPECT_EQ((std::vector<std::string>{"Avoidance Zone loaded"}), m_pServices->m_vecBoxes);
  EXPECT_EQ(nullptr, m_pProcessor->GetAvoidanceZoneReader());
  EXPECT_EQ((std::vector<int>{0}), m_published.m_vecJumps) << "the zones' training jump";

  // The file gone at the next read: the operator is told it is no longer used.
  std::remove(Host("JXData/zones.avoid.dxf").c_str());
  m_pProcessor->StartAvoidanceZoneReader(false);
  m_pProcessor->ProcessMessage(m_sets.WaitFor(2));
  EXPECT_EQ((std::vector<std::string>{"Avoidance Zone loaded", "Avoidance Zone unloaded"}), m_pServices->m_vecBoxes);
}

TEST_F(AvoidanceZoneProcessorTest, AResultOfAReplacedReaderIsDropped) {
  CopyFixture("zones.avoid.dxf", "JXData/zones.avoid.dxf");
  m_pProcessor->StartAvoidanceZoneReader(false);
  const auto first = m_sets.WaitFor(1);
  m_pProcessor->StartAvoidanceZoneReader(false);  // a new design: a new read
  // Both results are waited for before either is handled, so the older one certainly arrives while
  // the second reader is the current one. It must neither show a box nor release that reader.
  const auto second = m_sets.WaitFor(2);
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  m_pProcessor->ProcessMessage(first);
  EXPECT_TRUE(m_pServices->m_vecBoxes.empty()) << "the old read says nothing of the current one";
  EXPECT_NE(nullptr, m_pProcessor->GetAvoidanceZoneReader());
  m_pProcessor->ProcessMessage(second);
  EXPECT_EQ(1u, m_pServices->m_vecBoxes.size());
}

TEST_F(AvoidanceZoneProcessorTest, AReaderThatDoesNotStopInTimeIsKeptUntilItEnds) {
  WriteHost("JXData/broken.avoid.dxf", "not a drawing");
  // Two signals hold the reader still: boxShown says that it has reached its message box, and
  // release lets it leave. The callback runs on the reader's thread.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> boxShown;
  m_pServices->m_avoidance.m_messageBox = [&, released](const std::string&, const std::string&, const std::string&,
                                                        LONG) {
    boxShown.set_value();
    released.wait();
  };
  m_pProcessor->StartAvoidanceZoneReader(false);
  // The test keeps its own hold on the reader, so that it can wait for the thread after the
  // processor has let go of it.
  const std::shared_ptr<CAvoidanceZoneReaderThread> reader = m_pProcessor->GetAvoidanceZoneReader();
  ASSERT_NE(nullptr, reader);
  // Without this wait the stop could come before the box is open, and the reader would simply end
  // in time.
  ASSERT_EQ(std::future_status::ready, boxShown.get_future().wait_for(std::chrono::seconds(10)));
  CTraceCapture trace;
  m_pProcessor->StopAllReaders();  // the reader is stuck in its message box
  EXPECT_TRUE(trace.Contains("CAvoidanceZoneReaderThread timed out on Die() request."));
  EXPECT_EQ(nullptr, m_pProcessor->GetAvoidanceZoneReader());
  EXPECT_EQ(1u, m_pProcessor->GetParkedReaderCount()) << "not released while it runs";
  release.set_value();
  // Once the thread has really ended, the second StopAllReaders finds nothing to stop but clears
  // out the parked reader.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(reader->GetThreadHandle(), 10000));
  m_pProcessor->StopAllReaders();
  EXPECT_EQ(0u, m_pProcessor->GetParkedReaderCount());
  EXPECT_EQ(0u, m_sets.Count()) << "a stopped reader publishes nothing";
}

TEST_F(AvoidanceZoneProcessorTest, TheDesignFolderLineworkIsChosenOverItsAvoidanceFileAfterTheZones) {
  // The avoidance file ends in .jxl too, so the search for linework has to pass over it and settle
  // on a.jxl. The drawing is there to show that linework, even when it cannot be opened, keeps a
  // drawing from being looked for.
  WriteHost("JXData/site/b.avoid.jxl", "zones");
  WriteHost("JXData/site/a.jxl", "not a linework container");
  WriteHost("JXData/site/background.dxf", "a drawing");
  Request(4, "\\JXData\\site\\design.vqy");
  RunLoad();
  ASSERT_EQ((std::vector<unsigned>{0}), m_published.m_vecLoadStatuses);
  CTraceCapture trace;
  // The processor hears its own load-finished change: the zones are read, then the backdrops.
  m_pProcessor->ProcessMessage(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(6), 0}));
  const std::shared_ptr<CAvoidanceZoneReaderThread> reader = m_pProcessor->GetAvoidanceZoneReader();
  ASSERT_NE(nullptr, reader);
  EXPECT_TRUE(m_published.m_vecEvents.empty()) << "no backdrop before the zones";
  m_pProcessor->ProcessMessage(m_sets.WaitFor(1));
  // a.jxl is the linework (it cannot be opened: event 62 for the design folder's kind 1), and
  // no drawing backdrop is looked for beside it.
  EXPECT_EQ((std::vector<std::pair<int, unsigned>>{{62, 0x40001}}), m_published.m_vecEvents);
  EXPECT_FALSE(trace.Contains("background.dxf"));
}

// The design folder's linework places the training machine at its origin (reason 2); a container
// that holds no linework is dropped with its log line and places nothing.
TEST_F(AvoidanceZoneProcessorTest, DesignFolderLineworkPlacesTheTrainingMachineAndAnEmptyOneIsDropped) {
  lwk::CStream tile(5, 480000, 6100000);
  lwk::CVertex a, b;
  b.m_point = {5000, 0};
  tile.Line(a, b);
  // Tile and container carry the same origin, and it is this origin, not the line's end points,
  // that the training machine is sent to.
  lwk::CContainer linework(lwk::ContainerHeader(3, 480000, 6100000, 40));
  linework.Page("0X0.LWK", tile.End().Get());
  WriteHost("JXData/site/a.jxl", linework.Flat());
  Request(4, "\\JXData\\site\\design.vqy");
  RunLoad();
  ASSERT_EQ((std::vector<unsigned>{0}), m_published.m_vecLoadStatuses);
  CTraceCapture trace;
  m_pProcessor->ProcessMessage(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(6), 0}));
  m_pProcessor->ProcessMessage(m_sets.WaitFor(1));
  // The design's own jump, then the linework's (the zone handler loads the backdrops before it
  // places the machine at the zones).
  ASSERT_EQ((std::vector<int>{3, 2, 0}), m_published.m_vecJumps);
  EXPECT_EQ(480000, m_published.m_vecJumpPoints[1].x);
  EXPECT_EQ(6100000, m_published.m_vecJumpPoints[1].y);
  // Linework gives a place in plan only; the elevation is left without a value so that none is
  // made up for the machine.
  EXPECT_EQ(kNoValue, m_published.m_vecJumpPoints[1].z);
  EXPECT_FALSE(trace.Contains("contains no linework data"));

  WriteHost("JXData/site/a.jxl", lwk::CContainer(lwk::ContainerHeader(3, 480000, 6100000, 40)).Flat());
  // The folder's backdrop was dealt with after the first zones, so it is asked for again. The file
  // is then opened once the new zone result is handled.
  m_pProcessor->RequestLocalBackdrop(false);
  m_pProcessor->StartAvoidanceZoneReader(false);
  m_pProcessor->ProcessMessage(m_sets.WaitFor(2));
  EXPECT_TRUE(trace.Contains("File \\JXData\\site\\a.jxl contains no linework data"));
  // One more jump with reason 0 and none with reason 2: a container without a page has an origin
  // in its header but must not move the machine there.
  EXPECT_EQ((std::vector<int>{3, 2, 0, 0}), m_published.m_vecJumps) << "only the zones' jump";
  EXPECT_TRUE(m_published.m_vecEvents.empty()) << "the file opened: no failure event";
}

TEST_F(AvoidanceZoneProcessorTest, CardRemovalAndZoneChangesStartANewZoneRead) {
  CTraceCapture trace;
  m_pProcessor->ProcessMessage(std::make_shared<const CRemovableStorageDeviceEvent>(2));
  EXPECT_TRUE(trace.Contains("Global DXF backdrop: load cancelled"));
  ASSERT_NE(nullptr, m_pProcessor->GetAvoidanceZoneReader());
  // Handing over the result releases this reader. The reader found after the next change is
  // therefore a new one and not this one still running.
  m_pProcessor->ProcessMessage(m_sets.WaitFor(1));

  SetSelectedElementID(12, 0);
  m_pRegistry->GetOnlineGuidanceRegKey()->SetBool(regid::OnlineGuidance::AutoSelectElement, true, eLogNever);
  m_pProcessor->ProcessMessage(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(15), 1}));
  EXPECT_NE(nullptr, m_pProcessor->GetAvoidanceZoneReader());
  // A new unit changes how figures are shown, not the guide line.
  int kind = 0;
  EXPECT_EQ(12, GetSelectedElementID(&kind));
  EXPECT_EQ(0, kind);
  EXPECT_TRUE(m_pRegistry->GetOnlineGuidanceRegKey()->GetBool(regid::OnlineGuidance::AutoSelectElement));
  EXPECT_EQ(0, m_published.m_nSelectionChanges);
  // Takes the second result as well, so that the test ends with its zone reader finished.
  m_pProcessor->ProcessMessage(m_sets.WaitFor(2));
}

TEST_F(AvoidanceZoneProcessorTest, TheSiteMapIsReadAfterTheZonesAndItsReaderReleased) {
  WriteHost("JXData/site.dxf", OneLineDrawing(500));
  CTraceCapture trace;
  m_pProcessor->RequestGlobalBackdrop(false);
  m_pProcessor->StartAvoidanceZoneReader(false);
  // A request for the site map is only noted. The drawing is opened when the zone result has been
  // handled, so the two do not read from the card at the same time.
  EXPECT_EQ(nullptr, m_pProcessor->GetDXFReader(CDXFEntities::kGlobal)) << "the zones come first";
  m_pProcessor->ProcessMessage(m_sets.WaitFor(1));
  ASSERT_NE(nullptr, m_pProcessor->GetDXFReader(CDXFEntities::kGlobal));
  EXPECT_TRUE(trace.Contains("Global DXF backdrop: loading \\JXData\\site.dxf"));
  EXPECT_FALSE(m_pProcessor->IsBackdropDone(CDXFEntities::kGlobal));

  const std::shared_ptr<const CDXFEntities> record = m_backdrops.WaitFor(1);
  ASSERT_NE(nullptr, record);
  ASSERT_TRUE(record->IsLoaded());
  EXPECT_EQ(1u, record->m_pStore->GetCount());
  m_pProcessor->ProcessMessage(record);
  ASSERT_EQ((std::vector<int>{0, 1}), m_published.m_vecJumps) << "the zones' jump, then the site map's";
  EXPECT_EQ(500, m_published.m_vecJumpPoints[1].x) << "the drawing's origin";
  EXPECT_EQ(100, m_published.m_vecJumpPoints[1].y);
  EXPECT_TRUE(trace.Contains("Global DXF backdrop: load complete"));
  EXPECT_TRUE(m_pProcessor->IsBackdropDone(CDXFEntities::kGlobal));
  EXPECT_EQ(nullptr, m_pProcessor->GetDXFReader(CDXFEntities::kGlobal));
  EXPECT_EQ(0u, m_pProcessor->GetParkedReaderCount());

  // The same result a second time, now that its reader is gone: it is logged and otherwise
  // ignored, so the machine is not moved twice.
  m_pProcessor->ProcessMessage(record);
  EXPECT_TRUE(trace.Contains("Global DXF backdrop entities received: no file reader thread to destroy"));
  EXPECT_EQ(2u, m_published.m_vecJumps.size());
  // The zones and the site map each kept the card busy from their start to their result.
  std::map<unsigned, std::vector<int>> activities = CardActivities();
  for (unsigned source : {eCardActivityAvoidanceZones, eCardActivityGlobalBackdrop}) {
    SCOPED_TRACE(source);
    // Looking up a source that never announced anything creates an empty list, and taking the
    // first or last entry of that would be undefined, so this has to stop the test.
    ASSERT_FALSE(activities[source].empty());
    EXPECT_EQ(activities[source].front(), eStorageCardActivityStarted);
    EXPECT_EQ(activities[source].back(), eStorageCardActivityEnded);
  }
}

TEST_F(AvoidanceZoneProcessorTest, ASiteMapThatFailsEndsItsStepWithoutAJump) {
  WriteHost("JXData/site.dxf", "not a drawing");
  CTraceCapture trace;
  m_pProcessor->RequestGlobalBackdrop(false);
  m_pProcessor->StartAvoidanceZoneReader(false);
  m_pProcessor->ProcessMessage(m_sets.WaitFor(1));
  const std::shared_ptr<const CDXFEntities> record = m_backdrops.WaitFor(1);
  ASSERT_NE(nullptr, record);
  EXPECT_FALSE(record->IsLoaded());
  m_pProcessor->ProcessMessage(record);
  EXPECT_TRUE(trace.Contains("Global DXF backdrop: load failed"));
  EXPECT_TRUE(m_pProcessor->IsBackdropDone(CDXFEntities::kGlobal));
  // The jump with reason 1 is still announced after a failure, but without coordinates, so nothing
  // is sent to the 0 that an unread drawing would have as its origin.
  ASSERT_EQ((std::vector<int>{0, 1}), m_published.m_vecJumps);
  EXPECT_EQ(kNoValue, m_published.m_vecJumpPoints[1].x) << "not to the drawing's default origin";
}

TEST_F(AvoidanceZoneProcessorTest, TheDesignFolderReadsItsFirstBackgroundDrawingUntilTheDesignIsUnloaded) {
  // Written in reverse order, so that picking a.bg.dxf cannot come from the order in which the
  // files were made.
  WriteHost("JXData/site/b.bg.dxf", OneLineDrawing(0));
  WriteHost("JXData/site/a.bg.dxf", OneLineDrawing(0));
  Request(4, "\\JXData\\site\\design.vqy");
  RunLoad();
  ASSERT_EQ((std::vector<unsigned>{0}), m_published.m_vecLoadStatuses);
  m_pProcessor->ProcessMessage(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(6), 0}));
  m_pProcessor->ProcessMessage(m_sets.WaitFor(1));
  const std::shared_ptr<CDXFFileReader> reader = m_pProcessor->GetDXFReader(CDXFEntities::kLocal);
  ASSERT_NE(nullptr, reader);
  ASSERT_EQ(1u, reader->GetFiles().size()) << "without background.dxf, one of the *.bg.dxf";
  EXPECT_TRUE(reader->GetFiles()[0].ends_with("\\site\\a.bg.dxf")) << reader->GetFiles()[0];

  CTraceCapture trace;
  Request(0, "");
  EXPECT_TRUE(trace.Contains("Local DXF backdrop: load cancelled"));
  EXPECT_EQ(nullptr, m_pProcessor->GetDXFReader(CDXFEntities::kLocal));
  // The unload has let go of the reader, and the test's own hold on it allows waiting for its
  // thread to end.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(reader->GetThreadHandle(), 10000)) << "stopped";

  // A stored design path whose folder lies outside the data folder: nothing there is read.
  WriteHost("background.dxf", OneLineDrawing(0));  // beside the data folder
  Request(4, "\\JXData\\site\\design.vqy");
  RunLoad();
  // Changed after the load, because loading stores the design's own path here. The load-finished
  // change below then finds the stored folder outside the data folder.
  m_pRegistry->GetNavigationRegKey()->SetString(regid::Navigation::LoadedFile, "\\JXData\\..\\x.vqy", eLogNever);
  m_pProcessor->ProcessMessage(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(6), 0}));
  m_pProcessor->ProcessMessage(m_sets.WaitFor(2));
  EXPECT_EQ(nullptr, m_pProcessor->GetDXFReader(CDXFEntities::kLocal));
  EXPECT_TRUE(trace.Contains("Local DXF backdrop: folder .. is not below the data folder"));
  // The step counts as done although no reader was started; otherwise whatever waits for the
  // backdrops would wait for a result that never comes.
  EXPECT_TRUE(m_pProcessor->IsBackdropDone(CDXFEntities::kLocal)) << "nothing to read ends the step";
}

TEST_F(AvoidanceZoneProcessorTest, ABackdropOfAReplacedReaderIsDropped) {
  WriteHost("JXData/site.dxf", OneLineDrawing(500));
  m_pProcessor->RequestGlobalBackdrop(false);
  m_pProcessor->StartAvoidanceZoneReader(false);
  m_pProcessor->ProcessMessage(m_sets.WaitFor(1));
  // Waited for but not handed over, so that it is a finished result still on its way when its
  // reader is stopped.
  const std::shared_ptr<const CDXFEntities> first = m_backdrops.WaitFor(1);
  ASSERT_NE(nullptr, first);
  // The card goes: the site map's reader is stopped and a new read follows the new zones.
  m_pProcessor->ProcessMessage(std::make_shared<const CRemovableStorageDeviceEvent>(2));
  EXPECT_EQ(nullptr, m_pProcessor->GetDXFReader(CDXFEntities::kGlobal));
  m_pProcessor->ProcessMessage(m_sets.WaitFor(2));
  // Nobody asks for the site map again here: losing the card makes the backdrop due once more, and
  // it follows the second zone result as it did the first.
  ASSERT_NE(nullptr, m_pProcessor->GetDXFReader(CDXFEntities::kGlobal));
  m_published.m_vecJumps.clear();
  m_pProcessor->ProcessMessage(first);
  EXPECT_TRUE(m_published.m_vecJumps.empty()) << "the old read says nothing";
  EXPECT_NE(nullptr, m_pProcessor->GetDXFReader(CDXFEntities::kGlobal));
  // The result of the current reader counts: one jump, and the reader is released. Together with
  // the check above this shows that results are told apart by their reader and not by their
  // contents, which are the same.
  m_pProcessor->ProcessMessage(m_backdrops.WaitFor(2));
  EXPECT_EQ((std::vector<int>{1}), m_published.m_vecJumps);
  EXPECT_EQ(nullptr, m_pProcessor->GetDXFReader(CDXFEntities::kGlobal));
}

}  // namespace
