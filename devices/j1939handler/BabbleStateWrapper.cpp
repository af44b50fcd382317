#include "devices/j1939handler/BabbleStateWrapper.h"

#include <algorithm>

#include "SharedLib/time/VirtualTick.h"
#include "devices/j1939handler/J1939DeviceHandler.h"

namespace {

int64_t Microseconds(DWORD tick) { return static_cast<int64_t>(tick) * 1000; }

}  // namespace

CBabbleStateWrapper::CBabbleStateWrapper(CJ1939DeviceHandler* handler, ST_State* machine)
    : m_messageSubscribers(kListJ1939Messages),
      m_timeSubscribers(kListTicks),
      m_pMachine(machine),
      m_pHandler(handler) {}

CBabbleStateWrapper::~CBabbleStateWrapper() {
  const int64_t now = Microseconds(GetCurrentTickCount());
  if (m_pMachine && m_pMachine->IsActive()) m_pMachine->Stop(now);
  if (IsActive()) ST_State::Stop(now);
}

void CBabbleStateWrapper::Start() {
  const int64_t now = Microseconds(GetCurrentTickCount());
  ST_State::Start(now, nullptr, this);
  if (!m_pMachine) return;
  const unsigned result = m_pMachine->Start(now, this, this);
  if (result != kEventNone) OnEvent(now, m_pMachine, result);
}

int32_t CBabbleStateWrapper::FeedMessage(const CJ1939Message& message) {
  m_uLastResult = 0;
  m_nFeedResult = eRunning;
  BB_J1939MessageRecord record{};
  record.kind = kListJ1939Messages;
  record.time = Microseconds(message.m_dwTime);
  record.priority = message.GetPriority();
  record.pgn = static_cast<int32_t>(message.GetPGN());
  record.source = message.GetSource();
  record.destination = message.GetDestination();
  record.data = message.GetData();
  record.length = message.GetLength();
  m_messageSubscribers.Dispatch(record);
  return m_nFeedResult;
}

int32_t CBabbleStateWrapper::FeedTime(DWORD tick) {
  m_uLastResult = 0;
  m_nFeedResult = eRunning;
  m_timeSubscribers.Dispatch(Microseconds(tick));
  return m_nFeedResult;
}

void CBabbleStateWrapper::OnEvent(int64_t, ST_State*, unsigned event) {
  m_uLastResult = event;
  m_nFeedResult = event == kEventDone ? eFinishedDone : eFinishedOtherwise;
}

void CBabbleStateWrapper::Subscribe(int kind, ST_Subscription* node) {
  if (kind == kListJ1939Messages) {
    m_messageSubscribers.Subscribe(kind, node);
  } else if (kind == kListTicks) {
    m_timeSubscribers.Subscribe(kind, node);
  }
}

int CBabbleStateWrapper::Control(ST_Record& record) {
  if (!m_pHandler) return -1;
  CJ1939_RemoteDeviceHandlerStack& stack = m_pHandler->GetStack();
  if (record.kind == kControlReadAddresses) {
    auto& addresses = static_cast<BB_AddressRecord&>(record);
    addresses.deviceAddress = stack.GetPeerAddress();
    addresses.ownAddress = stack.GetOwnAddress();
    return 0;
  }
  if (record.kind != kControlSendJ1939) return -1;
  const auto& send = static_cast<const BB_J1939MessageRecord&>(record);
  const uint32_t pgn = static_cast<uint32_t>(send.pgn) & 0x3FFFF;
  int destination = send.destination;
  if (destination < 0) destination = (pgn >> 8 & 0xFF) >= 240 ? J1939::kGlobalAddress : J1939::kNullAddress;
  // Whatever the machine names, only the device or everyone is addressed.
  const uint8_t to = destination == J1939::kGlobalAddress ? J1939::kGlobalAddress : stack.GetPeerAddress();
  CJ1939Message message;
  stack.InitMessageHeader(message, pgn, to);
  if (send.data) message.Append(send.data, std::min<uint32_t>(send.length, J1939::kMaxMessageLength));
  return stack.SendMessage(message) ? 0 : -1;
}
