#pragma once

#include <memory>

class CMessageBase;

// Visits queued messages during a purge: Keep answers whether a message stays in the queue.
class CMessageVisitor {
 public:
  virtual bool Keep(std::shared_ptr<const CMessageBase> message) = 0;

 protected:
  ~CMessageVisitor() = default;
};
