// The control engine's settings editor headless over engine keys of the test's own: the rows'
// labels and values, a typed value kept to ten decimals and shown with four, OK writing only a
// change (and then announcing it once), values refused within the row, Reset dropping the rows'
// edits, and the box when the engine has no keys.

#include "Kelvor/dialogs/service/TindrellSettingsDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "settings/AppSettings.h"
#include "settings/dialog/ToolkitChangeSet.h"

namespace service {
namespace {

using ui::testing::CModalScript;
using ui::testing::ControlText;
using ui::testing::CScriptStep;
using Dialog = CTindrellSettingsDialog;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

// The scripts also use this as a condition: it must give null while the dialog is not in front.
Dialog* Front() { return CModalScript::FrontPage<Dialog>(); }
HWND Edit() { return ::GetDlgItem(Front()->m_hWnd, Dialog::kEdit); }
// Gives -1 for a label that is not listed, which the tests also use to show that a key has no row.
int RowOf(const std::string& label) {
  UI::CCustomListAndEdit& entry = Front()->GetEntry();
  for (int i = 0; i < entry.GetRowCount(); ++i)
    if (entry.GetRow(i)->GetLabel() == label) return i;
  return -1;
}
// Moves the selection down to the row.
void GoTo(const std::string& label) {
  // Moves downwards only: a row above the current selection skips the loop and fails the last
  // assertion.
  const int row = RowOf(label);
  ASSERT_GE(row, 0) << label;
  UI::CCustomListAndEdit& entry = Front()->GetEntry();
  while (entry.GetSelectedRow() < row) {
    const int before = entry.GetSelectedRow();
    entry.Down();
    // Stops the loop when Down does not move, as when the current row refuses its value; otherwise
    // the test would hang.
    ASSERT_GT(entry.GetSelectedRow(), before);
  }
  ASSERT_EQ(entry.GetSelectedRow(), row);
}
// Replaces the whole edit text at once. The tests then move off the row or press Enter to have it
// taken.
void Type(const std::string& text) { ::SetWindowText(Edit(), text.c_str()); }

// Runs the real dialog over the process-wide settings store. Set-up therefore renames engine keys
// that belong to other tests and swaps the change set factory, and tear-down undoes both, so the
// order in which tests run does not matter to the list.
class TindrellSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previous = store::RegisterToolkitChangeSets();
    // Only the test's own engine keys are listed: those other tests made are out of the way.
    for (const store::CKeyIDBase& key : store::GetAppSettings().FindKeys(Dialog::kPattern))
      if (key.GetName().rfind("Machine.GNC.Test", 0) != 0) Hide(key);
    // Declared anew for every test; the values are then set explicitly, so nothing an earlier test
    // stored in these keys carries over.
    m_gainA = Declare("Machine.GNC.TestGainA", 0.5);
    m_gainB = Declare("Machine.GNC.TestGainB", 1.25);
    // Both values differ from their defaults of 0.5 and 1.25, so a reset can be seen, and 1.234567
    // has more decimals than the screen shows.
    m_gainA.SetValue(2, nullptr);
    m_gainB.SetValue(1.234567, nullptr);
    // An integer engine key is not listed.
    m_count.Initialise(store::GetAppSettings(), "Machine.GNC.TestCount", store::MakeIntegerKeyAttributes(3, 0, 9));
  }
  void TearDown() override {
    // The key IDs still reach their keys under the changed names, so the saved names can be put
    // back through them.
    for (const auto& [key, name] : m_hidden) key.SetName(name);
    UI::SetSettingsChangeSetFactory(std::move(m_previous));
  }
  // The old name is saved before the change, since GetName would then return the new one.
  // "Retired." in front takes the key out of the "Machine.GNC.*" pattern without deleting it.
  void Hide(const store::CKeyIDBase& key) {
    m_hidden.emplace_back(key, key.GetName());
    key.SetName("Retired." + key.GetName());
  }
  // The range is 0 to 10, which is what makes a typed 11 a refused value.
  static store::CKeyID<double> Declare(const char* name, double defaultValue) {
    store::CKeyID<double> key;
    key.Initialise(store::GetAppSettings(), name, store::MakeKeyAttributes(defaultValue, 0, 10, 1e308, 1e308));
    return key;
  }
  // Waits for the sheet to be visible, not just created, before the step acts on its controls.
  static CScriptStep Opened(std::function<void()> act) {
    return {"the dialog is up", [] { return Front() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd); },
            std::move(act)};
  }
  // The script has to exist before the dialog runs, because the modal call does not return until a
  // step has closed it. The two checks afterwards catch a dialog that ended before all steps had
  // their turn.
  INT_PTR Run(std::vector<CScriptStep> steps) {
    CModalScript script(std::move(steps));
    const INT_PTR result = RunTindrellSettingsDialog();
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }
  // Returns the parameter of each recorded message with this event. Comparing with {0} thus checks
  // two things at once: that it was announced exactly once, and with parameter 0.
  std::vector<unsigned> Changes(unsigned event) const {
    std::vector<unsigned> found;
    for (const CConfigurationChange& change : m_changes.Messages())
      if (static_cast<unsigned>(change.m_Event) == event) found.push_back(change.m_Param);
    return found;
  }

  ui::testing::CToolkitScreen m_screen{3};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  UI::SettingsChangeSetFactory m_previous;
  store::CKeyID<double> m_gainA, m_gainB;
  store::CKeyID<int> m_count;
  CPublishedMessages<CConfigurationChange> m_changes;
  bool m_bStepDone = false;
  std::vector<std::pair<store::CKeyIDBase, std::string>> m_hidden;
};

TEST_F(TindrellSettingsTest, TailsAreLabelsFourDecimalsShownTenStoredAndOnlyAChangeIsWritten) {
  // Nothing changed: nothing written (a value with more decimals than shown stays as it is), no
  // change announced.
  const LONG revision = store::GetAppSettings().GetRevision();
  // First run: open, look and press Enter without an edit.
  EXPECT_EQ(Run({Opened([] {
              // The integer key matches the pattern but is no double, so it must be missing from
              // the list.
              EXPECT_EQ(RowOf("TestCount"), -1);
              const int row = RowOf("TestGainA");
              ASSERT_GE(row, 0);
              EXPECT_EQ(Front()->GetEntry().GetRow(row)->GetValueText(), "2.0000");
              GoTo("TestGainB");
              EXPECT_EQ(ControlText(Front(), Dialog::kLabel), "TestGainB:");
              // 1.234567 is read as 1.23457 and then shown with four decimals as 1.2346.
              EXPECT_EQ(ControlText(Front(), Dialog::kEdit), "1.2346");
              ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
              CModalScript::Paint();
              host::testing::ExpectScreenMatchesFileWithin(
                  std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/service/tindrell_settings.png", 0);
              CModalScript::Key(VK_RETURN);
            })}),
            IDOK);
  // The revision would also reveal a write of the same value, which comparing the values alone
  // could miss.
  EXPECT_EQ(store::GetAppSettings().GetRevision(), revision);
  EXPECT_DOUBLE_EQ(m_gainB.GetValue(), 1.234567);
  EXPECT_TRUE(Changes(Dialog::kChangedEvent).empty());

  EXPECT_EQ(Run({Opened([] {
              GoTo("TestGainA");
              // Second run: six decimals are typed, so the text shown (0.1235), the rounded
              // reading (0.12346) and the stored value (0.123456) all differ and can be told
              // apart.
              Type("0.123456");
              Front()->GetEntry().Down();
              EXPECT_EQ(Front()->GetEntry().GetRow(RowOf("TestGainA"))->GetValueText(), "0.1235");
              CModalScript::Key(VK_RETURN);
            })}),
            IDOK);
  EXPECT_DOUBLE_EQ(m_gainA.GetValue(), 0.123456);
  // The row not edited keeps its full value; writing back what it reads would have left 1.23457.
  EXPECT_DOUBLE_EQ(m_gainB.GetValue(), 1.234567);
  EXPECT_EQ(Changes(Dialog::kChangedEvent), std::vector<unsigned>{0});
  // Read back rounded to five decimals.
  Dialog::CAppSettingObject setting(m_gainA);
  EXPECT_DOUBLE_EQ(setting.Get(), 0.12346);
}

TEST_F(TindrellSettingsTest, AnEmptyOrOutOfRangeValueKeepsTheRowAndIsNeverStored) {
  // Three steps: the empty value and then 11 on the same row, the box that 11 brings up, and the
  // row after the box has closed.
  EXPECT_EQ(Run({Opened([&] {
                   GoTo("TestGainA");
                   const int row = Front()->GetEntry().GetSelectedRow();
                   // Empty: neither Up, Down nor OK leave it, and no box.
                   Type("");
                   Front()->GetEntry().Down();
                   Front()->GetEntry().Up();
                   EXPECT_EQ(Front()->GetEntry().GetSelectedRow(), row);
                   CModalScript::Key(VK_RETURN);
                   // Enter on an empty value must leave the dialog open.
                   EXPECT_TRUE(Front());
                   // Beyond the key's hard limit: the range box.
                   Type("11");
                   // Set before Down, which brings up the range box, so the last step can tell the
                   // time after the box from the time before it.
                   m_bStepDone = true;
                   Front()->GetEntry().Down();
                 }),
                 {"the range box", [] { return CModalScript::IsBoxUp("Parameter Value Error"); },
                  [] { CModalScript::Key(VK_RETURN); }},
                 {"back on the row",
                  [&] { return m_bStepDone && Front() && !CModalScript::IsBoxUp("Parameter Value Error"); },
                  [&] {
                    // The selection has not moved although Down was asked for.
                    EXPECT_EQ(Front()->GetEntry().GetSelectedRow(), RowOf("TestGainA"));
                    // A refused value is no change: Esc closes without a question.
                    CModalScript::Key(VK_ESCAPE);
                  }}}),
            IDCANCEL);
  // Still the value from set-up: neither the empty text nor 11 reached the store.
  EXPECT_DOUBLE_EQ(m_gainA.GetValue(), 2);
  // No message of any event, so neither a change nor a reset was announced.
  EXPECT_TRUE(m_changes.Messages().empty());
}

TEST_F(TindrellSettingsTest, ResetDropsTheRowEditsAndEveryEngineKeyReadsItsDefault) {
  // Moves the unlisted integer key off its default of 3, to show that Reset reaches keys without a
  // row.
  m_count.SetValue(7, nullptr);
  EXPECT_EQ(Run({Opened([] {
              // The key's label is a text of the string table, as every text of the screen.
              EXPECT_EQ(CModalScript::SoftkeyCaption(Dialog::kResetKey), LoadResourceString(5198));
              GoTo("TestGainB");
              Type("4");
              // Leaving the row makes 4 a pending edit, which is what Reset must drop.
              Front()->GetEntry().Up();
              Front()->SoftkeyPressed(Dialog::kResetKey);
            })}),
            IDOK);
  EXPECT_DOUBLE_EQ(m_gainA.GetValue(), 0.5);
  // The default, not the pending 4: the row's edit was not written after the reset.
  EXPECT_DOUBLE_EQ(m_gainB.GetValue(), 1.25);
  EXPECT_EQ(m_count.GetValue(), 3);
  EXPECT_EQ(Changes(Dialog::kResetEvent), std::vector<unsigned>{0});
  // The dialog ends with IDOK, yet the ordinary change event must not follow the reset event.
  EXPECT_TRUE(Changes(Dialog::kChangedEvent).empty());
}

TEST_F(TindrellSettingsTest, WithoutEngineKeysTheBoxShowsAndNoDialogOpens) {
  // Hides the test's own keys as well, leaving nothing for the pattern to match; tear-down names
  // them back.
  for (const store::CKeyIDBase& key : store::GetAppSettings().FindKeys(Dialog::kPattern)) Hide(key);
  bool dialogSeen = false;
  EXPECT_EQ(Run({{"the box",
                  [&] {
                    // Noted each time the condition is tried, so a dialog that came up ahead of
                    // the box would be caught too.
                    dialogSeen = dialogSeen || Front();
                    return CModalScript::IsBoxUp(" ");
                  },
                  [] {
                    EXPECT_EQ(CModalScript::FrontBox()->GetMessageText(), LoadResourceString(5243));
                    CModalScript::Key(VK_RETURN);
                  }}}),
            IDCANCEL);
  EXPECT_FALSE(dialogSeen);
}

}  // namespace
}  // namespace service
