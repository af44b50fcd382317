/*
 * Records when messages of one type were published and turns the held entries into text with ages
 * and a rate. Construction subscribes the counter, and each publication then pushes an entry
 * unless recording is suspended. Dump and Resize take the lock that a publication already holds,
 * so the ring needs none of its own.
 */
#pragma once
// The members of MessageCounter::CMessagePublishCounter (MessagePublishCounter.h includes this).

#include <mutex>
#include <string>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/time/VirtualTick.h"

class CMachinePosition;

namespace MessageCounter {

// The default text of one message: the machine position has one, other types none.
std::string DescribeDefault(const CMachinePosition& message);
// For a CMachinePosition both overloads match equally well, and the language then prefers the
// non-template one above.
template <class T>
std::string DescribeDefault(const T&) {
  return std::string();
}

// Appends printf-style text.
void AppendFormatted(std::string* text, const char* format, ...);

template <class T>
CMessagePublishCounter<T>::CMessagePublishCounter(std::string typeName, size_t capacity, CDescribe describe)
    : m_strTypeName(std::move(typeName)), m_pDescribe(describe), m_ring(capacity) {
  SubscribeToMessage<T>(this);
  IncrementSubscriberBaseline<T>();
  m_bSubscribed = true;
}

template <class T>
CMessagePublishCounter<T>::~CMessagePublishCounter() {
  if (m_bSubscribed) {
    UnsubscribeFromMessage<T>(this);
    DecrementSubscriberBaseline<T>();
  }
}

// Runs inside the publication of T, which holds T's lock.
template <class T>
void CMessagePublishCounter<T>::ProcessMessage(std::shared_ptr<const T> payload) {
  if (IsRecordingSuspended()) return;
  // The entry shares ownership of the payload, so the message stays alive until the ring drops the
  // entry.
  m_ring.Push(CMessageEntry{GetCurrentTickCount(), std::move(payload)});
}

template <class T>
std::string CMessagePublishCounter<T>::Dump() const {
  std::lock_guard<CCriticalSection> guard(CMessage<T>::GetTypeLock());
  std::string text;
  AppendFormatted(&text, "%s ------- \r\n", m_strTypeName.c_str());
  const DWORD reference = GetReferenceTick();
  int recent = 0;
  for (size_t i = 0; i < m_ring.GetCount(); ++i) {
    const CMessageEntry& entry = m_ring.At(i);
    // Unsigned, so an entry made 5 ms after the reference wraps to 4294967291: it prints as -5 and
    // is not counted as recent.
    const DWORD age = reference - entry.m_dwTick;
    const std::string description =
        entry.m_pMessage ? (m_pDescribe ? m_pDescribe(*entry.m_pMessage) : DescribeDefault(*entry.m_pMessage))
                         : std::string("(null pointer)");
    AppendFormatted(&text, "  %d : %s\r\n", static_cast<int>(age), description.c_str());
    // Entries less than 1000 ms old make up the rate, so the figure cannot exceed the ring's
    // capacity.
    if (age < 1000) ++recent;
  }
  AppendFormatted(&text, "  (~%d Hz)\r\n", recent);
  return text;
}

template <class T>
void CMessagePublishCounter<T>::Resize(size_t capacity) {
  std::lock_guard<CCriticalSection> guard(CMessage<T>::GetTypeLock());
  CRingBuffer<CMessageEntry> resized(capacity);
  // Oldest first, so shrinking a full ring from 100 to 30 keeps the newest 30.
  for (size_t i = 0; i < m_ring.GetCount(); ++i) resized.Push(m_ring.At(i));
  m_ring = std::move(resized);
}

}  // namespace MessageCounter
