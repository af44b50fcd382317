#pragma once
// The timeout thread: receives every published CRegisterTimeoutMessage, keeps the registrations
// ordered by due time on the program tick and calls each one when its due tick has passed;
// periodic ones are registered again from the time they fired, so they never catch up on missed
// periods. Two registrations due on the same millisecond fire 1 ms apart in the order they came.
//
// A registration is due its interval after the thread takes it (a thread busy in another call
// takes it late, and it falls due late by as much). A driven tick (CDrivenTickClock) lets the
// thread take what was published before it moves, unless the thread is inside a call.
//
// Due times are kept on a 64-bit extension of the 32-bit program tick, so registrations on both
// sides of the tick's wrap (49.7 days) stay in due order. The schedule is touched only on the
// module's own thread. Registrations still pending when the thread stops are dropped unfired.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/threads/ThreadedModule.h"
#include "SharedLib/toolkit/RegisterTimeoutMessage.h"

class CQM_TimeoutThreadBase {
 public:
  virtual ~CQM_TimeoutThreadBase() = default;
};

class CQM_TimeoutThread : public CQM_TimeoutThreadBase,
                          public CSubscribingObject<MaxRate<CRegisterTimeoutMessage>, CThreadedModule> {
 public:
  static constexpr DWORD kThreadNumber = 31;

  // Runs from the moment it is started: it waits for no start-processing event.
  CQM_TimeoutThread();
  ~CQM_TimeoutThread() override;

  std::string GetThreadName() const override { return "TimeoutThread"; }
  DWORD GetThreadNumber() const override { return kThreadNumber; }

  // Counts a registration on its way to the thread (on the publishing thread).
  void QueueMessage(std::shared_ptr<const CMessageBase> message) override;
  using CThreadedModule::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRegisterTimeoutMessage> payload) override;
  void ThreadBody() override;

  // Timeouts fired (cancelled ones included) since the thread body started. Any thread.
  DWORD GetFiredCount() const { return m_dwFired.load(std::memory_order_acquire); }
  // Registrations in the schedule or queued for it. Any thread.
  size_t GetPendingCount() const {
    return m_nPending.load(std::memory_order_acquire) + m_nQueued.load(std::memory_order_acquire);
  }
  // Registrations published to the thread that it has not yet put in its schedule. Any thread.
  size_t GetQueuedCount() const { return m_nQueued.load(std::memory_order_acquire); }
  // The thread has taken every registration published so far and has called every timeout due
  // before `tick`: what a driven tick moved to `tick` can set off has been set off. Any thread.
  bool IsCaughtUpWith(DWORD tick) const {
    if (m_nQueued.load(std::memory_order_acquire) != 0) return false;
    if (m_nPending.load(std::memory_order_acquire) == 0) return true;
    const ULONGLONG quietUntil = m_ullQuietUntil.load(std::memory_order_acquire);
    return quietUntil != 0 && static_cast<int32_t>(static_cast<DWORD>(quietUntil) - tick) >= 0;
  }

 protected:
  // The time source: the program tick.
  virtual DWORD GetTime() const;

 private:
  // Due its interval from now: a new registration from when the thread took it, a periodic one
  // again from when it fired.
  void Register(std::shared_ptr<const CRegisterTimeoutMessage> registration);
  // The driven tick's settler: until every published registration is taken, the thread is inside
  // a call, or the thread body has ended.
  void Settle();
  void SetInCall(bool inCall);
  // The program tick now, widened to 64 bits across its wraps (module thread only).
  ULONGLONG Now();

  std::map<ULONGLONG, std::shared_ptr<const CRegisterTimeoutMessage>> m_mapSchedule;
  DWORD m_dwLastTick = 0;
  ULONGLONG m_ullWraps = 0;
  bool m_bTickRead = false;
  std::atomic<DWORD> m_dwFired{0};
  std::atomic<size_t> m_nPending{0};
  std::atomic<size_t> m_nQueued{0};
  // When the thread last found nothing overdue: the earliest due tick then (low 32 bits, with
  // bit 32 set), up to which it has nothing to call. 0 after a new registration, until it looks.
  std::atomic<ULONGLONG> m_ullQuietUntil{0};
  std::mutex m_settleLock;
  std::condition_variable m_settled;
  bool m_bInCall = false;     // under m_settleLock
  bool m_bBodyEnded = false;  // under m_settleLock
};
