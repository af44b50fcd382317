#include "Kelvor/app/KelvorApp.h"

#include "Kelvor/app/InformationWindows.h"

#include <atomic>

#include "Kelvor/app/AppDependencies.h"
#include "Kelvor/app/AppMessageHandlers.h"
#include "Kelvor/app/BuildStamp.h"
#include "Kelvor/app/GNSSReceiverRegistration.h"
#include "Kelvor/app/KelvorBeeper.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/MainFrameHost.h"
#include "Kelvor/app/NeighbourServices.h"
#include "Kelvor/app/ProductIdentity.h"
#include "Kelvor/app/RunScreenComposition.h"
#include "Kelvor/app/SettingsAccessorServices.h"
#include "Kelvor/app/VerticalGuidanceServices.h"
#include "Kelvor/machine/DeviceResponseMonitor.h"
#include "Kelvor/machine/MachineHandlerServices.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/MachineRegistryFacts.h"
#include "Kelvor/position/CalculatorFactory.h"
#include "Kelvor/position/ProgramBladeControlServices.h"
#include "SharedLib/log/ProgramLog.h"
#include "SharedLib/position/PositionStatusFacts.h"
#include "SharedLib/threads/ExceptionReport.h"
#include "SharedLib/time/VirtualClock.h"
#include "SharedLib/toolkit/TimeoutThread.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/entries/SettingsChangeSet.h"
#include "ShellLib/MainFrameRemoteRequests.h"
#include "devices/iomanager/IOManager.h"
#include "gnc/ValvePIDController.h"
#include "host/kernel/Event.h"
#include "host/kernel/ExceptionFilter.h"
#include "host/kernel/Handle.h"
#include "host/kernel/Process.h"
#include "host/kernel/Thread.h"
#include "host/presenter/Presenter.h"
#include "settings/RegKey.h"
#include "settings/schema/ProgramFacts.h"

namespace {

CKelvorApp* g_pKelvorApp = nullptr;

}  // namespace

CKelvorApp* GetKelvorApp() { return g_pKelvorApp; }

CKelvorApp::CKelvorApp() : CWinApp("Kelvor"), CQM_WindowManager(eWindowKindApplication) {
  m_hUISuspendedEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_pBeeper = std::make_unique<CKelvorBeeper>();
  m_pCommandLine = std::make_unique<CKelvorCommandLineInfo>();
  m_dwUIThreadId = GetCurrentThreadId();
  // The thread's pseudo-handle names whichever thread uses it: the system monitor needs a real one.
  DuplicateHandle(nullptr, GetCurrentThread(), nullptr, &m_hUIThread, 0, FALSE, 0);
  m_hPlaybackEvent = CreateEvent(nullptr, TRUE, FALSE, "Playback Event");
  if (!g_pKelvorApp) {
    g_pKelvorApp = this;
    // The toolkit's windows and boxes belong to this thread.
    SetMainThreadId(m_dwUIThreadId);
    SetPopupMessagesQuery([this] { return AllowsPopupMessages(); });
  }
}

CKelvorApp::~CKelvorApp() {
  if (g_pKelvorApp == this) {
    g_pKelvorApp = nullptr;
    SetMainThreadId(0);
    SetPopupMessagesQuery(nullptr);
  }
  // The main window (or its stand-in) may be gone already: the entry is unlinked without it.
  m_pMainWindow = nullptr;
  if (IsOnStack()) RemoveWindow(&GetStackEntry());
  SetProgramBeeper(nullptr);
  UI::SetSettingsChangeSetFactory(nullptr);
  SetDeviceResponseMonitorServices(nullptr);
  SetPositionStatusServices(nullptr);
  UnregisterInformationWindowFactory();
  if (m_pIOManager) {
    SetMachineDeviceServices(nullptr);
    // Its thread ends before the beeper and the registry it may use go (a no-op after shutdown).
    m_pIOManager->Stop();
    UnregisterPositionCalculatorFactory();
    SetValveControllerFactory({});
    SetBladeControlHooks({});
  }
  UnregisterGNSSReceiverServices();
  UnregisterMachineHandlerServices();
  UnregisterVerticalGuidanceServices();
  UnregisterSettingsAccessorServices();
  UnregisterMachineRegistryFacts();
  if (GetUIThreadInterface() == this) RegisterUIThreadInterface(nullptr);
  if (m_hPlaybackEvent) CloseHandle(m_hPlaybackEvent);
  if (m_hUIThread) CloseHandle(m_hUIThread);
  if (m_hUISuspendedEvent) CloseHandle(m_hUISuspendedEvent);
}

CWnd* CKelvorApp::GetWindow() {
  // The main window while it lives (m_pMainWnd outlives it when the window deletes itself), or a
  // stand-in that takes its place.
  HWND window = m_pMainWindow ? m_pMainWindow->GetShutdownWindowHandle() : nullptr;
  return window && ::IsWindow(window) ? CWnd::FromHandle(window) : nullptr;
}

void CKelvorApp::OnTopOfStackChanged(bool bOnTop) {
  CMainFrame* frame = GetMainFrame();
  CMainFrameDisplay* display = frame ? frame->GetDisplayManager() : nullptr;
  if (CSoftkeyButtonArray* panel = display ? display->GetSoftkeyPanel() : nullptr) panel->SetHidden(!bOnTop);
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

bool CKelvorApp::HasOperatorDisplay() const { return host::GetRunningPresenter() == host::EPresenter::Sdl; }

std::string CKelvorApp::GetBuildBranch() const { return GetBuildBranchStamp(); }

bool CKelvorApp::IsUntestedBuild(const std::string& buildBranch) {
  return !buildBranch.empty() && buildBranch != kReleaseBranch;
}

CMainFrame* CKelvorApp::GetMainFrame() const { return dynamic_cast<CMainFrame*>(m_pMainWindow); }

std::string CKelvorApp::GetMachineName() const {
  if (!m_pRegistry) return std::string();
  return m_pRegistry->GetMachineApplicationRegKey()->GetString(regid::MachineApplication::MachineName);
}
