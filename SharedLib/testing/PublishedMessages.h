#pragma once
// Collects the payloads of one message type published while it exists, on whichever thread
// publishes them, so that a test can wait (real time) for what a thread of the system sends.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"

template <typename T>
class CPublishedMessages : public CMessageTrigger {
 public:
  CPublishedMessages() { SubscribeToMessage<T>(this); }
  ~CPublishedMessages() override { UnsubscribeFromMessage<T>(this); }

  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const T> payload) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecPayloads.push_back(std::move(payload));
    m_changed.notify_all();
  }

  // The n-th payload (from 1), waiting up to the time-out for it; null when it did not come.
  std::shared_ptr<const T> WaitFor(size_t n, std::chrono::seconds timeout = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, timeout, [&] { return m_vecPayloads.size() >= n; });
    return m_vecPayloads.size() >= n ? m_vecPayloads[n - 1] : nullptr;
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecPayloads.size();
  }
  // Lets go of every payload taken so far.
  void Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecPayloads.clear();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::shared_ptr<const T>> m_vecPayloads;
};
