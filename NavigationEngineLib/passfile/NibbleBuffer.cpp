/*
 * Packs nibbles into bytes and passes full buffers to the bound sink. The encoders all end in
 * PutNibble, which fills the high half, then the low half, and flushes when the last byte is
 * complete. The completed count restarts with each flush, but the written count runs on from Bind,
 * so it serves as a file offset. Bind must come before any output that reaches a flush.
 */
#include "NavigationEngineLib/passfile/NibbleBuffer.h"

#include <cstring>

namespace CPassFile {

void CNibbleBuffer::Bind(CDataSink* sink) {
  m_pSink = sink;
  std::memset(m_abBytes, 0, sizeof m_abBytes);
  m_nCompleted = 0;
  m_bPhase = true;
  m_nWritten = 0;
  m_bFailed = false;
}

// A pending high nibble is not sent and is lost at the next Bind, so a caller that needs it must
// pad first.
bool CNibbleBuffer::Detach() {
  if (!m_pSink) return true;
  const bool flushed = Flush();
  m_pSink = nullptr;
  return flushed;
}

bool CNibbleBuffer::PutNibble(unsigned nibble) {
  // After a failed flush the buffer is still full: nothing may go past its end.
  if (m_bFailed) return false;
  if (m_bPhase) {
    // Assigning, not or-ing, clears whatever the byte held before.
    m_abBytes[m_nCompleted] = static_cast<uint8_t>((nibble & 0xF) << 4);
    m_bPhase = false;
    return true;
  }
  m_abBytes[m_nCompleted] |= static_cast<uint8_t>(nibble & 0xF);
  m_bPhase = true;
  ++m_nCompleted;
  ++m_nWritten;
  return m_nCompleted < kSize || Flush();
}

bool CNibbleBuffer::PutNibbles(uint64_t value, int count) {
  for (int i = count - 1; i >= 0; --i)
    if (!PutNibble(static_cast<unsigned>(value >> (4 * i)) & 0xF)) return false;
  return true;
}

bool CNibbleBuffer::Flush() {
  if (m_bFailed) return false;
  if (m_nCompleted == 0) return true;
  if (!m_pSink || m_pSink->Write(m_abBytes, m_nCompleted) < m_nCompleted) {
    m_bFailed = true;
    return false;
  }
  // A flush forced by a full buffer has no pending nibble, so the index never reaches kSize here.
  const uint8_t pending = m_bPhase ? 0 : m_abBytes[m_nCompleted];
  std::memset(m_abBytes, 0, sizeof m_abBytes);
  m_abBytes[0] = pending;
  m_nCompleted = 0;
  return true;
}

bool CNibbleBuffer::PutBytes(const void* data, size_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i)
    if (!PutNibbles(bytes[i], 2)) return false;
  return true;
}

bool CNibbleBuffer::PutTypedValue(const CTypedValue& value) {
  // The unsigned conversion keeps the bit pattern, so -1 written as type 2 gives FF.
  const uint32_t integer = static_cast<uint32_t>(value.m_nInteger);
  switch (value.m_nType) {
    case 0:
    case 1: return PutNibbles(integer, 1);
    case 2:
    case 3: return PutNibbles(integer, 2);
    case 4:
    case 5: return PutNibbles(integer, 3);
    case 6:
    case 7: return PutNibbles(integer, 4);
    case 8:
    case 9: return PutNibbles(integer, 8);
    // Floats in memory order, least significant byte first.
    case 10: return PutBytes(&value.m_fFloat, sizeof value.m_fFloat);
    case 11: return PutBytes(&value.m_dDouble, sizeof value.m_dDouble);
    // Texts up to their first zero character, then the terminator.
    case 12: return PutBytes(value.m_strNarrow.c_str(), std::strlen(value.m_strNarrow.c_str()) + 1);
    case 13:
      for (char16_t c : value.m_strWide) {
        if (c == 0) break;
        if (!PutNibbles(c, 4)) return false;
      }
      return PutNibbles(0, 4);
    case 14: return true;  // a tag without value
    case 15: return PutBytes(value.m_adTriple, sizeof value.m_adTriple);
    case 16: return PutNibbles(integer & 0xFu, 1);  // the low half of the value's first byte
    default: return false;
  }
}

// The position of the first set bit tells the length: 1, 01, 001 or 0001, followed by 3, 6, 9 or
// 12 value bits. Each range starts where the shorter one ends, so 100 becomes 100 - 72 = 28, or
// 0x1C, and is written as 21C.
bool CNibbleBuffer::PutCount(unsigned count) {
  if (count <= 7) return PutNibbles(0x8 | count, 1);
  if (count <= 71) return PutNibbles(0x40 | (count - 8), 2);
  if (count <= 583) return PutNibbles(0x200 | (count - 72), 3);
  if (count <= 4679) return PutNibbles(0x1000 | (count - 584), 4);
  return false;
}

}  // namespace CPassFile
