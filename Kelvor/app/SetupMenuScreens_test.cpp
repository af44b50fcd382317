// The set-up menu as the running program shows it: the whole program in training mode on the
// simulated dozer, on the small control box, with its operator options list answering for the
// run screen, and the menu opened from the run screen with a lone Alt, its three pages held
// against pictures that were looked at, in operator and in manager mode.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/NeighbourServices.h"
#include "Kelvor/app/SharedQueries.h"
#include "Kelvor/app/testing/AnsweredDeviceBoxes.h"
#include "Kelvor/app/testing/AppTestEnvironment.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/RunScreenSteps.h"
#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SystemType.h"
#include "Kelvor/wizard/ConfigMenuDialog.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "Kelvor/wizard/testing/ConfigMenuResources.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/DisplayManager.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/FrontWindow.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"

namespace {

class CSetupMenuScreensApp final : public CKelvorApp {
 protected:
  void EndProcess(UINT) override {}
  int ShowMessageBox(const std::string&, const std::string&, const std::string&) override { return IDOK; }
};

// The version line shows the program's own version, build date and operating system.
int Tolerance() { return host::GetScreen().GetWidth() * host::GetScreen().GetHeight() / 50; }

class SetupMenuScreensTest : public CRunningProgramTest<CSetupMenuScreensApp> {
 protected:
  SetupMenuScreensTest() : CRunningProgramTest(2) {}  // 480x272

  void Start() {
    ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simdozer"}));
    FocusTheMainWindow();
    ASSERT_NE(m_app->GetDisplayManager(), nullptr);
  }

  static void Key(BYTE key, bool down) {
    host::InjectKey(key, down, false);
    mainframe_testing::PumpUI();
  }
};

TEST_F(SetupMenuScreensTest, TheOperatorOptionsListAnswersForTheRunScreen) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const COperatorOptions* options = GetProgramOperatorOptions();
  ASSERT_NE(options, nullptr);
  ASSERT_TRUE(HasOperatorOptionsList());
  for (int option : {0, 54, 67, 120, 121, 122, 123, 192}) {
    EXPECT_EQ(IsOperatorOptionEnabled(option), options->IsEnabled(option)) << option;
    EXPECT_EQ(IsOperatorOptionSelected(option), options->IsSelected(option)) << option;
  }
  // A dozer has no split screen: the run screen passes over it to the next screen it shows (the
  // information screen), and the cross-section and profile screens stand on their own.
  EXPECT_FALSE(IsOperatorOptionEnabled(192));
  EXPECT_TRUE(IsOperatorOptionEnabled(122));
  for (const auto& [asked, shown] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 5}}) {
    m_app->GetDisplayManager()->SelectScreen(asked);
    EXPECT_EQ(dynamic_cast<CQM_DisplayManager&>(*m_app->GetDisplayManager()).GetCurrentScreen(), shown) << asked;
  }
}

TEST_F(SetupMenuScreensTest, ThePagesOpenedFromTheRunScreenWithALoneAlt) {
  wizard::testing::CConfigMenuResources resources;  // the program's texts, pictures and the menu's page
  ASSERT_NO_FATAL_FAILURE(Start());
  m_app->GetRegistryObject()->GetCommonApplicationRegKey()->SetULong(regid::CommonApplication::EnableDeveloperMenu,
                                                                     GetDeveloperAccessCode(), eLogNever);
  for (bool manager : {false, true}) {
    SCOPED_TRACE(manager ? "manager" : "operator");
    if (manager) m_app->EnableManagerMode();
    int pagesShown = 0;
    ui::testing::CModalScript script({{"run screen", nullptr,
                                       // Alt pressed and released alone opens the menu over the run screen; the script
                                       // goes on from inside the menu's modal loop.
                                       [] { ui::testing::CModalScript::Key(VK_MENU); }},
                                      {"menu", [] { return CConfigMenuDialog::GetOpenMenu() != nullptr; },
                                       [&] {
                                         CConfigMenuDialog* menu = CConfigMenuDialog::GetOpenMenu();
                                         const char* pages[] = {"configuration", "installation", "developer"};
                                         for (int page = 0; page < 3; ++page) {
                                           if (page > 0) menu->SoftkeyReleased(page);
                                           ui::testing::CModalScript::Paint();
                                           ui::testing::PumpThroughChain();
                                           ui::testing::CModalScript::Paint();
                                           host::testing::ExpectScreenMatchesFileWithin(
                                               std::string(QUENRIX_TESTDATA_DIR) + "/kelvor/setupmenu/runscreen/" +
                                                   (manager ? "manager_" : "operator_") + pages[page] + ".png",
                                               Tolerance());
                                           ++pagesShown;
                                         }
                                         menu->GetDialogSheet().EndDialog(IDCANCEL);
                                       }}});
    mainframe_testing::PumpUI();
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
    EXPECT_EQ(pagesShown, 3);
    EXPECT_EQ(CConfigMenuDialog::GetOpenMenu(), nullptr);
  }
  host::ResetInputState();
}

// Soft key 4 steps through the system types the receivers give, in ascending order, each shown
// by its full name (one receiver on the left is not the same as one on the right), applies the
// proposal once the key is left alone, and comes back to two receivers; the menu keeps its own
// soft keys over the run screen that the switch makes again.
TEST_F(SetupMenuScreensTest, TheSystemTypeKeyStepsThroughTheReceiversByNameAndKeepsTheMenusKeys) {
  wizard::testing::CConfigMenuResources resources;
  ASSERT_NO_FATAL_FAILURE(Start());
  // The key offers what the receivers that have answered on the bus make usable: both of them,
  // each alone and the two together.
  ASSERT_TRUE(app_testing::WaitForUsableSystemTypes(3));
  std::vector<std::string> captions;
  std::vector<int> types;
  bool menuKeysOnTop = true;
  ui::testing::CModalScript script(
      {{"run screen", nullptr, [] { ui::testing::CModalScript::Key(VK_MENU); }},
       {"menu", [] { return CConfigMenuDialog::GetOpenMenu() != nullptr; },
        [&] {
          CConfigMenuDialog* menu = CConfigMenuDialog::GetOpenMenu();
          const auto caption = [menu] { return menu->GetSoftkeyButtons()->GetButton(3)->GetCaption(); };
          captions.push_back(caption());
          for (int press = 0; press < 3; ++press) {
            ASSERT_NO_FATAL_FAILURE(app_testing::StepSystemTypeKey(*menu));
            ui::testing::CModalScript::Paint();
            ui::testing::PumpThroughChain();
            ui::testing::CModalScript::Paint();
            captions.push_back(caption());
            types.push_back(GetSystemType());
            // The window under soft key 4 belongs to the menu's panel, not to the run screen's.
            RECT key;
            ::GetWindowRect(menu->GetSoftkeyButtons()->GetButton(3)->m_hWnd, &key);
            const HWND under = ::WindowFromPoint(POINT{(key.left + key.right) / 2, (key.top + key.bottom) / 2});
            menuKeysOnTop = menuKeysOnTop && under == menu->GetSoftkeyButtons()->GetButton(3)->m_hWnd;
            if (press == 0)
              host::testing::ExpectScreenMatchesFileWithin(
                  std::string(QUENRIX_TESTDATA_DIR) + "/kelvor/setupmenu/runscreen/switched_single_left.png",
                  Tolerance());
          }
          // The "Updating" messages go once their minimum time on the program's own timers is over.
          EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil(
              [] { return CActionMessageWindow::GetPendingRemovalCount() == 0; }));
          menu->GetDialogSheet().EndDialog(IDCANCEL);
        }}});
  mainframe_testing::PumpUI();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_EQ(types, (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(captions,
            (std::vector<std::string>{"3D Dual\nGPS", "3D Single\nGPS Left", "3D Single\nGPS Right", "3D Dual\nGPS"}));
  EXPECT_TRUE(menuKeysOnTop);
  host::ResetInputState();
}

// What each item of the Configuration and Installation pages opens: the dialog template of the
// window in front (its caption in the comment), or the title of the box in front.
const std::map<std::string, std::string> kOpens = {
    {"Select Design", "dialog 32"},                    // "Select Design File"
    {"Vertical Offset", "dialog 35"},                  // titled "Vertical Offset" by the dialog
    {"Horizontal Offset", "dialog 34"},                // "Horizontal Offset"
    {"GPS Accuracy", "dialog 1096"},                   // "GPS"
    {"Blade Wear", "dialog 50"},                       // "Blade Wear"
    {"Guidance Method", "dialog 1068"},                // "Vertical Guidance Setup"
    {"Increment Switch Adjustment", "dialog 60"},      // "Increment Switch Adjustment"
    {"Lightbar Scales", "dialog 38"},                  // "Lightbar Scales"
    {"Display and Lightbar Brightness", "dialog 48"},  // "Display and Lightbar Brightness"
    {"Map Recording", "dialog 1060"},                  // "Map Recording"
    {"Avoidance Zone", "dialog 75"},                   // "Avoidance Zone"
    {"Beeper", "dialog 20559"},                        // "Beeper Options"
    {"Plan View", "dialog 20272"},                     // "Plan View"
    {"Text Items", "dialog 20635"},                    // "Text Items"
    {"Save Settings", "dialog 1058"},                  // "Save Settings"
    {"Restore Settings", "dialog 1037"},               // "Restore Settings"
    {"Diagnostics", "dialog 20062"},                   // "Diagnostics"
    {"Machine Settings", "dialog 1091"},               // "Machine Settings"
    {"Units", "dialog 20676"},                         // "Units"
    {"Machine Dimensions", "dialog 1008"},             // "Machine Dimensions"
    {"Machine Radio Configuration", "dialog 1098"},    // "Machine Radio Configuration"
    {"GPS Receiver Configuration", "dialog 54"},       // "GPS Receiver Configuration"
    {"Select Radio Band", "dialog 4371"},              // "Select Radio Band"
    {"Production Reporting", "dialog 1057"},           // "Production Reporting"
    {"Upgrade Firmware", "dialog 20344"},              // "Upgrade Firmware"
    {"Select Language", "dialog 20194"},               // "Select Language"
    {"Operator Configuration", "dialog 1034"},         // "Operator Configuration"
};

// What is in front after a menu item ran: "dialog <template>" for a dialog, the box's title for a
// box, "(nothing)" when nothing opened.
std::string OpenedWindow(HWND front) {
  if (!front) return "(nothing)";
  const UINT dialog = ui::testing::FrontDialogId();
  return dialog ? "dialog " + std::to_string(dialog) : ui::testing::FrontTitle();
}

// Every item of the Configuration and Installation pages, in operator and in manager mode, opens
// the window its text names, and none logs that its screen is not in this build.
TEST_F(SetupMenuScreensTest, EveryItemOpensTheScreenItNames) {
  wizard::testing::CConfigMenuResources resources;
  ASSERT_NO_FATAL_FAILURE(Start());
  for (bool manager : {false, true}) {
    SCOPED_TRACE(manager ? "manager" : "operator");
    if (manager) m_app->EnableManagerMode();
    // The items as the menu lists them.
    std::vector<SConfigMenuItem> items;
    ui::testing::CModalScript listing({{"run screen", nullptr, [] { ui::testing::CModalScript::Key(VK_MENU); }},
                                       {"menu", [] { return CConfigMenuDialog::GetOpenMenu() != nullptr; },
                                        [&] {
                                          CConfigMenuDialog* menu = CConfigMenuDialog::GetOpenMenu();
                                          for (int page = 0; page < 2; ++page) {
                                            menu->SoftkeyReleased(page);
                                            for (const SConfigMenuItem& item : menu->GetShownItems())
                                              items.push_back(item);
                                          }
                                          menu->GetDialogSheet().EndDialog(IDCANCEL);
                                        }}});
    mainframe_testing::PumpUI();
    ASSERT_TRUE(listing.IsDone()) << listing.GetStuckStep();
    ASSERT_FALSE(items.empty());

    CTraceCapture log;
    std::vector<std::pair<std::string, std::string>> opened;  // item text, title in front
    HWND menuWindow = nullptr;
    bool returned = false;
    int escapes = 0;
    const auto inFront = [&menuWindow] {
      const HWND front = ui::testing::CModalScript::Front();
      return front && front != menuWindow && ::IsWindowVisible(front) ? front : nullptr;
    };
    std::vector<ui::testing::CScriptStep> steps = {
        {"run screen", nullptr, [] { ui::testing::CModalScript::Key(VK_MENU); }},
        {"menu", [] { return CConfigMenuDialog::GetOpenMenu() != nullptr; },
         [&] { menuWindow = CConfigMenuDialog::GetOpenMenu()->GetDialogSheet().m_hWnd; }}};
    for (const SConfigMenuItem& item : items) {
      steps.push_back({"menu before " + item.m_strText,
                       [&] {
                         // Whatever the last item left open (a question after Esc) is closed first.
                         if (::GetActiveWindow() == menuWindow) return true;
                         if (inFront() && ++escapes < 20) ui::testing::CloseFront();
                         return false;
                       },
                       [&, item] {
                         returned = false;
                         CConfigMenuDialog::GetOpenMenu()->ExecuteDialog(static_cast<int>(item.m_dwCommand));
                         returned = true;
                       }});
      steps.push_back({item.m_strText + " opened", [&] { return returned || inFront() != nullptr; },
                       [&, item] {
                         const HWND front = inFront();
                         opened.emplace_back(item.m_strText, OpenedWindow(front));
                         escapes = 0;
                         if (front) ui::testing::CloseFront();
                       }});
    }
    steps.push_back({"menu at the end",
                     [&] {
                       if (::GetActiveWindow() == menuWindow) return true;
                       if (inFront() && ++escapes < 20) ui::testing::CloseFront();
                       return false;
                     },
                     [] { CConfigMenuDialog::GetOpenMenu()->GetDialogSheet().EndDialog(IDCANCEL); }});
    ui::testing::CModalScript script(std::move(steps), std::chrono::seconds(20));
    mainframe_testing::PumpUI();
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
    for (const auto& [text, title] : opened) {
      const auto expected = kOpens.find(text);
      EXPECT_TRUE(expected != kOpens.end() && expected->second == title)
          << "\"" << text << "\" opened \"" << title << "\"";
    }
    EXPECT_EQ(opened.size(), items.size());
    EXPECT_EQ(log.Matching("not in this build"), std::vector<std::string>{});
  }
  host::ResetInputState();
}

}  // namespace
