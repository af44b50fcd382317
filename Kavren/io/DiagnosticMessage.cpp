/*
 * Builds a diagnostic message piece by piece and publishes a copy of it. The constructor writes
 * the header and the two leading bytes, and the append methods return the builder so that calls
 * can be chained.
 */
#include "Kavren/io/DiagnosticMessage.h"

#include <cstring>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"

namespace kavren {

CDiagnosticMessageBuilder::CDiagnosticMessageBuilder(EDiagnosticKind kind) {
  m_message.SetHeader(J1939::kDefaultPriority, CJ1939DiagnosticMessage::kPgn, J1939::kGlobalAddress,
                      J1939::kNullAddress);
  m_message.AppendByte(CJ1939DiagnosticMessage::kLeadingByte);
  m_message.AppendByte(kind);
}

CDiagnosticMessageBuilder& CDiagnosticMessageBuilder::AddFloat(float value) {
  uint32_t bits = 0;
  // Takes the float's bit pattern unchanged; the shifts below then fix the byte order whatever the
  // host's own.
  std::memcpy(&bits, &value, sizeof(bits));
  const uint8_t bytes[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                            static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
  // A dropped value leaves the length alone, so a smaller one may still fit later: at 1782 bytes a
  // float is dropped, but a 16-bit word makes 1784.
  if (m_message.GetLength() + sizeof(bytes) <= J1939::kMaxMessageLength) m_message.Append(bytes, sizeof(bytes));
  return *this;
}

CDiagnosticMessageBuilder& CDiagnosticMessageBuilder::AddUInt16(uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  if (m_message.GetLength() + sizeof(bytes) <= J1939::kMaxMessageLength) m_message.Append(bytes, sizeof(bytes));
  return *this;
}

void CDiagnosticMessageBuilder::Publish() const {
  (new CMessage<CJ1939DiagnosticMessage>(MakePooled<CJ1939DiagnosticMessage>(m_message)))->PublishSynchronous();
}

}  // namespace kavren
