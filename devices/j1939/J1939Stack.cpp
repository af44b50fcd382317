#include "devices/j1939/J1939Stack.h"

#include <algorithm>
#include <cstring>

#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/units/Utilities.h"

namespace {
const TraceHandle& DebugTrace() {
  static const TraceHandle handle{GetDefaultTraceCategory(), eTraceDebug};
  return handle;
}
}  // namespace

CCANFrame BuildTransportDataFrame(uint32_t id, const CJ1939Message& message, uint32_t packet) {
  CCANFrame frame;
  frame.id = id;
  frame.time = GetCurrentTickCount();
  frame.length = 8;
  frame.data[0] = static_cast<uint8_t>(packet);
  std::memset(frame.data + 1, 0xFF, 7);
  const uint32_t offset = (packet - 1) * 7;
  if (offset < message.GetLength()) {
    const uint32_t count = std::min<uint32_t>(7, message.GetLength() - offset);
    std::memcpy(frame.data + 1, message.GetData() + offset, count);
  }
  return frame;
}

namespace {
// Every live stack, in construction order; only the I/O manager thread touches the list.
std::vector<CJ1939_Stack*>& LiveStacks() {
  static std::vector<CJ1939_Stack*> stacks;
  return stacks;
}
}  // namespace

CJ1939_Stack::CJ1939_Stack(std::shared_ptr<CCANFrameRouter> router) : m_pRouter(std::move(router)) {
  if (m_pRouter) m_pRouter->AddClient(this);
  AddJ1939HeartbeatClient(this);
  LiveStacks().push_back(this);
}

void CJ1939_Stack::ProcessDeviceCommandForEveryStack(unsigned value) {
  // A copy: a stack may not go while the command runs, but the list is not held across calls.
  const std::vector<CJ1939_Stack*> stacks = LiveStacks();
  for (CJ1939_Stack* stack : stacks) stack->ProcessDeviceCommand(value);
}

CJ1939_Stack::~CJ1939_Stack() {
  auto& stacks = LiveStacks();
  stacks.erase(std::remove(stacks.begin(), stacks.end(), this), stacks.end());
  RemoveJ1939HeartbeatClient(this);
  if (m_pRouter) m_pRouter->RemoveClient(this);
}

void CJ1939_Stack::InitMessageHeader(CJ1939Message& message, uint32_t pgn, uint8_t destination) const {
  message.SetHeader(J1939::kDefaultPriority, pgn, destination, GetOwnAddress());
}

uint32_t CJ1939_Stack::BuildIdentifier(uint32_t pgn, uint8_t destination) const {
  return J1939::MakeIdentifier(J1939::kDefaultPriority, pgn, destination, GetOwnAddress());
}

bool CJ1939_Stack::TransmitFrame(const CCANFrame& frame) {
  if (m_bTransmitSuppressed || !m_pRouter) {
    WriteTraceIfEnabled(DebugTrace(), "J1939Stack: Failed to send message %08x: %s", frame.id,
                        FormatHexBytes(frame.data, std::min<uint8_t>(frame.length, 8)).c_str());
    return false;
  }
  unsigned sent = 0;
  return m_pRouter->Send(&frame, 1, &sent) && sent == 1;
}

bool CJ1939_Stack::SendFrame(uint32_t id, const uint8_t* data, uint8_t length) {
  CCANFrame frame;
  frame.id = id;
  frame.time = GetCurrentTickCount();
  frame.length = length;
  std::memcpy(frame.data, data, length);
  return TransmitFrame(frame);
}

bool CJ1939_Stack::CanSend() const { return GetOwnAddress() != J1939::kNullAddress && !m_bTransmitSuppressed; }

bool CJ1939_Stack::SendMessage(const CJ1939Message& message) {
  if (message.GetLength() <= 8) {
    if (!CanSend() || !m_pRouter) {
      WriteTraceIfEnabled(DebugTrace(), "%02x-->%02x: Failed to send CJ1939Message %04x: %s", message.GetSource(),
                          message.GetDestination(), message.GetPGN(),
                          FormatHexBytes(message.GetData(), message.GetLength()).c_str());
      return false;
    }
    CCANFrame frame;
    frame.id = BuildIdentifier(message.GetPGN(), message.GetDestination());
    frame.time = GetCurrentTickCount();
    frame.length = static_cast<uint8_t>(message.GetLength());
    std::memcpy(frame.data, message.GetData(), message.GetLength());
    unsigned sent = 0;
    return m_pRouter->Send(&frame, 1, &sent) && sent == 1;
  }
  if (message.IsGlobal()) return SendBroadcast(message);
  return false;
}

bool CJ1939_Stack::SendBroadcast(const CJ1939Message& message) {
  if (!message.IsGlobal() || !CanSend() || m_broadcast.active) return false;
  const uint32_t size = message.GetLength();
  const uint32_t packets = J1939::PacketCountFor(size);
  uint8_t data[8] = {J1939::kTpBroadcastAnnounce, static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                     static_cast<uint8_t>(packets), 0xFF};
  J1939::WritePgn(data + 5, message.GetPGN());
  if (!SendFrame(BuildIdentifier(J1939::kPgnTransportConnection, J1939::kGlobalAddress), data, 8)) return false;
  m_broadcast.active = true;
  m_broadcast.message = message;
  m_broadcast.packetCount = packets;
  m_broadcast.nextPacket = 1;
  m_broadcast.lastTick = GetCurrentTickCount();
  return true;
}

void CJ1939_Stack::ContinueBroadcast() {
  if (!m_broadcast.active) return;
  const DWORD now = GetCurrentTickCount();
  if (now - m_broadcast.lastTick < J1939::kBroadcastPacketSpacing) return;
  const CCANFrame frame = BuildTransportDataFrame(BuildIdentifier(J1939::kPgnTransportData, J1939::kGlobalAddress),
                                                  m_broadcast.message, m_broadcast.nextPacket);
  // A broadcast that cannot go on is dropped: the receivers time out, as the protocol has it.
  if (!CanSend() || !TransmitFrame(frame) || ++m_broadcast.nextPacket > m_broadcast.packetCount) {
    m_broadcast.active = false;
    m_broadcast.message.Clear();
    return;
  }
  // The next gap counts from the end of this send: a send that took time does not shorten it.
  m_broadcast.lastTick = GetCurrentTickCount();
}

void CJ1939_Stack::ProcessDeviceCommand(unsigned value) {
  if (value == eJ1939Mute) {
    m_bMuted = true;
    WriteTraceIfEnabled(DebugTrace(), "CJ1939_Stack: Muted");
  } else if (value == eJ1939UnMute) {
    m_bMuted = false;
    WriteTraceIfEnabled(DebugTrace(), "CJ1939_Stack: UnMuted");
  }
}

void CJ1939_Stack::OnHeartbeat() {
  OnPeriodic();
  ContinueBroadcast();
}
