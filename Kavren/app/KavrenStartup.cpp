// The paving program's start-up: one table of named steps in their fixed order, each with the init
// stage reached when it succeeds, and the threaded-module set.

#include <cstdio>

#include "Kavren/app/KavrenApp.h"
#include "Kavren/app/KavrenLog.h"
#include "Kavren/app/KavrenSystemMonitorModule.h"
#include "Kavren/app/MemoryTester.h"
#include "Kavren/app/PublishCounters.h"
#include "Kavren/guidance/BestGuidableElementsSearchThread.h"
#include "Kavren/guidance/CrossSectionView.h"
#include "Kavren/guidance/DesignLoaderThread.h"
#include "Kavren/guidance/KavrenNavigationProcessor.h"
#include "Kavren/guidance/PagingManager.h"
#include "Kavren/guidance/PlanViewMap.h"
#include "Kavren/guidance/ProfileView.h"
#include "Kavren/guidance/StationingAndMAOffsetCalculatorThread.h"
#include "Kavren/io/IOManagerModule.h"
#include "Kavren/kerb/KerbMachineObjects.h"
#include "Kavren/messages/LatestValues.h"
#include "Kavren/paver/PaverControlSystemInterface.h"
#include "Kavren/paver/PaverLightbar.h"
#include "Kavren/paver/PaverMachineObjects.h"
#include "Kavren/runscreen/DisplayManager.h"
#include "Kavren/runscreen/KavrenCANViewerDialog.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/settings/SettingsFile.h"
#include "Kavren/setup/DesignSelectionDialogs.h"
#include "Kavren/setup/MachineWizard.h"
#include "Kavren/setup/PaverBenching.h"
#include "Kavren/setup/PavingDiagnostics.h"
#include "Kavren/setup/SetupCommon.h"
#include "Kavren/simulation/SimulatedStart.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/log/ProgramLog.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/Process.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/threads/ThreadedWorker.h"
#include "SharedLib/threads/WorkerThreadStart.h"
#include "SharedLib/time/VirtualClock.h"
#include "SharedLib/toolkit/TimeoutThread.h"
#include "SharedLib/trace/TraceCategory.h"
#include "ShellLib/MainFrameRemoteRequests.h"
#include "ShellLib/OperatingHoursMonitor.h"
#include "ShellLib/SystemMonitorModule.h"
#include "host/file/FileSystem.h"
#include "host/file/SystemRoot.h"
#include "host/gdi/Screen.h"
#include "host/kernel/Event.h"
#include "host/kernel/Thread.h"
#include "host/kernel/Tick.h"
#include "settings/AppSettings.h"

namespace kavren {

namespace {

// How long the start-up waits for the timeout thread to subscribe (it takes a few ms).
constexpr DWORD kTimeoutThreadReadyMs = 5000;

// The operating-hours counter the system monitor drives, kept in the persistent folder; the
// diagnostics file reads its total from the same thread.
class COperatingHoursCounter final : public COperatingHoursCounterInterface {
 public:
  explicit COperatingHoursCounter(std::shared_ptr<COperatingHoursMonitor> monitor) : m_pMonitor(std::move(monitor)) {}
  void Update(int mode) override { m_pMonitor->Update(mode); }
  void Save() override { m_pMonitor->Save(); }

 private:
  std::shared_ptr<COperatingHoursMonitor> m_pMonitor;
};

// Stands in for the design loader while it is not in this build: every load fails at once.
class CNoDesignLoader final : public CMemoryTestLoader {
 public:
  int GetFileType(const std::string&, const std::string&) override { return 0; }
  void RequestLoad(const std::string& path, int) override {
    KavrenLog(eTraceWarning, "Memory test: no design loader in this build - %s not loaded", path.c_str());
  }
  bool WaitForEvent(DWORD, SMemoryTestEvent* event) override {
    event->m_kind = SMemoryTestEvent::eLoadFinished;
    event->m_nLoadResult = -1;
    return true;
  }
};

}  // namespace

class CKavrenStartup {
 public:
  explicit CKavrenStartup(CKavrenApp& app) : m_app(app) {}

  BOOL Run();

  bool Enter();
  bool ParseCommandLine();
  bool ChooseRootFolder();
  bool CheckSystemClock();
  bool CreateFolders();
  bool GetManufacturer();
  bool Subscribe();
  bool RestoreSettings();
  bool LoadLanguageResources();
  bool StartVirtualClock();
  bool StartTimeoutThread();
  bool LogThreads();
  bool KeypadSurround();
  bool PublishLogHeader();
  bool CreateStores();
  bool InitialiseBeeper();
  bool DisplaySettings();
  bool PublishLogSettings();
  bool CreateMainWindow();
  bool ClearCurrentDesign();
  bool CreateThreadedModules();
  bool CreateInformationWindows();
  bool StartAllThreads();
  bool ShowMainWindow();
  bool MemoryTest();
  bool MachineSetup();
  bool DesignSelection();
  bool CheckShutdownPending();

 private:
  bool IsMemoryTest() const { return m_app.m_pCommandLine && m_app.m_pCommandLine->IsMemoryTest(); }

  CKavrenApp& m_app;
};

namespace {

struct SStartupStep {
  const char* m_pszName;
  bool (CKavrenStartup::*m_pRun)();
  int m_nStageAfter;  // the init stage stored when the step succeeds; -1 leaves it
};

constexpr SStartupStep kStartupSteps[] = {
    {"Enter", &CKavrenStartup::Enter, eStageEntered},
    {"ParseCommandLine", &CKavrenStartup::ParseCommandLine, -1},
    {"ChooseRootFolder", &CKavrenStartup::ChooseRootFolder, -1},
    {"CheckSystemClock", &CKavrenStartup::CheckSystemClock, eStageClockValid},
    {"CreateFolders", &CKavrenStartup::CreateFolders, -1},
    {"GetManufacturer", &CKavrenStartup::GetManufacturer, -1},
    {"Subscribe", &CKavrenStartup::Subscribe, -1},
    {"RestoreSettings", &CKavrenStartup::RestoreSettings, -1},
    {"LoadLanguageResources", &CKavrenStartup::LoadLanguageResources, -1},
    {"StartVirtualClock", &CKavrenStartup::StartVirtualClock, -1},
    {"StartTimeoutThread", &CKavrenStartup::StartTimeoutThread, eStageTimeoutThread},
    {"LogThreads", &CKavrenStartup::LogThreads, -1},
    {"KeypadSurround", &CKavrenStartup::KeypadSurround, -1},
    {"PublishLogHeader", &CKavrenStartup::PublishLogHeader, -1},
    {"CreateStores", &CKavrenStartup::CreateStores, eStageStores},
    {"InitialiseBeeper", &CKavrenStartup::InitialiseBeeper, eStageBeeper},
    {"DisplaySettings", &CKavrenStartup::DisplaySettings, -1},
    {"PublishLogSettings", &CKavrenStartup::PublishLogSettings, -1},
    {"CreateMainWindow", &CKavrenStartup::CreateMainWindow, -1},
    {"ClearCurrentDesign", &CKavrenStartup::ClearCurrentDesign, eStageMainWindow},
    {"CreateThreadedModules", &CKavrenStartup::CreateThreadedModules, eStageModulesCreated},
    {"CreateInformationWindows", &CKavrenStartup::CreateInformationWindows, -1},
    {"StartAllThreads", &CKavrenStartup::StartAllThreads, eStageThreadsStarted},
    {"ShowMainWindow", &CKavrenStartup::ShowMainWindow, -1},
    {"MemoryTest", &CKavrenStartup::MemoryTest, -1},
    {"MachineSetup", &CKavrenStartup::MachineSetup, -1},
    {"DesignSelection", &CKavrenStartup::DesignSelection, eStageDesignSelection},
    {"CheckShutdownPending", &CKavrenStartup::CheckShutdownPending, eStageRunning},
};

}  // namespace

BOOL CKavrenStartup::Run() {
  for (const SStartupStep& step : kStartupSteps) {
    if (!m_app.OnStartupStep(step.m_pszName)) {
      KavrenLog(eTraceError, "Start-up step %s failed", step.m_pszName);
      return FALSE;
    }
    if (!(this->*step.m_pRun)()) return FALSE;
    if (step.m_nStageAfter >= 0) m_app.m_nInitStage = step.m_nStageAfter;
  }
  return TRUE;
}

bool CKavrenStartup::Enter() {
  m_app.m_nInitStage = eStageEntered;
  m_app.m_bExited = false;
  return true;
}

bool CKavrenStartup::ParseCommandLine() {
  std::vector<const char*> argv{"Kavren"};
  for (const std::string& argument : m_app.m_arguments) argv.push_back(argument.c_str());
  m_app.m_pCommandLine = std::make_shared<CAppCommandLine>(static_cast<int>(argv.size()), argv.data());
  return true;
}

bool CKavrenStartup::ChooseRootFolder() {
  // A second copy on the same system root would share the settings file and the log with the
  // first: it says so and ends before it writes anything there. The program log is not started
  // yet, so the line goes to the console.
  if (!m_app.m_instanceLock.Acquire("Kavren", host::kInstanceHandOverMs) && m_app.m_instanceLock.IsHeldElsewhere()) {
    const std::string text = "Kavren is already running on the data root " + host::GetSystemRoot() + ".";
    KavrenLog(eTraceError, "%s This copy ends without starting", text.c_str());
    if (m_app.HasOperatorDisplay()) m_app.ShowMessageBox("Kavren", text, "Press OK to close this copy");
    return false;
  }
  // A lock file that cannot be made (a read-only root) stops no start: the check is only lost.
  if (!m_app.m_instanceLock.IsHeld())
    KavrenLog(eTraceWarning, "No lock on the data root %s (%s): a second copy would not be stopped",
              m_app.m_instanceLock.GetPath().c_str(), m_app.m_instanceLock.GetError().c_str());
  const std::string& folder = m_app.m_pCommandLine->GetDataFolder();
  SetRootFolder(folder.empty() ? "\\Kavren" : folder);
  return true;
}

bool CKavrenStartup::CheckSystemClock() {
  // On a fresh installation even the system root the program's paths live on may be missing.
  host::CreateHostFolderPath(host::GetSystemRoot());
  EnsureDirectory(GetRootFolder());
  ::kavren::CheckSystemClock(m_app.GetSystemClock());
  return true;
}

bool CKavrenStartup::CreateFolders() {
  EnsureDirectory(GetDiskFolder());
  EnsureDirectory(GetDiskFolder() + "\\Persist");
  m_app.m_bProgramLogStarted = ::StartProgramLog(GetRootFolder());
  return true;
}

bool CKavrenStartup::GetManufacturer() {
  m_app.m_nManufacturer = GetProgramManufacturer().Get();
  return true;
}

bool CKavrenStartup::Subscribe() {
  m_app.m_shutdownTrigger.Subscribe();
  SetThreadCallbacks(&m_app.m_threadCallbacks);
  RegisterUIThreadInterface(&m_app);
  return true;
}

bool CKavrenStartup::RestoreSettings() {
  RestorePersistentSettings(m_app.GetSettingsStore(), GetSettingsPersistPath(""), false);
  m_app.m_bSettingsDeclared = true;
  // A changed bench point or offset makes the paver's control interface start its elevation
  // filter again.
  SetBenchSettingsChangedHandler(
      [] { ::setup::PublishSimpleUIEvent(CPaverControlSystemInterface::kVecFilterResetEvent, 0); });
  return true;
}

bool CKavrenStartup::LoadLanguageResources() {
  m_app.LoadLanguageResources(m_app.GetLanguageResourceName());
  return true;
}

bool CKavrenStartup::StartVirtualClock() {
  m_app.m_pVirtualClock = std::make_unique<CVirtualClock>();
  m_app.m_pVirtualClock->Start();
  return true;
}

bool CKavrenStartup::StartTimeoutThread() {
  m_app.m_pTimeoutThread = std::make_shared<CQM_TimeoutThread>();
  // The thread needs no start event, but Start only lets it run: it subscribes to the time-out
  // registrations on its own thread. A registration published before that is lost (the main
  // window's 500 ms timer, which refreshes the whole run screen, comes a few steps later), so the
  // start waits until the thread reports itself ready.
  const EWorkerStart start = StartAndWaitUntilReady(*m_app.m_pTimeoutThread, kTimeoutThreadReadyMs);
  if (start == EWorkerStart::eStartFailed) KavrenLog(eTraceError, "TimeoutThread could not be started");
  if (start == EWorkerStart::eNotReadyInTime)
    KavrenLog(eTraceError, "TimeoutThread did not get ready within %u ms",
              static_cast<unsigned>(kTimeoutThreadReadyMs));
  return start == EWorkerStart::eReady;
}

bool CKavrenStartup::LogThreads() {
  const CProgramLogWriter* writer = GetProgramLogWriter();
  KavrenLog(eTraceInfo, "Main UI thread ID: 0x%04x", static_cast<unsigned>(m_app.m_dwUIThreadId));
  KavrenLog(eTraceInfo, "DebugTimer thread ID: 0x%04x", static_cast<unsigned>(m_app.m_pVirtualClock->GetThreadId()));
  KavrenLog(eTraceInfo, "ProgramLogWriter thread ID: 0x%04x",
            static_cast<unsigned>(writer ? writer->GetThreadIdentifier() : 0));
  KavrenLog(eTraceInfo, "TimeoutThread thread ID: 0x%04x",
            static_cast<unsigned>(m_app.m_pTimeoutThread->GetThreadIdentifier()));
  KavrenLog(eTraceInfo, "AppStorageRoot: %s", GetDiskFolder().c_str());
  return true;
}

bool CKavrenStartup::KeypadSurround() {
  const CAppCommandLine& commandLine = *m_app.m_pCommandLine;
  SetKeypadSurroundMode(commandLine.IsSurround());
  // The toolkit frames the main window in keypad-surround mode.
  SetKeypadSurroundStyle(commandLine.IsSurround() ? 1 : 0);
  return true;
}

bool CKavrenStartup::PublishLogHeader() {
  (new CMessage<CProgramLogHeader>(new CProgramLogHeader(CKavrenApp::BuildSystemInformationText())))->Publish();
  // A misspelt switch is named in the log: the program goes on as if it were not given, with no
  // box to hold up an in-cab start (as the grade program does).
  const std::string unknown = m_app.m_pCommandLine->GetUnknownSwitchesText();
  if (!unknown.empty()) KavrenLog(eTraceWarning, "Unknown switches ignored: %s", unknown.substr(0, 255).c_str());
  return true;
}

bool CKavrenStartup::CreateStores() {
  // The kept records outlive the store: a program made before this one in the process left its
  // last values in them, and the program tick goes on from where it stood, so they would read as
  // fresh. This program starts with none.
  ClearLatestValues();
  // Before any module exists, so that neither misses a message published later.
  GetLatestValueStore();
  GetPublishCounters();
  return true;
}

bool CKavrenStartup::InitialiseBeeper() {
  m_app.m_beeper.Initialise();
  return true;
}

bool CKavrenStartup::DisplaySettings() {
  const CPavingKeys& keys = GetPavingKeys();
  SetBacklightLevel(static_cast<BYTE>(keys.Brightness.GetValue()));
  if (keys.DebugLogging.GetValue() != 0) SetTraceCategoryLevels("*", eTraceDebug);
  return true;
}

bool CKavrenStartup::PublishLogSettings() {
  auto* settings = new CProgramLogSettingsMessage();
  const std::string machineName = GetPavingKeys().MachineName.GetValue();
  settings->m_strSerialNumber = machineName.empty() ? GetControlBoxSerial().m_strSerial : machineName;
  settings->m_lSizeLimit = 0x100000;
  (new CMessage<CProgramLogSettingsMessage>(settings))->Publish();
  return true;
}

bool CKavrenStartup::CreateMainWindow() {
  if (IsMemoryTest()) return true;
  m_app.CreateMainWindow();
  // The CAN viewer (Alt+Enter) lives below the setup library, so its diagnostics key gets the
  // paving diagnostics dialog from here.
  CKavrenCANViewerDialog::SetDiagnosticsRunner([](CWnd* parent) { ::setup::CDiagnosticsDialog(parent).DoModal(); });
  return true;
}

bool CKavrenStartup::ClearCurrentDesign() {
  GetPavingKeys().CurrentDesign.SetValue(std::string(), nullptr);
  return true;
}

bool CKavrenStartup::CreateThreadedModules() { return m_app.CreateThreadedModules(); }

bool CKavrenStartup::CreateInformationWindows() {
  if (IsMemoryTest()) return true;
  if (!m_app.IsOnStack())
    CQM_WindowManager::AppendWindow(&m_app.GetStackEntry(), m_app.GetIdentity().m_pManager, eWindowKindApplication);
  m_app.CreateInformationDisplayWindows();
  return true;
}

bool CKavrenStartup::StartAllThreads() {
  m_app.m_modules.StartAllThreads();
  return true;
}

bool CKavrenStartup::ShowMainWindow() {
  if (IsMemoryTest()) return true;
  m_app.ShowMainWindow();
  // Other processes of the operator's user may ask for the shutdown through the local socket;
  // peers of other users are refused by the socket.
  if (m_app.m_pMainFrame && !m_app.m_pRemoteRequests) {
    CKavrenApp& app = m_app;
    m_app.m_pRemoteRequests = CMainFrameRemoteRequests::Start(
        m_app.m_pMainFrame->m_hWnd,
        [&app] {
          KavrenLog(eTraceInfo, "Shutdown requested through the local request socket");
          app.RequestShutdown();
        },
        host::GetSystemRoot() + "/QuenrixKavren.socket");
  }
  return true;
}

bool CKavrenStartup::MemoryTest() {
  if (!IsMemoryTest()) return true;
  m_app.m_bMemoryTestRun = true;
  CNoDesignLoader noLoader;
  CMemoryTestLoader* loader = m_app.GetMemoryTestLoader();
  CMemoryTester tester(loader ? *loader : noLoader);
  m_app.WriteMemoryTestOutput(tester.Run(m_app.m_pCommandLine->GetMemoryTestArgument()));
  m_app.m_pDesignLoaderLink.reset();  // off the bus before the modules stop
  return false;
}

// The machine set-up wizard rebuilds the module set for the machine it wrote. A program whose
// machine has never been set up (no machine name: the wizard cannot finish without one) opens
// the wizard before anything else is asked of the operator.
bool CKavrenStartup::MachineSetup() {
  CKavrenApp& app = m_app;
  kavren::setup::SetRebuildForConfigurationHandler([&app] { app.RestartAfterConfigurationChange(); });
  // The simulated paver brings its own machine: a simulated start is not held up by the wizard.
  if (m_app.IsThreeDTraining()) return true;
  if (GetPavingKeys().MachineName.GetValue().empty()) {
    KavrenLog(eTraceInfo, "No machine is set up: the machine set-up wizard opens");
    m_app.RunFirstStartMachineSetup();
  }
  return true;
}

bool CKavrenStartup::DesignSelection() {
  // A simulated start on a root without designs gets the sample site and starts on its road.
  if (m_app.IsThreeDTraining() && simulation::StartOnSampleSite(GetRootFolder())) return true;
  if (!GetPavingKeys().LastDesign.GetValue().empty()) m_app.RunDesignSelection();
  return true;
}

bool CKavrenStartup::CheckShutdownPending() {
  if (!m_app.m_bShutdownPending) return true;
  KavrenLog(eTraceWarning, "InitInstance: Shutting down...");
  m_app.RequestShutdown();
  return false;
}

// ---- The application object's start-up operations ----

BOOL CKavrenApp::DoInitInstance() { return CKavrenStartup(*this).Run(); }

void CKavrenApp::CreateMainWindow() {
  // The screen is the control box's display, which the main window fills.
  host::GetScreen().Resize(kScreenWidth, kScreenHeight);
  if (!m_pFrameServices) m_pFrameServices = std::make_unique<CKavrenFrameServices>(*this);
  auto* frame = new CKavrenMainFrame(*this, m_pFrameServices.get());
  if (!frame->IsCreated()) {
    delete frame;
    return;
  }
  frame->CreateFlashingMessageManager();
  m_pMainFrame = frame;
  m_pMainWnd = frame;
  // The bench dialog's "cannot bench" box tells the operator the warning the main window shows.
  // Read through the program's application object, which may be gone before the source is.
  kavren::setup::SetBenchStatusTextSource([] {
    const CKavrenApp* app = GetKavrenApp();
    return app && app->GetMainFrame() ? app->GetMainFrame()->GetShownFlashingText() : std::string();
  });
}

void CKavrenApp::ShowMainWindow() {
  if (!m_pMainFrame || m_bShutdownPending || m_bShutdownRequested) return;
  m_pMainFrame->ShowMainWindow();
  ::SetForegroundWindow(m_pMainFrame->m_hWnd);
}

void CKavrenApp::WriteMemoryTestOutput(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

void CKavrenApp::RunFirstStartMachineSetup() { kavren::setup::RunMachineSetupWizard(); }

void CKavrenApp::RunDesignSelection() { RunSelectDesignFileDialog(0); }

// ---- The threaded-module set ----

std::shared_ptr<CThreadedModule> CKavrenApp::CreateSystemMonitor() {
  auto hours = std::make_shared<COperatingHoursMonitor>(GetDiskFolder() + "\\Persist");
  CKavrenSystemMonitorHooks hooks;
  hooks.m_uiThreadTimes = [this](DWORD* kernelTotal, DWORD* kernelDelta, DWORD* userTotal, DWORD* userDelta) {
    return GetUIThreadTimes(kernelTotal, kernelDelta, userTotal, userDelta);
  };
  hooks.m_manufacturerName = [] { return GetProgramManufacturer().GetManufacturerName(); };
  hooks.m_systemInformation = [] { return BuildSystemInformationText(); };
  hooks.m_freeCardBytes = []() -> std::optional<int64_t> {
    ULONGLONG available = 0;
    ULONGLONG total = 0;
    if (!GetStorageSpace(&available, &total) || !IsStorageSpaceAvailable(available)) return std::nullopt;
    return static_cast<int64_t>(available);
  };
  hooks.m_guidanceMinutes = [hours] {
    double minutes = 0;
    for (int mode = 0; mode < kOperatingModeCount; ++mode) minutes += hours->GetMinutes(mode);
    return minutes;
  };
  hooks.m_now = [](CDiagnosticsFacts* facts) {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    facts->m_nYear = now.wYear;
    facts->m_nMonth = now.wMonth;
    facts->m_nDay = now.wDay;
    facts->m_nHour = now.wHour;
    facts->m_nMinute = now.wMinute;
    facts->m_nSecond = now.wSecond;
  };
  return std::make_shared<CKavrenSystemMonitorModule>(m_modules.GetStartEvent(), GetRootFolder(),
                                                      std::make_unique<COperatingHoursCounter>(std::move(hours)),
                                                      std::move(hooks));
}

namespace {

// The newest solved position no older than the age, from the latest-value store.
std::shared_ptr<const C3DSolution> LatestSolution(DWORD maximumAgeMs) {
  return KeepLatestMessage::GetLatest<C3DSolution>(maximumAgeMs).Get();
}

}  // namespace

std::optional<std::shared_ptr<CThreadedModule>> CKavrenApp::CreateModule(const SPavingModuleRow& row) {
  switch (row.m_module) {
    case EPavingModule::eThreadedWorker: return std::make_shared<CThreadedWorker>(m_modules.GetStartEvent());
    case EPavingModule::eSystemMonitor: return CreateSystemMonitor();
    case EPavingModule::eIOManager: {
      kavren::CIOManagerCommandLine io;
      if (m_pCommandLine) {
        io.serverHost = m_pCommandLine->GetServerHost();
        io.serverPort = m_pCommandLine->GetServerPort();
        io.canOverUSB = m_pCommandLine->IsCANOverUSB();
        io.jxo = m_pCommandLine->IsJxoMode();
      }
      io.programVersion = BuildVersionString(false);
      io.minorVersion = static_cast<unsigned char>(GetSoftwareMinorVersion());
      // The machine objects the I/O manager builds: the paver's for type 1, the kerb-and-gutter
      // machine's for type 0.
      kavren::RegisterPaverMachineObjects(std::make_shared<kavren::CKerbMachineObjects>());
      // "-3dtraining": the I/O manager runs on the simulated paver instead of the CAN adapters.
      if (IsThreeDTraining())
        return kavren::simulation::CreateSimulatedPaverModules(
            m_modules.GetStartEvent(), io, std::make_shared<kavren::CKerbMachineObjects>(), m_modules);
      return kavren::CreatePavingIOManagerModule(m_modules.GetStartEvent(), io);
    }
    case EPavingModule::eDesignLoader: {
      kavren::SDesignLoaderSources sources;
      sources.m_latestGuidableLine = [] { return KeepLatestMessage::GetLatest<CGuidableLine>(0).Get(); };
      return std::make_shared<kavren::CDesignLoaderThread>(m_modules.GetStartEvent(), std::move(sources));
    }
    case EPavingModule::eNavigationProcessor:
      return std::make_shared<kavren::CKavrenNavigationProcessor>(
          m_modules.GetStartEvent(),
          kavren::SKavrenNavigationSources{[] { return kavren::CDisplayManager::GetShownScreen(); }});
    case EPavingModule::ePagingManager: {
      kavren::SPagingManagerServices services;
      services.m_latestSolution = LatestSolution;
      return std::make_shared<kavren::CPagingManager>(m_modules.GetStartEvent(), std::move(services));
    }
    case EPavingModule::eBestElementSearch:
      return std::make_shared<kavren::CBestGuidableElementsSearchThread>(
          m_modules.GetStartEvent(), kavren::SBestElementSearchServices{LatestSolution});
    case EPavingModule::eStationing:
      return std::make_shared<kavren::CStationingAndMAOffsetCalculatorThread>(m_modules.GetStartEvent());
    case EPavingModule::eLightbar: return std::make_shared<CLightbarThread>(m_modules.GetStartEvent());
    case EPavingModule::ePlanViewMap: return std::make_shared<CPlanViewMap>(m_modules.GetStartEvent());
    case EPavingModule::eProfileView: return std::make_shared<kavren::CProfileView>(m_modules.GetStartEvent());
    case EPavingModule::eCrossSectionView:
      return std::make_shared<kavren::CCrossSectionView>(m_modules.GetStartEvent());
    default: return std::nullopt;
  }
}

bool CKavrenApp::CreateThreadedModules() {
  ResetEvent(m_modules.GetStartEvent());
  SPavingModuleFacts facts;
  facts.m_nMachineType = GetPavingKeys().MachineType.GetValue();
  facts.m_bMemoryTest = m_pCommandLine && m_pCommandLine->IsMemoryTest();
  facts.m_nLightbarType = GetPavingKeys().LightbarType.GetValue();
  if (!facts.m_bMemoryTest && facts.m_nMachineType != eKerbAndGutterMachine && facts.m_nMachineType != ePaver)
    KavrenLog(eTraceWarning, "Unknown MachineType=%d - neither machine's modules are created", facts.m_nMachineType);
  for (const SPavingModuleRow* row : SelectModuleRows(facts)) {
    std::optional<std::shared_ptr<CThreadedModule>> module = CreateModule(*row);
    if (!module) {
      KavrenLog(eTraceError, "Threaded module %s: no maker - not created", row->m_pszClass);
      continue;
    }
    if (!*module || !m_modules.AddModule(*module, CModuleLists::kNormalModules)) {
      KavrenLog(eTraceError, "Threaded module %s could not be created", row->m_pszClass);
      return false;
    }
  }
  LogRemainingThreads();
  return true;
}

void CKavrenApp::CreateInformationDisplayWindows() {
  if (m_pMainFrame && m_pMainFrame->GetInformationWindows().empty()) m_pMainFrame->CreateInformationDisplayWindows();
  RegisterViews();
}

void CKavrenApp::RegisterViews() {
  // The views belong to the module set: a re-created set brings new ones, and the old ones took
  // themselves off the screens when they were deleted. Plan view on screen 0, the cross section on
  // 1 and the profile on 2, as their information windows.
  const std::shared_ptr<kavren::CDisplayManager> manager = m_pMainFrame ? m_pMainFrame->GetDisplayManager() : nullptr;
  if (!manager) return;
  bool added = false;
  for (const auto& module : m_modules.GetModules(CModuleLists::kNormalModules)) {
    int screen = -1;
    if (dynamic_cast<CPlanViewMap*>(module.get()) != nullptr) screen = 0;
    if (dynamic_cast<kavren::CCrossSectionView*>(module.get()) != nullptr) screen = 1;
    if (dynamic_cast<kavren::CProfileView*>(module.get()) != nullptr) screen = 2;
    auto* view = dynamic_cast<CDisplayWindow*>(module.get());
    if (screen < 0 || view == nullptr || view->GetManagedWindow() != nullptr) continue;
    if (manager->AddDisplayWindow(view, screen))
      added = true;
    else
      KavrenLog(eTraceError, "The view of module %s could not be put on screen %d", module->GetThreadName().c_str(),
                screen);
  }
  if (!added) return;
  manager->LayoutScreens();
  manager->SelectScreen(manager->GetCurrentScreen() < 0 ? 0 : manager->GetCurrentScreen());
}

void CKavrenApp::StopAllModules() {
  OnShutdownStep("StopAllModules");
  if (m_pMainFrame) m_pMainFrame->StopTimer500();
  m_modules.DeleteModules(CModuleLists::kNormalModules);
  m_modules.DeleteModules(CModuleLists::kPersistentModules);
  // The run screen goes with the module set: the new set may be another machine's, with other
  // soft keys, views and information windows.
  if (m_pMainFrame) {
    m_pMainFrame->DropInformationWindows();
    m_pMainFrame->ReleaseDisplayManager();
  }
  m_beeper.Reset();
  CBeeper::Silence();
}

void CKavrenApp::RecreateThreadedModules() {
  if (m_pMainFrame) m_pMainFrame->CreateDisplayManager();
  if (!CreateThreadedModules()) KavrenLog(eTraceError, "Failed to create threaded modules");
  CreateInformationDisplayWindows();
  ShowMainWindow();
  if (m_pMainFrame) m_pMainFrame->CreateFlashingMessageManager();
  m_modules.StartAllThreads();
  if (m_pMainFrame) m_pMainFrame->StartTimer500();
  GetPavingKeys().CurrentDesign.SetValue(std::string(), nullptr);
  m_beeper.Initialise();
}

void CKavrenApp::RestartAfterConfigurationChange() {
  StopAllModules();
  RecreateThreadedModules();
}

bool CKavrenApp::RestoreSettingsFromFile(const std::string& path) {
  StopAllModules();
  SaveSettings();
  const bool restored = RestorePersistentSettings(GetSettingsStore(), path, true);
  RecreateThreadedModules();
  ShowMessageBox(LoadResourceString(20292), LoadResourceString(restored ? 20293 : 20294),
                 LoadResourceString(restored ? 20509 : 20526));
  return restored;
}

}  // namespace kavren
