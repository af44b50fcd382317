#pragma once
// The subscriber list of one message type: the handlers in the order they subscribed, no
// duplicates, not owned. Every change and every walk happens under the type's lock (CMessage<T>);
// only the counts are read without it.

#include <atomic>
#include <cstdlib>
#include <memory>
#include <vector>

#include "SharedLib/sync/StaticCreationLock.h"
#include "host/win/WinTypes.h"

class CMessageBase;
class CMessageInterface;

class CSubscriberListBase {
 public:
  // False when the handler was already listed.
  bool Add(CMessageInterface* handler);
  // Removes the first entry equal to the handler, keeping the order of the others; false when
  // it was not listed.
  bool Remove(CMessageInterface* handler);

  // Hands one reference of the message to every subscriber's QueueMessage. The walk goes by
  // index and re-reads the length after each call, so a subscriber added by a handler on this
  // thread during the walk is reached by it.
  void QueueToAll(const std::shared_ptr<const CMessageBase>& message);
  // Runs every subscriber's handler for the message on the calling thread, walking as above.
  void DeliverToAll(const CMessageBase& message);

  LONG GetSubscriberCount() const { return m_lCount.load(std::memory_order_acquire); }
  LONG GetBaselineCount() const { return m_lBaselineCount.load(std::memory_order_acquire); }
  void IncrementBaseline() { m_lBaselineCount.fetch_add(1); }
  void DecrementBaseline() { m_lBaselineCount.fetch_sub(1); }
  bool Contains(const CMessageInterface* handler) const;
  // The handlers in subscription order; read with the type's lock held.
  const std::vector<CMessageInterface*>& GetSubscribers() const { return m_vecSubscribers; }

 private:
  std::vector<CMessageInterface*> m_vecSubscribers;
  std::atomic<LONG> m_lCount{0};          // mirrors the vector's length for readers without the lock
  std::atomic<LONG> m_lBaselineCount{0};  // standing subscribers that do not count as consumers
};

template <class T>
class CSubscriberList : public CSubscriberListBase {
 public:
  // The list of T, created on first use. The first test is made without a lock.
  static CSubscriberList* Get() {
    CSubscriberListBase* list = s_pList.load(std::memory_order_acquire);
    if (!list) {
      LockStaticCreation();
      list = s_pList.load(std::memory_order_relaxed);
      if (!list) {
        std::atexit(&DestroyAtExit);
        list = new CSubscriberList;
        s_pList.store(list, std::memory_order_release);
      }
      UnlockStaticCreation();
    }
    return static_cast<CSubscriberList*>(list);
  }

  // True once the list has been made (and not yet destroyed at exit).
  static bool Exists() { return s_pList.load(std::memory_order_acquire) != nullptr; }

 private:
  static void DestroyAtExit() { delete static_cast<CSubscriberList*>(s_pList.exchange(nullptr)); }

  // Of the base type: an atomic of a pointer to a class made from T would look into T, which
  // need not be complete.
  static inline std::atomic<CSubscriberListBase*> s_pList{nullptr};
};

template <class T>
CSubscriberList<T>* GetSubscriberList() {
  return CSubscriberList<T>::Get();
}
