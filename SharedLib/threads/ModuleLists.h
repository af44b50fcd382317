#pragma once
// The application's two lists of threaded modules, normal (re-created on every configuration
// change) and persistent (alive for the whole run), with the start event they share.
//
// Start-up of a batch: reset the start event, construct each module with GetStartEvent() (its
// thread is created suspended) and hand it to AddModule, which resumes it; each thread
// subscribes its types, reports ready and blocks on the start event; StartAllThreads (or
// StartThreads for a re-created normal batch) waits until every listed module is ready and then
// releases them all at once, so no module processes a message before every other has subscribed.
//
// No lock: the application uses one object from one thread at a time.

#include <deque>
#include <memory>

#include "SharedLib/threads/ThreadedModule.h"

class CModuleLists {
 public:
  static constexpr int kNormalModules = 0;
  static constexpr int kPersistentModules = 1;

  CModuleLists();
  // Deletes every module still listed.
  ~CModuleLists();
  CModuleLists(const CModuleLists&) = delete;
  CModuleLists& operator=(const CModuleLists&) = delete;

  // Manual reset, created not signalled.
  HANDLE GetStartEvent() const { return m_hStartEvent; }

  // Starts the module's thread and lists it (kind 1 persistent, any other value normal). A module
  // whose thread cannot be started is logged and not kept.
  bool AddModule(std::shared_ptr<CThreadedModule> module, int kind);
  bool AddModule(CThreadedModule* module, int kind);

  // Wait (polling every 50 ms, without limit) until every normal module, or every module, is
  // ready; then set the start event.
  void StartThreads();
  void StartAllThreads();

  // Stops the modules of one list one after another, each given 1000 ms, then deletes them.
  void DeleteModules(int kind);

  const std::deque<std::shared_ptr<CThreadedModule>>& GetModules(int kind) const {
    return kind == kPersistentModules ? m_persistentModules : m_normalModules;
  }

 private:
  void WaitUntilReady(bool includePersistent);

  HANDLE m_hStartEvent;
  std::deque<std::shared_ptr<CThreadedModule>> m_normalModules;
  std::deque<std::shared_ptr<CThreadedModule>> m_persistentModules;
};
