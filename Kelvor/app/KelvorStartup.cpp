// The grade program's start-up: one table of named steps in their fixed order, each step a
// function of one start-up run, and the application object's start-up operations.
//
// A step answers false when start-up ends with it: it ended the process (with its own exit code,
// after a log line that names it) or the design memory estimate ran in place of a start. Each
// step is announced by name (CKelvorApp::OnStartupStep) before it runs.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "Kelvor/app/AppDependencies.h"
#include "Kelvor/app/AppLog.h"
#include "Kelvor/app/CommandLineDesign.h"
#include "Kelvor/app/DesignMemoryEstimate.h"
#include "Kelvor/app/DeviceResponseMonitorServices.h"
#include "Kelvor/app/GNSSReceiverRegistration.h"
#include "Kelvor/app/InformationWindows.h"
#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/KelvorBeeper.h"
#include "Kelvor/app/KelvorDesignMemoryReaders.h"
#include "Kelvor/app/KelvorMainFrameHost.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/NeighbourServices.h"
#include "Kelvor/app/OfficeLinkSources.h"
#include "Kelvor/app/ProductIdentity.h"
#include "Kelvor/app/ProfileDialogServices.h"
#include "Kelvor/app/SharedQueries.h"
#include "Kelvor/app/ToolDialogs.h"
#include "Kelvor/app/TrainingSampleSite.h"
#include "Kelvor/app/ValveWorkServices.h"
#include "Kelvor/coverage/CompactorSensorDialog.h"
#include "Kelvor/coverage/KZQProofingSummary.h"
#include "Kelvor/dialogs/diagnostics/DiagnosticsDialog.h"
#include "Kelvor/dialogs/diagnostics/OperatorGPSDiagnosticsDialog.h"
#include "Kelvor/dialogs/kwobl/KWOBLMeasureUpExchange.h"
#include "Kelvor/dialogs/kwobl/KWOBLScreens.h"
#include "Kelvor/dialogs/measureup/QYJMeasureUpWizard.h"
#include "Kelvor/dialogs/service/RegistryTree.h"
#include "Kelvor/dialogs/service/ValveDiagnosticsDialog.h"
#include "Kelvor/dialogs/tools/ProgramSelectionDialog.h"
#include "Kelvor/dialogs/units/DebugLogging.h"
#include "Kelvor/dialogs/units/DemoMenuDialog.h"
#include "Kelvor/extras/EncoderTableImport.h"
#include "Kelvor/machine/MachineHandlerServices.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/office/DiagnosticsFile.h"
#include "Kelvor/position/LaserAugmentationCalculator.h"
#include "Kelvor/position/PositionStatusServices.h"
#include "Kelvor/runscreen/ConfigListBox.h"
#include "Kelvor/runscreen/MachineTypeSubstitution.h"
#include "Kelvor/runscreen/SoftkeyPictures.h"
#include "Kelvor/views/VehicleArtistFactory.h"
#include "Kelvor/wizard/BucketWizard.h"
#include "NavigationEngineLib/avoidance/AvoidanceZone.h"
#include "NavigationEngineLib/paging/PagingSchemeMessageTracker.h"
#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/file/FileSystemTidier.h"
#include "SharedLib/log/ProgramLog.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/Layout.h"
#include "SharedLib/platform/Process.h"
#include "SharedLib/platform/ProgramSelection.h"
#include "SharedLib/threads/ThreadStack.h"
#include "SharedLib/threads/ThreadingTrace.h"
#include "SharedLib/threads/WorkerThreadStart.h"
#include "SharedLib/time/VirtualClock.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/toolkit/TimeoutThread.h"
#include "SharedLib/trace/Trace.h"
#include "ShellLib/LatestMessageStore.h"
#include "ShellLib/MainFrameRemoteRequests.h"
#include "ShellLib/MessageBoxDetails.h"
#include "ShellLib/dialogs/SelectLanguageDialog.h"
#include "host/comm/Socket.h"
#include "host/file/FileSystem.h"
#include "host/file/Path.h"
#include "host/file/SystemRoot.h"
#include "host/gdi/Screen.h"
#include "host/kernel/Event.h"
#include "host/kernel/Wait.h"
#include "host/presenter/LightbarLeds.h"
#include "host/resources/ResourceModule.h"
#include "settings/RegKey.h"
#include "settings/RegistryHelpers.h"
#include "settings/access/ConfigurationFile.h"
#include "settings/access/SettingsExport.h"
#include "settings/registry/RegistryHooks.h"
#include "settings/schema/ProgramFacts.h"
#include "settings/upgrade/RegistryUpgrader.h"

namespace {

// The source position that follows each exit line: the application module and the line.
const char* const kModuleName = "Kelvor";

// How long the start-up waits for the timeout thread to subscribe (it takes a few ms).
constexpr DWORD kTimeoutThreadReadyMs = 5000;

const char* WinsockErrorName(int code) {
  switch (code) {
    case WSASYSNOTREADY: return "WSASYSNOTREADY";
    case WSAVERNOTSUPPORTED: return "WSAVERNOTSUPPORTED";
    case WSAEINPROGRESS: return "WSAEINPROGRESS";
    case WSAEPROCLIM: return "WSAEPROCLIM";
    case WSAEFAULT: return "WSAEFAULT";
    default: return "unknown";
  }
}

// The firmware checks have no hardware to ask on this platform: both report compatible.
struct SFirmwareCheck {
  bool m_bCompatible = true;
  std::string m_strName, m_strPresent, m_strRequired;
};
SFirmwareCheck CheckControlBoxFirmware() { return {}; }
SFirmwareCheck CheckDisplayFirmware() { return {}; }

bool IsFolder(const std::string& folder) {
  const DWORD attributes = GetFileAttributes(folder.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates the folder and any of its parents that are missing (an existing folder is no error).
void CreateFolder(const std::string& folder) {
  if (IsFolder(folder)) return;
  for (size_t at = folder.find_first_of("\\/", 1); at != std::string::npos; at = folder.find_first_of("\\/", at + 1)) {
    const std::string parent = folder.substr(0, at);
    if (!IsFolder(parent)) CreateDirectory(parent.c_str(), nullptr);
  }
  CreateDirectory(folder.c_str(), nullptr);
}

}  // namespace

// One run of the start-up over the application object. What a step hands to a later one (the
// identity texts, the tick at which the registry keys were kept open) lives here, not in the
// application object.
class CKelvorStartup {
 public:
  explicit CKelvorStartup(CKelvorApp& app) : m_app(app), m_commandLine(*app.m_pCommandLine) {}

  // Every step in order until one ends start-up: TRUE to enter the message loop.
  BOOL Run();

  bool CreateLatestMessageStore();
  bool Subscribe();
  bool StartVirtualClock();
  bool StartTimeoutThread();
  bool ParseCommandLine();
  bool BuildSoftwareVersion();
  bool ChooseDataFolder();
  bool StartProgramLog();
  bool LogUIThread();
  bool WSAStartup();
  bool RegisterPositionStatusServices();
  bool CheckControlBoxFirmware();
  bool CheckDisplayFirmware();
  bool RegisterShutdownManager();
  bool CreateFolders();
  bool SelectProgram();
  bool FileSystemTidier();
  bool InitialiseRegistryVersions();
  bool ChooseRegistryKey();
  bool LoadLanguageResources();
  bool SetManagerMode();
  bool PublishLogHeaders();
  bool PublishBrand();
  bool ShowSplash();
  bool KeypadSurround();
  bool MemoryEstimate();
  bool CheckShutdownRequested();
  bool KeepRegistryKeysOpen();
  bool InitialiseRegistry();
  bool LogMachineName();
  bool DisplayBrightness();
  bool DebugLogging();
  bool InitialiseBeeper();
  bool LogRegistryValues();
  bool DemonstrationMode();
  bool LogSettingsAndDesign();
  bool CloseAllRegistryKeys();
  bool ElapsedTime();
  bool WriteLanguageResource();
  bool ResourceSubstitutions();
  bool CreateMainWindow();
  void AppendApplicationWindow();
  bool CreatePersistentThreadedModules();
  bool CreateThreadedModules();
  bool CreateInformationWindows();
  bool ShowStartScreen();
  bool BuildBranchWarning();
  bool ReportSettingsState();
  bool StartAllThreads();
  bool CheckMachineName();
  bool FinishMainWindow();
  bool ShutdownIfAsked();
  bool ExitAfterShutdown();

 private:
  // Logs the step's failure with its exit code and ends the process; start-up ends here.
  bool FailStep(const char* operation, UINT exitCode, int line);

  CKelvorApp& m_app;
  CKelvorCommandLineInfo& m_commandLine;
  std::optional<CProductIdentity> m_identity;
  DWORD m_dwStartTick = 0;
};

namespace {

struct SStartupStep {
  const char* m_pszName;
  bool (CKelvorStartup::*m_pRun)();
};

// The start-up, one row a step, in its fixed order.
constexpr SStartupStep kStartupSteps[] = {
    {"CreateLatestMessageStore", &CKelvorStartup::CreateLatestMessageStore},
    {"Subscribe", &CKelvorStartup::Subscribe},
    {"StartVirtualClock", &CKelvorStartup::StartVirtualClock},
    {"StartTimeoutThread", &CKelvorStartup::StartTimeoutThread},
    {"ParseCommandLine", &CKelvorStartup::ParseCommandLine},
    {"BuildSoftwareVersion", &CKelvorStartup::BuildSoftwareVersion},
    {"ChooseDataFolder", &CKelvorStartup::ChooseDataFolder},
    {"StartProgramLog", &CKelvorStartup::StartProgramLog},
    {"LogUIThread", &CKelvorStartup::LogUIThread},
    {"WSAStartup", &CKelvorStartup::WSAStartup},
    {"CheckControlBoxFirmware", &CKelvorStartup::CheckControlBoxFirmware},
    {"CheckDisplayFirmware", &CKelvorStartup::CheckDisplayFirmware},
    {"RegisterShutdownManager", &CKelvorStartup::RegisterShutdownManager},
    {"CreateFolders", &CKelvorStartup::CreateFolders},
    {"SelectProgram", &CKelvorStartup::SelectProgram},
    {"FileSystemTidier", &CKelvorStartup::FileSystemTidier},
    {"InitialiseRegistryVersions", &CKelvorStartup::InitialiseRegistryVersions},
    {"ChooseRegistryKey", &CKelvorStartup::ChooseRegistryKey},
    {"LoadLanguageResources", &CKelvorStartup::LoadLanguageResources},
    {"SetManagerMode", &CKelvorStartup::SetManagerMode},
    {"PublishLogHeaders", &CKelvorStartup::PublishLogHeaders},
    {"PublishBrand", &CKelvorStartup::PublishBrand},
    {"ShowSplash", &CKelvorStartup::ShowSplash},
    {"KeypadSurround", &CKelvorStartup::KeypadSurround},
    {"MemoryEstimate", &CKelvorStartup::MemoryEstimate},
    {"CheckShutdownRequested", &CKelvorStartup::CheckShutdownRequested},
    {"KeepRegistryKeysOpen", &CKelvorStartup::KeepRegistryKeysOpen},
    {"InitialiseRegistry", &CKelvorStartup::InitialiseRegistry},
    {"RegisterPositionStatusServices", &CKelvorStartup::RegisterPositionStatusServices},
    {"LogMachineName", &CKelvorStartup::LogMachineName},
    {"DisplayBrightness", &CKelvorStartup::DisplayBrightness},
    {"DebugLogging", &CKelvorStartup::DebugLogging},
    {"InitialiseBeeper", &CKelvorStartup::InitialiseBeeper},
    {"LogRegistryValues", &CKelvorStartup::LogRegistryValues},
    {"DemonstrationMode", &CKelvorStartup::DemonstrationMode},
    {"LogSettingsAndDesign", &CKelvorStartup::LogSettingsAndDesign},
    {"CloseAllRegistryKeys", &CKelvorStartup::CloseAllRegistryKeys},
    {"ElapsedTime", &CKelvorStartup::ElapsedTime},
    {"WriteLanguageResource", &CKelvorStartup::WriteLanguageResource},
    {"ResourceSubstitutions", &CKelvorStartup::ResourceSubstitutions},
    {"CreateMainWindow", &CKelvorStartup::CreateMainWindow},
    {"CreatePersistentThreadedModules", &CKelvorStartup::CreatePersistentThreadedModules},
    {"CreateThreadedModules", &CKelvorStartup::CreateThreadedModules},
    {"CreateInformationWindows", &CKelvorStartup::CreateInformationWindows},
    {"ShowStartScreen", &CKelvorStartup::ShowStartScreen},
    {"BuildBranchWarning", &CKelvorStartup::BuildBranchWarning},
    {"ReportSettingsState", &CKelvorStartup::ReportSettingsState},
    {"StartAllThreads", &CKelvorStartup::StartAllThreads},
    {"CheckMachineName", &CKelvorStartup::CheckMachineName},
    {"FinishMainWindow", &CKelvorStartup::FinishMainWindow},
    {"ShutdownIfAsked", &CKelvorStartup::ShutdownIfAsked},
    {"ExitAfterShutdown", &CKelvorStartup::ExitAfterShutdown},
};

}  // namespace

BOOL CKelvorStartup::Run() {
  for (const SStartupStep& step : kStartupSteps) {
    m_app.OnStartupStep(step.m_pszName);
    if (!(this->*step.m_pRun)()) return FALSE;
  }
  return TRUE;
}

bool CKelvorStartup::FailStep(const char* operation, UINT exitCode, int line) {
  AppLog(eTraceError, "%s failed - ExitProcess(%d) %s:line%d", operation, exitCode, kModuleName, line);
  m_app.EndProcess(exitCode);
  return false;
}

bool CKelvorStartup::CreateLatestMessageStore() {
  // The kept records outlive the store: a program made before this one in the process left its
  // last messages in them, of its own machine, design and screens, and the program tick goes on
  // from where it stood, so they would read as fresh. This program starts with none.
  ClearLatestMessages();
  // Before any module exists, so that neither misses a message published later.
  GetLatestMessageStore();
  GetPagingSchemeMessageTracker();
  SetDeveloperMenuEnabledHook(&ReadDeveloperMenuEnabled);
  SetAvoidanceDistanceSource(&ReadAvoidanceDistances);
  SetDeviceResponseMonitorServices(MakeProgramDeviceResponseMonitorServices());
  m_app.CreateMessageHandlers();
  return true;
}

bool CKelvorStartup::Subscribe() {
  m_app.m_shutdownTrigger.Subscribe();
  SetThreadCallbacks(&m_app.m_threadCallbacks);
  return true;
}

bool CKelvorStartup::StartVirtualClock() {
  m_app.m_pVirtualClock = std::make_unique<CVirtualClock>();
  m_app.m_pVirtualClock->Start();
  return true;
}

bool CKelvorStartup::StartTimeoutThread() {
  m_app.m_pTimeoutThread = std::make_shared<CQM_TimeoutThread>();
  // Start only lets the thread run: it subscribes to the time-out registrations on its own thread,
  // and a registration published before that would be lost (the main window's timer, registered a
  // few steps later, among them). The start waits until the thread reports itself ready.
  const EWorkerStart start = StartAndWaitUntilReady(*m_app.m_pTimeoutThread, kTimeoutThreadReadyMs);
  if (start == EWorkerStart::eStartFailed) AppLog(eTraceError, "TimeoutThread could not be started");
  if (start == EWorkerStart::eNotReadyInTime)
    AppLog(eTraceError, "TimeoutThread did not get ready within %u ms", static_cast<unsigned>(kTimeoutThreadReadyMs));
  return start == EWorkerStart::eReady;
}

bool CKelvorStartup::ParseCommandLine() {
  std::vector<const char*> argv{"Kelvor"};
  for (const std::string& argument : m_app.m_arguments) argv.push_back(argument.c_str());
  m_commandLine.ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  // The launcher's default start (tools/run's simulated dozer) also holds for a start whose only
  // switches are misspelt: those are named on the screen, and the program does not start in
  // another mode for them.
  if (const char* defaults = std::getenv("QUENRIX_DEFAULT_SWITCHES"); defaults != nullptr)
    m_commandLine.ApplyDefaultSwitches(defaults);
  return true;
}

bool CKelvorStartup::BuildSoftwareVersion() {
  m_app.m_strSoftwareVersion = CProductIdentity::FormatSoftwareVersion(GetControlBoxType());
  m_app.m_strSoftwareVersionShown = m_app.m_strSoftwareVersion;
  return true;
}

bool CKelvorStartup::ChooseDataFolder() {
  // A second copy on the same system root would share the settings store, the log and the web
  // port with the first: it says so and ends before it writes anything there. The program log
  // is not started yet, so the line goes to the console.
  if (!m_app.m_instanceLock.Acquire("Kelvor", host::kInstanceHandOverMs) && m_app.m_instanceLock.IsHeldElsewhere()) {
    const std::string text = "Kelvor is already running on the data root " + host::GetSystemRoot() + ".";
    AppLog(eTraceError, "%s This copy ends without starting - ExitProcess(%d) %s:line%d", text.c_str(),
           eExitAlreadyRunning, kModuleName, __LINE__);
    if (m_app.HasOperatorDisplay()) m_app.ShowMessageBox("Kelvor", text, "Press OK to close this copy");
    m_app.EndProcess(eExitAlreadyRunning);
    return false;
  }
  // A lock file that cannot be made (a read-only root) stops no start: the check is only lost.
  if (!m_app.m_instanceLock.IsHeld())
    AppLog(eTraceWarning, "No lock on the data root %s (%s): a second copy would not be stopped",
           m_app.m_instanceLock.GetPath().c_str(), m_app.m_instanceLock.GetError().c_str());
  if (!m_commandLine.m_strDataDir.empty())
    SetRootFolder(m_commandLine.m_strDataDir);
  else
    SetRootFolder(m_commandLine.m_bJxoMode ? "\\JXData" : "\\Kelvor");
  return true;
}

bool CKelvorStartup::StartProgramLog() {
  m_app.StartProgramLog();
  return true;
}

bool CKelvorStartup::LogUIThread() {
  TraceHandle threading = ThreadingTrace(eTraceInfo);
  if (threading.IsEnabled())
    WriteTrace(threading, "Main UI Thread id = 0x%08X (Stack base address: 0x%08X, Stack size: 0x%08X)\n",
               m_app.m_dwUIThreadId, static_cast<DWORD>(GetStackBaseAddr(GetCurrentThread())),
               static_cast<DWORD>(GetStackSize(GetCurrentThread())));
  m_app.StartRemoteKeypadLink();
  return true;
}

bool CKelvorStartup::WSAStartup() {
  WSADATA data{};
  const int result = ::WSAStartup(MAKEWORD(2, 0), &data);
  if (result != 0)
    AppLog(eTraceError, "WSAStartup() failed - return code %s", WinsockErrorName(result));
  else
    m_app.m_bSocketsStarted = true;
  return true;
}

bool CKelvorStartup::CheckControlBoxFirmware() {
  const SFirmwareCheck box = ::CheckControlBoxFirmware();
  if (box.m_bCompatible) return true;
  AppLog(eTraceError, "Control Box %s firmware out of date! Present: %s, Required: %s", box.m_strName.c_str(),
         box.m_strPresent.c_str(), box.m_strRequired.c_str());
  char text[512];
  snprintf(text, sizeof(text), "Control Box %s firmware out of date! Please update!\n\nPresent: %s\nRequires: %s",
           box.m_strName.c_str(), box.m_strPresent.c_str(), box.m_strRequired.c_str());
  m_app.ShowMessageBox("Firmware Warning", text, "Press OK to shut down");
  AppLog(eTraceError, "Shutting down as Control Box firmware incompatible.");
  m_app.EndProcess(eExitFirmware);
  return false;
}

bool CKelvorStartup::CheckDisplayFirmware() {
  const SFirmwareCheck display = ::CheckDisplayFirmware();
  if (display.m_bCompatible) return true;
  AppLog(eTraceWarning, "%s", display.m_strPresent.c_str());
  char text[256];
  snprintf(text, sizeof(text), "Display firmware (%s) not a Release Build.", display.m_strPresent.c_str());
  if (m_app.ShowMessageBox("Firmware Warning", text, "Press OK to shut down, ESC to continue") == IDCANCEL)
    return true;
  AppLog(eTraceError, "Shutting down as Control Box firmware not Release Build.");
  m_app.EndProcess(eExitFirmware);
  return false;
}

bool CKelvorStartup::RegisterShutdownManager() {
  RegisterUIThreadInterface(&m_app);
  return true;
}

bool CKelvorStartup::CreateFolders() {
  CreateFolder(GetDiskFolder());
  CreateFolder(GetPersistFolder());
  return true;
}

// The operator may hand the unit to a utility or an OEM application; start-up goes on unless a
// started program ended this process.
bool CKelvorStartup::SelectProgram() {
  tools::SProgramSelectionFacts facts;
  facts.m_bUtilitySelection = IsUtilityFolderOffered() && IsUtilitySelectionEnabled();
  facts.m_bOEMPrompt = IsOEMApplicationOffered();
  facts.m_bDirectSwitch = m_commandLine.m_bDirect;
  facts.m_strDiskFolder = GetDiskFolder();
  facts.m_strRootFolder = GetRootFolder();
  tools::RunStartupProgramSelection(facts, tools::MakeProgramSelectionServices());
  return true;
}

bool CKelvorStartup::FileSystemTidier() {
  AppLog(eTraceInfo, "FS Tidier: Starting scan");
  { CQM_FileSystemTidier tidier(GetDiskFolder()); }
  // Safe writes outside the internal disk (the log folder, the monitor's files) can strand their
  // temporaries too; a panel PC whose power is cut daily would otherwise fill its card with them.
  { CQM_StrandedTemporarySweep sweep(GetRootFolder()); }
  AppLog(eTraceInfo, "FS Tidier: Scan complete");
  return true;
}

bool CKelvorStartup::InitialiseRegistryVersions() {
  ::InitialiseRegistryVersions();
  return true;
}

bool CKelvorStartup::ChooseRegistryKey() {
  m_app.m_strRegistryKey = m_commandLine.m_strRegKey.empty() ? "Kelvor" : m_commandLine.m_strRegKey;
  SetProgramRegistryKeyName(m_app.m_strRegistryKey);
  GetKelvorRootKey().SetName(m_app.m_strRegistryKey.c_str());
  return true;
}

bool CKelvorStartup::LoadLanguageResources() {
  std::string& resource = m_app.m_strLanguageResource;
  resource = GetLanguageResourcePath(m_commandLine.m_strResources, m_app.m_strRegistryKey);
  // A language package is a zip of resource data: it is read, checked and made current, and a
  // package that fails its checks leaves the built-in resources in use.
  if (!resource.empty() && !host::SelectLanguagePackage(resource.c_str())) resource.clear();
  // Every window draws with the fonts of the table, whose specifications the resources in use
  // give: they are made now, before the first window.
  CResourceLookupBase().CreateFonts();
  return true;
}

bool CKelvorStartup::SetManagerMode() {
  m_app.m_bManagerMode = m_commandLine.m_bManager;
  return true;
}

bool CKelvorStartup::PublishLogHeaders() {
  m_identity.emplace(GetBrandCode(), GetControlBoxType(), m_commandLine.m_nDisplayWidth,
                     m_commandLine.m_nDisplayHeight);
  m_identity->PublishLogHeaders(m_app.m_bManagerMode);
  m_app.m_strFormatVersion = "1.0";
  // A misspelt switch is named in the log (with the command line) and nowhere else: the program
  // goes on as if it were not given, and nothing stops the start for it.
  m_commandLine.LogCommandLine();
  return true;
}

bool CKelvorStartup::PublishBrand() {
  m_app.m_strManufacturer = m_identity->GetManufacturer();
  m_app.m_strProduct = m_identity->GetProduct();
  m_app.m_strLegalNotice = m_identity->GetLegalNotice();
  SetRegistryProductIdentity(m_app.m_strProduct, m_app.m_strManufacturer);
  // Saved settings files carry the product and the machine type in their header, and a restore
  // that is undone says so in the reconfiguration message.
  SetConfigurationFileIdentity(m_app.m_strManufacturer, m_app.m_strProduct, m_app.m_strSoftwareVersion);
  CKelvorApp* app = &m_app;
  SetConfigurationFileHooks({[] { return GetMachineSubClassName(); },
                             [app](const std::string& text) { app->ShowReconfigurationStatus(text); }, nullptr});
  return true;
}

bool CKelvorStartup::ShowSplash() {
  if (m_commandLine.m_bNoSplash) return true;
  // The picture fills the screen; a brand without a picture shows none.
  const std::string path = m_identity->GetSplashBitmapPath();
  if (path.empty()) return true;
  m_app.m_pSplash = std::make_unique<CSplashscreenDisplayer>(GetScreenWidth(), GetScreenHeight(), path, 2000);
  return true;
}

bool CKelvorStartup::KeypadSurround() {
  if (m_commandLine.m_bSurround) {
    const LONG type = GetControlBoxType();
    SetKeypadSurroundStyle(type == 2 || type == 3 ? type : 1);
  } else {
    SetKeypadSurroundStyle(0);
  }
  return true;
}

bool CKelvorStartup::MemoryEstimate() {
  if (!m_commandLine.m_bJxoMode || !m_commandLine.m_bMemTest) return true;
  m_app.m_bMemTestRun = true;
  if (!m_commandLine.m_strMemTest.empty()) {
    // The design subsystem's readers, unless a caller put others in their place.
    CKelvorDesignMemoryReaders programReaders;
    CDesignMemoryReaders* readers = GetDesignMemoryReaders();
    const std::string answer = EstimateDesignMemoryText(m_commandLine.m_strMemTest, m_commandLine.m_nDistanceUnits,
                                                        readers != nullptr ? readers : &programReaders);
    std::fputs(answer.c_str(), stdout);
    std::fflush(stdout);
  }
  return false;
}

bool CKelvorStartup::CheckShutdownRequested() {
  if (!m_app.m_bShutdownRequested) return true;
  if (m_app.m_pSplash) SetEvent(m_app.m_pSplash->GetAbortEvent());
  AppLog(eTraceInfo, "Shutdown requested %d.", __LINE__);
  AppLog(eTraceError, "m_bShutdownRequested - ExitProcess(%d) %s:line%d", eExitShutdownRequested, kModuleName,
         __LINE__);
  m_app.EndProcess(eExitShutdownRequested);
  return false;
}

bool CKelvorStartup::KeepRegistryKeysOpen() {
  m_dwStartTick = GetCurrentTickCount();
  ::KeepRegistryKeysOpen();
  return true;
}

bool CKelvorStartup::InitialiseRegistry() {
  if (!m_app.InitialiseRegistry()) return FailStep("InitialiseRegistry()", eExitSettings, __LINE__);
  ReadSecretSettings(*m_app.m_pRegistry->GetCommonApplicationRegKey());
  // A bucket measurement that a power cut or a crash ended leaves its temporary bucket current.
  if (RestoreBucketAfterInterruptedMeasurement()) AppLog(eTraceInfo, "Excavator bucket restored after a measurement");
  return true;
}

bool CKelvorStartup::RegisterPositionStatusServices() {
  // The machine position status asks the machine configuration through these from now on.
  SetPositionStatusServices(std::make_shared<CProgramPositionStatusServices>());
  // The valve tune and the valve calibration launcher ask the machine and the settings through
  // these; the menus that open them come with the configuration and set-up menus.
  RegisterValveWorkServices();
  // A GPS-to-laser height mismatch is shown to the operator in the main window's message box.
  SetLaserMismatchMessageHook([](const CLaserMismatchMessage& message) {
    PublishMessageBoxDetails(message.strCaption, message.strText, message.strPrompt, 0, false, false);
  });
  // The total-station measure-up beeps at each completed swing.
  measureup::SetMeasureUpBeep([](int pattern) { PlayProgramBeep(pattern); });
  // The configuration menu's favourite modes.
  RegisterToolDialogs();
  // The diagnostics dialog opens the screens that live beside the dialogs through these.
  diagnostics::SDiagnosticsScreens screens;
  screens.m_gps = [](CWnd* parent) { diagnostics::RunOperatorGPSDiagnostics(parent); };
  screens.m_compactorSensors = [](CWnd*) {
    CCompactorSensorDiagnosticDialog dialog;
    dialog.DoModal();
  };
  screens.m_valves = [](CWnd* parent) { service::RunValveDiagnostics(parent); };
  screens.m_kwoblSensors = [](CWnd* parent) { kwobl::RunKWOBLSensorDiagnostics(parent); };
  screens.m_encoderTest = [](CWnd*) {
    CKelvorApp* app = GetKelvorApp();
    if (!app) return;
    for (const std::string& text : extras::RunEncoderTest(host::MapPath(GetRootFolder())))
      app->ShowMessageBox("Encoder Test", text, "Press Enter to continue");
  };
  diagnostics::SetDiagnosticsScreens(std::move(screens));
  // The diagnostics text of the office's file, the system snapshot and the web page, whether or
  // not the office link runs.
  SetDiagnosticsFactsSource([] { return GatherProgramDiagnosticsFacts(); });
  // Every KWOBL dozer manager keeps the controller's measure-up in step through this.
  kwobl::RegisterKWOBLMeasureUpExchange();
  // A change of the demonstration playback mode shuts the program down (no restart).
  units::SetDemoShutdownAction([] {
    if (CKelvorApp* app = GetKelvorApp()) app->StartShutdown(false);
  });
  // A new language takes effect at the restart that follows its choice.
  units::SetLanguageRestartAction([] {
    if (CKelvorApp* app = GetKelvorApp()) app->RestartProgram();
  });
  RegisterProfileDialogServices([]() -> CRegistry* {
    CKelvorApp* app = GetKelvorApp();
    return app ? app->GetRegistryObject() : nullptr;
  });
  // The floating machine icon and the plan view make their machine symbol through this.
  RegisterPlanViewVehicleArtistFactory();
  // The run screen's information windows and their line set.
  RegisterInformationWindowFactory([&app = m_app](ERunScreenView view) { return app.GetRunScreenView(view); });
  // The configuration lists show the entries of the operator options that are enabled; no
  // options list marks any as selected yet.
  SetConfigListOptions({[](int option) { return IsOperatorOptionEnabled(option); }, nullptr});
  return true;
}

bool CKelvorStartup::LogMachineName() {
  AppLog(eTraceInfo, "Machine Name = %s", m_app.GetMachineName().c_str());
  return true;
}

bool CKelvorStartup::DisplayBrightness() {
  CKelvorRegKey* application = m_app.m_pRegistry->GetCommonApplicationRegKey();
  SetBacklightLevel(application->GetByte(regid::CommonApplication::DisplayIntensity));
  const LONG type = GetControlBoxType();
  if (type == 2 || type == 3)
    SetKeypadBacklightLevel(application->GetByte(regid::CommonApplication::KeypadBacklightIntensity));
  return true;
}

bool CKelvorStartup::DebugLogging() {
  units::ApplyDebugLoggingSettings("Display.DebugLogging");
  return true;
}

bool CKelvorStartup::InitialiseBeeper() {
  m_app.m_pBeeper->Initialise();
  SetProgramBeeper(m_app.m_pBeeper.get());
  return true;
}

bool CKelvorStartup::LogRegistryValues() {
  service::LogAllRegistryValues(*m_app.m_pRegistry);
  return true;
}

bool CKelvorStartup::DemonstrationMode() {
  m_app.m_bDemonstrationMode =
      m_app.m_pRegistry->GetCommonApplicationRegKey()->GetBool(regid::CommonApplication::DemonstrationModeOn) ? 1 : 0;
  // The device handlers read the run mode from here on, with the machine's answers.
  RegisterMachineHandlerServices(m_app.m_bDemonstrationMode);
  // The simulated receivers of training mode cannot be identified: they count as present, as
  // the receivers of demonstration mode do.
  RegisterGNSSReceiverServices(m_app.m_bDemonstrationMode || m_app.IsTrainingMode() ? 1 : 0);
  return true;
}

bool CKelvorStartup::LogSettingsAndDesign() {
  m_app.ApplyLogSettingsAndAutoLoadDesign();
  return true;
}

bool CKelvorStartup::CloseAllRegistryKeys() {
  ::CloseAllRegistryKeys(m_app.m_pRegistry->GetRootRegKey());
  return true;
}

bool CKelvorStartup::ElapsedTime() {
  fprintf(stderr, "%dms\n", static_cast<int>(GetCurrentTickCount() - m_dwStartTick));
  return true;
}

bool CKelvorStartup::WriteLanguageResource() {
  m_app.m_pRegistry->GetCommonApplicationRegKey()->SetString(regid::CommonApplication::LanguageResource,
                                                            m_app.m_strLanguageResource, eLogIfChanged);
  return true;
}

bool CKelvorStartup::ResourceSubstitutions() {
  RegisterMachineTypeSubstitutions();
  RegisterSoftkeyPictures();
  RegisterKZQTerminology();
  return true;
}

bool CKelvorStartup::CreateMainWindow() {
  m_app.CreateMainWindow();
  // The application is the window stack's bottom entry as soon as its window exists, so that the
  // boxes that the rest of start-up shows stand over it and hand a shutdown down to it.
  if (m_app.GetMainFrame()) AppendApplicationWindow();
  return true;
}

void CKelvorStartup::AppendApplicationWindow() {
  if (!m_app.IsOnStack())
    CQM_WindowManager::AppendWindow(&m_app.GetStackEntry(), m_app.GetIdentity().m_pManager, eWindowKindApplication);
}

bool CKelvorStartup::CreatePersistentThreadedModules() {
  if (!m_app.CreatePersistentThreadedModules())
    return FailStep("CreatePersistentThreadedModules()", eExitPersistentModules, __LINE__);
  return true;
}

bool CKelvorStartup::CreateThreadedModules() {
  if (!m_app.CreateThreadedModules()) return FailStep("CreateThreadedModules()", eExitNormalModules, __LINE__);
  return true;
}

bool CKelvorStartup::CreateInformationWindows() {
  m_app.CreateInformationWindows();
  return true;
}

bool CKelvorStartup::ShowStartScreen() {
  m_app.ShowStartScreen();
  return true;
}

bool CKelvorStartup::BuildBranchWarning() {
  if (CKelvorApp::IsUntestedBuild(m_app.GetBuildBranch()) && m_commandLine.m_bAllowPopups)
    m_app.ShowMessageBox(" ",
                         "WARNING: Untested daily build.\n\nNot for distribution outside of ZVKR staff.\nNot suitable "
                         "for customer demonstration.",
                         "Due to the nature of a daily build it is extremely unwise to use this build in anything but "
                         "a ZVKR test environment.\nPress OK to continue");
  return true;
}

bool CKelvorStartup::ReportSettingsState() {
  m_app.ReportSettingsState();
  return true;
}

bool CKelvorStartup::StartAllThreads() {
  m_app.m_threadedModules.StartAllThreads();
  // Training on a data root without designs starts on the sample site, once the navigation
  // processor and the training machine are there to take the plane and the jump; on a root of
  // the operator's own designs, a machine that stands nowhere starts on the first of them.
  if (m_app.IsTrainingMode()) {
    // For benchmarks only: QUENRIX_TRAINING_DESIGN names a design of their own to start on (a
    // program path, which the navigation processor loads only from below the data root).
    if (const char* design = std::getenv("QUENRIX_TRAINING_DESIGN"); design != nullptr && *design != 0) {
      training::StartOnTrainingDesign(design);
      return true;
    }
    const std::string plane = training::PlaceTrainingSampleSite(GetRootFolder());
    if (!plane.empty())
      training::StartOnTrainingSamplePlane(plane);
    else
      training::StartOnOwnTrainingDesign(GetRootFolder());
  }
  return true;
}

bool CKelvorStartup::CheckMachineName() {
  m_app.CheckMachineName();
  return true;
}

// Starts the main window's blink timer, refreshes the run screen and opens the window's local
// request socket.
bool CKelvorStartup::FinishMainWindow() {
  // At the latest here, at the end of start-up, the application is the bottom of the window stack.
  AppendApplicationWindow();
  CMainFrame* frame = m_app.GetMainFrame();
  if (!frame) return true;
  frame->StartBlinkTimer();
  frame->RefreshRunScreen();
  if (CMainFrameDisplay* display = frame->GetDisplayManager()) display->CheckStartupDesign();
  // Other processes of the operator's user reach the window through its local socket only.
  if (!m_app.m_pRemoteRequests)
    m_app.m_pRemoteRequests = CMainFrameRemoteRequests::Start(frame->m_hWnd, [this] { m_app.StartShutdown(false); });
  return true;
}

bool CKelvorStartup::ShutdownIfAsked() {
  if (m_commandLine.m_bSetup || m_app.m_bShutdownRequested) {
    AppLog(eTraceWarning, "Shutting down, m_bEditConfigMode %d, m_bShutdownRequested %d.",
           m_commandLine.m_bSetup ? 1 : 0, m_app.m_bShutdownRequested ? 1 : 0);
    m_app.StartShutdown(false);
  }
  return true;
}

bool CKelvorStartup::ExitAfterShutdown() {
  if (m_app.m_bExitAfterShutdown) m_app.ExitAfterShutdown();
  return true;
}

// ---- The application object's start-up operations ----

BOOL CKelvorApp::DoInitInstance() { return CKelvorStartup(*this).Run(); }

void CKelvorApp::StartProgramLog() {
  const std::string folder = GetRootFolder();
  // On a fresh installation even the system root the program's paths live on may be missing.
  host::CreateHostFolderPath(host::GetSystemRoot());
  CreateFolder(folder);
  m_bProgramLogStarted = ::StartProgramLog(folder);
}

void CKelvorApp::CreateMainWindow() {
  const CKelvorCommandLineInfo& commandLine = *m_pCommandLine;
  AppLog(eTraceDebug, "CKelvorApp::CreateMainWindow w:%d h:%d", commandLine.m_nDisplayWidth,
      commandLine.m_nDisplayHeight);
  // The screen is the control box's display (a keypad surround draws around it on a larger one).
  if (GetKeypadSurroundStyle() == 0) host::GetScreen().Resize(commandLine.m_nDisplayWidth, commandLine.m_nDisplayHeight);
  // The window shows the control box's own lightbar below the display only on a box that has one.
  host::SetBuiltInLightbarFitted(HasInternalLightbar());
  if (!m_pMainFrameHost) m_pMainFrameHost = std::make_unique<CKelvorMainFrameHost>(*this);
  auto* frame = new CMainFrame(m_pMainFrameHost.get(), commandLine.m_nDisplayWidth, commandLine.m_nDisplayHeight,
                               m_bManagerMode, commandLine.m_bSetup, commandLine.m_bOnTop,
                               GetKeypadSurroundStyle() != 0);
  if (!frame->m_hWnd) {
    AppLog(eTraceError, "CKelvorApp::CreateMainWindow: the main window could not be created");
    delete frame;
    return;
  }
  // The window registered itself as the main window as it was made, and deletes itself when it is
  // destroyed.
  m_pMainWnd = frame;
}

void CKelvorApp::ShowStartScreen() {
  if (m_pCommandLine->m_bSetup) {
    m_threadedModules.StartThreads();
    // The configuration menu runs modally over the (hidden) main window; start-up goes on to the
    // shutdown of set-up mode once it closes.
    if (m_pMainFrameHost && GetMainFrame())
      m_pMainFrameHost->RunConfigMenu();
    else
      AppLog(eTraceError, "Configuration menu: no main window - not shown");
    return;
  }
  CMainFrame* frame = GetMainFrame();
  if (m_bShutdownRequested || IsShutdownStarted() || !frame) return;
  frame->ShowMainWindow(true);
  frame->UpdateWindow();
  ::SetForegroundWindow(frame->m_hWnd);
}

void CKelvorApp::ReportSettingsState() {
  const CKelvorCommandLineInfo& commandLine = *m_pCommandLine;
  if (!commandLine.m_bAllowPopups || commandLine.m_bSetup || commandLine.m_nSimMachine != 0) return;
  const char* text = nullptr;
  switch (m_settingsState) {
    case eSettingsUpdated: text = "Your settings have been updated."; break;
    case eSettingsSomeReset: text = "Some settings are missing or invalid, and will be reset to factory defaults."; break;
    case eSettingsAllReverted: text = "Reverting to factory default settings."; break;
    default: return;
  }
  m_pBeeper->PlayBeep(CBeeper::eMessageAppears);
  ShowMessageBox("Updating Settings", text, "Press OK to continue.");
}

void CKelvorApp::CheckMachineName() {
  if (GetMachineName().empty())
    ShowMessageBox("Machine Name Error", "The machine name has not been set.",
                   "Please contact your site manager and press OK to continue.");
}

void CKelvorApp::ApplyLogSettingsAndAutoLoadDesign() {
  m_pBeeper->Reload();
  // At start-up the list is read when the main window's set-up menu is made, after this step.
  if (m_pMainFrameHost) m_pMainFrameHost->ReloadOperatorOptions();

  auto* settings = new CProgramLogSettingsMessage();
  const std::string machineName = GetMachineName();
  settings->m_strSerialNumber = machineName.empty() ? GetControlBoxSerial().m_strSerial : machineName;
  settings->m_lSizeLimit = m_pRegistry->GetCommonApplicationRegKey()->GetLong(regid::CommonApplication::LogFileSize);
  (new CMessage<CProgramLogSettingsMessage>(settings))->Publish();

  AutoLoadCommandLineDesign(*m_pRegistry, m_pCommandLine->m_strDesign, m_pCommandLine->m_strSurface);
}
