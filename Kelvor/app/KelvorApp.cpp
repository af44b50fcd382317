#include "Kelvor/app/KelvorApp.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "Kelvor/app/AppDependencies.h"
#include "Kelvor/app/AppMessageHandlers.h"
#include "Kelvor/app/AppLog.h"
#include "Kelvor/app/DesignMemoryEstimate.h"
#include "Kelvor/app/DeviceResponseMonitorServices.h"
#include "Kelvor/app/KelvorBeeper.h"
#include "Kelvor/app/KelvorMainFrameHost.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/MainFrameRemoteRequests.h"
#include "Kelvor/app/NeighbourServices.h"
#include "Kelvor/app/BuildStamp.h"
#include "Kelvor/app/LatestMessageStore.h"
#include "Kelvor/app/PagingSchemeMessageTracker.h"
#include "Kelvor/app/SharedQueries.h"
#include "Kelvor/app/ProductIdentity.h"
#include "Kelvor/app/RunScreenComposition.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/file/FileSystemTidier.h"
#include "SharedLib/log/ProgramLog.h"
#include "SharedLib/log/Trace.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/Process.h"
#include "SharedLib/threads/ThreadingTrace.h"
#include "SharedLib/time/VirtualClock.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/toolkit/ExceptionReport.h"
#include "SharedLib/toolkit/ThreadStack.h"
#include "SharedLib/toolkit/TimeoutThread.h"
#include "SharedLib/ui/MessageBox.h"
#include "host/comm/Socket.h"
#include "host/file/FileSystem.h"
#include "host/file/SystemRoot.h"
#include "host/gdi/Screen.h"
#include "host/kernel/Event.h"
#include "host/kernel/ExceptionFilter.h"
#include "host/kernel/KernelObject.h"
#include "host/kernel/Thread.h"
#include "host/kernel/Process.h"
#include "host/resources/ResourceModule.h"
#include "settings/RegKey.h"
#include "settings/RegistryHelpers.h"
#include "settings/RegistryUpgrader.h"
#include "settings/SettingsExport.h"
#include "settings/registry/RegistryHooks.h"
#include "settings/schema/ProgramFacts.h"

namespace {

// The source position that follows each exit line: the application module and the line.
const char* const kModuleName = "Kelvor";

// A step whose subsystem is not in this build yet keeps its place in the order as a log line.
void LogNotBuilt(const char* what) { AppLog(eTraceInfo, "%s: not built yet - skipped", what); }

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

std::atomic<int> g_keypadSurroundStyle{0};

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

void LogKeyValues(CKelvorRegKey* key) {
  std::vector<CRegEntryBase*> entries;
  key->AppendEntries(&entries);
  const std::string path = key->GetFullName(false);
  for (CRegEntryBase* entry : entries)
    AppLog(eTraceInfo, "Registry: %s\\%s = %s", path.c_str(), entry->GetName(), entry->GetValueText().substr(0, 200).c_str());
  for (CKelvorRegKey* child : key->GetChildren())
    if (child->IsNamed()) LogKeyValues(child);
}

CKelvorApp* g_pKelvorApp = nullptr;

}  // namespace

void SetKeypadSurroundStyle(int style) { g_keypadSurroundStyle = style; }
int GetKeypadSurroundStyle() { return g_keypadSurroundStyle; }

CKelvorApp* GetKelvorApp() { return g_pKelvorApp; }

CKelvorApp::CKelvorApp() : CWinApp("Kelvor") {
  m_hUISuspendedEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_pBeeper = std::make_unique<CKelvorBeeper>();
  m_pCommandLine = std::make_unique<CKelvorCommandLineInfo>();
  m_dwUIThreadId = GetCurrentThreadId();
  // The thread's pseudo-handle names whichever thread uses it: the system monitor needs a real one.
  DuplicateHandle(nullptr, GetCurrentThread(), nullptr, &m_hUIThread, 0, FALSE, 0);
  m_hPlaybackEvent = CreateEvent(nullptr, TRUE, FALSE, "Playback Event");
  if (!g_pKelvorApp) g_pKelvorApp = this;
}

CKelvorApp::~CKelvorApp() {
  if (g_pKelvorApp == this) g_pKelvorApp = nullptr;
  SetProgramBeeper(nullptr);
  SetDeviceResponseMonitorServices(nullptr);
  if (GetUIThreadInterface() == this) RegisterUIThreadInterface(nullptr);
  if (m_hPlaybackEvent) CloseHandle(m_hPlaybackEvent);
  if (m_hUIThread) CloseHandle(m_hUIThread);
  if (m_hUISuspendedEvent) CloseHandle(m_hUISuspendedEvent);
}

void CKelvorApp::SetArguments(std::vector<std::string> arguments) { m_arguments = std::move(arguments); }

namespace {
// Logs a fault that escapes start-up and lets it go on to end the process.
LONG StartupExceptionFilter(EXCEPTION_POINTERS* exceptionInfo, void*) {
  return ReportException(exceptionInfo, "UI thread - CKelvorApp::DoInitInstance()", nullptr);
}
}  // namespace

BOOL CKelvorApp::InitInstance() {
  host::PrepareThreadForExceptions();
  host::CExceptionGuard guard(&StartupExceptionFilter, nullptr);
  return DoInitInstance();
}

void CKelvorApp::OnStartupStep(const char*) {}

void CKelvorApp::EndProcess(UINT exitCode) {
  // The line that names the failed step must reach the log file before the process goes.
  if (m_bProgramLogStarted) ::StopProgramLog();
  ::ExitProcess(exitCode);
}

int CKelvorApp::ShowMessageBox(const std::string& title, const std::string& text, const std::string& whatToDo) {
  return ShowMessageBoxStrings(title, text, whatToDo);
}

std::string CKelvorApp::GetBuildBranch() const { return GetBuildBranchStamp(); }

bool CKelvorApp::IsUntestedBuild(const std::string& buildBranch) {
  return !buildBranch.empty() && buildBranch != kReleaseBranch;
}

void CKelvorApp::FailStep(const char* operation, UINT exitCode, int line) {
  AppLog(eTraceError, "%s failed - ExitProcess(%d) %s:line%d", operation, exitCode, kModuleName, line);
  EndProcess(exitCode);
}

void CKelvorApp::StartProgramLog() {
  const std::string folder = GetRootFolder();
  // On a fresh installation even the system root the program's paths live on may be missing.
  std::error_code ignored;
  std::filesystem::create_directories(host::GetSystemRoot(), ignored);
  CreateFolder(folder);
  m_bProgramLogStarted = ::StartProgramLog(folder);
}

BOOL CKelvorApp::DoInitInstance() {
  CKelvorCommandLineInfo& commandLine = *m_pCommandLine;

  OnStartupStep("CreateLatestMessageStore");
  // Before any module exists, so that neither misses a message published later.
  GetLatestMessageStore();
  GetPagingSchemeMessageTracker();
  SetDeveloperMenuEnabledHook(&ReadDeveloperMenuEnabled);
  SetDeviceResponseMonitorServices(MakeProgramDeviceResponseMonitorServices());
  CreateMessageHandlers();

  OnStartupStep("Subscribe");
  m_shutdownTrigger.Subscribe();
  SetThreadCallbacks(&m_threadCallbacks);

  OnStartupStep("StartVirtualClock");
  m_pVirtualClock = std::make_unique<CVirtualClock>();
  m_pVirtualClock->Start();

  OnStartupStep("StartTimeoutThread");
  m_pTimeoutThread = std::make_shared<CQM_TimeoutThread>();
  m_pTimeoutThread->Start();

  OnStartupStep("ParseCommandLine");
  {
    std::vector<const char*> argv{"Kelvor"};
    for (const std::string& argument : m_arguments) argv.push_back(argument.c_str());
    commandLine.ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  }

  OnStartupStep("BuildSoftwareVersion");
  m_strSoftwareVersion = CProductIdentity::FormatSoftwareVersion(GetControlBoxType());
  m_strSoftwareVersionShown = m_strSoftwareVersion;

  OnStartupStep("ChooseDataFolder");
  if (!commandLine.m_strDataDir.empty())
    SetRootFolder(commandLine.m_strDataDir);
  else
    SetRootFolder(commandLine.m_bJxoMode ? "\\JXData" : "\\Kelvor");

  OnStartupStep("StartProgramLog");
  StartProgramLog();

  OnStartupStep("LogUIThread");
  {
    TraceHandle threading = ThreadingTrace(eTraceInfo);
    if (threading.IsEnabled())
      WriteTrace(threading, "Main UI Thread id = 0x%08X (Stack base address: 0x%08X, Stack size: 0x%08X)\n",
                 m_dwUIThreadId, static_cast<DWORD>(GetStackBaseAddr(GetCurrentThread())),
                 static_cast<DWORD>(GetStackSize(GetCurrentThread())));
  }

  OnStartupStep("WSAStartup");
  {
    WSADATA data{};
    const int result = WSAStartup(MAKEWORD(2, 0), &data);
    if (result != 0)
      AppLog(eTraceError, "WSAStartup() failed - return code %s", WinsockErrorName(result));
    else
      m_bSocketsStarted = true;
  }

  OnStartupStep("CheckControlBoxFirmware");
  {
    const SFirmwareCheck box = CheckControlBoxFirmware();
    if (!box.m_bCompatible) {
      AppLog(eTraceError, "Control Box %s firmware out of date! Present: %s, Required: %s", box.m_strName.c_str(),
          box.m_strPresent.c_str(), box.m_strRequired.c_str());
      char text[512];
      snprintf(text, sizeof(text), "Control Box %s firmware out of date! Please update!\n\nPresent: %s\nRequires: %s",
               box.m_strName.c_str(), box.m_strPresent.c_str(), box.m_strRequired.c_str());
      ShowMessageBox("Firmware Warning", text, "Press OK to shut down");
      AppLog(eTraceError, "Shutting down as Control Box firmware incompatible.");
      EndProcess(eExitFirmware);
      return FALSE;
    }
  }

  OnStartupStep("CheckDisplayFirmware");
  {
    const SFirmwareCheck display = CheckDisplayFirmware();
    if (!display.m_bCompatible) {
      AppLog(eTraceWarning, "%s", display.m_strPresent.c_str());
      char text[256];
      snprintf(text, sizeof(text), "Display firmware (%s) not a Release Build.", display.m_strPresent.c_str());
      if (ShowMessageBox("Firmware Warning", text, "Press OK to shut down, ESC to continue") != IDCANCEL) {
        AppLog(eTraceError, "Shutting down as Control Box firmware not Release Build.");
        EndProcess(eExitFirmware);
        return FALSE;
      }
    }
  }

  OnStartupStep("RegisterShutdownManager");
  RegisterUIThreadInterface(this);

  OnStartupStep("CreateFolders");
  CreateFolder(GetDiskFolder());
  CreateFolder(GetPersistFolder());

  OnStartupStep("FileSystemTidier");
  AppLog(eTraceInfo, "FS Tidier: Starting scan");
  { CQM_FileSystemTidier tidier(GetDiskFolder()); }
  AppLog(eTraceInfo, "FS Tidier: Scan complete");

  OnStartupStep("InitialiseRegistryVersions");
  InitialiseRegistryVersions();

  OnStartupStep("ChooseRegistryKey");
  m_strRegistryKey = commandLine.m_strRegKey.empty() ? "Kelvor" : commandLine.m_strRegKey;
  SetProgramRegistryKeyName(m_strRegistryKey);
  GetKelvorRootKey().SetName(m_strRegistryKey.c_str());

  OnStartupStep("LoadLanguageResources");
  m_strLanguageResource = GetLanguageResourcePath(commandLine.m_strResources, m_strRegistryKey);
  // A language package is a zip of resource data: it is read, checked and made current, and a
  // package that fails its checks leaves the built-in resources in use.
  if (!m_strLanguageResource.empty() && !host::SelectLanguagePackage(m_strLanguageResource.c_str()))
    m_strLanguageResource.clear();

  OnStartupStep("SetManagerMode");
  m_bManagerMode = commandLine.m_bManager;

  OnStartupStep("PublishLogHeaders");
  CProductIdentity identity(GetBrandCode(), GetControlBoxType(), commandLine.m_nDisplayWidth,
                            commandLine.m_nDisplayHeight);
  identity.PublishLogHeaders(m_bManagerMode);
  m_strFormatVersion = "1.0";
  commandLine.LogCommandLine();

  OnStartupStep("PublishBrand");
  m_strManufacturer = identity.GetManufacturer();
  m_strProduct = identity.GetProduct();
  m_strLegalNotice = identity.GetLegalNotice();
  SetRegistryProductIdentity(m_strProduct, m_strManufacturer);

  OnStartupStep("ShowSplash");
  if (!commandLine.m_bNoSplash) LogNotBuilt("Splash screen");

  OnStartupStep("KeypadSurround");
  if (commandLine.m_bSurround) {
    const LONG type = GetControlBoxType();
    SetKeypadSurroundStyle(type == 2 || type == 3 ? type : 1);
  } else {
    SetKeypadSurroundStyle(0);
  }

  OnStartupStep("MemoryEstimate");
  if (commandLine.m_bJxoMode && commandLine.m_bMemTest) {
    m_bMemTestRun = true;
    if (!commandLine.m_strMemTest.empty())
      EstimateDesignMemory(commandLine.m_strMemTest, commandLine.m_nDistanceUnits);
    return FALSE;
  }

  OnStartupStep("CheckShutdownRequested");
  if (m_bShutdownRequested) {
    AppLog(eTraceInfo, "Shutdown requested %d.", __LINE__);
    AppLog(eTraceError, "m_bShutdownRequested - ExitProcess(%d) %s:line%d", eExitShutdownRequested, kModuleName,
           __LINE__);
    EndProcess(eExitShutdownRequested);
    return FALSE;
  }

  OnStartupStep("KeepRegistryKeysOpen");
  const DWORD startTick = GetCurrentTickCount();
  KeepRegistryKeysOpen();

  OnStartupStep("InitialiseRegistry");
  if (!InitialiseRegistry()) {
    FailStep("InitialiseRegistry()", eExitSettings, __LINE__);
    return FALSE;
  }

  OnStartupStep("LogMachineName");
  AppLog(eTraceInfo, "Machine Name = %s", GetMachineName().c_str());

  OnStartupStep("DisplayBrightness");
  {
    CKelvorRegKey* application = m_pRegistry->GetCommonApplicationRegKey();
    SetBacklightLevel(application->GetByte(regid::CommonApplication::DisplayIntensity));
    const LONG type = GetControlBoxType();
    if (type == 2 || type == 3)
      SetKeypadBacklightLevel(application->GetByte(regid::CommonApplication::KeypadBacklightIntensity));
  }

  OnStartupStep("DebugLogging");
  LogNotBuilt("Debug logging settings");
  OnStartupStep("InitialiseBeeper");
  m_pBeeper->Initialise();
  SetProgramBeeper(m_pBeeper.get());

  OnStartupStep("LogRegistryValues");
  AppLog(eTraceInfo, "Registry: *** All registry values follow ***");
  LogKeyValues(m_pRegistry->GetRootRegKey());
  AppLog(eTraceInfo, "Registry: ***   End of registry values   ***");

  OnStartupStep("DemonstrationMode");
  m_bDemonstrationMode = m_pRegistry->GetCommonApplicationRegKey()->GetBool(regid::CommonApplication::DemonstrationModeOn) ? 1 : 0;

  OnStartupStep("LogSettingsAndDesign");
  ApplyLogSettingsAndAutoLoadDesign();

  OnStartupStep("CloseAllRegistryKeys");
  CloseAllRegistryKeys(m_pRegistry->GetRootRegKey());

  OnStartupStep("ElapsedTime");
  fprintf(stderr, "%dms\n", static_cast<int>(GetCurrentTickCount() - startTick));

  OnStartupStep("WriteLanguageResource");
  m_pRegistry->GetCommonApplicationRegKey()->SetString(regid::CommonApplication::LanguageResource,
                                                        m_strLanguageResource, eLogIfChanged);

  OnStartupStep("ResourceSubstitutions");
  LogNotBuilt("Resource-identifier substitutions");

  OnStartupStep("CreateMainWindow");
  CreateMainWindow();

  OnStartupStep("CreatePersistentThreadedModules");
  if (!CreatePersistentThreadedModules()) {
    FailStep("CreatePersistentThreadedModules()", eExitPersistentModules, __LINE__);
    return FALSE;
  }

  OnStartupStep("CreateThreadedModules");
  if (!CreateThreadedModules()) {
    FailStep("CreateThreadedModules()", eExitNormalModules, __LINE__);
    return FALSE;
  }

  OnStartupStep("CreateInformationWindows");
  CreateInformationWindows();

  OnStartupStep("ShowStartScreen");
  ShowStartScreen();

  OnStartupStep("BuildBranchWarning");
  if (IsUntestedBuild(GetBuildBranch()) && commandLine.m_bAllowPopups)
    ShowMessageBox(" ",
                   "WARNING: Untested daily build.\n\nNot for distribution outside of ZVKR staff.\nNot suitable for "
                   "customer demonstration.",
                   "Due to the nature of a daily build it is extremely unwise to use this build in anything but a "
                   "ZVKR test environment.\nPress OK to continue");

  OnStartupStep("ReportSettingsState");
  ReportSettingsState();

  OnStartupStep("StartAllThreads");
  m_threadedModules.StartAllThreads();

  OnStartupStep("CheckMachineName");
  CheckMachineName();

  OnStartupStep("FinishMainWindow");
  FinishMainWindow();

  OnStartupStep("ShutdownIfAsked");
  if (commandLine.m_bSetup || m_bShutdownRequested) {
    AppLog(eTraceWarning, "Shutting down, m_bEditConfigMode %d, m_bShutdownRequested %d.", commandLine.m_bSetup ? 1 : 0,
        m_bShutdownRequested ? 1 : 0);
    StartShutdown(false);
  }

  OnStartupStep("ExitAfterShutdown");
  if (m_bExitAfterShutdown) ExitAfterShutdown();
  return TRUE;
}

void CKelvorApp::CreateMainWindow() {
  const CKelvorCommandLineInfo& commandLine = *m_pCommandLine;
  AppLog(eTraceDebug, "CKelvorApp::CreateMainWindow w:%d h:%d", commandLine.m_nDisplayWidth,
      commandLine.m_nDisplayHeight);
  // The screen is the control box's display (a keypad surround draws around it on a larger one).
  if (GetKeypadSurroundStyle() == 0) host::GetScreen().Resize(commandLine.m_nDisplayWidth, commandLine.m_nDisplayHeight);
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

CMainFrame* CKelvorApp::GetMainFrame() const { return dynamic_cast<CMainFrame*>(m_pMainWindow); }

void CKelvorApp::FinishMainWindow() {
  CMainFrame* frame = GetMainFrame();
  if (!frame) return;
  frame->StartBlinkTimer();
  frame->RefreshRunScreen();
  // Other processes of the operator's user reach the window through its local socket only.
  if (!m_pRemoteRequests)
    m_pRemoteRequests = CMainFrameRemoteRequests::Start(frame->m_hWnd, [this] { StartShutdown(false); });
}

void CKelvorApp::ShowStartScreen() {
  if (m_pCommandLine->m_bSetup) {
    m_threadedModules.StartThreads();
    LogNotBuilt("Configuration menu");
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

std::string CKelvorApp::GetMachineName() const {
  if (!m_pRegistry) return std::string();
  return m_pRegistry->GetMachineApplicationRegKey()->GetString(regid::MachineApplication::MachineName);
}

void CKelvorApp::CheckMachineName() {
  if (GetMachineName().empty())
    ShowMessageBox("Machine Name Error", "The machine name has not been set.",
                   "Please contact your site manager and press OK to continue.");
}

void CKelvorApp::ApplyLogSettingsAndAutoLoadDesign() {
  m_pBeeper->Reload();
  LogNotBuilt("Operator options reload");

  auto* settings = new CProgramLogSettingsMessage();
  const std::string machineName = GetMachineName();
  settings->m_strSerialNumber = machineName.empty() ? GetControlBoxSerial().m_strSerial : machineName;
  settings->m_lSizeLimit = m_pRegistry->GetCommonApplicationRegKey()->GetLong(regid::CommonApplication::LogFileSize);
  (new CMessage<CProgramLogSettingsMessage>(settings))->Publish();

  if (!m_pCommandLine->m_strDesign.empty()) {
    const std::string folder = GetStorageCardFolder() + "\\" + m_pCommandLine->m_strDesign;
    AppLog(eTraceInfo, "Design file search: not built yet - /design %s ignored", folder.c_str());
  }
}
