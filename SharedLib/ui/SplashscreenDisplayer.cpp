/*
 * The constructor checks the file, registers the window class and starts the thread; ThreadBody
 * then creates the window, draws the picture and waits out the display time. The abort event is
 * served by a callback inside that wait, so OnAbort and Fill run on the splash thread and need no
 * lock for the device context. The finished flag is set last, after the window has gone.
 */
#include "SharedLib/ui/SplashscreenDisplayer.h"

#include "SharedLib/bitmap/BitmapFile.h"
#include "SharedLib/platform/Process.h"
#include "SharedLib/trace/Trace.h"
#include "host/file/File.h"
#include "host/file/FileSystem.h"
#include "host/gdi/Gdi.h"
#include "host/kernel/Event.h"
#include "host/kernel/Handle.h"
#include "host/mfc/WinApp.h"

namespace {

void Log(const char* format, const char* path, int error = 0) {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, format, path, error);
}

}  // namespace

// Members are initialised in the order the class declares them, so the abort event exists when the
// callback takes its handle. Keep m_hAbortEvent declared before m_abortCallback.
CSplashscreenDisplayer::CSplashscreenDisplayer(int width, int height, const std::string& bitmapPath, int displayMs)
    : CThreadedModule(nullptr),
      m_nWidth(width + 2 * GetSystemMetrics(SM_CXDLGFRAME)),
      m_nHeight(height + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION)),
      m_nDisplayMs(displayMs),
      m_strPath(bitmapPath),
      m_hAbortEvent(CreateEvent(nullptr, FALSE, FALSE, nullptr)),
      m_abortCallback(m_hAbortEvent, [this](CCallbackEvent&) { OnAbort(); }) {
  const DWORD attributes = GetFileAttributes(m_strPath.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    Log("CSplashscreenDisplayer: Can't find expected splashscreen file %s", m_strPath.c_str());
    // No thread will run to set the flag, so it is set here. m_bStarted stays false and the
    // destructor skips Stop.
    m_bFinished = true;
    return;
  }
  WNDCLASS windowClass{};
  windowClass.lpfnWndProc = DefWindowProc;
  windowClass.hInstance = AfxGetInstanceHandle();
  windowClass.lpszClassName = kClassName;
  m_bClassRegistered = RegisterClass(&windowClass) != 0;
  // Started last, because the thread uses the window class and the members set above.
  m_bStarted = Start();
}

CSplashscreenDisplayer::~CSplashscreenDisplayer() {
  // The splash thread waits on the abort event and draws with the class's window: it ends before
  // either goes.
  if (m_bStarted) Stop();
  EndThreadBeforeDestruction();
  // A class cannot be unregistered while a window of it exists, so this has to follow the end of
  // the thread.
  if (m_bClassRegistered) UnregisterClass(kClassName, AfxGetInstanceHandle());
  if (m_hAbortEvent) CloseHandle(m_hAbortEvent);
}

void CSplashscreenDisplayer::ThreadBody() {
  SetThreadPriorityLevel(GetThreadHandle(), 250);
  AddWaitObject(&m_abortCallback);
  HWND window = CreateWindowEx(WS_EX_TOPMOST, kClassName, "", WS_POPUP, 0, 0, m_nWidth, m_nHeight, nullptr, nullptr,
                               AfxGetInstanceHandle(), nullptr);
  if (window) {
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    m_hDC = GetWindowDC(window);
    m_hWindow = window;
    Fill(RGB(255, 255, 255));
    CBitmapFilePixels picture;
    const DWORD error = ReadBitmapFile(m_strPath, &picture);
    HBITMAP bitmap = error == 0 ? CreateBitmapFromPixels(picture) : nullptr;
    // A read error is reported as it is; if the file was read but no bitmap came of it,
    // GetLastError supplies the number. Either way the wait is skipped and the window goes at
    // once.
    if (!bitmap) {
      Log("CSplashscreenDisplayer: Failed to load splashscreen file %s. Error : %d", m_strPath.c_str(),
          static_cast<int>(error ? error : GetLastError()));
    } else {
      HDC memory = CreateCompatibleDC(m_hDC);
      HGDIOBJ old = SelectObject(memory, bitmap);
      // Copies no more than fits: a larger picture is cut at the right and bottom, a smaller one
      // leaves white around it.
      BitBlt(m_hDC, 0, 0, std::min(picture.m_nWidth, m_nWidth), std::min(picture.m_nHeight, m_nHeight), memory, 0, 0,
             SRCCOPY);
      // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
      // first.
      SelectObject(memory, old);
      DeleteDC(memory);
      DeleteObject(bitmap);
      WaitAndProcessMessages(static_cast<DWORD>(m_nDisplayMs));
    }
    // Cleared before the window is destroyed, so that GetWindow stops handing out the handle
    // first.
    m_hWindow = nullptr;
    ReleaseDC(window, m_hDC);
    m_hDC = nullptr;
    DestroyWindow(window);
  }
  RemoveWaitObject(&m_abortCallback);
  // Pairs with the acquire load in IsFinished: a thread that reads true also sees the cleared
  // window handle.
  m_bFinished.store(true, std::memory_order_release);
}

void CSplashscreenDisplayer::OnAbort() {
  // Blackens the window only once, while each signal still asks the wait to end.
  if (!m_bAborted) {
    m_bAborted = true;
    Fill(RGB(0, 0, 0));
    m_bStop.store(true, std::memory_order_release);
  }
  RequestEndWait();
}

void CSplashscreenDisplayer::Fill(COLORREF colour) {
  if (!m_hDC) return;
  RECT all{0, 0, m_nWidth, m_nHeight};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(m_hDC, &all, brush);
  DeleteObject(brush);
}
