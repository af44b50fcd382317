/*
 * Drives the target ID dialog through scripted key presses in its modal loop and checks the
 * settings keys afterwards. The fixture creates the four keys the dialog looks up and sets them
 * all to 9, so each test starts with equal IDs. A script is set up before the dialog opens, waits
 * for the dialog or message box each step names, and must have finished by the time the dialog
 * closes. The store's revision number shows whether, and in how many commits, something was
 * written.
 */
#include "Kavren/setup/TargetIdDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/testing/MachineSetupDialogTest.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/MessageBoxSteps.h"
#include "host/testing/ScreenReference.h"
#include "settings/AppSettings.h"

namespace kavren::setup {
namespace {

using ui::testing::BoxSaying;
using ui::testing::CModalScript;
using ui::testing::ControlText;
using ui::testing::CScriptStep;

// Falls back to the active window when no standalone dialog is in front.
HWND Page() {
  auto* page = CModalScript::FrontPage<UI::CStandaloneDialog>();
  return page ? page->m_hWnd : ::GetActiveWindow();
}
bool Visible(int control) { return ::IsWindowVisible(::GetDlgItem(Page(), control)) != FALSE; }
// The step waits until the caption matches, so its actions do not run while the message box is in
// front.
CScriptStep OnDialog(std::function<void()> act) {
  return {"target dialog", [] { return testing::CSetupDialogTest::Caption() == "Machine Target ID"; }, std::move(act)};
}

class TargetIdDialogTest : public testing::CSetupDialogTest {
 protected:
  void SetUp() override {
    CSetupDialogTest::SetUp();
    struct Key {
      store::CKeyID<int>* key;
      const char* name;
      int fallback;
    };
    // The dialog only finds existing keys, so they are made here. The defaults 11, 12, 9 and 10
    // differ from one another, which tells the keys apart when Default is pressed.
    for (const Key& k : {Key{&m_front, kFrontTargetIdKey, 11}, Key{&m_rear, kRearTargetIdKey, 12},
                         Key{&m_left, kLeftTargetIdKey, 9}, Key{&m_right, kRightTargetIdKey, 10}}) {
      k.key->Initialise(Store(), k.name, store::MakeIntegerKeyAttributes(k.fallback, 1, 16));
      k.key->SetValue(9, nullptr);
    }
  }
  void Run(std::vector<CScriptStep> steps) {
    // The script must exist before the next call, which does not return until the dialog has
    // closed.
    CModalScript script(std::move(steps));
    ShowTargetIdDialog();
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  }
  store::CKeyID<int> m_front, m_rear, m_left, m_right;
};

// Equal IDs are refused before anything is written; once corrected, both are written in one
// revision.
TEST_F(TargetIdDialogTest, EqualIdsAreRefused) {
  Keys().MachineType.SetValue(eKerbAndGutterMachine, nullptr);
  // Taken after the machine type is written, so that a later difference comes from the dialog.
  const LONG revision = Store().GetRevision();
  Run({OnDialog([] {
         CModalScript::Paint();
         ui::testing::PumpThroughChain();
         CModalScript::Paint();
         host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/kavren/setup/target_ids.png");
         CModalScript::Key(VK_RETURN);
       }),
       BoxSaying("Target IDs must be different."), OnDialog([&] {
         // Back in the dialog after the message, the revision is unchanged: the refused OK
         // committed nothing.
         EXPECT_EQ(Store().GetRevision(), revision);
         ::SetFocus(::GetDlgItem(Page(), 198));
         // Raises the rear ID from 9 to 10, which makes the pair differ, so the next Return is
         // accepted.
         CModalScript::Key(VK_UP);
         CModalScript::Key(VK_RETURN);
       })});
  EXPECT_EQ(m_front.GetValue(), 9);
  EXPECT_EQ(m_rear.GetValue(), 10);
  // A single commit raises the revision by one.
  EXPECT_EQ(Store().GetRevision(), revision + 1);
}

TEST_F(TargetIdDialogTest, KeyNamesLabelsAndTheRightMastOnly) {
  // The names are spelled out because the dialog finds its keys by these exact strings; a changed
  // constant would leave an edit without its key.
  EXPECT_STREQ(kFrontTargetIdKey, "Machine.Paver.CurbMachine.DeviceHandler.FrontNK255.TargetID");
  EXPECT_STREQ(kRearTargetIdKey, "Machine.Paver.CurbMachine.DeviceHandler.RearNK255.TargetID");
  EXPECT_STREQ(kLeftTargetIdKey, "Machine.Paver.ZWJ.DeviceHandler.LeftNK255.TargetID");
  EXPECT_STREQ(kRightTargetIdKey, "Machine.Paver.ZWJ.DeviceHandler.RightNK255.TargetID");
  Keys().MachineType.SetValue(eKerbAndGutterMachine, nullptr);
  Run({OnDialog([] {
    EXPECT_EQ(ControlText(Page(), 295),
              "Enter the machine target ID to use. The recommended range is 9-16. The range 1-8 is normally reserved "
              "for site positioning applications.");
    EXPECT_EQ(ControlText(Page(), 100), "Front target ID:");
    EXPECT_EQ(ControlText(Page(), 200), "Rear target ID:");
    EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Default");
    for (int position = 1; position < 6; ++position) EXPECT_EQ(CModalScript::SoftkeyCaption(position), "") << position;
    CModalScript::Key(VK_ESCAPE);
  })});
  // A paver with its right mast only: the left row hidden, and equal values are never compared.
  Keys().MachineType.SetValue(ePaver, nullptr);
  Keys().PaverMastPosition.SetValue(2, nullptr);
  // The right ID starts at 10 beside a left ID of 9, so one press of Down makes it equal to the
  // hidden one.
  m_right.SetValue(10, nullptr);
  Run({OnDialog([] {
    EXPECT_EQ(ControlText(Page(), 100), "Left target ID:");
    EXPECT_EQ(ControlText(Page(), 200), "Right target ID:");
    EXPECT_FALSE(Visible(97));
    EXPECT_FALSE(Visible(100));
    EXPECT_TRUE(Visible(198));
    ::SetFocus(::GetDlgItem(Page(), 198));
    CModalScript::Key(VK_DOWN);
    CModalScript::Key(VK_RETURN);
  })});
  EXPECT_EQ(m_right.GetValue(), 9) << "equal to the hidden left ID, yet written";
}

// A one-mast paver compares nothing and hides the other mast's edit.
TEST_F(TargetIdDialogTest, OneMastPaverNeverReportsEqualIds) {
  Keys().MachineType.SetValue(ePaver, nullptr);
  // Both IDs are still 9 from the fixture. The script has no step for a message box, so Return has
  // to close the dialog directly.
  Keys().PaverMastPosition.SetValue(1, nullptr);
  Run({OnDialog([] {
    EXPECT_TRUE(Visible(97));
    EXPECT_FALSE(Visible(198));
    EXPECT_FALSE(Visible(200));
    CModalScript::Key(VK_RETURN);
  })});
  EXPECT_EQ(m_left.GetValue(), 9);
  EXPECT_EQ(m_right.GetValue(), 9);
}

// "Default" sets the focused edit 97 to its key's default, with the focus anywhere else edit
// 198; only OK writes.
TEST_F(TargetIdDialogTest, DefaultFollowsTheFocus) {
  Keys().MachineType.SetValue(ePaver, nullptr);
  Keys().PaverMastPosition.SetValue(3, nullptr);
  Run({OnDialog([] {
    ::SetFocus(::GetDlgItem(Page(), 97));
    // F1 presses the first soft key, Default. The left value is already its default of 9 here; the
    // second round first moves it to 10, so that Default has something to restore.
    CModalScript::Key(VK_F1);
    EXPECT_EQ(ControlText(Page(), 97), "9");
    ::SetFocus(::GetDlgItem(Page(), 97));
    CModalScript::Key(VK_UP);
    CModalScript::Key(VK_F1);
    EXPECT_EQ(ControlText(Page(), 97), "9");
    ::SetFocus(::GetDlgItem(Page(), 198));
    CModalScript::Key(VK_F1);
    // The right edit goes from 9 to its default of 10, with the left edit untouched by this press.
    EXPECT_EQ(ControlText(Page(), 198), "10");
    CModalScript::Key(VK_RETURN);
  })});
  // The left key ends where it began, and the right one has the default that OK wrote.
  EXPECT_EQ(m_left.GetValue(), 9);
  EXPECT_EQ(m_right.GetValue(), 10);
}

}  // namespace
}  // namespace kavren::setup
