// The screens Tab steps through in the running program, on the machines and designs of the sample
// site: the dozer gets the plan view, the stand-alone cross-section and profile and the two
// information screens; on the road, a 3D machine's profile screen is not offered (the
// cross-section is); the excavator gets its split section screen and the level view. The level
// view belongs to the excavators alone, so a dozer's Tab never reaches it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/app/testing/SteadyScreen.h"
#include "NavigationEngineLib/linework/DesignFiles.h"
#include "SharedLib/ui/DisplayManager.h"
#include "host/testing/Eventually.h"
#include "host/user/UserHost.h"

namespace {

class RunScreenTabCycleTest : public CRunningProgramTest<CQuietKelvorApp> {
 protected:
  RunScreenTabCycleTest() : CRunningProgramTest(1) {}

  int CurrentScreen() const {
    return dynamic_cast<CQM_DisplayManager&>(*m_app->GetDisplayManager()).GetCurrentScreen();
  }

  // The screens Tab shows from the plan view on, until it comes back to it (at most ten presses).
  std::vector<int> TabCycle() {
    m_app->GetDisplayManager()->SelectScreen(0);
    FocusTheMainWindow();
    std::vector<int> screens{CurrentScreen()};
    for (int press = 0; press < 10; ++press) {
      host::InjectKey(VK_TAB, true, false);
      host::InjectKey(VK_TAB, false, false);
      mainframe_testing::PumpUI();
      if (CurrentScreen() == screens.front()) break;
      screens.push_back(CurrentScreen());
    }
    return screens;
  }

  // The views that the last screens started settle before the program ends.
  static void SettleTheScreen() { app_testing::PumpUntilSteadyScreen({}, {3000}); }
};

TEST_F(RunScreenTabCycleTest, TheDozerOnThePlaneAndOnTheRoad) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simdozer"}));
  EXPECT_EQ(TabCycle(), (std::vector<int>{0, 1, 2, 5, 6}));
  PublishDesignFileDetails("\\Kelvor\\Sample Road\\sample-road.SDR", 0);
  ASSERT_TRUE(m_trace->WaitFor("Design file loaded: \\Kelvor\\Sample Road\\sample-road.SDR", 20000));
  // The design change's tracked notification has ended (else its watcher outlives the test).
  ASSERT_NE(mainframe_testing::PumpUIUntilRecorded(m_replies, 2, std::chrono::seconds(15)), nullptr);
  // The road's load reaches the run screen as a configuration change on the UI thread.
  const std::vector<int> onTheRoad{0, 1, 5, 6};
  std::vector<int> cycle;
  mainframe_testing::PumpUIUntil([&] { return (cycle = TabCycle()) == onTheRoad; },
                                 std::chrono::milliseconds(host::testing::kHangGuardMs), std::chrono::milliseconds(50));
  EXPECT_EQ(cycle, onTheRoad);
  SettleTheScreen();
}

TEST_F(RunScreenTabCycleTest, TheExcavatorReachesTheLevelView) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simexcavator"}));
  EXPECT_EQ(TabCycle(), (std::vector<int>{0, 3, 4, 5, 6}));
  SettleTheScreen();
}

}  // namespace
