#pragma once
// CWinThread and CWinApp: a thread object with the message loop and its idle time, and the
// application object (one per process) that is the main thread's object.

#include "host/kernel/Thread.h"
#include "host/mfc/Wnd.h"

class CWinThread : public CCmdTarget {
 public:
  CWinThread();
  ~CWinThread() override;

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance();
  // The message loop: reads and dispatches (through the pre-translation chain) until WM_QUIT;
  // when the queue runs dry after a message that counts for idle time, OnIdle is called with a
  // rising count until it answers FALSE or a message comes.
  virtual int Run();
  // The last link of the pre-translation chain (the application's message filter).
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // Count 0 first: the default deletes the thread's temporary wrappers and answers FALSE.
  virtual BOOL OnIdle(LONG lCount);
  // Mouse moves to the same place and paint messages do not restart idle time.
  virtual BOOL IsIdleMessage(MSG* pMsg);
  virtual BOOL PumpMessage();

  // Starts the thread: InitInstance, then Run when it answered TRUE, then ExitInstance. The
  // object deletes itself when the thread ends if m_bAutoDelete.
  BOOL CreateThread(DWORD flags = 0, UINT stackSize = 0);
  DWORD ResumeThread() { return ::ResumeThread(m_hThread); }
  DWORD SuspendThread() { return ::SuspendThread(m_hThread); }
  BOOL SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread, priority); }
  int GetThreadPriority() const { return ::GetThreadPriority(m_hThread); }
  BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostThreadMessage(m_nThreadID, message, wParam, lParam);
  }
  virtual CWnd* GetMainWnd() { return m_pMainWnd; }
  operator HANDLE() const { return m_hThread; }  // NOLINT

  CWnd* m_pMainWnd = nullptr;
  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  BOOL m_bAutoDelete = TRUE;
  MSG m_msgCur{};
  int m_nExitCode = 0;

 private:
  static DWORD ThreadEntry(LPVOID self);
  POINT m_ptLastMouse{-1, -1};
};

class CWinApp : public CWinThread {
 public:
  explicit CWinApp(LPCSTR appName = nullptr);
  ~CWinApp() override;
  virtual BOOL InitApplication() { return TRUE; }

  LPCSTR m_pszAppName = nullptr;
  HINSTANCE m_hInstance = nullptr;
};

// The application object; the thread object of the calling thread (the application on the thread
// that made it, a CWinThread on threads it started); the main window of the calling thread's object.
CWinApp* AfxGetApp();
CWinThread* AfxGetThread();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT textId, UINT type = MB_OK, UINT helpId = 0);
// Runs the application object: InitApplication and InitInstance, then Run (or ExitInstance
// when initialisation failed). Returns the exit code.
int AfxWinMain();
