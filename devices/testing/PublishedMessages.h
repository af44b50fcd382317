#pragma once
// Keeps a copy of every message of one type published while it exists, on the publisher's
// thread, in publication order.

#include <memory>
#include <mutex>
#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/QueuedMessageHandler.h"

template <class T>
class CPublishedMessages : public CQueuedMessageHandler {
 public:
  CPublishedMessages() { SubscribeToMessage<T>(this); }
  ~CPublishedMessages() override { UnsubscribeFromMessage<T>(this); }
  void QueueMessage(std::shared_ptr<const CMessageBase> message) override { message->DeliverTo(*this); }
  using CQueuedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const T> payload) override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_messages.push_back(*payload);
  }
  std::vector<T> Messages() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_messages;
  }

 private:
  mutable std::mutex m_lock;
  std::vector<T> m_messages;
};
