#pragma once
// A threaded module that subscribes to a compile-time list of message types when its thread
// starts and unsubscribes from them, purging its queue of those types, when it stops or is
// destroyed:
//
//   class CPlaybackThread
//       : public CSubscribingObject<MaxRate<CSimpleMessage<EConfigurationChange, unsigned int>>, CThreadedModule>
//       {...};
//
// MaxRate<T, Next> links the list (ending in TL::TypelistEnd); it does no rate limiting.

#include <utility>

#include "SharedLib/bus/MessageBus.h"

namespace TL {
struct TypelistEnd {};
}  // namespace TL

template <class T, class Next = TL::TypelistEnd>
struct MaxRate {
  using Type = T;
  using Rest = Next;
};

namespace subscribing_detail {

template <class List>
struct ForEachType {
  static void Subscribe(CMessageInterface* handler) {
    SubscribeToMessage<typename List::Type>(handler);
    ForEachType<typename List::Rest>::Subscribe(handler);
  }
  static void Unsubscribe(CMessageInterface* handler) {
    UnsubscribeFromMessage<typename List::Type>(handler);
    ForEachType<typename List::Rest>::Unsubscribe(handler);
  }
};

template <>
struct ForEachType<TL::TypelistEnd> {
  static void Subscribe(CMessageInterface*) {}
  static void Unsubscribe(CMessageInterface*) {}
};

}  // namespace subscribing_detail

template <class List, class Base>
class CSubscribingObject : public Base {
 public:
  template <class... Args>
  explicit CSubscribingObject(Args&&... args) : Base(std::forward<Args>(args)...) {}

  ~CSubscribingObject() override {
    // The thread must be done before the subscriptions go, or it could subscribe again.
    this->EndThreadBeforeDestruction();
    subscribing_detail::ForEachType<List>::Unsubscribe(this);
  }

  void OnSubscribe() override {
    Base::OnSubscribe();
    subscribing_detail::ForEachType<List>::Subscribe(this);
  }

  void OnUnsubscribe() override {
    subscribing_detail::ForEachType<List>::Unsubscribe(this);
    Base::OnUnsubscribe();
  }
};
