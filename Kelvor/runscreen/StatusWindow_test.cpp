/*
 * Checks the selection, timing, layout and description of the status windows purely as state: no
 * test calls Create, so the status windows have no real window and paint nothing. Most tests fill
 * in SAutoStatusFacts, run InitialiseAutoStatusWindows to register the texts, then change the
 * facts and call UpdateAutoStatusWindows. Time passes only through Tick, which makes the phase
 * boundaries exact to the millisecond.
 */
#include "Kelvor/runscreen/StatusWindow.h"

#include <gtest/gtest.h>

#include "Kelvor/runscreen/testing/RunScreenStrings.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"

namespace {

class StatusWindowTest : public ::testing::Test {
 protected:
  runscreen::testing::CProgramStrings m_strings;
  ui::testing::CToolkitScreen m_screen{2};
  // Declared last, so the windows are destroyed before the strings and the screen. The class
  // cannot be copied; each element is built in place.
  CStatusWnd m_windows[3] = {CStatusWnd(0), CStatusWnd(1), CStatusWnd(2)};
};

TEST_F(StatusWindowTest, WithoutAutomaticControlTheWindowsSayUnknownAndStayHidden) {
  InitialiseAutoStatusWindows(m_windows, SAutoStatusFacts{});
  for (const CStatusWnd& window : m_windows) {
    EXPECT_EQ(window.GetCurrentTextId(), 0);
    EXPECT_FALSE(window.IsShown());
  }
  EXPECT_EQ(m_windows[0].GetCurrentText()->m_strText, "Unknown");
}

TEST_F(StatusWindowTest, AGraderShowsEachSideFromItsOwnBits) {
  SAutoStatusFacts facts;
  facts.m_anSelectors[0] = 7;
  facts.m_bGraderOrMill = true;
  facts.m_nLeftSource = 3;
  facts.m_nRightSource = 1;
  InitialiseAutoStatusWindows(m_windows, facts);
  EXPECT_EQ(m_windows[0].GetCurrentText()->m_strText, "Manual");
  EXPECT_TRUE(m_windows[1].IsShown());
  facts.m_anSelectors[4] = 4;      // left: automatic, out of range (red)
  facts.m_anSelectors[3] = 4 | 1;  // right: automatic (green)
  // Bit 4 is set in both selectors, so the left window shows that selector 4 is asked first; bit 1
  // is only in selector 3, which gives the right window text 1.
  UpdateAutoStatusWindows(m_windows, facts);
  EXPECT_EQ(m_windows[0].GetCurrentText()->m_crColour, RGB(255, 0, 0));
  EXPECT_EQ(m_windows[1].GetCurrentText()->m_crColour, RGB(0, 128, 0));
  EXPECT_EQ(m_windows[1].GetCurrentText()->m_strText, "Auto");
  EXPECT_TRUE(m_windows[0].IsShown());
  EXPECT_FALSE(m_windows[2].IsShown());
  // The same update again selects nothing new: no big text.
  for (int i = 0; i < 3; ++i) m_windows[0].Tick(1000);
  // The first 1000 ms leave 500, the second tick ends the big text and the third already belongs
  // to flashing.
  EXPECT_FALSE(m_windows[0].IsBig());
  UpdateAutoStatusWindows(m_windows, facts);
  EXPECT_FALSE(m_windows[0].IsBig());
}

TEST_F(StatusWindowTest, FeatureStatusSetsTheIcons) {
  SAutoStatusFacts facts;
  facts.m_anSelectors[0] = 4;
  facts.m_anSelectors[3] = 4;
  facts.m_bHasFeatureStatus = true;
  facts.m_nFeatureMode = 3;
  facts.m_nFeatureCount = 2;
  InitialiseAutoStatusWindows(m_windows, facts);
  UpdateAutoStatusWindows(m_windows, facts);
  EXPECT_EQ(m_windows[0].GetCurrentTextId(), 1);  // green Auto
  EXPECT_EQ(m_windows[0].GetIconCell(1), 0);
  EXPECT_EQ(m_windows[0].GetIconCell(2), 0);
  facts.m_bTestFlag = true;  // a valve test: feature mode 0
  UpdateAutoStatusWindows(m_windows, facts);
  EXPECT_EQ(m_windows[0].GetIconCell(1), -1);
  EXPECT_EQ(m_windows[0].GetIconCell(2), -1);
  // This maximum belongs to the whole process; no test here registers an icon taller than 28, so
  // the order of the tests does not matter.
  EXPECT_EQ(GetStatusWindowHeight(), 28);  // the tallest icon
}

TEST_F(StatusWindowTest, ANewTextIsBigForOneAndAHalfSecondsThenFlashesEveryHalfSecond) {
  SAutoStatusFacts facts;
  facts.m_anSelectors[0] = 4;
  InitialiseAutoStatusWindows(m_windows, facts);
  facts.m_anSelectors[4] = 4;  // red Auto flashes
  UpdateAutoStatusWindows(m_windows, facts);
  CStatusWnd& left = m_windows[0];
  left.Layout(RECT{0, 0, 400, 200});
  EXPECT_TRUE(left.IsBig());
  // One millisecond of the 1500 remains, so the text is still big.
  left.Tick(1499);
  EXPECT_TRUE(left.IsBig());
  std::string line;
  left.Describe(&line);
  // Only the start is compared, because top, width and height depend on the font's measurements.
  EXPECT_EQ(line.rfind("SW=left,Auto,0000FF,Big,-1,", 0), 0u) << line;
  left.Tick(1);
  EXPECT_FALSE(left.IsBig());
  EXPECT_TRUE(left.IsTextDrawn());
  left.Tick(499);
  EXPECT_TRUE(left.IsTextDrawn());
  // 499 + 1 fills the 500 ms, so the phase turns off; the next 500 turn it on again.
  left.Tick(1);
  EXPECT_FALSE(left.IsTextDrawn());
  left.Tick(500);
  EXPECT_TRUE(left.IsTextDrawn());
  line.clear();
  left.Describe(&line);
  const RECT r = left.GetRect();
  EXPECT_EQ(r.bottom, 201);
  EXPECT_EQ(line, "SW=left,Auto,0000FF,Small,-1," + std::to_string(r.top) + "," + std::to_string(r.right - r.left) +
                      "," + std::to_string(r.bottom - r.top) + "\n");
  // Selecting the current text again does not restart the big text.
  left.SelectText(2, false);
  EXPECT_FALSE(left.IsBig());
}

TEST_F(StatusWindowTest, TheDescriptionEscapesItsText) {
  CStatusWnd middle(2);
  middle.AddText(7, "Say \"hi\"\nnow", RGB(1, 2, 3), 0);
  // A quiet selection leaves the big time at 0, hence Small in the expected line.
  middle.SelectText(7, true);
  middle.Show(true);
  middle.Layout(RECT{0, 0, 300, 100});
  std::string line;
  middle.Describe(&line);
  EXPECT_EQ(line.rfind("SW=middle,Say \\\"hi\\\"\\nnow,030201,Small,", 0), 0u) << line;
  middle.Show(false);
  line.clear();
  middle.Describe(&line);
  EXPECT_EQ(line, "");
}

TEST_F(StatusWindowTest, SingleSideTestsSelectorThreeFirst) {
  SAutoStatusFacts facts;
  facts.m_anSelectors[0] = 1;
  InitialiseAutoStatusWindows(m_windows, facts);
  struct Case {
    unsigned sel3, sel4;
    int text;
  };
  // Case 1/1 shows that selector 3 wins when both are set; the values 2 and 4 show that the
  // one-sided choice accepts any bit.
  for (const Case& c : {Case{1, 1, 1}, Case{0, 2, 2}, Case{0, 0, 3}, Case{4, 0, 1}}) {
    facts.m_anSelectors[3] = c.sel3;
    facts.m_anSelectors[4] = c.sel4;
    UpdateAutoStatusWindows(m_windows, facts);
    EXPECT_EQ(m_windows[0].GetCurrentTextId(), c.text) << c.sel3 << "/" << c.sel4;
    EXPECT_TRUE(m_windows[0].IsShown());
    EXPECT_FALSE(m_windows[1].IsShown());
  }
}

TEST_F(StatusWindowTest, TwoSidedTestsSelectorFourFirstPerSide) {
  SAutoStatusFacts facts;
  facts.m_bGraderOrMill = true;
  facts.m_anSelectors[0] = 7;
  facts.m_nLeftSource = 1;
  facts.m_nRightSource = 0;
  InitialiseAutoStatusWindows(m_windows, facts);
  // Selector 4 holds 6, left and middle, and decides those two; the right bit 1 is found only in
  // selector 3.
  facts.m_anSelectors[3] = 4 | 1 | 2;
  facts.m_anSelectors[4] = 4 | 2;
  UpdateAutoStatusWindows(m_windows, facts);
  EXPECT_EQ(m_windows[0].GetCurrentTextId(), 2);
  EXPECT_EQ(m_windows[1].GetCurrentTextId(), 1);
  EXPECT_EQ(m_windows[2].GetCurrentTextId(), 2);
  EXPECT_TRUE(m_windows[0].IsShown());
  EXPECT_FALSE(m_windows[1].IsShown());  // no right guidance source
  EXPECT_FALSE(m_windows[2].IsShown());  // not a 3D method
  facts.m_bConfigAllowsAutos = false;
  UpdateAutoStatusWindows(m_windows, facts);
  EXPECT_FALSE(m_windows[0].IsShown());
  EXPECT_FALSE(m_windows[1].IsShown());
}

TEST_F(StatusWindowTest, FeatureModeDecidesTheIcons) {
  SAutoStatusFacts facts;
  facts.m_anSelectors[0] = 1;
  facts.m_bHasFeatureStatus = true;
  InitialiseAutoStatusWindows(m_windows, facts);
  struct Case {
    const char* what;
    int mode, count;
    bool engaged, testFlag;
    unsigned sel3, sel4;
    int text, icon1, icon2;
  };
  // In the row with selector 4 only, the cell keeps its starting 0 and mode 1 still shows icon 1.
  // In the last row neither selector is set, yet mode 3 shows both icons at cell 0 beside text 3.
  const Case cases[] = {
      {"mode 3 engaged", 3, 2, true, false, 1, 0, 5, 1, 0},
      {"mode 2 without count keeps mode 2", 2, 0, false, false, 1, 0, 1, 0, -1},
      {"mode 0", 0, 5, false, false, 1, 0, 1, -1, -1},
      {"test flag", 3, 2, false, true, 1, 0, 1, -1, -1},
      {"selector 4 only", 1, 1, false, false, 0, 1, 2, 0, -1},
      {"neither", 3, 1, false, false, 0, 0, 3, 0, 0},
  };
  // The rows share one set of windows; each update hides both icons before setting them, so no row
  // depends on the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    facts.m_nFeatureMode = c.mode;
    facts.m_nFeatureCount = c.count;
    facts.m_bFeatureEngaged = c.engaged;
    facts.m_bTestFlag = c.testFlag;
    facts.m_anSelectors[3] = c.sel3;
    facts.m_anSelectors[4] = c.sel4;
    UpdateAutoStatusWindows(m_windows, facts);
    EXPECT_EQ(m_windows[0].GetCurrentTextId(), c.text);
    EXPECT_EQ(m_windows[0].GetIconCell(1), c.icon1);
    EXPECT_EQ(m_windows[0].GetIconCell(2), c.icon2);
    EXPECT_TRUE(m_windows[0].IsShown());
  }
}

}  // namespace
