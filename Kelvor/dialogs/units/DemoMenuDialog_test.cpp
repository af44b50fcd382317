// The demonstration slides: which files are slides and in what order they are listed, the
// viewer's keys and wrap, the automatic show's 5 s step, and a slide full screen.

#include "Kelvor/dialogs/units/DemoMenuDialog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/BitmapFile.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/Layout.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/dialog/DialogManager.h"
#include "host/file/testing/TempRoot.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/CommonSections.h"

namespace units {
namespace {

using ui::testing::CModalScript;

// A bitmap file of the size, in bands of the colour and white.
std::string BitmapFile(int width, int height, uint32_t colour) {
  // Bands are 16 rows high: rows 0 to 15 have the colour, 16 to 31 are white, 32 to 47 have the
  // colour again.
  return dialogs::testing::BitmapFile(width, height,
                                      [colour](int, int y) { return (y / 16) % 2 ? 0xFFFFFFu : colour; });
}

// The rows cover the extension in mixed case, text between the number and the underscore, a second
// underscore that stays in the title, and the ways to be refused: number 0, no underscore, no
// digits, another extension and no extension.
TEST(DemoSlidesTest, SlideNamesAndTitles) {
  const struct {
    const char* path;
    bool slide;
    int number;
    const char* title;
  } cases[] = {
      {"\\Card\\Demonstration\\2_Cut.bmp", true, 2, "Cut"},
      {"\\Card\\Demonstration\\10_Fill.BMP", true, 10, "Fill"},
      {"3_Site overview.Bmp", true, 3, "Site overview"},
      {"12x_a_b.bmp", true, 12, "a_b"},
      {"0_Intro.bmp", false, 0, ""},
      {"Intro.bmp", false, 0, ""},
      {"_Intro.bmp", false, 0, ""},
      {"4_Pic.png", false, 0, ""},
      {"4_Pic", false, 0, ""},
  };
  for (const auto& c : cases) {
    int number = 0;
    std::string title;
    EXPECT_EQ(ParseSlideName(c.path, &number, &title), c.slide) << c.path;
    // A refused name has no number or title to compare.
    if (!c.slide) continue;
    EXPECT_EQ(number, c.number) << c.path;
    EXPECT_EQ(title, c.title) << c.path;
  }
  // The dot in the folder "a.b" is ignored, and of the two in the name the last one ends the
  // title.
  EXPECT_EQ(GetFileTitle("\\a.b\\name.tar.gz"), "name.tar");
  EXPECT_EQ(GetFileTitle("plain"), "plain");
}

// Gives the dialog a temporary \Card root with two slides, 2 and 10, and two files that are not
// slides: 0_Intro has the number 0 and Intro has no underscore. The screen member is built with
// the fixture, before SetUp asks for the screen size.
class DemoMenuDialogTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    // The root folder is program-wide state, so TearDown puts the saved one back for later tests.
    m_savedRoot = GetRootFolder();
    SetRootFolder("\\Card");
    const int w = GetScreenWidth(), h = GetScreenHeight();
    // Screen-sized, because the viewer copies a screen-sized area without scaling.
    WriteHost("Card/Demonstration/2_Cut.bmp", BitmapFile(w, h, 0x2060C0));
    WriteHost("Card/Demonstration/10_Fill.BMP", BitmapFile(w, h, 0xC04020));
    WriteHost("Card/Demonstration/0_Intro.bmp", BitmapFile(8, 8, 0));
    WriteHost("Card/Demonstration/Intro.bmp", BitmapFile(8, 8, 0));
  }
  void TearDown() override {
    SetRootFolder(m_savedRoot);
    CTempRootTest::TearDown();
  }
  // Reads the texts from the list box and not from GetSlides, so that the order the operator sees
  // is what gets compared.
  static std::vector<std::string> Rows(CDemoMenuDialog& dialog) {
    std::vector<std::string> rows;
    for (int i = 0; i < dialog.GetList().GetCount(); ++i) {
      CString text;
      dialog.GetList().GetText(i, text);
      rows.emplace_back(text);
    }
    return rows;
  }

  std::string m_savedRoot;
  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{2};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
};

// Drives OpenViewer, ViewerKey and CloseViewer directly, without RunShow's loop, so the selection
// can be checked straight after a key.
TEST_F(DemoMenuDialogTest, TheSlidesAreListedByNumberAndTheViewerWraps) {
  // A second file with number 2: the first one found stays.
  WriteHost("Card/Demonstration/2_Other.bmp", BitmapFile(8, 8, 0));
  CModalScript script({
      {"the list",
       [] {
         return CModalScript::FrontPage<CDemoMenuDialog>() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd);
       },
       [] {
         auto& dialog = *CModalScript::FrontPage<CDemoMenuDialog>();
         EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"Cut", "Fill"}));
         // Five files are in the folder: two are not slides and 2_Other lost its number to 2_Cut,
         // which leaves two.
         EXPECT_EQ(dialog.GetSlides().size(), 2u);
         EXPECT_EQ(CModalScript::SoftkeyCaption(0), "AutoPlay");
         EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Enable\nPlayback");
         ASSERT_TRUE(dialog.OpenViewer());
         CModalScript::Paint();
         host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/units/demo_slide.png");
         dialog.ViewerKey(VK_RIGHT);
         EXPECT_EQ(dialog.GetSelectedNumber(), 10);
         dialog.ViewerKey(VK_RIGHT);  // past the last: the first again
         EXPECT_EQ(dialog.GetSelectedNumber(), 2);
         dialog.ViewerKey(VK_LEFT);  // before the first: the last
         EXPECT_EQ(dialog.GetSelectedNumber(), 10);
         dialog.ViewerKey(VK_ESCAPE);
         // Esc just sets the flag. No loop is there to act on it, so the test closes the viewer
         // itself.
         EXPECT_TRUE(dialog.IsQuitPosted());
         dialog.CloseViewer();
         dialog.GetDialogSheet().EndDialog(IDCANCEL);
       }},
  });
  // The script has to exist before DoModal, which blocks until a script step ends the dialog.
  CDemoMenuDialog dialog(nullptr, false);
  dialog.DoModal();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
}

// Goes through the real loop: Enter on the list runs RunShow, Esc in the viewer ends it, and a
// second Esc has to reach the dialog. That works because the viewer is owned by the sheet, which
// becomes active again when the viewer is destroyed.
TEST_F(DemoMenuDialogTest, AfterTheShowTheDialogAnswersTheKeysAgain) {
  CDemoMenuDialog dialog(nullptr, false);
  CModalScript script({
      {"the list",
       [&] {
         return CModalScript::FrontPage<CDemoMenuDialog>() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd);
       },
       [] { CModalScript::Key(VK_RETURN); }},
      {"the slide", [&] { return dialog.GetViewer() != nullptr; }, [] { CModalScript::Key(VK_ESCAPE); }},
      {"the list again", [&] { return dialog.GetViewer() == nullptr; },
       [&] {
         const HWND sheet = dialog.GetDialogSheet().m_hWnd;
         EXPECT_EQ(::GetActiveWindow(), sheet);
         // Esc, sent to the program as the keypad sends it, closes the dialog.
         CModalScript::Key(VK_ESCAPE);
         INT_PTR ended = 0;
         // If Esc did not arrive, the dialog is ended here with another result, so the test fails
         // instead of hanging in DoModal.
         if (!host::IsDialogEnded(sheet, &ended)) {
           ADD_FAILURE() << "Esc after the show reached no window";
           dialog.GetDialogSheet().EndDialog(IDABORT);
         }
       }},
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
}

TEST_F(DemoMenuDialogTest, TheAutomaticShowStepsEveryFiveSecondsAndEndsAfterTheLast) {
  // The viewer is the active window during the show: the steps look at the dialog itself, and
  // give it the show's ticks after moving the clock on.
  CDemoMenuDialog dialog(nullptr, true);
  // The steps take the dialog by reference, so it is declared before the script.
  CModalScript script({
      {"the first slide", [&] { return dialog.GetViewer() != nullptr; },
       [&] {
         // Opened with autoPlay true, where ViewerKey answers Esc alone.
         dialog.ViewerKey(VK_RIGHT);  // keys do not step an automatic show
         EXPECT_EQ(dialog.GetSelectedNumber(), 2);
         // 4900 ms after the slide appeared, so the tick leaves it; the 200 ms added below make
         // 5100, which is over the limit.
         m_timers.Advance(CDemoMenuDialog::kSlideMs - 100);
         dialog.OnSlideTimer();
         EXPECT_EQ(dialog.GetSelectedNumber(), 2);
         m_timers.Advance(200);
         dialog.OnSlideTimer();
         EXPECT_EQ(dialog.GetSelectedNumber(), 10);
         // After the last slide an automatic show opened so ends.
         m_timers.Advance(CDemoMenuDialog::kSlideMs + 100);
         dialog.OnSlideTimer();
         EXPECT_TRUE(dialog.IsQuitPosted());
       }},
  });
  // 0 is the result OnAfterInit ends the dialog with once its show has returned.
  EXPECT_EQ(dialog.DoModal(), 0);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
}

// A slide stands more than 5 s: at exactly 5 s the tick leaves it. Enter and Down step on, Up
// steps back.
TEST_F(DemoMenuDialogTest, TheViewerStepsByEveryKeyAndTheShowWaitsMoreThanFiveSeconds) {
  // Sorts between 2 and 10, so the order by number has a middle slide to step through both ways.
  WriteHost("Card/Demonstration/7_Spread.bmp", BitmapFile(8, 8, 0x00A000));
  CDemoMenuDialog dialog(nullptr, false);
  CModalScript script({
      {"the list", [&] { return CModalScript::FrontPage<CDemoMenuDialog>() != nullptr; },
       [&] {
         ASSERT_TRUE(dialog.OpenViewer());
         const struct {
           UINT key;
           int number;
         } steps[] = {{VK_RETURN, 7}, {VK_DOWN, 10}, {VK_UP, 7}, {VK_UP, 2}, {VK_UP, 10}, {VK_DOWN, 2}};
         for (const auto& step : steps) {
           dialog.ViewerKey(step.key);
           EXPECT_EQ(dialog.GetSelectedNumber(), step.number) << step.key;
         }
         dialog.CloseViewer();
         CModalScript::Key(VK_F1);  // the automatic show from slide 2
       }},
      {"the show", [&] { return dialog.GetViewer() != nullptr; },
       [&] {
         m_timers.Advance(CDemoMenuDialog::kSlideMs);
         dialog.OnSlideTimer();
         EXPECT_EQ(dialog.GetSelectedNumber(), 2) << "5000 ms is not more than 5000 ms";
         // One more millisecond makes 5001, the first value that passes the strict comparison.
         m_timers.Advance(1);
         dialog.OnSlideTimer();
         EXPECT_EQ(dialog.GetSelectedNumber(), 7);
         // This show was started by key in a dialog opened without autoPlay, so it would wrap
         // after slide 10; Esc is what ends it.
         dialog.ViewerKey(VK_ESCAPE);
       }},
      {"the list again", [&] { return dialog.GetViewer() == nullptr; },
       [&] { dialog.GetDialogSheet().EndDialog(IDCANCEL); }},
  });
  dialog.DoModal();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
}

// The playback key asks first; Esc in the question changes nothing, OK inverts the mode, relabels
// the key and shuts the program down.
TEST_F(DemoMenuDialogTest, ThePlaybackKeyAsksThenInvertsTheModeAndShutsDown) {
  int shutdowns = 0;
  // Replaces the program's shutdown with a counter, so the test can see the call and go on.
  SetDemoShutdownAction([&] { ++shutdowns; });
  const auto mode = [] {
    return ReadBool(ESection::eCommonApplication, regid::CommonApplication::DemonstrationModeOn);
  };
  // The test works from either starting mode: later checks compare with this value instead of a
  // fixed one.
  const bool before = mode();
  std::string message;
  CModalScript script({
      {"the list", [] { return CModalScript::FrontPage<CDemoMenuDialog>() != nullptr; },
       [] { CModalScript::Key(VK_F6); }},
      {"the question", [] { return CModalScript::IsBoxUp("Playback Mode"); },
       [&] {
         EXPECT_EQ(CModalScript::FrontBox()->GetMessageText(), "Playback Mode Changed");
         // Kept in a variable outside the script, since the box is gone by the time the text is
         // checked at the end.
         message = CModalScript::FrontBox()->GetWhatToDoText();
         CModalScript::Key(VK_ESCAPE);
       }},
      {"unchanged", [] { return CModalScript::FrontPage<CDemoMenuDialog>() && !CModalScript::FrontBox(); },
       [&] {
         // Checked before the second press, so that an inversion after Esc could not be hidden by
         // the one after Enter.
         EXPECT_EQ(mode(), before);
         EXPECT_EQ(shutdowns, 0);
         CModalScript::Key(VK_F6);
       }},
      {"the question again", [] { return CModalScript::IsBoxUp("Playback Mode"); },
       [] { CModalScript::Key(VK_RETURN); }},
      {"changed", [&] { return !CModalScript::FrontBox() && shutdowns == 1; },
       [&] {
         EXPECT_EQ(mode(), !before);
         // The caption offers the opposite of the new mode: if playback was on before, it is now
         // off and the key says "Enable".
         EXPECT_EQ(CModalScript::SoftkeyCaption(5), before ? "Enable\nPlayback" : "Disable\nPlayback");
         CModalScript::FrontPage<CDemoMenuDialog>()->GetDialogSheet().EndDialog(IDCANCEL);
       }},
  });
  CDemoMenuDialog dialog(nullptr, false);
  dialog.DoModal();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_NE(message.find("Playback mode change will take effect once you turn the Control Box off"), std::string::npos)
      << message;
  // The stored action refers to the local counter, so it has to go before that variable does.
  SetDemoShutdownAction(nullptr);
}

// Without slides Enter closes the dialog with OK.
TEST_F(DemoMenuDialogTest, AnEmptyListClosesOnEnter) {
  // The slides were written under \Card, so a Demonstration folder under this root yields none.
  // TearDown restores the root as usual.
  SetRootFolder("\\Elsewhere");
  CModalScript script({
      {"the list", [] { return CModalScript::FrontPage<CDemoMenuDialog>() != nullptr; },
       [] {
         EXPECT_EQ(CModalScript::FrontPage<CDemoMenuDialog>()->GetList().GetCount(), 0);
         CModalScript::Key(VK_RETURN);
       }},
  });
  CDemoMenuDialog dialog(nullptr, false);
  // IDOK comes from the base OnOK, which the dialog calls when m_slides is empty; with slides, the
  // same key would open the viewer.
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
}

}  // namespace
}  // namespace units
