#pragma once
// Test support of the direction dialog: a fixture with a dozer's registry (the lock stored as
// unlocked), the program's resources, driven window timers and an operator options list to
// register, that runs one dialog modally by a script. Header-only.

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "Kelvor/dialogs/sensors/DirectionSelectionDialog.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/SensorSections.h"

namespace sensors::testing {

class CDirectionDialogTest : public ::testing::Test {
 protected:
  using Dialog = CDirectionSelectionDialog;

  void SetUp() override { WriteBool(ESection::eGPS, regid::GPS::DirectionIsLocked, false); }
  void TearDown() override { SetProgramOperatorOptions(nullptr); }

  static Dialog* Front() { return ui::testing::CModalScript::FrontPage<Dialog>(); }
  static bool Locked() { return ReadBool(ESection::eGPS, regid::GPS::DirectionIsLocked); }
  // The first step: the dialog's sheet is shown.
  static ui::testing::CScriptStep Opened(std::function<void()> act) {
    return {"the dialog is up", [] { return Front() && ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd); },
            std::move(act)};
  }
  // Runs a dialog made with `parent` to its end; the messages it published are delivered.
  INT_PTR Run(std::vector<ui::testing::CScriptStep> steps, CWnd* parent) {
    ui::testing::CModalScript script(std::move(steps));
    Dialog dialog(parent);
    const INT_PTR result = dialog.DoModal();
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    host::PumpMessages();
    return result;
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{eDozer};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  COperatorOptions m_options{SOperatorOptionsMachine{}};
};

}  // namespace sensors::testing
