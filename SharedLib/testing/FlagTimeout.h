#pragma once
// A time-out registration that fires at once and only sets a flag: a test publishes it to see
// that the timeout thread takes registrations (the flag must outlive the registration).

#include <atomic>
#include <memory>

#include "SharedLib/toolkit/RegisterTimeoutMessage.h"

class CFlagTimeout final : public CRegisterTimeoutMessage {
 public:
  explicit CFlagTimeout(std::atomic<bool>* fired) : m_pFired(fired) {}
  DWORD GetInterval() const override { return 0; }
  void OnTimeout() const override { m_pFired->store(true); }

  // Publishes a registration that sets the flag when it fires.
  static void Publish(std::atomic<bool>* fired) { PublishRegisterTimeout(std::make_shared<const CFlagTimeout>(fired)); }

 private:
  std::atomic<bool>* m_pFired;
};
