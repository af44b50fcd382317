#pragma once
// Test support of the set-up dialogs: the screen, a fresh registry, the program's resources, the
// I/O manager's records with or without automatic controls, the configuration changes seen, and
// a modal run driven by script steps. Header-only.
//
// The paving program's header of the same name (Kavren/setup/testing/SetupDialogTest.h) stands on
// the paving key store instead of the machine registry and drives the dialog in front by control
// number; the box steps and control texts both use come from SharedLib/ui/testing.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kelvor/dialogs/testing/DeviceRecords.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/testing/ConfigurationChangeReceiver.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/MessageBoxSteps.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "settings/KeyID.h"
#include "settings/schema/DisplayUnits.h"

namespace setup::testing {

using ui::testing::BoxTitled;
using ui::testing::CModalScript;
using ui::testing::CScriptStep;

// The records of the dialogs' tests, with the controls state of category 0 as the test sets it.
class CSetupDeviceRecords : public sensors::testing::CDeviceRecords {
 public:
  unsigned int GetControlsState(int kind) override { return kind == 0 ? m_nControls : 0; }
  unsigned int m_nControls = 4;
};

inline bool IsShown(HWND dialog, int id) { return ::IsWindowVisible(::GetDlgItem(dialog, id)) != 0; }

class CSetupDialogTest : public ::testing::Test {
 protected:
  explicit CSetupDialogTest(int machineType = 23) : m_registry(machineType) {
    SetMachineDeviceServices(m_records);
    SetControls(true);
    SubscribeToMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(&m_changes);
  }
  ~CSetupDialogTest() override {
    UnsubscribeFromMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(&m_changes);
    SetMachineDeviceServices(nullptr);
  }
  // Runs the dialog modally: the act once it is up, then the further steps.
  template <class Dialog>
  INT_PTR Run(Dialog& dialog, std::function<void(Dialog&)> act, std::vector<CScriptStep> further = {}) {
    std::vector<CScriptStep> steps{
        {"dialog", [&] { return ::IsWindowVisible(dialog.GetDialogSheet().m_hWnd) != 0; }, [&] { act(dialog); }}};
    for (CScriptStep& step : further) steps.push_back(std::move(step));
    CModalScript script(std::move(steps));
    const INT_PTR result = dialog.DoModal();
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
    return result;
  }
  template <class Dialog>
  static CScriptStep Back(std::function<void()> act) {
    return {"back on the dialog", [] { return CModalScript::FrontPage<Dialog>() != nullptr; }, std::move(act)};
  }
  static void KeyOn(CWnd& control, BYTE key) {
    control.SetFocus();
    CModalScript::Key(key);
  }
  static void Type(CWnd& control, const std::string& text) {
    control.SetFocus();
    for (char c : text) ::SendMessage(control.m_hWnd, WM_CHAR, static_cast<WPARAM>(c), 1);
  }
  // Automatic controls configured (valve bits of category 0) or not.
  void SetControls(bool on) {
    m_records->m_nControls = on ? 4 : 0;
    WriteBool(ESection::eMachineApplication, regid::MachineApplication::ConfigAllowsAutos, on, eLogNever);
  }
  // The display distance units (0 US survey feet, 1 metres, 2 international feet).
  static void SetDistanceUnits(int units) {
    store::CAppSettings& settings = store::GetAppSettings();
    DeclareUnitsStoreKeys(settings);
    store::CChangeSet changes;
    store::CKeyID<int> key;
    ASSERT_TRUE(key.Find(settings, "Display.Units.Distance"));
    key.SetValue(units, &changes);
    changes.Commit();
  }
  static void EndSheet(CQM_SoftkeyDialog& dialog, INT_PTR result) { dialog.GetDialogSheet().EndDialog(result); }
  std::vector<int> Changes() {
    std::vector<int> seen;
    for (const auto& change : m_changes.Take()) seen.push_back(change.first);
    return seen;
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry;
  design::testing::CProgramResources m_resources;
  std::shared_ptr<CSetupDeviceRecords> m_records = std::make_shared<CSetupDeviceRecords>();
  CConfigurationChangeReceiver m_changes;
};

}  // namespace setup::testing
