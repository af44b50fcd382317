/*
 * Runs the message loop of a thread and keeps track of the application object and each thread's
 * own CWinThread. AfxWinMain drives the application object through initialisation and Run, while
 * ThreadEntry does the same for threads started by CreateThread. Run alternates idle work with
 * PumpMessage, which offers each message to PreTranslateChain before dispatching it. When the loop
 * or the initialisation ends, ExitInstance supplies the exit code.
 */
#include "host/mfc/WinApp.h"

#include <atomic>

#include "host/kernel/Handle.h"
#include "host/resources/ResourceModule.h"

namespace {
std::atomic<CWinApp*> g_app{nullptr};
thread_local CWinThread* t_thread = nullptr;
}  // namespace

CWinThread::CWinThread() = default;

CWinThread::~CWinThread() {
  // The pointer is per thread, so this clears it only when the object is destroyed on the thread
  // it stands for.
  if (t_thread == this) t_thread = nullptr;
  if (m_hThread) CloseHandle(m_hThread);
}

int CWinThread::ExitInstance() {
  host::DeleteTempMaps();
  return m_nExitCode;
}

BOOL CWinThread::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWinThread::OnIdle(LONG lCount) {
  // Temporary wrappers go in the first idle round, so a pointer from FromHandle must not be kept
  // across messages. Returning FALSE ends the idle rounds.
  if (lCount == 0) host::DeleteTempMaps();
  return FALSE;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
  if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
    // A mouse message at an unchanged position does not count as activity; otherwise it would
    // start the idle work again.
    if (pMsg->pt.x == m_ptLastMouse.x && pMsg->pt.y == m_ptLastMouse.y) return FALSE;
    m_ptLastMouse = pMsg->pt;
    return TRUE;
  }
  return pMsg->message != WM_PAINT;
}

BOOL CWinThread::PumpMessage() {
  // GetMessage returns zero for WM_QUIT, whose wParam becomes the exit code that ExitInstance
  // returns.
  if (!GetMessage(&m_msgCur, nullptr, 0, 0)) {
    m_nExitCode = static_cast<int>(m_msgCur.wParam);
    return FALSE;
  }
  if (!host::PreTranslateChain(&m_msgCur)) {
    TranslateMessage(&m_msgCur);
    DispatchMessage(&m_msgCur);
  }
  return TRUE;
}

int CWinThread::Run() {
  if (!t_thread) t_thread = this;
  bool idle = true;
  LONG idleCount = 0;
  MSG peek;
  for (;;) {
    // PM_NOREMOVE leaves the message queued for PumpMessage. Idle rounds go on until OnIdle
    // returns FALSE or a message arrives.
    while (idle && !PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE))
      if (!OnIdle(idleCount++)) idle = false;
    do {
      if (!PumpMessage()) return ExitInstance();
      if (IsIdleMessage(&m_msgCur)) {
        idle = true;
        idleCount = 0;
      }
    } while (PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE));
  }
}

DWORD CWinThread::ThreadEntry(LPVOID self) {
  auto* thread = static_cast<CWinThread*>(self);
  t_thread = thread;
  int code;
  if (thread->InitInstance())
    code = thread->Run();
  else
    code = thread->ExitInstance();
  t_thread = nullptr;
  // Must come last: the exit code is already in a local and t_thread is cleared, since the object
  // is gone afterwards. With m_bAutoDelete set it has to come from new.
  if (thread->m_bAutoDelete) delete thread;
  return static_cast<DWORD>(code);
}

BOOL CWinThread::CreateThread(DWORD flags, UINT stackSize) {
  if (m_hThread) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Started suspended so that the handle and id are set before the thread can use them.
  m_hThread = ::CreateThread(nullptr, stackSize, ThreadEntry, this, flags | CREATE_SUSPENDED, &m_nThreadID);
  if (!m_hThread) return FALSE;
  // A caller who asked for a suspended thread resumes it later. No member is touched after this
  // point, as a running thread with m_bAutoDelete may already have deleted the object.
  if (!(flags & CREATE_SUSPENDED)) ::ResumeThread(m_hThread);
  return TRUE;
}

CWinApp::CWinApp(LPCSTR appName) : m_pszAppName(appName) {
  CWinApp* expected = nullptr;
  // The first application object constructed is registered; a later one leaves it in place, and
  // the destructor unregisters only the object that is registered.
  g_app.compare_exchange_strong(expected, this);
  if (!t_thread) t_thread = this;
  m_nThreadID = GetCurrentThreadId();
  m_bAutoDelete = FALSE;
}

CWinApp::~CWinApp() {
  CWinApp* self = this;
  g_app.compare_exchange_strong(self, nullptr);
}

CWinApp* AfxGetApp() { return g_app.load(); }
CWinThread* AfxGetThread() { return t_thread; }

LPCSTR AfxGetAppName() {
  CWinApp* app = AfxGetApp();
  return app && app->m_pszAppName ? app->m_pszAppName : "";
}

namespace host {

// The chain ends at the thread object, which only this layer's thread classes know.
bool PreTranslateChain(MSG* msg) {
  // Climbs from the target window through its parents and stops after the first that is not a
  // child, so a dialog sees its controls' messages but its owner does not. The first TRUE ends the
  // climb and keeps the message from being dispatched.
  for (HWND h = msg->hwnd; h && IsWindow(h); h = GetAncestor(h, GA_PARENT)) {
    if (CWnd* w = CWnd::FromHandlePermanent(h))
      if (w->PreTranslateMessage(msg)) return true;
    if (!(GetWindowLong(h, GWL_STYLE) & WS_CHILD)) break;
  }
  if (CWinThread* thread = AfxGetThread()) return thread->PreTranslateMessage(msg);
  return false;
}

}  // namespace host

CWnd* AfxGetMainWnd() {
  CWinThread* thread = AfxGetThread();
  // A thread without a main window of its own falls back to the application's.
  if (thread && thread->m_pMainWnd) return thread->m_pMainWnd;
  CWinApp* app = AfxGetApp();
  return app ? app->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle() {
  CWinApp* app = AfxGetApp();
  return app ? app->m_hInstance : nullptr;
}

HINSTANCE AfxGetResourceHandle() { return host::GetResourceHandle(); }

int AfxMessageBox(LPCSTR text, UINT type, UINT) {
  CWnd* main = AfxGetMainWnd();
  return ::MessageBox(main ? main->m_hWnd : nullptr, text, AfxGetAppName(), type);
}

int AfxMessageBox(UINT textId, UINT type, UINT helpId) {
  CString text;
  text.LoadString(textId);
  return AfxMessageBox(text, type, helpId);
}

int AfxWinMain() {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  // A failed initialisation skips the loop but still goes through ExitInstance for cleanup and the
  // exit code.
  if (!app->InitApplication() || !app->InitInstance()) return app->ExitInstance();
  return app->Run();
}
