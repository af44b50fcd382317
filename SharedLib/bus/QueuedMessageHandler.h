#pragma once
// A receiver that keeps its messages in a queue and handles them on its own thread.
//
// The bus's QueueMessage appends the message and sets the queue event; the owning thread, woken
// by the event, takes one message at a time with ProcessNextMessage, which has the message call
// back this handler's ProcessMessage for the message's own type. Handlers run with no bus or
// queue lock held, so they may publish, subscribe, unsubscribe or queue freely.
//
// The queue event is signalled from the first message queued into an empty queue until a
// ProcessNextMessage or PurgeQueue leaves the queue empty; it does not count messages. The queue
// has no bound; its storage comes from the block pools, in blocks of 16 entries.
//
// Publishers and the owning thread do not share a lock: publishers append under a lock of their
// own (publishers of one type are already one at a time under the type's lock), the owner takes
// messages under another, which a purge also takes; no thread holds both. Each side counts on a
// cache line of its own (messages appended, messages taken or purged), and neither reads the
// other's count while the event is set and the queue is known not to be empty, so that a queue
// that holds messages costs no shared write per message beyond the entries themselves. The owner
// resets the event when it has emptied the queue and sets it again if a message was counted
// meanwhile; a publisher that finds the event reset sets it when the queue was empty before its
// message, and resets it again if the owner took that message before the set. A purge empties the entries it removes
// where they stand; the owner steps over them.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "SharedLib/bus/MessageInterface.h"
#include "SharedLib/bus/PoolAllocator.h"  // kept for the handlers that make pooled payloads through it
#include "host/kernel/Event.h"
#include "host/kernel/Sync.h"

class CQueuedMessageHandler : public CMessageInterface {
 public:
  CQueuedMessageHandler();
  // Messages still queued are released, not processed.
  ~CQueuedMessageHandler() override;
  CQueuedMessageHandler(const CQueuedMessageHandler&) = delete;
  CQueuedMessageHandler& operator=(const CQueuedMessageHandler&) = delete;

  void QueueMessage(std::shared_ptr<const CMessageBase> message) override;
  void PurgeQueue(CMessageVisitor& visitor) override;

  // Processes the oldest queued message on the calling thread; false when the queue was empty.
  bool ProcessNextMessage();

  // The manual-reset queue event, for the owner's wait. Only this class sets or resets it.
  HANDLE GetQueueEvent() const { return m_hQueueEvent; }

  size_t GetQueueLength() const;

 protected:
  // Appends the message and sets the event (the windowed form posts after this).
  void Enqueue(std::shared_ptr<const CMessageBase> message);

 private:
  struct CChunk;

  // Both under m_takeLock.
  std::shared_ptr<const CMessageBase> TakeOldest();
  void ResetEventIfEmpty();

  // Read by both sides, written once.
  HANDLE m_hQueueEvent;
  std::shared_ptr<host::CEvent> m_pQueueEvent;  // the object behind the handle, held for speed
  // Each side's fields lie on cache lines of their own, so that the publishers' writes do not
  // evict the owner's lock and the owner's writes do not evict theirs, nor the fields of a
  // derived class that its owner reads for every message.
  static constexpr size_t kCacheLine = 64;
  [[maybe_unused]] char m_acPublishersApart[kCacheLine];
  // The publishers' side: the newest chunk, appended to under m_appendLock, and the messages
  // ever appended, written under it after each append.
  std::mutex m_appendLock;
  CChunk* m_pTail;
  std::atomic<uint64_t> m_ullAppended{0};
  [[maybe_unused]] char m_acOwnerApart[kCacheLine];
  // The owner's side: the oldest chunk and the next entry to take, under m_takeLock, which
  // purges take too. Re-entrant, as a visitor may look at this queue again.
  CCriticalSection m_takeLock;
  CChunk* m_pHead;
  uint32_t m_uHeadIndex = 0;
  uint32_t m_uHeadWrittenSeen = 0;  // the head chunk's entries known to be filled
  // Messages ever taken or purged, written under m_takeLock; and the last count of appended
  // messages the owner read, which only grows, so a queue it shows not empty is not empty. A
  // publisher counts its message just after appending it, so the owner may take it first and
  // see more taken than appended for a moment.
  std::atomic<uint64_t> m_ullTaken{0};
  uint64_t m_ullAppendedSeen = 0;
  [[maybe_unused]] char m_acDerivedApart[kCacheLine];  // from what a derived class keeps after it
};
