#pragma once
// One parameter of a parameter-editing device: a type code, a 16-bit id and a value. Types 1 and
// 2 hold one byte, 3 and 4 two, 5 and 6 four (inline, least significant byte first); 7 and 8 are
// byte blocks that the parameter only points at (the block's owner keeps it alive).

#include <cstdint>
#include <cstring>

namespace ParameterEditing {

class CParameterValue {
 public:
  enum EType : uint32_t { eBlockType1 = 7, eBlockType2 = 8 };

  CParameterValue(uint32_t type, uint16_t id) : m_dwType(type), m_wId(id) {}

  uint32_t GetType() const { return m_dwType; }
  uint16_t GetId() const { return m_wId; }
  bool IsBlock() const { return m_dwType == eBlockType1 || m_dwType == eBlockType2; }
  // The size of an inline value of the type (1, 2 or 4), 0 for blocks and other types.
  static uint32_t InlineSizeOf(uint32_t type) {
    switch (type) {
      case 1:
      case 2: return 1;
      case 3:
      case 4: return 2;
      case 5:
      case 6: return 4;
      default: return 0;
    }
  }
  // 1, 2 or 4, the block's length, 0 for other types.
  uint32_t GetSize() const { return IsBlock() ? m_dwBlockLength : InlineSizeOf(m_dwType); }
  // The value bytes (inline or the block), null for other types.
  const uint8_t* GetData() const { return IsBlock() ? m_pBlock : InlineSizeOf(m_dwType) ? m_abValue : nullptr; }

  // Inline types: the value's low bytes.
  void SetValue(uint32_t value) {
    for (unsigned i = 0; i < 4; ++i) m_abValue[i] = static_cast<uint8_t>(value >> (8 * i));
  }
  uint32_t GetValue() const {
    uint32_t value = 0;
    for (unsigned i = 0; i < InlineSizeOf(m_dwType); ++i) value |= static_cast<uint32_t>(m_abValue[i]) << (8 * i);
    return value;
  }
  // Inline types: copies GetSize() bytes.
  void SetBytes(const uint8_t* bytes) {
    if (const uint32_t size = InlineSizeOf(m_dwType)) std::memcpy(m_abValue, bytes, size);
  }
  // Block types: points at the bytes, which stay the caller's.
  void SetBlock(const uint8_t* block, uint32_t length) {
    m_pBlock = block;
    m_dwBlockLength = block ? length : 0;
  }

 private:
  uint32_t m_dwType;
  uint16_t m_wId;
  uint8_t m_abValue[4] = {};
  const uint8_t* m_pBlock = nullptr;
  uint32_t m_dwBlockLength = 0;
};

}  // namespace ParameterEditing
