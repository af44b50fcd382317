// The orderly shutdown, ExitInstance and the fast exit's UI-thread side of the application object.

#include <cstdlib>

#include "Kelvor/app/AppDependencies.h"
#include "Kelvor/app/AppLog.h"
#include "Kelvor/app/CheckAvaiableMemory.h"
#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/NeighbourServices.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/runscreen/LegendBrushCache.h"
#include "NavigationEngineLib/paging/PagingSchemeMessageTracker.h"
#include "SharedLib/bus/FixedBlockPool.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/log/ProgramLog.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/threads/ExceptionReport.h"
#include "SharedLib/time/VirtualClock.h"
#include "SharedLib/toolkit/TimeoutThread.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "ShellLib/LatestMessageStore.h"
#include "ShellLib/MainFrameRemoteRequests.h"
#include "host/comm/Socket.h"
#include "host/kernel/Event.h"
#include "host/kernel/ExceptionFilter.h"
#include "host/kernel/Process.h"
#include "host/kernel/Wait.h"
#include "host/user/WinUser.h"
#include "settings/RegistryHelpers.h"
#include "settings/access/SettingsExport.h"

namespace {

// Logs a fault in the settings backup and lets it go on.
LONG BackupExceptionFilter(EXCEPTION_POINTERS* exceptionInfo, void*) {
  return ReportException(exceptionInfo, "UI thread (BackupKelvorRegistry())", nullptr);
}

}  // namespace

BOOL CKelvorApp::StartShutdown(bool exitAfterShutdown) {
  m_bExitAfterShutdown = exitAfterShutdown;
  AppLog(eTraceInfo, "Starting shutdown procedure");
  SetShutdownStarted(true);
  if (GetCurrentThreadId() != m_dwUIThreadId) {
    // The window stack belongs to the UI thread: it posts the close request to the top window
    // itself. A request before the main window exists is recorded here for start-up to see.
    if (!m_pMainWindow) {
      AppLog(eTraceWarning, "Cannot shutdown immediately - will wait until main window is created.");
      m_bShutdownRequested = true;
    }
    return PostThreadMessage(kPostShutdownMessage, 0, 0);
  }
  return PostShutdownToTopWindow();
}

BOOL CKelvorApp::PostShutdownToTopWindow() {
  HWND top = GetTopManagedWindow();
  if (CShutdownMainWindow* window = m_pMainWindow) {
    if (!top) {
      AppLog(eTraceInfo, "Kelvor has no foreground window! Shutting down via old method");
      return PostMessage(window->GetShutdownWindowHandle(), WM_CLOSE, 0, 0);
    }
  } else {
    if (!m_bShutdownRequested)
      AppLog(eTraceWarning, "Cannot shutdown immediately - will wait until main window is created.");
    m_bShutdownRequested = true;
    if (!top) {
      // Start-up checks the request while it runs. Once the message loop runs without a main
      // window nothing would check it again, so the loop is ended here and ExitInstance stops
      // what start-up started.
      if (m_bMessageLoopRunning) PostThreadMessage(WM_QUIT, 0, 0);
      return FALSE;
    }
  }
  return PostMessage(top, kCloseForShutdownMessage, 0, 0);
}

HWND CKelvorApp::GetTopManagedWindow() {
  CWnd* top = CQM_WindowManager::GetTopManagedCWnd();
  return top && top->m_hWnd && ::IsWindow(top->m_hWnd) ? top->m_hWnd : nullptr;
}

void CKelvorApp::DeleteSplashScreenWhenFinished() {
  if (m_pSplash && m_pSplash->IsFinished()) m_pSplash.reset();
}

void CKelvorApp::OnMainWindowDestroyed() {
  OnShutdownStep("MainWindowDestroyed");
  m_pMainWindow = nullptr;
  ::PostQuitMessage(0);
}

void CKelvorApp::RequestSuspend() { PostThreadMessage(kSuspendUIThreadMessage, 0, 0); }

void CKelvorApp::ParkUIThread() {
  SetEvent(m_hUISuspendedEvent);
  // The fast exit ends the process from another thread; until then this thread does nothing.
  HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  WaitForSingleObject(never, INFINITE);
}

void CKelvorApp::RestartProgram() {
  AppLog(eTraceInfo, "Restarting the program");
  FastSystemShutdown(true);
}

void CKelvorApp::OnFastExit() {
  OnShutdownStep("RecordLastDesign");
  if (m_pRegistry) RecordLastDesign();
  OnShutdownStep("BackupSettings");
  BackupKelvorRegistry();
}

void CKelvorApp::OnShutdownStep(const char*) {}

void CKelvorApp::ExitAfterShutdown() { std::exit(0); }

void CKelvorApp::ShowInternalErrorBox() {
  ::MessageBox(nullptr, LoadResourceString(20001).c_str(), LoadResourceString(20000).c_str(), MB_OK | MB_ICONWARNING);
}

int CKelvorApp::ExitInstance() {
  m_bMessageLoopRunning = false;
  // A settings restore after this has no program to tell.
  SetConfigurationFileHooks({});
  // A reconfiguration's status message still waiting out its second goes with the program.
  if (m_pReconfigurationMessage) {
    m_pReconfigurationMessage->Hide(0);
    m_pReconfigurationMessage.reset();
  }
  // A start-up that ended part way, or a loop ended without the main window's close, leaves
  // modules running; they stop here before anything they use goes.
  if (!m_threadedModules.GetModules(CModuleLists::kNormalModules).empty() ||
      !m_threadedModules.GetModules(CModuleLists::kPersistentModules).empty())
    DeleteModules();
  // The memory test's worker, made by the first memory test dialog, lives to here: it ends
  // before the program log and the clock it uses go, and frees the memory it still holds.
  CCheckAvaiableMemory::EndMemoryCheckThread();
  // The same for a main window that is still there: it goes before what it uses.
  if (CMainFrame* frame = GetMainFrame()) {
    DeleteInformationWindows();
    frame->DestroyWindow();
  }
  m_pRemoteRequests.reset();
  SetProgramBeeper(nullptr);

  OnShutdownStep("CancelSubscriptions");
  m_shutdownTrigger.Unsubscribe();
  if (GetThreadCallbacks() == &m_threadCallbacks) SetThreadCallbacks(nullptr);
  DeleteMessageHandlers();

  if (m_pRegistry && !m_bMemTestRun) {
    if (!m_bFatalError) {
      OnShutdownStep("RecordLastDesign");
      RecordLastDesign();
    }
    OnShutdownStep("BackupSettings");
    host::CExceptionGuard guard(&BackupExceptionFilter, nullptr);
    BackupKelvorRegistry();
  }
  if (m_bFatalError) {
    OnShutdownStep("InternalErrorBox");
    ShowInternalErrorBox();
  }

  OnShutdownStep("DeleteMessageStores");
  DeleteLatestMessageStore();
  DeletePagingSchemeMessageTracker();

  OnShutdownStep("ReleaseResources");
  if (m_pRegistry) {
    CloseAllRegistryKeys(m_pRegistry->GetRootRegKey());
    if (GetRegistry() == m_pRegistry.get()) SetApplicationRegistry(nullptr);
    m_pRegistry.reset();
  }
  DeleteMachine();
  // Every view that drew a legend has stopped with the modules and the main window.
  GetLegendBrushCache().Empty();
  if (m_bSocketsStarted) {
    WSACleanup();
    m_bSocketsStarted = false;
  }
  if (GetUIThreadInterface() == this) RegisterUIThreadInterface(nullptr);
  AppLog(eTraceInfo, "Allocator info:\r\n%s", FormatPoolReport().c_str());
  if (m_bProgramLogStarted) {
    OnShutdownStep("StopProgramLog");
    ::StopProgramLog();
    m_bProgramLogStarted = false;
  }

  if (m_pVirtualClock) {
    OnShutdownStep("StopVirtualClock");
    m_pVirtualClock->Stop();
    m_pVirtualClock.reset();
  }
  if (m_pTimeoutThread) {
    OnShutdownStep("StopTimeoutThread");
    m_pTimeoutThread->Die(1000);
    m_pTimeoutThread->EndThread();
    m_pTimeoutThread.reset();
  }
  m_pCommandLine->m_pGlindor.reset();

  const int result = m_bMemTestRun ? 0 : CWinApp::ExitInstance();
  if (m_bExitAfterShutdown) {
    m_bExitAfterShutdown = false;
    ExitAfterShutdown();
  }
  return result;
}
