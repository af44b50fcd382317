/*
 * Gives timeout registrations their identifiers and wraps them in bus messages.
 */
#include "SharedLib/toolkit/RegisterTimeoutMessage.h"

#include "SharedLib/bus/Message.h"

namespace {

std::atomic<DWORD> g_dwNextIdentifier{1};

}  // namespace

// Relaxed order is enough: the number publishes no other data between threads.
CRegisterTimeoutMessage::CRegisterTimeoutMessage()
    : m_dwIdentifier(g_dwNextIdentifier.fetch_add(1, std::memory_order_relaxed)) {}

void PublishRegisterTimeout(std::shared_ptr<const CRegisterTimeoutMessage> registration) {
  if (!registration) return;
  (new CMessage<CRegisterTimeoutMessage>(std::move(registration)))->Publish();
}
