/*
 * Drives a plan view map through designs, backdrops, zones, linework, positions and key events,
 * and checks the view, the selections, the settings and the published messages that result. Most
 * tests open a map without a running thread: they pass payloads to ProcessMessage, which changes
 * the state at once, and then call RunDisplayStep or RunIntakeStep for the periodic work. One test
 * runs the map on its own thread and reaches it through the bus. World coordinates are metres; a
 * map's integer space holds 10000 units a metre about an origin that can move. Settings, the
 * paging tracker, the selected element and the shown coverage layer are shared beyond a single
 * map, so tests set them before the step that reads them.
 */
#include "Kelvor/views/PlanViewMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/views/AvoidanceZonesArtist.h"
#include "Kelvor/views/CoverageArtist.h"
#include "Kelvor/views/DXFBackdropArtist.h"
#include "Kelvor/views/GraphicalGuidanceArtist.h"
#include "Kelvor/views/LaserArtist.h"
#include "Kelvor/views/NamedAlignmentArtist.h"
#include "Kelvor/views/PagedLineworkArtist.h"
#include "Kelvor/views/PlanViewDesignArtist.h"
#include "Kelvor/views/PlanViewVehicleArtist.h"
#include "Kelvor/views/SharedWorldPoint.h"
#include "NavigationEngineLib/avoidance/AvoidanceZone.h"
#include "NavigationEngineLib/avoidance/AvoidanceZoneEntities.h"
#include "NavigationEngineLib/backdrops/DXFEntities.h"
#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "NavigationEngineLib/entities/ExtensionEntity.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/entities/LineworkEntityFactory.h"
#include "NavigationEngineLib/entities/PolygonEntity.h"
#include "NavigationEngineLib/entities/PolylineEntity.h"
#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "NavigationEngineLib/linework/CursorPosition.h"
#include "NavigationEngineLib/linework/LineworkEntities.h"
#include "NavigationEngineLib/linework/NamedAlignmentCollection.h"
#include "NavigationEngineLib/paging/PagingSchemeMessage.h"
#include "NavigationEngineLib/paging/PagingSchemeMessageTracker.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "NavigationEngineLib/testing/GuidanceMethodForTest.h"
#include "NavigationEngineLib/testing/NoPagesScheme.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceCodes.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/FixedPositionStatusFacts.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TestModule.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/DisplayWindow.h"
#include "SharedLib/ui/GraphicalScreenWindowMessage.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "ShellLib/runscreen/GraphicalSelectionArtist.h"
#include "host/gdi/Gdi.h"
#include "host/gdi/Screen.h"
#include "host/kernel/Event.h"
#include "host/testing/ScreenReference.h"
#include "host/testing/ScreenSize.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DimensionsSection.h"

#include "settings/testing/SettingsTestSupport.h"

namespace {

// The map without its own thread: the tests run its handlers and display steps themselves.
class CTestPlanViewMap : public CPlanViewMap {
 public:
  using CPlanViewMap::CPlanViewMap;
  // With an empty body, the thread started at teardown has no messages to work through, so a
  // test's results depend on the handlers and steps it calls itself.
  void ThreadBody() override {}
};

// Builds one closed outline from the corner (x, y): the fifth point repeats the first.
// Rectangle(250000, 2000, 40, 20) therefore has its centre at 250020, 2010, which the placement
// test expects as the new origin. Kind 0 is the design itself and kind 1 its second set.
std::shared_ptr<const CPlanViewDesignEntities> Rectangle(double x, double y, double w, double h, int kind = 0) {
  auto set = std::make_shared<CPlanViewDesignEntities>(kind, true);
  CPlanViewPolyline& line = set->AddPolyline();
  for (const auto& [px, py] : {std::pair{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}})
    line.AppendPoint(px, py);
  return set;
}

// A set of the same kind 0 as a design but without a polyline, so it stands for a design that
// holds nothing, as opposed to no message at all.
std::shared_ptr<const CPlanViewDesignEntities> Empty() { return std::make_shared<CPlanViewDesignEntities>(0, true); }

// The blade's direction is that of travel when the view is to look ahead; by default it has none.
std::shared_ptr<const CMachinePosition> PositionAt(double x, double y, double heading = 0, bool high = true,
                                                   double blade = 1e308) {
  // The position is stamped when it is built. A test makes it old by advancing the driven clock
  // afterwards, and makes the machine current again by building another one.
  auto position = std::make_shared<CMachinePosition>(GetCurrentTickCount());
  // The tips lie 2 m west and east of the centre whatever the heading is. The left tip is the
  // focus point the tests look for: a position at 1010 puts it at 1008, and one at 1000 puts it at
  // 998.
  position->LeftPosition = {x - 2, y, 100};
  position->RightPosition = {x + 2, y, 100};
  position->CentrePosition = {x, y, 100};
  position->m_fourthPoint = {x, y, 100};
  position->MachOrientation = heading;
  position->BladeOrientation = blade;
  auto status = std::make_shared<CMachinePositionStatus>();
  if (high)
    status->SetAccuracy(4, 5);
  else
    status->SetAccuracy(3, 3);  // low accuracy: followed, but without look-ahead
  position->SetStatus(std::move(status));
  return position;
}

using CWorldPoints = std::vector<std::pair<double, double>>;

// A store of the kind holding one polyline through the world points, in the space.
std::unique_ptr<CGraphicalEntityStore> PolylineStore(int kind, const CIntegerSpace& space, const CWorldPoints& points) {
  // The points are stored relative to the origin of the given space, so whoever wraps the store
  // must pass the same space along with it. With another space the same integers would mean
  // another place on the ground.
  auto store = std::make_unique<CGraphicalEntityStore>(kind, false);
  // The entity goes to the store without a release here, unlike the polygon in Zone, which is
  // released once the zone entity has been built from it.
  auto* entity = new CPolylineEntity();
  for (const auto& [x, y] : points) entity->AddPoint(space.WorldToInteger(x, y));
  // The extent is worked out from the points, so this comes after the last point and before the
  // entity is handed on.
  entity->UpdateExtent();
  store->AddEntity(entity);
  return store;
}

// Five points, the last equal to the first, so that a polyline through them is closed.
// Square(1000, 2000, 40) has its left edge on x = 1000 from y 2000 to 2040, which is where the
// tests pick it.
CWorldPoints Square(double x, double y, double size) {
  return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}};
}

// A global backdrop of one square, read into a space of its own centred on it.
std::shared_ptr<const CDXFEntities> Backdrop(double x, double y, double size, int kind = CDXFEntities::kGlobal) {
  // The cast leaves whole metres, as origins are whole numbers. Backdrop(984, 1990, 52) gets the
  // origin 1010, 2016. The store and the entity set must share this space, since the points are
  // converted with it.
  const CIntegerSpace space(static_cast<int32_t>(x + size / 2), static_cast<int32_t>(y + size / 2));
  return std::make_shared<CDXFEntities>(
      std::shared_ptr<CGraphicalEntityStore>(PolylineStore(kind, space, Square(x, y, size))), kind, space);
}

// One square zone in the starting space.
// `ofDesign` marks the set as a design's (unloaded with it), else it is the site's.
std::shared_ptr<CAvoidanceZoneEntities> Zone(double x, double y, double size, const CIntegerSpace& space = {},
                                             bool ofDesign = false) {
  // The points and the zone entity use the same space as the set. A zone far away can so be valid
  // in its own space and still not fit the map's, which is what the test on the bus needs.
  auto set = std::make_shared<CAvoidanceZoneEntities>(space, ofDesign ? 1 : 0);
  auto* polygon = static_cast<CPolygonEntity*>(CreateLineworkEntity(eLineworkPolygon, 0, false));
  for (const auto& [px, py] : Square(x, y, size)) polygon->AddPoint(space.WorldToInteger(px, py));
  polygon->UpdateExtent();
  set->AddZone(new CAvoidanceZoneEntity_2DPolygon(1, polygon, space));
  // Drops the reference held here; the zone entity built from the polygon goes on using it, so
  // this must come after that entity is constructed.
  CGraphicalEntity::Release(polygon);
  return set;
}

// A linework tile of channel 1 (local pages) of the scheme, one polyline in the starting space.
std::shared_ptr<const CPagedLineworkEntities> LineworkTile(uint32_t schemeId, const CWorldPoints& points) {
  // Every tile made here has the same key. Tiles of different schemes differ in their scheme id
  // and points, so it is the id that decides whether the map takes one or discards it.
  CPageKey key;
  key.x = 10;
  key.y = 20;
  key.kind = ePageLineworkTile;
  return std::make_shared<CPagedLineworkEntities>(key, PolylineStore(6, CIntegerSpace(), points), CIntegerSpace(), 1,
                                                  schemeId);
}

// Turns a plain event number into the payload type that ProcessMessage takes for the enum E. The
// parameter carries what goes with the event, such as the released arrow key, an acceptance flag
// or the token of a shared point.
template <class E>
std::shared_ptr<const CSimpleMessage<E, unsigned int>> Event(int event, unsigned int parameter = 0) {
  return std::make_shared<const CSimpleMessage<E, unsigned int>>(
      CSimpleMessage<E, unsigned int>{static_cast<E>(event), parameter});
}

// Fixture that owns one map and what it stands on. A test changes settings and m_hooks first, then
// calls Open, then Show if the map must count as visible on the run screen. A test that needs
// several maps resets m_pMap before it calls Open again.
class PlanViewMapTest : public ::testing::Test {
 protected:
  PlanViewMapTest() {
    m_registry.BuildSections(24, false);
    // The accessors below take no registry argument, so the application's registry has to be set
    // before the first of them is called, and its sections built before that.
    SetApplicationRegistry(&m_registry);
    GetPlanViewRegKey()->SetBool(regid::PlanView::UseAutoPan, true, eLogAlways);
    GetPlanViewRegKey()->SetBool(regid::PlanView::RotateEnabled, true, eLogAlways);
    GetPlanViewRegKey()->SetInt(regid::PlanView::RotateThreshold, 60, eLogAlways);
    GetPlanViewRegKey()->SetByte(regid::PlanView::AutoPanMargin, 5, eLogAlways);
    // Manual-reset and not yet signalled: once set it stays set, so a test can start several maps
    // one after another with the same event.
    m_hStart = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  }
  // Takes things down in the order they depend on each other: the window the map created, its
  // parent, the map, and then the device context the map was drawing on. The global registry
  // pointer is cleared last, because the map may still read settings while it ends and m_registry
  // itself is destroyed after this body.
  ~PlanViewMapTest() override {
    m_pManaged.reset();
    if (m_parent.m_hWnd) m_parent.DestroyWindow();
    // Null in tests that build their own maps and never call Open, so the thread and the map are
    // skipped there.
    if (m_pMap) {
      // Set before Start, so that a thread waiting for the start signal does not hold up Die for
      // its 10000 ms limit.
      SetEvent(m_hStart);
      m_pMap->Start();
      m_pMap->Die(10000);
      m_pMap.reset();
    }
    if (m_hControl) host::DeleteScreenDC(m_hControl);
    CloseHandle(m_hStart);
    host::SetCurrentResourceModule(nullptr);
    SetApplicationRegistry(nullptr);
  }
  // Makes the screen first, then a device context on it, then the map, and attaches the map to
  // that context over the full size. The returned map is attached but not shown as a window; run
  // screen zoom keys are counted only after Show.
  CTestPlanViewMap& Open(int width, int height, SPlanViewMachine machine = {23, true, false, 0}) {
    m_pScreen = std::make_unique<host::testing::CScreenSizeForTest>(width, height);
    m_hControl = host::CreateScreenDC(POINT{0, 0}, nullptr);
    // The hooks are handed over here, so a test has to fill m_hooks before it calls Open.
    m_pMap = std::make_unique<CTestPlanViewMap>(m_hStart, false, machine, m_hooks);
    m_pMap->SetSize(width, height);
    EXPECT_TRUE(m_pMap->InitialiseCanvas());
    m_pMap->OnScreenWindowMessage(m_hControl, CRect(0, 0, width, height));
    return *m_pMap;
  }

  // The map's window shown on the run screen (as well as attached to the test's control).
  void Show() {
    // The parent is 800 by 480 whatever size Open used. Show needs a map, so it is called after
    // Open, and the asserts stop the test early if the window does not appear.
    m_parent.CreateEx(0, nullptr, "Main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 480), nullptr, 0);
    m_pManaged.reset(m_pMap->CreateManagedWindow(&m_parent, false));
    ASSERT_NE(m_pManaged, nullptr);
    m_pManaged->ShowWindow(SW_SHOW);
    ASSERT_TRUE(m_pMap->IsWindowShown());
  }
  // Goes through QueueMessage, as the bus does, so the key-state hook runs but the event is not
  // handled yet. ProcessMessage does the opposite: it runs the handler without the hook.
  void Queue(int event, unsigned int parameter = 0) {
    m_pMap->QueueMessage(std::make_shared<CMessage<CSimpleUIEvent>>(Event<ESimpleUIEvent>(event, parameter)));
  }
  // Runs what the map's thread has queued.
  void Dispatch() { m_pMap->WaitAndProcessMessages(0); }

  // Members are destroyed in reverse order, so the clock, the status facts, the hive and the
  // registry outlive the map and the windows declared below them.
  CDrivenTickClock m_clock;
  CScopedPositionStatusFacts m_facts;
  CTemporaryHive m_hive;
  CRegistry m_registry;
  HANDLE m_hStart = nullptr;
  HDC m_hControl = nullptr;
  std::unique_ptr<host::testing::CScreenSizeForTest> m_pScreen;
  SPlanViewMapHooks m_hooks;
  std::unique_ptr<CTestPlanViewMap> m_pMap;
  // Has a window only once Show has run, which is why the destructor looks at m_hWnd before it
  // destroys one.
  CWnd m_parent;
  std::unique_ptr<CManagedWindow> m_pManaged;
};

// Values 0 to 8 have a name, 8 being the undefined definer. The first value past the end and -1
// check both bounds, so a bad number gives a fixed text and not a read outside the names.
TEST(PlanViewMapNames, DefinersAreLoggedByName) {
  EXPECT_STREQ(GetIntegerSpaceDefinerName(0), "Global Linework Paging Scheme");
  EXPECT_STREQ(GetIntegerSpaceDefinerName(3), "Machine Position");
  EXPECT_STREQ(GetIntegerSpaceDefinerName(8), "Undefined");
  EXPECT_STREQ(GetIntegerSpaceDefinerName(9), "*Invalid enum value*");
  EXPECT_STREQ(GetIntegerSpaceDefinerName(-1), "*Invalid enum value*");
  // Type 35 has no symbol though 34 and 36 have one, so the answer cannot be a single range test
  // from 23 to 39.
  for (const int type : {22, 35, 40}) EXPECT_FALSE(HasPlanViewSymbol(type)) << type;
  for (const int type : {23, 34, 36, 39}) EXPECT_TRUE(HasPlanViewSymbol(type)) << type;
}

// The recorded points lie in the background layer: drawn when the background is rebuilt (a new
// point asks for that), under the guidance lines, and not again on every frame.
TEST_F(PlanViewMapTest, TheRecordedPointsAreDrawnWithTheBackground) {
  // Stands in for the artist of the recorded points and counts how often it is drawn. Its bounds
  // lie about 100 m from the origin, in a spot nothing else in this test uses, so its right edge
  // of 1000010 shows which layer it was put in.
  class CProbe final : public CNonThreadedForegroundArtist {
   public:
    using CNonThreadedForegroundArtist::CNonThreadedForegroundArtist;
    CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override {
      bounds = CIntegerRect::FromCorners({1000000, 1000000}, {1000010, 1000010});
      return bounds;
    }
    bool SetIntegerSpace(const CIntegerSpace& space) override {
      StoreIntegerSpace(space);
      return true;
    }
    void Draw(CDC&) override { ++m_nDraws; }
    int m_nDraws = 0;
  };
  CProbe* probe = nullptr;
  // Called while Open constructs the map. The raw pointer is kept for counting and is valid only
  // as long as the map that received the artist lives.
  m_hooks.m_makePointArtist = [&probe](CCanvasUnion* canvas, TraceCategory* trace) -> CNonThreadedArtist* {
    return probe = new CProbe(canvas, trace);
  };
  CTestPlanViewMap& map = Open(480, 272);
  ASSERT_NE(probe, nullptr);
  CCanvasUnion& canvas = *map.GetCanvas();
  EXPECT_EQ(canvas.GetLayerBounds(CCanvasUnion::kBackground).right, 1000010);
  EXPECT_NE(canvas.GetLayerBounds(CCanvasUnion::kForeground).right, 1000010);
  // The first call builds the background and so draws the probe; the second finds it built and
  // leaves the count at 1.
  canvas.Render();
  canvas.Render();
  EXPECT_EQ(probe->m_nDraws, 1) << "drawn once with the background, not on every frame";
  map.ProcessMessage(Event<ESimpleUIEvent>(85));  // a point was recorded
  // The event only marks the background as out of date. The count goes to 2 in this render and not
  // while the event is being handled.
  canvas.Render();
  EXPECT_EQ(probe->m_nDraws, 2);
}

// Mode 5 joins text 20458 with a second one chosen by the machine's last two fields: 2153 with the
// flag false, 20495 with the flag true and 2, 20459 with the flag true and 1. Mode 6 gives text
// 2937 alone, and a mode without a message gives an empty string.
TEST_F(PlanViewMapTest, StatusTextsFollowThePositionSystem) {
  host::SetCurrentResourceModule(ui::testing::MakeResourceModule(
      {{20458, "Limits. "}, {2153, "GPS."}, {20495, "ZWJ."}, {20459, "QYJ."}, {2937, "No 3D"}}));
  struct Case {
    SPlanViewMachine machine;
    int mode;
    const char* text;
  } cases[] = {
      {{23, true, false, 0}, 5, "Limits. GPS."},
      {{23, true, true, 2}, 5, "Limits. ZWJ."},
      {{23, true, true, 1}, 5, "Limits. QYJ."},
      {{23, false, false, 0}, 6, "No 3D"},
      {{23, true, false, 0}, 1, ""},
  };
  for (const Case& c : cases) {
    // These maps never get a canvas, since the text needs none. The fixture's destructor knows
    // only m_pMap, so each of them is started and stopped here before it goes out of scope.
    CTestPlanViewMap map(m_hStart, false, c.machine);
    EXPECT_EQ(map.GetStatusText(c.mode), c.text) << c.mode;
    SetEvent(m_hStart);
    map.Start();
    map.Die(10000);
  }
}

TEST_F(PlanViewMapTest, AMachineTypeWithoutSymbolGetsNoVehicleArtist) {
  CTestPlanViewMap& map = Open(480, 272, {35, true, false, 0});
  // Type 35 has no symbol, so code that touches the vehicle artist has to allow for null. The
  // events and the position below go through such code and must leave the status at 0.
  EXPECT_EQ(map.GetVehicleArtist(), nullptr);
  // The events that address the symbol change nothing and the display step still runs.
  map.ProcessMessage(Event<ESimpleUIEvent>(57));
  map.ProcessMessage(Event<EConfigurationChange>(33));
  map.ProcessMessage(PositionAt(10, 10));
  map.RunDisplayStep();
  EXPECT_EQ(map.GetStatusMode(), 0);
}

// Follows one map through the cases in turn, each building on the one before: a design that fits,
// one that does not, an empty one, and one that moves the space. At 10000 units a metre, 250 km is
// 2.5e9 units, more than a signed 32-bit number holds, so a design there needs an origin nearer to
// it.
TEST_F(PlanViewMapTest, IntegerSpacePlacement) {
  CTraceCapture capture;
  CTestPlanViewMap& map = Open(480, 272);
  CPublishedMessages<CPlanViewDesignEntities> republished;

  // A design inside the starting space is only converted.
  map.ProcessMessage(Rectangle(1000, 2000, 40, 20));
  EXPECT_EQ(map.GetDefiner(), eDefinerUndefined);
  EXPECT_EQ(map.GetIntegerSpace().GetOriginX(), 0);

  // One 500 km away cannot share a space with it: status 5, the warning, kept for later.
  map.ProcessMessage(Rectangle(501000, 2000, 40, 20));
  EXPECT_TRUE(map.IsSiteTooLarge());
  EXPECT_EQ(map.GetStatusMode(), CPlanViewMap::kStatusSiteTooLarge);
  EXPECT_TRUE(map.HasPendingDesignEntities());
  EXPECT_EQ(capture.Count("Linework entities don't fit inside integer space! They won't be drawn"), 1u);
  // The display step must not clear a status that a design caused. It lasts until another design,
  // here the empty one, is processed.
  map.RunDisplayStep();
  EXPECT_EQ(map.GetStatusMode(), CPlanViewMap::kStatusSiteTooLarge);
  // A units change publishes the kept design again.
  map.ProcessMessage(Event<EConfigurationChange>(15, 1));
  EXPECT_EQ(republished.Count(), 1u);

  // An empty design and then a design far away: the space moves to it, the definer is noted
  // and the same world area stays on the screen.
  map.ProcessMessage(Empty());
  EXPECT_FALSE(map.IsSiteTooLarge());
  map.GetDesignArtist()->ClearDesign();
  // The view is placed where both spaces can describe it: 190000 m from the old origin at 0 is
  // 1.9e9 units, and about 60 km from the new origin at 250020 is 0.6e9. So the visible rectangle
  // can be compared before and after the move.
  map.CentreOn(190000, 2010, 25);
  const CWorldRect before = map.GetVisibleWorldRect();
  map.ProcessMessage(Rectangle(250000, 2000, 40, 20));
  EXPECT_EQ(map.GetDefiner(), eDefinerPlanViewEntities);
  EXPECT_EQ(map.GetIntegerSpace().GetOriginX(), 250020);
  EXPECT_EQ(
      capture.Count("PlanViewMap: Integer space changed, new location @ 250020,2010  defined by Plan View Entities"),
      1u);
  const CWorldRect after = map.GetVisibleWorldRect();
  EXPECT_NEAR(after.m_dMinX, before.m_dMinX, 1e-3);
  EXPECT_NEAR(after.m_dMaxY, before.m_dMaxY, 1e-3);

  // An empty design after the one that placed the space frees the definer.
  map.ProcessMessage(Empty());
  EXPECT_EQ(map.GetDefiner(), eDefinerUndefined);
}

// Showing and hiding the machine happens in the display step, so each change of the clock or of
// the position is followed by one before the result is checked.
TEST_F(PlanViewMapTest, AStalePositionHidesTheMachineAndStopsTheFollowing) {
  CTestPlanViewMap& map = Open(480, 272);
  map.ProcessMessage(PositionAt(100, 100));
  map.RunDisplayStep();
  EXPECT_TRUE(map.IsMachineShown());
  const CWorldRect followed = map.GetVisibleWorldRect();
  EXPECT_TRUE(followed.Contains(100, 100));

  // Exactly at the limit the position still counts; one millisecond more hides the machine. The
  // limit is therefore the last good age and not the first bad one.
  m_clock.Advance(CPlanViewMap::kStalePositionMs);
  map.RunDisplayStep();
  EXPECT_TRUE(map.IsMachineShown()) << "2000 ms old is still current";
  m_clock.Advance(1);
  map.RunDisplayStep();
  EXPECT_FALSE(map.IsMachineShown());

  // A fresh position shows it again.
  map.ProcessMessage(PositionAt(100, 100));
  map.RunDisplayStep();
  EXPECT_TRUE(map.IsMachineShown());
}

// Each cycle is a position and a display step, and each raises the out-of-range count by one. Four
// cycles leave the space alone, so a few stray positions do not move it; the fifth places it, as
// long as nothing else has defined it.
TEST_F(PlanViewMapTest, TheMachineOutsideAnUndefinedSpaceMovesTheSpaceToItOnTheFifthCycle) {
  CTestPlanViewMap& map = Open(480, 272);
  for (int cycle = 1; cycle <= 4; ++cycle) {
    map.ProcessMessage(PositionAt(700000.4, 5000000.6));
    map.RunDisplayStep();
    EXPECT_EQ(map.GetOutOfRangeCount(), cycle);
    EXPECT_EQ(map.GetDefiner(), eDefinerUndefined) << cycle;
  }
  map.ProcessMessage(PositionAt(700000.4, 5000000.6));
  map.RunDisplayStep();
  EXPECT_EQ(map.GetDefiner(), eDefinerMachinePosition);
  // The origin is rounded to whole metres, not cut off. The left tip is at 699998.4, 5000000.6,
  // which gives 699998 and 5000001.
  EXPECT_EQ(map.GetIntegerSpace().GetOriginX(), 699998);  // the first point, the left tip
  EXPECT_EQ(map.GetIntegerSpace().GetOriginY(), 5000001);
  EXPECT_TRUE(map.GetVisibleWorldRect().Contains(700000.4, 5000000.6));
}

// The new symbol has to take the old one's place in the list of artists, or the map would draw two
// machines, and it must have the position already, as no new one arrives in between.
TEST_F(PlanViewMapTest, ARecreatedSymbolTakesThePlaceAndThePositionOfTheOldOne) {
  CTestPlanViewMap& map = Open(480, 272);
  map.ProcessMessage(PositionAt(1010, 2005));
  map.RunDisplayStep();
  const size_t count = map.GetArtists().size();
  map.RecreateVehicleArtist();
  CPlanViewVehicleArtist* symbol = map.GetVehicleArtist();
  ASSERT_NE(symbol, nullptr);
  const auto& artists = map.GetArtists();
  EXPECT_EQ(std::count(artists.begin(), artists.end(), symbol), 1);
  EXPECT_EQ(artists.size(), count) << "the old symbol is replaced, not kept beside the new one";
  ASSERT_NE(symbol->GetMachinePosition(), nullptr);
  EXPECT_DOUBLE_EQ(symbol->GetMachinePosition()->CentrePosition.x, 1010);
}

// Reads the screen row by row from the top left, so two pictures of the same size compare pixel
// for pixel. The width is widened before the multiplication so that the reserved size is computed
// as a size_t.
std::vector<COLORREF> ScreenPixels(int width, int height) {
  std::vector<COLORREF> pixels;
  pixels.reserve(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(host::GetScreen().GetPixelColour(x, y));
  return pixels;
}

// The origin moves from 0, 0 to 61000, -150000, so the scene about 1005, 2005 gets the offsets
// -59995 and 152005 m. Backdrop, design and zone must all be converted, and the view with them,
// for the picture to come out the same.
TEST_F(PlanViewMapTest, AfterASpaceChangeTheSameWorldAreaIsDrawn) {
  CTestPlanViewMap& map = Open(480, 272);
  map.ProcessMessage(Backdrop(984, 1990, 52));
  map.ProcessMessage(Rectangle(992, 1996, 36, 18));
  map.ProcessMessage(Zone(1022, 2003, 4));
  map.CentreOn(1005, 2005, 30);
  map.RedrawIfRequired();
  const std::vector<COLORREF> before = ScreenPixels(480, 272);
  // A whole number of metres, as the placement rule chooses.
  map.ChangeIntegerSpace(eDefinerMachinePosition, CIntegerSpace(61000, -150000));
  map.RedrawIfRequired();
  // Compared as one truth value, so a failure prints the short message and not the pixel vectors.
  EXPECT_TRUE(ScreenPixels(480, 272) == before) << "the picture moved";
}

// ---- Navigation

// The key-state hook runs where the key event is published; the handling comes later on the
// map's thread. The tests run the two halves in that order.
void QueueThenHandle(CTestPlanViewMap& map, std::initializer_list<int> events) {
  // All the hooks run before the first handler, so the state left by the last key in the list is
  // already there when the first event is handled. The discarding of counted steps depends on
  // this.
  for (const int event : events) map.SetKeyState(static_cast<unsigned int>(event));
  for (const int event : events) map.ProcessMessage(Event<ESimpleUIEvent>(event));
}

// The hook adds up zoom steps when a key is published and the handler spends them later. The map
// is shown first, because otherwise the run screen keys 5 and 6 are not counted.
TEST_F(PlanViewMapTest, ZoomKeysAreCountedWhereTheyArePublishedAndLongPressesDiscardThem) {
  CTestPlanViewMap& map = Open(480, 272);
  Show();
  map.CentreOn(1000, 2000, 100);
  const double width = map.GetVisibleWorldRect().GetWidth();

  // The bus hands the event to the hook before queueing it.
  map.QueueMessage(std::make_shared<CMessage<CSimpleUIEvent>>(Event<ESimpleUIEvent>(5)));
  EXPECT_EQ(map.GetPendingZoomSteps(), 1);
  map.SetKeyState(5);
  map.SetKeyState(5);
  // Three quick presses are one zoom of three steps.
  for (int i = 0; i < 3; ++i) map.ProcessMessage(Event<ESimpleUIEvent>(5));
  // Three steps multiply the step factor by three: 3 x 1.4142 = 4.24, not 1.4142 cubed, which
  // would be 2.83. One handled event spends the whole count and the others find it at zero, so the
  // zoom is not applied three times.
  EXPECT_NEAR(width / map.GetVisibleWorldRect().GetWidth(), 3 * 1.4142136, 0.01);
  EXPECT_EQ(map.GetPendingZoomSteps(), 0);

  // A counted step, then a long press starting: the step is discarded.
  const CWorldRect before = map.GetVisibleWorldRect();
  QueueThenHandle(map, {44, 40, 5});
  EXPECT_EQ(map.GetPendingZoomSteps(), 0);
  EXPECT_NEAR(map.GetVisibleWorldRect().GetWidth(), before.GetWidth(), 1e-6);
  // The long press of zoom-in ends in showing the machine: 6.5 blade widths about it.
  map.ProcessMessage(PositionAt(1010, 2005));
  QueueThenHandle(map, {7});
  const CWorldRect machine = map.GetVisibleWorldRect();
  EXPECT_TRUE(machine.Contains(1010, 2005));
  // The square of 6.5 blade widths has to fit the window whole, so it is the shorter side of the
  // view that matches it; the longer side shows more.
  EXPECT_NEAR(std::min(machine.GetWidth(), machine.GetHeight()), 6.5 * map.GetVehicleArtist()->GetBladeWidth(), 0.1);
  // The flag is gone: counted steps apply again.
  QueueThenHandle(map, {6});
  EXPECT_NEAR(map.GetVisibleWorldRect().GetWidth(), machine.GetWidth() * 1.4142136, 0.1);  // whole units a pixel
  // The long press of zoom-out shows everything: the design and the machine.
  map.ProcessMessage(Rectangle(900, 1900, 200, 200));
  QueueThenHandle(map, {8});
  EXPECT_TRUE(map.GetVisibleWorldRect().Contains(900, 1900));
  EXPECT_TRUE(map.GetVisibleWorldRect().Contains(1100, 2100));
}

// With the threshold at 60 degrees, 55 still leaves north up, though the nearest quarter turn
// would already be 90. Past it the map takes the nearest quarter: 80 gives 1, 170 gives 2 and 260
// gives 3.
TEST_F(PlanViewMapTest, TheMapTurnsInQuarterTurnsPastTheThreshold) {
  struct Case {
    double degrees;
    int quadrant;
  } const cases[] = {{55, 0}, {80, 1}, {170, 2}, {-100 + 360, 3}};
  for (const Case& c : cases) {
    CTestPlanViewMap& map = Open(480, 272);
    map.ProcessMessage(PositionAt(1010, 2005, c.degrees * 3.14159265358979 / 180));
    map.RunDisplayStep();
    EXPECT_EQ(map.GetViewport().GetRotationQuadrant(), c.quadrant) << c.degrees;
    // The map goes before the next Open, so each case starts from an unturned view and not from
    // the quadrant the case before it left.
    m_pMap.reset();
  }
  // Switched off, the map turns back to north up at once.
  CTestPlanViewMap& map = Open(480, 272);
  map.ProcessMessage(PositionAt(1010, 2005, 1.6));
  map.RunDisplayStep();
  ASSERT_EQ(map.GetViewport().GetRotationQuadrant(), 1);
  GetPlanViewRegKey()->SetBool(regid::PlanView::RotateEnabled, false, eLogAlways);
  // Takes effect while the event is handled; no display step is run before the check.
  map.ProcessMessage(Event<EConfigurationChange>(38));
  EXPECT_EQ(map.GetViewport().GetRotationQuadrant(), 0);
  GetPlanViewRegKey()->SetBool(regid::PlanView::RotateEnabled, true, eLogAlways);
}

// Both runs give the blade a direction, so accuracy is the one thing that differs between them.
// Rotation is switched off to keep north at the top, or the pixel rows checked below would mean
// another direction.
TEST_F(PlanViewMapTest, LookAheadOnlyWithAHighAccuracyPosition) {
  GetPlanViewRegKey()->SetBool(regid::PlanView::RotateEnabled, false, eLogAlways);
  for (const bool high : {true, false}) {
    CTestPlanViewMap& map = Open(480, 272);
    map.ProcessMessage(PositionAt(1000, 2000, 0, high, 0));
    map.RunDisplayStep();
    // Driving north out of the margin, a metre a cycle: with a direction the machine goes to the
    // edge of the band behind it (the lower part of the window); without, to the centre.
    const CWorldRect before = map.GetVisibleWorldRect();
    // Drives north until the lower edge of the view changes, which is the first pan. The bound of
    // 2060 ends the loop if the view never moves, and the pixel checks then fail.
    double y = 2000;
    while (y < 2060 && map.GetVisibleWorldRect().m_dMinY == before.m_dMinY) {
      y += 1;
      map.ProcessMessage(PositionAt(1000, y, 0, high, 0));
      map.RunDisplayStep();
    }
    // Screen rows grow downwards, so a machine in the lower part has a larger y. With look-ahead
    // it must lie below row 136 + 40 = 176; without it, within 2 pixels of the middle row 136.
    const CIntegerPoint pixel =
        map.GetViewport().IntegerToScreen(map.GetIntegerSpace().WorldToInteger(998, y));  // the focus point
    if (high)
      EXPECT_GT(pixel.y, 272 / 2 + 40);
    else
      EXPECT_NEAR(pixel.y, 272 / 2, 2);
    m_pMap.reset();
  }
  GetPlanViewRegKey()->SetBool(regid::PlanView::RotateEnabled, true, eLogAlways);
}

// The machine as it appears (at start, or again after its positions stopped) is centred, though
// its focus point lies inside the margins: near the lower edge its symbol, which reaches behind
// the blade, would be half out of sight. Later positions inside the margins leave the view.
TEST_F(PlanViewMapTest, TheMachineAsItAppearsIsCentred) {
  GetPlanViewRegKey()->SetBool(regid::PlanView::RotateEnabled, false, eLogAlways);
  CTestPlanViewMap& map = Open(480, 272);
  // Takes the machine's centre and looks at the left tip 2 m west of it, the point that following
  // keeps in view.
  const auto focusPixel = [&](double x, double y) {
    return map.GetViewport().IntegerToScreen(map.GetIntegerSpace().WorldToInteger(x - 2, y));
  };
  map.ProcessMessage(PositionAt(1000, 2000, 0, true, 0));
  map.RunDisplayStep();
  EXPECT_NEAR(focusPixel(1000, 2000).y, 272 / 2, 2);
  EXPECT_NEAR(focusPixel(1000, 2000).x, 480 / 2, 2);
  m_clock.Advance(CPlanViewMap::kStalePositionMs + 1);
  map.RunDisplayStep();
  ASSERT_FALSE(map.IsMachineShown());
  // Back near the lower edge, inside the margins.
  const CWorldRect view = map.GetVisibleWorldRect();
  // 12 percent above the lower edge is more than the 5 percent margin, so following alone would
  // leave the view as it is. Only the machine's reappearance can account for the centring checked
  // next.
  const double low = view.m_dMinY + 0.12 * (view.m_dMaxY - view.m_dMinY);
  map.ProcessMessage(PositionAt(1002, low, 0, true, 0));
  map.RunDisplayStep();
  EXPECT_TRUE(map.IsMachineShown());
  EXPECT_NEAR(focusPixel(1002, low).y, 272 / 2, 2);
  // Three metres further north the machine has moved up from the centre row and the view has
  // stayed, so the row is smaller than before.
  map.ProcessMessage(PositionAt(1002, low + 3, 0, true, 0));
  map.RunDisplayStep();
  EXPECT_LT(focusPixel(1002, low + 3).y, 272 / 2 - 5) << "a position inside the margins moved the view";
  // A jump far beyond the window is centred too.
  map.ProcessMessage(PositionAt(1300, 2300, 0, true, 0));
  map.RunDisplayStep();
  EXPECT_NEAR(focusPixel(1300, 2300).y, 272 / 2, 2);
  EXPECT_NEAR(focusPixel(1300, 2300).x, 480 / 2, 2);
  GetPlanViewRegKey()->SetBool(regid::PlanView::RotateEnabled, true, eLogAlways);
}

// The distance counts from where the machine was when the user panned, here y = 2000. At 2000.9 it
// has moved 0.9 m and the panned view stays; at 2001.1 it has moved 1.1 m and following starts
// again.
TEST_F(PlanViewMapTest, AManualPanSuspendsFollowingUntilTheMachineHasMovedOneMetre) {
  CTestPlanViewMap& map = Open(480, 272);
  Show();
  map.ProcessMessage(PositionAt(1000, 2000));
  map.RunDisplayStep();
  map.ProcessMessage(Event<ESimpleUIEvent>(2));  // pan down, far from the machine
  map.ProcessMessage(Event<ESimpleUIEvent>(2));
  map.ProcessMessage(Event<ESimpleUIEvent>(2));
  map.ProcessMessage(Event<ESimpleUIEvent>(2));
  const CWorldRect panned = map.GetVisibleWorldRect();
  // The machine has to be out of view here, or the last check would hold without any following.
  ASSERT_FALSE(panned.Contains(998, 2000));
  for (const double y : {2000.0, 2000.6, 2000.9}) {
    map.ProcessMessage(PositionAt(1000, y));
    map.RunDisplayStep();
    EXPECT_NEAR(map.GetVisibleWorldRect().m_dMinY, panned.m_dMinY, 1e-6) << y;
  }
  map.ProcessMessage(PositionAt(1000, 2001.1));
  map.RunDisplayStep();
  map.RunDisplayStep();
  EXPECT_TRUE(map.GetVisibleWorldRect().Contains(998, 2001.1));
}

// The design puts the origin at 250020, so a machine at 10 lies about 250 km off and cannot be
// converted. Eight cycles are more than the five that would move an undefined space, yet the
// design's claim on the space must win. The warning is logged on the change of state and not each
// cycle.
TEST_F(PlanViewMapTest, AMachineFarFromTheDesignIsReportedOnceAndShowsStatusFive) {
  CTraceCapture capture;
  CTestPlanViewMap& map = Open(480, 272);
  map.ProcessMessage(Rectangle(250000, 2000, 40, 20));
  ASSERT_EQ(map.GetDefiner(), eDefinerPlanViewEntities);
  for (int cycle = 0; cycle < 8; ++cycle) {
    map.ProcessMessage(PositionAt(10, 10));
    map.RunDisplayStep();
  }
  EXPECT_EQ(capture.Count("Plan View Map: Can't draw machine because it is too far away from the design linework"), 1u);
  EXPECT_TRUE(map.IsMachineOutOfRange());
  EXPECT_EQ(map.GetStatusMode(), CPlanViewMap::kStatusSiteTooLarge);
  EXPECT_EQ(map.GetDefiner(), eDefinerPlanViewEntities) << "a space the design placed stays";
  // Asked to show the machine now, the view does so once it is back.
  EXPECT_FALSE(map.ZoomToMachine());
  // Centred 22 m east of the machine's left tip with a half width of 5, the view does not hold the
  // machine. With auto pan off as well, only the remembered request can bring it in.
  map.CentreOn(250030, 2015, 5);
  map.SetAutoPanEnabled(false);  // only the request brings the machine into view
  for (int cycle = 0; cycle < 2; ++cycle) {
    map.ProcessMessage(PositionAt(250010, 2005));
    map.RunDisplayStep();
  }
  EXPECT_EQ(capture.Count("Plan View Map: Machine in range"), 1u);
  EXPECT_EQ(map.GetStatusMode(), 0);
  EXPECT_TRUE(map.GetVisibleWorldRect().Contains(250008, 2005)) << "shown as asked";
}

// ---- Selection modes

// A design of one line through the points, with an element id.
std::shared_ptr<const CPlanViewDesignEntities> DesignLine(const CWorldPoints& points, int32_t element) {
  // The element argument goes into the line's attributes unchanged. A number such as 5 is what a
  // confirmed pick reports, while kNotSelectable makes a line without one, which can be found
  // again only by its place.
  auto set = std::make_shared<CPlanViewDesignEntities>(0, true);
  CPlanViewPolyline& line = set->AddPolyline();
  for (const auto& [x, y] : points) line.AppendPoint(x, y);
  line.SetAttributes(element, CPlanViewPolyline::kLineKind, CPlanViewPolyline::kVisible);
  return set;
}

// The backdrop line is 40 units from the cursor and counts as 40 + 50 = 90. A design line at 80 or
// 89 units is therefore nearer and wins, and one at 100 loses, though by plain distance the
// backdrop would win each time.
TEST_F(PlanViewMapTest, PickNearestGivesBackdropAndLineworkFiftyUnitsHandicap) {
  struct Case {
    double designUnits;  // from the cursor; the backdrop line is 40 units away
    int winner;          // 0 the backdrop, 1 the design
  } const cases[] = {{80, 1}, {100, 0}, {89, 1}};
  for (const Case& c : cases) {
    CTestPlanViewMap& map = Open(480, 272);
    const double cursor = 1000.0040;
    map.ProcessMessage(
        std::make_shared<const CDXFEntities>(std::shared_ptr<CGraphicalEntityStore>(PolylineStore(
                                                 0, CIntegerSpace(1000, 2000), {{1000, 1990}, {1000, 2010}})),
                                             CDXFEntities::kGlobal, CIntegerSpace(1000, 2000)));
    const double x = cursor + c.designUnits / 10000;
    map.ProcessMessage(DesignLine({{x, 1990}, {x, 2010}}, 5));
    const CLineworkSelection picked = map.PickNearest(map.GetIntegerSpace().WorldToInteger(cursor, 2000));
    ASSERT_TRUE(picked) << c.designUnits;
    EXPECT_EQ(picked.m_nKind, c.winner) << c.designUnits;
    m_pMap.reset();
  }
}

// A selection runs in steps: event 1 of the mode starts it and hides the machine, event 27 picks
// the line near the cursor into the selected list, 29 or 34 confirms it, and mode 0 ends it and
// puts the view back. A pick alone publishes nothing; configuration change 7 comes with the
// confirmation.
TEST_F(PlanViewMapTest, PickingAndConfirmingALinePublishesTheSelectedElement) {
  CTestPlanViewMap& map = Open(480, 272);
  Show();
  CPublishedMessages<CConfigurationChange> changes;
  CPublishedMessages<CSimpleUIEvent> events;
  map.ProcessMessage(DesignLine({{1000, 1990}, {1000, 2010}}, 5));
  map.ProcessMessage(Backdrop(1020, 1990, 10));
  map.ProcessMessage(PositionAt(1010, 2000));
  map.RunDisplayStep();
  const CWorldRect before = map.GetVisibleWorldRect();

  map.ProcessMessage(Event<EGraphicalSelectionMode>(1));
  EXPECT_TRUE(map.IsSelectionActive());
  EXPECT_FALSE(map.IsMachineShown());
  EXPECT_TRUE(map.GetSelectionArtist()->IsVisible());
  EXPECT_DOUBLE_EQ(map.GetSelectionArtist()->GetCursorX(), 1008) << "on the machine's focus point";

  // A design element: picked by its number.
  map.GetSelectionArtist()->SetCursorPoint(1000.5, 2000);
  map.ProcessMessage(Event<ESimpleUIEvent>(27));
  ASSERT_NE(map.GetSelectedList(), nullptr);
  map.ProcessMessage(Event<ESimpleUIEvent>(29));
  int kind = 0;
  EXPECT_EQ(GetSelectedElementID(&kind), 5);
  EXPECT_EQ(kind, 0);
  ASSERT_NE(changes.WaitFor(1), nullptr);
  EXPECT_EQ(static_cast<int>(changes.WaitFor(1)->GetEvent()), 7);

  // A backdrop line has no element: with event 34 it is the 3D-line kind of selection, and the
  // guidance artist takes it as the horizontal alignment.
  map.GetSelectionArtist()->SetCursorPoint(1020, 1995);
  map.ProcessMessage(Event<ESimpleUIEvent>(27));
  ASSERT_NE(map.GetSelectedList(), nullptr);
  map.ProcessMessage(Event<ESimpleUIEvent>(34));
  EXPECT_EQ(GetSelectedElementID(&kind), CPlanViewMap::k3DLineElement);
  EXPECT_EQ(kind, 1);
  EXPECT_TRUE(map.GetGuidanceArtist()->GetAlignment());
  // Confirming hands the line to the guidance artist and empties the selected list, so the same
  // pick cannot be confirmed twice.
  EXPECT_EQ(map.GetSelectedList(), nullptr);
  EXPECT_EQ(changes.Count(), 2u);

  // Ending: the machine is back, the view is where it was, and the dialogs hear event 46.
  map.ProcessMessage(Event<EGraphicalSelectionMode>(0));
  EXPECT_FALSE(map.IsSelectionActive());
  EXPECT_TRUE(map.IsMachineShown());
  EXPECT_NEAR(map.GetVisibleWorldRect().m_dMinX, before.m_dMinX, 1e-3);
  ASSERT_NE(events.WaitFor(1), nullptr);
  EXPECT_EQ(static_cast<int>(events.WaitFor(1)->GetEvent()), 46);
}

// The guided line has no element number, so in a new design it is found by its start point. The
// second design's line also starts at 1000, 1990 and is taken; the third one's starts 50 m further
// east, and the guidance line is dropped.
TEST_F(PlanViewMapTest, ANewDesignPicksTheGuidedDesignLineAgainWhereItStarts) {
  CTestPlanViewMap& map = Open(480, 272);
  CPublishedMessages<CConfigurationChange> changes;
  map.ProcessMessage(DesignLine({{1000, 1990}, {1000, 2010}}, CPlanViewPolyline::kNotSelectable));
  map.ProcessMessage(Event<EGraphicalSelectionMode>(1));
  map.GetSelectionArtist()->SetCursorPoint(1000, 2000);
  map.ProcessMessage(Event<ESimpleUIEvent>(27));
  map.ProcessMessage(Event<ESimpleUIEvent>(29));
  map.ProcessMessage(Event<EGraphicalSelectionMode>(0));
  ASSERT_TRUE(map.GetGuidanceArtist()->GetAlignment());
  ASSERT_NE(changes.WaitFor(1), nullptr);

  // The design again, its line longer: guided again, and the program told.
  map.ProcessMessage(DesignLine({{1000, 1990}, {1000, 2030}}, CPlanViewPolyline::kNotSelectable));
  ASSERT_TRUE(map.GetGuidanceArtist()->GetAlignment());
  const CIntegerRect extents = map.GetGuidanceArtist()->GetAlignment().m_pList->GetExtents();
  // The new line is 40 m long, from 1990 to 2030, against 20 m before. The height of 400000 units
  // shows that the new geometry is guided and not the old list kept.
  EXPECT_EQ(extents.GetHeight(), 40 * 10000);
  EXPECT_NE(changes.WaitFor(2), nullptr);
  int kind = 0;
  EXPECT_EQ(GetSelectedElementID(&kind), CPlanViewMap::kNoElementID);
  EXPECT_EQ(kind, 1);
  // A design without it: the line goes.
  map.ProcessMessage(DesignLine({{1050, 1990}, {1050, 2030}}, CPlanViewPolyline::kNotSelectable));
  EXPECT_FALSE(map.GetGuidanceArtist()->GetAlignment());
}

// Here an arrow key starts the selection itself, as mode 4, without a mode event. That needs the
// model setting and a recording mode that maps coverage; configuration event 6 makes the map take
// up the model before the first key.
TEST_F(PlanViewMapTest, ArrowKeysStartTheCoverageCursorAndEscapeEndsIt) {
  GetCoverageRegKey()->SetByte(regid::Coverage::TerrainRecordingMode, 1, eLogAlways);
  GetNavigationRegKey()->SetByte(regid::Navigation::Model, 1, eLogAlways);
  CTestPlanViewMap& map = Open(480, 272);
  Show();
  map.ProcessMessage(Event<EConfigurationChange>(6));
  map.CentreOn(1000, 2000, 25);
  const CWorldRect before = map.GetVisibleWorldRect();
  map.ProcessMessage(Event<ESimpleUIEvent>(38));  // right
  EXPECT_TRUE(map.IsSelectionActive());
  EXPECT_EQ(map.GetSelectionMode(), 4);
  EXPECT_EQ(map.GetSelectionArtist()->GetVelocityX(), 1);
  map.ProcessMessage(Event<ESimpleUIEvent>(39, 3));  // right released
  EXPECT_EQ(map.GetSelectionArtist()->GetVelocityX(), 0);
  // Moves the view away, so that the check after event 103 shows the view from before the cursor
  // being restored.
  map.PanRight();
  map.ProcessMessage(Event<ESimpleUIEvent>(103));
  EXPECT_FALSE(map.IsSelectionActive());
  EXPECT_FALSE(map.GetSelectionArtist()->IsVisible());
  EXPECT_NEAR(map.GetVisibleWorldRect().m_dMinX, before.m_dMinX, 1e-3);
  // Without a recording mode that maps coverage, arrows leave the map alone.
  GetCoverageRegKey()->SetByte(regid::Coverage::TerrainRecordingMode, 3, eLogAlways);
  // The recording mode is read when the key is handled: changing the setting is enough, and no
  // configuration event is sent for it.
  map.ProcessMessage(Event<ESimpleUIEvent>(38));
  EXPECT_FALSE(map.IsSelectionActive());
  GetNavigationRegKey()->SetByte(regid::Navigation::Model, 0, eLogAlways);
  GetCoverageRegKey()->SetByte(regid::Coverage::TerrainRecordingMode, 0, eLogAlways);
}

// The dialog and the map exchange the position through a shared object. An event's parameter is
// only a number, so it carries a token under which the map looks the object up; the map writes
// into it and the dialog reads it back.
TEST_F(PlanViewMapTest, TheTransmitterIsPlacedThroughThePointTheDialogShares) {
  CTestPlanViewMap& map = Open(480, 272);
  map.ProcessMessage(PositionAt(1010, 2005));
  map.RunDisplayStep();
  auto point = std::make_shared<CSharedWorldPoint>();
  point->Set(1012, 2007);
  map.ProcessMessage(Event<EGraphicalSelectionMode>(2, ShareWorldPoint(point)));
  EXPECT_TRUE(map.GetLaserArtist()->Fits());
  EXPECT_TRUE(map.IsMachineShown()) << "mode 2 measures from the machine";
  EXPECT_FALSE(map.GetVehicleArtist()->IsLowAccuracyShown());
  // No vertex near the cursor: the cursor point itself.
  map.GetSelectionArtist()->SetCursorPoint(1003, 2001);
  map.ProcessMessage(Event<ESimpleUIEvent>(31));
  double x = 0, y = 0;
  point->Get(&x, &y);
  EXPECT_DOUBLE_EQ(x, 1003);
  EXPECT_DOUBLE_EQ(y, 2001);
  map.ProcessMessage(Event<ESimpleUIEvent>(32));
  point->Get(&x, &y);
  // Event 32 takes the transmitter away again: the shared point gets 1e308, the value used here
  // for no coordinate, and the laser artist no longer fits.
  EXPECT_EQ(x, 1e308);
  EXPECT_FALSE(map.GetLaserArtist()->Fits());
  // Mode 2 hides the low accuracy display whatever the setting says. It is switched on here so
  // that the check after the end of the mode shows the setting being read again.
  GetNavigationRegKey()->SetBool(regid::Navigation::LAGuidance, true, eLogAlways);
  map.ProcessMessage(Event<EGraphicalSelectionMode>(0));
  EXPECT_TRUE(map.GetVehicleArtist()->IsLowAccuracyShown()) << "the setting again";
  GetNavigationRegKey()->SetBool(regid::Navigation::LAGuidance, false, eLogAlways);

  // A dialog that has gone leaves nothing to write into.
  const uint32_t token = ShareWorldPoint(std::make_shared<CSharedWorldPoint>());
  EXPECT_EQ(FindSharedWorldPoint(token), nullptr);
  map.ProcessMessage(Event<EGraphicalSelectionMode>(2, token));
  map.ProcessMessage(Event<ESimpleUIEvent>(31));
  EXPECT_TRUE(map.GetLaserArtist()->Fits());
}

// Whether the transmitter shows depends on the guidance method, on the setting that it is used for
// guidance and on its stored position. The map takes these up on configuration event 28 and at the
// end of a selection mode, so each change of a setting is followed by one of the two.
TEST_F(PlanViewMapTest, TheConfiguredTransmitterShowsUnderA3DMethodAndReturnsAfterPlacing) {
  // A laser-augmented 3-D machine that uses its laser transmitter for guidance: its vertical
  // guidance settings are the 3-D ones, whatever machine an earlier test of the process left.
  CRegisteredVerticalGuidanceFakes fakes;
  fakes.Machine().m_b3DSystem = true;
  WriteByte(ESection::eMachineApplication, regid::MachineApplication::SystemType, 27, eLogNever);
  GetLaserRegKey()->SetBool(regid::Lasers::UsedForGuidance, true, eLogNever);
  GetLaserRegKey()->SetCoord(regid::Lasers::LaserTransmitterPosition, {1012, 2007, 50}, eLogNever);
  CTestPlanViewMap& map = Open(480, 272);
  map.ProcessMessage(PositionAt(1010, 2005));
  map.RunDisplayStep();
  for (int method : {eVGM3DCentre, eVGM3DCrossSlope, eVGM3DFocus}) {
    SCOPED_TRACE(method);
    // Lives for one pass of the loop, so each method is in force only while it is checked.
    CGuidanceMethodForTest guidance(method);
    map.ProcessMessage(Event<EConfigurationChange>(28));
    EXPECT_TRUE(map.GetLaserArtist()->Fits());
  }
  // Not used for guidance: no transmitter.
  GetLaserRegKey()->SetBool(regid::Lasers::UsedForGuidance, false, eLogNever);
  map.ProcessMessage(Event<EConfigurationChange>(28));
  EXPECT_FALSE(map.GetLaserArtist()->Fits());
  GetLaserRegKey()->SetBool(regid::Lasers::UsedForGuidance, true, eLogNever);
  // Placing the transmitter on the map, then leaving the mode: the configured one again.
  CGuidanceMethodForTest method(eVGM3DCentre);
  auto point = std::make_shared<CSharedWorldPoint>();
  point->Set(1003, 2001);
  map.ProcessMessage(Event<EGraphicalSelectionMode>(2, ShareWorldPoint(point)));
  map.ProcessMessage(Event<ESimpleUIEvent>(32));
  // Event 32 has removed the transmitter for the time of the mode only. Ending the mode reads the
  // stored position again, which placing on the map has not changed.
  EXPECT_FALSE(map.GetLaserArtist()->Fits());
  map.ProcessMessage(Event<EGraphicalSelectionMode>(0));
  EXPECT_TRUE(map.GetLaserArtist()->Fits());
}

// Converts to double before subtracting, so two ends far apart cannot overflow the integer type,
// and divides by 10000 to give metres.
double ExtensionMetres(const CExtensionEntity* extension) {
  const CIntegerPoint a = extension->GetAnchor(), b = extension->GetFreeEnd();
  return std::hypot(double(b.x) - a.x, double(b.y) - a.y) / 10000;
}

// Starting mode 3 remembers the extension settings, 2 and 3 m. The test then changes them to 5 and
// 6 as a trial, and event 47 applies the trial to the line. Ending the mode puts the remembered
// settings back and extends the line by them again.
TEST_F(PlanViewMapTest, EndingModeThreeWithAcceptanceExtendsTheLineByTheRestoredSettings) {
  CKelvorRegKey* extensions = GetGuidanceSettingsRegKey();
  extensions->SetDouble(regid::OnlineGuidance::X3DLineExtensionA, 2, eLogAlways);
  extensions->SetDouble(regid::OnlineGuidance::X3DLineExtensionB, 3, eLogAlways);
  CTestPlanViewMap& map = Open(480, 272);
  map.ProcessMessage(DesignLine({{1000, 1990}, {1000, 2010}}, 5));
  int kind = 0;
  int32_t element = 0;
  const CIntegerPoint onLine = map.GetIntegerSpace().WorldToInteger(1000, 2000);
  map.GetDesignArtist()->FindNearest(onLine, &kind, &element, INT32_MAX);
  std::unique_ptr<CGuidableGraphicalEntityList> line(map.GetDesignArtist()->GetGuidableList(onLine, INT32_MAX));
  ASSERT_NE(line, nullptr);
  // The guidance artist takes over the list. The lengths are read later through a reference to the
  // list it holds, which stays the same object when the extensions change.
  map.GetGuidanceArtist()->Set3DLine(std::move(line), map.GetIntegerSpace());

  map.ProcessMessage(Event<EGraphicalSelectionMode>(3));
  EXPECT_FALSE(map.GetDesignArtist()->IsVisible()) << "a 3D line is picked from the linework only";
  extensions->SetDouble(regid::OnlineGuidance::X3DLineExtensionA, 5, eLogAlways);
  extensions->SetDouble(regid::OnlineGuidance::X3DLineExtensionB, 6, eLogAlways);
  map.ProcessMessage(Event<ESimpleUIEvent>(47));
  const CGuidableGraphicalEntityList& guided = *map.GetGuidanceArtist()->Get3DLine().m_pList;
  ASSERT_NE(guided.GetStartExtension(), nullptr);
  EXPECT_NEAR(ExtensionMetres(guided.GetStartExtension()), 5, 1e-3);
  // Each extension continues the 20 m line beyond its own end: the free ends lie 5 + 20 + 6 m
  // apart, not on the line.
  const CIntegerPoint before = guided.GetStartExtension()->GetFreeEnd();
  const CIntegerPoint beyond = guided.GetEndExtension()->GetFreeEnd();
  EXPECT_NEAR(std::hypot(double(beyond.x) - before.x, double(beyond.y) - before.y) / 10000, 31, 1e-3);

  // The parameter 1 means accepted. Even so both settings return to 2 and 3, and the line's
  // extensions follow them from 5 and 6 m.
  map.ProcessMessage(Event<EGraphicalSelectionMode>(0, 1));
  EXPECT_TRUE(map.GetDesignArtist()->IsVisible());
  EXPECT_DOUBLE_EQ(extensions->GetDouble(regid::OnlineGuidance::X3DLineExtensionA), 2);
  EXPECT_DOUBLE_EQ(extensions->GetDouble(regid::OnlineGuidance::X3DLineExtensionB), 3);
  EXPECT_NEAR(ExtensionMetres(guided.GetStartExtension()), 2, 1e-3);
  EXPECT_NEAR(ExtensionMetres(guided.GetEndExtension()), 3, 1e-3);
}

// A pick given by position can arrive before the linework it refers to. The map then keeps it and
// tries it again on each intake step until a line is there to take.
TEST_F(PlanViewMapTest, APickByPositionOfThe3DLinewaitsUntilItsLineArrives) {
  CTestPlanViewMap& map = Open(480, 272);
  map.ProcessMessage(std::make_shared<const CPagingSchemeMessage>(std::make_shared<CNoPagesScheme>(), 1));
  map.ProcessMessage(std::make_shared<const CCursorPosition>(100, 105, 0, 0, 0, 9));
  EXPECT_TRUE(map.HasPendingCursorPosition());
  map.RunIntakeStep();
  EXPECT_TRUE(map.HasPendingCursorPosition()) << "tried again and held";

  CPageKey key;
  key.kind = ePage3DLinework;
  // An entry counts only if its scheme id is the one recorded for its channel, so scheme 5 is
  // recorded for the entry and set back to 0 afterwards. The line runs from 100, 100 to 100, 110,
  // and the waiting position at 100, 105 is its middle.
  GetPagingSchemeMessageTracker()->RecordScheme(1, 5);
  map.ProcessLineworkEntry(std::make_shared<CPagedLineworkEntities>(
      key, PolylineStore(9, CIntegerSpace(), {{100, 100}, {100, 110}}), CIntegerSpace(), 1, 5));
  GetPagingSchemeMessageTracker()->RecordScheme(1, 0);
  map.RunIntakeStep();
  EXPECT_FALSE(map.HasPendingCursorPosition());
  EXPECT_TRUE(map.GetGuidanceArtist()->Get3DLine());
}

// Mode 7 has three layers and goes 1, 2 and back to 0; mode 6 has two and alternates; in mode 3
// the key has no effect. The returned flag says whether the layer now shown is other than 0.
TEST_F(PlanViewMapTest, TheCoverageKeyStepsThroughTheLayersOfTheRecordingMode) {
  struct Case {
    int mode;
    std::vector<int> layers;  // shown after each press, from layer 0
  } const cases[] = {{7, {1, 2, 0}}, {6, {1, 0, 1}}, {3, {0, 0, 0}}};
  GetNavigationRegKey()->SetByte(regid::Navigation::Model, 1, eLogAlways);
  CTestPlanViewMap& map = Open(480, 272);
  map.ProcessMessage(Event<EConfigurationChange>(6));
  for (const Case& c : cases) {
    GetCoverageRegKey()->SetByte(regid::Coverage::TerrainRecordingMode, static_cast<BYTE>(c.mode), eLogAlways);
    // The shown layer belongs to the class and not to one map, so it is set back before each case
    // and again at the end of the test.
    CPlanViewMap::SetShownCoverageLayer(0);
    for (const int layer : c.layers) {
      EXPECT_EQ(map.ToggleDisplayOption(), layer != 0) << c.mode;
      EXPECT_EQ(CPlanViewMap::GetShownCoverageLayer(), layer) << c.mode;
      if (c.mode == 3) continue;  // the key changes nothing
      for (int i = 0; i < 3; ++i) EXPECT_EQ(map.GetCoverageArtist(i)->IsVisible(), i == layer) << c.mode;
    }
  }
  CPlanViewMap::SetShownCoverageLayer(0);
  GetNavigationRegKey()->SetByte(regid::Navigation::Model, 0, eLogAlways);
  GetCoverageRegKey()->SetByte(regid::Coverage::TerrainRecordingMode, 0, eLogAlways);
}

// The guided line comes from the backdrop and the picked one from the design, yet a single unload
// notice must drop both and end the selection, whichever source they came from.
TEST_F(PlanViewMapTest, ADesignUnloadNoticeDropsTheGuidedLineAndAnyRunningSelection) {
  CTestPlanViewMap& map = Open(480, 272);
  map.ProcessMessage(Backdrop(1000, 2000, 40));
  std::unique_ptr<CGuidableGraphicalEntityList> list(map.GetBackdropArtist()->GetGuidableList(
      map.GetIntegerSpace().WorldToInteger(1000, 2010), CDXFEntities::kGlobal));
  map.GetGuidanceArtist()->SetHorizontalAlignment(std::move(list), CIntegerSpace(1020, 2020));
  map.ProcessMessage(DesignLine({{1060, 1990}, {1060, 2010}}, 5));
  map.ProcessMessage(Event<EGraphicalSelectionMode>(1));
  map.GetSelectionArtist()->SetCursorPoint(1060, 2000);
  map.ProcessMessage(Event<ESimpleUIEvent>(27));
  ASSERT_NE(map.GetSelectedList(), nullptr);
  map.ProcessMessage(std::make_shared<const CTrackedNotificationMessageData>(0, 1));
  EXPECT_FALSE(map.GetGuidanceArtist()->GetAlignment());
  EXPECT_EQ(map.GetSelectedList(), nullptr);
  EXPECT_FALSE(map.IsSelectionActive());
}

// ---- Data intake

// The map on its own thread, reached only through the bus.
class CThreadedPlanViewMap : public CPlanViewMap {
 public:
  using CPlanViewMap::CPlanViewMap;
  // The base class subscribes first and the event is set after that. A test that has waited for it
  // can publish at once without losing a message.
  void OnSubscribe() override {
    CPlanViewMap::OnSubscribe();
    m_subscribed.Set();
  }
  CTestEvent m_subscribed;
};

// The message is created with new and passed to the bus by Publish; nothing here deletes it.
template <class T>
void Publish(std::shared_ptr<const T> payload) {
  (new CMessage<T>(std::move(payload)))->Publish();
}

// Uses a map of its own instead of m_pMap, as the work has to run on the map's thread. Messages
// are handled in the order they were published, so the log line for the last one marks the point
// where the results can be checked.
TEST_F(PlanViewMapTest, BackdropAndZonesThroughTheBusOnTheMapsThread) {
  design::testing::CProgramResources resources;
  CTraceCapture capture;
  host::testing::CScreenSizeForTest screen(480, 272);
  // The message box hook runs on the map's thread while the test's thread is active, so the list
  // is guarded. It is declared before the map and so outlives it.
  std::mutex boxLock;
  std::vector<std::string> boxes;
  SPlanViewMapHooks hooks;
  hooks.m_messageBox = [&](const std::string& title, const std::string& text, const std::string& advice, LONG id) {
    std::lock_guard<std::mutex> guard(boxLock);
    boxes.push_back(title + "|" + text + "|" + advice + "|" + std::to_string(id));
  };
  auto map = std::make_unique<CThreadedPlanViewMap>(m_hStart, false, SPlanViewMachine{23, true, false, 0}, hooks);
  map->SetSize(480, 272);
  SetEvent(m_hStart);
  map->Start();
  ASSERT_TRUE(map->m_subscribed.Wait());

  // A backdrop inside the starting space; zones 500 km from it; then a pick of an unknown kind,
  // whose log line says that everything before it has been handled.
  Publish<CDXFEntities>(Backdrop(1000, 2000, 40));
  Publish<CAvoidanceZoneEntities>(Zone(501000, 2000, 10, CIntegerSpace(501000, 2000)));
  Publish<CAvoidanceZoneEntities>(Zone(501000, 2000, 10, CIntegerSpace(501000, 2000), true));
  Publish<CCursorPosition>(std::make_shared<CCursorPosition>(1010, 2010, 0, 0, 0, 99));
  ASSERT_TRUE(capture.WaitFor("PlanViewMap: ProcessSelectGraphicalLineMessage the source is type 99, 0"));
  // Joins the thread before the map's state and the box list are read; from here on they can be
  // read without the lock.
  map->Die(10000);

  EXPECT_EQ(map->GetDefiner(), eDefinerUndefined) << "the backdrop was only converted";
  EXPECT_EQ(map->GetIntegerSpace().GetOriginX(), 0);
  EXPECT_NE(map->GetBackdropArtist()->GetBackdrop(CDXFEntities::kGlobal), nullptr);
  EXPECT_EQ(map->GetZonesArtist()->GetZones(), nullptr);
  EXPECT_EQ(capture.Count("Avoidance Zone entities won't fit inside integer space! They won't be drawn"), 2u);
  // The box is asked of the main window and says what closing it does: the site's zones (box 35)
  // shut the program down, a design's (box 36) unload the design.
  const std::string title = "Error Loading Avoidance Zone Files|";
  const std::string text = "The Avoidance Zone areas are too far from the design surface and cannot be drawn. ";
  const std::string advice =
      "|Check units or redesign the Avoidance Zone files.\n\nContact your site manager immediately.|";
  EXPECT_EQ(boxes, (std::vector<std::string>{title + text + "The system will be shut down." + advice + "35",
                                             title + text + "The design will be unloaded." + advice + "36"}));
}

// The first tile has the recorded scheme id 5 and is merged, the second has 4 and is discarded
// with a log line. RunIntakeStep takes one entry a call and returns true even for a discarded one,
// so a caller can loop until it returns false.
TEST_F(PlanViewMapTest, LineworkEntriesOfTheCurrentSchemeAreMergedAndOthersDiscarded) {
  CTraceCapture capture;
  std::deque<std::shared_ptr<const CPagedLineworkEntities>> queue{LineworkTile(5, {{10, 10}, {30, 10}}),
                                                                  LineworkTile(4, {{10, 20}, {30, 20}})};
  m_hooks.m_nextLineworkEntry = [&]() -> std::shared_ptr<const CPagedLineworkEntities> {
    if (queue.empty()) return nullptr;
    auto entry = queue.front();
    queue.pop_front();
    return entry;
  };
  GetPagingSchemeMessageTracker()->RecordScheme(1, 5);
  CTestPlanViewMap& map = Open(480, 272);
  map.ProcessMessage(std::make_shared<const CPagingSchemeMessage>(std::make_shared<CNoPagesScheme>(), 1));
  EXPECT_TRUE(map.RunIntakeStep());
  EXPECT_TRUE(map.RunIntakeStep());
  EXPECT_FALSE(map.RunIntakeStep()) << "the queue is drained";
  EXPECT_EQ(map.GetLineworkArtist()->GetPages(CPagedLineworkArtist::kLocalPages).size(), 1u);
  EXPECT_EQ(capture.Count("PlanViewMap: Unloaded design linework entities discarded"), 1u);
  GetPagingSchemeMessageTracker()->RecordScheme(1, 0);
}

// The guidance artist remembers which source a line came from. Only a new set of that same source
// makes the line out of date, and dropping it has to be announced, because the selected element is
// used outside the map too.
TEST_F(PlanViewMapTest, ANewSetOfASourceDropsTheGuidedLineThatCameFromIt) {
  CTestPlanViewMap& map = Open(480, 272);
  CPublishedMessages<CConfigurationChange> changes;
  map.ProcessMessage(Backdrop(1000, 2000, 40));
  const auto& drawing = map.GetBackdropArtist()->GetBackdrop(CDXFEntities::kGlobal);
  std::unique_ptr<CGuidableGraphicalEntityList> list(map.GetBackdropArtist()->GetGuidableList(
      map.GetIntegerSpace().WorldToInteger(1000, 2010), CDXFEntities::kGlobal));
  ASSERT_NE(list, nullptr);
  // The list goes in together with the drawing's space, since its coordinates are relative to that
  // origin and not to the map's.
  map.GetGuidanceArtist()->SetHorizontalAlignment(std::move(list), drawing->m_space);
  SetSelectedElementID(CPlanViewMap::kNoElementID, 1);

  // A design is another source: the line stays.
  map.ProcessMessage(Rectangle(990, 1990, 60, 60));
  EXPECT_TRUE(map.GetGuidanceArtist()->GetAlignment());
  // A new global backdrop drops it and tells the program that nothing is selected.
  map.ProcessMessage(Backdrop(1000, 2000, 30));
  EXPECT_FALSE(map.GetGuidanceArtist()->GetAlignment());
  int kind = 0;
  EXPECT_EQ(GetSelectedElementID(&kind), CPlanViewMap::kNoElement);
  EXPECT_EQ(kind, 3);
  ASSERT_NE(changes.WaitFor(1), nullptr);
  EXPECT_EQ(static_cast<int>(changes.WaitFor(1)->GetEvent()), 7);
}

// The space is centred on the start of the line, so the alignment is valid by itself at any
// distance. Whether it can be shown depends only on the map's space.
std::shared_ptr<CNamedAlignmentEntities> Alignment(uint16_t id, double x, double y) {
  CPageKey key;
  key.kind = ePageAlignment;
  key.id = id;
  const CIntegerSpace space(static_cast<int32_t>(x), static_cast<int32_t>(y));
  return std::make_shared<CNamedAlignmentEntities>(key, PolylineStore(6, space, {{x, y}, {x + 50, y}}), space, 1, 1,
                                                   false);
}

// Each intake step takes one alignment, so the first passes without a warning and the second, at
// 600 km, warns on the next step. The map reads the collection but does not remove from it what it
// cannot draw.
TEST_F(PlanViewMapTest, NamedAlignmentsAreTakenOneAPassAndOneThatDoesNotFitStaysForGuidance) {
  CTraceCapture capture;
  CNamedAlignmentCollection collection;
  m_hooks.m_pNamedAlignments = &collection;
  CTestPlanViewMap& map = Open(480, 272);
  collection.Add(Alignment(1, 100, 100));
  collection.Add(Alignment(2, 600000, 100));

  map.RunIntakeStep();
  EXPECT_EQ(capture.Count("will not fit in integer space"), 0u);
  EXPECT_TRUE(CNamedAlignmentCollectionReadLock(collection)->size() == 2);
  map.RunIntakeStep();
  EXPECT_EQ(capture.Count("A collection of graphical entities will not fit in integer space, they have been discarded"),
            1u);
  // The view leaves it undrawn; guidance and the other views still have it.
  CNamedAlignmentCollectionReadLock lock(collection);
  EXPECT_EQ(lock->size(), 2u);
  // The changed mark is cleared once everything has been looked at, including the alignment that
  // did not fit, or the map would try that one again on each step.
  EXPECT_FALSE(collection.m_bChanged);
}

// A named alignment 50 m east from (x, y), stationed 0 to 50.
std::shared_ptr<CNamedAlignmentEntities> StationedAlignment(uint16_t id, double x, double y) {
  // The line is created with room for stations and gets one value for each of its two points, 0 at
  // the start and 50 at the end. A place 25 m along it therefore has station 25.
  CPageKey key;
  key.kind = ePageAlignment;
  key.id = id;
  const CIntegerSpace space(static_cast<int32_t>(x), static_cast<int32_t>(y));
  auto store = std::make_unique<CGraphicalEntityStore>(6, true);
  CGraphicalEntity* entity = CreateLineworkEntity(eLineworkPolyline, kLineworkHasStations, false);
  entity->AddPoint(space.WorldToInteger(x, y));
  entity->AddPoint(space.WorldToInteger(x + 50, y));
  entity->GetStationing()->assign({0, 50});
  entity->UpdateExtent();
  store->AddEntity(entity);
  return std::make_shared<CNamedAlignmentEntities>(key, std::move(store), space, 1, 1, true);
}

// A named alignment chosen as the horizontal guide, whether it is there already or arrives
// later, guides with its stations (role 0).
TEST_F(PlanViewMapTest, AChosenNamedAlignmentGuidesWithItsStations) {
  CNamedAlignmentCollection collection;
  m_hooks.m_pNamedAlignments = &collection;
  CTestPlanViewMap& map = Open(480, 272);
  CPublishedMessages<CGuidableLine> lines;
  // Finds the station of a point the way guidance does: take the last published line of kind 0,
  // look up the element nearest the point, seed a handle with it, calculate and interpolate. It
  // gives -1 if there is no line, only a placeholder, or no result; the stations here run from 0
  // to 50, so -1 cannot be mistaken for one.
  auto stationAt = [&lines](double x, double y) {
    std::shared_ptr<const CGuidableLine> line;
    for (const auto& published : lines.All())
      if (published->GetLineKind() == 0) line = published;
    if (!line || line->IsPlaceholder()) return -1.0;
    auto handle = line->CreateGuidanceHandle();
    CGuidableElement* best = line->FindBestElement(x, y);
    if (best == nullptr) return -1.0;
    line->SeedGuidanceHandle(*handle, best);
    CGuidableElementLocation location;
    return line->CalculateGuidance(handle, x, y, location) ? location.InterpolateStation() : -1.0;
  };

  // Chosen before it has been read: taken as it arrives.
  SetSelectedElementID(1, 2);
  map.ProcessMessage(Event<EConfigurationChange>(7));
  // The choice was made while the collection was empty, so the map has to remember it and apply it
  // when the alignment with that number is read in the next intake step.
  collection.Add(StationedAlignment(1, 100, 100));
  map.RunIntakeStep();
  EXPECT_NEAR(stationAt(125, 100), 25, 1e-6);

  // Chosen once it is there.
  collection.Add(StationedAlignment(2, 100, 200));
  map.RunIntakeStep();
  SetSelectedElementID(2, 2);
  map.ProcessMessage(Event<EConfigurationChange>(7));
  EXPECT_NEAR(stationAt(110, 200), 10, 1e-6);
}

// Linework paging first (it places the space), a backdrop, the design and its second set, a
// linework tile, a zone, the laser beacon, the machine, the cursor of mode 2 and the legend.
void DrawScene(CTestPlanViewMap& map) {
  // The order matters. The display step shows the machine before the selection starts, and the
  // final redraw is done directly.
  map.ProcessMessage(std::make_shared<const CPagingSchemeMessage>(std::make_shared<CNoPagesScheme>(), 1));
  map.ProcessMessage(Backdrop(984, 1990, 52));
  map.ProcessMessage(Rectangle(992, 1996, 36, 18));
  map.ProcessMessage(Rectangle(1000, 2000, 20, 10, 1));
  // The tile is taken only while scheme 5 is the recorded one for channel 1; the value is put back
  // straight after it, as other tests use the same tracker.
  GetPagingSchemeMessageTracker()->RecordScheme(1, 5);
  map.ProcessLineworkEntry(LineworkTile(5, {{986, 2018}, {1000, 2016}, {1030, 2020}}));
  GetPagingSchemeMessageTracker()->RecordScheme(1, 0);
  map.ProcessMessage(Zone(1022, 2003, 4));
  map.GetLaserArtist()->SetTransmitterPosition(990, 2011);
  map.ProcessMessage(PositionAt(1010, 2005));
  map.RunDisplayStep();
  map.StartSelection(2, 0);
  map.GetSelectionArtist()->SetCursorPoint(996, 2000);
  // The recording mode stays set until after the redraw, since the legend is drawn from it.
  // Setting it back any earlier would change the picture.
  GetCoverageRegKey()->SetByte(regid::Coverage::TerrainRecordingMode, 1, eLogAlways);  // the legend's bands
  map.SetCoverageVisible(true);
  map.RedrawIfRequired();  // a display step would pan to the cursor
  GetCoverageRegKey()->SetByte(regid::Coverage::TerrainRecordingMode, 0, eLogAlways);
}

// Draws the whole scene and compares the screen with a stored picture, so a change to any of the
// artists in the scene shows up here. The next test does the same in a larger window.
TEST_F(PlanViewMapTest, ScreenshotAt480x272) {
  DrawScene(Open(480, 272));
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/views/planviewmap-480x272.png");
}

TEST_F(PlanViewMapTest, ScreenshotAt800x480) {
  DrawScene(Open(800, 480));
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/views/planviewmap-800x480.png");
}

TEST_F(PlanViewMapTest, StatusModesFiveAndSixReplaceThePicture) {
  host::SetCurrentResourceModule(ui::testing::MakeResourceModule(
      {{20458, "Site limits exceeded!\nYour site is too large or your machine is not on site. "},
       {2153, "Check your design, GPS receiver configuration, and base station coordinates."},
       {2937, "No 3D sensor\nNo plan view available."}}));
  {
    // The second design lies 500 km from the first and cannot share the space with it, which sets
    // status 5. The display step then draws the message in place of the map.
    CTestPlanViewMap& map = Open(480, 272);
    map.ProcessMessage(Rectangle(1000, 2000, 40, 20));
    map.ProcessMessage(Rectangle(501000, 2000, 40, 20));
    map.RunDisplayStep();
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/views/planviewmap-status5.png");
  }
}

// The status is set by hand on a machine whose second field is false. The display step must draw
// text 2937 and leave the status as it is.
TEST_F(PlanViewMapTest, StatusModeSixWithoutA3DSensor) {
  host::SetCurrentResourceModule(ui::testing::MakeResourceModule({{2937, "No 3D sensor\nNo plan view available."}}));
  CTestPlanViewMap& map = Open(480, 272, {23, false, false, 0});
  map.SetStatusMode(CPlanViewMap::kStatusNo3DSensor);
  map.RunDisplayStep();
  EXPECT_EQ(map.GetStatusMode(), CPlanViewMap::kStatusNo3DSensor);
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/views/planviewmap-status6.png");
}

TEST_F(PlanViewMapTest, TheMapsOwnAnswersAndOnlyScreenZerosWindow) {
  CTestPlanViewMap& map = Open(480, 272);
  EXPECT_EQ(map.GetThreadName(), "PlanViewMap");
  EXPECT_DOUBLE_EQ(map.GetAutoPanMargin(), 0.05);  // AutoPanMargin 5 percent
  EXPECT_DOUBLE_EQ(map.GetZoomMargin(), 0.05);
  EXPECT_DOUBLE_EQ(map.GetDefaultHalfWidth(), 25.0);
  // A dialog's control for screen 1 is not the map's.
  auto other = std::make_shared<CGraphicalScreenWindowMessage>();
  other->m_nScreenId = 1;
  other->m_hDC = m_hControl;
  other->m_nRight = 100;
  other->m_nBottom = 50;
  // The same payload object is sent twice with only the screen number changed, so the number alone
  // decides: for screen 1 the canvas keeps its 480 by 272, for screen 0 it takes the 100 by 50
  // given.
  map.ProcessMessage(std::shared_ptr<const CGraphicalScreenWindowMessage>(other));
  EXPECT_EQ(map.GetCanvasRect(), CRect(0, 0, 480, 272));
  other->m_nScreenId = 0;
  map.ProcessMessage(std::shared_ptr<const CGraphicalScreenWindowMessage>(other));
  EXPECT_EQ(map.GetCanvasRect(), CRect(0, 0, 100, 50));
}

// The model must be on and the recording mode must be 1, 6 or 7; modes 3 and 8 rule the cursor
// out. Layer 2 also rules it out under mode 7 but not under mode 6, so the layer cannot be checked
// without the mode.
TEST_F(PlanViewMapTest, TheCoverageCursorNeedsAModelAndACoverageRecordingMode) {
  CTestPlanViewMap& map = Open(480, 272);
  struct Case {
    int model, mode, shownLayer;
    bool possible;
  } cases[] = {{1, 1, 0, true}, {1, 6, 1, true},  {1, 7, 1, true},  {1, 7, 2, false},
               {1, 6, 2, true}, {0, 1, 0, false}, {1, 3, 0, false}, {1, 8, 0, false}};
  for (const Case& c : cases) {
    GetNavigationRegKey()->SetByte(regid::Navigation::Model, static_cast<BYTE>(c.model), eLogAlways);
    GetCoverageRegKey()->SetByte(regid::Coverage::TerrainRecordingMode, static_cast<BYTE>(c.mode), eLogAlways);
    map.ProcessMessage(Event<EConfigurationChange>(6));  // the model is taken on a design change
    CPlanViewMap::SetShownCoverageLayer(c.shownLayer);
    EXPECT_EQ(map.IsCoverageCursorPossible(), c.possible) << c.model << " " << c.mode << " " << c.shownLayer;
  }
  CPlanViewMap::SetShownCoverageLayer(0);
  GetNavigationRegKey()->SetByte(regid::Navigation::Model, 0, eLogAlways);
  GetCoverageRegKey()->SetByte(regid::Coverage::TerrainRecordingMode, 0, eLogAlways);
}

// The cursor's speed is a sum of the arrows held: left and up add -1, right and down add +1. A
// release names its key in the parameter, so letting go of one arrow leaves the others in force.
TEST_F(PlanViewMapTest, EachReleasedArrowTakesBackItsOwnDirectionAndAModeAboveFourIsIgnored) {
  CTestPlanViewMap& map = Open(480, 272);
  Show();
  map.ProcessMessage(Event<EGraphicalSelectionMode>(5));
  EXPECT_FALSE(map.IsSelectionActive());
  map.ProcessMessage(Event<EGraphicalSelectionMode>(1));
  ASSERT_TRUE(map.IsSelectionActive());
  CGraphicalSelectionArtist* cursor = map.GetSelectionArtist();
  map.ProcessMessage(Event<ESimpleUIEvent>(37));  // left down
  map.ProcessMessage(Event<ESimpleUIEvent>(35));  // up down
  EXPECT_EQ(cursor->GetVelocityX(), -1);
  EXPECT_EQ(cursor->GetVelocityY(), -1);
  map.ProcessMessage(Event<ESimpleUIEvent>(39, 1));  // left released
  EXPECT_EQ(cursor->GetVelocityX(), 0);
  EXPECT_EQ(cursor->GetVelocityY(), -1);
  // Up and down held together give -1 + 1 = 0. Releasing down takes its +1 back and leaves -1, so
  // the cursor goes up again.
  map.ProcessMessage(Event<ESimpleUIEvent>(36));     // down down: the two cancel
  map.ProcessMessage(Event<ESimpleUIEvent>(39, 4));  // down released
  EXPECT_EQ(cursor->GetVelocityY(), -1);
  map.ProcessMessage(Event<ESimpleUIEvent>(38));     // right down
  // A parameter that names no arrow clears both directions, so a release that cannot be matched
  // does not leave the cursor running.
  map.ProcessMessage(Event<ESimpleUIEvent>(39, 9));  // any other parameter stops it
  EXPECT_EQ(cursor->GetVelocityX(), 0);
  EXPECT_EQ(cursor->GetVelocityY(), 0);
  map.ProcessMessage(Event<EGraphicalSelectionMode>(0));
  EXPECT_FALSE(map.IsSelectionActive());
}

// Showing a point shows 3.25 blade widths either side of it.
TEST_F(PlanViewMapTest, ZoomToAPointShowsSixAndAHalfBladeWidths) {
  CTestPlanViewMap& map = Open(480, 272);
  ASSERT_NE(map.GetVehicleArtist(), nullptr);
  const double width = map.GetVehicleArtist()->GetBladeWidth();
  ASSERT_GT(width, 0);
  ASSERT_TRUE(map.ZoomToPoint(100, 200));
  const CIntegerRect view = map.GetRequestedView();
  // The requested view is in integer units: for a blade of 4 m it would be 2 x 3.25 x 4 x 10000 =
  // 260000 on each side. The tolerance of 2 units leaves room for rounding at both edges.
  EXPECT_NEAR(view.GetWidth(), 2 * 3.25 * width * 10000, 2);
  EXPECT_NEAR(view.GetHeight(), 2 * 3.25 * width * 10000, 2);
  // The space still has its origin at 0, 0, so the point 100, 200 is 1000000, 2000000 in units.
  EXPECT_TRUE(view.GetCentre().IsWithin(CIntegerPoint(1000000, 2000000), 1));
}

// Attached to a dialog's control but not shown on the run screen, the map counts the dialog's
// zoom keys (44, 45) but not the run screen's (5, 6).
TEST_F(PlanViewMapTest, AnAttachedMapCountsOnlyTheDialogsZoomKeys) {
  CTestPlanViewMap& map = Open(480, 272);
  ASSERT_FALSE(map.IsWindowShown());
  Queue(5);
  Queue(44);
  Queue(44);
  Queue(45);
  Queue(6);
  // 44 adds a step and 45 takes one away: 1 + 1 - 1 = 1. Nothing has been handled yet, so the
  // count is still waiting.
  EXPECT_EQ(map.GetPendingZoomSteps(), 1);
}

// A machine change keeps the symbol while its angle blade is still the machine's: a dozer with a
// variable blade angle and no blade rotation sensor.
TEST_F(PlanViewMapTest, AMachineChangeKeepsASymbolWhoseAngleBladeStillMatches) {
  // The registry is built again for another machine and the blade setting made before Open,
  // because the symbol is chosen when the map is created.
  m_registry.BuildSections(23, false);
  GetDimensionsRegKey()->SetBool(regid::Dimensions::VariableBladeAngle, true, eLogAlways);
  CTestPlanViewMap& map = Open(480, 272);
  CPlanViewVehicleArtist* symbol = map.GetVehicleArtist();
  ASSERT_NE(symbol, nullptr);
  ASSERT_TRUE(symbol->HasAngleBlade());
  map.ProcessMessage(Event<EConfigurationChange>(1, 0));
  // The same pointer shows that the symbol was kept and not replaced by an equal one.
  EXPECT_EQ(map.GetVehicleArtist(), symbol);
  GetDimensionsRegKey()->SetBool(regid::Dimensions::VariableBladeAngle, false, eLogAlways);
  // Now the setting no longer matches the symbol's angle blade, so it is replaced. The pointer
  // taken earlier must not be used after this, and the new symbol is fetched from the map.
  map.ProcessMessage(Event<EConfigurationChange>(1, 0));
  ASSERT_NE(map.GetVehicleArtist(), nullptr);
  EXPECT_FALSE(map.GetVehicleArtist()->HasAngleBlade());
}

}  // namespace
