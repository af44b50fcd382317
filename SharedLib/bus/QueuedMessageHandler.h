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
// has no bound; its storage comes from the block pools.

#include <deque>
#include <memory>

#include "SharedLib/bus/MessageInterface.h"
#include "SharedLib/bus/PoolAllocator.h"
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
  // Appends under the queue lock and sets the event (the windowed form posts after this).
  void Enqueue(std::shared_ptr<const CMessageBase> message);

 private:
  using Queue = std::deque<std::shared_ptr<const CMessageBase>, CPoolAllocator<std::shared_ptr<const CMessageBase>>>;

  void SetEventLocked(bool signalled);

  Queue m_queue;
  HANDLE m_hQueueEvent;
  std::shared_ptr<host::CEvent> m_pQueueEvent;  // the object behind the handle, held for speed
  bool m_bEventSignalled = false;               // the event's state, changed only under m_lock
  mutable CCriticalSection m_lock;              // guards the queue and the event's state changes
};
