#pragma once
// How the fast exit reaches the UI thread: the application registers one object for its UI thread
// during start-up (RegisterUIThreadInterface, Platform.h); the fast exit asks it to suspend and,
// once every module has had its notice, runs its final step on the exiting thread.

#include "host/win/WinTypes.h"

class CShutdownManagerUIThread {
 public:
  virtual ~CShutdownManagerUIThread() = default;
  virtual DWORD GetUIThreadId() const = 0;
  // Asks the UI thread to stop and signal its suspended event; does not wait.
  virtual void RequestSuspend() = 0;
  virtual HANDLE GetSuspendedEvent() const = 0;
  // Runs on the exiting thread after every module's fast-exit notice (saves what must survive).
  virtual void FinalFastExitStep() = 0;
};
