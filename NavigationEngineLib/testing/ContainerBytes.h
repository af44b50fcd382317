#pragma once
// Builds container files byte by byte for the storage tests and the fuzz seeds: little-endian
// integers, counted UTF-16LE names, and the fixture streams' contents.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class CContainerBytes {
 public:
  CContainerBytes& U16(uint32_t value) { return Byte(value).Byte(value >> 8); }
  CContainerBytes& U32(uint32_t value) { return U16(value).U16(value >> 16); }
  CContainerBytes& I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
  CContainerBytes& F32(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return U32(bits);
  }
  CContainerBytes& F64(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return U32(static_cast<uint32_t>(bits)).U32(static_cast<uint32_t>(bits >> 32));
  }
  CContainerBytes& Text(const std::string& ascii) {
    for (char c : ascii) Byte(static_cast<uint8_t>(c));
    return *this;
  }
  // A 2-byte character count and the characters as UTF-16LE (ASCII names).
  CContainerBytes& Name(const std::string& ascii) {
    U16(static_cast<uint32_t>(ascii.size()));
    for (char c : ascii) U16(static_cast<uint8_t>(c));
    return *this;
  }
  CContainerBytes& Bytes(const std::vector<uint8_t>& bytes) {
    m_vecBytes.insert(m_vecBytes.end(), bytes.begin(), bytes.end());
    return *this;
  }
  CContainerBytes& Byte(uint32_t value) {
    m_vecBytes.push_back(static_cast<uint8_t>(value));
    return *this;
  }
  // Overwrites 4 bytes at `offset` (a field whose value is known only later).
  void PatchU32(size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) m_vecBytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  }

  size_t Size() const { return m_vecBytes.size(); }
  const std::vector<uint8_t>& Get() const { return m_vecBytes; }
  std::string AsString() const { return std::string(m_vecBytes.begin(), m_vecBytes.end()); }

 private:
  std::vector<uint8_t> m_vecBytes;
};

// The bytes of a fixture stream (testdata/storage/make-fixtures.py computes the same).
inline std::vector<uint8_t> FixtureContent(const std::string& name, size_t size) {
  uint32_t seed = 0;
  for (char c : name) seed += static_cast<uint8_t>(c);
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((seed & 0xFF) + 7 * i);
  return bytes;
}
