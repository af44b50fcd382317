#include "SharedLib/toolkit/RegisterTimeoutMessage.h"

#include "SharedLib/bus/Message.h"
#include "SharedLib/time/VirtualTick.h"

namespace {

std::atomic<DWORD> g_dwNextIdentifier{1};

}  // namespace

CRegisterTimeoutMessage::CRegisterTimeoutMessage()
    : m_dwIdentifier(g_dwNextIdentifier.fetch_add(1, std::memory_order_relaxed)) {}

void PublishRegisterTimeout(std::shared_ptr<const CRegisterTimeoutMessage> registration) {
  if (!registration) return;
  // The interval counts from now, however long the message takes to reach the timeout thread.
  registration->MarkPublished(GetCurrentTickCount());
  (new CMessage<CRegisterTimeoutMessage>(std::move(registration)))->Publish();
}
