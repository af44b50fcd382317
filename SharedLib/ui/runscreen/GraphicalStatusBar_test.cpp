/*
 * Checks the bar's layout, texts, dump format and painting. Layout tests use elements of fixed
 * widths, so their numbers do not depend on a font; the dump tests write a bar out and read it
 * back; the screenshot tests paint one bar on each control box type. They share one scene class,
 * which sets up resources, font and icon strip before it makes the bar.
 */
#include "SharedLib/ui/runscreen/GraphicalStatusBar.h"

#include <gtest/gtest.h>

#include <sstream>

#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/gdi/Gdi.h"
#include "host/resources/ResourceModule.h"
#include "host/testing/ScreenReference.h"

namespace {

constexpr UINT kIconStrip = 900;
constexpr COLORREF kBackground = RGB(0, 0, 96);

// A bar along the bottom of the screen of one control box type, over the strip of
// testdata/ui/statusbar_icons.png (ten 16x16 icons, the n-th with n + 1 bars).
class CStatusBarScene {
 public:
  // The order matters: the bar reads its strip from the current module, and the strip is kept by
  // the first bar, so it is reset beforehand or an earlier test's strip would stay in use.
  explicit CStatusBarScene(LONG type) : m_screen(type) {
    m_module = ui::testing::MakeResourceModule(
        {}, {}, {{kIconStrip, std::string(QUENRIX_TESTDATA_DIR) + "/ui/statusbar_icons.png"}});
    host::SetCurrentResourceModule(m_module);
    SetFontFromSpec(9, type == 3 ? "Tahoma:18:1:0:0" : "Tahoma:11:1:0:0");
    statusbar::ResetStrip();
    m_bar = std::make_unique<CGraphicalStatusBar>(kIconStrip, kBackground);
  }
  ~CStatusBarScene() {
    // The bar goes before the strip and the module it draws from.
    m_bar.reset();
    statusbar::ResetStrip();
    host::SetCurrentResourceModule(nullptr);
  }
  void CreateWindowAtBottom() {
    const int height = GetStatusBarHeight();
    EXPECT_TRUE(m_bar->Create("", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                              CRect(0, GetScreenHeight() - height, GetScreenWidth(), GetScreenHeight()),
                              &m_screen.m_frame));
  }
  // The bar owns the element; the pointer returned is for changing it afterwards, for example to
  // hide it.
  CSBE_Text* AddText(int id, const std::string& text, int left = statusbar::kTextNoIcon,
                     int right = statusbar::kTextNoIcon) {
    auto element = std::make_unique<CSBE_Text>(id, kBackground);
    element->SetText(text, left, right);
    CSBE_Text* raw = element.get();
    m_bar->Add(std::move(element));
    return raw;
  }
  // An element of a fixed width (what SetText would have measured).
  void AddWidth(int id, int width) {
    auto element = std::make_unique<CSBE_Text>(id, kBackground);
    element->m_nWidth = width;
    m_bar->Add(std::move(element));
  }

  // Declared first and so destroyed last, because its frame is the parent of the bar's window.
  ui::testing::CToolkitScreen m_screen;
  std::shared_ptr<host::CResourceModule> m_module;
  std::unique_ptr<CGraphicalStatusBar> m_bar;
};

class StatusBarTest : public ::testing::Test, protected CStatusBarScene {
 protected:
  StatusBarTest() : CStatusBarScene(2) {}
};

// Traced for three elements: the first takes the leftover pixel and is 40 + 48 = 88 wide, the
// divider fills 88 to 92, the second is 50 + 47 = 97 wide and ends at 189, and the third is 60 +
// 47 = 107 wide and ends exactly at 300.
TEST_F(StatusBarTest, TheSpareWidthIsSharedWithTheRemainderGoingToTheFirstElements) {
  AddWidth(1, 40);
  AddWidth(2, 50);
  AddWidth(3, 60);
  // Two dividers: spare 300 - 150 - 8 = 142, 47 each and one left over.
  CGraphicalStatusBar::CLayout layout = m_bar->ComputeLayout(300, 26);
  ASSERT_EQ(layout.m_vecElements.size(), 3u);
  EXPECT_EQ(layout.m_vecElements[0], CRect(0, 0, 88, 26));
  EXPECT_EQ(layout.m_vecElements[1], CRect(92, 0, 189, 26));
  EXPECT_EQ(layout.m_vecElements[2], CRect(193, 0, 300, 26));
  EXPECT_EQ(layout.m_vecDividers, (std::vector<int>{88, 189}));
  EXPECT_TRUE(layout.m_rcIconBox.IsRectEmpty());

  // An icon in the box: a third divider before the box at the right end.
  m_bar->GetIconBox().Add(std::make_unique<CSBE_Icon>(20, -1, 0, 2, 512));
  // Now spare is 300 - 16 - 150 - 12 = 122, or 40 each and two left over. The widths become 81, 91
  // and 100, so the third element ends at 280 and the box starts at 284.
  layout = m_bar->ComputeLayout(300, 26);
  EXPECT_EQ(layout.m_vecElements[2].right + 4, layout.m_rcIconBox.left);
  EXPECT_EQ(layout.m_rcIconBox, CRect(284, 0, 300, 26));

  // Nothing visible in the list: only the box, after its divider.
  for (int id : {1, 2, 3}) m_bar->Find(id)->m_bVisible = false;
  layout = m_bar->ComputeLayout(300, 26);
  EXPECT_TRUE(layout.m_vecElements.empty());
  EXPECT_EQ(layout.m_vecDividers, (std::vector<int>{280}));
  EXPECT_EQ(layout.m_rcIconBox, CRect(284, 0, 300, 26));
}

TEST_F(StatusBarTest, TheIconBoxIsAsWideAsItsVisibleIconsAndAnEmptyBarHasNothingToPlace) {
  CGraphicalStatusBar::CLayout layout = m_bar->ComputeLayout(300, 26);
  EXPECT_TRUE(layout.m_vecElements.empty());
  EXPECT_TRUE(layout.m_vecDividers.empty());
  EXPECT_TRUE(layout.m_rcIconBox.IsRectEmpty());

  m_bar->GetIconBox().Add(std::make_unique<CSBE_Icon>(20, -1, 0, 2, 512));
  m_bar->GetIconBox().Add(std::make_unique<CSBE_Icon>(21, -1, 0, 3, 512));
  m_bar->GetIconBox().Add(std::make_unique<CSBE_Icon>(22, -1, 0, 4, 512));
  // A hidden icon takes no room: two visible icons of 16 make the box 32 wide.
  m_bar->GetIconBox().Find(21)->m_bVisible = false;
  AddWidth(1, 100);
  layout = m_bar->ComputeLayout(300, 26);
  // One element and the box: one divider; spare 300 - 32 - 100 - 4 = 164 goes to the element.
  EXPECT_EQ(layout.m_rcIconBox, CRect(268, 0, 300, 26));
  ASSERT_EQ(layout.m_vecElements.size(), 1u);
  EXPECT_EQ(layout.m_vecElements[0], CRect(0, 0, 264, 26));
  EXPECT_EQ(layout.m_vecDividers, (std::vector<int>{264}));
}

// An icon whose off state is kNoIcon disappears when switched off, while one with kBlankIcon stays
// visible and keeps its 16 pixels.
TEST_F(StatusBarTest, OnOffIconsHideOrLeaveABlankCellAndTextsSizeThemselvesByTheirIcons) {
  CSBE_Icon hiding(5, statusbar::kNoIcon, 0, 3, 512);
  hiding.SetOn();
  EXPECT_TRUE(hiding.m_bVisible);
  // An icon appears in the text as a letter counted from a: icon 1 is "<b>" and icon 3 is "<d>".
  EXPECT_EQ(hiding.GetText(), "<d>");
  EXPECT_FALSE(hiding.SetOff());
  EXPECT_FALSE(hiding.m_bVisible);
  EXPECT_TRUE(hiding.SetOn());
  EXPECT_TRUE(hiding.m_bVisible);

  CSBE_Icon blank(6, statusbar::kBlankIcon, 0, 3, 512);
  blank.SetOff();
  EXPECT_TRUE(blank.m_bVisible);
  EXPECT_EQ(blank.m_nWidth, 16);
  EXPECT_EQ(blank.GetText(), "");

  CSBE_Text plain(7, kBackground);
  plain.SetText("Auto");
  EXPECT_GT(plain.m_nTextWidth, 0);
  EXPECT_EQ(plain.m_nWidth, plain.m_nTextWidth);
  EXPECT_EQ(plain.m_nIconWidth, 0);
  EXPECT_EQ(plain.m_nIconHeight, 0);
  EXPECT_EQ(plain.m_nHeight, GetStatusBarHeight());
  CSBE_Text iconed(8, kBackground);
  // The argument carries the style and the icon number in one value, taken apart again below:
  // 0x200 and 3. The icon adds its 16 pixels and a gap of 2 to the width.
  iconed.SetText("Auto", 0x200 | 3);
  EXPECT_EQ(iconed.m_nWidth, plain.m_nWidth + 16 + 2);
  EXPECT_EQ(iconed.m_nLeftIcon, 3);
  EXPECT_EQ(iconed.m_nLeftStyle, 0x200);
  EXPECT_EQ(iconed.GetText(), "<d>Auto");

  CSBE_DirectionIcon direction;
  EXPECT_EQ(direction.GetText(), "");
  direction.m_nDirection = 2;
  EXPECT_EQ(direction.GetText(), "<j>");

  EXPECT_EQ(statusbar::GetStyleColour(256, 1), RGB(255, 255, 255));
  EXPECT_EQ(statusbar::GetStyleColour(512, 1), RGB(0, 255, 0));
  EXPECT_EQ(statusbar::GetStyleColour(768, 1), RGB(255, 0, 0));
  EXPECT_EQ(statusbar::GetStyleColour(1024, 1), RGB(255, 0, 0));
  EXPECT_EQ(statusbar::GetStyleColour(1280, 1), RGB(255, 255, 0));
  // A number that is no known style gives back the colour passed as the second argument.
  EXPECT_EQ(statusbar::GetStyleColour(7, 1), COLORREF{1});
}

TEST_F(StatusBarTest, TheWindowTextListsTheVisibleElements) {
  CreateWindowAtBottom();
  AddText(1, "Auto", 0x200 | 1);
  AddText(2, "Hidden")->m_bVisible = false;
  AddText(3, "0.12 m");
  m_bar->SetWindowTextFromElements();
  CString text;
  m_bar->GetWindowText(text);
  EXPECT_EQ(std::string(text), "\n\n<b>Auto | 0.12 m | ");
}

// The hidden element is not written, so the copy has one element fewer and must still dump the
// same text.
TEST_F(StatusBarTest, ADumpReadBackLineByLineDumpsTheSameText) {
  AddText(1, "Say \"hi\"\nthen\tgo \xC3\xA9\xE2\x82\xAC", 0x500 | 2, 0x100 | 4);
  AddText(2, "Hidden")->m_bVisible = false;
  auto direction = std::make_unique<CSBE_DirectionIcon>();
  direction->m_nDirection = 1;
  m_bar->Add(std::move(direction));
  auto icon = std::make_unique<CSBE_Icon>(9, -1, 768, 5, 512);
  icon->SetOn();
  m_bar->Add(std::move(icon));
  AddText(4, "");

  std::string dump;
  m_bar->DumpAll(&dump);
  // Quotes, line breaks and tabs are escaped. The accented letter lies within the first 256
  // characters and stays as it is; the euro sign is written as its decimal code, 8364. The
  // background RGB(0, 0, 96) appears as 600000, since a COLORREF has blue in its high byte.
  EXPECT_NE(dump.find("SB_TEXT=\"Say \\\"hi\\\"\\nthen\\tgo \xC3\xA9\\x8364#\",600000,FFFFFF,"), std::string::npos)
      << dump;
  EXPECT_EQ(dump.find("Hidden"), std::string::npos);
  EXPECT_NE(dump.find("SB_DIR=1,16,16\n"), std::string::npos);
  EXPECT_NE(dump.find("SB_ICON=16,16,5,512\n"), std::string::npos);
  // The three lines are 14, 12 and 14 characters long with their line breaks, 40 together, so this
  // asks that the dump ends with them.
  EXPECT_EQ(dump.rfind("ICONBOX_BEGIN\nICONBOX_END\nSTATUSBAR_END\n"), dump.size() - 40);

  CGraphicalStatusBar copy(kIconStrip, kBackground);
  std::istringstream lines(dump);
  // The lines that only mark the beginning and end go in as well; they add no element, and the
  // answer is not looked at here.
  for (std::string line; std::getline(lines, line);) copy.AddFromDump(line + "\n");
  std::string again;
  copy.DumpAll(&again);
  EXPECT_EQ(again, dump);
}

// Each line differs from a good one in a single way or is no element line at all. The good form, a
// quoted text, two colours of six digits and ten numbers, is accepted at the end, which shows that
// the refusals come from those differences.
TEST_F(StatusBarTest, AMalformedDumpLineAddsNothing) {
  const char* const lines[] = {
      "SB_TEXT=Auto,000060,FFFFFF,1,2,3,4,5,6,7,8,9,10",         // not quoted
      "SB_TEXT=\"Auto\",000060,FFFFFF,1,2,3,4,5,6,7,8,9",        // a number short
      "SB_TEXT=\"Auto\",000060,FFFFFF,1,2,3,4,5,6,7,8,9,10,11",  // a number over
      "SB_TEXT=\"Auto\",60,FFFFFF,1,2,3,4,5,6,7,8,9,10",         // colour not six digits
      "SB_TEXT=\"Auto\",000060,FFFFFF,1,2,x,4,5,6,7,8,9,10",     // not a number
      "SB_TEXT=\"Auto\",-00060,FFFFFF,1,2,3,4,5,6,7,8,9,10",     // a negative colour
      "SB_TEXT=\"Auto",                                          // text never closed
      "SB_TEXT=\"",                                              // only a quote
      "SB_TEXT=\"Auto\"|||,000060,FFFFFF,1,2,3,4,5,6,7,8,9,10",  // another framing
      "SB_ICON=16,16,5",                                         // a number short
      "SB_ICON=16,16,5,512,",                                    // a comma over
      "SB_DIR=1,16,99999999999",                                 // out of range
      "SB_DIR=",
      "SB_WHAT=1,2,3",
      "STATUSBAR_BEGIN",
      "",
      "=",
  };
  for (const char* line : lines) {
    EXPECT_FALSE(m_bar->AddFromDump(line)) << line;
  }
  const std::string tooLong = "SB_TEXT=\"" + std::string(5000, 'a') + "\",000060,FFFFFF,1,2,3,4,5,6,7,8,9,10";
  EXPECT_FALSE(m_bar->AddFromDump(tooLong));
  // Within the limit as read, but each character past the first 256 is written back as its code
  // (two bytes here, six written), so its line would pass the limit and could not be read again.
  std::string wide;
  // 900 letters are 1800 bytes as read but would take 5400 when written back, each as "\\x945#".
  for (int i = 0; i < 900; ++i) wide += "\xCE\xB1";
  const std::string growsTooLong = "SB_TEXT=\"" + wide + "\",000060,FFFFFF,1,2,3,4,5,6,7,8,9,10";
  ASSERT_LT(growsTooLong.size(), 4096u);
  EXPECT_FALSE(m_bar->AddFromDump(growsTooLong));
  // Checked once after all refusals, so a line that was refused but still left an element behind
  // would show here.
  EXPECT_TRUE(m_bar->GetElements().empty());
  EXPECT_TRUE(m_bar->AddFromDump("SB_TEXT=\"Auto\",000060,FFFFFF,1,2,3,4,5,6,7,8,9,10"));
  EXPECT_EQ(m_bar->GetElements().size(), 1u);
}

struct CStatusBarScreenshot {
  LONG m_lType;
  const char* m_pszFile;
};

// Not built on the scene, because the control box type is known only from the parameter; the test
// makes its own scene with it.
class StatusBarScreenshotTest : public ::testing::TestWithParam<CStatusBarScreenshot> {};

// A busy bar: texts with green, red and yellow icons, a blank cell, the direction icon, and two
// icons in the box.
void BuildBusyBar(CStatusBarScene& scene) {
  scene.CreateWindowAtBottom();
  scene.AddText(1, "Auto", 0x200 | 1);
  scene.AddText(2, "0.125 m", statusbar::kTextNoIcon, 0x400 | 2);
  scene.AddText(3, "Design: North pad");
  scene.m_bar->Add(std::make_unique<CSBE_Icon>(4, statusbar::kBlankIcon, 0, 3, 512));
  auto direction = std::make_unique<CSBE_DirectionIcon>();
  direction->m_nDirection = 1;
  scene.m_bar->Add(std::move(direction));
  auto yellow = std::make_unique<CSBE_Icon>(20, -1, 0, 5, 1280);
  yellow->SetOn();
  scene.m_bar->GetIconBox().Add(std::move(yellow));
  auto white = std::make_unique<CSBE_Icon>(21, -1, 0, 0, 256);
  white->SetOn();
  scene.m_bar->GetIconBox().Add(std::move(white));
  // Asks for a repaint after the last element was added and pumps messages, so the finished bar is
  // on the screen before it is compared.
  scene.m_bar->Invalidate();
  host::PumpMessages();
}

TEST_P(StatusBarScreenshotTest, EachControlBoxTypeDrawsTheBarAlongTheBottom) {
  CStatusBarScene scene(GetParam().m_lType);
  BuildBusyBar(scene);
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/ui/" + GetParam().m_pszFile);
}

INSTANTIATE_TEST_SUITE_P(Types, StatusBarScreenshotTest,
                         ::testing::Values(CStatusBarScreenshot{1, "status_bar_480x234.png"},
                                           CStatusBarScreenshot{2, "status_bar_480x272.png"},
                                           CStatusBarScreenshot{3, "status_bar_800x480.png"}));

}  // namespace
