#pragma once
// Test support for the paving set-up dialogs: a fresh paving key store, the 480x234 screen, the
// configuration changes and simple UI events published, and script steps on the dialog in front.
// Header-only.
//
// The grade program's header of the same name (Kelvor/dialogs/setup/testing/SetupDialogTest.h)
// stands on the machine registry and the I/O manager's records instead; the box steps and control
// texts both use come from SharedLib/ui/testing.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kavren/settings/testing/PavingStoreTest.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/testing/ConfigurationChangeReceiver.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/MessageBoxSteps.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"

#ifdef QUENRIX_PROGRAM_RESOURCES
#include <fstream>
#include <iterator>

#include "host/resources/ResourceModule.h"
#endif

namespace setup::testing {

using ui::testing::BoxTitled;
using ui::testing::CModalScript;
using ui::testing::CScriptStep;

inline CWnd* FrontWnd() { return CModalScript::FrontPage<CWnd>(); }
template <class T>
T* Front() {
  return CModalScript::FrontPage<T>();
}
// A step that runs once a dialog is in front, shown, and no box covers it.
inline CScriptStep Up(const char* name, std::function<void()> act) {
  return {name,
          [] {
            return FrontWnd() && !CModalScript::FrontBox() && CModalScript::FrontSheet() &&
                   ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd);
          },
          std::move(act)};
}
inline std::string Text(int id) { return ui::testing::ControlText(FrontWnd()->m_hWnd, id); }
inline bool Visible(int id) { return ::IsWindowVisible(::GetDlgItem(FrontWnd()->m_hWnd, id)) != FALSE; }
// Types into an edit as the keypad does: the text, then its change notice.
inline void Type(int id, const char* text) { ::SetDlgItemText(FrontWnd()->m_hWnd, id, text); }
inline void Press(int position) { CModalScript::FrontPage<CQM_SoftkeyDialog>()->SoftkeyReleased(position); }
inline std::string ReferenceFolder() { return std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/paving/"; }
// Paints and compares the screen with the reference picture.
inline void ExpectScreen(const std::string& name) {
  ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
  CModalScript::Paint();
  host::testing::ExpectScreenMatchesFile(ReferenceFolder() + name);
}

inline INT_PTR RunScripted(const std::function<INT_PTR()>& run, std::vector<CScriptStep> steps) {
  CModalScript script(std::move(steps));
  const INT_PTR result = run();
  EXPECT_EQ(script.GetStuckStep(), "");
  EXPECT_TRUE(script.IsDone());
  return result;
}

// The program's resources: built into the test program, or, when the build hands the tests a
// compiled bundle instead, that bundle as the current resource module while the test runs.
class CSetupResources {
#ifdef QUENRIX_PROGRAM_RESOURCES
 public:
  CSetupResources() {
    std::ifstream in(QUENRIX_PROGRAM_RESOURCES, std::ios::binary);
    const std::vector<char> bundle((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    m_previous = host::GetCurrentResourceModule();
    host::SetCurrentResourceModule(host::CResourceModule::FromBundle(bundle.data(), bundle.size(), &error));
    EXPECT_TRUE(error.empty()) << error;
  }
  ~CSetupResources() { host::SetCurrentResourceModule(m_previous); }

 private:
  std::shared_ptr<host::CResourceModule> m_previous;
#endif
};

class CSetupDialogTest : public kavren::testing::CPavingStoreTest {
 protected:
  void SetUp() override {
    kavren::testing::CPavingStoreTest::SetUp();
    SubscribeToMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(&m_changes);
    SubscribeToMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(&m_events);
  }
  void TearDown() override {
    UnsubscribeFromMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(&m_changes);
    UnsubscribeFromMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(&m_events);
    kavren::testing::CPavingStoreTest::TearDown();
  }
  INT_PTR Run(const std::function<INT_PTR()>& run, std::vector<CScriptStep> steps) {
    m_changes.Take();
    m_events.Take();
    return RunScripted(run, std::move(steps));
  }
  std::vector<std::pair<int, unsigned int>> Changes() { return m_changes.Take(); }
  std::vector<std::pair<int, unsigned int>> Events() { return m_events.Take(); }

  CSetupResources m_resources;
  std::unique_ptr<ui::testing::CToolkitScreen> m_pScreen = std::make_unique<ui::testing::CToolkitScreen>(0);
  CConfigurationChangeReceiver m_changes;
  CSimpleMessageReceiver<ESimpleUIEvent> m_events;
};

}  // namespace setup::testing
