#pragma once
// CMessage<T>: the message class of one message type T of the catalogue.
//
// A producer makes the payload (MakePooled), wraps it in a new CMessage<T> and calls Publish or
// PublishSynchronous; from then on the bus owns the message object. A consumer that keeps data
// keeps the payload's shared pointer, never the message.
//
//   (new CMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(MakePooled<...>(...)))->Publish();
//
// A payload made only to be published can be made inside its message instead (CInlineMessage,
// through PublishNew), which takes one pooled block where the form above takes two:
//
//   PublishNew<CConfigurationChange>(CConfigurationChange{change, parameter});
//
// Each T has its own lock, which is held for the whole of a publication, subscription or
// unsubscription of T, and a publishing-suspended flag. Lock order: a type's lock, then one of a
// handler's queue locks (no thread holds both its taking and its appending lock), then pool locks.

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include "SharedLib/bus/MessageBase.h"
#include "SharedLib/bus/MessageInterface.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/bus/SubscriberList.h"
#include "host/kernel/Sync.h"

template <class T>
class CMessage : public CMessageBase {
  static_assert(kIsCatalogueType<T>, "every message type has its row in MessageCatalogue.h");

 public:
  explicit CMessage(std::shared_ptr<const T> payload) : m_pPayload(std::move(payload)) {}
  // Takes ownership of a payload made with new.
  explicit CMessage(T* newPayload) : m_pPayload(AdoptPooled<const T>(newPayload)) {}
  // A message without payload (the message type alone says what happened).
  explicit CMessage(std::nullptr_t) {}

  // The payload, shared with whoever else keeps it.
  virtual std::shared_ptr<const T> GetPayload() const { return m_pPayload; }

  void Publish() override {
    std::lock_guard<CCriticalSection> guard(GetTypeLock());
    PublishLocked();
  }

  void PublishSynchronous() override {
    std::lock_guard<CCriticalSection> guard(GetTypeLock());
    if (IsPublishingSuspended()) {
      delete this;
      return;
    }
    std::shared_ptr<const CMessageBase> owned = Own();
    GetSubscriberList<T>()->DeliverToAll(*owned);
  }

  // Calls exactly the handler slot of T: the slot is picked by its type, so no payload that
  // converts to another catalogue type can end up in that type's handler.
  void DeliverTo(CMessageInterface& handler) const override {
    using Slot = void (CMessageInterface::*)(std::shared_ptr<const T>);
    (handler.*static_cast<Slot>(&CMessageInterface::ProcessMessage))(m_pPayload);
  }

  // Re-entrant on one thread: a handler may publish or subscribe T on the publishing thread.
  static CCriticalSection& GetTypeLock() {
    static CCriticalSection* lock = new CCriticalSection;  // never destroyed: threads may outlive exit
    return *lock;
  }

  static bool IsPublishingSuspended() { return s_bPublishingSuspended.load(std::memory_order_acquire); }
  static void SetPublishingSuspended(bool suspended) {
    s_bPublishingSuspended.store(suspended, std::memory_order_release);
  }

 protected:
  // The asynchronous publication proper; the caller holds the type's lock.
  void PublishLocked() {
    if (IsPublishingSuspended()) {
      delete this;
      return;
    }
    GetSubscriberList<T>()->QueueToAll(Own());
    // The bus's own reference goes here: with no subscriber, or when every subscriber dropped
    // its reference, the message and its payload reference are freed before Publish returns.
  }

 private:
  const std::shared_ptr<const T> m_pPayload;
  static inline std::atomic<bool> s_bPublishingSuspended{false};
};

// A message that holds its payload itself: the message, the payload and the bus's shared count
// lie in one pooled block. The payload pointers it hands out share the message's count, so a
// handler that keeps the payload keeps the block until it lets go.
template <class T>
class CInlineMessage final : public CMessage<T> {
 public:
  template <class... Args>
  explicit CInlineMessage(Args&&... args) : CMessage<T>(nullptr), m_payload(std::forward<Args>(args)...) {}

  std::shared_ptr<const T> GetPayload() const override { return std::shared_ptr<const T>(m_owner.lock(), &m_payload); }

  void DeliverTo(CMessageInterface& handler) const override {
    using Slot = void (CMessageInterface::*)(std::shared_ptr<const T>);
    (handler.*static_cast<Slot>(&CMessageInterface::ProcessMessage))(GetPayload());
  }

 protected:
  void OnOwned(const std::shared_ptr<const CMessageBase>& owner) override { m_owner = owner; }

 private:
  std::weak_ptr<const CMessageBase> m_owner;
  const T m_payload;
};

// Publishes a new T made from args, in one block with its message where the two fit a pooled
// block, else as a pooled payload with its message.
template <class T, class... Args>
void PublishNew(Args&&... args) {
  if constexpr (sizeof(CInlineMessage<T>) + CMessageBase::kOwnershipRoom <= kLargestPooledBlock) {
    (new CInlineMessage<T>(std::forward<Args>(args)...))->Publish();
  } else {
    (new CMessage<T>(MakePooled<T>(std::forward<Args>(args)...)))->Publish();
  }
}
