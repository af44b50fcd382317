#pragma once
// A fuzz input read front to back as a script of bytes. A read that wants more bytes than are
// left takes none and fails, so that an incomplete last step is left unread.

#include <cstddef>
#include <cstdint>

namespace fuzz {

class CByteCursor {
 public:
  CByteCursor(const uint8_t* data, size_t size) : m_pData(data), m_nLeft(data ? size : 0) {}

  size_t Left() const { return m_nLeft; }
  // The next `count` bytes without taking them; null when fewer are left.
  const uint8_t* Peek(size_t count) const { return count <= m_nLeft ? m_pData : nullptr; }
  // Takes the next `count` bytes; null (and nothing taken) when fewer are left.
  const uint8_t* Take(size_t count) {
    const uint8_t* bytes = Peek(count);
    if (bytes) {
      m_pData += count;
      m_nLeft -= count;
    }
    return bytes;
  }

 private:
  const uint8_t* m_pData;
  size_t m_nLeft;
};

// The 32-bit little-endian number at `bytes`.
inline uint32_t LittleEndian32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

}  // namespace fuzz
