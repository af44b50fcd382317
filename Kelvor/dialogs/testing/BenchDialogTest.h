#pragma once
// Test support of the bench dialogs: a fixture that opens one modally under a script on a dozer
// whose configuration allows automatics, with the sensor handlers and the controls played by the
// test, the program's resources loaded and the tick driven by hand.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Kelvor/dialogs/testing/BenchHandlers.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/file/testing/TempRoot.h"
#include "settings/AppSettings.h"
#include "settings/schema/MachineCodes.h"

namespace bench::testing {

// Moving the driven tick is slow in a sanitizer build on a loaded machine: generous bounds.
constexpr int kRealTimeLimitMs = 60000;
inline bool Pump(const std::function<bool()>& condition) {
  return ui::testing::CDrivenWindowTimers::PumpUntil(condition, kRealTimeLimitMs);
}

template <class Dialog>
class CBenchDialogTest : public host::testing::CTempRootTest {
 protected:
  static Dialog* Front() { return ui::testing::CModalScript::FrontPage<Dialog>(); }
  static void SetEdit(const char* text) { Front()->GetEdit().SetWindowText(text); }
  static ui::testing::CScriptStep Opened(std::function<void()> act) {
    return {"the dialog is up", [] { return Front() && ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd); }, act};
  }

  void SetUp() override {
    CTempRootTest::SetUp();
    m_registry.emplace(eDozer);
    DeclareVerticalGuidanceSettingsKeys();
    m_registry->Set(ESection::eMachineApplication, regid::MachineApplication::ConfigAllowsAutos, true);
    SetMachineDeviceServices(m_devices);
  }
  void TearDown() override {
    // A "Benching ..." message outlives its dialog until the end of its minimum time.
    WaitOutMessages(1500);
    SetMachineDeviceServices(nullptr);
    m_registry.reset();
    CTempRootTest::TearDown();
  }
  // Moves the tick on (by at least `minimumMs`) until no transient message is left.
  bool WaitOutMessages(int minimumMs = 0) {
    int advanced = 0;
    return Pump([&] {
      m_timers.Advance(50);
      advanced += 50;
      return advanced > minimumMs && !CActionMessageWindow::GetTopmostShownTexts(nullptr, nullptr);
    });
  }
  template <class... Args>
  INT_PTR Run(std::vector<ui::testing::CScriptStep> steps, Args&&... args) {
    ui::testing::CModalScript script(std::move(steps), std::chrono::milliseconds(kRealTimeLimitMs));
    Dialog dialog(std::forward<Args>(args)..., m_screen.GetWindow());
    const INT_PTR result = dialog.DoModal();
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }

  ui::testing::CToolkitScreen m_screen{3};
  std::optional<CMachineTestRegistry> m_registry;
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  std::shared_ptr<CBenchDevices> m_devices = std::make_shared<CBenchDevices>();
  const CVerticalGuidanceSettings m_guidance{};
  CBenchHandlers m_handlers;
};

}  // namespace bench::testing
