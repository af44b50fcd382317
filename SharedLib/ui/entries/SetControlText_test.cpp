/*
 * Runs the control-setting entries against a real window with four static controls, ids 10 to 13,
 * and reads the results back from the windows. SetUp installs a string module before any entry is
 * made, because the entries load their strings on construction. Entries are initialised by hand,
 * without a dialog class to drive them. The last test does the same for the icon static entry,
 * which also needs a data exchange first.
 */
#include "SharedLib/ui/entries/SetControlText.h"

#include <gtest/gtest.h>

#include <string>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/ui/DescribeControl.h"
#include "SharedLib/ui/entries/IconStatic.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/resources/ResourceModule.h"

namespace {

constexpr UINT kCaption = 30001;
constexpr UINT kText = 30002;

class StandardEntriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The module is global state, so the earlier one is kept for TearDown to put back.
    m_previous = host::GetCurrentResourceModule();
    host::SetCurrentResourceModule(ui::testing::MakeStringModule({{kCaption, "Valve Tune"}, {kText, "Ready"}}));
    // Created visible, because IsWindowVisible is also false for a child of a hidden parent and
    // the hiding checks would then prove nothing.
    m_dialog.CreateEx(0, nullptr, "Template caption", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 200), nullptr, 0);
    // Only control 12 has a placeholder; the others carry plain text that shows whether an entry
    // touched them.
    for (int id = 10; id < 14; ++id)
      ::CreateWindowEx(0, WC_STATIC, id == 12 ? "Pass %1 of 3" : "template", WS_CHILD | WS_VISIBLE, 0, id * 10, 200, 10,
                       m_dialog.m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  void TearDown() override {
    m_dialog.DestroyWindow();
    host::SetCurrentResourceModule(m_previous);
    host::DeleteTempMaps();
  }
  std::string Text(int id) { return ui::testing::ControlText(m_dialog.m_hWnd, id); }
  HFONT Font(int id) { return reinterpret_cast<HFONT>(m_dialog.SendDlgItemMessage(id, WM_GETFONT)); }

  ui::testing::CToolkitScreen m_screen{3};
  std::shared_ptr<host::CResourceModule> m_previous;
  CWnd m_dialog;
};

TEST_F(StandardEntriesTest, TextFontCaptionAndHidingOnceTheDialogIsUp) {
  // Read before any entry runs, to compare with the font after keepFont has set its text.
  const HFONT templateFont = Font(10);
  UI::CSetCaption caption(kCaption);
  UI::CSetControlText keepFont(10, kText);
  UI::CSetControlText bold(11, kText, 0);
  UI::CHideControl hide(13);
  for (UI::CEntry* entry : std::initializer_list<UI::CEntry*>{&caption, &keepFont, &bold, &hide})
    entry->Initialise(&m_dialog);
  char caption_text[64] = {};
  m_dialog.GetWindowText(caption_text, sizeof caption_text);
  EXPECT_STREQ(caption_text, "Valve Tune");
  EXPECT_EQ(Text(10), "Ready");
  EXPECT_EQ(Font(10), templateFont);  // index 41 keeps it
  EXPECT_EQ(Text(11), "Ready");
  EXPECT_EQ(Font(11), GetFontSlot(0));
  EXPECT_FALSE(::IsWindowVisible(m_dialog.GetDlgItem(13)->m_hWnd));
  keepFont.Show(false);
  EXPECT_FALSE(::IsWindowVisible(m_dialog.GetDlgItem(10)->m_hWnd));

  UI::CSetControlFont font(12, 2);
  font.Initialise(&m_dialog);
  EXPECT_EQ(Font(12), GetFontSlot(2));
}

TEST_F(StandardEntriesTest, ShowingAControlTextBeforeTheDialogIsUpChangesNothing) {
  UI::CSetControlText early(10, kText);
  early.Show(false);  // no dialog known yet
  EXPECT_TRUE(::IsWindowVisible(m_dialog.GetDlgItem(10)->m_hWnd));
  // Constructing the entry has loaded "Ready" but not set it; only Initialise writes to the
  // control.
  EXPECT_EQ(Text(10), "template");
  UI::CSetControlText missing(10, UINT{39999});  // no such string: the control's text becomes empty
  missing.Initialise(&m_dialog);
  EXPECT_EQ(Text(10), "");
}

TEST_F(StandardEntriesTest, PlaceholdersAreFilledAndATextWithoutOneStays) {
  UI::CReplacePlaceholder pass(12, "2");
  UI::CReplacePlaceholder none(10, "2");
  pass.Initialise(&m_dialog);
  none.Initialise(&m_dialog);
  EXPECT_EQ(Text(12), "Pass 2 of 3");
  EXPECT_EQ(Text(10), "template");
}

TEST_F(StandardEntriesTest, TheIconStaticEntryKeepsTheTemplateTextUnlessGivenOne) {
  // FALSE is the direction that sets up the controls rather than reading them back.
  CDataExchange exchange(&m_dialog, FALSE);
  UI::CIconStatic kept(10, "");
  UI::CIconStatic given(11, "Next %forward");
  for (UI::CIconStatic* entry : {&kept, &given}) {
    entry->DoDataExchange(&exchange);
    entry->Initialise(&m_dialog);
  }
  EXPECT_EQ(kept.GetControl().GetText(), "template");
  EXPECT_EQ(given.GetControl().GetText(), "Next %forward");
  std::string className, content;
  // The control answers through the two string pointers, the class name by WPARAM and the content
  // by LPARAM.
  m_dialog.SendDlgItemMessage(11, WM_DESCRIBE_CONTROL, reinterpret_cast<WPARAM>(&className),
                              reinterpret_cast<LPARAM>(&content));
  EXPECT_EQ(className, "CIconStatic");
  // The entries are locals and are destroyed before TearDown destroys the windows, so their
  // controls detach here while both still exist.
  kept.GetControl().UnsubclassWindow();
  given.GetControl().UnsubclassWindow();
}

}  // namespace
