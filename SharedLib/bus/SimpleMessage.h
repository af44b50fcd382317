#pragma once
// Payload templates of the bus. Each instance is a message type of its own, with its own
// subscriber list, lock and handler.

// An event value followed by a parameter.
template <class E, class V>
struct CSimpleMessage {
  E m_Event;
  V m_Param;

  const E& GetEvent() const { return m_Event; }
  const V& GetParam() const { return m_Param; }
};

// One value; the empty tag class only makes two payloads of the same value type two distinct
// message types.
template <class Tag, class V>
struct CTypeTaggedMessage {
  using TagType = Tag;
  V m_Value;

  const V& GetValue() const { return m_Value; }
};
