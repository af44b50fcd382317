// The paving program's configuration menu as the running program shows it: the program started
// on the simulated paver, the menu opened from the run screen with a lone Alt, and every item of
// its Configuration, Installation and Diagnostics pages run in operator and in manager mode. Each
// opens the screen it names (the template of the page in front, or the title of the box in
// front), and none says that its screen is not in this build.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Kavren/app/KavrenApp.h"
#include "Kavren/app/testing/StartedAppTest.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/ConfigMenu.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/ui/testing/FrontWindow.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "ShellLib/dialogs/OperatingHoursDialog.h"
#include "ShellLib/testing/LanguagePackageFile.h"
#include "host/file/testing/TempRoot.h"
#include "host/gdi/Screen.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"
#include "host/user/WinUser.h"

namespace kavren {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;

// What each item opens: the template and title of the dialog in front, or the title of the box
// in front. The paver's items, Lightbar Connections aside (the simulated paver has no lightbar).
const std::map<std::string, std::string> kOpens = {
    // Configuration
    {"Select Design", R"(dialog 84 "Select Design File")"},
    // The bench asks the positioning first, which has no position this early.
    {"Bench", "Benching Error"},
    {"Mast Extension", R"(dialog 463 "Mast Extension")"},
    {"Beeper", R"(dialog 20559 "Beeper Options")"},
    {"Save Settings", R"(dialog 75 "Save Settings")"},
    // A fresh data root holds no settings file to restore.
    {"Restore Settings", "No Settings Files"},
    {"Text Items", R"(dialog 20635 "Text Items")"},
    {"Plan View", R"(dialog 20272 "Plan View")"},
    // Installation
    {"Machine Settings", R"(dialog 53 "Machine Settings")"},
    {"Units", R"(dialog 113 "Units")"},
    {"Machine Dimensions", R"(dialog 53 "Machine Dimensions")"},
    {"Calibrate Sensors", R"(dialog 53 "Calibrate Sensors")"},
    {"Machine Radio Configuration", R"(dialog 93 "Machine Radio Configuration")"},
    {"Upgrade Firmware", R"(dialog 20344 "Upgrade Firmware")"},
    {"Select Language", R"(dialog 20194 "Select Language")"},
    {"Reset to Defaults", "Reset to Defaults"},  // the question before the reset
    // Diagnostics
    {"Device Connections", R"(dialog 20062 "Diagnostics - Device Connections")"},
    {"ZWJ", R"(dialog 20133 "Diagnostics - ZWJ")"},  // its target page first
    {"Sensors", R"(dialog 4079 "Diagnostics - Sensors")"},
    {"Controller Outputs", R"(dialog 53 "Diagnostics - Controller Outputs")"},
    {"About", R"(dialog 116 "Diagnostics - About")"},
};

// The shared screens' reference pictures (the paver's Beeper Options list only the warning
// sounds and the key click, the sole events its beeper keeps).
const std::map<std::string, std::string> kSharedScreens = {
    {"Beeper", "menu_beeper.png"}, {"Select Language", "menu_select_language.png"}, {"ZWJ", "menu_zwj.png"}};

// The run screen behind a dialog's edges moves with the simulated paver.
int Tolerance() { return host::GetScreen().GetWidth() * host::GetScreen().GetHeight() / 50; }

// Closes the window in front: a box with Esc, dispatched at once (the script's own posted messages
// would keep a queued key waiting), any other window ended as cancelled.
void CloseFront() {
  if (CModalScript::FrontBox())
    CModalScript::Key(VK_ESCAPE);
  else
    ui::testing::CloseFront();
}

// What is in front after an item ran: "dialog <template> "<title>"" for a dialog, the box's title
// for a box, "(nothing)" when nothing opened.
std::string OpenedWindow(HWND front) {
  if (!front) return "(nothing)";
  const UINT dialog = ui::testing::FrontDialogId();
  return dialog ? "dialog " + std::to_string(dialog) + " \"" + ui::testing::FrontTitle() + "\""
                : ui::testing::FrontTitle();
}

class ConfigMenuScreensTest : public testing::CStartedAppTest<> {
 protected:
  // A language package in the program's resource folder, so that "Select Language" has a list.
  void MakeLanguagePackage() {
    std::string folder = GetRootFolder().substr(1) + "/Resources";
    std::replace(folder.begin(), folder.end(), '\\', '/');
    MakeFolder(folder);
    // Listed by its manifest; the bundle is read only when the package is chosen.
    ASSERT_TRUE(shell::testing::WriteLanguagePackage(Host(folder + "/Deutsch.zip"), "Deutsch", "de", "bundle"));
  }

  bool Start(bool manager) {
    std::vector<std::string> arguments{"-3dtraining"};
    if (manager) arguments.push_back("-manager");
    m_pApp->SetArguments(std::move(arguments));
    if (!m_pApp->DoInitInstance() || !m_pApp->GetMainFrame()) return false;
    MakeLanguagePackage();
    return true;
  }

  // Opens the menu with a lone Alt on the run screen; the steps run inside its modal loop.
  void RunInMenu(std::vector<CScriptStep> steps) {
    steps.insert(steps.begin(),
                 {"menu", [] { return ::setup::CConfigMenuDialog::GetOpenMenu() != nullptr; },
                  [this] { m_menuWindow = ::setup::CConfigMenuDialog::GetOpenMenu()->GetDialogSheet().m_hWnd; }});
    steps.push_back({"menu at the end", [this] { return BackInTheMenu(); },
                     [] { ::setup::CConfigMenuDialog::GetOpenMenu()->GetDialogSheet().EndDialog(IDCANCEL); }});
    CModalScript script(std::move(steps), std::chrono::seconds(30));
    const HWND frame = m_pApp->GetMainFrame()->m_hWnd;
    ::PostMessage(frame, WM_SYSKEYDOWN, VK_MENU, 0);
    ::PostMessage(frame, WM_SYSKEYUP, VK_MENU, 0);
    EXPECT_TRUE(PumpUntil([&] { return script.IsDone() || !script.GetStuckStep().empty(); }, 120000));
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep() << ", last in front: " << m_strLastFront;
    EXPECT_TRUE(PumpUntil([] { return ::setup::CConfigMenuDialog::GetOpenMenu() == nullptr; }));
  }

  HWND InFront() const {
    const HWND front = CModalScript::Front();
    return front && front != m_menuWindow && ::IsWindowVisible(front) ? front : nullptr;
  }
  // True once the menu is in front again; closes what an item left open (a question after Esc).
  bool BackInTheMenu() {
    if (::GetActiveWindow() == m_menuWindow) return true;
    if (const HWND front = InFront()) {
      m_strLastFront = OpenedWindow(front);
      if (++m_nEscapes < 20) CloseFront();
    }
    return false;
  }

  HWND m_menuWindow = nullptr;
  int m_nEscapes = 0;
  std::string m_strLastFront;  // what was last closed on the way back to the menu
};

// The pages' items as the menu shows them in the mode it runs in.
std::vector<int> ShownItems(const ::setup::CConfigMenuDialog& menu, bool manager) {
  std::vector<int> items;
  for (int page : {::setup::eConfigurationPage, ::setup::eInstallationPage, ::setup::eDiagnosticsPage})
    for (const ::setup::CConfigMenuItem& item : menu.GetList(page))
      if (manager || !item.m_bManagerOnly) items.push_back(item.m_nItem);
  return items;
}

class ConfigMenuScreensModeTest : public ConfigMenuScreensTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ConfigMenuScreensModeTest, EveryItemOpensTheScreenItNames) {
  const bool manager = GetParam();
  ASSERT_TRUE(Start(manager));
  std::vector<int> items;
  RunInMenu({{"listed", nullptr, [&] { items = ShownItems(*::setup::CConfigMenuDialog::GetOpenMenu(), manager); }}});
  ASSERT_FALSE(items.empty());
  // Outside manager mode the Installation page holds the radio alone; manager mode adds the rest.
  const bool radioOnly =
      std::count(items.begin(), items.end(), 164) == 1 && std::count(items.begin(), items.end(), 20198) == 0;
  EXPECT_EQ(radioOnly, !manager);

  std::vector<std::pair<std::string, std::string>> opened;  // item text, what was in front
  bool returned = false;
  std::vector<CScriptStep> steps;
  for (int item : items) {
    const std::string text = LoadResourceString(static_cast<UINT>(item));
    steps.push_back({"menu before " + text, [this] { return BackInTheMenu(); },
                     [&, item] {
                       returned = false;
                       m_nEscapes = 0;
                       ::setup::CConfigMenuDialog::GetOpenMenu()->ExecuteDialog(item);
                       returned = true;
                     }});
    const auto shared = kSharedScreens.find(text);
    const bool drawn = shared != kSharedScreens.end();
    steps.push_back({text + " opened", [&] { return returned || InFront() != nullptr; },
                     [&, text, drawn] {
                       const HWND front = InFront();
                       opened.emplace_back(text, OpenedWindow(front));
                       if (front && !drawn) CloseFront();
                     }});
    // The screens both programs share, drawn as the paving program shows them once the messages
    // of their opening (their soft keys among them) have gone through.
    if (drawn)
      steps.push_back({text + " drawn", nullptr, [this, picture = shared->second] {
                         CModalScript::Paint();
                         host::testing::ExpectScreenMatchesFileWithin(
                             std::string(QUENRIX_TESTDATA_DIR) + "/kavren/setup/" + picture, Tolerance());
                         host::testing::ExpectNoCutTextOnScreen();
                         if (InFront()) CloseFront();
                       }});
  }
  RunInMenu(std::move(steps));
  EXPECT_EQ(opened.size(), items.size());
  for (const auto& [text, front] : opened) {
    const auto expected = kOpens.find(text);
    EXPECT_TRUE(expected != kOpens.end() && expected->second == front)
        << "\"" << text << "\" opened \"" << front << "\"";
  }
  EXPECT_EQ(m_trace->Matching("not in this build"), std::vector<std::string>{});
  EXPECT_EQ(m_trace->Matching("has no screen"), std::vector<std::string>{});
}

// "Guidance Hours" is on no page: the menu runs it only through its run-item message. It opens
// the operating hours with the total alone (the counter file is missing, so 0.0).
TEST_F(ConfigMenuScreensTest, TheGuidanceHoursItemOpensTheOperatingHoursWithTheTotalAlone) {
  ASSERT_TRUE(Start(false));
  std::string opened;
  std::vector<std::string> values;  // total, then the four counters; "-" for a hidden one
  RunInMenu({{"guidance hours", nullptr,
              [] {
                ::setup::CConfigMenuDialog* menu = ::setup::CConfigMenuDialog::GetOpenMenu();
                menu->SendMessage(::setup::CConfigMenuDialog::kRunMenuItem, 20211, 0);
              }},
             {"guidance hours opened", [this] { return InFront() != nullptr; },
              [&] {
                opened = OpenedWindow(InFront());
                if (auto* page = CModalScript::FrontPage<tools::COperatingHoursDialog>()) {
                  std::vector<int> ids{tools::COperatingHoursDialog::kTotalValue};
                  for (int id : tools::COperatingHoursDialog::kCounterValues) ids.push_back(id);
                  for (int id : ids) {
                    const HWND control = ::GetDlgItem(page->m_hWnd, id);
                    char text[32] = {};
                    if (control) ::GetWindowText(control, text, sizeof text);
                    values.push_back(control && ::IsWindowVisible(control) ? text : "-");
                  }
                }
                CloseFront();
              }}});
  EXPECT_EQ(opened, R"(dialog 20200 "Guidance Hours")");
  EXPECT_EQ(values, (std::vector<std::string>{"0.0", "-", "-", "-", "-"}));
  // The dialog's refresh timer, cancelled when it closed, leaves the timeout thread at its due
  // time: the test ends after that, so that it leaves no registration behind.
  const DWORD closed = GetTickCount();
  PumpUntil([closed] { return GetTickCount() - closed > tools::COperatingHoursDialog::kRefreshMs + 100; },
            tools::COperatingHoursDialog::kRefreshMs + 1000);
  EXPECT_EQ(m_trace->Matching("not in this build"), std::vector<std::string>{});
}

// An Enter held on the paver's run screen opens the menu with "Bench" to run: the bench comes up
// at once (here its box that the positioning cannot bench yet, or the dialog itself), and the
// menu closes by itself once it is done.
TEST_F(ConfigMenuScreensTest, AnEnterHeldOnThePaverRunsTheBenchAndTheMenuClosesAfterIt) {
  ASSERT_TRUE(Start(false));
  ASSERT_EQ(GetPavingKeys().MachineType.GetValue(), ePaver);
  const HWND frame = m_pApp->GetMainFrame()->m_hWnd;
  std::string opened;
  CModalScript script(
      {{"the menu opened", [] { return ::setup::CConfigMenuDialog::GetOpenMenu() != nullptr; },
        [&] {
          m_menuWindow = ::setup::CConfigMenuDialog::GetOpenMenu()->GetDialogSheet().m_hWnd;
          ::PostMessage(frame, WM_KEYUP, VK_RETURN, 0xC0000001);  // one menu only
        }},
       {"the bench in front of the menu", [this] { return InFront() != nullptr; },
        [&] {
          opened = OpenedWindow(InFront());
          CloseFront();
        }},
       {"the menu closed by itself", [] { return ::setup::CConfigMenuDialog::GetOpenMenu() == nullptr; }, nullptr}},
      std::chrono::seconds(30));
  ::PostMessage(frame, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(PumpUntil([&] { return script.IsDone() || !script.GetStuckStep().empty(); }, 120000));
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_EQ(::setup::CConfigMenuDialog::GetOpenMenu(), nullptr);
  EXPECT_TRUE(opened == "Benching Error" || opened == R"(dialog 4060 "Bench ZWJ")") << opened;
}

INSTANTIATE_TEST_SUITE_P(Modes, ConfigMenuScreensModeTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Manager" : "Operator";
                         });

}  // namespace
}  // namespace kavren
