/*
 * Checks the picture static's pixels against a stored screen image, its text through window
 * messages, the picture references for values, and the numbers in dialog items. The tests share
 * one fixture, which installs a resource module with the level text and the pictures before it
 * makes the parent window, and puts the earlier module back at the end. The picture test lets
 * pending paints run before it compares the screen.
 */
#include "SharedLib/ui/controls/IconStatic.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/ui/DescribeControl.h"
#include "SharedLib/ui/controls/EnumEdit.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/gdi/Gdi.h"
#include "host/resources/ResourceModule.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"

namespace {

constexpr UINT kLevel = 20271;

std::map<UINT, std::string> PictureFiles() {
  // One file for each bitmap id in the control's picture table; the forward arrow has none because
  // it is drawn as a polygon.
  std::map<UINT, std::string> files;
  for (UINT id : {20256, 20257, 20258, 20259, 20260, 20261, 20262, 20263, 20264, 20265,
                  20266, 20267, 20268, 20269, 20270, 20496, 20497, 20498, 20617, 20618})
    files[id] = std::string(QUENRIX_TESTDATA_DIR) + "/ui/controls/pictures/" + std::to_string(id) + ".png";
  return files;
}

class IconStaticTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previous = host::GetCurrentResourceModule();
    auto module = ui::testing::MakeResourceModule({{kLevel, "Level"}}, {}, PictureFiles());
    ASSERT_TRUE(module);
    host::SetCurrentResourceModule(module);
    m_parent.CreateEx(0, nullptr, "Parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 480), nullptr, 0);
  }
  void TearDown() override {
    m_parent.DestroyWindow();
    host::SetCurrentResourceModule(m_previous);
  }
  void Make(CIconStatic& control, const char* text, const CRect& rect, UINT id) {
    ASSERT_TRUE(control.Create(text, WS_CHILD | WS_VISIBLE, rect, &m_parent, id));
    // The font decides text widths and line height, and so where pictures land in the stored
    // image.
    control.SetFont(CFont::FromHandle(GetFontSlot(2)));
  }

  // Declared before the parent window, so it is built first and destroyed last.
  ui::testing::CToolkitScreen m_screen{3};
  std::shared_ptr<host::CResourceModule> m_previous;
  CWnd m_parent;
};

TEST_F(IconStaticTest, PicturesArrowAndPercentOnTheScreen) {
  CIconStatic twoLines, percent, arrow, every;
  Make(twoLines, "", CRect(20, 20, 300, 80), 100);
  // Text set after creation arrives by WM_SETTEXT, while the percent control below gets its text
  // at creation, so both ways are drawn.
  twoLines.SetWindowText("Slope 2.00 %grade/\nCross 0.00 %level");
  Make(percent, "Valve 50%", CRect(20, 100, 300, 130), 101);
  Make(arrow, "Next %forward", CRect(20, 150, 300, 180), 102);
  arrow.SetFillColour(RGB(255, 255, 255));
  Make(every, "", CRect(20, 200, 780, 240), 103);
  // Names stand next to one another with no blank, and %unknown matches no row and stays text.
  // With %grade/, %level and %forward in the other controls, every table row is drawn at least
  // once.
  every.SetWindowText(
      "%grade\\%fine%medium%coarse%up%down%left%right%lgrade%lneggrade%lcross%lnegcross%pitch-%pitch+%pitchlevel"
      "%fwdslope-%fwdslope+%fwdslopelevel %unknown");
  m_parent.UpdateWindow();
  host::PumpMessages();
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/ui/controls/icon_static_800x480.png");

  // The control keeps the text itself, as set.
  char text[64] = {};
  EXPECT_EQ(twoLines.GetWindowText(text, 6), 5);
  EXPECT_STREQ(text, "Slope");
  // 18 characters in the first line, the line feed, and 17 in the second.
  EXPECT_EQ(twoLines.GetWindowTextLength(), 36);
  std::string className, content;
  twoLines.SendMessage(WM_DESCRIBE_CONTROL, reinterpret_cast<WPARAM>(&className), reinterpret_cast<LPARAM>(&content));
  EXPECT_EQ(className, "CIconStatic");
  EXPECT_EQ(content, "\"Slope 2.00 %grade/\\nCross 0.00 %level\"");
}

TEST_F(IconStaticTest, ATemplateTextBecomesTheControlsText) {
  HWND plain = ::CreateWindowEx(0, WC_STATIC, "From the template", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20,
                                m_parent.m_hWnd, reinterpret_cast<HMENU>(110), nullptr, nullptr);
  ASSERT_TRUE(plain);
  CIconStatic icon;
  // The window already has its text when the object takes it over, so this goes through
  // PreSubclassWindow.
  ASSERT_TRUE(icon.SubclassDlgItem(110, &m_parent));
  EXPECT_EQ(icon.GetText(), "From the template");
  icon.DestroyWindow();
}

TEST_F(IconStaticTest, TheControlKeepsItsTextAndDescribesItEscaped) {
  CIconStatic icon;
  ASSERT_TRUE(icon.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 40), &m_parent, 111));
  icon.SetWindowText("Slope \"A\"\n2% %grade/");
  EXPECT_EQ(icon.GetText(), "Slope \"A\"\n2% %grade/");
  // Nine characters, a line feed and ten more; quotes count as stored, without the escapes.
  EXPECT_EQ(icon.SendMessage(WM_GETTEXTLENGTH), 20);
  char small[6] = {};
  EXPECT_EQ(icon.SendMessage(WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small)), 5);
  EXPECT_STREQ(small, "Slope");
  std::string className, content;
  icon.SendMessage(WM_DESCRIBE_CONTROL, reinterpret_cast<WPARAM>(&className), reinterpret_cast<LPARAM>(&content));
  EXPECT_EQ(className, "CIconStatic");
  EXPECT_EQ(content, "\"Slope \\\"A\\\"\\n2% %grade/\"");
  icon.DestroyWindow();
}

TEST_F(IconStaticTest, GlyphsFollowTheValueAndTheTextAsShown) {
  struct Case {
    const char* m_name;
    std::string m_strActual;
    const char* m_pszExpected;
  };
  // 1e-10 lies below the limit of 1e-9 and counts as zero. 0.001 with "0.00" and 0.5 with "Level"
  // show that the text outranks the value.
  const Case cases[] = {
      {"slope up", GetSlopeGlyph(0.02), " %grade/"},
      {"slope down", GetSlopeGlyph(-0.02), " %grade\\"},
      {"slope zero", GetSlopeGlyph(1e-10), " %level"},
      {"grade direction", GetGradeDirectionGlyph(-1), " %lneggrade"},
      {"cross direction", GetCrossDirectionGlyph(1), " %lcross"},
      {"slope shown as level", GetSlopeGlyphForText(0.001, "0.00"), " %level"},
      {"pitch -0.3", GetPitchGlyphForText(-0.3, "-0.3"), " %pitch-"},
      {"pitch 1e-12", GetPitchGlyphForText(1e-12, "0.0"), " %pitchlevel"},
      {"pitch up", GetPitchGlyphForText(2, "2.0"), " %pitch+"},
      {"forward slope as the Level text", GetForwardSlopeGlyphForText(0.5, "Level"), " %fwdslopelevel"},
      {"forward slope down", GetForwardSlopeGlyphForText(-0.5, "-0.5"), " %fwdslope-"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.m_strActual, c.m_pszExpected) << c.m_name;

  EXPECT_TRUE(IsLevelText("0.00"));
  // Holds through the fixture's string resource; "Lev" below fails because the whole text must
  // match.
  EXPECT_TRUE(IsLevelText("Level"));
  EXPECT_FALSE(IsLevelText(""));
  EXPECT_FALSE(IsLevelText("0.01"));
  EXPECT_FALSE(IsLevelText("Lev"));
}

TEST_F(IconStaticTest, DialogItemNumbers) {
  CWnd edit;
  ASSERT_TRUE(edit.Create(WC_EDIT, "", WS_CHILD, CRect(0, 0, 100, 20), &m_parent, 120));
  // The helpers look up a child by its identifier, so an ordinary parent window serves as the
  // dialog.
  EXPECT_EQ(GetDlgItemDouble(&m_parent, 120, 2), 1e308);
  edit.SetWindowText("abc");
  EXPECT_EQ(GetDlgItemDouble(&m_parent, 120, 2), 1e308);
  SetDlgItemDouble(2.5, &m_parent, 120, 3);
  char text[32] = {};
  edit.GetWindowText(text, sizeof text);
  EXPECT_STREQ(text, "2.500");
  edit.SetWindowText("1.2345");
  // 1.2345 is rounded to two decimals on reading, although the edit still holds all four.
  EXPECT_DOUBLE_EQ(GetDlgItemDouble(&m_parent, 120, 2), 1.23);
}

}  // namespace
