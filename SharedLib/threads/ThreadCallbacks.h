#pragma once
// What a thread tells the application when it fails: the application installs its object at
// start-up; the threads reach it through GetThreadCallbacks.

#include <atomic>

class CThreadCallbacks {
 public:
  virtual ~CThreadCallbacks() = default;

  // Records that a fatal exception happened (a process-wide flag).
  virtual void NotifyFatalException() { s_bFatalExceptionOccurred.store(true); }
  // Asks the application to start its shutdown procedure (threaded modules pass false).
  virtual void RequestShutdown(bool fromUIThread) = 0;

  static bool HasFatalExceptionOccurred() { return s_bFatalExceptionOccurred.load(); }

 private:
  static inline std::atomic<bool> s_bFatalExceptionOccurred{false};
};

// Null until the application installs its object.
void SetThreadCallbacks(CThreadCallbacks* callbacks);
CThreadCallbacks* GetThreadCallbacks();
