#include "Kelvor/office/ZOLKMessage.h"

#include <algorithm>
#include <cstring>

#include "Kelvor/office/OfficeLog.h"

namespace {
bool HasPayload(uint32_t kind) {
  return kind == kMacRequest || kind == kMacResponse || kind == kMacMessage || kind == kMacInfo;
}
}  // namespace

CZOLKMessage::CZOLKMessage() : m_record{} {
  m_record.m_descriptor = MacPacketDescriptor{};
  m_record.m_descriptor.m_version = 0;
}

CZOLKMessage::CZOLKMessage(const MacReceivedPacket& record) : m_record(record) {
  m_cursor = 0;
  MacPacketDescriptor& d = m_record.m_descriptor;
  if (!HasPayload(record.m_category)) {
    d.m_payloadLength = 0;
    d.m_pPayload = nullptr;
    return;
  }
  int length = d.m_payloadLength;
  if (length > kPayloadLimit) {
    OfficeLog(eTraceFatal, "Wireless message too large! Dropping %d bytes!", length - kPayloadLimit);
    length = kPayloadLimit;
  }
  if (length > 0 && d.m_pPayload != nullptr) std::memcpy(m_payload, d.m_pPayload, length);
  d.m_payloadLength = static_cast<uint16_t>(length);
  d.m_pPayload = m_payload;
}

CZOLKMessage::CZOLKMessage(const CZOLKMessage& other) : m_record(other.m_record), m_cursor(other.m_cursor) {
  std::memcpy(m_payload, other.m_payload, sizeof(m_payload));
  if (other.m_record.m_descriptor.m_pPayload == other.m_payload) m_record.m_descriptor.m_pPayload = m_payload;
}

CZOLKMessage& CZOLKMessage::operator=(const CZOLKMessage& other) {
  if (this == &other) return *this;
  m_record = other.m_record;
  m_cursor = other.m_cursor;
  std::memcpy(m_payload, other.m_payload, sizeof(m_payload));
  if (other.m_record.m_descriptor.m_pPayload == other.m_payload) m_record.m_descriptor.m_pPayload = m_payload;
  return *this;
}

bool CZOLKMessage::Fits(int count) {
  if (m_cursor + count <= kPayloadLimit) return true;
  OfficeLog(eTraceFatal, "Wireless message too large! Dropping %d byte!", count);
  return false;
}

void CZOLKMessage::AppendByte(uint8_t value) {
  if (Fits(1)) m_payload[m_cursor++] = value;
}

void CZOLKMessage::AppendUShort(uint16_t value) {
  if (!Fits(2)) return;
  m_payload[m_cursor++] = static_cast<uint8_t>(value >> 8);
  m_payload[m_cursor++] = static_cast<uint8_t>(value);
}

void CZOLKMessage::AppendULong(uint32_t value) {
  if (!Fits(4)) return;
  for (int shift = 24; shift >= 0; shift -= 8) m_payload[m_cursor++] = static_cast<uint8_t>(value >> shift);
}

void CZOLKMessage::AppendBytes(const void* data, int count) {
  if (count <= 0 || !Fits(count)) return;
  std::memcpy(m_payload + m_cursor, data, count);
  m_cursor = static_cast<uint16_t>(m_cursor + count);
}

void CZOLKMessage::AppendText(const std::string& text, size_t maxCharacters) {
  const std::string cut = text.substr(0, std::min(maxCharacters, text.find('\0')));
  AppendBytes(cut.c_str(), static_cast<int>(cut.size()) + 1);
}

uint8_t CZOLKMessage::ReadByte() {
  if (m_cursor + 1 > PayloadLength()) return 0;
  return m_payload[m_cursor++];
}

uint16_t CZOLKMessage::ReadUShort() {
  if (m_cursor + 2 > PayloadLength()) {
    m_cursor = PayloadLength();
    return 0;
  }
  const uint16_t value = static_cast<uint16_t>((m_payload[m_cursor] << 8) | m_payload[m_cursor + 1]);
  m_cursor = static_cast<uint16_t>(m_cursor + 2);
  return value;
}

uint32_t CZOLKMessage::ReadULong() {
  if (m_cursor + 4 > PayloadLength()) {
    m_cursor = PayloadLength();
    return 0;
  }
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | m_payload[m_cursor++];
  return value;
}

void CZOLKMessage::ReadString(char* buffer, int size) {
  if (size <= 0) return;
  int copied = 0;
  bool ended = false;
  while (copied < size && m_cursor < PayloadLength()) {
    const char c = static_cast<char>(m_payload[m_cursor++]);
    buffer[copied++] = c;
    if (c == '\0') {
      ended = true;
      break;
    }
  }
  if (ended) return;
  if (copied == size) {
    // Cut: the last byte becomes the NUL and the cursor steps over one more byte.
    buffer[size - 1] = '\0';
    ++m_cursor;
    return;
  }
  buffer[copied] = '\0';
}

std::string CZOLKMessage::ReadText() {
  char text[kPayloadLimit];
  ReadString(text, sizeof(text));
  return text;
}

void CZOLKMessage::Begin(uint32_t kind, uint32_t address, uint16_t port, uint16_t code, uint16_t notifyPeriod,
                         uint32_t retryIntervalMs) {
  m_record = MacReceivedPacket{};
  m_record.m_category = kind;
  MacPacketDescriptor& d = m_record.m_descriptor;
  d.m_reserved = 0;
  d.m_version = 1;
  d.m_port = port;
  d.m_address = address;
  d.m_code = code;
  if (kind == kMacRequest || kind == kMacMessage) {
    d.m_notifyPeriod = notifyPeriod;
    d.m_retryIntervalMs = retryIntervalMs;
  }
  m_cursor = 0;
  Finish();
}

void CZOLKMessage::BeginResponse(const MacReceivedPacket& request, uint16_t code) {
  m_record = request;
  m_record.m_category = kMacResponse;
  MacPacketDescriptor& d = m_record.m_descriptor;
  d.m_reserved = 0;
  d.m_version = 1;
  d.m_code = code;
  d.m_answeredType = request.m_type;
  d.m_answeredSequence = request.m_sequence;
  m_cursor = 0;
  Finish();
}

void CZOLKMessage::Finish() {
  m_record.m_descriptor.m_payloadLength = m_cursor;
  m_record.m_descriptor.m_pPayload = m_payload;
}

void CZOLKMessage::SetDeclaredLength(uint16_t length) {
  const uint16_t declared = std::min<uint16_t>(length, kPayloadLimit);
  if (declared > m_cursor) std::memset(m_payload + m_cursor, 0, declared - m_cursor);
  m_record.m_descriptor.m_payloadLength = declared;
  m_record.m_descriptor.m_pPayload = m_payload;
}

uint32_t CZOLKMessage::GetPeerAddress() const {
  return HasPayload(m_record.m_category) ? m_record.m_descriptor.m_address : 0;
}

uint16_t CZOLKMessage::GetPeerPort() const {
  return HasPayload(m_record.m_category) ? m_record.m_descriptor.m_port : 0;
}

void CZOLKMessage::SetPeer(uint32_t address, uint16_t port) {
  if (!HasPayload(m_record.m_category)) return;
  m_record.m_descriptor.m_address = address;
  m_record.m_descriptor.m_port = port;
}
