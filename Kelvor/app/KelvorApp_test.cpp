#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/KelvorBeeper.h"
#include "Kelvor/runscreen/testing/RunScreenStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <thread>

#include "Kelvor/app/AppDependencies.h"
#include "Kelvor/app/KelvorMainFrameHost.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/ProductIdentity.h"
#include "Kelvor/app/RunScreenComposition.h"
#include "Kelvor/app/SharedQueries.h"
#include "Kelvor/app/testing/AnsweredDeviceBoxes.h"
#include "Kelvor/app/testing/AppTestEnvironment.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/TrackedReplies.h"
#include "Kelvor/dialogs/sensors/ElectricMastDialog.h"
#include "Kelvor/dialogs/sensors/GPSDialog.h"
#include "Kelvor/dialogs/sensors/QYJDialog.h"
#include "Kelvor/dialogs/sensors/TamsoDialog.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/MachineRegistryFacts.h"
#include "Kelvor/machine/PartialSettingsReader.h"
#include "Kelvor/machine/SystemType.h"
#include "Kelvor/office/DiagnosticsFile.h"
#include "Kelvor/position/LaserAugmentationCalculator.h"
#include "Kelvor/runscreen/DisplayManager.h"
#include "Kelvor/runscreen/RunScreenSoftkeyButton.h"
#include "Kelvor/training/TrainingSettings.h"
#include "Kelvor/views/SectionView.h"
#include "Kelvor/wizard/ConfigMenuDialog.h"
#include "NavigationEngineLib/engines/PlaneDesign.h"
#include "NavigationEngineLib/engines/YVQDesignFile.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "NavigationEngineLib/linework/LWKReaderThread.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/file/TreeFile.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/testing/FlagTimeout.h"
#include "SharedLib/testing/FontTableCheck.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/WindowManager.h"
#include "SharedLib/ui/dialogs/DerivativeGainDialog.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "ShellLib/LatestMessageStore.h"
#include "ShellLib/MainFrameRemoteRequests.h"
#include "ShellLib/MessageBoxDetails.h"
#include "devices/handlers/LiftSensorServices.h"
#include "devices/iomanager/IOManager.h"
#include "gnc/valvecal/GenericValveCal.h"
#include "host/file/FileSystem.h"
#include "host/file/Path.h"
#include "host/file/testing/TempRoot.h"
#include "host/gdi/Screen.h"
#include "host/kernel/Event.h"
#include "host/kernel/Wait.h"
#include "host/mfc/String.h"
#include "host/presenter/LightbarLeds.h"
#include "host/resources/ResourceModule.h"
#include "host/testing/Eventually.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"
#include "host/user/WinUser.h"
#include "settings/KeyID.h"
#include "settings/RegistryHelpers.h"
#include "settings/SettingsMessageBox.h"
#include "settings/access/ConfigurationFile.h"
#include "settings/dialog/ToolkitChangeSet.h"
#include "settings/registry/RegistryHooks.h"
#include "settings/schema/ExcavatorDimensions.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/ProgramFacts.h"
#include "settings/testing/SettingsTestSupport.h"
#include "settings/upgrade/RegistryUpgrader.h"

namespace {

// A module that does nothing but wait to be told to stop; named after the row it stands for.
class CStandInModule : public CThreadedModule {
 public:
  CStandInModule(HANDLE startEvent, std::string name) : CThreadedModule(startEvent), m_strName(std::move(name)) {}
  ~CStandInModule() override { EndThreadBeforeDestruction(); }
  std::string GetThreadName() const override { return m_strName; }
  DWORD GetThreadNumber() const override { return 99; }
  void ThreadBody() override {
    while (!IsStopRequested()) WaitAndProcessMessages(20);
  }

 private:
  std::string m_strName;
};

// The application with its process exit, message boxes, module construction and configuration
// changes recorded instead of carried out.
class CTestApp : public CKelvorApp {
 public:
  using Factory = std::function<std::optional<std::shared_ptr<CThreadedModule>>(const SThreadedModuleRow&)>;

  std::vector<std::string> m_steps;
  std::vector<UINT> m_exits;
  std::vector<std::string> m_boxTexts;
  std::vector<int> m_boxPatterns;  // the pattern sounding as each box appeared
  std::deque<int> m_answers;  // OK unless told otherwise
  std::vector<int> m_published;
  std::string m_branch = kReleaseBranch;
  Factory m_factory;  // null: every row gets a stand-in module
  std::function<void(const std::string& step)> m_stepAction;  // run as each step begins
  bool m_bRealModules = false;

 protected:
  void OnStartupStep(const char* step) override {
    m_steps.push_back(step);
    if (m_stepAction) m_stepAction(step);
  }
  void EndProcess(UINT exitCode) override { m_exits.push_back(exitCode); }
  int ShowMessageBox(const std::string&, const std::string& text, const std::string&) override {
    m_boxTexts.push_back(text);
    m_boxPatterns.push_back(GetBeeper()->GetCurrentPattern());
    if (m_answers.empty()) return IDOK;
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
  }
  std::optional<std::shared_ptr<CThreadedModule>> CreateModule(const SThreadedModuleRow& row,
                                                               const SModuleArguments& arguments) override {
    if (m_bRealModules) return CKelvorApp::CreateModule(row, arguments);
    if (m_factory) return m_factory(row);
    return std::make_shared<CStandInModule>(GetModuleLists().GetStartEvent(), row.m_pszClass);
  }
  void PublishConfigurationChange(int change, unsigned int) override { m_published.push_back(change); }
  void PublishDeviceConfigurationChange(int, unsigned int) override {}
  std::string GetBuildBranch() const override { return m_branch; }
  bool HasOperatorDisplay() const override { return true; }

 public:
  void StorageEvent(LONG code) { PublishRemovableStorageEvent(code); }
};

std::vector<std::string> ModuleNames(CKelvorApp& app, int kind) {
  std::vector<std::string> names;
  for (const auto& module : app.GetModuleLists().GetModules(kind)) names.push_back(module->GetThreadName());
  return names;
}

std::vector<std::string> RowNames(const SThreadedModuleRow* rows, size_t count,
                                  const std::function<bool(EModuleGate)>& wanted) {
  std::vector<std::string> names;
  for (size_t i = 0; i < count; ++i)
    if (wanted(rows[i].m_gate)) names.push_back(rows[i].m_pszClass);
  return names;
}

bool HasLine(const CTraceCapture& trace, const std::string& text) { return trace.Contains(text); }

class KelvorAppTest : public CAppTestEnvironment<CTestApp> {
 public:
  BOOL Start(std::vector<std::string> arguments = {"-nosplash"}) {
    m_app->SetArguments(std::move(arguments));
    return m_app->DoInitInstance();
  }

};

// ---- Start-up sequence -----------------------------------------------------------------------

TEST_F(KelvorAppTest, TheSplashScreenShowsTheBrandsPictureAndIsDeletedOnceFinished) {
  // No picture in the brand folder: one line, and a displayer that has finished at once.
  const int brand = GetBrandCode();
  SetBrandCode(1);
  const BOOL started = Start({});
  SetBrandCode(brand);
  EXPECT_TRUE(started);
  ASSERT_NE(m_app->GetSplashScreen(), nullptr);
  EXPECT_TRUE(m_app->GetSplashScreen()->IsFinished());
  EXPECT_TRUE(HasLine(*m_trace, "CSplashscreenDisplayer: Can't find expected splashscreen file "));
  m_app->DeleteSplashScreenWhenFinished();
  EXPECT_EQ(m_app->GetSplashScreen(), nullptr);
}

TEST_F(KelvorAppTest, NoSplashShowsNone) {
  EXPECT_TRUE(Start({"-nosplash"}));
  EXPECT_EQ(m_app->GetSplashScreen(), nullptr);
  EXPECT_FALSE(HasLine(*m_trace, "CSplashscreenDisplayer"));
}

TEST_F(KelvorAppTest, StartUpRunsEveryStepInOrderUpToTheMessageLoop) {
  EXPECT_TRUE(Start());

  const std::vector<std::string> expected = {"CreateLatestMessageStore",
                                             "Subscribe",
                                             "StartVirtualClock",
                                             "StartTimeoutThread",
                                             "ParseCommandLine",
                                             "BuildSoftwareVersion",
                                             "ChooseDataFolder",
                                             "StartProgramLog",
                                             "LogUIThread",
                                             "WSAStartup",
                                             "CheckControlBoxFirmware",
                                             "CheckDisplayFirmware",
                                             "RegisterShutdownManager",
                                             "CreateFolders",
                                             "SelectProgram",
                                             "FileSystemTidier",
                                             "InitialiseRegistryVersions",
                                             "ChooseRegistryKey",
                                             "LoadLanguageResources",
                                             "SetManagerMode",
                                             "PublishLogHeaders",
                                             "PublishBrand",
                                             "ShowSplash",
                                             "KeypadSurround",
                                             "MemoryEstimate",
                                             "CheckShutdownRequested",
                                             "KeepRegistryKeysOpen",
                                             "InitialiseRegistry",
                                             "RegisterPositionStatusServices",
                                             "LogMachineName",
                                             "DisplayBrightness",
                                             "DebugLogging",
                                             "InitialiseBeeper",
                                             "LogRegistryValues",
                                             "DemonstrationMode",
                                             "LogSettingsAndDesign",
                                             "CloseAllRegistryKeys",
                                             "ElapsedTime",
                                             "WriteLanguageResource",
                                             "ResourceSubstitutions",
                                             "CreateMainWindow",
                                             "CreatePersistentThreadedModules",
                                             "CreateThreadedModules",
                                             "CreateInformationWindows",
                                             "ShowStartScreen",
                                             "BuildBranchWarning",
                                             "ReportSettingsState",
                                             "StartAllThreads",
                                             "CheckMachineName",
                                             "FinishMainWindow",
                                             "ShutdownIfAsked",
                                             "ExitAfterShutdown"};
  EXPECT_EQ(m_app->m_steps, expected);
  EXPECT_TRUE(m_app->m_exits.empty());
  EXPECT_TRUE(HasLine(*m_trace, "***** Program started "));
  EXPECT_TRUE(HasLine(*m_trace, "Registry: *** All registry values follow ***"));
  EXPECT_TRUE(HasLine(*m_trace, "Registry: ***   End of registry values   ***"));
  // A release build on an empty store: the settings report, then the unnamed machine, and no
  // untested-build warning.
  EXPECT_EQ(m_app->m_boxTexts,
            (std::vector<std::string>{"Reverting to factory default settings.", "The machine name has not been set."}));
  // The data folder and the internal disk's folders exist below the default "\Kelvor".
  EXPECT_EQ(GetFileAttributes("\\Kelvor\\_Disk\\Persist") & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(KelvorAppTest, MissingDataFolderIsCreatedWithItsParentsBeforeTheLogStarts) {
  EXPECT_TRUE(Start({"-nosplash", "-datadir=\\Trial\\Site A"}));
  EXPECT_EQ(GetFileAttributes("\\Trial\\Site A\\_Disk") & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(KelvorAppTest, StartUpDeletesTheTemporariesThatKilledSafeWritesStrandedInTheDataFolder) {
  // As a kill between the write of a temporary and its rename leaves them: full size, hidden.
  const std::string stranded = ".status.txt.0123456789abcdef._tmp_";
  for (const std::string folder : {"\\Kelvor\\", "\\Kelvor\\_Disk\\"}) {
    std::filesystem::create_directories(host::MapPath(folder));
    std::ofstream(host::MapPath(folder + stranded)) << std::string(100000, 's');
  }
  std::ofstream(host::MapPath("\\Kelvor\\status.txt")) << "kept";
  EXPECT_TRUE(Start());
  EXPECT_EQ(GetFileAttributes(("\\Kelvor\\" + stranded).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributes(("\\Kelvor\\_Disk\\" + stranded).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributes("\\Kelvor\\status.txt"), INVALID_FILE_ATTRIBUTES);
}

// A second copy on a system root where one runs (the lock is held, as the first copy holds it)
// says so on the screen and in the log and ends before it writes anything there.
TEST_F(KelvorAppTest, ASecondCopyOnTheSameDataRootEndsWithoutTouchingIt) {
  host::CInstanceLock firstCopy;
  ASSERT_TRUE(firstCopy.Acquire("Kelvor"));
  EXPECT_FALSE(Start());
  EXPECT_EQ(m_app->m_steps.back(), "ChooseDataFolder");
  EXPECT_EQ(m_app->m_exits, std::vector<UINT>{eExitAlreadyRunning});
  const std::string text = "Kelvor is already running on the data root " + m_root + ".";
  EXPECT_EQ(m_app->m_boxTexts, std::vector<std::string>{text});
  EXPECT_TRUE(HasLine(*m_trace, text + " This copy ends without starting"));
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(m_root)) entries.push_back(entry.path().filename());
  EXPECT_EQ(entries, std::vector<std::string>{"Kelvor.lock"});

  // Once the first copy has gone, a copy starts.
  firstCopy.Release();
  m_app->ExitInstance();
  m_app = std::make_unique<CTestApp>();
  EXPECT_TRUE(Start());
  EXPECT_TRUE(m_app->m_exits.empty());
}

TEST_F(KelvorAppTest, AnUnknownSwitchIsNamedInTheLogWithoutABoxAndStartUpGoesOn) {
  EXPECT_TRUE(Start({"-nosplash", "-bogusswitch"}));
  EXPECT_TRUE(m_app->m_exits.empty());
  for (const std::string& text : m_app->m_boxTexts) EXPECT_EQ(text.find("switch"), std::string::npos) << text;
  EXPECT_TRUE(HasLine(*m_trace, "Unknown switches ignored: -bogusswitch"));
}

TEST_F(KelvorAppTest, UntestedBuildWarningOnlyForBuildsOfAnotherBranch) {
  EXPECT_FALSE(CKelvorApp::IsUntestedBuild(kReleaseBranch));
  EXPECT_FALSE(CKelvorApp::IsUntestedBuild(""));
  EXPECT_TRUE(CKelvorApp::IsUntestedBuild("Unknown"));
  EXPECT_TRUE(CKelvorApp::IsUntestedBuild("Branches/trunk"));

  PrepareCurrentSettings([](CRegistry& registry) {
    registry.GetMachineApplicationRegKey()->SetString(regid::MachineApplication::MachineName, "D61", eLogNever);
  });
  m_app->m_branch = "Branches/trunk";
  EXPECT_TRUE(Start());
  ASSERT_EQ(m_app->m_boxTexts.size(), 1u);
  EXPECT_NE(m_app->m_boxTexts[0].find("WARNING: Untested daily build."), std::string::npos);
}

TEST_F(KelvorAppTest, PoliteUIShowsNeitherTheBranchWarningNorTheSettingsReport) {
  m_app->m_branch = "Branches/trunk";
  EXPECT_TRUE(Start({"-nosplash", "-politeui"}));
  EXPECT_EQ(m_app->m_boxTexts, std::vector<std::string>{"The machine name has not been set."});
}

TEST_F(KelvorAppTest, MemoryEstimateRunEndsStartUpBeforeTheSettings) {
  EXPECT_FALSE(Start({"-nosplash", "-jxo", "-memtest=\\Card\\site.dxf"}));
  EXPECT_EQ(m_app->m_steps.back(), "MemoryEstimate");
  EXPECT_TRUE(m_app->m_exits.empty());
  EXPECT_EQ(m_app->GetRegistryObject(), nullptr);
  EXPECT_TRUE(m_app->GetModuleLists().GetModules(CModuleLists::kNormalModules).empty());
}

// A language package is resource data; anything else named as one is refused, and the program
// goes on with its built-in resources and records that none is in use.
TEST_F(KelvorAppTest, StartUpAndALanguageReloadMakeEveryFontOfTheTableFromTheResources) {
  // The program's own bundle as the built-in resources, as the program registers it.
  std::ifstream in(QUENRIX_PROGRAM_RESOURCES, std::ios::binary);
  const std::vector<char> bundle((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bundle.empty());
  host::RegisterBuiltInResources(bundle.data(), bundle.size());
  // The built-in resources are the process's: the later tests of this program find them empty
  // again, as they were.
  struct SEmptyAfter {
    ~SEmptyAfter() {
      const std::vector<uint8_t> empty = ui::testing::MakeResourceBundle({});
      host::RegisterBuiltInResources(empty.data(), empty.size());
    }
  } emptyAfter;
  DeleteFontSlots();
  EXPECT_TRUE(Start());
  ExpectEveryFontSlotMade();
  EXPECT_FALSE(HasLine(*m_trace, "not understood, or font creation failed"));
  // Back to the built-in resources (no language named): the fonts are made anew.
  DeleteFontSlots();
  m_app->ReloadLanguageResources();
  ExpectEveryFontSlotMade();
  // The built-in resources hold a usable specification for every font of every box's table.
  ExpectEveryFontTableReadable();
}

TEST_F(KelvorAppTest, LanguageResourceThatIsNoPackageIsRefused) {
  MakeFolder("Kelvor");
  WriteHost("Kelvor/French_Language.dll", "\x7f" "ELF not a language package");
  EXPECT_TRUE(Start({"-nosplash", "-resources=\\Kelvor\\French_Language.dll"}));
  EXPECT_TRUE(m_app->m_exits.empty());
  EXPECT_EQ(m_app->GetRegistryObject()->GetCommonApplicationRegKey()->GetString(
                regid::CommonApplication::LanguageResource),
            "");
  EXPECT_EQ(host::GetCurrentResourceModule(), host::GetBuiltInResources());
}

// Each failing step logs its operation with its exit code and ends start-up there.
TEST_F(KelvorAppTest, FailedStepsEndWithTheirExitCodeAndLogLine) {
  struct Case {
    const char* name;
    UINT code;
    const char* line;
    const char* lastStep;
    std::function<void(KelvorAppTest&, CTestApp&)> arrange;
    std::vector<std::string> arguments;
  };
  const auto failRow = [](const char* failing) {
    return [failing](const SThreadedModuleRow& row) -> std::optional<std::shared_ptr<CThreadedModule>> {
      if (std::string(row.m_pszClass) == failing) return std::shared_ptr<CThreadedModule>();
      return std::nullopt;
    };
  };
  const std::vector<Case> cases = {
      {"shutdown requested during start-up", 4, "m_bShutdownRequested - ExitProcess(4) ", "CheckShutdownRequested",
       [](KelvorAppTest&, CTestApp& app) { app.StartShutdown(false); }, {"-nosplash"}},
      {"settings of a newer release, operator answers OK", 5, "InitialiseRegistry() failed - ExitProcess(5) ",
       "InitialiseRegistry", [](KelvorAppTest&, CTestApp&) { SetStoredVersion(CurrentRegistryVersion + 1); },
       {"-nosplash"}},
      {"registry file that cannot be imported", 5, "Failed to restore registry settings from \"\\Card\\x.txt\"",
       "InitialiseRegistry", [](KelvorAppTest&, CTestApp&) {}, {"-nosplash", "-regfile=\\Card\\x.txt"}},
      {"persistent module fails", 8, "CreatePersistentThreadedModules() failed - ExitProcess(8) ",
       "CreatePersistentThreadedModules",
       [&](KelvorAppTest&, CTestApp& app) { app.m_factory = failRow("CIOManager"); }, {"-nosplash"}},
      {"normal module fails", 9, "CreateThreadedModules() failed - ExitProcess(9) ", "CreateThreadedModules",
       [&](KelvorAppTest&, CTestApp& app) { app.m_factory = failRow("CThreadedWorker"); }, {"-nosplash"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.arrange(*this, *m_app);
    EXPECT_FALSE(Start(c.arguments));
    EXPECT_EQ(m_app->m_exits, std::vector<UINT>{c.code});
    EXPECT_TRUE(HasLine(*m_trace, c.line));
    EXPECT_TRUE(HasLine(*m_trace, ") Kelvor:line"));
    EXPECT_EQ(m_app->m_steps.back(), c.lastStep);
  }
}

TEST_F(KelvorAppTest, SetUpModeRunsTheConfigurationMenuAndShutsDownOnceItCloses) {
  design::testing::CProgramResources resources;
  bool shown = false;
  ui::testing::CModalScript script(
      {{"the configuration menu", [] { return CConfigMenuDialog::GetOpenMenu() != nullptr; },
        [&] {
          shown = true;
          ui::testing::CModalScript::Key(VK_ESCAPE);
        }}});
  EXPECT_TRUE(Start({"-nosplash", "-setup"}));
  EXPECT_TRUE(shown) << "no configuration menu in set-up mode";
  EXPECT_TRUE(script.IsDone());
  EXPECT_EQ(CConfigMenuDialog::GetOpenMenu(), nullptr);
  EXPECT_TRUE(m_app->m_exits.empty());
  EXPECT_TRUE(HasLine(*m_trace, "Shutting down, m_bEditConfigMode 1, m_bShutdownRequested 0."));
  EXPECT_TRUE(IsShutdownStarted());
  // Set-up mode never shows the main window; the application at the bottom of the window stack is
  // the top, so the close request goes to the main window, and the message loop then carries out
  // the orderly shutdown.
  EXPECT_EQ(m_app->GetTopManagedWindow(), m_app->GetMainFrame()->m_hWnd);
  m_app->Run();
  EXPECT_EQ(m_app->GetMainFrame(), nullptr);
  EXPECT_TRUE(m_app->GetModuleLists().GetModules(CModuleLists::kNormalModules).empty());
}

// The timeout thread takes every registration published once its start-up step is done: one
// published as the next step begins fires (the main window's timer is registered a few steps
// later and would be lost with the others if the thread were not yet subscribed).
TEST_F(KelvorAppTest, ATimeOutRegisteredRightAfterTheTimeoutThreadsStepFires) {
  std::atomic<bool> fired{false};
  m_app->m_stepAction = [&fired](const std::string& step) {
    if (step == "ParseCommandLine") CFlagTimeout::Publish(&fired);
  };
  EXPECT_TRUE(Start());
  EXPECT_TRUE(host::testing::Eventually([&fired] { return fired.load(); }));
}

TEST_F(KelvorAppTest, TheSetUpMenuRunsTheStabilityDialogOverTheControlsSetting) {
  design::testing::CProgramResources resources;
  using ui::testing::CModalScript;
  int opening = -1;
  CModalScript script(
      {{"the configuration menu", [] { return CConfigMenuDialog::GetOpenMenu() != nullptr; },
        [] { CConfigMenuDialog::GetOpenMenu()->ExecuteDialog(4048); }},
       {"the stability dialog", [] { return CModalScript::FrontPage<CDerivativeGainDialog>() != nullptr; },
        [&] {
          opening = CModalScript::FrontPage<CDerivativeGainDialog>()->GetStartValue();
          CModalScript::Key(VK_RETURN);
        }},
       {"the menu again",
        [] { return CModalScript::FrontPage<CDerivativeGainDialog>() == nullptr && CModalScript::FrontSheet(); },
        [] { CModalScript::Key(VK_ESCAPE); }}});
  EXPECT_TRUE(Start({"-nosplash", "-setup"}));
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_EQ(opening, 50) << "the stored default";
}

TEST_F(KelvorAppTest, AShutdownAskedForAfterTheSettingsStepLetsStartUpCompleteAndThenShutsDown) {
  // Another thread asks after the settings step and before the main window exists.
  m_app->m_stepAction = [this](const std::string& step) {
    if (step == "CreateMainWindow") std::thread([this] { m_app->StartShutdown(false); }).join();
  };
  EXPECT_TRUE(Start());
  EXPECT_TRUE(m_app->m_exits.empty());
  EXPECT_EQ(m_app->m_steps.back(), "ExitAfterShutdown");
  EXPECT_TRUE(m_app->IsShutdownRequested());
  ASSERT_NE(m_app->GetMainFrame(), nullptr);
  EXPECT_FALSE(IsWindowVisible(m_app->GetMainFrame()->m_hWnd)) << "the run screen is never shown";
  EXPECT_TRUE(HasLine(*m_trace, "Shutting down, m_bEditConfigMode 0, m_bShutdownRequested 1."));
  m_app->Run();
  EXPECT_EQ(m_app->GetMainFrame(), nullptr);
  EXPECT_TRUE(m_app->GetModuleLists().GetModules(CModuleLists::kPersistentModules).empty());
}

// ---- Threaded modules ------------------------------------------------------------------------

TEST_F(KelvorAppTest, ModulesAreCreatedInTheFixedOrderWithTheirSettingsAndReleasedTogether) {
  struct Case {
    const char* name;
    bool on;  // every gating setting on, or every one off
  };
  for (const Case& c : {Case{"gates off", false}, Case{"gates on", true}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const bool on = c.on;
    PrepareCurrentSettings([on](CRegistry& registry) {
      CKelvorRegKey* machine = registry.GetMachineApplicationRegKey();
      machine->SetBool(regid::MachineApplication::ZOLKThreadsEnabled, on, eLogNever);
      machine->SetByte(regid::MachineApplication::MastSensorType, on ? 2 : 0, eLogNever);
      machine->SetByte(regid::MachineApplication::Lightbar, on ? 1 : 0, eLogNever);
      registry.GetNMEAInterfaceRegKey()->SetBool(regid::NMEAInterface::InterfaceStatus, on, eLogNever);
      registry.GetCommonApplicationRegKey()->SetBool(regid::CommonApplication::DemonstrationModeOn, on, eLogNever);
    });
    ASSERT_TRUE(Start());

    // Control box type 1 throughout: the USB data sync needs type 2 or 3.
    const auto wanted = [on](EModuleGate gate) {
      return gate == EModuleGate::eAlways || (on && gate != EModuleGate::eControlBox2Or3);
    };
    EXPECT_EQ(ModuleNames(*m_app, CModuleLists::kPersistentModules),
              RowNames(kPersistentModuleRows, std::size(kPersistentModuleRows), wanted));
    EXPECT_EQ(ModuleNames(*m_app, CModuleLists::kNormalModules),
              RowNames(kNormalModuleRows, std::size(kNormalModuleRows), wanted));
    EXPECT_EQ(ModuleNames(*m_app, CModuleLists::kNormalModules).front() == "CPlaybackThread", on);
    EXPECT_EQ(WaitForSingleObject(m_app->GetModuleLists().GetStartEvent(), 0), WAIT_OBJECT_0);
  }
}

// The diagnostics file, snapshot and web page read the program's facts whether or not the office
// link runs.
TEST_F(KelvorAppTest, TheDiagnosticsFactsComeFromTheProgramWithTheOfficeLinkOff) {
  PrepareCurrentSettings([](CRegistry& registry) {
    registry.GetMachineApplicationRegKey()->SetBool(regid::MachineApplication::ZOLKThreadsEnabled, false, eLogNever);
  });
  ASSERT_TRUE(Start());
  const std::vector<std::string> persistent = ModuleNames(*m_app, CModuleLists::kPersistentModules);
  EXPECT_EQ(std::count(persistent.begin(), persistent.end(), "CZOLKMachineConnection"), 0);
  const SDiagnosticsFacts facts = GatherDiagnosticsFacts();
  EXPECT_FALSE(facts.m_productLines.empty());
  EXPECT_FALSE(facts.m_versionLines.empty());
  EXPECT_EQ(facts.m_subClassName, GetMachineSubClassName());
}

TEST_F(KelvorAppTest, ModulesNotInThisBuildAreNamedInTheLogAtTheirPlace) {
  m_app->m_bRealModules = true;
  ASSERT_TRUE(Start());
  EXPECT_EQ(ModuleNames(*m_app, CModuleLists::kNormalModules),
            (std::vector<std::string>{"CoverageRenderer",
                                      "ProductionReporting",
                                      "SnowmobileInterfaceThread",
                                      "PlanViewMap",
                                      "CrossSectionView",
                                      "ProfileView",
                                      "SplitCrossSectionView",
                                      "SplitProfileView",
                                      "LevelView",
                                      "AvoidanceZones",
                                      "PagingManager",
                                      "LineworkReader",
                                      "KelvorNavigationProcessor",
                                      "CoverageProcessor",
                                      "PointStoreProcessor",
                                      "RASManager",
                                      "NormalAlignmentBackgroundSearchThread",
                                      "MasterAlignmentBackgroundSearchThread",
                                      "3DLineBackgroundSearchThread",
                                      "LightbarModule",
                                      "ThreadedWorker",
                                      "FTPManagerThread",
                                      "wwwThread",
                                      "SystemMonitorModule"}));
  // The office link (its setting is on by default) and the I/O manager are made; the I/O manager
  // is activated with the normal modules: its inner manager runs.
  EXPECT_EQ(ModuleNames(*m_app, CModuleLists::kPersistentModules),
            (std::vector<std::string>{"ZOLKMachineConnection", "IOManager"}));
  ASSERT_NE(m_app->GetIOManager(), nullptr);
  ASSERT_NE(m_app->GetLWKReaderThread(), nullptr);
  // The section views mark the linework that the reader shares.
  for (ERunScreenView kind : {ERunScreenView::eCrossSectionView, ERunScreenView::eProfileView,
                              ERunScreenView::eSplitCrossSectionView, ERunScreenView::eSplitProfileView}) {
    const auto* view = dynamic_cast<const CSectionView*>(m_app->GetRunScreenView(kind));
    ASSERT_TRUE(view && view->GetLoadedLineworkSource());
    EXPECT_EQ(view->GetLoadedLineworkSource()(), m_app->GetLWKReaderThread()->GetLoadedLinework());
  }
  EXPECT_TRUE(m_trace->WaitForAnyOf({"control cycles, waking every 100 ms", "guidance-only epochs every 100 ms"}));
  // The web interface is made; without its pages on the disk it serves nothing.
  EXPECT_FALSE(HasLine(*m_trace, "Normal threaded module CKelvorwwwThread: no maker - not created"));
  EXPECT_FALSE(HasLine(*m_trace, "CPlaybackThread"));
}

TEST_F(KelvorAppTest, ProductionReportMaskFollowsTheCompactionVariant) {
  struct Case {
    BYTE type, setting;
    DWORD mask;
  };
  for (const Case& c : {Case{32, 1, 0x67F}, Case{39, 2, 0xE7F}, Case{32, 0, 3}, Case{23, 1, 3}})
    EXPECT_EQ(GetProductionReportMask(c.type, c.setting), c.mask) << int(c.type) << "/" << int(c.setting);
}

TEST_F(KelvorAppTest, RecreationIsDeferredWhileADialogIsBusyAndThenReplacesTheNormalModules) {
  ASSERT_TRUE(Start());
  const auto persistent = m_app->GetModuleLists().GetModules(CModuleLists::kPersistentModules);
  std::vector<std::weak_ptr<CThreadedModule>> oldModules;
  for (const auto& module : m_app->GetModuleLists().GetModules(CModuleLists::kNormalModules)) oldModules.push_back(module);
  const auto names = ModuleNames(*m_app, CModuleLists::kNormalModules);

  m_app->SetDialogBusy(true);
  m_app->OnRecreateModulesRequest();
  EXPECT_TRUE(HasLine(*m_trace, "Defering recreating threaded modules"));
  EXPECT_TRUE(m_app->IsReconfigurationPending());
  EXPECT_TRUE(m_app->m_published.empty());
  EXPECT_FALSE(oldModules.front().expired());

  m_app->SetDialogBusy(false);
  EXPECT_EQ(m_app->m_published, std::vector<int>{47});
  EXPECT_FALSE(m_app->IsReconfigurationPending());

  m_app->OnRecreateModulesRequest();  // the change 47 just published arrives
  EXPECT_TRUE(HasLine(*m_trace, "Running defered recreation of threaded modules"));
  EXPECT_FALSE(m_app->IsReconfiguring());
  for (const auto& module : oldModules) EXPECT_TRUE(module.expired());
  EXPECT_EQ(ModuleNames(*m_app, CModuleLists::kNormalModules), names);
  EXPECT_EQ(m_app->GetModuleLists().GetModules(CModuleLists::kPersistentModules), persistent);
  EXPECT_EQ(WaitForSingleObject(m_app->GetModuleLists().GetStartEvent(), 0), WAIT_OBJECT_0);
}

TEST_F(KelvorAppTest, TheMainWindowStopsBlinkingWhileTheModulesAreReplaced) {
  ASSERT_TRUE(Start());
  CMainFrame* frame = m_app->GetMainFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(frame->IsBlinkEnabled());
  m_app->BeginReconfiguration(0, 0);
  EXPECT_FALSE(frame->IsBlinkEnabled());
  EXPECT_TRUE(m_app->GetModuleLists().GetModules(CModuleLists::kNormalModules).empty());
  m_app->RecreateThreadedModules();
  EXPECT_TRUE(frame->IsBlinkEnabled());
  EXPECT_TRUE(frame->GetBlinkTimer().IsRunning());
  EXPECT_TRUE(frame->IsMessageDelayRunning()) << "messages wait again after the re-creation";
  EXPECT_FALSE(m_app->GetModuleLists().GetModules(CModuleLists::kNormalModules).empty());
}

TEST_F(KelvorAppTest, RecreationKeepsTheDesignInUseOnA3DSystem) {
  MakeFolder("Card");
  WriteHost("Card/site.dxf", "0\nSECTION\n");
  ASSERT_TRUE(Start());
  CRegistry& registry = *m_app->GetRegistryObject();
  registry.GetMachineApplicationRegKey()->SetByte(regid::MachineApplication::SystemType, 0, eLogNever);
  registry.GetNavigationRegKey()->SetString(regid::Navigation::LoadedFile, "\\Card\\site.dxf", eLogNever);
  registry.GetLastDesignRegKey()->SetString(regid::LastDesign::File, "", eLogNever);

  m_app->OnRecreateModulesRequest();
  CKelvorRegKey* lastDesign = m_app->GetRegistryObject()->GetLastDesignRegKey();
  EXPECT_EQ(lastDesign->GetString(regid::LastDesign::File), "\\Card\\site.dxf");
  EXPECT_FALSE(lastDesign->GetString(regid::LastDesign::FilesDateSize).empty());
}

TEST_F(KelvorAppTest, ChangesArrivingDuringAReconfigurationRunOnceAfterIt) {
  ASSERT_TRUE(Start());
  m_app->BeginReconfiguration(0, 0);
  EXPECT_TRUE(m_app->GetModuleLists().GetModules(CModuleLists::kNormalModules).empty());
  m_app->OnRecreateModulesRequest();
  m_app->OnRecreateModulesRequest();
  m_app->ReloadMachineConfiguration(true, 1);
  m_app->RecreateThreadedModules();
  EXPECT_EQ(m_app->m_published, std::vector<int>{47});
  EXPECT_FALSE(m_app->IsReconfiguring());
  EXPECT_FALSE(m_app->GetModuleLists().GetModules(CModuleLists::kNormalModules).empty());
}

TEST_F(KelvorAppTest, AReconfigurationShowsItsStatusMessageUntilTheModulesAreMadeAgain) {
  design::testing::CProgramResources resources;
  // The message's second is the program's: the tick moves only when the test moves it, however
  // long the modules take to be made again on a busy machine.
  CDrivenTickClock clock;
  ASSERT_TRUE(Start());
  m_app->BeginReconfiguration(2355, 0);
  std::string text, secondary;
  ASSERT_TRUE(CActionMessageWindow::GetTopmostShownTexts(&text, &secondary));
  EXPECT_EQ(text, LoadResourceString(2355));
  m_app->BeginReconfiguration(2355, 0);  // one message for one reconfiguration
  m_app->RecreateThreadedModules();
  EXPECT_EQ(CActionMessageWindow::GetPendingRemovalCount(), 1u) << "it stays up for its second";
  // Then it goes, on the program's own timers, once its second has gone by.
  clock.Advance(1001);
  EXPECT_TRUE(mainframe_testing::PumpUIUntil([] { return CActionMessageWindow::GetPendingRemovalCount() == 0; },
                                             std::chrono::milliseconds(host::testing::kHangGuardMs)));
}

// A saved machine file's header names the program's maker, product and version and the machine
// type; a restore that fails while a reconfiguration is up says it is cancelling.
TEST_F(KelvorAppTest, SavedSettingsFilesCarryTheProgramsIdentityAndAFailedRestoreSaysItCancels) {
  design::testing::CProgramResources resources;
  ASSERT_TRUE(Start());
  ASSERT_TRUE(SaveConfigurationFile("\\Saved.MCH", false));
  HANDLE file = CreateFile("\\Saved.MCH", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  std::string header;
  ASSERT_TRUE(ReadTreeFileHeader(file, &header));
  CloseHandle(file);
  EXPECT_FALSE(m_app->GetManufacturer().empty());
  EXPECT_FALSE(GetMachineSubClassName().empty());
  EXPECT_EQ(header, m_app->GetManufacturer() + "," + m_app->GetProductName() + "," + m_app->GetSoftwareVersion() + "," +
                        GetMachineSubClassName() + ",Version:25210");

  std::vector<UINT> boxes;
  SetSettingsMessageBoxHook([&boxes](UINT, UINT textId, UINT) {
    boxes.push_back(textId);
    return IDOK;
  });
  m_app->BeginReconfiguration(2355, 0);
  EXPECT_FALSE(RestoreConfiguration("\\Missing.MCH", false, eConfigurationMachine));
  SetSettingsMessageBoxHook(nullptr);
  EXPECT_EQ(boxes, std::vector<UINT>{1436});
  std::string text, secondary;
  ASSERT_TRUE(CActionMessageWindow::GetTopmostShownTexts(&text, &secondary));
  EXPECT_EQ(text, "Canceling ...");
  m_app->RecreateThreadedModules();
}

// A GPS-to-laser height mismatch of the position calculators reaches the operator as a message box
// of the main window.
TEST_F(KelvorAppTest, ALaserMismatchIsShownInAMessageBoxOfTheMainWindow) {
  ASSERT_TRUE(Start());
  CPublishedMessages<CMessageBoxDetails> boxes;
  ShowLaserMismatchMessage(0.125);
  const auto box = boxes.WaitFor(1);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->m_strTitle, "GPS-Laser Mismatch");
  EXPECT_EQ(box->m_strText,
            "GPS height is 0.125 m below laser height. Check laser bench height, laser slopes, GPS base "
            "coordinates, GPS calibration.");
  EXPECT_EQ(box->m_strWhatToDo, "Press OK to continue.");
}

TEST_F(KelvorAppTest, StorageCardEventsReachTheModules) {
  CPublishedMessages<CRemovableStorageDeviceEvent> events;
  ASSERT_TRUE(Start());
  m_app->StorageEvent(CRemovableStorageDeviceEvent::kCardRemoved);
  ASSERT_NE(events.WaitFor(1), nullptr);
  EXPECT_EQ(events.Last()->m_nKind, CRemovableStorageDeviceEvent::kCardRemoved);
}

// ---- The design named on the command line ---------------------------------------------------

constexpr const char* kPadDesign = "Quenrix Surface Design\r\nV01.00\r\nPad\r\nCONSTANT ELEVATION\r\n12\r\n";

TEST_F(KelvorAppTest, ADesignNamedOnTheCommandLineBecomesTheLastDesignWithItsSurface) {
  struct Case {
    std::vector<std::string> arguments;
    bool recorded;  // the folder's design is Common\LastDesign File afterwards
    BYTE sideSlopeBefore, sideSlope;
    std::string line;
  };
  const std::string pad = "\\Kelvor\\Site\\pad.YVQ";
  const Case cases[] = {
      {{"-nosplash", "-design=Site", "-surface=fill"}, true, 0, 1, "Auto loading design file " + pad},
      {{"-nosplash", "-design=Site", "-surface=cut"}, true, 1, 0, "Auto loading design file " + pad},
      {{"-nosplash", "-design=Site", "-surface=Fill"}, true, 0, 0, ""},
      {{"-nosplash", "-design=Empty", "-surface=fill"},
       false,
       0,
       0,
       "No design file found in \\Kelvor\\Empty ... /design ignored"},
      {{"-nosplash", "-design=Missing"}, false, 1, 1, "No design file found in \\Kelvor\\Missing ... /design ignored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[1] + " " + (c.arguments.size() > 2 ? c.arguments[2] : ""));
    TearDown();
    SetUp();
    WriteHost("Kelvor/Site/pad.YVQ", kPadDesign);
    MakeFolder("Kelvor/Empty");
    PrepareCurrentSettings([&](CRegistry& registry) {
      registry.GetOnlineGuidanceRegKey()->SetDouble(regid::OnlineGuidance::X3DLineExtensionA, 5, eLogNever);
      registry.GetOnlineGuidanceRegKey()->SetDouble(regid::OnlineGuidance::X3DLineSelectX, 480010, eLogNever);
      registry.GetRoadingEngineRegKey()->SetByte(regid::RoadingEngine::SideSlope, c.sideSlopeBefore, eLogNever);
    });
    // The settings as the step leaves them, before the start-up reload of the last design acts on
    // them at the end of start-up.
    std::string file, filesDateSize;
    double extension = 0, selectX = 0;
    BYTE sideSlope = 0;
    m_app->m_stepAction = [&](const std::string& step) {
      if (step != "CloseAllRegistryKeys") return;
      CRegistry& registry = *m_app->GetRegistryObject();
      file = registry.GetLastDesignRegKey()->GetString(regid::LastDesign::File);
      filesDateSize = registry.GetLastDesignRegKey()->GetString(regid::LastDesign::FilesDateSize);
      extension = registry.GetOnlineGuidanceRegKey()->GetDouble(regid::OnlineGuidance::X3DLineExtensionA);
      selectX = registry.GetOnlineGuidanceRegKey()->GetDouble(regid::OnlineGuidance::X3DLineSelectX);
      sideSlope = registry.GetRoadingEngineRegKey()->GetByte(regid::RoadingEngine::SideSlope);
    };
    ASSERT_TRUE(Start(c.arguments));
    EXPECT_EQ(file == pad, c.recorded) << file;
    if (c.recorded) {
      EXPECT_EQ(filesDateSize, "");
    }
    EXPECT_EQ(extension, c.recorded ? 0 : 5);
    EXPECT_EQ(selectX, c.recorded ? 1e308 : 480010) << "a new design starts with no 3D line chosen";
    EXPECT_EQ(sideSlope, c.sideSlope);
    if (!c.line.empty()) {
      EXPECT_TRUE(HasLine(*m_trace, c.line));
    }
  }
}

TEST_F(KelvorAppTest, ADesignNamedOnTheCommandLineIsLoadedByTheRunningProgram) {
  m_app->m_bRealModules = true;
  WriteHost("Kelvor/Site/pad.YVQ", kPadDesign);
  // The training machine stands somewhere already: the pad, one height everywhere, has no place
  // to put it.
  PrepareCurrentSettings([](CRegistry&) { training::WriteTrainingStartPoint({480000, 6100000, 12}); });
  CPublishedMessages<CTrackedNotificationReplyMessage> replies;
  // The simulated dozer gives the program its CAN bus: on real modules without one it stops with
  // a fatal box once its UI loop runs.
  ASSERT_TRUE(Start({"-nosplash", "-simdozer", "-design=Site"}));
  // The device boxes are answered, as an operator would.
  const auto boxes = std::make_shared<CAnsweredDeviceBoxes>(MakeProgramDeviceResponseMonitorServices());
  SetDeviceResponseMonitorServices(boxes);
  // The UI loop runs while the test waits: the main window answers the load's tracked
  // notifications only from it. Each ends answered before the program does, none by its time-out.
  EXPECT_TRUE(app_testing::PumpUntilLogged(*m_trace, "Design file loaded: \\Kelvor\\Site\\pad.YVQ"));
  ASSERT_NE(mainframe_testing::PumpUIUntilRecorded(replies, 1, std::chrono::seconds(15)), nullptr);
  EXPECT_EQ(app_testing::TimedOutNotifications(replies, *m_trace), "");
}

// ---- Settings initialisation -----------------------------------------------------------------

TEST_F(KelvorAppTest, SettingsStateReportsWhatInitialisationDid) {
  struct Case {
    const char* name;
    std::function<void(KelvorAppTest&)> arrange;
    int answer;
    int state;
  };
  const std::vector<Case> cases = {
      {"empty store", [](KelvorAppTest&) {}, IDOK, eSettingsAllReverted},
      {"current store", [](KelvorAppTest& t) { t.PrepareCurrentSettings(); }, IDOK, eSettingsNothingToReport},
      {"older store",
       [](KelvorAppTest& t) {
         t.PrepareCurrentSettings();
         SetStoredVersion(GetRegistryVersion(1));
       },
       IDOK, eSettingsUpdated},
      {"one invalid value",
       [](KelvorAppTest& t) {
         t.PrepareCurrentSettings();
         const BYTE invalid = 250;  // Machine\Dimensions\LeftMastType is 0 to 4
         WriteRegistryBinary1(GetProgramRootKeyPath() + "Machine\\Dimensions", "LeftMastType", invalid);
       },
       IDOK, eSettingsSomeReset},
      {"newer store, operator resets", [](KelvorAppTest&) { SetStoredVersion(CurrentRegistryVersion + 7); }, IDCANCEL,
       eSettingsAllReverted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.arrange(*this);
    m_app->m_answers = {c.answer};
    ASSERT_TRUE(m_app->InitialiseRegistry());
    EXPECT_EQ(m_app->GetSettingsState(), c.state);
    // The toolkit's dialogs now write into the store.
    auto changeSet = UI::CreateSettingsChangeSet();
    EXPECT_TRUE(store::GetStoreChangeSet(*changeSet));
    EXPECT_EQ(GetRegistry(), m_app->GetRegistryObject());
    // The report sounds the message pattern as its box appears; nothing to report shows nothing.
    m_app->m_boxTexts.clear();
    m_app->m_boxPatterns.clear();
    m_app->GetBeeper()->Reset();
    m_app->ReportSettingsState();
    const bool reported = c.state != eSettingsNothingToReport;
    EXPECT_EQ(m_app->m_boxTexts.size(), reported ? 1u : 0u);
    if (reported && !m_app->m_boxPatterns.empty()) {
      EXPECT_EQ(m_app->m_boxPatterns[0], CBeeper::eMessageAppears);
    }
  }
}

TEST_F(KelvorAppTest, WipingNewerSettingsKeepsOnlyThePersistentKey) {
  const std::string root = GetProgramRootKeyPath();
  ASSERT_TRUE(WriteRegistryString(root + "Persistent", "Kept", "yes"));
  ASSERT_TRUE(WriteRegistryString(root + "Operation\\Old", "Gone", "yes"));
  SetStoredVersion(CurrentRegistryVersion + 1);
  m_app->m_answers = {IDCANCEL};
  ASSERT_TRUE(m_app->InitialiseRegistry());
  EXPECT_EQ(m_app->m_boxTexts, std::vector<std::string>{"The settings file is for a more recent version of the software."});
  std::string text;
  EXPECT_TRUE(ReadRegistryString(root + "Persistent", "Kept", &text));
  EXPECT_FALSE(RegistryKeyExists(root + "Operation\\Old"));
  EXPECT_TRUE(HasLine(*m_trace, "Registry re-created"));
}

TEST_F(KelvorAppTest, StartUpDeletesWhatNoDeclaredSectionAccountsForAndKeepsPersistent) {
  PrepareCurrentSettings();
  const std::string root = GetProgramRootKeyPath();
  ASSERT_TRUE(WriteRegistryString(root + "Common\\Application", "Leftover", "old"));
  ASSERT_TRUE(WriteRegistryString(root + "Machine\\Retired", "Value", "old"));
  ASSERT_TRUE(WriteRegistryString(root + "Operation\\Old", "Value", "old"));
  ASSERT_TRUE(WriteRegistryString(root + "Persistent\\Kept", "Value", "yes"));

  ASSERT_TRUE(m_app->InitialiseRegistry());
  EXPECT_FALSE(RegistryValueExists(root + "Common\\Application", "Leftover"));
  EXPECT_FALSE(RegistryKeyExists(root + "Machine\\Retired"));
  EXPECT_FALSE(RegistryKeyExists(root + "Operation\\Old"));
  EXPECT_TRUE(RegistryValueExists(root + "Persistent\\Kept", "Value"));
  // What the sections declare stays, the settings version above all: without it the next start
  // would take the settings for unusable and re-create them.
  EXPECT_TRUE(RegistryValueExists(root + "Common", "Version"));
  EXPECT_TRUE(RegistryValueExists(root + "Machine", "MachineType"));
  EXPECT_TRUE(RegistryValueExists(root + "Common\\Application", "LanguageResource"));
  EXPECT_TRUE(
      HasLine(*m_trace, "Registry Validation - Deleted unused entry \"" + root + "Common\\Application\\Leftover\""));
  EXPECT_TRUE(HasLine(*m_trace, "Registry Validation - Deleted unused key \"" + root + "Machine\\Retired\""));
  EXPECT_TRUE(HasLine(*m_trace, "Registry Validation - Deleted unused key \"" + root + "Operation\\Old\""));
  m_app->ExitInstance();

  // A second start finds nothing more to delete.
  m_trace->Clear();
  CTestApp again;
  ASSERT_TRUE(again.InitialiseRegistry());
  EXPECT_FALSE(HasLine(*m_trace, "Registry Validation - Deleted"));
  again.ExitInstance();
}

TEST_F(KelvorAppTest, RegistryFilesWithoutAKnownExtensionAreRefused) {
  for (const char* path : {"\\Card\\settings.txt", "\\Card\\settings", "\\Card.REG\\settings"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(m_app->ImportRegistryFile(path));
    EXPECT_TRUE(HasLine(*m_trace, std::string("Failed to restore registry settings from \"") + path + "\""));
  }
}

TEST_F(KelvorAppTest, SimulationMachinesWriteTheirMachine) {
  namespace MA = regid::MachineApplication;
  namespace D = regid::Dimensions;
  struct Case {
    const char* sw;
    BYTE type;
    std::function<void(CRegistry&)> check;
  };
  const std::vector<Case> cases = {
      {"-simdozer", 23,
       [](CRegistry& r) {
         EXPECT_DOUBLE_EQ(r.GetDimensionsRegKey()->GetDouble(D::LeftMastTopHeightAboveBolts_n[0]), 3.423352);
         EXPECT_DOUBLE_EQ(r.GetDimensionsRegKey()->GetDouble(D::BladeWidth), 3.49);
         EXPECT_EQ(r.GetDimensionsRegKey()->GetByte(D::MastMountingLocation), 5);
       }},
      {"-simgrader", 24,
       [](CRegistry& r) {
         EXPECT_EQ(r.GetDimensionsRegKey()->GetByte(D::CurrentBoltHole), 7);
         EXPECT_TRUE(r.GetDimensionsRegKey()->GetBool(D::BoltHoleDefined_n[6]));
         EXPECT_DOUBLE_EQ(r.GetDimensionsRegKey()->GetDouble(D::RightAntennaInFromBladeTip_n[6]), -0.264981);
         EXPECT_DOUBLE_EQ(r.GetControlsRegKey()->GetDouble(regid::Controls::AFrameDistance), 2.5);
       }},
      {"-simqyjgrader", 24,
       [](CRegistry& r) {
         EXPECT_EQ(r.GetDimensionsRegKey()->GetByte(D::LeftMastType), 0);
         EXPECT_EQ(r.GetDimensionsRegKey()->GetByte(D::MastMountingLocation), 2);
         EXPECT_EQ(r.GetRadioRegKey()->GetByte(regid::Radio::MachineRadioType), 2);
         EXPECT_TRUE(r.GetMachineApplicationRegKey()->GetBool(MA::HasBladeRotationSensor));
       }},
      {"-simdozersingle", 23,
       [](CRegistry& r) {
         EXPECT_EQ(r.GetDimensionsRegKey()->GetByte(D::MastMountingLocation), 4);
         EXPECT_DOUBLE_EQ(r.GetDimensionsRegKey()->GetDouble(D::BladeWidth), 3.657627);
         // One receiver, in the cab: "3D Single GPS Cab".
         EXPECT_EQ(r.GetMachineApplicationRegKey()->GetByte(MA::MastSensorType), 2);
         EXPECT_EQ(r.GetMachineApplicationRegKey()->GetByte(MA::SystemType), 4);
         EXPECT_EQ(r.GetDimensionsRegKey()->GetByte(D::CurrentMastMountingLocation), 4);
       }},
      {"-simexcavator", 25,
       [](CRegistry& r) {
         EXPECT_EQ(r.GetDimensionsRegKey()->GetByte(D::ArmSensorType), 1);
         EXPECT_FALSE(r.GetDimensionsRegKey()->GetBool(D::LeftMeasureupDefault));
         EXPECT_DOUBLE_EQ(r.GetDimensionsRegKey()->GetCoord(D::RightMeasureupMast).x, -1.5494);
         EXPECT_DOUBLE_EQ(r.GetDimensionsRegKey()->GetDouble(D::BladeHeight), 0.5);
       }},
      {"-simjqucompactor", 32,
       [](CRegistry& r) {
         EXPECT_EQ(r.GetCoverageRegKey()->GetByte(regid::Coverage::TerrainRecordingMode), 6);
         EXPECT_EQ(r.GetMachineApplicationRegKey()->GetByte(MA::IntelligentCompactionSetting), 1);
         EXPECT_DOUBLE_EQ(r.GetDimensionsRegKey()->GetDouble(D::CentreMastTopHeightAboveBolts_1), 3.6);
         // One receiver, in the centre: "3D Single GPS Center".
         EXPECT_EQ(r.GetMachineApplicationRegKey()->GetByte(MA::MastSensorType), 2);
         EXPECT_EQ(r.GetMachineApplicationRegKey()->GetByte(MA::SystemType), 3);
         EXPECT_EQ(r.GetDimensionsRegKey()->GetByte(D::CurrentMastMountingLocation), 3);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sw);
    TearDown();
    SetUp();
    PrepareCurrentSettings([](CRegistry& registry) {
      registry.GetRadioRegKey()->SetByte(regid::Radio::Radio, 3, eLogNever);
      registry.GetMachineApplicationRegKey()->SetBool(MA::WirelessCommsEnabled, true, eLogNever);
    });
    m_trace->Clear();  // the lines of the first start
    const char* argv[] = {"Kelvor", c.sw};
    m_app->GetCommandLineInfo().ParseCommandLine(2, argv);
    ASSERT_TRUE(m_app->InitialiseRegistry());
    CRegistry& registry = *m_app->GetRegistryObject();
    EXPECT_EQ(registry.GetMachineRegKey()->GetByte(regid::Machine::MachineType), c.type);
    EXPECT_EQ(registry.GetMachineApplicationRegKey()->GetString(MA::MachineName), "SIMULATOR");
    EXPECT_EQ(registry.GetRadioRegKey()->GetByte(regid::Radio::Radio), 0);
    EXPECT_FALSE(registry.GetMachineApplicationRegKey()->GetBool(MA::WirelessCommsEnabled));
    c.check(registry);
    // The settings are checked for the simulated machine alone, and every key it reads is its own.
    const std::vector<std::string> typeLines = m_trace->Matching("Machine Type: ");
    ASSERT_FALSE(typeLines.empty());
    const std::map<BYTE, std::string> names{{23, "Dozer"}, {24, "Grader"}, {25, "Excavator"}, {32, "SoilCompactor"}};
    EXPECT_NE(typeLines.front().find("Machine Type: " + names.at(c.type)), std::string::npos) << typeLines.front();
    if (c.type != 23) {
      EXPECT_FALSE(m_trace->Contains("Machine Type: Dozer"));
    }
    const std::vector<std::string> missing = m_trace->Matching("Could not find entry");
    EXPECT_TRUE(missing.empty()) << missing.front();
  }
}

// The registry object learns the valve layout from the machine object that start-up builds: the
// valve calibration value names and how a calibration stores its speeds follow the machine, also
// after the set-up changes the machine type, and the answers go with the program.
TEST_F(KelvorAppTest, StartUpGivesTheRegistryTheMachinesValveLayoutForTheWholeRun) {
  struct Case {
    const char* sw;
    bool liftTilt, twoLift;
    const char* tiltOrRight;  // the value name of function 1
    BYTE otherType;           // the machine the set-up then changes to
  };
  const Case cases[] = {
      {"-simdozer", true, false, "LiftTilt_Tilt", eGrader},
      {"-simgrader", false, true, "LiftLift_Right", eDozer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sw);
    TearDown();
    SetUp();
    const char* argv[] = {"Kelvor", c.sw};
    m_app->GetCommandLineInfo().ParseCommandLine(2, argv);
    ASSERT_TRUE(m_app->InitialiseRegistry());
    CRegistry& registry = *m_app->GetRegistryObject();
    const CRegistryMachineFacts& facts = GetRegistryMachineFacts();
    EXPECT_EQ(facts.HasLiftAndTiltValves(registry), c.liftTilt);
    EXPECT_EQ(facts.HasTwoLiftValves(registry), c.twoLift);
    CRegEntryID* name = nullptr;
    ASSERT_TRUE(registry.GetValveCalibrationName(1, &name));
    EXPECT_STREQ(name->m_pszName, c.tiltOrRight);
    ASSERT_TRUE(registry.GetValveCalibrationName(4, &name));
    const CValveCalSettings settings = ReadValveCalSettings(registry);
    EXPECT_EQ(settings.m_bAngularSpeed, c.liftTilt) << "tilt speeds as angular rates";
    EXPECT_EQ(settings.m_bLeftSensorInverted, c.twoLift) << "the left lift lowers the slope";

    registry.GetMachineRegKey()->SetByte(regid::Machine::MachineType, c.otherType, eLogNever);
    m_app->ReloadMachineConfiguration(true, 1);
    EXPECT_EQ(GetRegistryMachineFacts().HasLiftAndTiltValves(*m_app->GetRegistryObject()), !c.liftTilt);
    EXPECT_EQ(GetRegistryMachineFacts().HasTwoLiftValves(*m_app->GetRegistryObject()), !c.twoLift);

    m_app->ExitInstance();
    m_app.reset();
    EXPECT_EQ(dynamic_cast<const CMachineRegistryFacts*>(&GetRegistryMachineFacts()), nullptr);
    m_app = std::make_unique<CTestApp>();  // for the tear-down
  }
}

// Every training start writes the training machine's settings, the office radio off among them;
// a machine configuration file named with -regfile= is imported after them, so the user's radio
// (saved from a training start) is the one the program runs with.
TEST_F(KelvorAppTest, ARegistryFileOfASimulatedStartWinsOverTheTrainingMachine) {
  namespace MA = regid::MachineApplication;
  {
    CTestApp first;
    const char* argv[] = {"Kelvor", "-simdozer"};
    first.GetCommandLineInfo().ParseCommandLine(2, argv);
    ASSERT_TRUE(first.InitialiseRegistry());
    CKelvorRegKey* application = first.GetRegistryObject()->GetMachineApplicationRegKey();
    application->SetBool(MA::WirelessCommsEnabled, true, eLogNever);
    application->SetByte(MA::WirelessCommsRadioType, 1, eLogNever);
    ASSERT_TRUE(SaveConfigurationFile("\\office-link.MCH", false));
    first.ExitInstance();
  }
  const char* argv[] = {"Kelvor", "-simdozer", "-regfile=\\office-link.MCH"};
  m_app->GetCommandLineInfo().ParseCommandLine(3, argv);
  ASSERT_TRUE(m_app->InitialiseRegistry());
  CRegistry& registry = *m_app->GetRegistryObject();
  EXPECT_TRUE(registry.GetMachineApplicationRegKey()->GetBool(MA::WirelessCommsEnabled));
  EXPECT_EQ(registry.GetMachineApplicationRegKey()->GetByte(MA::WirelessCommsRadioType), 1);
  // The rest is still the training machine's.
  EXPECT_EQ(registry.GetMachineRegKey()->GetByte(regid::Machine::MachineType), 23);
  EXPECT_EQ(registry.GetMachineApplicationRegKey()->GetString(MA::MachineName), "SIMULATOR");
  EXPECT_DOUBLE_EQ(registry.GetDimensionsRegKey()->GetDouble(regid::Dimensions::BladeWidth), 3.49);
}

// The settings store outlives the program object. A simulated single-mast dozer turns the over-cut
// protection off; a dozer started after it in the same process must find the key as a fresh
// process declares it, not as the single-mast machine left it.
TEST_F(KelvorAppTest, AProgramStartedAfterASimulatedSingleMastDozerFindsTheStoreAsAFreshProcess) {
  auto startSimulated = [this](const char* sw) {
    const char* argv[] = {"Kelvor", sw};
    m_app->GetCommandLineInfo().ParseCommandLine(2, argv);
    return m_app->InitialiseRegistry();
  };
  store::CKeyID<int> overCut;
  ASSERT_TRUE(startSimulated("-simdozer"));
  ASSERT_TRUE(overCut.Find(store::GetAppSettings(), "Display.VGSettings.General.UseOverCutProtection"));
  const int fresh = overCut.GetValue();
  TearDown();
  SetUp();
  ASSERT_TRUE(startSimulated("-simdozersingle"));
  ASSERT_NE(overCut.GetValue(), fresh) << "the single-mast dozer no longer changes the key: pick another";
  TearDown();
  SetUp();
  ASSERT_TRUE(startSimulated("-simdozer"));
  EXPECT_EQ(overCut.GetValue(), fresh);
}

// The settings of control box type 2 start as an excavator's, whose method check picks the depth
// method; a simulated dozer written over them gets a dozer's method.
TEST_F(KelvorAppTest, ASimulationMachineGetsAMethodOfItsOwnKind) {
  TearDown();
  SetUp();
  SetControlBoxType(2);
  const char* argv[] = {"Kelvor", "-simdozer"};
  m_app->GetCommandLineInfo().ParseCommandLine(2, argv);
  ASSERT_TRUE(m_app->InitialiseRegistry());
  EXPECT_EQ(m_app->GetRegistryObject()->GetMachineRegKey()->GetByte(regid::Machine::MachineType), 23);
  // The box's 2D system is replaced by the two receivers' 3D system the training machine simulates.
  CKelvorRegKey* application = m_app->GetRegistryObject()->GetMachineApplicationRegKey();
  EXPECT_EQ(application->GetByte(regid::MachineApplication::SystemType), 0);
  EXPECT_EQ(application->GetByte(regid::MachineApplication::MastSensorType), 1);
  const CVerticalGuidanceSettings settings;
  const int method = settings.GetVerticalGuidanceMethod();
  EXPECT_FALSE(settings.IsExcavatorMethod()) << method;
}

// The vertical guidance set-up sends a 2D blade method as a system type; the host switches the
// simulated dozer to the 2D system of that combination.
TEST_F(KelvorAppTest, A2DBladeMethodFromTheSetUpChangesTheSystemType) {
  const char* argv[] = {"Kelvor", "-simdozer"};
  m_app->GetCommandLineInfo().ParseCommandLine(2, argv);
  ASSERT_TRUE(m_app->InitialiseRegistry());
  const int before = GetSystemType();
  ASSERT_FALSE(Is2DSystemType(before));
  CKelvorMainFrameHost host(*m_app);
  auto request = std::make_shared<CSetSystemType>();
  request->m_nMethod = 7;  // cross slope on the left tip
  request->m_nLeft = 1;
  request->m_nRight = 0;
  host.ChangeSystemType(request);
  EXPECT_TRUE(Is2DSystemType(GetSystemType())) << GetSystemType();
}

// The machine type stored and its sections built and validated afresh; the new dimensions key.
CKelvorRegKey* RebuildForMachineType(CRegistry& registry, BYTE type) {
  registry.GetMachineRegKey()->SetByte(regid::Machine::MachineType, type, eLogNever);
  registry.BuildSections(type, false);
  registry.ValidateEntries(false);
  return registry.GetDimensionsRegKey();
}

TEST_F(KelvorAppTest, MachineConfigurationIsMadeConsistent) {
  namespace D = regid::Dimensions;
  struct Case {
    const char* name;
    BYTE type;
    BYTE leftMast, location, lightbar;
    BYTE expectLeftMast, expectLocation, expectLightbar;
  };
  const std::vector<Case> cases = {
      {"grader keeps a fitted mast of type 1", 24, 1, 5, 0, 1, 5, 0},
      {"wheel loader's mast of type 1 becomes 2", 30, 1, 5, 0, 2, 5, 0},
      {"excavator always has both masts of type 2 at location 5", 25, 0, 1, 0, 2, 5, 0},
      {"internal lightbar on control box type 1 becomes external", 23, 2, 5, 2, 2, 5, 1},
  };
  ASSERT_TRUE(m_app->InitialiseRegistry());
  CRegistry& registry = *m_app->GetRegistryObject();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKelvorRegKey* dimensions = RebuildForMachineType(registry, c.type);
    dimensions->SetByte(D::LeftMastType, c.leftMast, eLogNever);
    dimensions->SetByte(D::MastMountingLocation, c.location, eLogNever);
    registry.GetMachineApplicationRegKey()->SetByte(regid::MachineApplication::Lightbar, c.lightbar, eLogNever);
    m_app->MakeMachineConfigurationConsistent(1);
    EXPECT_EQ(dimensions->GetByte(D::LeftMastType), c.expectLeftMast);
    EXPECT_EQ(dimensions->GetByte(D::MastMountingLocation), c.expectLocation);
    EXPECT_EQ(registry.GetMachineApplicationRegKey()->GetByte(regid::MachineApplication::Lightbar), c.expectLightbar);
  }

  // An empty used-device set is replaced by what the machine and system type require, and the
  // repaired set is kept.
  CKelvorRegKey* application = registry.GetMachineApplicationRegKey();
  application->SetDeviceSet(regid::MachineApplication::UsedDevices, CDeviceSet(), eLogNever);
  m_app->MakeMachineConfigurationConsistent(1);
  const CDeviceSet repaired = application->GetDeviceSet(regid::MachineApplication::UsedDevices);
  EXPECT_FALSE(repaired.empty());
  m_app->MakeMachineConfigurationConsistent(1);
  EXPECT_TRUE(application->GetDeviceSet(regid::MachineApplication::UsedDevices) == repaired);
}

// An excavator or backhoe side still on the default measure-up loses it at start-up: the flag is
// cleared, its points become the null coordinate and its pitch and roll 0. A measured side keeps
// its values.
TEST_F(KelvorAppTest, DefaultMeasureupSidesAreCleared) {
  namespace D = regid::Dimensions;
  struct SSide {
    CRegEntryID* m_pFlag;
    CRegEntryID* m_apPoints[5];
    CRegEntryID* m_pPitch;
    CRegEntryID* m_pRoll;
  };
  const SSide sides[] = {
      {&D::LeftMeasureupDefault,
       {&D::LeftMeasureupMast, &D::LeftMeasureupBoomPivotRHS, &D::LeftMeasureupBucketTipCentre,
        &D::LeftMeasureupCentreOfRotation, &D::LeftMeasureupMastOffset},
       &D::LeftMeasureupPitch,
       &D::LeftMeasureupRoll},
      {&D::RightMeasureupDefault,
       {&D::RightMeasureupMast, &D::RightMeasureupBoomPivotRHS, &D::RightMeasureupBucketTipCentre,
        &D::RightMeasureupCentreOfRotation, &D::RightMeasureupMastOffset},
       &D::RightMeasureupPitch,
       &D::RightMeasureupRoll},
  };
  struct SCase {
    const char* m_pszName;
    BYTE m_type;
    bool m_abDefault[2];  // left, right
  };
  const SCase cases[] = {
      {"excavator, both sides on the default", eExcavator, {true, true}},
      {"backhoe loader, the left side on the default", eBackhoeLoader, {true, false}},
      {"excavator, both sides measured", eExcavator, {false, false}},
  };
  const C3DCoord measured{1, 2, 3};
  ASSERT_TRUE(m_app->InitialiseRegistry());
  CRegistry& registry = *m_app->GetRegistryObject();
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    CKelvorRegKey* dimensions = RebuildForMachineType(registry, c.m_type);
    for (size_t i = 0; i < 2; ++i) {
      dimensions->SetBool(*sides[i].m_pFlag, c.m_abDefault[i], eLogNever);
      for (CRegEntryID* point : sides[i].m_apPoints) dimensions->SetCoord(*point, measured, eLogNever);
      dimensions->SetDouble(*sides[i].m_pPitch, 0.1, eLogNever);
      dimensions->SetDouble(*sides[i].m_pRoll, 0.2, eLogNever);
    }
    m_app->MakeMachineConfigurationConsistent(1);
    for (size_t i = 0; i < 2; ++i) {
      SCOPED_TRACE(i == 0 ? "left" : "right");
      const bool cleared = c.m_abDefault[i];
      EXPECT_FALSE(dimensions->GetBool(*sides[i].m_pFlag));
      for (CRegEntryID* point : sides[i].m_apPoints)
        EXPECT_TRUE(dimensions->GetCoord(*point) == (cleared ? C3DCoord{} : measured)) << point->m_pszName;
      EXPECT_DOUBLE_EQ(dimensions->GetDouble(*sides[i].m_pPitch), cleared ? 0.0 : 0.1);
      EXPECT_DOUBLE_EQ(dimensions->GetDouble(*sides[i].m_pRoll), cleared ? 0.0 : 0.2);
    }
  }
}

// ---- Bus handlers, kept messages and small queries -----------------------------------------

TEST_F(KelvorAppTest, TheLiftSensorHandlersReadTheMachineConfigurationOnceStarted) {
  struct Case {
    const char* name;
    BYTE mastSensorType, leftMast, rightMast, currentLocation, location;
    bool laserOnElectricMast, antennaOnMast;
    int leftKind, rightKind;  // GetMastSideSensorKind of each side
  };
  // Laser receivers on two electric masts in the centre; a GNSS antenna on the right mast.
  for (const Case& c : {Case{"2D masts", eDual2D, 1, 1, 3, 3, true, false, 3, 3},
                        Case{"GNSS mast", eSingleGNSS, 0, 1, 2, 2, false, true, 1, 2}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    PrepareCurrentSettings([&c](CRegistry& registry) {
      CKelvorRegKey* dimensions = registry.GetDimensionsRegKey();
      registry.GetMachineRegKey()->SetByte(regid::Machine::MachineType, eDozer, eLogNever);
      registry.GetMachineApplicationRegKey()->SetByte(regid::MachineApplication::MastSensorType, c.mastSensorType,
                                                      eLogNever);
      dimensions->SetByte(regid::Dimensions::CurrentLeftMastType, c.leftMast, eLogNever);
      dimensions->SetByte(regid::Dimensions::CurrentRightMastType, c.rightMast, eLogNever);
      dimensions->SetByte(regid::Dimensions::CurrentMastMountingLocation, c.currentLocation, eLogNever);
      dimensions->SetByte(regid::Dimensions::MastMountingLocation, c.location, eLogNever);
    });
    ASSERT_TRUE(Start());
    const CLiftSensorMachineFacts facts = GetLiftSensorMachineFacts();
    EXPECT_EQ(facts.m_nMastSensorType, c.mastSensorType);
    EXPECT_EQ(facts.IsLaserOnElectricMast(), c.laserOnElectricMast);
    EXPECT_EQ(facts.IsMastUW755(0), c.leftMast == 1);
    EXPECT_EQ(facts.IsMastUW755(1), c.rightMast == 1);
    EXPECT_EQ(facts.m_nCurrentMastMountingLocation, c.currentLocation);
    EXPECT_EQ(facts.GetMastSideSensorKind(0), c.leftKind);
    EXPECT_EQ(facts.GetMastSideSensorKind(1), c.rightKind);
    EXPECT_EQ(facts.m_bGNSSAntennaOnMast, c.antennaOnMast);
    EXPECT_EQ(facts.m_bIs3DSystem, Is3DSystem());
  }
}

TEST_F(KelvorAppTest, KeptMessagesHandlersAndQueriesAreInPlaceFromTheFirstStep) {
  using CLiftStyle = CSimpleMessage<ELiftStyleFromRoad, unsigned int>;
  using CLanguageChange = CTypeTaggedMessage<CLanguageChangeTagClass, CString>;
  using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
  ASSERT_TRUE(Start());
  EXPECT_NE(m_app->GetDisplayManager(), nullptr) << "the run screen comes with the main window";
  EXPECT_FALSE(m_app->GetSoftwareVersion().empty());
  EXPECT_EQ(m_app->GetSoftwareVersionShown(), m_app->GetSoftwareVersion());
  EXPECT_FALSE(m_app->IsManagerMode());
  ASSERT_NE(m_app->GetMainFrame(), nullptr);
  EXPECT_FALSE(m_app->GetMainFrame()->IsManagerMode());
  m_app->EnableManagerMode();
  EXPECT_TRUE(m_app->IsManagerMode());
  EXPECT_TRUE(m_app->GetMainFrame()->IsManagerMode());

  (new CMessage<CLiftStyle>(MakePooled<CLiftStyle>(CLiftStyle{static_cast<ELiftStyleFromRoad>(0), 3})))->Publish();
  ASSERT_NE(KeepLatestMessage::GetLatest<CLiftStyle>(0).Get(), nullptr) << "the store exists before any module";

  // Configuration change 47 re-creates the normal modules, and nothing of the old configuration
  // stays kept.
  m_app->OnConfigurationChange(MakePooled<CChange>(CChange{static_cast<EConfigurationChange>(47), 0}));
  EXPECT_TRUE(HasLine(*m_trace, "Running defered recreation of threaded modules"));
  EXPECT_EQ(KeepLatestMessage::GetLatest<CLiftStyle>(0).Get(), nullptr);

  // The language change is taken on the publishing thread.
  (new CMessage<CLanguageChange>(std::make_shared<CLanguageChange>(CLanguageChange{CString("\\Kelvor\\French.zip")})))
      ->Publish();
  EXPECT_EQ(GetSelectedLanguage("Kelvor"), "\\Kelvor\\French.zip");

  // The settings' developer-menu test answers with the access code.
  EXPECT_FALSE(IsDeveloperMenuEnabled());
  m_app->GetRegistryObject()->GetCommonApplicationRegKey()->SetULong(regid::CommonApplication::EnableDeveloperMenu,
                                                                      kDefaultDeveloperAccessCode, eLogNever);
  EXPECT_TRUE(IsDeveloperMenuEnabled());

  m_app->ExitInstance();
  (new CMessage<CLanguageChange>(std::make_shared<CLanguageChange>(CLanguageChange{CString("Other")})))->Publish();
  EXPECT_EQ(GetSelectedLanguage("Kelvor"), "\\Kelvor\\French.zip") << "unsubscribed at exit";
}

// The developer and CAN debug access codes and the preset file key are settings read at start-up,
// never logged: a changed code opens the developer menu and the CAN debug messages, the built-in
// default then no longer does, and preset files are scrambled with the changed key.
TEST_F(KelvorAppTest, TheAccessCodesAndThePresetFileKeyAreTheSettingsReadAtStartUp) {
  PrepareCurrentSettings([](CRegistry& registry) {
    CKelvorRegKey& application = *registry.GetCommonApplicationRegKey();
    EXPECT_EQ(application.GetULong(regid::CommonApplication::DeveloperAccessCode), 2718081u);
    EXPECT_EQ(application.GetULong(regid::CommonApplication::CANDebugAccessCode), 8140267u);
    application.SetULong(regid::CommonApplication::DeveloperAccessCode, 1234567, eLogAlways);
    application.SetULong(regid::CommonApplication::CANDebugAccessCode, 7654321, eLogAlways);
    EXPECT_EQ(application.GetString(regid::CommonApplication::PresetFileScrambleKey), "PsfKey-91");
    application.SetString(regid::CommonApplication::PresetFileScrambleKey, "Other-Key", eLogAlways);
  });
  ASSERT_TRUE(Start());
  CKelvorRegKey& application = *m_app->GetRegistryObject()->GetCommonApplicationRegKey();
  struct Case {
    DWORD stored;
    bool developer;
    bool canDebug;
  };
  for (const Case& c : {Case{kDefaultDeveloperAccessCode, false, false}, Case{kDefaultCANDebugAccessCode, false, false},
                        Case{1234567, true, false}, Case{7654321, false, true}}) {
    application.SetULong(regid::CommonApplication::EnableDeveloperMenu, c.stored, eLogNever);
    application.SetULong(regid::CommonApplication::EnableCANDebugMessages, c.stored, eLogNever);
    EXPECT_EQ(IsDeveloperMenuEnabled(), c.developer) << c.stored;
    EXPECT_EQ(IsCANDebugMessagesEnabled(), c.canDebug) << c.stored;
  }
  EXPECT_FALSE(HasLine(*m_trace, "1234567"));
  EXPECT_FALSE(HasLine(*m_trace, "7654321"));
  std::vector<char> bytes = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  ScramblePresetBytes(bytes);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Other-KeyO");
  EXPECT_FALSE(HasLine(*m_trace, "Other-Key"));
  m_app->ExitInstance();
  SetDeveloperAccessCode(kDefaultDeveloperAccessCode);
  SetCANDebugAccessCode(kDefaultCANDebugAccessCode);
  SetPresetFileKey(kDefaultPresetFileKey);
}

// The kept records outlive the program object, and the program tick goes on from where it stood:
// a program started after another in the same process finds none of the other's messages kept
// (a cross section of the other's design would be drawn as this one's, fresh).
TEST_F(KelvorAppTest, AProgramStartedAfterAnotherFindsNoneOfItsKeptMessages) {
  using CLiftStyle = CSimpleMessage<ELiftStyleFromRoad, unsigned int>;
  ASSERT_TRUE(Start());
  (new CMessage<CLiftStyle>(MakePooled<CLiftStyle>(CLiftStyle{static_cast<ELiftStyleFromRoad>(0), 3})))->Publish();
  ASSERT_NE(KeepLatestMessage::GetLatest<CLiftStyle>(0).Get(), nullptr);
  TearDown();
  SetUp();
  ASSERT_TRUE(Start());
  EXPECT_EQ(KeepLatestMessage::GetLatest<CLiftStyle>(0).Get(), nullptr);
}

// ---- Main window ----------------------------------------------------------------------------

TEST_F(KelvorAppTest, StartUpShowsTheMainWindowAtTheDisplaySizeOfTheControlBox) {
  struct Case {
    LONG type;
    int width, height;
    const char* reference;
  };
  runscreen::testing::CProgramStrings strings;  // the program's texts and pictures
  for (const Case& c : {Case{1, 480, 234, "main_window_box1.png"}, Case{3, 800, 480, "main_window_box3.png"}}) {
    SCOPED_TRACE(c.type);
    TearDown();
    SetUp();
    SetControlBoxType(c.type);
    // The picture is of a machine with no position and no guidance: the start keeps nothing of
    // the program before it.
    m_app = std::make_unique<CTestApp>();  // the command line takes the display size as it is made
    ASSERT_TRUE(Start());
    CMainFrame* frame = m_app->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(m_app->m_pMainWnd, frame);
    EXPECT_EQ(m_app->GetShutdownMainWindow(), frame);

    char text[64] = {};
    GetClassName(frame->m_hWnd, text, sizeof text);
    EXPECT_STREQ(text, "QuenrixStelko");
    GetWindowText(frame->m_hWnd, text, sizeof text);
    EXPECT_STREQ(text, "Kelvor");
    EXPECT_FALSE(GetWindowLong(frame->m_hWnd, GWL_STYLE) & (WS_THICKFRAME | WS_MAXIMIZEBOX));
    RECT client{};
    GetClientRect(frame->m_hWnd, &client);
    EXPECT_EQ(client.right, c.width);
    EXPECT_EQ(client.bottom, c.height);
    // The lightbar's strip below the display only for the box with a lightbar of its own.
    EXPECT_EQ(host::IsBuiltInLightbarFitted(), c.type == 3);
    // The client area is the display: the caption lies above it, so that the status bar and the
    // last soft key along the bottom are on the screen.
    POINT origin{0, 0};
    ClientToScreen(frame->m_hWnd, &origin);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
    EXPECT_TRUE(IsWindowVisible(frame->m_hWnd));
    EXPECT_EQ(m_app->GetTopManagedWindow(), frame->m_hWnd);
    // The application is the window stack's bottom entry, and nothing covers it.
    EXPECT_EQ(CQM_WindowManager::GetBottomManagedWindow().m_pManager, static_cast<CQM_WindowManager*>(m_app.get()));
    EXPECT_EQ(CQM_WindowManager::GetTopManagedWindow().m_eKind, eWindowKindApplication);
    EXPECT_TRUE(frame->IsBlinkEnabled());
    EXPECT_TRUE(frame->GetBlinkTimer().IsRunning());
    EXPECT_TRUE(frame->IsMessageDelayRunning());
    // Other processes of this user reach it through its socket.
    EXPECT_TRUE(std::filesystem::exists(CMainFrameRemoteRequests::GetDefaultPath()));

    mainframe_testing::PumpUI();
    EXPECT_EQ(host::GetScreen().GetWidth(), c.width);
    EXPECT_EQ(host::GetScreen().GetHeight(), c.height);
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/kelvor/" + c.reference);
  }
}

TEST_F(KelvorAppTest, TheRunningMainWindowDescribesWhatIsOnTheScreen) {
  runscreen::testing::CProgramStrings strings;  // the program's texts, as its resources give them
  // The description is of a machine with no position and no guidance (the start keeps nothing of
  // the program before it).
  ASSERT_TRUE(Start());
  CMainFrame* frame = m_app->GetMainFrame();
  ASSERT_NE(frame, nullptr);
  mainframe_testing::PumpUI();

  char answer[1024] = {};
  SendMessage(frame->m_hWnd, WM_GET_TEXT_ANSWER, sizeof answer, reinterpret_cast<LPARAM>(answer));
  // The main window is on top and shows no box: the build, the maker, the layout, the run
  // screen's six soft keys (the dual-GNSS dozer's blade focus, design and positioning keys) and
  // the machine.
  const std::string machineType = GetMachineSubClassName();
  EXPECT_EQ(std::string(answer),
            "SVN_REV=\"Branches/Stelko%202010%20C2\",44572\nMANUFACTURER=" + m_app->GetManufacturer() +
                "\nLAYOUT=PX765\nSK0=0:\"Blade:\\nLeft\"\nSK1=0:\"\"\nSK2=0:\"\"\nSK3=0:\"\"\nSK4=0:\"Design:"
                "\\nNone\"\nSK5=0:\"GPS\"\n"
                // The first information screen with the dozer's default lines.
                "TEXTAREA=0,0,420,218\n"
                "TEXTLINE=eCutFillLeft,\"m\",\"Cut/Fill Left\",\"\",-1,\"\",eBlack\n"
                "TEXTLINE=eCutFillRight,\"m\",\"Cut/Fill Right\",\"\",-1,\"\",eBlack\n"
                "TEXTLINE=eDesignElevation,\"m\",\"Design Elev.\",\"\",-1\n"
                "TEXTLINE=eSlopeInfo,\"%\",\"Cross Slope\",\"N/A\",1,2\n"
                "TEXTLINE=eSatellites,\"\",\"Satellites\",\"\"\n"
                "MACHINE_TYPE=" +
                machineType + "\n");
  EXPECT_FALSE(machineType.empty());
}

TEST_F(KelvorAppTest, ACShutdownFromAWorkerThreadClosesTheMainWindowAndEndsTheLoop) {
  ASSERT_TRUE(Start());
  CMainFrame* frame = m_app->GetMainFrame();
  ASSERT_NE(frame, nullptr);
  const HWND window = frame->m_hWnd;
  ASSERT_FALSE(m_app->GetModuleLists().GetModules(CModuleLists::kNormalModules).empty());

  std::thread([] { (new CMessage<CShutdown>(nullptr))->Publish(); }).join();
  EXPECT_EQ(m_app->Run(), 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(m_app->GetMainFrame(), nullptr);
  EXPECT_EQ(m_app->GetShutdownMainWindow(), nullptr);
  EXPECT_TRUE(m_app->GetModuleLists().GetModules(CModuleLists::kNormalModules).empty());
  EXPECT_TRUE(m_app->GetModuleLists().GetModules(CModuleLists::kPersistentModules).empty());
  EXPECT_TRUE(m_trace->Contains("CShutdown received()... Starting shutdown procedure"));
}

TEST_F(KelvorAppTest, TheUIThreadsTimesGrowAndTheirChangesAddUp) {
  DWORD kernel1 = 0, kernelDelta1 = 0, user1 = 0, userDelta1 = 0;
  ASSERT_TRUE(m_app->GetThreadTimes(&kernel1, &kernelDelta1, &user1, &userDelta1));
  EXPECT_EQ(kernelDelta1, kernel1);
  EXPECT_EQ(userDelta1, user1);
  // Some work on this (the UI) thread, read from another thread as the system monitor does.
  volatile double sink = 0;
  for (int i = 0; i < 20000000; ++i) sink = sink + i * 0.5;
  DWORD kernel2 = 0, kernelDelta2 = 0, user2 = 0, userDelta2 = 0;
  bool read = false;
  std::thread([&] { read = m_app->GetThreadTimes(&kernel2, &kernelDelta2, &user2, &userDelta2); }).join();
  ASSERT_TRUE(read);
  EXPECT_GT(user2 + kernel2, user1 + kernel1);
  EXPECT_LE(user2 - user1, userDelta2 + 1);  // each figure is rounded down on its own
  EXPECT_GE(user2 - user1 + 1, userDelta2);
}

TEST_F(KelvorAppTest, AFreshTrainingStartPlacesTheSampleSiteAndGuidesOnThePlane) {
  m_app->m_bRealModules = true;
  using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
  CPublishedMessages<CChange> changes;
  CPublishedMessages<CVerticalGuidanceParameters> guidance;
  CPublishedMessages<CTrackedNotificationReplyMessage> replies;
  ASSERT_TRUE(Start({"-nosplash", "-simdozer"}));
  EXPECT_TRUE(HasLine(*m_trace, "Training sample site: design placed in \\Kelvor\\Sample Plane"));
  EXPECT_TRUE(HasLine(*m_trace, "Training sample site: design placed in \\Kelvor\\Sample Mound"));
  EXPECT_TRUE(HasLine(*m_trace, "Training sample site: design placed in \\Kelvor\\Sample Road"));
  EXPECT_TRUE(Exists("Kelvor/Sample Road/sample-road.SDR"));

  // The plane loads: configuration change 6 with the loaded status, and design kind 3 stored.
  ASSERT_TRUE(m_trace->WaitFor("Design file loaded: \\Kelvor\\Sample Plane\\sample-plane.YVQ"));
  bool loaded = false;
  for (size_t n = 1; !loaded; ++n) {
    const auto change = changes.WaitFor(n);
    ASSERT_NE(change, nullptr) << "no configuration change 6";
    loaded = change->m_Event == static_cast<EConfigurationChange>(6) && change->m_Param == 0;
  }
  ASSERT_TRUE(m_trace->WaitFor("Registry: Common\\Navigation\\Model set to 3"));
  // The training machine stands on the plane's origin and its receivers' positions arrive; the
  // blade is level on the surface there, and the processor guides to the plane of the file.
  ASSERT_TRUE(m_trace->WaitFor("Training mode: the simulated GNSS receivers feed the blade control manager"));
  const std::unique_ptr<CPlaneDesign> plane = ReadYVQDesign("\\Kelvor\\Sample Plane\\sample-plane.YVQ");
  ASSERT_NE(plane, nullptr);
  std::shared_ptr<const CVerticalGuidanceParameters> onPlane;
  for (size_t n = 1; !onPlane && n < 100; ++n) {
    const auto record = guidance.WaitFor(n);
    ASSERT_NE(record, nullptr) << "no vertical guidance on the plane";
    if (record->m_pDesignPlane && record->m_pDesignPlane->IsUsable() && record->m_pPosition) onPlane = record;
  }
  ASSERT_NE(onPlane, nullptr);
  for (const C3DCoord& tip : {onPlane->m_pPosition->LeftPosition, onPlane->m_pPosition->RightPosition}) {
    EXPECT_NEAR(tip.x, 480000, 5);
    EXPECT_NEAR(tip.y, 6100000, 5);
    EXPECT_NEAR(tip.z, plane->m_dOriginElevation, 0.01);
  }
  // The machine faces north: its receivers stand east-west on the blade, and so do the tips, the
  // blade's width apart.
  const C3DCoord across = onPlane->m_pPosition->RightPosition - onPlane->m_pPosition->LeftPosition;
  EXPECT_NEAR(across.x, 3.49, 0.01);
  EXPECT_NEAR(across.y, 0, 0.01);
  EXPECT_NEAR(onPlane->m_pDesignPlane->m_point.z,
              plane->GetPlaneElevation(onPlane->m_pDesignPlane->m_point.x, onPlane->m_pDesignPlane->m_point.y), 1e-6);
  // W (faster) twice: the machine drives off north, the blade's tips with it.
  CMainFrame* frame = m_app->GetMainFrame();
  ASSERT_NE(frame, nullptr);
  host::ResetInputState();
  SetFocus(frame->m_hWnd);
  for (int press = 0; press < 2; ++press) {
    host::InjectKey('W', true, false);
    host::InjectKey('W', false, false);
    mainframe_testing::PumpUI();
  }
  const double startNorthing = onPlane->m_pPosition->LeftPosition.y;
  bool moved = false;
  const size_t first = guidance.Count() + 1;
  for (size_t n = first; !moved && n < first + 100; ++n) {
    const auto record = guidance.WaitFor(n);
    ASSERT_NE(record, nullptr) << "the machine did not drive off";
    moved = record->m_pPosition && record->m_pPosition->LeftPosition.y > startNorthing + 0.1;
  }
  EXPECT_TRUE(moved);
  host::ResetInputState();
  EXPECT_TRUE(HasLine(*m_trace, "Training mode jump to 480000 6100000"));
  // The design change's tracked notification ends, and the lightbar module is not among the
  // modules that left it to its time-out.
  ASSERT_NE(mainframe_testing::PumpUIUntilRecorded(replies, 1, std::chrono::seconds(15)), nullptr);
  for (const std::string& line : m_trace->Matching("failed to reply to a tracked notification"))
    EXPECT_EQ(line.find("CLightbarModule"), std::string::npos) << line;
}

// A training start on a root that holds only a design of the operator's own, far from the sample
// site: the machine starts on it, with the blade on its surface at its reference point.
TEST_F(KelvorAppTest, ATrainingStartOnAnOwnDesignStandsTheMachineOnIt) {
  m_app->m_bRealModules = true;
  WriteHost("Kelvor/My Pad/mypad.YVQ",
            "Quenrix Surface Design\r\nV03.00\r\nMy pad\r\nDUAL SLOPE 1\r\n6200000.0000\r\n500000.0000\r\n"
            "50.0000\r\n30.000000\r\n1.000000\r\n0.500000\r\n0.300000\r\n4\r\n6199850.0000\r\n499850.0000\r\n"
            "6200150.0000\r\n499850.0000\r\n6200150.0000\r\n500150.0000\r\n6199850.0000\r\n500150.0000\r\n");
  CPublishedMessages<CVerticalGuidanceParameters> guidance;
  CPublishedMessages<CTrackedNotificationReplyMessage> replies;
  ASSERT_TRUE(Start({"-nosplash", "-simdozer"}));
  const auto boxes = std::make_shared<CAnsweredDeviceBoxes>(MakeProgramDeviceResponseMonitorServices());
  SetDeviceResponseMonitorServices(boxes);
  EXPECT_FALSE(Exists("Kelvor/Sample Plane/sample-plane.YVQ"));
  ASSERT_TRUE(app_testing::PumpUntilLogged(*m_trace, "Design file loaded: \\Kelvor\\My Pad\\mypad.YVQ"));
  std::shared_ptr<const CVerticalGuidanceParameters> onPad;
  for (size_t n = 1; !onPad && n < 100; ++n) {
    const auto record = guidance.WaitFor(n);
    ASSERT_NE(record, nullptr) << "no vertical guidance on the operator's design";
    if (record->m_pDesignPlane && record->m_pDesignPlane->IsUsable() && record->m_pPosition) onPad = record;
  }
  ASSERT_NE(onPad, nullptr);
  EXPECT_NEAR(onPad->m_pPosition->LeftPosition.x, 500000, 5);
  EXPECT_NEAR(onPad->m_pPosition->LeftPosition.y, 6200000, 5);
  EXPECT_NEAR(onPad->m_pPosition->LeftPosition.z, 50, 0.01);
  EXPECT_TRUE(m_trace->Contains("Training: the machine stands on \\Kelvor\\My Pad\\mypad.YVQ"));
  ASSERT_NE(mainframe_testing::PumpUIUntilRecorded(replies, 1, std::chrono::seconds(15)), nullptr);
}

TEST_F(KelvorAppTest, TheKeypadReachesTheHotKeysOfTheRunningProgram) {
  ASSERT_TRUE(Start());
  CMainFrame* frame = m_app->GetMainFrame();
  ASSERT_NE(frame, nullptr);
  host::ResetInputState();
  SetFocus(frame->m_hWnd);
  mainframe_testing::PumpUI();
  mainframe_testing::CBusRecorder recorder;

  const auto key = [](BYTE vk, bool down, bool alt = false) {
    host::InjectKey(vk, down, alt);
    mainframe_testing::PumpUI();
  };
  const auto altKey = [&key](BYTE vk) {
    key(VK_MENU, true);
    key(vk, true, true);
    key(vk, false, true);
    key(VK_MENU, false);
  };
  // The keys the run screen's base leaves reach the main window's own handling: F7's short
  // press, Escape and Up each raise their event.
  for (BYTE vk : {BYTE{VK_F7}, BYTE{VK_ESCAPE}, BYTE{VK_UP}}) {
    key(vk, true);
    key(vk, false);
  }
  // The UI thread's hot keys work: Alt+I raises its run-screen event (which the run screen
  // passes on as arrow event 24), Alt+F11 shuts down.
  altKey('I');
  recorder.Drain();
  EXPECT_EQ(recorder.m_events, (mainframe_testing::CCalls{"5", "103", "1", "148 p5", "24 p5"}));
  EXPECT_FALSE(IsShutdownStarted());
  altKey(VK_F11);
  EXPECT_TRUE(IsShutdownStarted());
  EXPECT_EQ(m_app->GetMainFrame(), nullptr) << "the close request was taken by the loop";
  host::ResetInputState();
}

// Presses the run-screen key of the command and runs `check` in the dialog it opens (the dialog
// of type T), which must then close.
template <class T, class App>
void ExpectRunScreenKeyOpens(App& app, unsigned int command, const std::function<void()>& check) {
  auto* display = dynamic_cast<CDisplayManager*>(app.GetDisplayManager());
  ASSERT_NE(display, nullptr);
  int position = -1;
  for (int i = 0; i < 6; ++i)
    if (const auto key = display->GetShownKey(i); key && key->GetCommand() == command) position = i;
  ASSERT_GE(position, 0) << "no key " << command << " on the run screen";
  host::ResetInputState();
  SetFocus(app.GetMainFrame()->m_hWnd);
  bool opened = false;
  ui::testing::CModalScript script({{"the dialog", [] { return ui::testing::CModalScript::FrontPage<T>() != nullptr; },
                                     [&] {
                                       opened = true;
                                       check();
                                     }}});
  ui::testing::CModalScript::Key(static_cast<BYTE>(VK_F1 + position));
  mainframe_testing::PumpUI();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_TRUE(opened);
  host::ResetInputState();
}

// The run screen's mast key on a machine with an electric mast opens the electric mast dialog;
// with no mast handler running the dialog shows the masts as not connected (no mast keys).
TEST_F(KelvorAppTest, TheElectricMastKeyOpensTheMastDialog) {
  design::testing::CProgramResources resources;
  ASSERT_TRUE(Start());
  CRegistry& registry = *m_app->GetRegistryObject();
  registry.GetMachineApplicationRegKey()->SetByte(regid::MachineApplication::MastSensorType, 0, eLogNever);
  registry.GetDimensionsRegKey()->SetByte(regid::Dimensions::LeftMastType, 1, eLogNever);
  m_app->OnRecreateModulesRequest();
  ExpectRunScreenKeyOpens<sensors::CElectricMastDialog>(*m_app, 5411u, [] {
    EXPECT_EQ(ui::testing::CModalScript::SoftkeyCaption(0), "") << "no mast is connected";
    ui::testing::CModalScript::Key(VK_ESCAPE);
  });
}

// On a machine guided by a total station the run screen's positioning key opens the instrument's
// dialog, the tracking one's or the robotic one's; with no instrument handler running neither
// shows instrument keys.
TEST_F(KelvorAppTest, ThePositioningKeyOpensTheTotalStationDialogs) {
  design::testing::CProgramResources resources;
  ASSERT_TRUE(Start());
  CRegistry& registry = *m_app->GetRegistryObject();
  registry.GetMachineApplicationRegKey()->SetByte(regid::MachineApplication::MastSensorType, 3, eLogNever);
  const auto noInstrumentKeys = [] {
    for (int key = 2; key < 6; ++key) EXPECT_EQ(ui::testing::CModalScript::SoftkeyCaption(key), "") << key;
    ui::testing::CModalScript::Key(VK_ESCAPE);
  };
  registry.GetQYJRegKey()->SetByte(regid::QYJ::QYJType, 1, eLogNever);
  m_app->OnRecreateModulesRequest();
  ExpectRunScreenKeyOpens<sensors::CQYJDialog>(*m_app, 20101u, noInstrumentKeys);
  registry.GetQYJRegKey()->SetByte(regid::QYJ::QYJType, 2, eLogNever);
  m_app->OnRecreateModulesRequest();
  ExpectRunScreenKeyOpens<sensors::CTamsoDialog>(*m_app, 20068u, noInstrumentKeys);
}

// On a GNSS machine the positioning key opens the GNSS dialog on the stored accuracy mode.
TEST_F(KelvorAppTest, ThePositioningKeyOfAGNSSMachineOpensTheGPSDialog) {
  design::testing::CProgramResources resources;
  ASSERT_TRUE(Start());
  CRegistry& registry = *m_app->GetRegistryObject();
  registry.GetMachineApplicationRegKey()->SetByte(regid::MachineApplication::MastSensorType, 2, eLogNever);
  registry.GetGPSRegKey()->SetByte(regid::GPS::GPSAccuracyCurrentMode, 0, eLogNever);
  m_app->OnRecreateModulesRequest();
  ExpectRunScreenKeyOpens<sensors::CGPSDialog>(*m_app, 2829u, [] {
    EXPECT_EQ(ui::testing::CModalScript::FrontPage<sensors::CGPSDialog>()->GetShownMode(), 0);
    ui::testing::CModalScript::Key(VK_ESCAPE);
  });
}

}  // namespace

namespace {

TEST_F(KelvorAppTest, StartUpLogsTheUIThreadTheTidierAndTheMachineName) {
  EXPECT_TRUE(Start());
  EXPECT_TRUE(HasLine(*m_trace, "Main UI Thread id = 0x"));
  EXPECT_TRUE(HasLine(*m_trace, "FS Tidier: Starting scan"));
  EXPECT_TRUE(HasLine(*m_trace, "FS Tidier: Scan complete"));
  EXPECT_TRUE(HasLine(*m_trace, "Machine Name = "));
}

// The surround style is the control box type for types 2 and 3, 1 for any other, 0 without the
// switch.
TEST_F(KelvorAppTest, KeypadSurroundStyleFollowsTheSwitchAndTheControlBox) {
  struct Case {
    bool surround;
    long boxType;
    int style;
  };
  for (const Case& c : {Case{false, 3, 0}, Case{true, 1, 1}, Case{true, 2, 2}, Case{true, 3, 3}}) {
    TearDown();
    SetUp();
    SetControlBoxType(c.boxType);
    std::vector<std::string> arguments = {"-nosplash"};
    if (c.surround) arguments.push_back("-surround=Frame");
    EXPECT_TRUE(Start(arguments));
    EXPECT_EQ(GetKeypadSurroundStyle(), c.style) << c.surround << " " << c.boxType;
  }
  SetKeypadSurroundStyle(0);
}

}  // namespace

namespace {

// The module order as the program's design lists it, every gate on.
TEST_F(KelvorAppTest, ModulesComeInTheListedOrder) {
  for (long boxType : {1L, 3L}) {
    SCOPED_TRACE(boxType);
    TearDown();
    SetUp();
    SetControlBoxType(boxType);
    PrepareCurrentSettings([](CRegistry& registry) {
      CKelvorRegKey* machine = registry.GetMachineApplicationRegKey();
      machine->SetBool(regid::MachineApplication::ZOLKThreadsEnabled, true, eLogNever);
      machine->SetByte(regid::MachineApplication::MastSensorType, 1, eLogNever);
      machine->SetByte(regid::MachineApplication::Lightbar, 1, eLogNever);
      registry.GetNMEAInterfaceRegKey()->SetBool(regid::NMEAInterface::InterfaceStatus, true, eLogNever);
      registry.GetCommonApplicationRegKey()->SetBool(regid::CommonApplication::DemonstrationModeOn, true, eLogNever);
    });
    ASSERT_TRUE(Start());
    std::vector<std::string> persistent = {"CZOLKMachineConnection", "CIOManager"};
    if (boxType == 3) persistent.insert(persistent.begin() + 1, "CUSBDataSyncThread");
    std::vector<std::string> names = ModuleNames(*m_app, CModuleLists::kPersistentModules);
    for (std::string& name : names) name = name.substr(name.rfind(':') == std::string::npos ? 0 : name.rfind(':') + 1);
    EXPECT_EQ(names, persistent);
    EXPECT_EQ(ModuleNames(*m_app, CModuleLists::kNormalModules),
              (std::vector<std::string>{"CPlaybackThread",
                                        "CCoverageRenderer",
                                        "CProductionReportingThread",
                                        "CNMEAInterfaceThread",
                                        "CSnowMobileInterfaceThread",
                                        "CPlanViewMap",
                                        "CStandaloneCrossSectionView",
                                        "CStandaloneProfileView",
                                        "CSplitCrossSectionView",
                                        "CSplitProfileView",
                                        "CLevelView",
                                        "CAvoidanceZones",
                                        "CPagingManager",
                                        "CLWKReaderThread",
                                        "CKelvorNavigationProcessor",
                                        "CCoverageProcessor",
                                        "CPointStoreProcessor",
                                        "CRASManager",
                                        "CNormalAlignmentBackgroundSearchThread",
                                        "CMasterAlignmentBackgroundSearchThread",
                                        "CGenericBackgroundSearchThread",
                                        "CLightbarModule",
                                        "CThreadedWorker",
                                        "CFTPManagerThread",
                                        "CKelvorwwwThread",
                                        "CKelvorSystemMonitorModule"}));
  }
}

}  // namespace

namespace {

// Blade focus by mounting location and machine, the second controlled valve only where the
// machine has it, and automatics refused to a 3D dozer-like machine without a cross-slope sensor.
TEST_F(KelvorAppTest, BladeFocusValvesAndAutomaticsAreMadeConsistent) {
  namespace D = regid::Dimensions;
  namespace A = regid::MachineApplication;
  struct Case {
    const char* name;
    BYTE type, location, currentLocation, mastSensor, focus, valves;
    BYTE expectFocus, expectValves;
    bool expectAutos;
  };
  const std::vector<Case> cases = {
      {"dozer with one receiver focuses on the centre", 23, 4, 0, 0, 0, 3, 2, 1, true},
      {"type 38 with one receiver keeps its focus", 38, 4, 0, 0, 1, 0, 1, 0, true},
      {"excavator keeps the centre", 25, 5, 0, 0, 2, 0, 2, 0, true},
      {"miller keeps its second valve", 36, 5, 0, 0, 0, 3, 0, 3, true},
      {"dozer with two masts loses the centre", 23, 5, 0, 0, 2, 0, 0, 0, true},
      {"towed scraper on a dual receiver keeps the centre", 27, 5, 0, 2, 2, 0, 2, 0, true},
      {"towed scraper on one receiver loses the centre", 27, 5, 0, 1, 2, 0, 0, 0, true},
      {"grader keeps its second valve", 24, 5, 0, 0, 0, 3, 0, 3, true},
      {"3D dozer on the blade without cross-slope sensor", 23, 5, 1, 1, 0, 0, 0, 0, false},
      {"2D dozer", 23, 5, 1, 0, 0, 0, 0, 0, true},
      {"3D wheel loader", 30, 5, 1, 1, 0, 0, 0, 0, true},
  };
  ASSERT_TRUE(m_app->InitialiseRegistry());
  CRegistry& registry = *m_app->GetRegistryObject();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKelvorRegKey* dimensions = RebuildForMachineType(registry, c.type);
    CKelvorRegKey* application = registry.GetMachineApplicationRegKey();
    dimensions->SetByte(D::MastMountingLocation, c.location, eLogNever);
    dimensions->SetByte(D::CurrentMastMountingLocation, c.currentLocation, eLogNever);
    application->SetByte(A::MastSensorType, c.mastSensor, eLogNever);
    application->SetDeviceSet(A::UsedDevices, CDeviceSet(), eLogNever);
    registry.GetNavigationRegKey()->SetByte(regid::Navigation::BladeFocus, c.focus, eLogNever);
    registry.GetControlsRegKey()->SetByte(regid::Controls::ControlledValves, c.valves, eLogNever);
    m_app->MakeMachineConfigurationConsistent(1);
    EXPECT_EQ(registry.GetNavigationRegKey()->GetByte(regid::Navigation::BladeFocus), c.expectFocus);
    EXPECT_EQ(registry.GetControlsRegKey()->GetByte(regid::Controls::ControlledValves), c.expectValves);
    // The used devices were repaired first; the rule reads the repaired set.
    const bool crossSlope = application->GetDeviceSet(A::UsedDevices).Contains(12);
    if (!c.expectAutos) {
      EXPECT_FALSE(crossSlope) << "the case needs a set without the cross-slope sensor";
    }
    EXPECT_EQ(application->GetBool(A::ConfigAllowsAutos), c.expectAutos || crossSlope) << crossSlope;
  }
}

}  // namespace

namespace {

// Screens 1 to 6 name their own information window; any other number names screen 0's.
TEST_F(KelvorAppTest, AnyOtherScreenNumberGivesScreenZerosInformationWindow) {
  ASSERT_TRUE(Start());
  const CInformationWindowSet* windows = m_app->GetRunScreen().GetWindows();
  ASSERT_NE(windows, nullptr);
  CDisplayWindow* first = windows->GetInformationWindow(0);
  ASSERT_NE(first, nullptr);
  for (int screen = 1; screen <= 6; ++screen) {
    EXPECT_NE(windows->GetInformationWindow(screen), nullptr) << screen;
    EXPECT_NE(windows->GetInformationWindow(screen), first) << screen;
  }
  for (int screen : {7, 9, -1}) EXPECT_EQ(windows->GetInformationWindow(screen), first) << screen;
}

}  // namespace
