#pragma once
// One record of the instrument's function-call protocol (a call, a response or an event), held as
// its bytes. Its first two bytes, least significant first, are its header: the type in the top
// two bits, the handle in bits 11 to 13, the message id in the low 11 bits.

#include <cstdint>
#include <vector>

struct SQXJHeader {
  uint8_t m_bType = 0;
  uint8_t m_bHandle = 0;
  uint16_t m_wMessageId = 0;
};

class CQXJData {
 public:
  static constexpr uint32_t kHeaderLength = 2;

  CQXJData() = default;
  CQXJData(uint32_t length, const uint8_t* bytes) : m_vecBytes(bytes, bytes + length) {}

  uint32_t GetLength() const { return static_cast<uint32_t>(m_vecBytes.size()); }
  const uint8_t* GetData() const { return m_vecBytes.data(); }
  bool HasHeader() const { return m_vecBytes.size() >= kHeaderLength; }
  // Only for a record that has one.
  SQXJHeader GetHeader() const {
    const uint16_t word = static_cast<uint16_t>(m_vecBytes[0] | m_vecBytes[1] << 8);
    return SQXJHeader{static_cast<uint8_t>(word >> 14), static_cast<uint8_t>((word >> 11) & 7),
                      static_cast<uint16_t>(word & 0x7FF)};
  }

 private:
  std::vector<uint8_t> m_vecBytes;
};
