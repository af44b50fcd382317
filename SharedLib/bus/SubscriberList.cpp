#include "SharedLib/bus/SubscriberList.h"

#include <algorithm>

#include "SharedLib/bus/MessageBase.h"
#include "SharedLib/bus/MessageInterface.h"

bool CSubscriberListBase::Add(CMessageInterface* handler) {
  if (Contains(handler)) return false;
  m_vecSubscribers.push_back(handler);
  m_lCount.store(static_cast<LONG>(m_vecSubscribers.size()), std::memory_order_release);
  return true;
}

bool CSubscriberListBase::Remove(CMessageInterface* handler) {
  auto it = std::find(m_vecSubscribers.begin(), m_vecSubscribers.end(), handler);
  if (it == m_vecSubscribers.end()) return false;
  m_vecSubscribers.erase(it);
  m_lCount.store(static_cast<LONG>(m_vecSubscribers.size()), std::memory_order_release);
  return true;
}

bool CSubscriberListBase::Contains(const CMessageInterface* handler) const {
  return std::find(m_vecSubscribers.begin(), m_vecSubscribers.end(), handler) != m_vecSubscribers.end();
}

void CSubscriberListBase::QueueToAll(const std::shared_ptr<const CMessageBase>& message) {
  for (size_t i = 0; i < m_vecSubscribers.size(); ++i) m_vecSubscribers[i]->QueueMessage(message);
}

void CSubscriberListBase::DeliverToAll(const CMessageBase& message) {
  for (size_t i = 0; i < m_vecSubscribers.size(); ++i) message.DeliverTo(*m_vecSubscribers[i]);
}
