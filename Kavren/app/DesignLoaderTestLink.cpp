/*
 * Lets one thread ask for a design load and wait for its outcome as plain events. RequestLoad
 * publishes the request, and the answers come back as two subscribed message types, which the
 * ProcessMessage overloads turn into entries of m_events. Those handlers run while WaitForEvent
 * works through the message queue, so answers become events only while somebody is waiting.
 */
#include "Kavren/app/DesignLoaderTestLink.h"

#include "Kavren/messages/LoadDesignMessage.h"
#include "Kavren/messages/NavigationEngineMessage.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "host/kernel/Tick.h"
#include "host/kernel/Wait.h"

namespace kavren {

CDesignLoaderTestLink::CDesignLoaderTestLink() {
  SubscribeToMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(this);
  SubscribeToMessage<CNavigationEngineMessage>(this);
}

// Both subscriptions end here in the destructor's body, while m_events still exists.
CDesignLoaderTestLink::~CDesignLoaderTestLink() {
  UnsubscribeFromMessage<CNavigationEngineMessage>(this);
  UnsubscribeFromMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(this);
}

int CDesignLoaderTestLink::GetFileType(const std::string&, const std::string& path) {
  return UpperExtension(path) == ".JXD" ? CMemoryTester::kDesignFileType : 0;
}

void CDesignLoaderTestLink::RequestLoad(const std::string& path, int fileKind) {
  (new CMessage<CLoadDesignMessage>(
       std::make_shared<const CLoadDesignMessage>(path, CLoadDesignMessage::eWithoutHandshake, fileKind)))
      ->Publish();
}

bool CDesignLoaderTestLink::WaitForEvent(DWORD timeoutMs, SMemoryTestEvent* event) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    // Stops at the first event; a message that produces none, such as another configuration
    // change, is simply used up.
    while (m_events.empty() && ProcessNextMessage()) {
    }
    if (!m_events.empty()) {
      *event = m_events.front();
      m_events.pop_front();
      return true;
    }
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    const DWORD waited = ::GetTickCount() - start;
    // The first test keeps timeoutMs - waited from going below zero. A signalled queue only means
    // another look, with the time left shrinking each round.
    if (waited >= timeoutMs || WaitForSingleObject(GetQueueEvent(), timeoutMs - waited) != WAIT_OBJECT_0) return false;
  }
}

void CDesignLoaderTestLink::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> change) {
  if (static_cast<int>(change->GetEvent()) != kLoadFinishedChange) return;
  SMemoryTestEvent event;
  event.m_kind = SMemoryTestEvent::eLoadFinished;
  event.m_nLoadResult = static_cast<int>(change->GetParam());
  m_events.push_back(event);
}

void CDesignLoaderTestLink::ProcessMessage(std::shared_ptr<const CNavigationEngineMessage> message) {
  // The loader sends an engine only for a design it loaded whole; an unloaded message is the
  // empty design, which measures nothing.
  SMemoryTestEvent event;
  event.m_kind = SMemoryTestEvent::eNavigationEngine;
  event.m_bDesignValid = message->m_pEngine != nullptr && !message->m_bDesignUnloaded;
  // A mark rather than a real count: 1 for a valid design, 0 for none.
  event.m_nEntityCount = event.m_bDesignValid ? 1 : 0;
  m_events.push_back(event);
}

}  // namespace kavren
