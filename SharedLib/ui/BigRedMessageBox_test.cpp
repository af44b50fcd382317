#include "SharedLib/ui/BigRedMessageBox.h"

#include <gtest/gtest.h>

#include <memory>

#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/resources/ResourceModule.h"
#include "host/testing/ScreenReference.h"

namespace {

using ui::testing::CDrivenWindowTimers;

constexpr UINT kTitle = 20102;
constexpr UINT kText = 20408;
constexpr UINT kWhatToDo = 20407;

bool IsEnded(CWnd& box) {
  INT_PTR result = 0;
  return host::IsDialogEnded(box.m_hWnd, &result);
}

class BigRedMessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_timers.IsRunning());
    m_previous = host::GetCurrentResourceModule();
    host::SetCurrentResourceModule(ui::testing::MakeStringModule(
        {{kTitle, " "},
         {kText, "Storage Card Door Opened"},
         {kWhatToDo, "Please do not remove the storage card until this message has closed."}}));
  }
  void TearDown() override { host::SetCurrentResourceModule(m_previous); }

  // Runs the box with the step inside its loop; the box's timer is scheduled when the step runs.
  INT_PTR Run(CBigRedMessageBox& box, const std::function<void()>& step) {
    ui::testing::CInsideModalLoop inside(
        [&] {
          if (!m_timers.WaitForScheduled(1)) ADD_FAILURE() << "no timer";
          m_dwAppeared = m_timers.Now();
          step();
          // A box the step should have closed and did not is closed here, so that the test ends.
          if (!IsEnded(box)) {
            ADD_FAILURE() << "still open";
            box.EndDialog(IDABORT);
          }
        },
        [&] { return box.m_hWnd && ::IsWindowVisible(box.m_hWnd); });
    return box.DoModal();
  }
  // Advances the tick to `ms` after the box appeared and dispatches what is due.
  void AdvanceTo(DWORD ms) {
    m_timers.Advance(m_dwAppeared + ms - m_timers.Now());
    host::PumpMessages();
  }

  ui::testing::CToolkitScreen m_screen{3};
  CDrivenWindowTimers m_timers;
  std::shared_ptr<host::CResourceModule> m_previous;
  DWORD m_dwAppeared = 0;
};

TEST_F(BigRedMessageBoxTest, ACloseRequestedEarlyWaitsForTheFirstTimerMessage) {
  CBigRedMessageBox box(2000, kTitle, kText, kWhatToDo);
  const INT_PTR result = Run(box, [&] {
    AdvanceTo(500);
    box.RequestClose();
    EXPECT_TRUE(box.IsCloseRequested());
    AdvanceTo(1999);
    EXPECT_FALSE(IsEnded(box));
    AdvanceTo(2001);
    EXPECT_TRUE(CDrivenWindowTimers::PumpUntil([&] { return IsEnded(box); }));
  });
  EXPECT_EQ(result, IDOK);
}

TEST_F(BigRedMessageBoxTest, ACloseRequestedAfterTheMinimumTimeClosesAtOnce) {
  CBigRedMessageBox box(2000, kTitle, kText, kWhatToDo);
  const INT_PTR result = Run(box, [&] {
    AdvanceTo(2001);
    EXPECT_TRUE(CDrivenWindowTimers::PumpUntil([&] { return box.HasMinimumTimePassed(); }));
    AdvanceTo(3000);
    EXPECT_FALSE(IsEnded(box));
    box.RequestClose();
    EXPECT_TRUE(IsEnded(box));
  });
  EXPECT_EQ(result, IDOK);
}

TEST_F(BigRedMessageBoxTest, KeysCloseItWithOKOnlyAfterTheMinimumTime) {
  for (const BYTE key : {VK_RETURN, VK_ESCAPE}) {
    auto box = std::make_unique<CBigRedMessageBox>(2000, kTitle, kText, kWhatToDo);
    const INT_PTR result = Run(*box, [&] {
      AdvanceTo(1000);
      ui::testing::PressKey(key, true);
      ui::testing::PressKey(key, false);
      EXPECT_FALSE(IsEnded(*box)) << "a key before the minimum time";
      AdvanceTo(2001);
      EXPECT_TRUE(CDrivenWindowTimers::PumpUntil([&] { return box->HasMinimumTimePassed(); }));
      EXPECT_FALSE(IsEnded(*box));  // no close was requested
      ui::testing::PressKey(key, true);
      ui::testing::PressKey(key, false);
    });
    EXPECT_EQ(result, IDOK) << key;
    box.reset();
    // The handle went with the box: its timer is dropped at its next due time.
    AdvanceTo(4100);
    ASSERT_TRUE(m_timers.WaitForScheduled(0));
  }
}

TEST_F(BigRedMessageBoxTest, TheDoorBoxOnTheScreenReachesOneCaptionHigher) {
  CBigRedMessageBox box(2000, kTitle, kText, kWhatToDo);
  Run(box, [&] {
    RECT place, frame;
    box.GetWindowRect(&place);
    m_screen.m_frame.GetWindowRect(&frame);
    // A plain box starts one caption below the main window's top: this one at its top.
    EXPECT_EQ(place.top, frame.top);
    ui::testing::PumpThroughChain();
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/ui/big_red_box_800x480.png");
    box.EndDialog(IDOK);
  });
}

}  // namespace
