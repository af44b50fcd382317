/*
 * Tests the number fields by sending key messages to real edit controls and comparing both the
 * value and the text shown. The fixture supplies a parent window, a resource module with two
 * strings for the labels and a tick clock that the tests advance by hand, so the one-second digit
 * limit can be checked to the millisecond.
 */
#include "SharedLib/ui/controls/EnumEdit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/resources/ResourceModule.h"
#include "host/user/UserHost.h"

namespace {

class EnumEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The current module is state shared beyond this fixture, so it is saved here and put back in
    // TearDown.
    m_previous = host::GetCurrentResourceModule();
    host::SetCurrentResourceModule(ui::testing::MakeStringModule({{30001, "Off"}, {30002, "On"}}));
    m_parent.CreateEx(0, nullptr, "Parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 100), nullptr, 0);
  }
  void TearDown() override {
    m_parent.DestroyWindow();
    host::SetCurrentResourceModule(m_previous);
  }
  void Make(CEnumEdit& edit, UINT id = 100) {
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 110, 30), &m_parent, id));
  }
  // Reads at most 63 characters, which is enough for the numbers and labels used here.
  static std::string Text(const CWnd& wnd) {
    char text[64] = {};
    wnd.GetWindowText(text, sizeof text);
    return text;
  }
  // The low 16 bits of lParam carry the repeat count of a key message. Sending it directly needs
  // no focus.
  static void Key(CWnd& wnd, UINT key, UINT repeat = 1) { wnd.SendMessage(WM_KEYDOWN, key, repeat); }

  ui::testing::CToolkitScreen m_screen{3};
  CDrivenTickClock m_clock;
  std::shared_ptr<host::CResourceModule> m_previous;
  CWnd m_parent;
};

TEST_F(EnumEditTest, ArrowsStepByTheRepeatCountAndStopOrWrapAtTheEnds) {
  struct Case {
    const char* m_name;
    bool m_bWrap;
    int m_nStart;
    UINT m_nKey;
    UINT m_nRepeat;
    int m_nExpected;
  };
  const Case cases[] = {
      {"Up at the maximum stays", false, 15, VK_UP, 1, 15},
      {"Up at the maximum wraps", true, 15, VK_UP, 1, 0},
      {"Right is Up", false, 3, VK_RIGHT, 1, 4},
      {"Down at the minimum stays", false, 0, VK_DOWN, 1, 0},
      {"Left at the minimum wraps", true, 0, VK_LEFT, 1, 15},
      {"the repeat count moves that far", false, 5, VK_UP, 3, 8},
      {"past the end by a repeat count stops at the end", false, 13, VK_UP, 5, 15},
  };
  for (const Case& c : cases) {
    CEnumEdit edit(0, 15, c.m_nStart);
    Make(edit);
    edit.m_bWrap = c.m_bWrap;
    Key(edit, c.m_nKey, c.m_nRepeat);
    EXPECT_EQ(edit.GetValue(), c.m_nExpected) << c.m_name;
    EXPECT_EQ(Text(edit), std::to_string(c.m_nExpected)) << c.m_name;
    // Holds for the cases where the value stays at an end too: the flag records the key press.
    EXPECT_TRUE(edit.m_bChangedByKey) << c.m_name;
    edit.DestroyWindow();
  }
}

TEST_F(EnumEditTest, DigitsWithinASecondExtendTheNumberUntilItPassesTheMaximum) {
  CEnumEdit edit(0, 100, 0);
  Make(edit);
  std::vector<int> values;
  for (UINT digit : {'1', '2', '3'}) {
    Key(edit, digit);
    values.push_back(edit.GetValue());
    // Also runs after the third digit, so the pause before the 7 below is 1401 ms in all.
    m_clock.Advance(400);
  }
  // 1 extends to 12; 123 would pass the maximum of 100, so the 3 starts a new number.
  EXPECT_EQ(values, (std::vector<int>{1, 12, 3}));
  EXPECT_FALSE(edit.m_bChangedByKey);

  m_clock.Advance(1001);  // a pause: the next digit starts a new number
  Key(edit, VK_NUMPAD0 + 7);
  EXPECT_EQ(edit.GetValue(), 7);
  m_clock.Advance(1000);  // exactly one second still extends it
  // The limit is inclusive, so 7 becomes 7 x 10 + 5 = 75.
  Key(edit, '5');
  EXPECT_EQ(edit.GetValue(), 75);
  EXPECT_EQ(Text(edit), "75");

  // Typed characters do nothing; a number below the minimum leaves the value.
  edit.SendMessage(WM_CHAR, '9', 1);
  EXPECT_EQ(edit.GetValue(), 75);
  CEnumEdit ranged(10, 20, 15);
  Make(ranged, 101);
  m_clock.Advance(2000);
  // 3 lies below the minimum of 10 and is not taken.
  Key(ranged, '3');
  EXPECT_EQ(ranged.GetValue(), 15);
}

TEST_F(EnumEditTest, LimitsAndValuesOutsideThemAreRefused) {
  CEnumEdit edit(0, 15, 5);
  Make(edit);
  EXPECT_EQ(Text(edit), "5");  // shown once the window exists
  EXPECT_FALSE(edit.SetMaximum(-1));
  EXPECT_EQ(edit.GetMaximum(), 15);
  EXPECT_FALSE(edit.SetMinimum(16));
  EXPECT_EQ(edit.GetMinimum(), 0);
  EXPECT_FALSE(edit.SetValue(5));   // the value already
  EXPECT_FALSE(edit.SetValue(16));  // outside
  EXPECT_TRUE(edit.SetValue(9));
  EXPECT_EQ(Text(edit), "9");
  // No text is ever shown selected.
  edit.SetSel(0, 1);
  // The text "9" has one character, so the requested selection past its end is cut to position 1
  // at both ends.
  EXPECT_EQ(edit.GetSel(), MAKELONG(1, 1));
}

TEST_F(EnumEditTest, TabMovesToTheNextTabStop) {
  CEnumEdit first(0, 15, 0);
  CEnumEdit second(0, 15, 0);
  Make(first, 100);
  ASSERT_TRUE(second.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 40, 110, 60), &m_parent, 101));
  first.SetFocus();
  // Both fields carry WS_TABSTOP, which is what lets the parent's search find the second one.
  Key(first, VK_TAB);
  EXPECT_EQ(CWnd::GetFocus(), &second);
}

TEST_F(EnumEditTest, LabelledEditsShowTheLabelOfTheValueAndDescribeThemselves) {
  CLabelledEnumEdit labelled(0, 2, 0);
  Make(labelled, 100);
  // The field exists before it has labels, so SetLabels itself must bring up the text for value 0.
  labelled.SetLabels({{0, 30001}, {1, 30002}});
  EXPECT_EQ(Text(labelled), "Off");
  Key(labelled, VK_UP);
  EXPECT_EQ(Text(labelled), "On");
  // The value moves on to 2 although the text does not.
  Key(labelled, VK_UP);  // 2 has no label: the text stays
  EXPECT_EQ(labelled.GetValue(), 2);
  EXPECT_EQ(Text(labelled), "On");

  CCStringLabelledEnumEdit texts(0, 300, 257);
  Make(texts, 101);
  texts.SetLabels({{1, "low byte"}});  // 257 is looked up by its low byte
  EXPECT_EQ(Text(texts), "low byte");

  CEnumEdit plain(0, 9, 4);
  Make(plain, 102);
  struct Case {
    CWnd* m_pWnd;
    const char* m_pszClass;
    const char* m_pszContent;
  };
  // Brings the value from 2 back to 1, so that the description below has a label to report: its
  // resource identifier 30002, not the text "On".
  Key(labelled, VK_DOWN);
  for (const Case& c : {Case{&plain, "CEnumEdit", ""}, Case{&labelled, "CLabelledEnumEdit", "30002"},
                        Case{&texts, "CCStringLabelledEnumEdit", ""}}) {
    // New strings for each control, so content stays empty where Describe writes only the class
    // name.
    std::string className, content;
    EXPECT_EQ(c.m_pWnd->SendMessage(WM_DESCRIBE_CONTROL, reinterpret_cast<WPARAM>(&className),
                                    reinterpret_cast<LPARAM>(&content)),
              1);
    EXPECT_EQ(className, c.m_pszClass);
    EXPECT_EQ(content, c.m_pszContent);
  }
}

}  // namespace
