// The dip reduction dialog headless on the program's resources: the threshold's limits, the
// explanation's default, the choice greying the threshold out, and the defaults key followed by
// Esc storing nothing.

#include "Kelvor/dialogs/sensors/DipReductionDialog.h"

#include <string>

#include "Kelvor/dialogs/setup/testing/SetupDialogTest.h"
#include "settings/registry/Registry.h"
#include "settings/schema/ControlsSection.h"

namespace sensors {
namespace {

using setup::testing::CModalScript;
using ui::testing::ControlText;
using Dialog = CDipReductionDialogImpl;

// Each test stores a starting state, runs the modal dialog with a script of keys, and checks the
// settings after Run has returned. The first script function acts on the opened dialog; the steps
// after it wait for their condition, such as a message box in front.
class DipReductionDialogTest : public setup::testing::CSetupDialogTest {
 protected:
  CKelvorRegKey* Controls() { return m_registry.Registry().GetControlsRegKey(); }
  // Must run before the dialog opens, because the entries read their settings while they are
  // initialised.
  void Store(bool on, double threshold) {
    Controls()->SetBool(regid::Controls::BladeSlopeDipReduction, on, eLogNever);
    Controls()->SetDouble(regid::Controls::HighRotationDipReductionThreshold, threshold, eLogNever);
  }
  bool StoredOn() { return Controls()->GetBool(regid::Controls::BladeSlopeDipReduction); }
  double StoredThreshold() { return Controls()->GetDouble(regid::Controls::HighRotationDipReductionThreshold); }
  static CWnd& Edit(Dialog& d, int id) { return *d.GetDlgItem(id); }
  // The old text is cleared first, so that the edit ends up with the typed text alone.
  static void Replace(Dialog& d, const std::string& text) {
    CWnd& edit = Edit(d, Dialog::kThreshold);
    edit.SetWindowText("");
    Type(edit, text);
  }
};

// Three tries in one run: 0.5 is refused, 10.5 is refused, and 10 is accepted, which shows that
// the upper limit itself is allowed. Only the last closes the dialog with IDOK.
TEST_F(DipReductionDialogTest, TheThresholdKeepsWithinOneAndTenDegreesPerSecond) {
  Store(true, 6);
  std::vector<std::string> messages;
  Dialog dialog(Controls());
  // Set once 0.5 has been typed, so the "below" step cannot match a box that came up earlier.
  bool typed = false;
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kThreshold), "6");
                          // The explanation names the default, whatever is stored.
                          const std::string explanation = ControlText(d.m_hWnd, Dialog::kExplanation);
                          // 6 is stored, yet the text names 4.4: the "%1" was filled from the
                          // setting's default, not its value.
                          EXPECT_NE(explanation.find("greater than 4.4 degrees per second."), std::string::npos)
                              << explanation;
                          Replace(d, "0.5");
                          typed = true;
                          CModalScript::Key(VK_RETURN);
                        },
                        {{"below", [&] { return typed && CModalScript::FrontBox(); },
                          [&] {
                            messages.push_back(CModalScript::FrontBox()->GetMessageText());
                            CModalScript::Key(VK_RETURN);
                          }},
                         Back<Dialog>([&] {
                           Dialog& d = *CModalScript::FrontPage<Dialog>();
                           // CanProceed puts the focus back on the refused edit, so the operator
                           // can correct it at once.
                           EXPECT_EQ(::GetFocus(), Edit(d, Dialog::kThreshold).m_hWnd);
                           Replace(d, "10.5");
                           CModalScript::Key(VK_RETURN);
                         }),
                         {"above", [] { return CModalScript::FrontBox() != nullptr; },
                          [&] {
                            messages.push_back(CModalScript::FrontBox()->GetMessageText());
                            CModalScript::Key(VK_RETURN);
                          }},
                         Back<Dialog>([&] {
                           Replace(*CModalScript::FrontPage<Dialog>(), "10");
                           CModalScript::Key(VK_RETURN);
                         })}),
            IDOK);
  // One box for each refused number; a third would mean that 10 was refused too.
  ASSERT_EQ(messages.size(), 2u);
  for (const std::string& message : messages)
    EXPECT_NE(message.find("The dip reduction threshold must be between 1"), std::string::npos) << message;
  EXPECT_DOUBLE_EQ(StoredThreshold(), 10);
  EXPECT_TRUE(StoredOn());
}

TEST_F(DipReductionDialogTest, NoGreysTheThresholdOutAndLeavesItStored) {
  Store(true, 6);
  Dialog dialog(Controls());
  // Both flags start opposite to what is expected, so a script that never reaches them fails the
  // test.
  bool enabledBefore = false, enabledAfter = true;
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kChoice), "Yes");
                          enabledBefore = Edit(d, Dialog::kThreshold).IsWindowEnabled() != FALSE;
                          // The key goes to the choice's own window, so the value is stepped as by
                          // an operator and the change callback runs. SetValue would not show that
                          // the callback is connected.
                          KeyOn(Edit(d, Dialog::kChoice), VK_DOWN);
                          EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kChoice), "No");
                          enabledAfter = Edit(d, Dialog::kThreshold).IsWindowEnabled() != FALSE;
                          CModalScript::Key(VK_RETURN);
                        }),
            IDOK);
  EXPECT_TRUE(enabledBefore);
  EXPECT_FALSE(enabledAfter);
  EXPECT_FALSE(StoredOn());
  // Greying the edit out leaves its text as it was shown, so the threshold's HasChanged is false
  // and 6 is not rewritten.
  EXPECT_DOUBLE_EQ(StoredThreshold(), 6);
}

TEST_F(DipReductionDialogTest, TheDefaultsKeyThenEscStoresNothing) {
  Store(false, 6);
  Dialog dialog(Controls());
  bool pressed = false;
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          // No is stored, so the threshold is already disabled on opening, before
                          // any step of the choice.
                          EXPECT_FALSE(Edit(d, Dialog::kThreshold).IsWindowEnabled());
                          EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Set\nDefault");
                          CModalScript::Key(VK_F6);
                          EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kThreshold), "4.4");
                          EXPECT_EQ(ControlText(d.m_hWnd, Dialog::kChoice), "Yes");
                          // The default choice is Yes, and SetDefaults enables the edit itself,
                          // since Select does not run the callback.
                          EXPECT_TRUE(Edit(d, Dialog::kThreshold).IsWindowEnabled());
                          pressed = true;
                          CModalScript::Key(VK_ESCAPE);
                        },
                        {{"abandon", [&] { return pressed && CModalScript::IsBoxUp(" "); },
                          [] { CModalScript::Key(VK_RETURN); }}}),
            IDCANCEL);
  EXPECT_FALSE(StoredOn());
  EXPECT_DOUBLE_EQ(StoredThreshold(), 6);
}

// The counterpart of the Esc test: from No and 6, both controls now differ from what was stored,
// so OK writes Yes and 4.4.
TEST_F(DipReductionDialogTest, TheDefaultsKeyThenOkStoresTheDefaults) {
  Store(false, 6);
  Dialog dialog(Controls());
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog&) {
                          CModalScript::Key(VK_F6);
                          CModalScript::Key(VK_RETURN);
                        }),
            IDOK);
  EXPECT_TRUE(StoredOn());
  EXPECT_DOUBLE_EQ(StoredThreshold(), 4.4);
}

}  // namespace
}  // namespace sensors
