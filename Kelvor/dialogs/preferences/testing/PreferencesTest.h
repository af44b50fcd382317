#pragma once
// Test support for the preference dialogs: the program's resources, the screen of a control box
// type, the configuration changes published, and script steps on the dialog in front.
// Header-only.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kelvor/dialogs/guidance/testing/ScriptedRun.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/testing/ConfigurationChangeReceiver.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/MessageBoxSteps.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"

namespace preferences::testing {

using ui::testing::BoxTitled;
using ui::testing::CModalScript;
using ui::testing::CScriptStep;

inline CWnd* FrontWnd() { return CModalScript::FrontPage<CWnd>(); }
// A step that runs once the dialog is in front, shown, and no box covers it.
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
inline void Type(int id, const char* text) {
  ::SetDlgItemText(FrontWnd()->m_hWnd, id, text);
  ::SendMessage(::GetDlgItem(FrontWnd()->m_hWnd, id), EM_SETMODIFY, TRUE, 0);
}
inline std::string ReferenceFolder() { return std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/preferences/"; }
// Paints and compares the screen with the reference picture.
inline void ExpectScreen(const std::string& name) {
  // What is posted to the sheet and its soft-key panel first, then everything painted.
  ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
  CModalScript::Paint();
  host::testing::ExpectScreenMatchesFile(ReferenceFolder() + name);
}

class CPreferencesTest : public ::testing::Test {
 protected:
  CPreferencesTest() { SubscribeToMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(&m_changes); }
  ~CPreferencesTest() override {
    UnsubscribeFromMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(&m_changes);
  }

  INT_PTR Run(const std::function<INT_PTR()>& run, std::vector<CScriptStep> steps) {
    m_changes.Take();
    return guidance::testing::RunScripted(run, std::move(steps));
  }
  // The configuration changes published since the last call.
  std::vector<std::pair<int, unsigned int>> Changes() { return m_changes.Take(); }

  // A screen of another control box type (2 is 480x272, 3 is 800x480).
  void UseScreen(LONG type) {
    m_pScreen.reset();
    m_pScreen = std::make_unique<ui::testing::CToolkitScreen>(type);
  }

  std::unique_ptr<ui::testing::CToolkitScreen> m_pScreen = std::make_unique<ui::testing::CToolkitScreen>(2);
  design::testing::CProgramResources m_resources;
  CConfigurationChangeReceiver m_changes;
};

}  // namespace preferences::testing
