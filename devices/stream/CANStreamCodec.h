#pragma once
// The 17-byte records that carry one CAN frame over a byte stream (TCP gateway or serial line).
//
// A frame becomes a 14-byte plain record (identifier little-endian with bit 31 set for a standard
// frame, length, one random byte, 8 data bytes with random filler), XORed with one of 32 rows of
// a scramble table, spread over 16 bytes of 7 bits each (least significant bit first) and closed
// by a terminator 0xA0 | row. Bit 7 of a data byte is random but never makes the top three bits
// 101, so such a byte is always and only a terminator and a receiver resynchronises at the next
// one after any garbage.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "devices/can/CANFrame.h"

namespace HW {

constexpr size_t kStreamRecordSize = 17;
constexpr size_t kScrambleRows = 32;
constexpr size_t kScrambleRowSize = 14;

// Both ends of a link must use the same table.
struct CScrambleTable {
  uint8_t rows[kScrambleRows][kScrambleRowSize] = {};

  // The table the system ships with, used unless a setting gives another.
  static const CScrambleTable& BuiltIn();
  // A setting's text: 448 bytes as 896 hexadecimal digits (blanks allowed between bytes). False,
  // leaving the table unchanged, for anything else.
  bool FromText(const std::string& text);
  std::string ToText() const;
};

// Returns one random draw; the encoder draws per record for the row, the filler and bit 7.
using StreamRandom = std::function<unsigned()>;

void EncodeStreamRecord(const CCANFrame& frame, const CScrambleTable& table, const StreamRandom& random,
                        uint8_t out[kStreamRecordSize]);
// Decodes the 16 bytes before a terminator; channel 0, time left to the caller.
CCANFrame DecodeStreamRecord(const uint8_t bytes[kStreamRecordSize - 1], uint8_t terminator,
                             const CScrambleTable& table);

inline bool IsStreamTerminator(uint8_t byte) { return (byte & 0xE0) == 0xA0; }

// Reassembles frames from stream bytes that arrive in pieces of any size. At each terminator the
// 16 bytes before it are a record; anything further back since the previous terminator is
// discarded with a line, as is a terminator with fewer than 16 bytes before it. Keeps at most 1024
// bytes; an unterminated tail longer than 512 bytes is dropped.
class CStreamFrameDecoder {
 public:
  static constexpr size_t kBufferSize = 1024;

  explicit CStreamFrameDecoder(const CScrambleTable& table) : m_table(table) {}

  // Where the next read may put bytes, and how many.
  uint8_t* FreeSpace() { return m_abBuffer + m_nHeld; }
  size_t FreeSize() const { return kBufferSize - m_nHeld; }
  // Takes `count` bytes just written at FreeSpace() and hands each complete frame to `onFrame`.
  // Returns the number of frames decoded.
  size_t Commit(size_t count, const std::function<void(const CCANFrame&)>& onFrame);
  // Copies bytes in and commits them (for callers that do not read in place).
  size_t Feed(const uint8_t* bytes, size_t count, const std::function<void(const CCANFrame&)>& onFrame);
  void Reset() { m_nHeld = 0; }
  size_t GetHeld() const { return m_nHeld; }

 private:
  CScrambleTable m_table;
  uint8_t m_abBuffer[kBufferSize] = {};
  size_t m_nHeld = 0;
};

}  // namespace HW
