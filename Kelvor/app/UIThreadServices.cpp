// The application object's message loop and the teardown the main window's close asks for.

#include "Kelvor/app/AppLog.h"
#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/RunScreenComposition.h"
#include "Kelvor/machine/MachineQueries.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/threads/ExceptionReport.h"
#include "devices/iomanager/IOManager.h"
#include "host/kernel/ExceptionFilter.h"
#include "host/user/WinUser.h"
#include "settings/schema/MachineCodes.h"

namespace {

// Logs a fault that escapes the message loop and lets it go on to end the process.
LONG RunExceptionFilter(EXCEPTION_POINTERS* exceptionInfo, void*) {
  return ReportException(exceptionInfo, "UI thread - CKelvorApp::Run()", nullptr);
}

}  // namespace

int CKelvorApp::Run() {
  host::CExceptionGuard guard(&RunExceptionFilter, nullptr);
  m_bMessageLoopRunning = true;
  // A request that came while the loop was not yet running and found no window to post to is
  // honoured now.
  if (m_bShutdownRequested && !m_pMainWindow) PostThreadMessage(WM_QUIT, 0, 0);
  return CWinApp::Run();
}

BOOL CKelvorApp::IsIdleMessage(MSG* pMsg) {
  if (pMsg->message == WM_TIMER) return FALSE;
  return CWinApp::IsIdleMessage(pMsg);
}

void CKelvorApp::OnMainWindowClose() {
  OnShutdownStep("MainWindowClose");
  DeleteModules();
  DeleteInformationWindows();
}

void CKelvorApp::DeleteModules() {
  if (m_pIOManager) m_pIOManager->Deactivate();
  OnShutdownStep("StopNormalModules");
  m_threadedModules.DeleteModules(CModuleLists::kNormalModules);
  m_pLWKReaderThread.reset();
  OnShutdownStep("StopPersistentModules");
  m_threadedModules.DeleteModules(CModuleLists::kPersistentModules);
  if (m_pIOManager) m_pIOManager->FreeCANPort();
}

void CKelvorApp::DeleteInformationWindows() {
  OnShutdownStep("DeleteInformationWindows");
  if (m_pRunScreen) m_pRunScreen->DeleteWindows();
}

bool CKelvorApp::Is2DSystemOnLargeDisplay() const {
  return GetControlBoxType() != 1 && Is2DSystemType(GetSystemType());
}

bool CKelvorApp::GetThreadTimes(DWORD* kernelTotal, DWORD* kernelDelta, DWORD* userTotal, DWORD* userDelta) {
  return m_hUIThread && m_uiThreadTimes.Read(m_hUIThread, kernelTotal, kernelDelta, userTotal, userDelta);
}
