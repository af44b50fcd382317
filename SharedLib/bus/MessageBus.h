#pragma once
// Subscription to the message types of the catalogue.
//
// The bus holds raw handler pointers: a handler subscribes its types (threaded modules on their
// own thread as they start), receives, unsubscribes the same types when it stops, and only then
// is destroyed.

#include <mutex>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageDeleter.h"
#include "SharedLib/bus/SubscriberList.h"

// Adds the handler at the end of T's list; a handler already listed stays listed once.
template <class T>
void SubscribeToMessage(CMessageInterface* handler) {
  std::lock_guard<CCriticalSection> guard(CMessage<T>::GetTypeLock());
  GetSubscriberList<T>()->Add(handler);
}

// Removes the handler from T's list and purges every queued message of type T from its queue,
// whether or not it was listed. Once this returns, no message of type T is queued to the handler
// any more and none is left in its queue.
template <class T>
void UnsubscribeFromMessage(CMessageInterface* handler) {
  std::lock_guard<CCriticalSection> guard(CMessage<T>::GetTypeLock());
  GetSubscriberList<T>()->Remove(handler);
  CMessageDeleter<T> deleter;
  handler->PurgeQueue(deleter);
}

// For a standing subscriber that does not count as a consumer (a latest-value cache): called
// once right after it subscribes.
template <class T>
void IncrementSubscriberBaseline() {
  GetSubscriberList<T>()->IncrementBaseline();
}

// Undoes IncrementSubscriberBaseline when the standing subscriber unsubscribes for good.
template <class T>
void DecrementSubscriberBaseline() {
  GetSubscriberList<T>()->DecrementBaseline();
}

// True when T has more subscribers than its baseline count; producers ask before building a
// message. Read without the type's lock, so the answer may be stale by the time it is used.
template <class T>
bool HasSubscribers() {
  CSubscriberList<T>* list = GetSubscriberList<T>();
  return list->GetSubscriberCount() > list->GetBaselineCount();
}
