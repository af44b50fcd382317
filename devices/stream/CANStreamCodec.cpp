#include "devices/stream/CANStreamCodec.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "SharedLib/trace/Trace.h"

namespace HW {

namespace {

// The shipped rows come from a fixed linear congruential sequence, so every build and every
// gateway that keeps the default derives the same table.
CScrambleTable MakeBuiltIn() {
  CScrambleTable table;
  uint32_t state = 0x5A17C3E1u;
  for (auto& row : table.rows) {
    for (uint8_t& byte : row) {
      state = state * 1664525u + 1013904223u;
      byte = static_cast<uint8_t>(state >> 24);
    }
  }
  return table;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

const CScrambleTable& CScrambleTable::BuiltIn() {
  static const CScrambleTable table = MakeBuiltIn();
  return table;
}

bool CScrambleTable::FromText(const std::string& text) {
  CScrambleTable parsed;
  uint8_t* out = &parsed.rows[0][0];
  const size_t total = kScrambleRows * kScrambleRowSize;
  size_t count = 0;
  for (size_t i = 0; i < text.size();) {
    if (std::isspace(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    if (i + 1 >= text.size() || count == total) return false;
    const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    out[count++] = static_cast<uint8_t>(high << 4 | low);
    i += 2;
  }
  if (count != total) return false;
  *this = parsed;
  return true;
}

std::string CScrambleTable::ToText() const {
  std::string text;
  char digits[3];
  for (const auto& row : rows) {
    for (uint8_t byte : row) {
      std::snprintf(digits, sizeof digits, "%02X", byte);
      text += digits;
    }
  }
  return text;
}

void EncodeStreamRecord(const CCANFrame& frame, const CScrambleTable& table, const StreamRandom& random,
                        uint8_t out[kStreamRecordSize]) {
  uint8_t plain[kScrambleRowSize];
  uint32_t id = frame.id;
  if (!frame.extended) id |= 0x80000000u;
  for (int i = 0; i < 4; ++i) plain[i] = static_cast<uint8_t>(id >> (8 * i));
  const uint8_t length = std::min<uint8_t>(frame.length, 8);
  plain[4] = length;
  plain[5] = static_cast<uint8_t>(random());
  for (int i = 0; i < 8; ++i) plain[6 + i] = i < length ? frame.data[i] : static_cast<uint8_t>(random());

  const unsigned row = random() % kScrambleRows;
  for (size_t i = 0; i < kScrambleRowSize; ++i) plain[i] ^= table.rows[row][i];

  for (size_t k = 0; k < 16; ++k) {
    uint8_t group = 0;
    for (size_t b = 0; b < 7; ++b) {
      const size_t bit = 7 * k + b;
      if (plain[bit / 8] >> (bit % 8) & 1) group |= static_cast<uint8_t>(1u << b);
    }
    // 0x20 alone in bits 5 and 6 with bit 7 set would read as a terminator.
    const bool terminatorShape = (group & 0x60) == 0x20;
    if (!terminatorShape && (random() & 1)) group |= 0x80;
    out[k] = group;
  }
  out[16] = static_cast<uint8_t>(0xA0 | row);
}

CCANFrame DecodeStreamRecord(const uint8_t bytes[kStreamRecordSize - 1], uint8_t terminator,
                             const CScrambleTable& table) {
  uint8_t plain[kScrambleRowSize] = {};
  for (size_t k = 0; k < 16; ++k) {
    for (size_t b = 0; b < 7; ++b) {
      const size_t bit = 7 * k + b;
      if (bytes[k] >> b & 1) plain[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    }
  }
  const unsigned row = terminator & 0x1F;
  for (size_t i = 0; i < kScrambleRowSize; ++i) plain[i] ^= table.rows[row][i];

  CCANFrame frame;
  const uint32_t id = uint32_t(plain[0]) | uint32_t(plain[1]) << 8 | uint32_t(plain[2]) << 16 | uint32_t(plain[3]) << 24;
  if (id & 0x80000000u) {
    frame.extended = 0;
    frame.id = id & 0x7FF;
  } else {
    frame.extended = 1;
    frame.id = id;
  }
  frame.length = std::min<uint8_t>(plain[4], 8);
  std::memcpy(frame.data, plain + 6, 8);
  frame.channel = 0;
  return frame;
}

size_t CStreamFrameDecoder::Commit(size_t count, const std::function<void(const CCANFrame&)>& onFrame) {
  m_nHeld += std::min(count, FreeSize());
  size_t frames = 0;
  size_t start = 0;
  for (size_t i = 0; i < m_nHeld; ++i) {
    if (!IsStreamTerminator(m_abBuffer[i])) continue;
    const size_t between = i - start;
    const size_t body = kStreamRecordSize - 1;
    // Bytes ahead of the record's 16 (garbage, or the rest of a broken record) cost only
    // themselves: the 16 bytes before the terminator are still a whole record.
    if (between != body)
      WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), 1}, "CANoverIP: Discarded %d bytes, invalid frame size",
                          static_cast<int>(between > body ? between - body : between));
    if (between >= body) {
      onFrame(DecodeStreamRecord(m_abBuffer + i - body, m_abBuffer[i], m_table));
      ++frames;
    }
    start = i + 1;
  }
  const size_t tail = m_nHeld - start;
  if (tail > kBufferSize / 2) {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), 1}, "CANoverIP: Discarded %d bytes, no framing found",
                        static_cast<int>(tail));
    m_nHeld = 0;
  } else {
    std::memmove(m_abBuffer, m_abBuffer + start, tail);
    m_nHeld = tail;
  }
  return frames;
}

size_t CStreamFrameDecoder::Feed(const uint8_t* bytes, size_t count,
                                 const std::function<void(const CCANFrame&)>& onFrame) {
  size_t frames = 0;
  while (count > 0) {
    const size_t chunk = std::min(count, FreeSize());
    std::memcpy(FreeSpace(), bytes, chunk);
    frames += Commit(chunk, onFrame);
    bytes += chunk;
    count -= chunk;
  }
  return frames;
}

}  // namespace HW
