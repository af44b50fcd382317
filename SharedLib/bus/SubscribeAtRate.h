#pragma once
// A rate limiter between a frequent publisher and a slow receiver: it subscribes to T
// synchronously, so it runs on the publisher's thread under T's lock, and passes a message on to
// its target's queue only when more than the period has gone by since the last one it passed on.
// A dropped message costs one tick comparison and allocates nothing; a passed one is the same
// message object, shared with the target's queue, so forwarding never waits on the receiver.
//
//   CSubscribeAtRate<CCANSensorDiagnostics, 1000> limiter(GetCurrentTickCount);
//   limiter.Start(dialog);   // when the dialog's window exists
//   limiter.Stop();          // before it goes
//
// The tick is unsigned 32-bit milliseconds, so the comparison holds across the counter's wrap.

#include <atomic>
#include <cstdint>
#include <memory>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"

template <class T, uint32_t PeriodMs>
class CSubscribeAtRate : public CMessageTrigger {
 public:
  using Clock = uint32_t (*)();
  static constexpr uint32_t kPeriodMs = PeriodMs;

  explicit CSubscribeAtRate(Clock clock) : m_clock(clock) {}
  ~CSubscribeAtRate() override { Stop(); }
  CSubscribeAtRate(const CSubscribeAtRate&) = delete;
  CSubscribeAtRate& operator=(const CSubscribeAtRate&) = delete;

  // Sets the target and subscribes; the first message passes once the tick has moved on from now.
  void Start(CMessageInterface* target) {
    Stop();
    {
      std::lock_guard<CCriticalSection> guard(CMessage<T>::GetTypeLock());
      m_pTarget = target;
      m_dwLastTick = m_clock() - PeriodMs;
    }
    SubscribeToMessage<T>(this);
    m_bSubscribed = true;
  }
  // Unsubscribes; after it returns nothing more reaches the target from here.
  void Stop() {
    if (!m_bSubscribed) return;
    m_bSubscribed = false;
    UnsubscribeFromMessage<T>(this);
    std::lock_guard<CCriticalSection> guard(CMessage<T>::GetTypeLock());
    m_pTarget = nullptr;
  }

  // Called by the bus with T's lock held: keeps the message or drops it.
  void QueueMessage(std::shared_ptr<const CMessageBase> message) override {
    const uint32_t now = m_clock();
    if (!m_pTarget || now - m_dwLastTick <= PeriodMs) return;
    m_dwLastTick = now;
    m_pTarget->QueueMessage(std::move(message));
  }

  uint32_t GetLastTick() const { return m_dwLastTick; }

 private:
  Clock m_clock;
  CMessageInterface* m_pTarget = nullptr;  // guarded by T's lock
  uint32_t m_dwLastTick = 0;               // guarded by T's lock
  bool m_bSubscribed = false;
};
