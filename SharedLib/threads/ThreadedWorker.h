#pragma once
// The shared worker thread ("ThreadedWorker") that runs CThreadedJob messages one after another,
// in the order they were queued, so that slow work such as file writes on the storage card does
// not hold up the thread that asked for it. Jobs queued before a stop still run before the
// thread ends, and so do those pending at a fast exit.

#include "SharedLib/threads/ThreadedModule.h"

class CThreadedWorker : public CThreadedModule {
 public:
  explicit CThreadedWorker(HANDLE startProcessingEvent);
  ~CThreadedWorker() override;

  std::string GetThreadName() const override { return "ThreadedWorker"; }
  DWORD GetThreadNumber() const override { return 23; }

  using CThreadedModule::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CThreadedJob> job) override;
  void OnFastSystemShutdown(DWORD startTick) override;
  void ThreadBody() override;
  void OnSubscribe() override;
  void OnUnsubscribe() override;

 private:
  void DrainQueue();

  CMessageInterface* m_pJobSubscription = nullptr;
};
