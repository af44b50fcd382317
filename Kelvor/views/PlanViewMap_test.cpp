#include "Kelvor/views/PlanViewMap.h"

#include <gtest/gtest.h>

#include <memory>

#include "Kelvor/views/PlanViewDesignArtist.h"
#include "Kelvor/views/PlanViewVehicleArtist.h"
#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/FixedPositionStatusFacts.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "host/gdi/Gdi.h"
#include "host/kernel/Event.h"
#include "host/testing/ScreenReference.h"
#include "host/testing/ScreenSize.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"

#include "settings/testing/SettingsTestSupport.h"

namespace {

// The map without its own thread: the tests run its handlers and display steps themselves.
class CTestPlanViewMap : public CPlanViewMap {
 public:
  using CPlanViewMap::CPlanViewMap;
  void ThreadBody() override {}
};

std::shared_ptr<const CPlanViewDesignEntities> Rectangle(double x, double y, double w, double h, int kind = 0) {
  auto set = std::make_shared<CPlanViewDesignEntities>(kind, true);
  CPlanViewPolyline& line = set->AddPolyline();
  for (const auto& [px, py] : {std::pair{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}})
    line.AppendPoint(px, py);
  return set;
}

std::shared_ptr<const CPlanViewDesignEntities> Empty() { return std::make_shared<CPlanViewDesignEntities>(0, true); }

std::shared_ptr<const CMachinePosition> PositionAt(double x, double y) {
  auto position = std::make_shared<CMachinePosition>(GetCurrentTickCount());
  position->LeftPosition = {x - 2, y, 100};
  position->RightPosition = {x + 2, y, 100};
  position->CentrePosition = {x, y, 100};
  position->m_fourthPoint = {x, y, 100};
  position->MachOrientation = 0;
  auto status = std::make_shared<CMachinePositionStatus>();
  status->SetAccuracy(4, 5);  // high accuracy, so the symbol is drawn
  position->SetStatus(std::move(status));
  return position;
}

template <class E>
std::shared_ptr<const CSimpleMessage<E, unsigned int>> Event(int event, unsigned int parameter = 0) {
  return std::make_shared<const CSimpleMessage<E, unsigned int>>(
      CSimpleMessage<E, unsigned int>{static_cast<E>(event), parameter});
}

class PlanViewMapTest : public ::testing::Test {
 protected:
  PlanViewMapTest() {
    m_registry.BuildSections(24, false);
    SetApplicationRegistry(&m_registry);
    GetPlanViewRegKey()->SetBool(regid::PlanView::UseAutoPan, true, eLogAlways);
    m_hStart = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  }
  ~PlanViewMapTest() override {
    if (m_pMap) {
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
  CTestPlanViewMap& Open(int width, int height, SPlanViewMachine machine = {23, true, false, 0}) {
    m_pScreen = std::make_unique<host::testing::CScreenSizeForTest>(width, height);
    m_hControl = host::CreateScreenDC(POINT{0, 0}, nullptr);
    m_pMap = std::make_unique<CTestPlanViewMap>(m_hStart, false, machine);
    m_pMap->SetSize(width, height);
    EXPECT_TRUE(m_pMap->InitialiseCanvas());
    m_pMap->OnScreenWindowMessage(m_hControl, CRect(0, 0, width, height));
    return *m_pMap;
  }

  CDrivenTickClock m_clock;
  CScopedPositionStatusFacts m_facts;
  CTemporaryHive m_hive;
  CRegistry m_registry;
  HANDLE m_hStart = nullptr;
  HDC m_hControl = nullptr;
  std::unique_ptr<host::testing::CScreenSizeForTest> m_pScreen;
  std::unique_ptr<CTestPlanViewMap> m_pMap;
};

TEST(PlanViewMapNames, DefinersAreLoggedByName) {
  EXPECT_STREQ(GetIntegerSpaceDefinerName(0), "Global Linework Paging Scheme");
  EXPECT_STREQ(GetIntegerSpaceDefinerName(3), "Machine Position");
  EXPECT_STREQ(GetIntegerSpaceDefinerName(8), "Undefined");
  EXPECT_STREQ(GetIntegerSpaceDefinerName(9), "*Invalid enum value*");
  EXPECT_STREQ(GetIntegerSpaceDefinerName(-1), "*Invalid enum value*");
  for (const int type : {22, 35, 40}) EXPECT_FALSE(HasPlanViewSymbol(type)) << type;
  for (const int type : {23, 34, 36, 39}) EXPECT_TRUE(HasPlanViewSymbol(type)) << type;
}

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
    CTestPlanViewMap map(m_hStart, false, c.machine);
    EXPECT_EQ(map.GetStatusText(c.mode), c.text) << c.mode;
    SetEvent(m_hStart);
    map.Start();
    map.Die(10000);
  }
}

TEST_F(PlanViewMapTest, AMachineTypeWithoutSymbolGetsNoVehicleArtist) {
  CTestPlanViewMap& map = Open(480, 272, {35, true, false, 0});
  EXPECT_EQ(map.GetVehicleArtist(), nullptr);
  // The events that address the symbol change nothing and the display step still runs.
  map.ProcessMessage(Event<ESimpleUIEvent>(57));
  map.ProcessMessage(Event<EConfigurationChange>(33));
  map.ProcessMessage(PositionAt(10, 10));
  map.RunDisplayStep();
  EXPECT_EQ(map.GetStatusMode(), 0);
}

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

TEST_F(PlanViewMapTest, AStalePositionHidesTheMachineAndStopsTheFollowing) {
  CTestPlanViewMap& map = Open(480, 272);
  map.ProcessMessage(PositionAt(100, 100));
  map.RunDisplayStep();
  EXPECT_TRUE(map.IsMachineShown());
  const CWorldRect followed = map.GetVisibleWorldRect();
  EXPECT_TRUE(followed.Contains(100, 100));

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

TEST_F(PlanViewMapTest, TheMachineOutsideAnUndefinedSpaceMovesTheSpaceToIt) {
  CTestPlanViewMap& map = Open(480, 272);
  map.ProcessMessage(PositionAt(700000.4, 5000000.6));
  map.RunDisplayStep();
  EXPECT_EQ(map.GetDefiner(), eDefinerMachinePosition);
  EXPECT_EQ(map.GetIntegerSpace().GetOriginX(), 700000);
  EXPECT_EQ(map.GetIntegerSpace().GetOriginY(), 5000001);
  EXPECT_TRUE(map.GetVisibleWorldRect().Contains(700000.4, 5000000.6));
}

void DrawScene(CTestPlanViewMap& map) {
  map.ProcessMessage(Rectangle(992, 1996, 36, 18));
  map.ProcessMessage(Rectangle(1000, 2000, 20, 10, 1));
  map.ProcessMessage(PositionAt(1010, 2005));
  map.RunDisplayStep();
}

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
    CTestPlanViewMap& map = Open(480, 272);
    map.ProcessMessage(Rectangle(1000, 2000, 40, 20));
    map.ProcessMessage(Rectangle(501000, 2000, 40, 20));
    map.RunDisplayStep();
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/views/planviewmap-status5.png");
  }
}

TEST_F(PlanViewMapTest, StatusModeSixWithoutA3DSensor) {
  host::SetCurrentResourceModule(ui::testing::MakeResourceModule({{2937, "No 3D sensor\nNo plan view available."}}));
  CTestPlanViewMap& map = Open(480, 272, {23, false, false, 0});
  map.SetStatusMode(CPlanViewMap::kStatusNo3DSensor);
  map.RunDisplayStep();
  EXPECT_EQ(map.GetStatusMode(), CPlanViewMap::kStatusNo3DSensor);
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/views/planviewmap-status6.png");
}

}  // namespace
