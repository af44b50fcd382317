#pragma once
// The most recent 2048 bytes received on a link. Pushing into a full ring drops the oldest byte.
// Offsets are counted from the oldest byte held; all index arithmetic is modulo 2048. No lock:
// the owner serialises access (CPacketizer does).

#include <cstddef>

#include "host/win/WinTypes.h"

class CByteRingBuffer {
 public:
  static constexpr int kSize = 2048;

  // True when the ring was full and the oldest byte was lost.
  bool Push(BYTE value);
  // Returns the number of bytes overwritten.
  int PushBytes(const BYTE* bytes, size_t n);
  bool Pop(BYTE* out);
  int PopBytes(BYTE* out, int n);
  int Skip(int n);
  void Clear();

  int GetCount() const { return m_nCount; }
  // The byte at an offset from the oldest; the caller keeps the offset below GetCount().
  BYTE Peek(int offset) const { return m_abBytes[(m_nRead + offset) % kSize]; }
  // The 8-bit sum of the bytes at offsets from..to inclusive; 0 when from is to + 1.
  BYTE SumBytes(int from, int to) const;

 private:
  BYTE m_abBytes[kSize] = {};
  int m_nRead = 0;   // 0 .. 2047
  int m_nCount = 0;  // 0 .. 2048
};
