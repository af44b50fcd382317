#include "SharedLib/bus/QueuedMessageHandler.h"

#include <mutex>

#include "SharedLib/bus/MessageBase.h"
#include "SharedLib/bus/MessageVisitor.h"

CQueuedMessageHandler::CQueuedMessageHandler()
    : m_hQueueEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr)), m_pQueueEvent(host::LookupEvent(m_hQueueEvent)) {}

CQueuedMessageHandler::~CQueuedMessageHandler() {
  if (m_hQueueEvent) CloseHandle(m_hQueueEvent);
}

void CQueuedMessageHandler::SetEventLocked(bool signalled) {
  if (signalled == m_bEventSignalled || !m_pQueueEvent) return;
  m_bEventSignalled = signalled;
  if (signalled) {
    host::SetEventObject(*m_pQueueEvent);
  } else {
    host::ResetEventObject(*m_pQueueEvent);
  }
}

void CQueuedMessageHandler::Enqueue(std::shared_ptr<const CMessageBase> message) {
  std::lock_guard<CCriticalSection> guard(m_lock);
  m_queue.push_back(std::move(message));
  SetEventLocked(true);
}

void CQueuedMessageHandler::QueueMessage(std::shared_ptr<const CMessageBase> message) { Enqueue(std::move(message)); }

bool CQueuedMessageHandler::ProcessNextMessage() {
  std::shared_ptr<const CMessageBase> message;
  {
    std::lock_guard<CCriticalSection> guard(m_lock);
    if (!m_queue.empty()) {
      message = std::move(m_queue.front());
      m_queue.pop_front();
    }
    if (m_queue.empty()) SetEventLocked(false);
  }
  if (!message) return false;
  message->DeliverTo(*this);
  return true;
}

void CQueuedMessageHandler::PurgeQueue(CMessageVisitor& visitor) {
  std::lock_guard<CCriticalSection> guard(m_lock);
  for (auto it = m_queue.begin(); it != m_queue.end();) {
    if (visitor.Keep(*it)) {
      ++it;
    } else {
      it = m_queue.erase(it);
    }
  }
  if (m_queue.empty()) SetEventLocked(false);
}

size_t CQueuedMessageHandler::GetQueueLength() const {
  std::lock_guard<CCriticalSection> guard(m_lock);
  return m_queue.size();
}
