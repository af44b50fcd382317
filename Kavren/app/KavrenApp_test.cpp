#include "Kavren/app/KavrenApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "Kavren/app/MemoryTester.h"
#include "Kavren/app/PublishCounters.h"
#include "Kavren/app/testing/StartedAppTest.h"
#include "Kavren/guidance/testing/PavingDesigns.h"
#include "Kavren/messages/DeviceListResponse.h"
#include "Kavren/messages/LatestValues.h"
#include "Kavren/messages/VirtualElevationController.h"
#include "Kavren/runscreen/DisplayManager.h"
#include "Kavren/runscreen/KavrenCANViewerDialog.h"
#include "Kavren/runscreen/KavrenInformationDisplayWindow.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/settings/SettingsFile.h"
#include "Kavren/setup/PaverBenching.h"
#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/bus/StorageCardActivity.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/Process.h"
#include "SharedLib/testing/FlagTimeout.h"
#include "SharedLib/testing/FontTableCheck.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/ThreadedModule.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/DisplayWindow.h"
#include "SharedLib/ui/WindowManager.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/MessageBoxAnswer.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "ShellLib/SystemSnap.h"
#include "host/comm/LocalRequestServer.h"
#include "host/file/FileSystem.h"
#include "host/file/SystemRoot.h"
#include "host/file/testing/TempRoot.h"
#include "host/kernel/Thread.h"
#include "host/kernel/Tick.h"
#include "host/kernel/Wait.h"
#include "host/testing/Eventually.h"
#include "host/testing/InChildProcess.h"
#include "host/user/UserHost.h"
#include "host/user/WinUser.h"
#include "settings/AppSettings.h"

namespace kavren {
namespace {

// A module that waits to be told to stop, named after its row; `dies` makes it fail at once as a
// module does whose thread met a fatal exception.
class CStandInModule final : public CThreadedModule {
 public:
  CStandInModule(HANDLE startEvent, std::string name, bool dies)
      : CThreadedModule(startEvent), m_strName(std::move(name)), m_bDies(dies) {}
  ~CStandInModule() override { EndThreadBeforeDestruction(); }
  std::string GetThreadName() const override { return m_strName; }
  DWORD GetThreadNumber() const override { return 99; }
  void ThreadBody() override {
    if (m_bDies) {
      OnFatalException();
      return;
    }
    while (!IsStopRequested()) WaitAndProcessMessages(20);
  }

 private:
  std::string m_strName;
  bool m_bDies;
};

using testing::CFixedClock;

// The application with its boxes, clock, modules and settings store in the test's hands.
class CTestApp final : public CKavrenApp {
 public:
  explicit CTestApp(store::CAppSettings& settings) : m_settings(settings) {}

  std::vector<std::string> m_steps;
  std::vector<std::string> m_exitSteps;
  std::vector<std::string> m_boxTexts;
  std::string m_failAt;
  std::string m_dyingModule;
  std::string m_failingModule;  // its construction yields nothing
  // What still existed as each exit step began: "<step>: store=<0|1> modules=<n>".
  std::vector<std::string> m_exitState;
  int m_nInternalErrorBoxes = 0;
  std::string m_memoryTestOutput;
  CMemoryTestLoader* m_pLoader = nullptr;
  bool m_bRealDesignLoader = false;  // the memory test asks the running design loader
  CFixedClock m_clock;
  bool m_bStandIns = true;
  int m_nFirstStartWizards = 0;
  bool m_bRealWizard = false;                 // the machine set-up wizard itself opens (the test answers it)
  std::vector<std::string> m_realModules;     // made as the program makes them, stand-ins or not
  bool m_bRealViews = false;                  // the three views real, the other modules stand-ins
  std::function<void(const char*)> m_onStep;  // called as each start-up step begins

  store::CAppSettings& GetSettingsStore() override { return m_settings; }

 protected:
  bool OnStartupStep(const char* step) override {
    m_steps.push_back(step);
    if (m_onStep) m_onStep(step);
    return m_failAt != step;
  }
  void OnShutdownStep(const char* step) override {
    m_exitSteps.push_back(step);
    m_exitState.push_back(std::string(step) + ": store=" + (HaveLatestValueStore() ? "1" : "0") +
                          " modules=" + std::to_string(GetModules().GetModules(CModuleLists::kNormalModules).size()));
  }
  std::optional<std::shared_ptr<CThreadedModule>> CreateModule(const SPavingModuleRow& row) override {
    if (!m_bStandIns || std::count(m_realModules.begin(), m_realModules.end(), row.m_pszClass) != 0)
      return CKavrenApp::CreateModule(row);
    if (m_bRealViews &&
        (std::string(row.m_pszClass) == "CPlanViewMap" || std::string(row.m_pszClass) == "CProfileView" ||
         std::string(row.m_pszClass) == "CCrossSectionView"))
      return CKavrenApp::CreateModule(row);
    if (m_failingModule == row.m_pszClass) return std::shared_ptr<CThreadedModule>();
    return std::make_shared<CStandInModule>(GetModules().GetStartEvent(), row.m_pszClass,
                                            m_dyingModule == row.m_pszClass);
  }
  int ShowMessageBox(const std::string&, const std::string& text, const std::string& prompt) override {
    m_boxTexts.push_back(text + " | " + prompt);
    return IDOK;
  }
  void ShowInternalErrorBox() override { ++m_nInternalErrorBoxes; }
  bool HasOperatorDisplay() const override { return true; }
  void RunFirstStartMachineSetup() override {
    ++m_nFirstStartWizards;
    if (m_bRealWizard) CKavrenApp::RunFirstStartMachineSetup();
  }
  CSystemClock& GetSystemClock() override { return m_clock; }
  void WriteMemoryTestOutput(const std::string& text) override { m_memoryTestOutput = text; }
  CMemoryTestLoader* GetMemoryTestLoader() override {
    return m_bRealDesignLoader ? CKavrenApp::GetMemoryTestLoader() : m_pLoader;
  }

 private:
  store::CAppSettings& m_settings;
};

class KavrenAppTest : public testing::CStartedAppTest<CTestApp> {
 protected:
  void SetUp() override {
    SetShutdownStarted(false);
    CStartedAppTest::SetUp();
  }
  void AfterTheApp() override { SetShutdownStarted(false); }

  BOOL Start(std::vector<std::string> arguments = {}) {
    m_pApp->SetArguments(std::move(arguments));
    return m_pApp->DoInitInstance();
  }
  // Runs the message loop until it ends (the main window destroyed) and then the exit.
  int RunToExit() {
    const int code = m_pApp->Run();
    m_pApp->ExitInstance();
    return code;
  }
  // Writes a settings file as a previous run would have left it.
  void WriteSettingsFile(const std::function<void()>& change, const std::string& path) {
    store::CAppSettings settings;
    DeclareKeys(settings);
    change();
    ASSERT_TRUE(SavePersistentSettings(settings, path));
    ReleasePavingKeys(settings);
  }
  static bool Exists(const std::string& path) { return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  static size_t ProcessThreads() {
    size_t count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
      (void)entry;
      ++count;
    }
    return count;
  }
};

// ---- Start-up ----------------------------------------------------------------------------------

// The timeout thread takes every registration published once its start-up step is done: one
// published as the next step begins fires (the main window's 500 ms timer, which refreshes the
// whole run screen, is registered a few steps later and was lost now and then).
TEST_F(KavrenAppTest, ATimeOutRegisteredRightAfterTheTimeoutThreadsStepFires) {
  std::atomic<bool> fired{false};
  m_pApp->m_onStep = [&fired](const char* step) {
    if (std::string(step) == "LogThreads") CFlagTimeout::Publish(&fired);
  };
  ASSERT_TRUE(Start());
  EXPECT_TRUE(PumpUntil([&fired] { return fired.load(); }, 5000));
}

// The kept records outlive the program object: a program started after another in the same
// process finds none of the other's values kept.
TEST_F(KavrenAppTest, AProgramStartedAfterAnotherFindsNoneOfItsKeptValues) {
  ASSERT_TRUE(Start());
  (new CMessage<CVirtualElevationController>(MakePooled<CVirtualElevationController>()))->Publish();
  ASSERT_NE(KeepLatestMessage::GetLatest<CVirtualElevationController>(0).Get(), nullptr);
  TearDown();
  SetUp();
  ASSERT_TRUE(Start());
  EXPECT_EQ(KeepLatestMessage::GetLatest<CVirtualElevationController>(0).Get(), nullptr);
}

// A second copy on a system root where one runs (the lock is held, as the first copy holds it)
// says so on the screen and in the log and ends before it writes anything there.
TEST_F(KavrenAppTest, ASecondCopyOnTheSameDataRootEndsWithoutTouchingIt) {
  host::CInstanceLock firstCopy;
  ASSERT_TRUE(firstCopy.Acquire("Kavren"));
  EXPECT_FALSE(Start({"-3dtraining"}));
  EXPECT_EQ(m_pApp->m_steps.back(), "ChooseRootFolder");
  const std::string text = "Kavren is already running on the data root " + m_root + ".";
  EXPECT_EQ(m_pApp->m_boxTexts, std::vector<std::string>{text + " | Press OK to close this copy"});
  EXPECT_TRUE(m_trace->Contains(text + " This copy ends without starting"));
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(m_root)) entries.push_back(entry.path().filename());
  EXPECT_EQ(entries, std::vector<std::string>{"Kavren.lock"});
}

TEST_F(KavrenAppTest, AnUnknownSwitchIsNamedInTheLogWithoutABoxAndStartUpGoesOn) {
  ASSERT_TRUE(Start({"-3dtrainig"}));
  EXPECT_TRUE(m_trace->Contains("Unknown switches ignored: -3dtrainig"));
  for (const std::string& box : m_pApp->m_boxTexts) EXPECT_EQ(box.find("Unknown switches"), std::string::npos) << box;
  EXPECT_FALSE(m_pApp->GetCommandLine()->IsThreeDTraining());
  EXPECT_EQ(m_pApp->m_steps.back(), "CheckShutdownPending");
}

TEST_F(KavrenAppTest, AFirstStartOnAnEmptyRootRunsEveryStepAndReachesStageTenWithDefaults) {
  ASSERT_TRUE(Start());
  const std::vector<std::string> expected = {"Enter",
                                             "ParseCommandLine",
                                             "ChooseRootFolder",
                                             "CheckSystemClock",
                                             "CreateFolders",
                                             "GetManufacturer",
                                             "Subscribe",
                                             "RestoreSettings",
                                             "LoadLanguageResources",
                                             "StartVirtualClock",
                                             "StartTimeoutThread",
                                             "LogThreads",
                                             "KeypadSurround",
                                             "PublishLogHeader",
                                             "CreateStores",
                                             "InitialiseBeeper",
                                             "DisplaySettings",
                                             "PublishLogSettings",
                                             "CreateMainWindow",
                                             "ClearCurrentDesign",
                                             "CreateThreadedModules",
                                             "CreateInformationWindows",
                                             "StartAllThreads",
                                             "ShowMainWindow",
                                             "MemoryTest",
                                             "MachineSetup",
                                             "DesignSelection",
                                             "CheckShutdownPending"};
  EXPECT_EQ(expected, m_pApp->m_steps);
  EXPECT_EQ(eStageRunning, m_pApp->GetInitStage());
  EXPECT_EQ("\\Kavren", GetRootFolder());
  for (const char* line :
       {"Creating directory \"\\Kavren\\_Disk\\Persist\"", "Main UI thread ID: 0x", "TimeoutThread thread ID: 0x",
        "AppStorageRoot: \\Kavren\\_Disk", "Dumping remaining threads for PID: 0x"})
    EXPECT_TRUE(m_trace->Contains(line)) << line;
  EXPECT_FALSE(m_trace->Contains("Invalid system date"));
  EXPECT_TRUE(HaveLatestValueStore());
  EXPECT_TRUE(HavePublishCounters());
  ASSERT_NE(m_pApp->GetMainFrame(), nullptr);
  RECT client{};
  GetClientRect(m_pApp->GetMainFrame()->m_hWnd, &client);
  EXPECT_EQ(CKavrenApp::kScreenWidth, client.right - client.left);
  EXPECT_EQ(CKavrenApp::kScreenHeight, client.bottom - client.top);
  EXPECT_EQ(GetPavingKeys().MachineType.GetDefault(), GetPavingKeys().MachineType.GetValue());
  EXPECT_TRUE(m_pApp->IsOnStack());
  // No machine is set up yet: the wizard was offered.
  EXPECT_EQ(m_pApp->m_nFirstStartWizards, 1);

  // The clean exit writes the settings file.
  m_pApp->ExitInstance();
  EXPECT_TRUE(Exists(GetSettingsPersistPath("")));
}

// The bench dialog's "cannot bench" box tells the warning the main window shows: on a first
// start, that no design is loaded.
// The CAN viewer that Alt+Enter opens reaches the diagnostics dialog in the running program, and
// not after the program has ended.
TEST_F(KavrenAppTest, TheCANViewersDiagnosticsKeyIsConnectedWhileTheProgramRuns) {
  ASSERT_TRUE(Start());
  ASSERT_NE(m_pApp->GetMainFrame(), nullptr);
  EXPECT_TRUE(CKavrenCANViewerDialog::HasDiagnosticsRunner());
  m_pApp->ExitInstance();
  EXPECT_FALSE(CKavrenCANViewerDialog::HasDiagnosticsRunner());
}

TEST_F(KavrenAppTest, TheBenchBoxTellsTheWarningTheMainWindowShows) {
  ASSERT_TRUE(Start());
  ASSERT_NE(m_pApp->GetMainFrame(), nullptr);
  EXPECT_EQ(kavren::setup::BenchStatusText(), "No Design Loaded");
  EXPECT_EQ(kavren::setup::BenchStatusText(), m_pApp->GetMainFrame()->GetShownFlashingText());
}

// A changed bench height or offset tells the paver to start its elevation filter again: UI event
// 143 with parameter 0, once a commit; a commit of another key tells nothing.
TEST_F(KavrenAppTest, AChangedBenchSettingPublishesTheFilterResetEvent) {
  ASSERT_TRUE(Start());
  CPublishedMessages<CSimpleMessage<ESimpleUIEvent, unsigned int>> events;
  const auto resets = [&] {
    size_t count = 0;
    for (const auto& event : events.All())
      if (static_cast<int>(event->GetEvent()) == 143 && event->GetParam() == 0) ++count;
    return count;
  };
  GetPavingKeys().PaverRight3DBenchOffset.SetValue(0.25, nullptr);
  EXPECT_EQ(1u, resets());
  GetPavingKeys().Brightness.SetValue(4, nullptr);
  EXPECT_EQ(1u, resets());
}

TEST_F(KavrenAppTest, ASettingsFileIsLoadedAndKeptOnlyAsThePreviousCopyUntilTheCleanExit) {
  SetRootFolder("\\Kavren");
  host::CreateHostFolderPath(Host("Kavren/_Disk/Persist"));
  WriteSettingsFile([] { GetPavingKeys().MachineName.SetValue("Paver 12", nullptr); }, GetSettingsPersistPath(""));

  ASSERT_TRUE(Start({"-datadir=\\Kavren\\"}));
  EXPECT_EQ("\\Kavren", GetRootFolder());
  EXPECT_EQ("Paver 12", GetPavingKeys().MachineName.GetValue());
  EXPECT_EQ(m_pApp->m_nFirstStartWizards, 0);  // a machine is set up
  EXPECT_FALSE(Exists(GetSettingsPersistPath("")));
  EXPECT_TRUE(Exists(GetSettingsPersistPath("Old")));
  m_pApp->ExitInstance();
  EXPECT_TRUE(Exists(GetSettingsPersistPath("")));
}

// With no machine set up the wizard opens at start-up over the running program. Cancelled, it
// leaves the defaults (and so opens again at the next start); finished, it writes the machine and
// rebuilds the module set for it.
TEST_F(KavrenAppTest, AFirstStartWizardCancelledLeavesTheDefaults) {
  using ui::testing::CModalScript;
  const auto caption = [] {
    char text[128] = {};
    ::GetWindowText(::GetActiveWindow(), text, sizeof text);
    return std::string(text);
  };
  m_pApp->m_bRealWizard = true;
  {
    CModalScript script({{"cancelled", [caption] { return caption() == "Machine Settings - Machine Name"; },
                          [] { CModalScript::Key(VK_ESCAPE); }}});
    ASSERT_TRUE(Start());
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  }
  EXPECT_EQ(GetPavingKeys().MachineName.GetValue(), "");
}

TEST_F(KavrenAppTest, AFirstStartWizardFinishedWritesTheMachineAndRebuildsTheModules) {
  using ui::testing::CModalScript;
  const auto caption = [] {
    char text[128] = {};
    ::GetWindowText(::GetActiveWindow(), text, sizeof text);
    return std::string(text);
  };
  const auto on = [caption](const char* page, std::function<void()> act) {
    return ui::testing::CScriptStep{page, [caption, page] { return caption() == page; },
                                    [act] {
                                      if (act) act();
                                      CModalScript::Key(VK_RETURN);
                                    }};
  };
  ui::testing::CDrivenWindowTimers timers;
  m_pApp->m_bRealWizard = true;
  {
    CModalScript script({on("Machine Settings - Machine Name",
                            [] { ::SetDlgItemText(CModalScript::FrontPage<CWnd>()->m_hWnd, 147, "  PAVER 7 "); }),
                         on("Machine Settings - Machine Type", {}), on("Machine Settings - Mast Type", {}),
                         on("Machine Settings - Mast Position", {}), on("Machine Settings - 2D Machine Control", {}),
                         on("Machine Settings - Finished", {})});
    ASSERT_TRUE(Start());
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  }
  EXPECT_EQ(m_pApp->m_nFirstStartWizards, 1);
  EXPECT_EQ(GetPavingKeys().MachineName.GetValue(), "PAVER 7");
  // The finished wizard stopped the module set and made it again.
  EXPECT_EQ(std::count(m_pApp->m_exitSteps.begin(), m_pApp->m_exitSteps.end(), "StopAllModules"), 1);
  EXPECT_FALSE(m_pApp->GetModules().GetModules(CModuleLists::kNormalModules).empty());
  EXPECT_EQ(eStageRunning, m_pApp->GetInitStage());
  // The wizard's "Updating" message goes by its timer.
  EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([&timers] {
    timers.Advance(100);
    return !CActionMessageWindow::GetTopmostShownTexts(nullptr, nullptr);
  }));
}
// A last design is offered again at start-up: the design list runs without the operator and the
// running design loader loads it, or, when it has gone from the card, leaves no design loaded.
class KavrenStartupDesignTest : public KavrenAppTest {
 protected:
  static constexpr char kDesign[] = "\\Kavren\\Kerb\\kerb.JXL";
  // The program started with the last design (on the card or gone); the current design after.
  std::string StartWithLastDesign(bool onCard) {
    // The design loader and the plan view, which answers whether linework is loaded.
    m_pApp->m_realModules = {"CDesignLoaderThread", "CPlanViewMap"};
    SetRootFolder("\\Kavren");
    host::CreateHostFolderPath(Host("Kavren/_Disk/Persist"));
    host::CreateHostFolderPath(Host("Kavren/Kerb"));
    if (onCard)
      std::ofstream(Host("Kavren/Kerb/kerb.JXL"), std::ios::binary) << kavren::testing::LineworkDesign(
          {}, {{"0X0.LWK", kavren::testing::PolylineStream({{5, 5, 0, 0}, {6, 6, 1, 0}, {9, 7, 2, 0}})}});
    WriteSettingsFile(
        [] {
          GetPavingKeys().MachineType.SetValue(eKerbAndGutterMachine, nullptr);
          GetPavingKeys().LastDesign.SetValue(kDesign, nullptr);
        },
        GetSettingsPersistPath(""));
    EXPECT_TRUE(Start({"-datadir=\\Kavren\\"}));
    EXPECT_EQ(eStageRunning, m_pApp->GetInitStage());
    EXPECT_FALSE(m_trace->Contains("not built yet - last design"));
    return GetPavingKeys().CurrentDesign.GetValue();
  }
};

TEST_F(KavrenStartupDesignTest, ALastDesignOnTheCardIsLoadedAgain) { EXPECT_EQ(kDesign, StartWithLastDesign(true)); }

TEST_F(KavrenStartupDesignTest, ALastDesignThatHasGoneLeavesNoDesign) { EXPECT_EQ("", StartWithLastDesign(false)); }

TEST_F(KavrenAppTest, AnInvalidClockIsSetBackAndStartUpGoesOn) {
  m_pApp->m_clock.m_now.wYear = 2050;
  ASSERT_TRUE(Start());
  EXPECT_EQ(2000, m_pApp->m_clock.m_now.wYear);
  EXPECT_TRUE(m_trace->Contains("Invalid system date detected, resetting clock to Jan 1, 2000"));
}

TEST_F(KavrenAppTest, AFailedStepEndsStartUpAndTheExitUndoesExactlyWhatWasReached) {
  const struct {
    const char* failAt;
    int stage;
    std::vector<std::string> exitSteps;
  } kCases[] = {
      {"CheckSystemClock", eStageEntered, {"CancelSubscriptions"}},
      {"StartTimeoutThread", eStageClockValid, {"CancelSubscriptions", "StopProgramLog", "ReleaseSettings"}},
      {"InitialiseBeeper",
       eStageStores,
       {"CancelSubscriptions", "DeleteStores", "StopTimeoutThread", "StopProgramLog", "ReleaseSettings"}},
      {"CreateThreadedModules",
       eStageMainWindow,
       {"CancelSubscriptions", "SaveSettings", "DeleteStores", "StopTimeoutThread", "StopProgramLog",
        "ReleaseSettings"}},
      {"StartAllThreads",
       eStageModulesCreated,
       {"CancelSubscriptions", "SaveSettings", "StopModules", "DeleteStores", "StopTimeoutThread", "StopProgramLog",
        "ReleaseSettings"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.failAt);
    m_pApp = std::make_unique<CTestApp>(*m_pStore);
    m_pApp->m_failAt = c.failAt;
    EXPECT_FALSE(Start());
    EXPECT_EQ(c.failAt, m_pApp->m_steps.back());
    EXPECT_EQ(c.stage, m_pApp->GetInitStage());
    m_pApp->ExitInstance();
    EXPECT_EQ(c.exitSteps, m_pApp->m_exitSteps);
    EXPECT_FALSE(HaveLatestValueStore());
    EXPECT_FALSE(HavePublishCounters());
    EXPECT_TRUE(m_pApp->GetModules().GetModules(CModuleLists::kNormalModules).empty());
    EXPECT_EQ(nullptr, m_pApp->GetMainFrame());
  }
}

TEST_F(KavrenAppTest, AModuleThatCannotBeMadeEndsStartUpAndTheOnesMadeBeforeItStop) {
  m_pApp->m_failingModule = "CPagingManager";
  EXPECT_FALSE(Start());
  EXPECT_EQ("CreateThreadedModules", m_pApp->m_steps.back());
  EXPECT_EQ(eStageMainWindow, m_pApp->GetInitStage());
  EXPECT_EQ((std::vector<std::string>{"CIOManager", "CDesignLoaderThread", "CPlanViewMap", "CCrossSectionView"}),
            m_pApp->GetModuleNames());
  EXPECT_TRUE(m_trace->Contains("Threaded module CPagingManager could not be created"));
  m_pApp->ExitInstance();
  EXPECT_TRUE(m_pApp->GetModuleNames().empty());
  EXPECT_FALSE(HaveLatestValueStore());
}

TEST_F(KavrenAppTest, TheModulesStopBeforeTheStoresTheyPublishIntoGo) {
  ASSERT_TRUE(Start());
  m_pApp->ExitInstance();
  const auto& state = m_pApp->m_exitState;
  const auto at = [&](const std::string& step) {
    return std::find_if(state.begin(), state.end(), [&](const std::string& s) { return s.rfind(step, 0) == 0; });
  };
  ASSERT_NE(at("StopModules"), state.end());
  ASSERT_NE(at("DeleteStores"), state.end());
  EXPECT_LT(at("StopModules"), at("DeleteStores"));
  EXPECT_EQ("DeleteStores: store=1 modules=0", *at("DeleteStores"));
}

TEST_F(KavrenAppTest, StartUpAndALanguageLoadMakeEveryFontOfTheTableFromTheResources) {
  DeleteFontSlots();
  ASSERT_TRUE(Start());
  ExpectEveryFontSlotMade();
  EXPECT_FALSE(m_trace->Contains("not understood, or font creation failed"));
  // A refused pack leaves the built-in resources, whose fonts are made anew.
  DeleteFontSlots();
  EXPECT_FALSE(m_pApp->LoadLanguageResources("deutsch.zip"));
  ExpectEveryFontSlotMade();
  ExpectEveryFontTableReadable();
}

TEST_F(KavrenAppTest, ALanguagePackIsNamedByAPlainFileNameInTheResourceFolderOnly) {
  SetRootFolder("\\Kavren");
  host::CreateHostFolderPath(Host("Kavren/_Disk/Persist"));
  WriteSettingsFile([] { GetPavingKeys().LanguageDLLName.SetValue("..\\Other\\pack.zip", nullptr); },
                    GetSettingsPersistPath(""));
  ASSERT_TRUE(Start({"-surround", "Frame"}));
  EXPECT_TRUE(m_trace->Contains("Language resources \"..\\Other\\pack.zip\" refused: not a plain file name"));
  EXPECT_TRUE(IsKeypadSurroundMode());
  SetKeypadSurroundMode(false);
  SetKeypadSurroundStyle(0);

  EXPECT_FALSE(m_pApp->LoadLanguageResources("deutsch.zip"));
  EXPECT_TRUE(m_trace->Contains("Language resources \\Kavren\\Resources\\deutsch.zip not loaded"));
  EXPECT_TRUE(m_pApp->LoadLanguageResources(""));
}

TEST_F(KavrenAppTest, VersionTextsAndConfigurationChanges) {
  EXPECT_EQ("1.10", CKavrenApp::BuildVersionString(false));
  EXPECT_EQ("1.10-42121", CKavrenApp::BuildVersionString(true));
  const std::string info = CKavrenApp::BuildSystemInformationText();
  EXPECT_EQ(0u, info.find("Software Version = 1.10-42121\r\nSoftware Date = "));
  EXPECT_NE(std::string::npos, info.find("\r\nSVN Build Info = main 42121\r\nControl Box Type = Desktop"));

  using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
  CPublishedMessages<CChange> published;
  CKavrenApp::PublishConfigurationChange(6, 3);
  ASSERT_EQ(1u, published.Count());
  EXPECT_EQ(6, static_cast<int>(published.WaitFor(1)->GetEvent()));
  EXPECT_EQ(3u, published.WaitFor(1)->GetParam());
}

// The developer keys that stand in for the card: Alt+V the card back, Alt+X the card gone, each
// with the card's hardware event; both consumed. Keys without Alt go on.
TEST_F(KavrenAppTest, AltVAndAltXPublishTheCardEvents) {
  ASSERT_TRUE(Start());
  CPublishedMessages<CRemovableStorageDeviceEvent> events;
  CPublishedMessages<CSimpleMessage<EHardwareEvent, unsigned int>> hardware;
  const auto key = [&](WPARAM code, bool alt) {
    MSG msg{};
    msg.hwnd = m_pApp->GetMainFrame()->m_hWnd;
    msg.message = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    msg.wParam = code;
    msg.lParam = alt ? LPARAM(1) << 29 : 0;
    return m_pApp->PreTranslateMessage(&msg);
  };
  EXPECT_TRUE(key('V', true));
  EXPECT_TRUE(key('X', true));
  key('V', false);
  ASSERT_EQ(2u, events.Count());
  EXPECT_EQ(CRemovableStorageDeviceEvent::kCardAvailable, events.WaitFor(1)->m_nKind);
  EXPECT_EQ(CRemovableStorageDeviceEvent::kCardRemoved, events.WaitFor(2)->m_nKind);
  ASSERT_EQ(2u, hardware.Count());
  EXPECT_EQ(eStorageCardInserted, hardware.WaitFor(1)->m_Event);
  EXPECT_EQ(eStorageCardRemoved, hardware.WaitFor(2)->m_Event);
}

// Alt+G: the display manager saves the screen on the data card; the key is consumed. Without a
// card the operator is asked for one, and cancelling ends in the failure box.
TEST_F(KavrenAppTest, AltGSavesAScreenSnapOnTheDataCardOrReportsTheFailure) {
  ASSERT_TRUE(Start());
  MSG msg{};
  msg.hwnd = m_pApp->GetMainFrame()->m_hWnd;
  msg.message = WM_SYSKEYDOWN;
  msg.wParam = 'G';
  msg.lParam = LPARAM(1) << 29;
  {
    ui::testing::CMessageBoxAnswer cardBox(VK_ESCAPE);
    EXPECT_TRUE(m_pApp->PreTranslateMessage(&msg));
    EXPECT_EQ(cardBox.Text(), "Please insert a data card to continue.");
  }
  ASSERT_EQ(m_pApp->m_boxTexts.size(), 1u);
  EXPECT_EQ(m_pApp->m_boxTexts[0],
            "The screen snap failed - the data card may be full. Check the program log for details. | Press OK to "
            "continue.");

  EnsureDirectory(GetStorageCardFolder());
  CPublishedMessages<CSystemSnapCompressionCompleteMessage> completed;
  EXPECT_TRUE(m_pApp->PreTranslateMessage(&msg));
  EXPECT_EQ(m_pApp->m_boxTexts.size(), 1u);
  const std::shared_ptr<CDisplayManager> display = m_pApp->GetMainFrame()->GetDisplayManager();
  ASSERT_TRUE(display);
  EXPECT_TRUE(display->IsSnapMessageShown());
  std::string shown;
  EXPECT_TRUE(CActionMessageWindow::GetTopmostShownTexts(&shown, nullptr));
  EXPECT_EQ(shown, "Saving Screen Snap");
  EXPECT_TRUE(m_trace->Contains("...Completed (filename \"" + GetStorageCardFolder() + "\\"));
  // Every module answered the system snapshot beside the picture (its archive is the worker's,
  // a stand-in here); the completion ends the message.
  host::PumpMessages();
  EXPECT_TRUE(std::filesystem::exists(Host("SystemSnap/Messages.txt")));
  (new CMessage<CSystemSnapCompressionCompleteMessage>(MakePooled<CSystemSnapCompressionCompleteMessage>()))->Publish();
  host::PumpMessages();
  EXPECT_FALSE(display->IsSnapMessageShown());
  // It goes off the screen after its second there (the program's own tick).
  EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil(
      [] { return !CActionMessageWindow::GetTopmostShownTexts(nullptr, nullptr); }));
}

// ---- The module set ----------------------------------------------------------------------------

TEST_F(KavrenAppTest, TheModuleSetFollowsTheMachineTypeAndAConfigurationChangeRebuildsIt) {
  m_pApp->m_bStandIns = true;
  ASSERT_TRUE(Start());
  using V = std::vector<std::string>;
  const V paver = {"CIOManager",
                   "CDesignLoaderThread",
                   "CPlanViewMap",
                   "CCrossSectionView",
                   "CPagingManager",
                   "CKavrenNavigationProcessor",
                   "CThreadedWorker",
                   "CBestGuidableElementsSearchThread",
                   "CStationingAndMAOffsetCalculatorThread",
                   "CSystemMonitorModule"};
  GetPavingKeys().MachineType.SetValue(ePaver, nullptr);
  GetPavingKeys().LightbarType.SetValue(0, nullptr);
  m_pApp->RestartAfterConfigurationChange();
  EXPECT_EQ(paver, m_pApp->GetModuleNames());

  V withLightbar = paver;
  withLightbar.insert(withLightbar.begin() + 6, "CLightbarThread");
  GetPavingKeys().LightbarType.SetValue(1, nullptr);
  m_pApp->RestartAfterConfigurationChange();
  EXPECT_EQ(withLightbar, m_pApp->GetModuleNames());

  GetPavingKeys().MachineType.SetValue(eKerbAndGutterMachine, nullptr);
  m_pApp->RestartAfterConfigurationChange();
  EXPECT_EQ((V{"CIOManager", "CDesignLoaderThread", "CPlanViewMap", "CProfileView", "CThreadedWorker",
               "CBestGuidableElementsSearchThread", "CStationingAndMAOffsetCalculatorThread", "CSystemMonitorModule"}),
            m_pApp->GetModuleNames());
}

// The run screen is made again with the module set: a paver turned into a kerb-and-gutter
// machine loses the direction key and the cross-section position's information window.
TEST_F(KavrenAppTest, AConfigurationChangeMakesTheRunScreenAgainForTheNewMachine) {
  GetPavingKeys().MachineType.SetValue(ePaver, nullptr);
  ASSERT_TRUE(Start());
  const auto screens = [&] {
    std::vector<int> positions;
    for (const auto& window : m_pApp->GetMainFrame()->GetInformationWindows()) positions.push_back(window->GetScreen());
    return positions;
  };
  const auto hasDirectionKey = [&] {
    const auto key =
        m_pApp->GetMainFrame()->GetDisplayManager()->GetPanel().GetButton(CDisplayManager::kDirectionPosition);
    return key && static_cast<UINT>(key->GetCommandValue()) == CDisplayManager::kDirectionKey;
  };
  EXPECT_EQ(screens(), (std::vector<int>{5, 6, 0, 1}));
  EXPECT_TRUE(hasDirectionKey());
  // Held weakly: the new manager may be made at the old one's address once that is freed.
  const std::weak_ptr<CDisplayManager> before = m_pApp->GetMainFrame()->GetDisplayManager();

  GetPavingKeys().MachineType.SetValue(eKerbAndGutterMachine, nullptr);
  m_pApp->RestartAfterConfigurationChange();
  ASSERT_TRUE(m_pApp->GetMainFrame()->GetDisplayManager());
  EXPECT_TRUE(before.expired());
  EXPECT_EQ(screens(), (std::vector<int>{5, 6, 0, 2}));
  EXPECT_FALSE(hasDirectionKey());
  EXPECT_NE(m_pApp->GetMainFrame()->GetFlashingMessageManager(), nullptr);
}

TEST_F(KavrenAppTest, OnlyTheBuiltModulesRunAndTheOthersAreNamedInTheLog) {
  m_pApp->m_bStandIns = false;
  ASSERT_TRUE(Start());
  EXPECT_EQ(
      (std::vector<std::string>{"IOManager", "DesignLoaderThread", "PlanViewMap", "CrossSectionView", "PagingManager",
                                "KavrenNavigationProcessor", "ThreadedWorker", "BestGuidableElementsSearchThread",
                                "StationingAndMAOffsetCalculatorThread", "SystemMonitorModule"}),
      m_pApp->GetModuleNames());
  EXPECT_FALSE(m_trace->Contains("no maker - not created"));
}

// The views sit on their screens beside their information windows; a module set made again for
// another machine type leaves no window of the old views on any screen.
TEST_F(KavrenAppTest, TheViewsTakeTheirScreensAndARecreatedSetLeavesNoneOfTheOldOnes) {
  m_pApp->m_bRealViews = true;
  ASSERT_TRUE(Start());
  const auto views = [&](int screen) {
    std::vector<std::string> names;
    kavren::CDisplayManager& manager = *m_pApp->GetMainFrame()->GetDisplayManager();
    for (const auto& managed : manager.GetScreen(screen)->GetWindows()) {
      CDisplayWindow* window = managed->GetDisplayWindow();
      EXPECT_NE(window, nullptr) << "screen " << screen << " keeps a window whose display window is gone";
      if (auto* module = dynamic_cast<CThreadedModule*>(window)) names.push_back(module->GetThreadName());
    }
    return names;
  };
  EXPECT_EQ(views(0), std::vector<std::string>{"PlanViewMap"});
  EXPECT_EQ(views(1), std::vector<std::string>{"CrossSectionView"});
  EXPECT_TRUE(views(2).empty());

  GetPavingKeys().MachineType.SetValue(eKerbAndGutterMachine, nullptr);
  m_pApp->RestartAfterConfigurationChange();
  EXPECT_EQ(views(0), std::vector<std::string>{"PlanViewMap"});
  EXPECT_TRUE(views(1).empty());
  EXPECT_EQ(views(2), std::vector<std::string>{"ProfileView"});
  m_pApp->ExitInstance();
}

// The shell's system monitor is the paving variant: a system snapshot gets the diagnostics file
// with the shell's facts and the device list answered to its request.
TEST_F(KavrenAppTest, ASystemSnapshotGetsTheDiagnosticsFileWithTheShellsFactsAndTheDeviceList) {
  m_pApp->m_bStandIns = false;
  GetPavingKeys().MachineType.SetValue(ePaver, nullptr);
  ASSERT_TRUE(Start());
  SystemSnap::PrepareSystemSnapFolder();
  CPublishedMessages<CRequest> requests;
  // The notification alone, without the snapshot's watcher: this test ends before its time limit.
  (new CMessage<CTrackedNotificationMessageData>(std::make_shared<const CTrackedNotificationMessageData>(4, 0)))
      ->Publish();
  ASSERT_TRUE(host::testing::Eventually([&] { return requests.Count() == 1; }));
  const std::shared_ptr<const CRequest> request = requests.WaitFor(1);
  ASSERT_EQ(request->GetType(), CDeviceListResponse::kRequestKind);
  CDeviceHandlerConnectionInfo box(0, CSoftwareVersionPair{}, 246, "Control Box", 2, false, 0);
  box.m_strStatusText = "Connected";
  (new CMessage<CResponse>(std::make_shared<const CDeviceListResponse>(request->GetId(), 0,
                                                                       std::vector<CDeviceHandlerConnectionInfo>{box})))
      ->Publish();
  std::string text;
  ASSERT_TRUE(host::testing::Eventually([&] {
    text = ReadHost("SystemSnap/Diagnostics.txt");
    return !text.empty();
  }));
  for (const char* line :
       {"Product Manufacturer = Quenrix Systems\r\n", "Software Version = 1.10-42121\r\n", "Guidance Hours: 0.0\r\n",
        "Machine Type = Asphalt Paver\r\n", "Control Box, Status = Connected"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(KavrenAppTest, RestoringASettingsFileTakesAValidOneAndLeavesTheSettingsForAnInvalidOne) {
  ASSERT_TRUE(Start());
  GetPavingKeys().MachineName.SetValue("Current", nullptr);
  const std::string bad = GetDiskFolder() + "\\bad.persist";
  std::ofstream(Host("Kavren/_Disk/bad.persist")) << "<ZVKR.Settings><Data>";
  EXPECT_FALSE(m_pApp->RestoreSettingsFromFile(bad));
  EXPECT_EQ("Current", GetPavingKeys().MachineName.GetValue());
  ASSERT_EQ(1u, m_pApp->m_boxTexts.size());
  EXPECT_EQ("The selected settings file is invalid. | No changes have been made to the current settings.\n",
            m_pApp->m_boxTexts[0]);
  EXPECT_EQ(10u, m_pApp->GetModuleNames().size());

  const std::string good = GetDiskFolder() + "\\good.persist";
  WriteSettingsFile([] { GetPavingKeys().MachineName.SetValue("Restored", nullptr); }, good);
  EXPECT_TRUE(m_pApp->RestoreSettingsFromFile(good));
  EXPECT_EQ("Restored", GetPavingKeys().MachineName.GetValue());
  EXPECT_EQ("Your settings have been updated. | Press OK to continue.", m_pApp->m_boxTexts.back());
}

TEST_F(KavrenAppTest, TheMemoryTestCreatesOnlyTheDesignLoaderAndTheMonitorAndEndsStartUp) {
  EXPECT_FALSE(Start({"-memtest", "\\Nowhere\\*.jxl"}));
  EXPECT_EQ((std::vector<std::string>{"CDesignLoaderThread", "CSystemMonitorModule"}), m_pApp->GetModuleNames());
  EXPECT_EQ(nullptr, m_pApp->GetMainFrame());
  EXPECT_EQ("-1\n", m_pApp->m_memoryTestOutput);
  EXPECT_EQ("MemoryTest", m_pApp->m_steps.back());
}

TEST_F(KavrenAppTest, WithoutADesignLoaderTheMemoryTestReportsMinusOneAtOnce) {
  host::CreateHostFolderPath(Host("Designs"));
  std::ofstream(Host("Designs/road.JxL")) << "x";
  const DWORD start = ::GetTickCount();
  EXPECT_FALSE(Start({"-memtest=\\Designs\\road.jxl"}));
  EXPECT_EQ("Required: -1\nAvailable: 17568800\n", m_pApp->m_memoryTestOutput);
  EXPECT_LT(::GetTickCount() - start, 5000u);
}

// The memory test against the program's own design loader thread: a linework file is measured
// (at least the floor), a damaged one ends the wait with -1 at once.
class KavrenMemoryTestTest : public KavrenAppTest {
 protected:
  std::string TestFile(const char* name) {
    m_pApp->m_bStandIns = false;
    m_pApp->m_bRealDesignLoader = true;
    const std::string folder = Host("Kavren/_Disk/Designs");
    host::CreateHostFolderPath(folder);
    std::ofstream(folder + "/road.JXL", std::ios::binary) << kavren::testing::LineworkDesign(
        {}, {{"0X0.LWK", kavren::testing::PolylineStream({{5, 5, 0, 0}, {6, 6, 1, 0}, {9, 7, 2, 0}})}});
    std::ofstream(folder + "/broken.jxl", std::ios::binary) << "not linework";
    EXPECT_FALSE(Start({std::string("-memtest=\\Kavren\\_Disk\\Designs\\") + name}));
    return m_pApp->m_memoryTestOutput;
  }
};

TEST_F(KavrenMemoryTestTest, ALineworkFileIsMeasuredThroughTheRunningDesignLoader) {
  const std::string output = TestFile("road.jxl");
  int required = -2;
  ASSERT_EQ(1, std::sscanf(output.c_str(), "Required: %d", &required)) << output;
  EXPECT_GE(required, CMemoryTester::kLineworkFloor) << output;
}

TEST_F(KavrenMemoryTestTest, ADamagedFileEndsTheWaitWithMinusOne) {
  const DWORD start = ::GetTickCount();
  EXPECT_EQ("Required: -1\nAvailable: 17568800\n", TestFile("broken.jxl"));
  EXPECT_LT(::GetTickCount() - start, 5000u);
}

// ---- Shutdown ----------------------------------------------------------------------------------

TEST_F(KavrenAppTest, EveryShutdownRequestEndsInTheOrderedExitWithEveryThreadGone) {
  const size_t threadsBefore = ProcessThreads();
  const std::map<std::string, std::function<void(CTestApp&)>> kRequests = {
      {"another thread", [](CTestApp& app) { std::thread([&app] { app.RequestShutdown(); }).join(); }},
      {"CShutdown", [](CTestApp&) { (new CMessage<CShutdown>(std::shared_ptr<const CShutdown>()))->Publish(); }},
      {"Alt+F4", [](CTestApp& app) { PostMessage(app.GetMainFrame()->m_hWnd, WM_SYSKEYDOWN, VK_F4, LPARAM(1) << 29); }},
      {"shutdown emulator message",
       [](CTestApp& app) {
         PostMessage(app.GetMainFrame()->m_hWnd, RegisterWindowMessage("FernCrest Shutdown Emulator Message"), 0, 0);
       }},
      {"local request",
       [](CTestApp&) {
         std::thread([] {
           std::string reply;
           host::SendLocalRequest(host::GetSystemRoot() + "/QuenrixKavren.socket", "shutdown", &reply, 5000);
         }).detach();
       }},
  };
  for (const auto& [name, request] : kRequests) {
    SCOPED_TRACE(name);
    SetShutdownStarted(false);
    m_pApp = std::make_unique<CTestApp>(*m_pStore);
    m_pApp->m_bStandIns = false;
    ASSERT_TRUE(Start());
    ASSERT_NE(m_pApp->GetMainFrame(), nullptr);
    request(*m_pApp);
    EXPECT_EQ(0, RunToExit());
    EXPECT_TRUE(m_pApp->IsShutdownRequested());
    EXPECT_EQ(nullptr, m_pApp->GetMainFrame());
    EXPECT_TRUE(m_pApp->GetModuleNames().empty());
    EXPECT_EQ(0, m_pApp->m_nInternalErrorBoxes);
    EXPECT_TRUE(host::testing::Eventually([&] { return ProcessThreads() <= threadsBefore; }, 5000))
        << ProcessThreads() << " threads, " << threadsBefore << " before";
  }
  EXPECT_TRUE(m_trace->Contains("Soft shutdown request."));
  EXPECT_TRUE(m_trace->Contains("Shutdown requested through the local request socket"));
}

TEST_F(KavrenAppTest, ASigtermEndsInTheOrderedExit) {
  // The termination request stays set for the life of the process.
  host::testing::ExpectPassesInChildProcess([this] {
    ASSERT_TRUE(Start());
    {
      CTerminationWatcher watcher(*m_pApp);
      ASSERT_EQ(0, std::raise(SIGTERM));
      EXPECT_EQ(0, m_pApp->Run());
    }
    m_pApp->ExitInstance();
    EXPECT_TRUE(m_trace->Contains("Termination request received()... Starting shutdown procedure"));
    EXPECT_TRUE(m_pApp->GetModuleNames().empty());
  });
}

TEST_F(KavrenAppTest, AShutdownAskedForBeforeTheMainWindowIsHonouredAtTheEndOfStartUp) {
  // The request arrives from another thread before start-up has made the main window.
  std::thread([this] { m_pApp->RequestShutdown(); }).join();
  EXPECT_FALSE(Start());
  EXPECT_TRUE(m_trace->Contains("Cannot shutdown immediately - will wait until main window is created."));
  EXPECT_TRUE(m_trace->Contains("InitInstance: Shutting down..."));
  EXPECT_EQ(eStageDesignSelection, m_pApp->GetInitStage());
  ASSERT_NE(m_pApp->GetMainFrame(), nullptr);
  EXPECT_FALSE(IsWindowVisible(m_pApp->GetMainFrame()->m_hWnd));
}

TEST_F(KavrenAppTest, AModuleThatDiesBringsTheInternalErrorBoxAtTheExit) {
  host::testing::ExpectPassesInChildProcess([this] {
    m_pApp->m_dyingModule = "CPlanViewMap";
    ASSERT_TRUE(Start());
    EXPECT_EQ(0, RunToExit());
    EXPECT_TRUE(m_pApp->HasFatalError());
    EXPECT_EQ(1, m_pApp->m_nInternalErrorBoxes);
    EXPECT_FALSE(m_pApp->IsOnStack());
  });
}

// The real modules made again twice for another machine: the machine objects the I/O manager
// builds publish their first statuses while the UI thread waits for it to stop, and nothing they
// publish may call into the run screen's windows from that thread.
TEST_F(KavrenAppTest, TheRealModulesAreMadeAgainForAnotherMachineWithoutHanging) {
  m_pApp->m_bStandIns = false;
  GetPavingKeys().MachineType.SetValue(ePaver, nullptr);
  ASSERT_TRUE(Start());
  GetPavingKeys().MachineType.SetValue(eKerbAndGutterMachine, nullptr);
  m_pApp->RestartAfterConfigurationChange();
  GetPavingKeys().MachineType.SetValue(ePaver, nullptr);
  m_pApp->RestartAfterConfigurationChange();
  m_pApp->ExitInstance();
}

}  // namespace
}  // namespace kavren
