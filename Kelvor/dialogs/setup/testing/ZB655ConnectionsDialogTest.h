#pragma once
// Test support of the sonic tracer connections dialog: the tracers present as the machine's
// present-device set has them, and the driven tick that its timers run on. Header-only.

#include <functional>
#include <initializer_list>

#include "Kelvor/dialogs/setup/ZB655ConnectionsDialog.h"
#include "Kelvor/dialogs/setup/testing/SetupDialogTest.h"
#include "Kelvor/dialogs/testing/MastHandlers.h"
#include "Kelvor/machine/MachineMessages.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"

namespace setup::testing {

class CZB655ConnectionsDialogTest : public CSetupDialogTest {
 protected:
  ~CZB655ConnectionsDialogTest() override { SetPresentDevices({}); }
  static void Present(std::initializer_list<int> devices) {
    CDeviceSet set;
    for (int device : devices) set.insert(CDeviceEntry(device, CZB655ConnectionsDialog::kTracerModel, -1, 95));
    SetPresentDevices(set);
  }
  // Moves the tick on in small steps until the condition holds.
  bool AdvanceUntil(const std::function<bool()>& condition) {
    return ui::testing::CDrivenWindowTimers::PumpUntil([&] {
      m_timers.Advance(100);
      return condition();
    });
  }
  static bool Pump(const std::function<bool()>& condition) {
    return ui::testing::CDrivenWindowTimers::PumpUntil(condition);
  }
  // Answers the newest set and lets go of it, as a tracer's handler does once it has answered.
  static void AnswerAndLetGo(sensors::testing::CScriptedRequests& tracers, LONG status) {
    tracers.Answer(status);
    tracers.m_requests.back().reset();
  }
  ui::testing::CDrivenWindowTimers m_timers;
};

}  // namespace setup::testing
