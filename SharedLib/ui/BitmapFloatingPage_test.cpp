#include "SharedLib/ui/BitmapFloatingPage.h"

#include <gtest/gtest.h>

#include <string>

#include "SharedLib/ui/BitmapCaptionFloatingPage.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/gdi/Screen.h"
#include "host/testing/ScreenReference.h"

namespace {

constexpr UINT kRamp = 9101;   // 105 x 65, pixel (x, y) is (2x, 3y, 128)
constexpr UINT kSmall = 9102;  // 21 x 15
constexpr UINT kStrip = 9103;  // three 16 x 16 discs on white

std::string Fixture(const char* name) { return std::string(QUENRIX_TESTDATA_DIR) + "/ui/pictures/" + name; }

class FloatingPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule({}, {},
                                                                   {{kRamp, Fixture("ramp_105x65.png")},
                                                                    {kSmall, Fixture("small_21x15.png")},
                                                                    {kStrip, Fixture("strip_3x16.png")}}));
    SetFontFromSpec(3, "Tahoma:20:1:0:0");
    // The page lies on a dialog's button-face background.
    RECT all{0, 0, 800, 480};
    HDC dc = ::GetDC(m_screen.GetWindow()->m_hWnd);
    ::FillRect(dc, &all, ::GetSysColorBrush(COLOR_BTNFACE));
    ::ReleaseDC(m_screen.GetWindow()->m_hWnd, dc);
  }
  void TearDown() override { host::SetCurrentResourceModule(nullptr); }

  // The screen colour at a point of a control placed at (left, top).
  static COLORREF At(int left, int top, int x, int y) { return host::GetScreen().GetPixelColour(left + x, top + y); }

  ui::testing::CToolkitScreen m_screen{3};
};

TEST_F(FloatingPageTest, A100By60PageIsAWhiteCardWithAShadowAtTheRightAndBottom) {
  CBitmapFloatingPage page;
  ASSERT_TRUE(page.Create("", WS_CHILD | WS_VISIBLE, CRect(20, 20, 120, 80), m_screen.GetWindow(), 1));
  host::PumpMessages();
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
  struct Case {
    int m_x, m_y;
    COLORREF m_crExpected;
  } cases[] = {
      {0, 0, black},   {96, 0, black},   {0, 56, black},  {96, 56, black},   // the card's outline: 97 x 57
      {1, 1, white},   {95, 55, white},  {50, 30, white},                    // its inside
      {97, 3, shadow}, {99, 59, shadow}, {3, 57, shadow}, {96, 59, shadow},  // the shadow, 3 pixels
      {97, 0, face},   {99, 2, face},    {0, 57, face},   {2, 59, face},     // the corners beside it
  };
  for (const Case& each : cases)
    EXPECT_EQ(At(20, 20, each.m_x, each.m_y), each.m_crExpected) << each.m_x << "," << each.m_y;
  page.DestroyWindow();
}

TEST_F(FloatingPageTest, ABitmapLargerThanThePageIsCutEquallyOnBothSides) {
  CBitmapFloatingPage page;
  page.SetBitmap(kRamp);
  ASSERT_TRUE(page.Create("", WS_CHILD | WS_VISIBLE, CRect(20, 20, 120, 80), m_screen.GetWindow(), 1));
  host::PumpMessages();
  // The page rectangle (1, 1)-(96, 56) is 95 x 55 of the 105 x 65 ramp: 5 cut on every side.
  int wrong = 0;
  for (int y = 1; y < 56; ++y)
    for (int x = 1; x < 96; ++x)
      if (At(20, 20, x, y) != RGB((x - 1 + 5) * 2, (y - 1 + 5) * 3, 128)) ++wrong;
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(At(20, 20, 96, 30), RGB(0, 0, 0));  // the outline is left alone
  std::string name, content;
  ::SendMessage(page.m_hWnd, WM_DESCRIBE_CONTROL, reinterpret_cast<WPARAM>(&name), reinterpret_cast<LPARAM>(&content));
  EXPECT_EQ(name, "CBitmapFloatingPage");
  EXPECT_EQ(content, "9101");
  page.DestroyWindow();
}

TEST_F(FloatingPageTest, PagesOnTheScreen) {
  CBitmapFloatingPage empty, cut, centred;
  CBitmapCaptionFloatingPage strip(kStrip, 16, 40), single;
  cut.SetBitmap(kRamp);
  centred.SetBitmap(kSmall);
  strip.SetContent("Left mast", "The mast on the left of the blade", 1);
  single.SetContent("", "No title, one bitmap", static_cast<int>(kSmall));
  CWnd* parent = m_screen.GetWindow();
  ASSERT_TRUE(empty.Create("", WS_CHILD | WS_VISIBLE, CRect(20, 20, 120, 80), parent, 1));
  ASSERT_TRUE(cut.Create("", WS_CHILD | WS_VISIBLE, CRect(140, 20, 240, 80), parent, 2));
  ASSERT_TRUE(centred.Create("", WS_CHILD | WS_VISIBLE, CRect(260, 20, 360, 80), parent, 3));
  ASSERT_TRUE(strip.Create("", WS_CHILD | WS_VISIBLE, CRect(20, 120, 260, 280), parent, 4));
  ASSERT_TRUE(single.Create("", WS_CHILD | WS_VISIBLE, CRect(300, 120, 540, 280), parent, 5));
  host::PumpMessages();
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/ui/floating_pages_800x480.png");
  std::string name, content;
  ::SendMessage(strip.m_hWnd, WM_DESCRIBE_CONTROL, reinterpret_cast<WPARAM>(&name), reinterpret_cast<LPARAM>(&content));
  EXPECT_EQ(name, "CBitmapCaptionFloatingPage");
  EXPECT_EQ(content, "0,\"Left mast\"");
  ::SendMessage(single.m_hWnd, WM_DESCRIBE_CONTROL, reinterpret_cast<WPARAM>(&name),
                reinterpret_cast<LPARAM>(&content));
  EXPECT_EQ(content, "9102,\"\"");
  for (CWnd* each : {static_cast<CWnd*>(&empty), static_cast<CWnd*>(&cut), static_cast<CWnd*>(&centred),
                     static_cast<CWnd*>(&strip), static_cast<CWnd*>(&single)})
    each->DestroyWindow();
}

}  // namespace
