#pragma once
// J1939 identifiers, NAMEs and messages. A message's four header bytes, read little-endian, are
// its 29-bit CAN identifier: source address, PDU specific, PDU format, then priority and the
// data-page bits. PGN = data pages << 16 | PF << 8 | (PS when PF >= 240, else 0).

#include <cstdint>
#include <vector>

#include "devices/can/CANFrame.h"

using J1939_NAME = uint64_t;

namespace J1939 {

constexpr uint8_t kNullAddress = 254;    // no address: not claimed, or not learned yet
constexpr uint8_t kGlobalAddress = 255;
constexpr uint32_t kMaxMessageLength = 1785;
constexpr uint8_t kDefaultPriority = 6;

constexpr uint32_t kPgnRequest = 0xEA00;
constexpr uint32_t kPgnAddressClaimed = 0xEE00;
constexpr uint32_t kPgnAcknowledgement = 0xE800;
constexpr uint32_t kPgnTransportConnection = 0xEC00;
constexpr uint32_t kPgnTransportData = 0xEB00;
constexpr uint32_t kPgnSoftwareIdentification = 0xFEDA;
constexpr uint32_t kPgnProprietaryB = 0xFFCA;
constexpr J1939_NAME kEmptyName = ~0ULL;

inline uint8_t SourceOf(uint32_t id) { return static_cast<uint8_t>(id); }
inline uint8_t PduSpecificOf(uint32_t id) { return static_cast<uint8_t>(id >> 8); }
inline uint8_t PduFormatOf(uint32_t id) { return static_cast<uint8_t>(id >> 16); }
inline uint8_t PriorityOf(uint32_t id) { return static_cast<uint8_t>((id >> 26) & 7); }
inline uint32_t PgnOf(uint32_t id) {
  const uint32_t pf = PduFormatOf(id);
  return ((id >> 8) & 0x30000) | pf << 8 | (pf >= 240 ? PduSpecificOf(id) : 0);
}
// 255 for a PDU2 (broadcast) identifier.
inline uint8_t DestinationOf(uint32_t id) { return PduFormatOf(id) >= 240 ? kGlobalAddress : PduSpecificOf(id); }
// Whether the frame is for everyone: PDU2, or PDU1 to 255.
inline bool IsGlobal(uint32_t id) { return DestinationOf(id) == kGlobalAddress; }

// The destination is ignored for a PDU2 PGN.
uint32_t MakeIdentifier(uint8_t priority, uint32_t pgn, uint8_t destination, uint8_t source);

// A 3-byte little-endian PGN as requests, acknowledgements and transport frames carry it.
inline uint32_t ReadPgn(const uint8_t* bytes) { return (bytes[0] | bytes[1] << 8 | bytes[2] << 16) & 0x3FFFF; }
inline void WritePgn(uint8_t* bytes, uint32_t pgn) {
  bytes[0] = static_cast<uint8_t>(pgn);
  bytes[1] = static_cast<uint8_t>(pgn >> 8);
  bytes[2] = static_cast<uint8_t>(pgn >> 16);
}

J1939_NAME ReadName(const uint8_t* bytes);
void WriteName(uint8_t* bytes, J1939_NAME name);
// Same device: all bits but 63 (arbitrary address capable) equal.
inline bool SameDevice(J1939_NAME a, J1939_NAME b) { return ((a ^ b) & 0x7FFFFFFFFFFFFFFFULL) == 0; }
inline bool IsEmptyName(J1939_NAME name) { return SameDevice(name, kEmptyName); }
inline uint32_t IdentityNumberOf(J1939_NAME name) { return static_cast<uint32_t>(name & 0x1FFFFF); }

// NAME fields, as the J1939 network-management layout has them.
struct NameFields {
  uint32_t identityNumber = 0;    // 21 bits
  uint32_t manufacturerCode = 0;  // 11 bits
  uint8_t ecuInstance = 0;        // 3 bits
  uint8_t functionInstance = 0;   // 5 bits
  uint8_t function = 0;
  uint8_t vehicleSystem = 0;      // 7 bits
  uint8_t vehicleSystemInstance = 0;  // 4 bits
  uint8_t industryGroup = 0;      // 3 bits
  bool arbitraryAddressCapable = false;
};
J1939_NAME MakeName(const NameFields& fields);
NameFields SplitName(J1939_NAME name);
// The info line a device handler writes when its device claims an address with a new NAME.
void TraceNAMEClaimed(const char* handlerName, uint8_t address, J1939_NAME name);

}  // namespace J1939

class CJ1939Message {
 public:
  CJ1939Message() = default;
  CJ1939Message(const CJ1939Message&) = default;
  CJ1939Message& operator=(const CJ1939Message&) = default;
  // The moved-from message is left empty.
  CJ1939Message(CJ1939Message&& other) noexcept;
  CJ1939Message& operator=(CJ1939Message&& other) noexcept;
  // A single-frame message: header from the identifier, the frame's time and bytes.
  static CJ1939Message FromFrame(const CCANFrame& frame);

  uint32_t GetIdentifier() const;
  void SetIdentifier(uint32_t id);
  void SetHeader(uint8_t priority, uint32_t pgn, uint8_t destination, uint8_t source) {
    SetIdentifier(J1939::MakeIdentifier(priority, pgn, destination, source));
  }
  uint32_t GetPGN() const { return J1939::PgnOf(GetIdentifier()); }
  uint8_t GetSource() const { return m_header[0]; }
  uint8_t GetDestination() const { return J1939::DestinationOf(GetIdentifier()); }
  uint8_t GetPriority() const { return J1939::PriorityOf(GetIdentifier()); }
  bool IsGlobal() const { return J1939::IsGlobal(GetIdentifier()); }

  // Appends stop at 1785 bytes; the result is how many were taken.
  uint32_t Append(const uint8_t* bytes, uint32_t count);
  // One byte; ignored once the message is full.
  void AppendByte(uint8_t value) { Append(&value, 1); }
  // `count` copies of `value`, or nothing when they would not all fit.
  void AppendFill(uint8_t value, uint32_t count);
  void Clear() {
    m_dwLength = 0;
    m_vecSpill.clear();
  }
  const uint8_t* GetData() const { return m_vecSpill.empty() ? m_abInline : m_vecSpill.data(); }
  uint32_t GetLength() const { return m_dwLength; }
  // The data byte at the index; 0 at or past the data length (never reads past the data).
  uint8_t GetByte(uint32_t index) const { return index < m_dwLength ? GetData()[index] : 0; }

  uint32_t m_dwTime = 0;  // ms; for a received message the time of its first frame
  uint8_t m_header[4] = {0xFE, 0, 0, 0x18};

 private:
  static constexpr uint32_t kInlineBytes = 8;
  // Room for `count` more bytes at the end of the data; the caller fills it.
  uint8_t* Grow(uint32_t count);

  // Single-frame messages, the most common, keep their bytes inline: receiving one allocates
  // nothing. A longer message keeps all its bytes in the spill vector, which is empty otherwise.
  uint8_t m_abInline[kInlineBytes] = {};
  std::vector<uint8_t> m_vecSpill;
  uint32_t m_dwLength = 0;
};
