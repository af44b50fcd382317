#pragma once
// The message object of the bus: a shared payload wrapped for publication.

#include <cstddef>

class CMessageInterface;

class CMessageBase {
 public:
  virtual ~CMessageBase() = default;

  // Both take over the message object: the caller made it with new and never touches it again.
  virtual void Publish() = 0;
  virtual void PublishSynchronous() = 0;
  // Calls the handler's ProcessMessage for this message's type, on the calling thread.
  virtual void DeliverTo(CMessageInterface& handler) const = 0;

  // Every message object comes from the pool of its size (one pool for all CMessage<T>).
  static void* operator new(size_t size);
  static void operator delete(void* block);
};
