/*
 * Tests the flashing box with Tick as its clock, so the blink needs no real waiting. The fixture
 * tests use phases of 1000 ms on and 1500 ms off, mostly in steps of 500, and check visibility,
 * state and window size. The screen tests put the box over a striped parent, let
 * host::PumpMessages carry out the painting, then compare with reference images or read single
 * pixels. Each test that makes its own parent kills the message before it destroys that parent.
 */
#include "SharedLib/ui/FlashingMessageWindow.h"

#include <gtest/gtest.h>

#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/gdi/Screen.h"
#include "host/mfc/DC.h"
#include "host/testing/ScreenReference.h"

namespace {

class FlashingMessageWindowTest : public ::testing::Test {
 protected:
  // Slots 5 and 6 are the ones the box draws its message and secondary text with; setting them
  // keeps the measured sizes independent of the default font.
  void SetUp() override {
    SetFontFromSpec(5, "Tahoma:14:1:0:0");
    SetFontFromSpec(6, "Tahoma:11:0:0:0");
  }
  // Visible now, as the window system sees it.
  bool Visible() const { return m_window.m_hWnd && IsWindowVisible(m_window.m_hWnd); }
  // The visibility after each of `count` steps of 500 ms.
  std::string Blink(int count) {
    // Records the state after each step, so the visibility before the first Tick is not in the
    // string.
    std::string seen;
    for (int i = 0; i < count; ++i) {
      m_window.Tick(500);
      seen += Visible() ? 'S' : '-';
    }
    return seen;
  }

  // Declared before m_window, which takes its window as parent; destruction runs in reverse, so
  // the box goes first.
  ui::testing::CToolkitScreen m_screen{3};
  CQM_FlashingMessageWindow m_window{m_screen.GetWindow(), RECT{0, 0, 680, 480}, 0, 1000, 1500};
};

TEST_F(FlashingMessageWindowTest, BlinksShownForTwoStepsAndHiddenForThree) {
  EXPECT_FALSE(m_window.SetMessageText("Sensor lost"));
  EXPECT_TRUE(Visible());
  EXPECT_EQ(GetCurrentFlashingWindow(), &m_window);
  // The message starts shown with 1000 ms left: step 1 leaves 500 (S) and step 2 ends the on
  // phase. Steps 3 and 4 use up 1000 of the 1500 ms hidden, and step 5 shows the box again, this
  // time for two recorded steps. The first S stands alone because the box came up before the first
  // step.
  EXPECT_EQ(Blink(12), "S---SS---SS-");
  EXPECT_EQ(GetCurrentFlashingWindow(), nullptr);
}

TEST_F(FlashingMessageWindowTest, AReplacementInTheOffPhaseShowsWhenThePhaseEnds) {
  m_window.SetMessageText("First");
  // Two steps end the on phase, with the full 1500 ms of the off phase ahead.
  EXPECT_EQ(Blink(2), "S-");
  EXPECT_TRUE(m_window.SetMessageText("Second"));
  EXPECT_EQ(m_window.GetMessageText(), "Second");
  // Three steps reach the end of the same off phase; had the replacement restarted the blink, the
  // first would give S.
  EXPECT_EQ(Blink(3), "--S");
}

TEST_F(FlashingMessageWindowTest, KillingLetsTheOnPhaseRunOutButRemovesAHiddenBoxAtOnce) {
  m_window.SetMessageText("Going");
  m_window.Tick(500);
  m_window.KillMessage(false);
  EXPECT_TRUE(Visible());
  EXPECT_TRUE(m_window.IsKillPending());
  m_window.Tick(500);
  EXPECT_FALSE(m_window.HasMessage());
  EXPECT_EQ(m_window.m_hWnd, nullptr);
  EXPECT_EQ(m_window.GetCountdown(), 0u);
  EXPECT_EQ(Blink(6), "------");

  m_window.SetMessageText("Again");
  EXPECT_EQ(Blink(2), "S-");
  // The box is hidden now, so the same call takes the immediate path and leaves nothing pending.
  m_window.KillMessage(false);
  EXPECT_FALSE(m_window.HasMessage());
  EXPECT_EQ(m_window.m_hWnd, nullptr);
  EXPECT_EQ(Blink(6), "------");
}

TEST_F(FlashingMessageWindowTest, ATickAsLongAsThePhaseLeftEndsIt) {
  m_window.SetMessageText("Exactly");
  // 1000 is not greater than 1000, so the countdown does not go on and the phase ends.
  m_window.Tick(1000);
  EXPECT_FALSE(Visible());
  EXPECT_FALSE(m_window.IsOnPhase());
  EXPECT_EQ(m_window.GetCountdown(), 1500u);
}

TEST_F(FlashingMessageWindowTest, SwitchedOffAndOnItShowsTheSameMessageAtOnce) {
  m_window.SetMessageText("Kept");
  // Leaves the box hidden in its off phase, so that the checks below prove a fresh on phase and
  // not a resumed one.
  Blink(2);
  m_window.Show(false);
  EXPECT_EQ(m_window.m_hWnd, nullptr);
  EXPECT_EQ(Blink(5), "-----");  // no blinking while switched off
  m_window.Show(true);
  EXPECT_TRUE(Visible());
  EXPECT_TRUE(m_window.IsOnPhase());
  EXPECT_EQ(m_window.GetCountdown(), 1000u);
  EXPECT_EQ(m_window.GetMessageText(), "Kept");
}

TEST_F(FlashingMessageWindowTest, AnEmptyTextIsTakenAsAKill) {
  m_window.SetMessageText("Up");
  m_window.Tick(500);
  // False here means that no message was replaced; the old one stays until its on phase ends.
  EXPECT_FALSE(m_window.SetMessageText(""));
  EXPECT_TRUE(m_window.IsKillPending());
  m_window.Tick(500);
  EXPECT_FALSE(m_window.HasMessage());
}

TEST_F(FlashingMessageWindowTest, TheBoxIsCentredAndTwoLinesAreTwiceAsHighAsOne) {
  m_window.SetMessageText("One line");
  CRect one;
  ::GetWindowRect(m_window.m_hWnd, &one);
  EXPECT_EQ(one.Width(), 680 * 6 / 8);
  EXPECT_EQ(one.left, (680 - one.Width()) / 2);
  m_window.SetMessageText("Line one\nLine two");
  CRect two;
  ::GetWindowRect(m_window.m_hWnd, &two);
  // The 30 is padding that does not grow with the text, so it comes off before the heights are
  // compared.
  EXPECT_EQ(two.Height() - 30, 2 * (one.Height() - 30));
  EXPECT_EQ(two.top, (480 - two.Height()) / 2);
  m_window.MessageToDisplay("Main", "Secondary");
  ::GetWindowRect(m_window.m_hWnd, &two);
  EXPECT_EQ(two.Height(), 47 + 30);
}

TEST_F(FlashingMessageWindowTest, ATextWiderThanSixEighthsWidensTheBoxToSevenEighths) {
  // Sixty wide letters exceed 510, so the box grows to 595; its left edge is then at 42, as the
  // division drops the half.
  m_window.SetMessageText(std::string(60, 'W'));
  CRect wide;
  ::GetWindowRect(m_window.m_hWnd, &wide);
  EXPECT_EQ(wide.Width(), 680 * 7 / 8);
  EXPECT_EQ(wide.left, (680 - 680 * 7 / 8) / 2);
}

TEST_F(FlashingMessageWindowTest, AnswersWhetherItReplacedAMessageAndNamesTheVisibleWindow) {
  CTraceCapture trace;
  EXPECT_EQ(GetCurrentFlashingWindow(), nullptr);
  EXPECT_FALSE(m_window.SetMessageText("Laser lost"));
  EXPECT_EQ(GetCurrentFlashingWindow(), &m_window);
  EXPECT_TRUE(m_window.SetMessageText("Mast lost"));
  m_window.KillMessage(true);
  EXPECT_FALSE(m_window.HasMessage());
  EXPECT_FALSE(m_window.IsShown());
  EXPECT_EQ(GetCurrentFlashingWindow(), nullptr);
  // The window was still there at the first kill, so no error was logged; the second kill finds
  // none and logs one.
  EXPECT_EQ(trace.Count("Kill message called when no message active"), 0u);
  m_window.KillMessage(true);  // nothing left to kill
  EXPECT_EQ(trace.Count("Kill message called when no message active"), 1u);
}

TEST(FlashingMessageWindowPopup, APopupBoxIsPlacedInScreenCoordinatesOfTheArea) {
  ui::testing::CToolkitScreen screen{3};
  SetFontFromSpec(5, "Tahoma:14:1:0:0");
  CWnd parent;
  // A WS_POPUP window without a border has its client corner at its window corner, here 40,30, so
  // the box's left edge is expected at 40 + 50 = 90.
  parent.CreateEx(0, nullptr, "Parent", WS_POPUP | WS_VISIBLE, CRect(40, 30, 440, 330), nullptr, 0);
  CQM_FlashingMessageWindow popup{&parent, RECT{0, 0, 400, 300}, 2, 1000, 1500};
  popup.SetMessageText("Up");
  CRect box;
  ::GetWindowRect(popup.m_hWnd, &box);
  EXPECT_EQ(box.Width(), 400 * 6 / 8);
  EXPECT_EQ(box.left, 40 + (400 - 400 * 6 / 8) / 2);
  EXPECT_EQ(box.top, 30 + (300 - box.Height()) / 2);
  popup.KillMessage(true);
  parent.DestroyWindow();
}

TEST_F(FlashingMessageWindowTest, KeysGoToTheParent) {
  m_window.SetMessageText("Keys");
  MSG msg{m_window.m_hWnd, WM_KEYDOWN, VK_F1, 0, 0, {}};
  m_window.PreTranslateMessage(&msg);
  EXPECT_EQ(msg.hwnd, m_screen.GetWindow()->m_hWnd);
}

// A parent that paints stripes, so that a box without a background shows them through.
class CStripedParent : public CWnd {
 public:
  void OnPaint() override {
    CPaintDC dc(this);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    ::FillRect(dc.GetSafeHdc(), &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    for (int x = 0; x < client.right; x += 40) {
      RECT stripe{x, 0, x + 20, client.bottom};
      HBRUSH brush = ::CreateSolidBrush(RGB(120, 170, 220));
      ::FillRect(dc.GetSafeHdc(), &stripe, brush);
      ::DeleteObject(brush);
    }
  }
};

TEST(FlashingMessageWindowScreen, OneBlinkCycleWithASecondaryTextOverTheParent) {
  ui::testing::CToolkitScreen screen(3);
  SetFontFromSpec(5, "Tahoma:24:1:0:0");
  SetFontFromSpec(6, "Tahoma:16:0:0:0");
  CStripedParent parent;
  parent.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 680, 480), screen.GetWindow(), 1);
  CQM_FlashingMessageWindow window(&parent, RECT{0, 0, 680, 480}, 0, 1000, 1500);
  const std::string folder = std::string(QUENRIX_TESTDATA_DIR) + "/ui/";
  window.MessageToDisplay("Left mast sensor lost", "Check the cable & connector", RGB(200, 0, 0));
  host::PumpMessages();
  host::testing::ExpectScreenMatchesFile(folder + "flashing_on_800x480.png");
  window.Tick(500);
  window.Tick(500);
  host::PumpMessages();
  host::testing::ExpectScreenMatchesFile(folder + "flashing_off_800x480.png");
  // Back on after the off phase, now with a filled background.
  window.MessageToDisplay("Left mast sensor lost\nSecond line", "", RGB(0, 0, 0), RGB(255, 255, 0));
  // The box is in its off phase, so the replacement waits; three steps make up the 1500 ms and
  // show it.
  for (int i = 0; i < 3; ++i) window.Tick(500);
  host::PumpMessages();
  host::testing::ExpectScreenMatchesFile(folder + "flashing_filled_800x480.png");
  window.KillMessage(true);
  parent.DestroyWindow();
}

// A box without a colour of its own covers what the parent drew under it, a new text on a shown
// box leaves nothing of the old one, and a window made after the box came up does not draw over
// it: inside the box there is neither a stripe nor a red pixel of the first text once a black
// one replaced it.
TEST(FlashingMessageWindowScreen, NothingUnderTheBoxAndNoEarlierTextShowsThrough) {
  ui::testing::CToolkitScreen screen(3);
  SetFontFromSpec(5, "Tahoma:24:1:0:0");
  CStripedParent parent;
  parent.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 680, 480), screen.GetWindow(), 1);
  host::PumpMessages();
  CQM_FlashingMessageWindow window(&parent, RECT{0, 0, 680, 480}, 0, 1000, 1500);
  window.MessageToDisplay("Check Screed Slope Sensor, left side", "", RGB(200, 0, 0));
  host::PumpMessages();
  // A sibling made after the box came up, which draws stripes too (a view of re-created modules).
  CStripedParent later;
  later.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, CRect(0, 0, 680, 480), &parent, 2);
  host::PumpMessages();
  // Taken while the sibling still lies over the box. The fill through it further down shows
  // whether its drawing is clipped to the order of the windows at that time.
  HDC dc = ::GetDC(later.m_hWnd);
  // Replaces a shown message, which also puts the box back on top of its siblings.
  window.SetMessageText("Single GPS");
  host::PumpMessages();
  // The sibling draws again on its own, as a view does on its thread, not through a paint.
  HBRUSH stripe = ::CreateSolidBrush(RGB(120, 170, 220));
  RECT whole{0, 0, 680, 480};
  ::FillRect(dc, &whole, stripe);
  ::DeleteObject(stripe);
  ::ReleaseDC(later.m_hWnd, dc);
  CRect box;
  ::GetClientRect(window.m_hWnd, &box);
  ::MapWindowPoints(window.m_hWnd, nullptr, reinterpret_cast<POINT*>(&box), 2);
  int stripes = 0, red = 0, dark = 0;
  for (int y = box.top + 2; y < box.bottom - 2; ++y)
    for (int x = box.left + 2; x < box.right - 2; ++x) {
      const COLORREF c = host::GetScreen().GetPixelColour(x, y);
      stripes += c == RGB(120, 170, 220);
      red += c == RGB(200, 0, 0);
      dark += c == RGB(0, 0, 0);
    }
  EXPECT_EQ(stripes, 0);
  EXPECT_EQ(red, 0);
  // Zero stripes and zero red would also hold for a blank box; the count of black pixels rules
  // that out.
  EXPECT_GT(dark, 0) << "the new text is drawn";
  window.KillMessage(true);
  later.DestroyWindow();
  parent.DestroyWindow();
}

// The icon comes from the program's own resources: drawn at the left, with the box widened for
// it; an id the resources lack leaves the box without one.
TEST(FlashingMessageWindowScreen, AnIconFromTheProgramsResourcesStandsBeforeTheText) {
  const std::string folder = std::string(QUENRIX_TESTDATA_DIR) + "/ui/";
  const std::vector<uint8_t> withIcon =
      ui::testing::MakeResourceBundle({}, {}, {}, {{1052, folder + "flashing_icon_gear.png"}});
  ASSERT_FALSE(withIcon.empty());
  host::RegisterBuiltInResources(withIcon.data(), withIcon.size());
  ui::testing::CToolkitScreen screen(3);
  SetFontFromSpec(5, "Tahoma:24:1:0:0");
  CStripedParent parent;
  parent.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 680, 480), screen.GetWindow(), 1);
  CQM_FlashingMessageWindow window(&parent, RECT{0, 0, 680, 480}, 0, 1000, 1500);
  window.SetMessageText("Check Gear", RGB(0, 0, 0), RGB(255, 255, 0), 1052);
  EXPECT_TRUE(window.GetIcon());
  CRect box;
  ::GetWindowRect(window.m_hWnd, &box);
  // The icon's width and its allowance of 6 come on top of the 510 that the area gives.
  EXPECT_EQ(box.Width(), ::GetSystemMetrics(SM_CXICON) + 6 + 680 * 6 / 8);
  host::PumpMessages();
  host::testing::ExpectScreenMatchesFile(folder + "flashing_icon_800x480.png");
  // The bundle holds no icon 1099, so LoadIcon gives null: the id is kept, but the width drops
  // back to 510.
  window.SetMessageText("Check Gear", RGB(0, 0, 0), RGB(255, 255, 0), 1099);
  EXPECT_FALSE(window.GetIcon());
  EXPECT_EQ(window.GetIconId(), 1099);
  ::GetWindowRect(window.m_hWnd, &box);
  EXPECT_EQ(box.Width(), 680 * 6 / 8);
  window.KillMessage(true);
  parent.DestroyWindow();
  // The built-in resources are registered globally, so a bundle without the icon takes their place
  // for the tests that follow.
  const std::vector<uint8_t> empty = ui::testing::MakeResourceBundle({});
  host::RegisterBuiltInResources(empty.data(), empty.size());
}

}  // namespace
