#pragma once
// Tests and benchmarks: puts a message into the latest-message store's record of its type as if
// it had just been published (arrival tick now), under the type's bus lock; null empties it.

#include <memory>
#include <mutex>

#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/VirtualTick.h"

template <class T>
void KeepAsLatest(std::shared_ptr<const T> message) {
  using Reader = SubscribeMessage::GetLatest<T>;
  std::lock_guard<CCriticalSection> guard(Reader::GetLock());
  Reader::GetRecord() = {std::move(message), GetCurrentTickCount()};
}
