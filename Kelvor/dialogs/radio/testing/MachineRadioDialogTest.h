#pragma once
// Test support of the machine radio dialog: the screen, a fresh registry, the program's resources,
// device 53's record as the test sets it, the requests and simple UI events published, and a
// modal run driven by script steps. Header-only.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kelvor/dialogs/radio/MachineRadioSettingsDialog.h"
#include "Kelvor/dialogs/testing/DeviceRecords.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/wizard/testing/KeptMessage.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/handlers/QYJInfo.h"

namespace machine_radio::testing {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using Dialog = CMachineRadioSettingsDialog;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

inline bool Visible(HWND dialog, int id) { return ::IsWindowVisible(::GetDlgItem(dialog, id)) != 0; }
inline Dialog* Front() { return CModalScript::FrontPage<Dialog>(); }

// A record of device 53 (or of another device) with the type code where the record keeps it.
inline std::shared_ptr<CDeviceHandlerConnectionInfo> Record(int typeCode, int state,
                                                            int device = Dialog::kRadioDevice) {
  auto record = std::make_shared<CDeviceHandlerConnectionInfo>();
  record->m_nSystemDevice = device;
  record->m_bPreferredAddress = static_cast<BYTE>(typeCode);
  record->m_nConnectionState = state;
  record->m_strStatusText = state == 3 ? "Connected" : "Not Found";
  return record;
}

inline std::shared_ptr<const CRadioInfo> Info(int type, BYTE first, BYTE second,
                                              std::map<int, std::string> channels = {}) {
  auto info = std::make_shared<CRadioInfo>(type, first, second, 0);
  info->m_mapChannels = std::move(channels);
  return info;
}

// The dialog over a test registry, the program's resources and a radio record of the test's.
class CMachineRadioDialogFixture : public ::testing::Test {
 protected:
  CMachineRadioDialogFixture() {
    SetMachineDeviceServices(m_radio);
    wizard::testing::KeepLatest<CRadioInfo>(nullptr, 0);
    wizard::testing::KeepLatest<CIvraInfo>(nullptr, 0);
  }
  ~CMachineRadioDialogFixture() override {
    SetMachineDeviceServices(nullptr);
    wizard::testing::KeepLatest<CRadioInfo>(nullptr, 0);
    wizard::testing::KeepLatest<CIvraInfo>(nullptr, 0);
  }
  INT_PTR Run(std::vector<CScriptStep> steps) {
    Dialog dialog(nullptr);
    CModalScript script(std::move(steps));
    const INT_PTR result = dialog.DoModal();
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
    return result;
  }
  static CScriptStep Up(std::function<void()> act) {
    return {"dialog", [] { return Front() && ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd); }, std::move(act)};
  }
  // Waits for the dialog to take what was published.
  static CScriptStep When(const char* name, std::function<bool(Dialog&)> ready, std::function<void(Dialog&)> act) {
    return {name, [ready] { return Front() && ready(*Front()); }, [act] { act(*Front()); }};
  }
  static bool MessageUp() {
    std::string text, secondary;
    return CActionMessageWindow::GetTopmostShownTexts(&text, &secondary);
  }
  std::vector<unsigned> OpenEvents() const {
    std::vector<unsigned> values;
    for (const CUIEvent& event : m_events.Messages())
      if (event.GetEvent() == static_cast<ESimpleUIEvent>(78)) values.push_back(event.GetParam());
    return values;
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{2};
  design::testing::CProgramResources m_resources;
  std::shared_ptr<sensors::testing::CDeviceRecords> m_radio = std::make_shared<sensors::testing::CDeviceRecords>();
  CPublishedMessages<CUIEvent> m_events;
  CPublishedMessages<CRequest> m_requests;
};

// On a driven tick: the messages over the dialog go when the test moves the tick on.
class CDrivenMachineRadioTest : public CMachineRadioDialogFixture {
 protected:
  ~CDrivenMachineRadioTest() override {
    EXPECT_TRUE(m_timers.AdvanceUntilNoneScheduled(500));
    EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([] { return !MessageUp(); }));
  }
  ui::testing::CDrivenWindowTimers m_timers;
};

}  // namespace machine_radio::testing
