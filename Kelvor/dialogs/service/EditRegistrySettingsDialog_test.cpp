// The registry settings editor over the full registry of a test machine: the key tree walked by
// the soft keys, a value outside the entry's type refused with nothing stored, Enter writing the
// changes in the order made and then asking to shut down, a forced close writing nothing, and
// Restore Defaults keeping the machine type and configuration.

#include "Kelvor/dialogs/service/EditRegistrySettingsDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/ui/WindowManager.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/RootSections.h"

namespace service {
namespace {

using ui::testing::CModalScript;
using Dialog = CEditRegistrySettingsDialog;
namespace C = regid::Controls;

Dialog* Front() { return CModalScript::FrontPage<Dialog>(); }
// Takes the focus first, so that a later move of the focus to the list leaves this edit and
// commits the text. Until then, or until Enter, the text is only typed.
void Type(int id, const std::string& text) {
  HWND edit = ::GetDlgItem(Front()->m_hWnd, id);
  ::SetFocus(edit);
  ::SetWindowText(edit, text.c_str());
}
// Both read through the application registry that SetUp installs, not the dialog's copies, so they
// show a change only once it has been written.
int Left() { return ReadByte(ESection::eControls, C::LeftProgrammableValveNumber); }
int Right() { return ReadByte(ESection::eControls, C::RightProgrammableValveNumber); }

// Installs a grader test registry as the application's, counts the services the editor calls and
// drives the modal dialog with scripted steps. The counters add up over every Run of a test.
class EditRegistrySettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetApplicationRegistry(&m_registry.Registry());
    // Posts the message instead of sending it, so the close is handled from the message loop after
    // this callback has returned to the editor.
    m_services.m_requestShutdown = [this] {
      ++m_nShutdowns;
      // The shutdown closes the dialog.
      if (CWnd* top = CQM_WindowManager::GetTopManagedCWnd()) ::PostMessage(top->m_hWnd, UWM_SHUTDOWN, 0, 0);
    };
    m_services.m_backupRegistry = [this] { ++m_nBackups; };
    m_services.m_recreateThreadedModules = [this] { ++m_nRecreated; };
  }
  void TearDown() override { SetApplicationRegistry(nullptr); }
  // DoModal blocks until the dialog ends, so the script has to exist before it. Each step is a
  // name, a condition to wait for and an action, and a step left waiting shows by its name
  // afterwards.
  INT_PTR Run(std::vector<ui::testing::CScriptStep> steps) {
    CModalScript script(std::move(steps));
    Dialog dialog(m_screen.GetWindow(), m_registry.Registry(), m_services);
    const INT_PTR result = dialog.DoModal();
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }
  // Into Machine\Controls\ with the value selected.
  static void OpenControls(const std::string& value) {
    // Rows carry full paths from the root; a key's text ends in a backslash, a value's does not. A
    // failed ASSERT ends only this helper, and the calling step goes on.
    ASSERT_TRUE(Front()->SelectRow("Machine\\"));
    Front()->SoftkeyPressed(Dialog::kSubkeyKey);
    EXPECT_EQ(CModalScript::SoftkeyCaption(Dialog::kParentKey), "Edit Parent\nKey");
    ASSERT_TRUE(Front()->SelectRow("Machine\\Controls\\"));
    Front()->SoftkeyPressed(Dialog::kSubkeyKey);
    ASSERT_TRUE(Front()->SelectRow("Machine\\Controls\\" + value));
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{eGrader};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  SRegistryEditorServices m_services;
  int m_nShutdowns = 0, m_nBackups = 0, m_nRecreated = 0;
  // Set once the range box is answered; the following step waits for it as well as for the front
  // page.
  bool m_bStepDone = false;
};

TEST_F(EditRegistrySettingsTest, RefusedValueStoresNothingAndEnterWritesInOrderThenAsksToShutDown) {
  const int left = Left(), right = Right();
  Run({{"the root",
        [] {
          return Front() && !Front()->GetRows().empty() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd) &&
                 CModalScript::SoftkeyCaption(Dialog::kRestoreKey) == "Restore\nDefaults";
        },
        [&] {
          ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
          // The root shows its keys; no parent key there.
          EXPECT_EQ(CModalScript::SoftkeyCaption(Dialog::kParentKey), "");
          EXPECT_EQ(CModalScript::SoftkeyCaption(Dialog::kRestoreKey), "Restore\nDefaults");
          CModalScript::Paint();
          host::testing::ExpectScreenMatchesFileWithin(
              std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/service/registry_editor_list.png", 0);
          OpenControls("LeftProgrammableValveNumber");
          CModalScript::Paint();
          host::testing::ExpectScreenMatchesFileWithin(
              std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/service/registry_editor_value.png", 0);
          // 300 does not fit a byte, which ends at 255, so Enter brings up the error box instead
          // of writing.
          Type(Dialog::kEditValue, "300");
          CModalScript::Key(VK_RETURN);
        }},
       {"the range box", [] { return CModalScript::IsBoxUp("Parameter Value Error"); },
        [&] {
          m_bStepDone = true;
          CModalScript::Key(VK_RETURN);
        }},
       {"back on the value", [&] { return m_bStepDone && Front(); },
        [&] {
          m_bStepDone = false;
          EXPECT_TRUE(Front()->GetModified().empty());
          EXPECT_EQ(Left(), left);
          // Hexadecimal input is taken: 0x9 ends up stored as 9. Moving the focus to the list
          // commits it, which makes one modified entry.
          Type(Dialog::kEditValue, "0x9");
          ::SetFocus(::GetDlgItem(Front()->m_hWnd, Dialog::kList));
          ASSERT_EQ(Front()->GetModified().size(), 1u);
          ASSERT_TRUE(Front()->SelectRow("Machine\\Controls\\RightProgrammableValveNumber"));
          // The default is put in first and then typed over, so 12 is what gets written. No focus
          // change follows: Enter itself has to commit this last edit.
          Front()->SoftkeyPressed(Dialog::kDefaultKey);
          Type(Dialog::kEditValue, "12");
          // Only the copies change until Enter.
          EXPECT_EQ(Left(), left);
          CModalScript::Key(VK_RETURN);
        }},
       {"the shutdown question", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_RETURN); }}});
  EXPECT_EQ(Left(), 9);
  EXPECT_EQ(Right(), 12);
  // Shows that the 12 comes from the edit and was not there when the test began.
  EXPECT_NE(right, 12);
  EXPECT_EQ(m_nShutdowns, 1);
  EXPECT_EQ(m_nBackups, 1);
  const auto lines = m_registry.Log().Lines();
  // Gives the index of the first log line holding the text, or -1 when there is none, so comparing
  // two results compares their places in the log.
  const auto at = [&](const std::string& text) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
  };
  EXPECT_LT(at("--- All modified registry entries follow"), at("LeftProgrammableValveNumber"));
  EXPECT_LT(at("LeftProgrammableValveNumber"), at("RightProgrammableValveNumber"));
  EXPECT_LT(at("RightProgrammableValveNumber"), at("--- End of modified registry entries"));
  EXPECT_GE(at("Registry changed, shutting down."), 0);
}

TEST_F(EditRegistrySettingsTest, ForcedCloseAndEscWriteNothing) {
  const int left = Left();
  const INT_PTR result = Run({{"the value", [] { return Front() && !Front()->GetRows().empty(); },
                               [] {
                                 OpenControls("LeftProgrammableValveNumber");
                                 Type(Dialog::kEditValue, "5");
                                 ::SetFocus(::GetDlgItem(Front()->m_hWnd, Dialog::kList));
                                 // One change is pending, so the forced close has something to
                                 // drop. The script ends here because a forced close asks no
                                 // question, unlike Esc with a change pending.
                                 ASSERT_EQ(Front()->GetModified().size(), 1u);
                                 ::PostMessage(Front()->GetSheet()->m_hWnd, UWM_SHUTDOWN, 0, 0);
                               }}});
  // Neither IDOK (1) nor IDCANCEL (2), so a forced close can be told from both.
  EXPECT_EQ(result, 3);
  EXPECT_EQ(Left(), left);
  // Esc with no change closes without a question.
  EXPECT_EQ(
      Run({{"the root", [] { return Front() && !Front()->GetRows().empty(); }, [] { CModalScript::Key(VK_ESCAPE); }}}),
      IDCANCEL);
  EXPECT_EQ(m_nBackups, 0);
}

TEST_F(EditRegistrySettingsTest, ANameTooWideShowsItsEndAndDefaultLeavesTheCaretAtTheEnd) {
  Run({{"the root", [] { return Front() && !Front()->GetRows().empty(); },
        [] {
          // A narrow list, so that the values' names run past its edge.
          HWND list = ::GetDlgItem(Front()->m_hWnd, Dialog::kList);
          // GetWindowRect gives screen coordinates, but MoveWindow places a child in its parent's
          // client area, so both corners are mapped as two points first.
          RECT r{};
          ::GetWindowRect(list, &r);
          ::MapWindowPoints(nullptr, Front()->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
          ::MoveWindow(list, r.left, r.top, 140, r.bottom - r.top, TRUE);
          OpenControls("LeftProgrammableValveNumber");
          const std::vector<std::string> full = Front()->GetRows(), shown = Front()->GetShownRows();
          ASSERT_EQ(full.size(), shown.size());
          int cut = 0;
          for (size_t i = 0; i < full.size(); ++i) {
            if (full[i] == shown[i]) continue;
            ++cut;
            // Every string ends with the empty one, so a row cut down to nothing would pass the
            // next check if it were not caught here.
            ASSERT_FALSE(shown[i].empty()) << full[i];
            EXPECT_TRUE(full[i].ends_with(shown[i])) << full[i] << " shown as " << shown[i];
          }
          // Without at least one cut name the loop would have compared nothing.
          EXPECT_GT(cut, 0);
          // Still selected by its full name.
          ASSERT_TRUE(Front()->SelectRow("Machine\\Controls\\LeftProgrammableValveNumber"));
          Type(Dialog::kEditValue, "5");
          Front()->SoftkeyPressed(Dialog::kDefaultKey);
          HWND edit = ::GetDlgItem(Front()->m_hWnd, Dialog::kEditValue);
          const int length = ::GetWindowTextLength(edit);
          EXPECT_GT(length, 0);
          // EM_GETSEL packs the start of the selection in the low word and its end in the high
          // word. Both equal to the text's length means that nothing is selected and the caret
          // stands behind the last character.
          const DWORD selection = static_cast<DWORD>(::SendMessage(edit, EM_GETSEL, 0, 0));
          EXPECT_EQ(LOWORD(selection), length);
          EXPECT_EQ(HIWORD(selection), length);
          CModalScript::Key(VK_ESCAPE);
        }},
       {"the abandon question", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_RETURN); }}});
}

TEST_F(EditRegistrySettingsTest, RestoreDefaultsKeepsTheMachineTypeAndConfiguration) {
  m_registry.SetMachineType(eDozer);
  m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 2);
  // 7 differs from the default of 1, so the restore shows in this value.
  m_registry.SetByte(ESection::eControls, C::LeftProgrammableValveNumber, 7);
  const INT_PTR result =
      Run({{"the root", [] { return Front() && !Front()->GetRows().empty(); },
            [] { Front()->SoftkeyPressed(Dialog::kRestoreKey); }},
           {"the restore question", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_RETURN); }}});
  // Confirming the restore ends the dialog by itself: the script presses no Enter in the editor
  // and meets no shutdown question.
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(ReadStoredMachineType(), eDozer);
  EXPECT_EQ(ReadByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType), 2);
  EXPECT_EQ(Left(), 1);  // its default
  EXPECT_EQ(m_nRecreated, 1);
  EXPECT_EQ(m_nBackups, 1);
}

}  // namespace
}  // namespace service
