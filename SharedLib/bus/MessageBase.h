#pragma once
// The message object of the bus: a shared payload wrapped for publication.

#include <cstddef>
#include <memory>

class CMessageInterface;

class CMessageBase {
 public:
  virtual ~CMessageBase() = default;

  // Both take over the message object: the caller made it with new and never touches it again.
  virtual void Publish() = 0;
  virtual void PublishSynchronous() = 0;
  // Calls the handler's ProcessMessage for this message's type, on the calling thread.
  virtual void DeliverTo(CMessageInterface& handler) const = 0;

  // Every message object comes from the pool of its size (one pool for all CMessage<T>). The
  // block also has room, in front of the object, for the shared-ownership count that the bus
  // gives the message when it publishes it, so a published message costs one block.
  static void* operator new(size_t size);
  static void operator delete(void* block);
  // The room in front of every message object (a multiple of 16, so the object keeps the block's
  // alignment); a message object may take the pooled block's size less this.
  static constexpr size_t kOwnershipRoom = 32;

 protected:
  // The bus's shared pointer to this message, its count kept in the message's own block. Only
  // for a message made with new, once: the pointer then owns the message and frees its block.
  std::shared_ptr<const CMessageBase> Own();
  // Told the bus's pointer when Own makes it, for a message whose payload shares its count.
  virtual void OnOwned(const std::shared_ptr<const CMessageBase>&) {}
};
