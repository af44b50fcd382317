#pragma once
// Collects the payloads of one message type published while it exists, on whichever thread
// publishes them, in publication order: the shared payloads themselves, so a derived payload
// keeps its type. A test reads them at once or waits (real time) for what a thread of the system
// sends. Every test that records one message type uses this recorder.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "host/testing/Eventually.h"

template <typename T>
class CPublishedMessages : public CMessageTrigger {
 public:
  CPublishedMessages() { SubscribeToMessage<T>(this); }
  ~CPublishedMessages() override { UnsubscribeFromMessage<T>(this); }
  CPublishedMessages(const CPublishedMessages&) = delete;
  CPublishedMessages& operator=(const CPublishedMessages&) = delete;

  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const T> payload) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecPayloads.push_back(std::move(payload));
    m_changed.notify_all();
  }

  // The n-th payload (from 1), waiting up to the time-out for it; null when it did not come.
  std::shared_ptr<const T> WaitFor(
      size_t n, std::chrono::milliseconds timeout = std::chrono::milliseconds(host::testing::kHangGuardMs)) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, timeout, [&] { return m_vecPayloads.size() >= n; });
    return m_vecPayloads.size() >= n ? m_vecPayloads[n - 1] : nullptr;
  }
  size_t Count() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecPayloads.size();
  }
  // Every payload taken so far (a copy of the list, which may grow meanwhile).
  std::vector<std::shared_ptr<const T>> All() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecPayloads;
  }
  // Copies of every payload taken so far.
  std::vector<T> Messages() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<T> messages;
    for (const std::shared_ptr<const T>& payload : m_vecPayloads) messages.push_back(*payload);
    return messages;
  }
  // The newest payload; null when none came.
  std::shared_ptr<const T> Last() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecPayloads.empty() ? nullptr : m_vecPayloads.back();
  }
  // What f makes of each payload taken so far, in publication order.
  template <class F>
  auto Collect(F f) const {
    std::vector<decltype(f(std::declval<const T&>()))> result;
    for (const std::shared_ptr<const T>& payload : All()) result.push_back(f(*payload));
    return result;
  }
  // Lets go of every payload taken so far.
  void Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecPayloads.clear();
  }

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::shared_ptr<const T>> m_vecPayloads;
};

// The events of the simple messages taken so far, each as its number.
template <class E, class P>
std::vector<int> EventNumbers(const CPublishedMessages<CSimpleMessage<E, P>>& messages) {
  return messages.Collect([](const CSimpleMessage<E, P>& m) { return static_cast<int>(m.GetEvent()); });
}

// The (event, parameter) pairs of the simple messages taken so far, the event as its number.
template <class E, class P>
std::vector<std::pair<unsigned int, P>> EventsAndParams(const CPublishedMessages<CSimpleMessage<E, P>>& messages) {
  return messages.Collect([](const CSimpleMessage<E, P>& m) {
    return std::pair<unsigned int, P>(static_cast<unsigned int>(m.GetEvent()), m.GetParam());
  });
}
