#pragma once
// The purge visitor of one message type: keeps every queued message except those of type T.

#include <memory>

#include "SharedLib/bus/MessageBase.h"
#include "SharedLib/bus/MessageInterface.h"
#include "SharedLib/bus/MessageVisitor.h"

template <class T>
class CMessageDeleter : public CMessageVisitor, public CNullMessageInterface {
 public:
  bool Keep(std::shared_ptr<const CMessageBase> message) override {
    m_lKeep = 1;
    message->DeliverTo(static_cast<CNullMessageInterface&>(*this));
    return m_lKeep != 0;
  }

  void ProcessMessage(std::shared_ptr<const T>) override { m_lKeep = 0; }

 private:
  LONG m_lKeep = 1;
};
