#pragma once
// The reader of the latest-message store (ShellLib/LatestMessageStore.h): for a message type T,
// the newest message the store kept and the program tick at which it arrived, read without
// subscribing.
//
//   std::shared_ptr<const CGPSInfo> info = KeepLatestMessage::GetLatest<CGPSInfo>(5000).Get();
//
// The record of each type is process-wide and is read and written under T's bus lock, the lock
// every publication of T holds, so nobody sees a half-assigned record. Messages are immutable once
// published: a reader keeps and uses its shared copy without any lock. Reading before the store
// exists, or after it went, finds nothing new.

#include <memory>
#include <mutex>

#include "SharedLib/bus/Message.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/time/VirtualTick.h"
#include "host/win/WinTypes.h"

namespace SubscribeMessage {

// The newest message of one type and its arrival tick (program milliseconds).
template <class T>
struct CLatestRecord {
  std::shared_ptr<const T> m_pMessage;
  DWORD m_dwTick = 0;
};

// One link of the store's type list (GetLatest<T1, GetLatest<T2, ... TL::TypelistEnd>>) and, for
// a single type, the reader of its record: constructed with a maximum age in milliseconds, 0 for
// any age.
template <class T, class Next = TL::TypelistEnd>
class GetLatest {
 public:
  using Type = T;
  using Rest = Next;

  explicit GetLatest(DWORD maxAgeMs = 0) : m_dwMaxAgeMs(maxAgeMs) {}

  std::shared_ptr<const T> Get() const { return Get(m_dwMaxAgeMs); }

  // The newest T, or null when none is kept or when maxAgeMs is not 0 and the message is that
  // old or older. The age is the unsigned tick difference, so a wrap of the tick in between
  // still gives the true (small) age.
  static std::shared_ptr<const T> Get(DWORD maxAgeMs) {
    std::lock_guard<CCriticalSection> guard(GetLock());
    const CLatestRecord<T>& record = GetRecord();
    if (maxAgeMs != 0 && GetCurrentTickCount() - record.m_dwTick >= maxAgeMs) return nullptr;
    return record.m_pMessage;
  }

  // T's bus lock, for a reader that must hold it across several reads.
  static CCriticalSection& GetLock() { return CMessage<T>::GetTypeLock(); }

  // Made on first use and never destroyed: publishing threads may still store into it while the
  // process exits.
  static CLatestRecord<T>& GetRecord() {
    static CLatestRecord<T>* record = new CLatestRecord<T>;
    return *record;
  }

 private:
  DWORD m_dwMaxAgeMs;
};

// GetLatest<T1, GetLatest<T2, ... TL::TypelistEnd>> from a plain list of types.
template <class... T>
struct LatestList;
template <>
struct LatestList<> {
  using type = TL::TypelistEnd;
};
template <class First, class... Rest>
struct LatestList<First, Rest...> {
  using type = GetLatest<First, typename LatestList<Rest...>::type>;
};

}  // namespace SubscribeMessage

namespace KeepLatestMessage {

using SubscribeMessage::GetLatest;

}  // namespace KeepLatestMessage
