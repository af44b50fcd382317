#include "devices/j1939/J1939Message.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "SharedLib/trace/Trace.h"

namespace J1939 {

uint32_t MakeIdentifier(uint8_t priority, uint32_t pgn, uint8_t destination, uint8_t source) {
  const uint32_t pf = (pgn >> 8) & 0xFF;
  const uint32_t ps = pf >= 240 ? (pgn & 0xFF) : destination;
  return (static_cast<uint32_t>(priority & 7) << 26) | ((pgn & 0x30000) << 8) | pf << 16 | ps << 8 | source;
}

J1939_NAME ReadName(const uint8_t* bytes) {
  J1939_NAME name = 0;
  for (int i = 7; i >= 0; --i) name = name << 8 | bytes[i];
  return name;
}

void WriteName(uint8_t* bytes, J1939_NAME name) {
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(name >> (8 * i));
}

J1939_NAME MakeName(const NameFields& f) {
  return static_cast<J1939_NAME>(f.identityNumber & 0x1FFFFF) | static_cast<J1939_NAME>(f.manufacturerCode & 0x7FF) << 21 |
         static_cast<J1939_NAME>(f.ecuInstance & 7) << 32 | static_cast<J1939_NAME>(f.functionInstance & 0x1F) << 35 |
         static_cast<J1939_NAME>(f.function) << 40 | static_cast<J1939_NAME>(f.vehicleSystem & 0x7F) << 49 |
         static_cast<J1939_NAME>(f.vehicleSystemInstance & 0xF) << 56 | static_cast<J1939_NAME>(f.industryGroup & 7) << 60 |
         static_cast<J1939_NAME>(f.arbitraryAddressCapable ? 1 : 0) << 63;
}

NameFields SplitName(J1939_NAME name) {
  NameFields f;
  f.identityNumber = static_cast<uint32_t>(name & 0x1FFFFF);
  f.manufacturerCode = static_cast<uint32_t>((name >> 21) & 0x7FF);
  f.ecuInstance = static_cast<uint8_t>((name >> 32) & 7);
  f.functionInstance = static_cast<uint8_t>((name >> 35) & 0x1F);
  f.function = static_cast<uint8_t>(name >> 40);
  f.vehicleSystem = static_cast<uint8_t>((name >> 49) & 0x7F);
  f.vehicleSystemInstance = static_cast<uint8_t>((name >> 56) & 0xF);
  f.industryGroup = static_cast<uint8_t>((name >> 60) & 7);
  f.arbitraryAddressCapable = (name >> 63) != 0;
  return f;
}

}  // namespace J1939

CJ1939Message CJ1939Message::FromFrame(const CCANFrame& frame) {
  CJ1939Message message;
  message.SetIdentifier(frame.id);
  message.m_dwTime = frame.time;
  message.Append(frame.data, std::min<uint32_t>(frame.length, 8));
  return message;
}

uint32_t CJ1939Message::GetIdentifier() const {
  return (m_header[0] | m_header[1] << 8 | m_header[2] << 16 | static_cast<uint32_t>(m_header[3]) << 24) & 0x1FFFFFFF;
}

void CJ1939Message::SetIdentifier(uint32_t id) {
  for (int i = 0; i < 4; ++i) m_header[i] = static_cast<uint8_t>(id >> (8 * i));
  m_header[3] &= 0x1F;
}

CJ1939Message::CJ1939Message(CJ1939Message&& other) noexcept
    : m_dwTime(other.m_dwTime), m_vecSpill(std::move(other.m_vecSpill)), m_dwLength(other.m_dwLength) {
  std::memcpy(m_header, other.m_header, sizeof m_header);
  std::memcpy(m_abInline, other.m_abInline, sizeof m_abInline);
  other.Clear();
}

CJ1939Message& CJ1939Message::operator=(CJ1939Message&& other) noexcept {
  if (this == &other) return *this;
  m_dwTime = other.m_dwTime;
  std::memcpy(m_header, other.m_header, sizeof m_header);
  std::memcpy(m_abInline, other.m_abInline, sizeof m_abInline);
  m_vecSpill = std::move(other.m_vecSpill);
  m_dwLength = other.m_dwLength;
  other.Clear();
  return *this;
}

uint8_t* CJ1939Message::Grow(uint32_t count) {
  const uint32_t length = m_dwLength + count;
  uint8_t* end = nullptr;
  if (m_vecSpill.empty() && length <= kInlineBytes) {
    end = m_abInline + m_dwLength;
  } else {
    if (m_vecSpill.empty()) m_vecSpill.assign(m_abInline, m_abInline + m_dwLength);
    m_vecSpill.resize(length);
    end = m_vecSpill.data() + m_dwLength;
  }
  m_dwLength = length;
  return end;
}

void CJ1939Message::AppendFill(uint8_t value, uint32_t count) {
  if (count > J1939::kMaxMessageLength - GetLength()) return;
  std::memset(Grow(count), value, count);
}

uint32_t CJ1939Message::Append(const uint8_t* bytes, uint32_t count) {
  const uint32_t room = J1939::kMaxMessageLength - GetLength();
  const uint32_t taken = std::min(room, count);
  if (taken > 0) std::memcpy(Grow(taken), bytes, taken);
  return taken;
}

void J1939::TraceNAMEClaimed(const char* handlerName, uint8_t address, J1939_NAME name) {
  const NameFields fields = SplitName(name);
  WriteTraceIfEnabled(
      TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
      "%s: NAME database update is claimed - addr=0x%x - selfConfig=0x%x - industryGroup=0x%x - "
      "vehicleSystemInst=0x%x - vehicleSystem=0x%x - function=0x%x - functionInst=0x%x - ecuInst=0x%x - "
      "manufacturerCode=0x%x - idNum=%d",
      handlerName, address, fields.arbitraryAddressCapable ? 1 : 0, fields.industryGroup, fields.vehicleSystemInstance,
      fields.vehicleSystem, fields.function, fields.functionInstance, fields.ecuInstance, fields.manufacturerCode,
      static_cast<int>(fields.identityNumber));
}
