/*
 * Exercises the small dialog controls in real windows on a test screen. Each test creates its
 * controls under the fixture's parent window, drives them through direct calls or window messages,
 * and checks the item data, the described state or the pixels drawn. Painting is queued, so tests
 * that read pixels pump the messages first. State shared by the program, such as the list options
 * and the distance unit, is put back within the test that changes it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/runscreen/ConfigListBox.h"
#include "Kelvor/runscreen/DiagramStatic.h"
#include "Kelvor/runscreen/DisableableEdit.h"
#include "Kelvor/runscreen/IncDecSoftkeyDialog.h"
#include "Kelvor/runscreen/ProfileViewControl.h"
#include "Kelvor/runscreen/testing/ControlPictures.h"
#include "Kelvor/runscreen/testing/FakeDrawableProfile.h"
#include "SharedLib/ui/DescribeControl.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/controls/Controls.h"
#include "host/gdi/Screen.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"

namespace {

using runscreen::testing::CFakeDrawableProfile;

class DialogControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int slot : {2, 3, 4, 16}) SetFontFromSpec(slot, "Tahoma:11:0:0:0");
  }
  // Both strings start as "untouched", so a control that does not answer can be told from one that
  // answers with empty text. SendMessage returns only after the message is handled, so pointers to
  // locals are valid throughout.
  static std::pair<std::string, std::string> Describe(CWnd& control) {
    std::string name = "untouched", content = "untouched";
    ::SendMessage(control.m_hWnd, WM_DESCRIBE_CONTROL, reinterpret_cast<WPARAM>(&name),
                  reinterpret_cast<LPARAM>(&content));
    return {name, content};
  }
  CWnd* Parent() { return m_screen.GetWindow(); }

  // Declared before the pictures, so it is built first and destroyed last.
  ui::testing::CToolkitScreen m_screen{2};
  runscreen::testing::CControlPictures m_pictures;
};

TEST_F(DialogControlsTest, ConfigurationListEntriesTheirTextsDataIconsAndOptions) {
  // The callback below captures this vector by reference, so it must outlive the registration,
  // which ends when the previous options are put back.
  std::vector<int> selected{7};
  // Options 7 and 8 are enabled but only 7 is selected, which covers both icon pairs; 9 is left
  // out for the refusal further down.
  const CConfigListOptions previous = SetConfigListOptions(
      {[](int option) { return option == 7 || option == 8; },
       [&selected](int option) { return std::find(selected.begin(), selected.end(), option) != selected.end(); }});
  CConfigListBox list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), Parent(), 1));
  struct Case {
    HTREEITEM m_item;
    const char* m_pszText;
    DWORD_PTR m_data;
    int m_nImage, m_nSelected;
  } cases[] = {
      {list.AddItem(4394), "Slope = Vertical", 4394, 0, 1},
      {list.AddItem(4397, true), "Bucket:", 4397, 2, 3},
      {list.AddItem(9999), "", 9999, 0, 1},               // no such string
      {list.AddOptionItem(1239, 7), "Here", 1239, 2, 3},  // enabled and selected
      {list.AddOptionItem(1245, 555, 8), "Level", 555, 0, 1},
  };
  // The items were inserted while the array was being initialised, and a braced list is evaluated
  // left to right, so array order is insertion order. The sibling walk below relies on that.
  for (const Case& each : cases) {
    ASSERT_NE(each.m_item, nullptr) << each.m_data;
    char text[64] = {};
    TVITEM item{};
    item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    item.hItem = each.m_item;
    item.pszText = text;
    // The control copies the label into the caller's buffer, so the size passed must be that of
    // the buffer.
    item.cchTextMax = sizeof text;
    ASSERT_TRUE(::SendMessage(list.m_hWnd, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_STREQ(text, each.m_pszText);
    EXPECT_EQ(static_cast<DWORD_PTR>(item.lParam), each.m_data);
    EXPECT_EQ(item.iImage, each.m_nImage) << each.m_data;
    EXPECT_EQ(item.iSelectedImage, each.m_nSelected) << each.m_data;
  }
  EXPECT_EQ(list.AddOptionItem(4394, 9), nullptr) << "an option that is not enabled adds nothing";
  // The entries keep their order at the root.
  HTREEITEM item = list.GetRootItem();
  for (const Case& each : cases) {
    EXPECT_EQ(item, each.m_item);
    item = list.GetNextSiblingItem(item);
  }
  // The walk ends right after the last case, which also shows that the refused option left no
  // entry behind.
  EXPECT_EQ(item, nullptr);
  list.DestroyWindow();
  // Must come before the unregistered list is tried: option 7 would still be enabled under the
  // test's callbacks.
  SetConfigListOptions(previous);
  CConfigListBox unregistered;
  ASSERT_TRUE(unregistered.Create(WS_CHILD, CRect(0, 0, 50, 50), Parent(), 2));
  EXPECT_EQ(unregistered.AddOptionItem(4394, 7), nullptr) << "no answers registered: no option is enabled";
  unregistered.DestroyWindow();
}

TEST_F(DialogControlsTest, ADiagramIsCentredEvenWhenLargerThanItsControl) {
  CDiagramStatic roomy, tight;
  // Set before the window exists, so the diagram has to be kept until the first paint.
  roomy.SetDiagram(runscreen::testing::CControlPictures::kDiagram);
  tight.SetDiagram(runscreen::testing::CControlPictures::kDiagram);
  ASSERT_TRUE(roomy.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 130, 70), Parent(), 1));
  ASSERT_TRUE(tight.Create("", WS_CHILD | WS_VISIBLE, CRect(150, 10, 200, 30), Parent(), 2));
  host::PumpMessages();
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  // The 90 x 40 diagram at (15, 10) in the 120 x 60 control; its white is left out.
  EXPECT_EQ(host::GetScreen().GetPixelColour(10 + 15 + 45, 10 + 10 + 23), RGB(200, 0, 0));
  // This point lies left of and above the diagram, so it shows the control's own background fill.
  EXPECT_EQ(host::GetScreen().GetPixelColour(10 + 5, 10 + 5), face);
  EXPECT_EQ(host::GetScreen().GetPixelColour(10 + 15 + 5, 10 + 10 + 5), face) << "transparent white";
  // In 50 x 20 it starts at (-20, -10): the red square's middle is at the control's middle.
  EXPECT_EQ(host::GetScreen().GetPixelColour(150 + 25, 10 + 13), RGB(200, 0, 0));
  EXPECT_EQ(Describe(roomy).first, "CDiagramStatic");
  EXPECT_EQ(Describe(roomy).second, "9301");
  roomy.DestroyWindow();
  tight.DestroyWindow();
}

TEST_F(DialogControlsTest, ADisabledEditKeepsItsLookThroughFocusChanges) {
  CDisableableEdit edit(RGB(200, 200, 160));
  CEdit other;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 30), Parent(), 1));
  ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE, CRect(10, 40, 110, 60), Parent(), 2));
  edit.SetEnabled(false);
  EXPECT_EQ(edit.GetBackgroundColour(), RGB(200, 200, 160));
  EXPECT_NE(::GetWindowLongPtr(edit.m_hWnd, GWL_STYLE) & WS_DISABLED, 0);
  // The focus handlers are called directly, so the reaction is tested without moving the real
  // focus.
  edit.OnSetFocus(&other);
  EXPECT_EQ(edit.GetBackgroundColour(), RGB(200, 200, 160)) << "no focus highlight while disabled";
  edit.OnKillFocus(&other);
  EXPECT_EQ(edit.GetBackgroundColour(), RGB(200, 200, 160)) << "the disabled look again after the focus went";
  EXPECT_EQ(edit.GetTextColour(), RGB(0, 0, 0));

  edit.SetEnabled(true);
  EXPECT_EQ(edit.GetBackgroundColour(), RGB(255, 255, 255));
  // Enabling must clear the window style as well as the colour, since the style is what keeps
  // input out.
  EXPECT_EQ(::GetWindowLongPtr(edit.m_hWnd, GWL_STYLE) & WS_DISABLED, 0);
  edit.OnSetFocus(&other);
  EXPECT_NE(edit.GetBackgroundColour(), RGB(255, 255, 255)) << "the focus highlight";
  edit.OnKillFocus(&other);
  EXPECT_EQ(edit.GetBackgroundColour(), RGB(255, 255, 255));
  edit.DestroyWindow();
  other.DestroyWindow();
}

// A control whose drawer could not be made.
class CDrawerless : public CDrawnTestableStatic {
 public:
  // Leaves both strings alone, so the describe message reaches the control and still changes
  // nothing.
  void Describe(std::string*, std::string*) override {}
};

// Calls the forwarding methods one after another on a control without a drawer. Most have no
// result to compare, so the test passes by getting through them; where there is one, it must be
// false or leave the caller's text as it was.
TEST_F(DialogControlsTest, WithoutADrawerEveryForwardIsIgnored) {
  CDrawerless control;
  ASSERT_TRUE(control.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 60), Parent(), 1));
  HDC dc = ::GetDC(control.m_hWnd);
  control.SetDrawingRect(dc);
  ::ReleaseDC(control.m_hWnd, dc);
  control.SetTitle(true, 2);
  EXPECT_FALSE(control.SetScaleBar(true, 5));
  control.SetEdgeStyle(6);
  control.SetProfile(std::make_shared<CFakeDrawableProfile>());
  control.Redraw(true);
  std::string state = "kept";
  control.WriteTestState(&state);
  EXPECT_EQ(state, "kept");
  control.ReadTestState("\"x\",1,0,|,0,0,0,10,0,0");
  host::PumpMessages();
  EXPECT_EQ(Describe(control), std::make_pair(std::string("untouched"), std::string("untouched")));
  control.DestroyWindow();
}

TEST_F(DialogControlsTest, ProfileControlsDescribeThemselvesWithTheirDrawersState) {
  CProfileViewControl view(false, true);
  CProfileDescriptionControl description;
  ASSERT_TRUE(view.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 110), Parent(), 1));
  ASSERT_TRUE(description.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 120, 210, 160), Parent(), 2));
  auto profile = std::make_shared<CFakeDrawableProfile>("Ditch");
  // Each segment is a run and a rise, while the described state lists the running points: from (0,
  // 0), {1.0, -0.5} leads to (1, -0.5) and {1.0, 0.5} to (2, 0).
  profile->m_vecSegments = {{1.0, -0.5}, {1.0, 0.5}};
  // The casts give both pointers the common base type, which the braced list needs to have a
  // single element type.
  for (CDrawnTestableStatic* control :
       {static_cast<CDrawnTestableStatic*>(&view), static_cast<CDrawnTestableStatic*>(&description)}) {
    HDC dc = ::GetDC(control->m_hWnd);
    control->SetDrawingRect(dc);
    ::ReleaseDC(control->m_hWnd, dc);
    // Both controls share this one profile object, so a change made through either is seen by the
    // test as well.
    control->SetProfile(profile);
  }
  view.SetScaleBar(true, 5);
  view.Redraw(true);
  host::PumpMessages();
  EXPECT_EQ(Describe(view), std::make_pair(std::string("CProfileViewControl"),
                                           std::string("\"Ditch\",1,0,0.000,0.000,1.000,-0.500,2.000,0.000,|,"
                                                       "1,0,1,10,0,1")));
  EXPECT_EQ(Describe(description), std::make_pair(std::string("CProfileDescriptionControl"),
                                                  std::string("\"Ditch\",1,0,0.000,0.000,1.000,-0.500,2.000,0.000,|")));
  // Marks off: the segments are red and no label is placed, whatever the labels switch says.
  int red = 0;
  // Scans exactly the view's rectangle; the description control starts at y = 120 and adds nothing
  // to the count.
  for (int y = 10; y < 110; ++y)
    for (int x = 10; x < 210; ++x) {
      const COLORREF colour = host::GetScreen().GetPixelColour(x, y);
      red += colour == RGB(255, 0, 0);
    }
  EXPECT_GT(red, 50);
  // A redraw through the test state draws the text's profile.
  view.ReadTestState("\"Step\",1,0,0.000,0.000,1.000,0.000,1.000,1.000,|,1,0,0,6,1,1");
  // The state text was read into the profile the test still holds. Its three points (0, 0), (1, 0)
  // and (1, 1) make two segments.
  EXPECT_EQ(profile->m_strName, "Step");
  EXPECT_EQ(profile->m_vecSegments.size(), 2u);
  view.DestroyWindow();
  description.DestroyWindow();
}

TEST_F(DialogControlsTest, SteppingInDisplayUnitsAddsTheStepOverTheScaleInMetres) {
  CMachineTestRegistry registry(23);
  store::CKeyID<int> units;
  ASSERT_TRUE(units.Find(store::GetAppSettings(), "Display.Units.Distance"));
  const int before = units.GetValue();
  units.SetValue(2, nullptr);  // international feet
  CIncDecSoftkeyDialog dialog(0, Parent());
  // The unit is put back as soon as the dialog is built. The scale checked next is still that of
  // feet, so the dialog keeps the one it found at construction.
  units.SetValue(before, nullptr);
  const double s = dialog.GetDisplayScale();
  ASSERT_NEAR(s, 3.28084, 1e-5);

  CQM_Edit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 30), Parent(), 1));
  std::vector<double> accepted;
  bool accept = true;
  // Records the metres it is offered only while it accepts them, so accepted.back() is the last
  // value that went through.
  const CIncDecSoftkeyDialog::Setter setter = [&](double metres) {
    if (accept) accepted.push_back(metres);
    return accept;
  };
  auto text = [&edit] {
    char buffer[32] = {};
    ::GetWindowText(edit.m_hWnd, buffer, sizeof buffer);
    return std::string(buffer);
  };
  ASSERT_TRUE(dialog.Increment(edit, 0.1, setter)) << "an empty edit steps from 0";
  // The step is in display units and the setter gets metres: 0.1 / 3.28084 is about 0.0305.
  EXPECT_NEAR(accepted.back(), 0.1 / s, 1e-12);
  EXPECT_EQ(text(), "0.10");
  edit.SetText("2.00");
  ASSERT_TRUE(dialog.Increment(edit, -0.1, setter));
  // 2.00 ft less 0.1 ft is 1.90 ft, or about 0.5791 m.
  EXPECT_NEAR(accepted.back(), 2.0 / s - 0.1 / s, 1e-12);
  EXPECT_EQ(text(), "1.90");
  accept = false;
  EXPECT_FALSE(dialog.Increment(edit, 0.1, setter));
  EXPECT_EQ(text(), "1.90") << "a rejected value leaves the edit";
  // A missing setter counts as a refusal.
  EXPECT_FALSE(dialog.ApplyThroughSetter(edit, 5.0, nullptr));
  edit.SetText("abc");
  accept = true;
  ASSERT_TRUE(dialog.Increment(edit, 0.1, setter)) << "not a number counts as 0";
  EXPECT_NEAR(accepted.back(), 0.1 / s, 1e-12);

  store::CKeyID<double> key;
  key.Initialise(store::GetAppSettings(), "Test.IncDec.Offset", store::MakeKeyAttributes(0, -1.0, 1.0, -1.0, 1.0));
  edit.SetText("3.00");  // 0.914 m
  // 3.10 ft is about 0.945 m, inside the key's limits of -1 to 1. The next step, from 3.20 to 3.30
  // ft, would pass 1 m.
  EXPECT_TRUE(dialog.IncrementKey(edit, 0.1, key));
  EXPECT_EQ(text(), "3.10");
  edit.SetText("3.20");
  EXPECT_FALSE(dialog.IncrementKey(edit, 0.1, key)) << "1.006 m is out of the key's range";
  EXPECT_EQ(text(), "3.20");
  EXPECT_DOUBLE_EQ(key.GetValue(), 0.0) << "the key itself is not written";
  edit.DestroyWindow();
}

}  // namespace
