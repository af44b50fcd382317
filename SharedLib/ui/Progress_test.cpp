/*
 * Checks a modal progress dialog by running its real modal loop and acting on it from inside. The
 * fixture swaps in a resource module with the dialog template and its strings, and puts the former
 * one back afterwards. Tests that open the dialog pass a step to Run, which starts DoModal, lets
 * the step act on the live window and returns the dialog's result. The steps send keys, messages
 * or progress calls, then read the controls. What outlives the window, such as the result, the
 * cancel flag and the log lines, is checked after the loop.
 */
#include "SharedLib/ui/Progress.h"

#include <gtest/gtest.h>

#include <functional>

#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/resources/ResourceModule.h"
#include "host/testing/ScreenReference.h"

using ui::testing::ControlText;
using ui::testing::MakeControl;

namespace {

constexpr UINT kCaption = 30001;
constexpr UINT kTitle = 30002;
constexpr UINT kHeading = 30003;
constexpr UINT kOneLineHeading = 30004;
constexpr UINT kStatus = 30005;

// The control ids come from CProgress, so the dialog finds its controls in this template. The
// controls start with empty text, so a text that a test reads from them was put there by the
// dialog.
std::shared_ptr<host::CResourceModule> MakeProgressResources() {
  host::CDialogTemplate dialog;
  dialog.m_nId = CProgress::kDialogId;
  dialog.m_dwStyle = WS_POPUP | WS_CAPTION;
  dialog.m_cx = 200;
  dialog.m_cy = 100;
  dialog.m_controls = {
      MakeControl("static", CProgress::kTitleControl, 10, 5, 180, 12, "", 0),
      MakeControl("static", CProgress::kHeadingLine1Control, 10, 22, 180, 10, "", 0),
      MakeControl("static", CProgress::kHeadingLine2Control, 10, 34, 180, 24, "", 0),
      MakeControl("msctls_progress32", CProgress::kBarControl, 10, 62, 180, 12, "", 0),
      MakeControl("static", CProgress::kStatusControl, 10, 80, 180, 10, "", 0),
  };
  return ui::testing::MakeResourceModule({{kCaption, "Firmware Upgrade"},
                                          {kTitle, "Blade control module"},
                                          {kHeading, "Upgrading from 2.10 to 2.14\nDo not switch the machine off"},
                                          {kOneLineHeading, "Writing the new firmware"},
                                          {kStatus, "Erasing"}},
                                         {dialog});
}

// Asks the control itself and not CProgress, so the tests see the position that is really shown.
int BarPosition(CWnd& dialog) {
  return static_cast<int>(::SendMessage(::GetDlgItem(dialog.m_hWnd, CProgress::kBarControl), PBM_GETPOS, 0, 0));
}

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before the replacement below, because TearDown must hand the same module back to
    // whatever runs next.
    m_previous = host::GetCurrentResourceModule();
    host::SetCurrentResourceModule(MakeProgressResources());
  }
  void TearDown() override {
    host::SetCurrentResourceModule(m_previous);
    // The CProgress objects are locals of the test bodies and already destroyed here, so null
    // shows that none stayed behind as the current dialog.
    EXPECT_EQ(CProgress::GetCurrent(), nullptr);
  }
  // Runs the dialog with the step inside its loop; a dialog the step left open is ended with 8.
  INT_PTR Run(CProgress& progress, const std::function<void()>& step) {
    // Must be set up before DoModal, which does not return until the dialog has ended.
    ui::testing::CInsideModalLoop inside([&] {
      step();
      INT_PTR result = 0;
      // The result is replaced only if the step did not end the dialog itself. The 8 differs from
      // IDOK, IDCANCEL and the 3 of a shutdown, so it shows that the dialog was still open.
      if (!host::IsDialogEnded(progress.GetDialogSheet().m_hWnd, &result)) progress.GetDialogSheet().EndDialog(8);
    });
    const INT_PTR result = progress.DoModal();
    // Without this check a step that never ran would pass with all its expectations untested.
    EXPECT_TRUE(inside.HasRun());
    return result;
  }
  static void Press(BYTE key) {
    ui::testing::PressKey(key, true);
    ui::testing::PressKey(key, false);
  }

  ui::testing::CToolkitScreen m_screen{3};
  std::shared_ptr<host::CResourceModule> m_previous;
};

// SetCurrentProgress returns whether the work was cancelled: false without a dialog and while it
// runs, true after Escape.
TEST_F(ProgressTest, TheBarIsClampedAndFreezesOnceCancelled) {
  EXPECT_FALSE(CProgress::SetCurrentProgress(50));  // no dialog
  CProgress progress(m_screen.GetWindow(), kCaption, kTitle, kHeading, kStatus, false);
  EXPECT_EQ(CProgress::GetCurrent(), &progress);
  std::vector<int> seen;
  bool afterCancel = false;
  const INT_PTR result = Run(progress, [&] {
    EXPECT_EQ(ControlText(progress, CProgress::kTitleControl), "Blade control module");
    EXPECT_EQ(ControlText(progress, CProgress::kStatusControl), "Erasing");
    seen.push_back(BarPosition(progress));
    // 150 is held at 100 and -5 at 0, which gives the 40, 100, 0 in the middle of the expected
    // list.
    for (int percent : {40, 150, -5}) {
      EXPECT_FALSE(CProgress::SetCurrentProgress(percent));
      seen.push_back(BarPosition(progress));
    }
    // A position of its own before the cancel: had the later 50 moved the bar, the last entry
    // would not be 30.
    CProgress::SetCurrentProgress(30);
    Press(VK_ESCAPE);
    // The work hears of the cancel and the bar keeps its last place.
    afterCancel = CProgress::SetCurrentProgress(50);
    seen.push_back(BarPosition(progress));
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(afterCancel);
  EXPECT_EQ(seen, (std::vector<int>{0, 40, 100, 0, 30}));
  EXPECT_TRUE(progress.IsCancelled());
}

TEST_F(ProgressTest, OKAndCancelFollowTheStateOfTheWork) {
  struct Case {
    const char* name;
    bool cancelOnlyWhenFinished;
    bool finished;
    BYTE key;
    INT_PTR result;  // 8: the key was ignored
    bool cancelled;
  };
  const Case cases[] = {
      {"running: OK is ignored", false, false, VK_RETURN, 8, false},
      {"running: Cancel cancels", false, false, VK_ESCAPE, IDCANCEL, true},
      {"cancel only when finished: Cancel is ignored", true, false, VK_ESCAPE, 8, false},
      {"finished: OK closes", true, true, VK_RETURN, IDOK, false},
      {"finished: Cancel closes and cancels", true, true, VK_ESCAPE, IDCANCEL, true},
  };
  for (const Case& c : cases) {
    CProgress progress(m_screen.GetWindow(), "Caption", nullptr, nullptr, nullptr, c.cancelOnlyWhenFinished);
    // Set before the window exists, so the state has to be kept until the loop handles the key.
    if (c.finished) progress.SetFinished();
    EXPECT_EQ(Run(progress, [&] { Press(c.key); }), c.result) << c.name;
    EXPECT_EQ(progress.IsCancelled(), c.cancelled) << c.name;
  }
}

TEST_F(ProgressTest, TheHeadingIsSplitAtItsFirstLineFeed) {
  CProgress progress(m_screen.GetWindow(), "", "", "First\nSecond\nThird", "", false);
  EXPECT_EQ(progress.GetHeadingLine1(), "First");
  EXPECT_EQ(progress.GetHeadingLine2(), "Second\nThird");
  Run(progress, [&] {
    EXPECT_EQ(ControlText(progress, CProgress::kHeadingLine1Control), "First");
    // A heading without a line feed goes whole into the second control, and the first one is
    // emptied of the earlier text.
    progress.SetHeadingId(kOneLineHeading);
    EXPECT_EQ(ControlText(progress, CProgress::kHeadingLine1Control), "");
    EXPECT_EQ(ControlText(progress, CProgress::kHeadingLine2Control), "Writing the new firmware");
  });
}

TEST_F(ProgressTest, ARepeatedStatusIsLoggedOnce) {
  // Created before the dialog, so the lines logged from its constructor onwards are captured.
  CTraceCapture trace;
  CProgress progress(m_screen.GetWindow(), "", "", "", "", false);
  progress.SetStatusText("Before the window");  // not stored, shown or logged
  Run(progress, [&] {
    progress.SetStatusText("Block 1 of 4");
    progress.SetStatusText("Block 1 of 4");
    // With two arguments the control shows the second one.
    progress.SetStatusText("Block 2 of 4", "Block 2 of 4 (50%)");
    EXPECT_EQ(ControlText(progress, CProgress::kStatusControl), "Block 2 of 4 (50%)");
    progress.SetStatusTextId(kStatus);
    progress.SetStatusTextId(kStatus);
  });
  EXPECT_EQ(trace.Count("Progress: Block 1 of 4"), 1u);
  EXPECT_EQ(trace.Count("Progress: Block 2 of 4"), 1u);
  EXPECT_EQ(trace.Count("Progress: Erasing"), 1u);
  EXPECT_EQ(trace.Count("Before the window"), 0u);
}

// The window the shutdown was posted to, counted and taken from the queue.
int TakeShutdowns(HWND window) {
  // The filter names UWM_SHUTDOWN as both the lowest and the highest message, so other messages
  // posted to the window stay queued.
  int count = 0;
  MSG msg;
  while (::PeekMessage(&msg, window, UWM_SHUTDOWN, UWM_SHUTDOWN, PM_REMOVE)) ++count;
  return count;
}

TEST_F(ProgressTest, TheShutdownEndsItWithThreeAndReachesTheWindowBelowOnce) {
  // The parent may be the window below or another window: neither gets a second shutdown.
  CWnd other;
  other.CreateEx(0, nullptr, "", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
  for (CWnd* parent : {m_screen.GetWindow(), &other}) {
    CProgress progress(parent, "", "", "", "", true);
    // SendMessage returns only after the dialog has handled the message, so Run already finds it
    // ended and keeps the 3. The shutdown works although this dialog may be cancelled only when
    // finished, and it is not.
    EXPECT_EQ(Run(progress, [&] { ::SendMessage(progress.GetDialogSheet().m_hWnd, UWM_SHUTDOWN, 0, 0); }), 3);
    // Counting also empties the queue, so the second round starts from zero.
    EXPECT_EQ(TakeShutdowns(m_screen.GetWindow()->m_hWnd), 1);
    EXPECT_EQ(TakeShutdowns(other.m_hWnd), 0);
  }
  other.DestroyWindow();
}

TEST_F(ProgressTest, TheDialogOnTheScreen) {
  CProgress progress(m_screen.GetWindow(), kCaption, kTitle, kHeading, kStatus, false);
  Run(progress, [&] {
    // Matches the status text below: 31 of 50 blocks are 62 percent.
    progress.SetPercent(62);
    progress.SetStatusText("Block 31 of 50");
    // The changes have to be painted before the screen is compared with the file.
    ui::testing::PumpThroughChain();
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/ui/progress_800x480.png");
  });
}

}  // namespace
