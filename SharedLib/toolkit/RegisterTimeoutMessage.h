#pragma once
// A timeout registration: published on the bus (PublishRegisterTimeout), kept by the timeout
// thread until it falls due and then called there. The owner keeps a shared pointer to cancel it.
// OnTimeout runs on the timeout thread and only posts or publishes, so that the work happens on
// the owner's thread.

#include <atomic>
#include <memory>

#include "host/win/WinTypes.h"

class CRegisterTimeoutMessage {
 public:
  CRegisterTimeoutMessage();
  virtual ~CRegisterTimeoutMessage() = default;
  CRegisterTimeoutMessage(const CRegisterTimeoutMessage&) = delete;
  CRegisterTimeoutMessage& operator=(const CRegisterTimeoutMessage&) = delete;

  virtual bool IsOneShot() const { return true; }
  // Milliseconds of the program tick from registration (its publication) to the call.
  virtual DWORD GetInterval() const = 0;
  virtual void OnTimeout() const = 0;

  // From a process-wide counter; the first registration gets 1.
  DWORD GetIdentifier() const { return m_dwIdentifier; }
  // Withdraws the registration: it is dropped at its next due time without being called. A call
  // already under way when it is cancelled still finishes. Callable from any thread.
  void Cancel() const { m_bCancelled.store(true, std::memory_order_release); }
  bool IsCancelled() const { return m_bCancelled.load(std::memory_order_acquire); }

  // The program tick at which PublishRegisterTimeout sent it; false before that.
  bool GetPublishedTick(DWORD* tick) const {
    if (!m_bPublished.load(std::memory_order_acquire)) return false;
    *tick = m_dwPublishedTick.load(std::memory_order_relaxed);
    return true;
  }
  void MarkPublished(DWORD tick) const {
    m_dwPublishedTick.store(tick, std::memory_order_relaxed);
    m_bPublished.store(true, std::memory_order_release);
  }

 private:
  const DWORD m_dwIdentifier;
  mutable std::atomic<bool> m_bCancelled{false};
  mutable std::atomic<DWORD> m_dwPublishedTick{0};
  mutable std::atomic<bool> m_bPublished{false};
};

// Publishes the registration to the timeout thread (asynchronously).
void PublishRegisterTimeout(std::shared_ptr<const CRegisterTimeoutMessage> registration);
