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
  // Milliseconds of the program tick from registration (the timeout thread taking it) to the call.
  virtual DWORD GetInterval() const = 0;
  virtual void OnTimeout() const = 0;

  // From a process-wide counter; the first registration gets 1.
  DWORD GetIdentifier() const { return m_dwIdentifier; }
  // Withdraws the registration: it is dropped at its next due time without being called. A call
  // already under way when it is cancelled still finishes. Callable from any thread.
  void Cancel() const { m_bCancelled.store(true, std::memory_order_release); }
  bool IsCancelled() const { return m_bCancelled.load(std::memory_order_acquire); }

 private:
  const DWORD m_dwIdentifier;
  mutable std::atomic<bool> m_bCancelled{false};
};

// Publishes the registration to the timeout thread (asynchronously).
void PublishRegisterTimeout(std::shared_ptr<const CRegisterTimeoutMessage> registration);
