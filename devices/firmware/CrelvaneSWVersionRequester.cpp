#include "devices/firmware/CrelvaneSWVersionRequester.h"

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/j1939/J1939Stack.h"

CCrelvaneSWVersionRequester::CCrelvaneSWVersionRequester(CJ1939_Stack* const* stackSlot)
    : m_ppStack(stackSlot), m_timer(GetCurrentTickCount(), kIntervalMs) {
  SubscribeToMessage<CIOManagerHeartbeat>(this);
}

CCrelvaneSWVersionRequester::~CCrelvaneSWVersionRequester() { UnsubscribeFromMessage<CIOManagerHeartbeat>(this); }

void CCrelvaneSWVersionRequester::ProcessMessage(std::shared_ptr<const CIOManagerHeartbeat>) {
  const DWORD now = GetCurrentTickCount();
  CJ1939_Stack* stack = *m_ppStack;
  if (stack == nullptr || !m_timer.HasExpired(now)) return;
  m_timer.Restart(now);
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceDebug}, "CCrelvaneSWVersionRequester: requesting");
  CJ1939Message message;
  stack->InitMessageHeader(message, Crelvane::kProprietaryPgn, J1939::kGlobalAddress);
  message.AppendByte(Crelvane::kVersionsRequest);
  stack->SendMessage(message);
}
