// A new user's first simulated start: the paving program started with "-3dtraining" on an empty
// data root, its real modules running on the simulated paver, reaches the run screen with the
// sample road loaded, positions arriving and the station and MA offset shown.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Kavren/app/KavrenApp.h"
#include "Kavren/app/testing/StartedAppTest.h"
#include "Kavren/messages/LatestValues.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/runscreen/KavrenStatusBar.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/simulation/SimulatedPaver.h"
#include "Kavren/simulation/SimulatedStart.h"
#include "NavigationEngineLib/guidance/CrossSectionDesignEntities.h"
#include "NavigationEngineLib/guidance/StationingAndOffset.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/FlashingMessageWindow.h"
#include "host/file/testing/TempRoot.h"
#include "host/gdi/Screen.h"
#include "host/kernel/Tick.h"
#include "host/kernel/Wait.h"
#include "host/testing/ScreenReference.h"
#include "host/testing/ScreenSize.h"
#include "host/user/WinUser.h"
#include "settings/AppSettings.h"

namespace kavren {
namespace {

using SimulatedStartTest = testing::CStartedAppTest<>;

TEST_F(SimulatedStartTest, AnEmptyRootStartsOnTheSampleRoadWithPositionsStationAndOffset) {
  m_pApp->SetArguments({"-3dtraining"});
  ASSERT_TRUE(m_pApp->DoInitInstance());
  EXPECT_TRUE(m_trace->Contains("Sample site: road placed in \\Kavren\\Sample Road"));
  ASSERT_TRUE(PumpUntil([] {
    return GetPavingKeys().CurrentDesign.GetValue() == "\\Kavren\\Sample Road\\sample-road.JXD";
  })) << "the sample road is loaded";
  ASSERT_TRUE(PumpUntil([] {
    const auto station = KeepLatestMessage::GetLatest<CStationingAndOffset>(1000).Get();
    return KeepLatestMessage::GetLatest<C3DSolution>(1000).Get() != nullptr && station != nullptr &&
           station->m_dStation != kNoValue;
  })) << "positions arrive and the station and MA offset come with them";
  const auto station = KeepLatestMessage::GetLatest<CStationingAndOffset>(1000).Get();
  // The left screed end starts near station 20, about 4 m left of the centreline.
  EXPECT_NEAR(station->m_dStation, 20, 2);
  EXPECT_NEAR(station->m_dOffset, -4, 1);
}

// The run screen of the simulated paver standing on the sample road at 480 x 234 with the plan
// view (screen 0) and the cross-section view (screen 1): the "Training" marker at the left end of
// the status bar on both. The paver is stood still at station 25 with its left mast 3.5 m left of
// the centreline, heading along the road, so the pictures hold from run to run.
TEST_F(SimulatedStartTest, TheRunScreenWithThePlanAndCrossSectionViews) {
  host::testing::CScreenSizeForTest size{480, 234};
  m_pApp->SetArguments({"-3dtraining"});
  ASSERT_TRUE(m_pApp->DoInitInstance());
  CKavrenMainFrame* frame = m_pApp->GetMainFrame();
  ASSERT_NE(frame, nullptr);
  // The cross-section view shown, the section under the screed is cut for it.
  frame->GetDisplayManager()->SelectScreen(1);
  const std::shared_ptr<simulation::CSimulatedPaver> paver = simulation::GetSimulatedPaver();
  ASSERT_NE(paver, nullptr);
  ASSERT_TRUE(PumpUntil([] { return GetPavingKeys().CurrentDesign.GetValue() != ""; })) << "the sample road is loaded";
  // The plan view turns with the heading once it is more than 60 degrees from the view's: the
  // paver first stands across the road, so that the view has turned from wherever the creep left
  // it, then along the road, so that it turns to that heading.
  auto standAndShow = [&](double headingDegrees) {
    paver->StandStill(simulation::SampleRoadTarget(25, -3.5), headingDegrees * M_PI / 180);
    ASSERT_TRUE(PumpUntil([&] { return paver->IsStandingStill(); }));
    ASSERT_TRUE(PumpUntil([&] {
      const auto solution = KeepLatestMessage::GetLatest<C3DSolution>(1000).Get();
      return solution != nullptr && std::fabs(solution->m_dHeading * 180 / M_PI - headingDegrees) < 1;
    })) << "the heading of the stand";
    frame->GetDisplayManager()->SelectScreen(0);
    ASSERT_TRUE(PumpUntilTheScreenSettles()) << "the plan view keeps changing";
  };
  standAndShow(150);
  standAndShow(simulation::kRoadAzimuthDegrees);
  frame->GetDisplayManager()->SelectScreen(1);
  ASSERT_TRUE(PumpUntil([] {
    const auto station = KeepLatestMessage::GetLatest<CStationingAndOffset>(1000).Get();
    const auto section = KeepLatestMessage::GetLatest<CCrossSectionDesignEntities>(1000).Get();
    return station != nullptr && std::fabs(station->m_dStation - 25) < 0.5 && section != nullptr &&
           !section->m_bEmpty && section->m_nVerticalResult != 0;
  })) << "the station of the place and the design's section under the screed";
  // The pictures are of the views: a warning that the stands' run-ins may raise for a moment
  // ("Low Accuracy (Move)" while the heading starts afresh) is held hidden.
  frame->GetFlashingMessageManager()->GetWindow().Show(false);
  CKavrenStatusBar* bar = frame->GetDisplayManager()->GetStatusBar();
  ASSERT_NE(bar->Find(CKavrenStatusBar::kElementTraining), nullptr);
  EXPECT_EQ(bar->GetElementText(CKavrenStatusBar::kElementTraining), "Training");
  for (const auto& [screen, name] : {std::pair{0, "plan"}, std::pair{1, "cross-section"}}) {
    SCOPED_TRACE(screen);
    frame->GetDisplayManager()->SelectScreen(screen);
    // Where a view stands depends on where it last panned while the paver came: F7 held, as the
    // operator does, centres it on the paver at its default zoom.
    ::SendMessage(frame->m_hWnd, WM_KEYDOWN, VK_F7, 0);
    const DWORD pressed = GetTickCount();
    PumpUntil([&] { return GetTickCount() - pressed >= 1500; }, 1600);
    ::SendMessage(frame->m_hWnd, WM_KEYUP, VK_F7, 0xC0000001);
    ASSERT_TRUE(PumpUntilTheScreenSettles()) << "the screen keeps changing";
    // The direction key's word ("Forward", 130 pixels of it, or "Unknown") follows the run
    // screen's own refresh of the solution, which on a loaded machine can come after the views
    // have settled; the views, the status bar and the keys' layout are what is compared.
    host::testing::ExpectScreenMatchesFileWithin(
        std::string(QUENRIX_TESTDATA_DIR) + "/kavren/runscreen/simulated-" + name + "-480x234.png", 130);
  }
}

}  // namespace
}  // namespace kavren
