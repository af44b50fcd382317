/*
 * Checks the text, icon and visibility of the status bar's offset elements for both machine types,
 * with and without a design. Each test writes settings keys, calls Refresh and reads the elements
 * back by id. The bars get no window, so Refresh stops after filling the elements.
 */
#include "Kavren/runscreen/KavrenStatusBar.h"

#include <gtest/gtest.h>

#include "Kavren/settings/testing/PavingStoreTest.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "SharedLib/testing/KeptMessage.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"

namespace kavren {
namespace {

class KavrenStatusBarTest : public testing::CPavingStoreTest {
 protected:
  void SetUp() override {
    CPavingStoreTest::SetUp();
    // Unit code 1 gives metres for distances and percent for slopes, as the expected texts below
    // show.
    Keys().UnitsDistance.SetValue(1, nullptr);
    Keys().UnitsCrossfall.SetValue(1, nullptr);
    Keys().UnitsGrade.SetValue(1, nullptr);
    // A line of kind 0 keeps the horizontal offset visible; without it ShowHorizontalOffset would
    // return before writing a text.
    KeepAsLatest<CGuidableLine>(std::make_shared<const CGuidableLine>(0));
  }
  void TearDown() override {
    KeepAsLatest<CGuidableLine>(nullptr);
    CPavingStoreTest::TearDown();
  }
  ui::testing::CToolkitScreen m_screen{1};
};

constexpr int kBase = CKavrenStatusBar::kIconBase;

TEST_F(KavrenStatusBarTest, TheOffsetsByMachineMastAndDesign) {
  Keys().HorzOffset.SetValue(-0.25, nullptr);
  Keys().VertOffset.SetValue(0.012, nullptr);
  Keys().SlopeOffset.SetValue(0.0, nullptr);
  Keys().PitchOffset.SetValue(-0.01, nullptr);

  // The type has to be set before the bar is made, because the constructor picks the elements from
  // it.
  Keys().MachineType.SetValue(eKerbAndGutterMachine, nullptr);
  CKavrenStatusBar kerb(394, RGB(0, 0, 128));
  kerb.SetDesignLoaded(true);
  kerb.Refresh();
  // The offset is -0.25: the text drops the sign and icon 11 shows it.
  EXPECT_EQ(kerb.GetElementText(155), "0.250 m");
  EXPECT_EQ(kerb.GetElementIcon(155), kBase + 11);
  EXPECT_EQ(kerb.GetElementText(79), "0.012 m");
  EXPECT_EQ(kerb.GetElementIcon(79), kBase + 8);
  EXPECT_EQ(kerb.GetElementText(238), "0.0 %");
  EXPECT_EQ(kerb.GetElementIcon(238), kBase + 1);
  // An angle of -0.01 is about -1.0 percent, again with the sign only in the icon.
  EXPECT_EQ(kerb.GetElementText(404), "1.0 %");
  EXPECT_EQ(kerb.GetElementIcon(404), kBase + 13);
  kerb.SetDesignLoaded(false);
  kerb.Refresh();
  EXPECT_EQ(kerb.GetElementText(155), "N/A");
  EXPECT_EQ(kerb.GetElementText(79), "N/A");
  EXPECT_EQ(kerb.GetElementIcon(79), kBase + 3);

  // A paver has no pitch element; its vertical offset goes to the selected mast's element, in
  // inches when imperial offsets are shown in inches.
  Keys().MachineType.SetValue(ePaver, nullptr);
  Keys().UnitsDistance.SetValue(2, nullptr);
  Keys().UnitsDistanceImperialOffsetInches.SetValue(1, nullptr);
  for (int mast : {1, 2}) {
    SCOPED_TRACE(mast);
    Keys().PaverMastSelected.SetValue(mast, nullptr);
    CKavrenStatusBar paver(394, RGB(0, 0, 128));
    paver.SetDesignLoaded(true);
    paver.Refresh();
    // -1 is the answer for an element that the bar does not have.
    EXPECT_EQ(paver.GetElementIcon(404), -1);
    // 0.012 m times 39.37 is 0.472, shown with two decimals.
    EXPECT_EQ(paver.GetElementText(mast == 1 ? 155 : 238), "0.47 in");
    EXPECT_EQ(paver.GetElementText(mast == 1 ? 238 : 155), " ");
    // The horizontal offset stays in feet even with the inches setting on: 0.25 m times 3.2808 is
    // 0.82.
    EXPECT_EQ(paver.GetElementText(79), "0.82 ft");
  }
}

TEST_F(KavrenStatusBarTest, EachArrowFollowsTheSignOfItsOffsetAndItsZeroRule) {
  Keys().MachineType.SetValue(eKerbAndGutterMachine, nullptr);
  CKavrenStatusBar bar(394, RGB(0, 0, 128));
  bar.SetDesignLoaded(true);
  struct Row {
    const char* name;
    double horizontal, vertical, slope, pitch;
    int icon155, icon79, icon238, icon404;
  } rows[] = {
      // Metres at 3 decimals; slopes as 100·tan percent at 1 decimal with the 0.1 rule.
      {"positive", 0.25, 0.02, 0.01, 0.01, 12, 8, 0, 15},
      {"negative", -0.25, -0.02, -0.01, -0.01, 11, 9, 2, 13},
      {"rounding to zero or below 0.1 %", 0.0004, 0.0, 0.0009, -0.0009, 4, 3, 1, 14},
  };
  // One bar serves all rows, so each Refresh must also replace the icons left by the row before.
  for (const Row& row : rows) {
    Keys().HorzOffset.SetValue(row.horizontal, nullptr);
    Keys().VertOffset.SetValue(row.vertical, nullptr);
    Keys().SlopeOffset.SetValue(row.slope, nullptr);
    Keys().PitchOffset.SetValue(row.pitch, nullptr);
    bar.Refresh();
    EXPECT_EQ(bar.GetElementIcon(155), kBase + row.icon155) << row.name;
    EXPECT_EQ(bar.GetElementIcon(79), kBase + row.icon79) << row.name;
    EXPECT_EQ(bar.GetElementIcon(238), kBase + row.icon238) << row.name;
    EXPECT_EQ(bar.GetElementIcon(404), kBase + row.icon404) << row.name;
  }
  EXPECT_EQ(bar.GetElementText(155), "0.000 m");
}

TEST_F(KavrenStatusBarTest, TheHorizontalOffsetShowsOnlyForLineKindsZeroAndThree) {
  Keys().MachineType.SetValue(ePaver, nullptr);
  CKavrenStatusBar bar(394, RGB(0, 0, 128));
  bar.SetDesignLoaded(true);
  // The order alternates between shown and hidden kinds, so the element has to change in both
  // directions.
  for (int kind : {0, 1, 3, 4}) {
    KeepAsLatest<CGuidableLine>(std::make_shared<const CGuidableLine>(kind));
    bar.Refresh();
    EXPECT_EQ(bar.Find(79)->m_bVisible, kind == 0 || kind == 3) << kind;
  }
  // No line at all hides the element as well.
  KeepAsLatest<CGuidableLine>(nullptr);
  bar.Refresh();
  EXPECT_FALSE(bar.Find(79)->m_bVisible);
}

}  // namespace
}  // namespace kavren
