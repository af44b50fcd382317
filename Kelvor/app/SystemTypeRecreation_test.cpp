// The normal modules made again in the running program (training mode, simulated dozer, on the
// sample road): by the set-up menu's system type key, each step of which makes them again, and by
// a change of the machine's devices. Afterwards guidance carries on with the road: cut/fill and
// the design elevation come again, the plan view draws the road and the cross-section view a
// section of it, and every module thread stopped when it was asked to.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/GuidanceSeen.h"
#include "Kelvor/app/testing/RunScreenSteps.h"
#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/app/testing/SteadyScreen.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SystemType.h"
#include "Kelvor/runscreen/RunScreenDisplay.h"
#include "Kelvor/views/PlanViewDesignArtist.h"
#include "Kelvor/views/PlanViewMap.h"
#include "Kelvor/views/SectionView.h"
#include "Kelvor/wizard/ConfigMenuDialog.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/platform/Layout.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/FlashingMessageWindow.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "host/file/FileSystem.h"
#include "host/file/Path.h"
#include "host/gdi/Screen.h"
#include "host/user/UserHost.h"

namespace {

using ui::testing::CModalScript;

class SystemTypeRecreationTest : public CRunningProgramTest<CQuietKelvorApp> {
 protected:
  SystemTypeRecreationTest() : CRunningProgramTest(3) {}  // 800x480

  CPublishedMessages<CVerticalGuidanceParameters> m_guidance;

  // Guidance from now on with a usable design under the left tip standing on it, within the limit.
  bool GuidedOnTheDesign() {
    const size_t from = m_guidance.Count();
    return mainframe_testing::PumpUIUntil(
        [&] {
          const auto g = m_guidance.Count() > from ? m_guidance.Last() : nullptr;
          return g && g->m_pDesignPlane && g->m_pDesignPlane->IsUsable() && g->m_pPosition &&
                 g->m_adDesignElevation[0] < 1e307 && std::fabs(g->m_dLeftCutFill) < 0.05;
        },
        std::chrono::seconds(20));
  }

  // The road chosen with the design key, and the machine guided on it.
  void StartOnTheRoad() {
    ASSERT_TRUE(host::CreateHostFolderPath(host::MapPath("\\Kelvor\\_Storage Card")));
    ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simdozer"}));
    FocusTheMainWindow();
    CModalScript choose({app_testing::ChooseDesignStep("Sample Road")});
    CModalScript::Key(VK_F5);
    ASSERT_TRUE(choose.IsDone()) << choose.GetStuckStep();
    ASSERT_TRUE(GuidedOnTheDesign()) << app_testing::GuidanceSeen(m_guidance, *m_trace);
  }

  // After the modules were made again: guidance on the road from the new modules, the road in the
  // plan view with the machine, on the screen itself, and a section of it in the cross-section view.
  void ExpectGuidanceAndViewsOnTheRoad() {
    FocusTheMainWindow();
    EXPECT_TRUE(GuidedOnTheDesign()) << app_testing::GuidanceSeen(m_guidance, *m_trace);
    EXPECT_TRUE(m_trace->Contains("Design file loaded: \\Kelvor\\Sample Road\\sample-road.SDR"));
    auto* map = dynamic_cast<CPlanViewMap*>(m_app->GetRunScreenView(ERunScreenView::ePlanView));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(OnScreenUntil(0, [map] {
      const CGraphicalEntityStore* store = map->GetDesignArtist()->GetDesignStore();
      return store && store->GetCount() > 0 && map->GetShownState().m_bDrawn && map->GetShownState().m_bMachineShown &&
             ColouredViewPixels() > 300;
    })) << "the plan view draws the road and the machine";
    const auto* section = dynamic_cast<const CSectionView*>(m_app->GetRunScreenView(ERunScreenView::eCrossSectionView));
    ASSERT_NE(section, nullptr);
    CSectionView::SShownState shown;
    EXPECT_TRUE(OnScreenUntil(1,
                              [&] {
                                shown = section->GetShownState();
                                return shown.m_bDrawn && shown.m_nStatusMode == 0;
                              }))
        << "cross-section: status mode " << shown.m_nStatusMode;
    EXPECT_FALSE(m_trace->Contains("timed out on Die() request"));
    host::ResetInputState();
  }

  // The set-up menu opened with Alt, the system type key stepped `presses` times (each step applied
  // makes the modules again) and the menu closed, as an operator does it.
  void StepTheSystemType(int presses) {
    FocusTheMainWindow();
    CModalScript steps({{"run screen", nullptr, [] { CModalScript::Key(VK_MENU); }},
                        {"menu", [] { return CConfigMenuDialog::GetOpenMenu() != nullptr; },
                         [&] {
                           CConfigMenuDialog* menu = CConfigMenuDialog::GetOpenMenu();
                           for (int press = 0; press < presses; ++press) {
                             ASSERT_NO_FATAL_FAILURE(app_testing::StepSystemTypeKey(*menu));
                             ui::testing::PumpThroughChain();
                           }
                           EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil(
                               [] { return CActionMessageWindow::GetPendingRemovalCount() == 0; }));
                           menu->GetDialogSheet().EndDialog(IDCANCEL);
                         }}});
    mainframe_testing::PumpUI();
    ASSERT_TRUE(steps.IsDone()) << steps.GetStuckStep();
  }

  // W twice, until the left tip has moved 2 m on the road guided on it, then Space: the machine's
  // direction is known on one receiver too. False when it did not get there.
  bool DriveOnTheRoad() {
    FocusTheMainWindow();
    const size_t from = m_guidance.Count();
    for (const BYTE key : {BYTE('W'), BYTE('W')}) {
      host::InjectKey(key, true, false);
      host::InjectKey(key, false, false);
      mainframe_testing::PumpUI();
    }
    double startX = 1e308, startY = 1e308;
    const bool driven = mainframe_testing::PumpUIUntil(
        [&] {
          const auto g = m_guidance.Count() > from ? m_guidance.Last() : nullptr;
          if (!g || !g->m_pDesignPlane || !g->m_pDesignPlane->IsUsable() || !g->m_pPosition ||
              g->m_adDesignElevation[0] >= 1e307 || g->m_pPosition->LeftPosition.x >= 1e307)
            return false;
          const C3DCoord& tip = g->m_pPosition->LeftPosition;
          if (startX >= 1e307) {
            startX = tip.x;
            startY = tip.y;
          }
          return std::hypot(tip.x - startX, tip.y - startY) > 2.0;
        },
        std::chrono::seconds(30));
    host::InjectKey(VK_SPACE, true, false);
    host::InjectKey(VK_SPACE, false, false);
    mainframe_testing::PumpUI();
    return driven;
  }

  // The coloured pixels of the view area (left of the soft keys, above the status bar): the
  // design's lines and the machine; the background, the status texts and message boxes are grey.
  static int ColouredViewPixels() {
    const host::CScreen& screen = host::GetScreen();
    const int width = screen.GetWidth() - CSoftkeyButtonArray::GetPanelWidth();
    const int height = screen.GetHeight() - GetStatusBarHeight();
    int count = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const COLORREF colour = screen.GetPixelColour(x, y);
        const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
        if (std::max({r, g, b}) - std::min({r, g, b}) > 60) ++count;
      }
    return count;
  }

  // Shows a screen and pumps until the test holds for its view (the views draw only while shown).
  bool OnScreenUntil(int screen, const std::function<bool()>& holds) {
    m_app->GetDisplayManager()->SelectScreen(screen);
    const bool held = mainframe_testing::PumpUIUntil(holds, std::chrono::seconds(5));
    m_app->GetDisplayManager()->SelectScreen(5);
    mainframe_testing::PumpUI();
    return held;
  }
};

TEST_F(SystemTypeRecreationTest, BackOnTwoReceiversGuidanceAndTheViewsCarryOnWithTheRoad) {
  design::testing::CProgramResources resources;
  ASSERT_NO_FATAL_FAILURE(StartOnTheRoad());
  ASSERT_TRUE(app_testing::WaitForUsableSystemTypes(3));
  FocusTheMainWindow();
  m_trace->Clear();
  std::vector<int> types;
  CModalScript steps({{"run screen", nullptr, [] { CModalScript::Key(VK_MENU); }},
                      {"menu", [] { return CConfigMenuDialog::GetOpenMenu() != nullptr; },
                       [&] {
                         CConfigMenuDialog* menu = CConfigMenuDialog::GetOpenMenu();
                         for (int press = 0; press < 3; ++press) {
                           // Each step applied makes the modules again.
                           ASSERT_NO_FATAL_FAILURE(app_testing::StepSystemTypeKey(*menu));
                           ui::testing::PumpThroughChain();
                           types.push_back(GetSystemType());
                         }
                         EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil(
                             [] { return CActionMessageWindow::GetPendingRemovalCount() == 0; }));
                         menu->GetDialogSheet().EndDialog(IDCANCEL);
                       }}});
  mainframe_testing::PumpUI();
  ASSERT_TRUE(steps.IsDone()) << steps.GetStuckStep();
  EXPECT_EQ(types, (std::vector<int>{1, 2, 0})) << "single left, single right, dual";
  ExpectGuidanceAndViewsOnTheRoad();
}

// One step of the system type key, to the left receiver alone, as an operator does it: the menu
// closed and the machine driven forward a little (W twice, then Space) so that its direction is
// known. Guidance then goes on with the road on the one receiver and both views draw it.
TEST_F(SystemTypeRecreationTest, OneStepToTheLeftReceiverAloneThenDrivenGuidesOnTheRoadAndDrawsIt) {
  design::testing::CProgramResources resources;
  ASSERT_NO_FATAL_FAILURE(StartOnTheRoad());
  ASSERT_TRUE(app_testing::WaitForUsableSystemTypes(3));
  m_trace->Clear();
  ASSERT_NO_FATAL_FAILURE(StepTheSystemType(1));
  ASSERT_EQ(GetSystemType(), 1) << "single receiver, left";
  ASSERT_TRUE(GetMachine() && GetMachine()->m_bIsSingleGNSS);
  EXPECT_TRUE(DriveOnTheRoad()) << "guidance on the road on the left receiver\n"
                                << app_testing::GuidanceSeen(m_guidance, *m_trace);
  // What the screen shows, not only what the view says it drew: the road's lines and the machine.
  m_app->GetDisplayManager()->SelectScreen(0);
  EXPECT_TRUE(app_testing::PumpUntilSteadyScreen());
  EXPECT_GT(ColouredViewPixels(), 300) << "the plan view shows the road and the machine";
  m_app->GetDisplayManager()->SelectScreen(1);
  EXPECT_TRUE(app_testing::PumpUntilSteadyScreen());
  EXPECT_GT(ColouredViewPixels(), 300) << "the cross-section view shows a section of the road and the blade";
  host::ResetInputState();
}

// There and back: one step to the left receiver alone, the machine driven so that its direction
// is known, then on round the key to both receivers again. On two receivers the direction is
// known standing still: no "Direction Unknown" stays up over the figures.
TEST_F(SystemTypeRecreationTest, BackOnTwoReceiversAfterADriveOnOneNoDirectionWarningStaysUp) {
  design::testing::CProgramResources resources;
  ASSERT_NO_FATAL_FAILURE(StartOnTheRoad());
  ASSERT_TRUE(app_testing::WaitForUsableSystemTypes(3));
  const CDeviceSet present = GetPresentDevices();
  ASSERT_NO_FATAL_FAILURE(StepTheSystemType(1));
  ASSERT_EQ(GetSystemType(), 1) << "single receiver, left";
  ASSERT_TRUE(DriveOnTheRoad()) << app_testing::GuidanceSeen(m_guidance, *m_trace);
  // On one receiver the program finds only that one present; the machine still has both, as at
  // the start, and the key offers them again once they are found: on round it to both.
  for (int step = 0; step < 2; ++step) {
    SetPresentDevices(present);
    ASSERT_NO_FATAL_FAILURE(StepTheSystemType(1));
  }
  ASSERT_EQ(GetSystemType(), 0) << "both receivers";
  EXPECT_TRUE(GuidedOnTheDesign()) << app_testing::GuidanceSeen(m_guidance, *m_trace);
  const auto warning = [] {
    const CQM_FlashingMessageWindow* window = GetCurrentFlashingWindow();
    return window ? window->GetMessageText() : std::string();
  };
  // The run screen's status refreshes every half second: three seconds is plenty for it to drop
  // the one-receiver warning.
  mainframe_testing::PumpUIUntil([&] { return warning() != "Direction Unknown"; }, std::chrono::seconds(3));
  // And it does not come back.
  mainframe_testing::PumpUIUntil([&] { return warning() == "Direction Unknown"; }, std::chrono::seconds(1));
  EXPECT_NE(warning(), "Direction Unknown");
  host::ResetInputState();
}

// The run screen's sensor key asks for two lasers, linked: the system type becomes 11, and the
// normal modules are stopped and made again on it, as at every change of system type.
TEST_F(SystemTypeRecreationTest, ASensorChangeFromTheRunScreenMakesTheModulesAgainOnTheNewSystemType) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simdozer"}));
  FocusTheMainWindow();
  m_trace->Clear();
  auto request = std::make_shared<CSetSystemType>();
  request->m_nMethod = 10;
  request->m_nLeft = 3;
  request->m_nRight = 3;
  (new CMessage<CSetSystemType>(std::shared_ptr<const CSetSystemType>(std::move(request))))->Publish();
  ASSERT_TRUE(mainframe_testing::PumpUIUntil([] { return GetSystemType() == 11; }, std::chrono::seconds(10)));
  mainframe_testing::PumpUI();
  EXPECT_TRUE(m_trace->Contains("SetSystemType: New System 2D"));
  EXPECT_TRUE(m_trace->Contains("thread is being told to Die().")) << "the normal modules are stopped";
  EXPECT_TRUE(mainframe_testing::PumpUIUntil(
      [this] { return m_app->GetRunScreenView(ERunScreenView::ePlanView) != nullptr; }, std::chrono::seconds(10)))
      << "and made again";
  EXPECT_FALSE(m_trace->Contains("timed out on Die() request"));
}

// The modules made again for a change of the machine's devices (configuration change 47, as the
// blade control publishes it) carry on with the road too.
TEST_F(SystemTypeRecreationTest, TheModulesMadeAgainForADeviceChangeCarryOnWithTheRoad) {
  design::testing::CProgramResources resources;
  ASSERT_NO_FATAL_FAILURE(StartOnTheRoad());
  m_trace->Clear();
  using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
  (new CMessage<CChange>(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(47), 0})))
      ->Publish();
  ASSERT_TRUE(mainframe_testing::PumpUIUntil(
      [this] { return m_trace->Contains("Running defered recreation of threaded modules"); },
      std::chrono::seconds(10)));
  ExpectGuidanceAndViewsOnTheRoad();
}

}  // namespace
