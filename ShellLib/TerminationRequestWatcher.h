#pragma once
// Turns the process's termination request (SIGTERM, SIGINT) into the program's orderly shutdown:
// a thread waits for the request and runs the program's action once, on that thread. Destroying
// the watcher stops the wait; an action that has begun is finished first.

#include <functional>
#include <thread>

#include "host/win/WinTypes.h"

class CTerminationRequestWatcher {
 public:
  explicit CTerminationRequestWatcher(std::function<void()> onRequest);
  ~CTerminationRequestWatcher();
  CTerminationRequestWatcher(const CTerminationRequestWatcher&) = delete;
  CTerminationRequestWatcher& operator=(const CTerminationRequestWatcher&) = delete;

 private:
  HANDLE m_hStop;
  std::thread m_thread;
};
