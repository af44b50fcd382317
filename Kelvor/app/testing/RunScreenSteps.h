#pragma once
// Test support for tests of the whole running program: the operator's steps that several of them
// take on the run screen and in the set-up menu. Header-only, UI thread only.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/dialogs/design/SelectDesignFileDialog.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SystemType.h"
#include "Kelvor/wizard/ConfigMenuDialog.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "host/testing/Eventually.h"
#include "host/user/UserHost.h"

namespace app_testing {

// The design list's step that chooses the design of the folder named, once the list is up (the
// run screen's design key opens it).
inline ui::testing::CScriptStep ChooseDesignStep(const std::string& name) {
  using ui::testing::CModalScript;
  return {"the list is up",
          [] {
            auto* dialog = CModalScript::FrontPage<design::CSelectDesignFileDialog>();
            return dialog && dialog->GetList().GetCount() > 0;
          },
          [name] {
            ASSERT_TRUE(CModalScript::FrontPage<design::CSelectDesignFileDialog>()->SelectDesignByName(name));
            CModalScript::Key(VK_RETURN);
          }};
}

// Until the receivers that have answered on the bus make at least `count` 3D system types usable
// (the set-up menu's system type key steps through them).
inline bool WaitForUsableSystemTypes(size_t count) {
  return mainframe_testing::PumpUIUntil(
      [count] {
        const std::shared_ptr<const CMachine> machine = GetMachine();
        return ListUsable3DSystemTypes(ReadMachineType(), GetPresentDevices(),
                                       machine ? machine->m_devices : CDeviceSet())
                   .size() >= count;
      },
      std::chrono::milliseconds(host::testing::kHangGuardMs));
}

// One press of the set-up menu's system type key (soft key 4), and 1500 ms without a press after
// it: the proposal is applied.
inline void StepSystemTypeKey(CConfigMenuDialog& menu) {
  menu.SoftkeyPressed(3);
  menu.SoftkeyReleased(3);
  ASSERT_NE(menu.GetSwitchHoldTimer(), nullptr);
  ::SendMessage(menu.m_hWnd, kWindowTimerMessage, menu.GetSwitchHoldTimer()->GetIdentifier(), 0);
  if (menu.GetUpdatingTimer())
    ::SendMessage(menu.m_hWnd, kWindowTimerMessage, menu.GetUpdatingTimer()->GetIdentifier(), 0);
}

}  // namespace app_testing
