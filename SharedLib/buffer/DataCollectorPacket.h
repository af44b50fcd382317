#pragma once
// One data-collector packet: status, type and up to 255 data bytes. On a serial or radio link it
// travels as a frame
//   STX 02, status, type, N, N data bytes, checksum, ETX 03
// whose checksum is (status + type + N + every data byte) mod 256; inside another transport
// (CAN) it is carried unframed as 00, type, N, data. Devices answer single ACK or NAK bytes.

#include <cstddef>

#include "host/win/WinTypes.h"

constexpr BYTE kPacketStx = 0x02;
constexpr BYTE kPacketEtx = 0x03;
constexpr BYTE kPacketAck = 0x06;
constexpr BYTE kPacketNak = 0x15;

class CDataCollectorPacket {
 public:
  static constexpr BYTE kDefaultType = 6;
  static constexpr int kMaxData = 255;
  static constexpr int kFrameOverhead = 6;
  static constexpr int kUnframedOverhead = 3;

  CDataCollectorPacket() = default;
  CDataCollectorPacket(BYTE type, BYTE length) : m_bType(type), m_bLength(length) {}
  virtual ~CDataCollectorPacket() = default;

  BYTE GetChecksum() const;
  // buffer holds at least GetLength() + 6 bytes; a null buffer writes nothing. Returns the bytes
  // written.
  int ToFrame(BYTE* buffer) const;
  // buffer holds at least GetLength() + 3 bytes.
  int ToUnframed(BYTE* buffer) const;

  BYTE m_bType = kDefaultType;
  BYTE m_bStatus = 0;
  BYTE m_bLength = 0;
  BYTE m_abData[kMaxData] = {};
};

// One page of a longer payload, type 100: data 0, the page index (from 0), the index of the last
// page, then up to 245 payload bytes.
class CMultiPageDataCollectorPacket : public CDataCollectorPacket {
 public:
  static constexpr BYTE kType = 100;
  static constexpr int kPageHeader = 3;
  static constexpr int kMaxPagePayload = 245;

  // Takes at most kMaxPagePayload bytes of the payload.
  CMultiPageDataCollectorPacket(BYTE page, BYTE lastPage, const BYTE* payload, size_t n);
  ~CMultiPageDataCollectorPacket() override = default;
};
