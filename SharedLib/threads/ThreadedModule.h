#pragma once
// A long-lived component with a thread and a message queue of its own.
//
// The module's thread subscribes its message types when it starts (OnSubscribe, on the module's
// own thread, before it reports ready), then runs ThreadBody, which is built on
// WaitAndProcessMessages:
//
//   void ThreadBody() override {
//     while (!IsStopRequested()) {
//       WaitAndProcessMessages(kPeriodMs);
//       ... periodic work ...
//     }
//   }
//
// WaitAndProcessMessages waits on the module's wait set (the stop event first, the queue event
// second, then what the module added; the lowest signalled index wins, so a stop request beats
// messages and messages beat later-added events), processes one queued message per queue wake
// and keeps waiting until its time-out has run out on the program tick, so the periodic work runs
// about once per period however many messages arrive. The kernel objects of the wait set are
// looked up when the set changes, so a wait that finds something signalled costs a few atomic
// reads.
//
// Every module takes part in tracked notifications (it replies at once unless it overrides that
// handler) and is listed in the process-wide module set.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SharedLib/bus/QueuedMessageHandler.h"
#include "SharedLib/threads/CallbackEvent.h"
#include "SharedLib/threads/ThreadTimes.h"
#include "SharedLib/threads/WorkerThread.h"
#include "host/kernel/Wait.h"

class CThreadedModule : public CQueuedMessageHandler, public CWorkerThread {
 public:
  // Modes of WaitAndProcessMessages.
  static constexpr DWORD kWaitNormal = 0;
  static constexpr DWORD kWaitReturnOnMessage = 1;  // return true as soon as a message is queued

  explicit CThreadedModule(HANDLE startProcessingEvent);
  ~CThreadedModule() override;

  using CQueuedMessageHandler::ProcessMessage;
  // Replies at once. A module with work to do first overrides this and replies when done.
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) override;
  // The thread's name.
  std::string GetName() const override;

  // Given to every module by the fast exit after the module threads have been suspended.
  virtual void OnFastSystemShutdown(DWORD startTick);
  virtual void ThreadBody() = 0;
  // Subscribe and unsubscribe hooks, run on the module's thread as it starts and stops.
  virtual void OnSubscribe();
  virtual void OnUnsubscribe();
  // Called only on the module's own thread. Returns false at once when the module is told to
  // stop; otherwise the result of the last queue dispatch of this call.
  virtual bool WaitAndProcessMessages(DWORD timeout, DWORD mode = kWaitNormal);
  // The same, with the time-out counted from `startTick`, a program tick the caller read before
  // the call: when the tick moves on between that reading and the wait, the wait is that much
  // shorter instead of starting its whole time-out anew.
  bool WaitAndProcessMessagesSince(DWORD startTick, DWORD timeout, DWORD mode = kWaitNormal);

  void OnThreadStart() override;
  DWORD ThreadFunction() override;
  // Logs "Fatal exception in %s...shutting down" and asks the application to shut down.
  void OnFatalException() override;

  // The wait set: an object already in it moves to the end; one without a handle is not added.
  // At most 64 objects, the stop and queue events included. Module thread only.
  void AddWaitObject(CEventObject* object);
  void RemoveWaitObject(CEventObject* object);
  size_t GetWaitObjectCount() const { return m_vecWaitObjects.size(); }
  // Replaces the module's extra wait handles (not owned) by `handles`; they are waited on after
  // the objects above, and when extra handle i is signalled OnWaitHandleSignalled(i) runs on the
  // module's thread. An empty list leaves only the module's own objects. May be called from that
  // hook. False, with the list emptied, when the wait set would hold more than 64 objects. Module
  // thread only.
  bool SetExtraWaitHandles(const std::vector<HANDLE>& handles);
  // Extra wait handle `index` (0-based, in the order last given) was signalled.
  virtual void OnWaitHandleSignalled(DWORD index);
  // Makes the current WaitAndProcessMessages call return after its current dispatch.
  void RequestEndWait() { m_bEndWaitRequested = true; }

  // Before deleting a module whose thread did not end when told to: ends the thread (see
  // CWorkerThread) and, when its body never got to unsubscribe, runs OnUnsubscribe here, so that
  // the bus holds no pointer to the module once it is deleted.
  void EndThread();

  // For the fast exit: the module suspends its own thread once its body has ended.
  void RequestSuspendOnExit();

  // User and kernel time of the thread in ms, totals and since the previous call.
  bool GetThreadUsage(DWORD* userTotal, DWORD* userDelta, DWORD* kernelTotal, DWORD* kernelDelta);
  // Four counters that the system monitor keeps per module.
  DWORD m_adwCpuUse[4] = {0, 0, 0, 0};

  // Set when ThreadBody and OnUnsubscribe have run.
  HANDLE GetFinishedEvent() const { return m_hFinishedEvent; }
  // Auto-reset; set each time the module enters WaitAndProcessMessages.
  HANDLE GetWaitingEvent() const { return m_hWaitingEvent; }

  // The process-wide set of modules, ordered by address, guarded by the module-set lock (taken
  // before any queue lock). GetModuleSet is null while no module exists; call it with the lock.
  static void LockModuleSet();
  static void UnlockModuleSet();
  static const std::set<CThreadedModule*>* GetModuleSet();
  // Purges every module's queue with the visitor, under the module-set lock.
  static void PurgeAllModuleQueues(CMessageVisitor& visitor);

 private:
  class CExtraWaitHandle;

  void RebuildWaitHandles();
  // After a message, with the queue empty: watches the queue for a few microseconds before the
  // next wait can put the thread to sleep.
  void AwaitNextMessageBriefly();
  // One wait on the wait set until `timeout` ms of the program tick have passed since `startTick`.
  DWORD WaitOnWaitSet(DWORD startTick, DWORD timeout);

  CMessageInterface* m_pTrackedNotificationSubscription = nullptr;
  CCallbackEvent m_stopCallback;
  CCallbackEvent m_queueCallback;
  std::vector<CEventObject*> m_vecWaitObjects;
  std::vector<std::unique_ptr<CExtraWaitHandle>> m_vecExtraWaitHandles;
  // Extra handles replaced while one of them may be running its hook: freed before the next wait.
  std::vector<std::unique_ptr<CExtraWaitHandle>> m_vecRetiredExtraWaitHandles;
  std::vector<HANDLE> m_vecWaitHandles;
  host::CWaitSet m_waitSet;  // the objects of m_vecWaitHandles; empty when one could not be found
  CThreadTimesReader m_threadTimes;
  std::atomic<bool> m_bSuspendOnExit{false};
  HANDLE m_hFinishedEvent;
  bool m_bEndWaitRequested = false;
  bool m_bDispatchResult = false;
  HANDLE m_hWaitingEvent;
  std::shared_ptr<host::CEvent> m_pWaitingEvent;  // the object behind the handle, held for speed
  bool m_bFailedWaitReported = false;
};
