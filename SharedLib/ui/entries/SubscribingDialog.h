#pragma once
// An entry dialog that receives bus messages on the UI thread: its window adapter is subscribed
// to every message type of the list while the dialog's window is being initialised, and
// unsubscribed (which purges what is still queued of those types) while the window is being
// destroyed, or at the latest when the dialog goes. Each message then arrives through the window's
// queue, one per posted kQueuedBusMessage, also while the dialog waits for an asynchronous entry.
//
//   class CTuneDialog : public UI::CSubscribingDialog<MaxRate<CResponse>, UI::CStandaloneDialog> {...};

#include "SharedLib/threads/SubscribingObject.h"

namespace UI {

template <class List, class Base>
class CSubscribingDialog : public Base {
 public:
  using Base::Base;
  ~CSubscribingDialog() override { Unsubscribe(); }

  void OnBeforeInit() override {
    Base::OnBeforeInit();
    if (m_bSubscribed) return;
    subscribing_detail::ForEachType<List>::Subscribe(this);
    m_bSubscribed = true;
  }
  void OnBeforeDestroy() override {
    Unsubscribe();
    Base::OnBeforeDestroy();
  }

  bool IsSubscribed() const { return m_bSubscribed; }

 private:
  void Unsubscribe() {
    if (!m_bSubscribed) return;
    m_bSubscribed = false;
    subscribing_detail::ForEachType<List>::Unsubscribe(this);
  }

  bool m_bSubscribed = false;
};

}  // namespace UI
