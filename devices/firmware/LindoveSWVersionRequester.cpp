#include "devices/firmware/LindoveSWVersionRequester.h"

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/j1939/J1939Stack.h"

CLindoveSWVersionRequester::CLindoveSWVersionRequester(CJ1939_Stack* const* stackSlot) : m_ppStack(stackSlot) {
  SubscribeToMessage<CIOManagerHeartbeat>(this);
}

CLindoveSWVersionRequester::~CLindoveSWVersionRequester() { UnsubscribeFromMessage<CIOManagerHeartbeat>(this); }

void CLindoveSWVersionRequester::ProcessMessage(std::shared_ptr<const CIOManagerHeartbeat>) {
  const DWORD now = GetCurrentTickCount();
  CJ1939_Stack* stack = *m_ppStack;
  if (stack == nullptr || now - m_dwLastRequest <= kLeastGapMs) return;
  m_dwLastRequest = now;
  CCANFrame frame;
  frame.id = Lindove::kVersionsId;
  frame.time = now;
  frame.length = 1;
  frame.data[0] = Lindove::kVersionsRequest;
  stack->TransmitFrame(frame);
}
