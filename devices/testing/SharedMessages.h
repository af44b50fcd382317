#pragma once
// Keeps every message of one type published while it exists, as the shared payloads themselves
// (so a derived payload keeps its type), on the publisher's thread, in publication order.

#include <memory>
#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"

template <class T>
class CSharedMessages : public CMessageTrigger {
 public:
  CSharedMessages() { SubscribeToMessage<T>(this); }
  ~CSharedMessages() override { UnsubscribeFromMessage<T>(this); }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const T> payload) override { m_vecMessages.push_back(payload); }
  std::vector<std::shared_ptr<const T>> m_vecMessages;
};
