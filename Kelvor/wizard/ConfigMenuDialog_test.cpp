#include "Kelvor/wizard/ConfigMenuDialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/wizard/MenuExecutables.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "Kelvor/wizard/testing/ConfigMenuResources.h"
#include "Kelvor/wizard/testing/RecordingMenuServices.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/file/Path.h"
#include "host/file/SystemRoot.h"
#include "host/testing/Eventually.h"
#include "host/testing/ScreenReference.h"
#include "host/testing/TemporaryFolder.h"

// Items in failure messages.
[[maybe_unused]] static void PrintTo(const SConfigMenuItem& item, std::ostream* out) {
  *out << "{\"" << item.m_strText << "\", " << item.m_dwCommand << ", " << item.m_bTicked << "}";
}

namespace {

using ui::testing::CInsideModalLoop;
using ui::testing::PumpThroughChain;
using wizard::testing::CRecordingMenuServices;
using CRASEvent = CSimpleMessage<ERASManagerEvent, unsigned int>;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

// The bus delivers on its own thread: pumps until the menu has what it was sent (real time, at
// most five seconds).
bool PumpUntil(const std::function<bool()>& done) {
  return done() || host::testing::Eventually(
                       [&] {
                         PumpThroughChain();
                         return done();
                       },
                       5000);
}

// Queues the message to its subscribers at once, on this thread.
template <class T>
void Send(T payload) {
  (new CMessage<T>(std::make_shared<T>(payload)))->PublishSynchronous();
}

// A grader on a fresh hive, the menu's resources, and the menu programs' folders below a
// temporary system root.
class ConfigMenuDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previousRoot = host::GetSystemRoot();
    host::SetSystemRoot(m_root.Path());
    m_previousRootFolder = GetRootFolder();
    SetRootFolder("\\Kelvor");
    std::filesystem::create_directories(host::MapPath(GetRootFolder()));
    std::filesystem::create_directories(host::MapPath(GetDiskFolder()));
    // A 2D grader without a lightbar.
    m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 0);
    m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::Lightbar, 0);
    m_options.ApplyStoredForm({});
  }
  void TearDown() override {
    SetRootFolder(m_previousRootFolder);
    host::SetSystemRoot(m_previousRoot);
  }
  // A menu program: a script that notes its run in a file beside it.
  std::string AddProgram(const std::string& folder, const std::string& name, mode_t mode = 0755) {
    const std::string path = host::MapPath(folder) + "/" + name;
    std::ofstream(path) << "#!/bin/sh\necho ran >> \"$0.ran\"\n";
    ::chmod(path.c_str(), mode);
    return path;
  }
  void Open(CConfigMenuDialog& menu, const std::function<void()>& step) {
    CInsideModalLoop inside([&] {
      PumpThroughChain();
      step();
      if (menu.GetDialogSheet().m_hWnd) menu.GetDialogSheet().EndDialog(IDCANCEL);
    });
    m_nResult = menu.DoModal();
    EXPECT_TRUE(inside.HasRun());
  }
  static SOperatorOptionsMachine Grader() {
    SOperatorOptionsMachine machine;
    machine.m_nMachineType = 24;
    machine.m_nControlBoxType = 2;
    return machine;
  }
  std::vector<DWORD> Shown(const CConfigMenuDialog& menu) {
    std::vector<DWORD> commands;
    for (const SConfigMenuItem& item : menu.GetShownItems()) commands.push_back(item.m_dwCommand);
    return commands;
  }

  host::testing::CTemporaryFolder m_root;
  std::string m_previousRoot, m_previousRootFolder;
  CMachineTestRegistry m_registry{24};
  ui::testing::CToolkitScreen m_screen{2};
  wizard::testing::CConfigMenuResources m_resources;
  CRecordingMenuServices m_services;
  COperatorOptions m_options{Grader()};
  INT_PTR m_nResult = 0;
};

TEST_F(ConfigMenuDialogTest, ASecondMenuReturnsCancelAtOnceAndAnInitialCommandRunsAndCloses) {
  CConfigMenuDialog menu(nullptr, m_services, &m_options);
  INT_PTR second = 0;
  Open(menu, [&] {
    EXPECT_EQ(CConfigMenuDialog::GetOpenMenu(), &menu);
    CConfigMenuDialog other(nullptr, m_services, &m_options);
    second = other.DoModal();
    // The grader's default system type is a 3D one: "Guidance Method" rather than the sensor choice.
    EXPECT_EQ(Shown(menu), (std::vector<DWORD>{20288, 237, 1917, 2073, 20569, 1431, 20070}));
    EXPECT_EQ(menu.GetPage(), CConfigMenuDialog::eConfigurationPage);
  });
  EXPECT_EQ(second, IDCANCEL);
  EXPECT_EQ(CConfigMenuDialog::GetOpenMenu(), nullptr);

  CConfigMenuDialog shortcut(nullptr, m_services, &m_options);
  shortcut.SetInitialCommand(20070);
  CInsideModalLoop guard([&] {
    PumpThroughChain();  // the command, which ends the menu
    if (m_services.m_calls.empty() && shortcut.GetDialogSheet().m_hWnd) shortcut.GetDialogSheet().EndDialog(IDCANCEL);
  });
  EXPECT_EQ(shortcut.DoModal(), IDOK);
  EXPECT_EQ(m_services.m_calls, std::vector<std::string>{"RunDialog CDiagnosticsDialog 0"});
}

TEST_F(ConfigMenuDialogTest, EventsWhileOpen) {
  CPublishedMessages<CUIEvent> uiEvents;
  {
    CConfigMenuDialog menu(nullptr, m_services, &m_options);
    Open(menu, [&] {
      // 77: a command run inside the open menu, which stays open.
      Send(CUIEvent{static_cast<ESimpleUIEvent>(77), 20070});
      EXPECT_TRUE(PumpUntil([&] { return !m_services.m_calls.empty(); }));
      EXPECT_EQ(m_services.m_calls, std::vector<std::string>{"RunDialog CDiagnosticsDialog 0"});
      EXPECT_NE(menu.GetDialogSheet().m_hWnd, nullptr);
      // A storage card event rebuilds the Configuration page: a new menu program is listed.
      AddProgram(GetRootFolder(), "Survey.mnu.exe");
      Send(CRemovableStorageDeviceEvent(2));
      EXPECT_TRUE(PumpUntil([&] { return menu.GetShownItems().size() > 7; }));
      EXPECT_EQ(menu.GetShownItems()[menu.GetShownItems().size() - 2],
                (SConfigMenuItem{"Survey", kMenuExecutableCommand, true}));
      // The system type changed elsewhere: Esc tells the main window.
      Send(CSimpleMessage<EConfigurationChange, unsigned int>{static_cast<EConfigurationChange>(1), 0});
      PumpThroughChain();
      menu.OnCancel();
    });
  }
  EXPECT_EQ(m_nResult, IDCANCEL);
  bool sixteen = false;
  for (size_t n = 1; n <= uiEvents.Count(); ++n) sixteen |= uiEvents.WaitFor(n)->GetEvent() == 16;
  EXPECT_TRUE(sixteen);
  // Opening and closing were announced (78 with 1, then 0).
  ASSERT_GE(uiEvents.Count(), 2u);
  EXPECT_EQ(static_cast<int>(uiEvents.WaitFor(uiEvents.Count())->GetEvent()), 78);
  EXPECT_EQ(uiEvents.WaitFor(uiEvents.Count())->GetParam(), 0u);
}

// Alt+F7 and Alt+F8 (the brightness keys) store the display's backlight level, taking the key;
// the pages' titles name the page.
TEST_F(ConfigMenuDialogTest, TheBrightnessKeysStoreTheBacklightAndTheTitleNamesThePage) {
  m_services.m_bDeveloperMenu = true;
  CConfigMenuDialog menu(nullptr, m_services, &m_options);
  Open(menu, [&] {
    const HWND sheet = menu.GetDialogSheet().m_hWnd;
    char title[128] = {};
    ::GetWindowText(sheet, title, sizeof title);
    EXPECT_STREQ(title, "Setup Menu - Configuration");
    menu.SoftkeyReleased(1);
    ::GetWindowText(sheet, title, sizeof title);
    EXPECT_STREQ(title, "Setup Menu - Installation");
    menu.SoftkeyReleased(2);
    ::GetWindowText(sheet, title, sizeof title);
    EXPECT_STREQ(title, "Developer and Tester Menu");
    for (const BYTE level : {BYTE{3}, BYTE{7}}) {
      SetBacklightLevel(level);
      MSG key{};
      key.hwnd = sheet;
      key.message = WM_SYSKEYDOWN;
      key.wParam = level == 3 ? VK_F7 : VK_F8;
      EXPECT_TRUE(menu.PreTranslateMessage(&key));
      EXPECT_EQ(ReadByte(ESection::eCommonApplication, regid::CommonApplication::DisplayIntensity), level);
    }
  });
}

TEST_F(ConfigMenuDialogTest, PagesFromTheSoftKeys) {
  m_services.m_bDeveloperMenu = true;
  m_options.SetManagerMode(true);
  CConfigMenuDialog menu(nullptr, m_services, &m_options);
  Open(menu, [&] {
    menu.SoftkeyReleased(1);
    EXPECT_EQ(menu.GetPage(), CConfigMenuDialog::eInstallationPage);
    EXPECT_EQ(Shown(menu), (std::vector<DWORD>{20226, 20306, 5310, 20333, 20198, 1217}));
    menu.SoftkeyReleased(2);
    EXPECT_EQ(menu.GetPage(), CConfigMenuDialog::eDeveloperPage);
    EXPECT_EQ(Shown(menu).front(), 5u);
    menu.SoftkeyReleased(0);
    EXPECT_EQ(menu.GetPage(), CConfigMenuDialog::eConfigurationPage);
  });
}

TEST_F(ConfigMenuDialogTest, MenuProgramsFromBothFoldersOnceEach) {
  AddProgram(GetRootFolder(), "abc.mnu.exe");
  AddProgram(GetRootFolder(), ".mnu.exe");
  AddProgram(GetDiskFolder(), "ABC.mnu.exe");  // the root folder's one wins
  AddProgram(GetDiskFolder(), "tool.MNU.EXE");
  const SMenuExecutables found = FindMenuExecutables(GetRootFolder(), GetDiskFolder());
  ASSERT_EQ(found.m_paths.size(), 3u);
  EXPECT_EQ(found.m_paths[0], GetRootFolder() + "\\.mnu.exe");
  EXPECT_EQ(found.m_texts, (std::vector<std::string>{"", "abc", "tool"}));
  EXPECT_EQ(found.m_paths[1], GetRootFolder() + "\\abc.mnu.exe");
  EXPECT_EQ(found.m_paths[2], GetDiskFolder() + "\\tool.MNU.EXE");
}

TEST_F(ConfigMenuDialogTest, OnlyTrustedMenuProgramsRun) {
  const std::string good = AddProgram(GetRootFolder(), "good.mnu.exe");
  AddProgram(GetRootFolder(), "open.mnu.exe", 0777);
  std::filesystem::create_symlink(good, host::MapPath(GetRootFolder()) + "/link.mnu.exe");
  EXPECT_EQ(CheckMenuExecutable(GetRootFolder() + "\\good.mnu.exe"), "");
  EXPECT_EQ(CheckMenuExecutable(GetRootFolder() + "\\open.mnu.exe"), "others may write it");
  EXPECT_EQ(CheckMenuExecutable(GetRootFolder() + "\\link.mnu.exe"), "it is a symbolic link");
  EXPECT_FALSE(LaunchMenuExecutable(GetRootFolder() + "\\open.mnu.exe"));
  EXPECT_TRUE(m_registry.Log().Contains("Failed to launch file \"" + GetRootFolder() + "\\open.mnu.exe\" (error:5)"));
  EXPECT_FALSE(std::filesystem::exists(host::MapPath(GetRootFolder()) + "/open.mnu.exe.ran"));
  EXPECT_TRUE(LaunchMenuExecutable(GetRootFolder() + "\\good.mnu.exe"));
  EXPECT_TRUE(std::filesystem::exists(good + ".ran"));
}

TEST_F(ConfigMenuDialogTest, AMenuProgramWaitsForTheLinkOnlyWhenTheDialUpManagerRuns) {
  const std::string program = AddProgram(GetRootFolder(), "tool.mnu.exe");
  m_registry.Set(ESection::eMachineApplication, regid::MachineApplication::WirelessCommsEnabled, true);
  m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::WirelessCommsRadioType, 2);
  for (bool manager : {false, true}) {
    SCOPED_TRACE(manager);
    std::filesystem::remove(program + ".ran");
    m_services.m_calls.clear();
    m_services.m_bDialUpManager = manager;
    CPublishedMessages<CRASEvent> link;
    CConfigMenuDialog menu(nullptr, m_services, &m_options);
    Open(menu, [&] {
      menu.StartMenuExecutable(GetRootFolder() + "\\tool.mnu.exe");
      if (manager) {
        EXPECT_TRUE(menu.HasPendingExecutable());
        EXPECT_FALSE(std::filesystem::exists(program + ".ran"));
        ASSERT_NE(link.WaitFor(1), nullptr);
        EXPECT_EQ(static_cast<int>(link.WaitFor(1)->GetEvent()), 1);  // stop request
        Send(CRASEvent{static_cast<ERASManagerEvent>(3), 0});         // disconnected
        EXPECT_TRUE(PumpUntil([&] { return !menu.HasPendingExecutable(); }));
      }
      EXPECT_FALSE(menu.HasPendingExecutable());
      EXPECT_TRUE(std::filesystem::exists(program + ".ran"));
    });
    EXPECT_EQ(m_services.m_calls,
              (std::vector<std::string>{"PutControlsToManual", "BeginReconfiguration 0", "ReleaseCANPort",
                                        "ReloadMachineConfiguration", "RecreateThreadedModules"}));
    // The start request goes out again after the run.
    bool restarted = false;
    for (size_t n = 1; n <= link.Count(); ++n) restarted |= static_cast<int>(link.WaitFor(n)->GetEvent()) == 0;
    EXPECT_TRUE(restarted);
  }
}

}  // namespace

namespace {

// The three pages on the headless screen of control box type 2, in manager mode (with the marks
// that tell what operators get) and in operator mode (the default options).
TEST_F(ConfigMenuDialogTest, ThePagesOnTheScreen) {
  m_services.m_bDeveloperMenu = true;
  for (bool manager : {true, false}) {
    m_options.SetManagerMode(manager);
    m_services.m_bManagerMode = manager;
    CConfigMenuDialog menu(nullptr, m_services, &m_options);
    Open(menu, [&] {
      const char* pages[] = {"configuration", "installation", "developer"};
      for (int page = 0; page < 3; ++page) {
        if (page > 0) menu.SoftkeyReleased(page);
        ui::testing::CModalScript::Paint();
        PumpThroughChain();
        ui::testing::CModalScript::Paint();
        host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/kelvor/setupmenu/" +
                                               (manager ? "manager_" : "operator_") + pages[page] + ".png");
      }
    });
  }
}

}  // namespace
