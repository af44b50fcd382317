#pragma once
// A wait-set item over a given handle that calls a function when the handle is signalled.

#include <functional>
#include <utility>

#include "SharedLib/threads/EventObject.h"

class CCallbackEvent : public CEventObject {
 public:
  using Callback = std::function<void(CCallbackEvent&)>;

  // The handle is not owned.
  CCallbackEvent(HANDLE handle, Callback callback) : m_hHandle(handle), m_callback(std::move(callback)) {}

  HANDLE GetHandle() const override { return m_hHandle; }
  void OnSignalled() override {
    if (m_callback) m_callback(*this);
  }

 private:
  HANDLE m_hHandle;
  Callback m_callback;
};
