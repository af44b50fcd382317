#pragma once
// Shows the splash picture while the program starts, from a thread of its own, so that the
// picture stays on the screen while the UI thread is busy initialising. The window is a topmost
// pop-up at the top left of the screen, white, with the picture (a Windows bitmap file) at its top
// left; it goes after the display time, or at once when the abort event is signalled (it is first
// blackened). A missing file or one that cannot be read as a bitmap shows nothing and finishes at
// once; neither stops the start-up.
//
// Shared with the UI thread: the abort event (signalled by the application) and the finished
// flag (written by the splash thread). The window, its context and the picture belong to the
// splash thread alone. The application deletes the displayer once it has seen the flag.

#include <atomic>
#include <string>

#include "SharedLib/threads/CallbackEvent.h"
#include "SharedLib/threads/ThreadedModule.h"
#include "host/user/WinUser.h"

class CSplashscreenDisplayer : public CThreadedModule {
 public:
  // width and height of the picture; the window adds a dialog frame and a caption's height.
  CSplashscreenDisplayer(int width, int height, const std::string& bitmapPath, int displayMs);
  ~CSplashscreenDisplayer() override;

  // Auto-reset; signalling it ends the display early.
  HANDLE GetAbortEvent() const { return m_hAbortEvent; }
  bool IsFinished() const { return m_bFinished.load(std::memory_order_acquire); }
  // The splash window while it is up (for tests); null otherwise.
  HWND GetWindow() const { return m_hWindow.load(std::memory_order_acquire); }

  std::string GetThreadName() const override { return "Splashscreen Displayer"; }
  DWORD GetThreadNumber() const override { return 42; }
  void OnSubscribe() override {}
  void OnUnsubscribe() override {}
  void ThreadBody() override;

  static constexpr const char* kClassName = "SplashscreenDisplayerClass";

 private:
  void OnAbort();
  void Fill(COLORREF colour);

  int m_nWidth;
  int m_nHeight;
  int m_nDisplayMs;
  std::string m_strPath;
  HANDLE m_hAbortEvent;
  std::atomic<bool> m_bFinished{false};
  bool m_bClassRegistered = false;
  bool m_bStarted = false;
  bool m_bAborted = false;  // splash thread only
  CCallbackEvent m_abortCallback;
  std::atomic<HWND> m_hWindow{nullptr};
  HDC m_hDC = nullptr;  // splash thread only
};
