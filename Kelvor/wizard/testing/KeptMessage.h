#pragma once
// Test support: puts a message into the latest-message store as if it had arrived at the tick
// (null empties the store's record). Header-only.

#include <memory>
#include <mutex>

#include "SharedLib/threads/LatestMessage.h"

namespace wizard::testing {

template <class T>
void KeepLatest(std::shared_ptr<const T> message, DWORD tick) {
  std::lock_guard<CCriticalSection> guard(KeepLatestMessage::GetLatest<T>::GetLock());
  auto& record = KeepLatestMessage::GetLatest<T>::GetRecord();
  record.m_pMessage = std::move(message);
  record.m_dwTick = tick;
}

}  // namespace wizard::testing
