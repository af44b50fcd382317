#pragma once
// The pieces of the grade program's shutdown that sit beside the application object: the window
// messages of the shutdown, what the shutdown asks of the main window, the bus receiver of
// CShutdown and the callbacks through which a failing module thread starts the shutdown.
//
// The orderly shutdown, from any thread: StartShutdown posts the close-for-shutdown message to
// the top window (a dialog closes and passes it on; the main window, at the bottom, closes); the
// main window's close has the application stop the normal and then the persistent modules and
// delete the information windows (OnMainWindowClose), then the window is destroyed, the message
// loop ends and ExitInstance saves the settings and stops the clock and then the timeout thread.

#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/platform/Process.h"
#include "SharedLib/threads/ThreadCallbacks.h"
#include "ShellLib/TerminationRequestWatcher.h"
#include "host/user/WinUser.h"

class CKelvorApp;

// kCloseForShutdownMessage (33041, SharedLib/platform/Process.h) closes the top window for the
// shutdown.
// Posted to the UI thread by the fast exit: the thread signals its suspended event and parks.
constexpr UINT kSuspendUIThreadMessage = 33048;
// Posted to the UI thread by a shutdown asked for on another thread: the UI thread posts the
// close request to the top window of the window stack, which only it may read.
constexpr UINT kPostShutdownMessage = 33056;

// The names of the two registered shutdown messages that the UI thread's filter recognises.
constexpr const char kShutdownEmulatorMessageName[] = "FernCrest Shutdown Emulator Message";
constexpr const char kApplicationManagerShutdownMessageName[] = "Bevlo Shutdown Message";

// What the shutdown and the UI thread's key filter need of the main window. The main window
// implements it, hands itself to CKelvorApp::SetMainWindow once it exists, and calls
// CKelvorApp::OnMainWindowDestroyed from its destruction (WM_DESTROY). UI thread only.
class CShutdownMainWindow {
 public:
  virtual ~CShutdownMainWindow() = default;
  // The window's handle, to which the shutdown posts WM_CLOSE when no window is on the stack.
  virtual HWND GetShutdownWindowHandle() const = 0;
  // The Alt-combination flag: set while Alt is held together with another key, so that the
  // release of Alt does not count as Alt alone.
  virtual bool IsAltCombination() const = 0;
  virtual void SetAltCombination(bool combination) = 0;
  // True when the run screen (display manager) exists, which screen snaps need.
  virtual bool HasDisplayManager() const = 0;
  // Takes a screen snap of the kind (0 manual, 1 automatic, 3 screen only) through the run screen;
  // false when the snap failed.
  virtual bool TakeScreenSnap(int kind) = 0;
};

// Receives CShutdown on the publisher's thread and starts the orderly shutdown.
class CShutdownMessageTrigger : public CMessageTrigger {
 public:
  explicit CShutdownMessageTrigger(CKelvorApp& app) : m_app(app) {}
  // A subscription must not outlive its receiver (an application that never reached its exit).
  ~CShutdownMessageTrigger() override { Unsubscribe(); }
  CShutdownMessageTrigger(const CShutdownMessageTrigger&) = delete;
  CShutdownMessageTrigger& operator=(const CShutdownMessageTrigger&) = delete;
  using CMessageInterface::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CShutdown> payload) override;
  void Subscribe();
  void Unsubscribe();

 private:
  CKelvorApp& m_app;
  bool m_bSubscribed = false;
};

// A module thread that died of a fatal exception: the failure flag is set and the orderly
// shutdown starts.
class CKelvorThreadCallbacks : public CThreadCallbacks {
 public:
  explicit CKelvorThreadCallbacks(CKelvorApp& app) : m_app(app) {}
  // Withdraws itself when it is still the installed callbacks object.
  ~CKelvorThreadCallbacks() override;
  CKelvorThreadCallbacks(const CKelvorThreadCallbacks&) = delete;
  CKelvorThreadCallbacks& operator=(const CKelvorThreadCallbacks&) = delete;
  void RequestShutdown(bool exitAfterShutdown) override;

 private:
  CKelvorApp& m_app;
};

// The grade program's answer to the process's termination request (SIGTERM, SIGINT): logged, then
// StartShutdown(false), once.
class CTerminationWatcher : public CTerminationRequestWatcher {
 public:
  explicit CTerminationWatcher(CKelvorApp& app);
};
