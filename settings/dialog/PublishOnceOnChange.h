#pragma once
// The change listener of entries that announce an applied change on the bus: when an entry tells
// it that it wrote a changed value, it publishes its message (a simple message of an event and
// its parameter, for example a configuration change) once for that notification. UI thread.

#include <memory>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/ui/entries/Entry.h"

namespace UI {

// TMessage is a CSimpleMessage<Event, Param>.
template <class TMessage>
class CPublishOnceOnChange : public CSomethingChanged {
 public:
  using EventType = decltype(TMessage::m_Event);
  using ParamType = decltype(TMessage::m_Param);

  CPublishOnceOnChange(EventType event, ParamType parameter) : m_event(event), m_parameter(parameter) {}

  void Changed() override { (new CMessage<TMessage>(MakePooled<TMessage>(TMessage{m_event, m_parameter})))->Publish(); }

 private:
  EventType m_event;
  ParamType m_parameter;
};

}  // namespace UI
