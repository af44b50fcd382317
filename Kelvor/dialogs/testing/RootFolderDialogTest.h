#pragma once
// Test support of the developer's file dialogs: a fixture whose program root folder is "\Root"
// in a fresh temporary folder, with the machine's registry and the program's resources, that runs
// one dialog modally by a script; and the texts of a list box. Header-only.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/file/testing/TempRoot.h"
#include "host/mfc/Ctrls.h"

namespace dialogs::testing {

// Every row's text, in order.
inline std::vector<std::string> ListedTexts(CListBox& list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list.GetCount(); ++i) {
    CString text;
    list.GetText(i, text);
    texts.emplace_back(text);
  }
  return texts;
}

// Dialog: constructed with its parent; machineType: the registry's machine.
template <class Dialog, int machineType>
class CRootFolderDialogTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    m_registry.emplace(machineType);
    m_savedRoot = GetRootFolder();
    SetRootFolder("\\Root");
    MakeFolder("Root");
    m_resources.emplace();
  }
  void TearDown() override {
    m_resources.reset();
    SetRootFolder(m_savedRoot);
    m_registry.reset();
    CTempRootTest::TearDown();
  }
  static Dialog* Front() { return ui::testing::CModalScript::FrontPage<Dialog>(); }
  // The first step: the dialog's sheet is shown.
  static ui::testing::CScriptStep Opened(std::function<void()> act) {
    return {"the dialog is up", [] { return Front() && ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd); },
            std::move(act)};
  }
  void Run(std::vector<ui::testing::CScriptStep> steps) {
    ui::testing::CModalScript script(std::move(steps));
    {
      Dialog dialog(m_screen.GetWindow());
      dialog.DoModal();
    }
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
  }

  ui::testing::CToolkitScreen m_screen{3};
  std::optional<CMachineTestRegistry> m_registry;
  std::optional<design::testing::CProgramResources> m_resources;
  std::string m_savedRoot;
};

}  // namespace dialogs::testing
