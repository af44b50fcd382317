#pragma once
// The resource bundle's binary layout, shared by the resource compiler (which writes it) and the
// resource module (which reads it). All numbers little-endian.
//
//   header:  "QRB1" | u32 version | u32 payload size | u32 CRC-32 (zlib) of the payload
//   payload: u32 string count,  then per string:  u32 id | text
//            u32 dialog count,  then per dialog:  u32 id | u32 style | u32 ex style | i32 x, y, cx, cy |
//                                                i32 point size | text font | text caption |
//                                                u32 control count, then per control:
//                                                  text class | text text | i32 id | u32 style |
//                                                  u32 ex style | i32 x, y, cx, cy
//            u32 bitmap count,  then per bitmap:  u32 id | u32 size | PNG bytes
//            u32 icon count,    then per icon:    u32 id | u32 size | PNG bytes (transparent
//                                                pixels are the icon's mask)
//   text:    u32 byte count | UTF-8 bytes (no terminator)
// Ids are unique within each kind and stored in ascending order.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace host::bundle {

constexpr char kMagic[4] = {'Q', 'R', 'B', '1'};
constexpr uint32_t kVersion = 2;  // 2 added the icons
constexpr size_t kHeaderSize = 16;
// Limits that keep a corrupt count from asking for absurd memory.
constexpr uint32_t kMaxItems = 1u << 20;
constexpr uint32_t kMaxBlob = 64u << 20;

class CWriter {
 public:
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void Text(const std::string& s) {
    U32(static_cast<uint32_t>(s.size()));
    Bytes(s.data(), s.size());
  }
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + size);
  }
  std::vector<uint8_t>& Get() { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
};

class CReader {
 public:
  CReader(const uint8_t* data, size_t size) : m_pData(data), m_nSize(size) {}
  bool U32(uint32_t* v) {
    if (m_nSize - m_nPos < 4) return Fail();
    *v = 0;
    for (int i = 0; i < 4; ++i) *v |= static_cast<uint32_t>(m_pData[m_nPos + i]) << (8 * i);
    m_nPos += 4;
    return true;
  }
  bool I32(int32_t* v) {
    uint32_t u;
    if (!U32(&u)) return false;
    *v = static_cast<int32_t>(u);
    return true;
  }
  bool Text(std::string* s) {
    uint32_t n;
    if (!U32(&n) || n > kMaxBlob || m_nSize - m_nPos < n) return Fail();
    s->assign(reinterpret_cast<const char*>(m_pData + m_nPos), n);
    m_nPos += n;
    return true;
  }
  bool Blob(const uint8_t** p, uint32_t* n) {
    if (!U32(n) || *n > kMaxBlob || m_nSize - m_nPos < *n) return Fail();
    *p = m_pData + m_nPos;
    m_nPos += *n;
    return true;
  }
  bool AtEnd() const { return m_nPos == m_nSize; }
  bool Failed() const { return m_bFailed; }

 private:
  bool Fail() {
    m_bFailed = true;
    return false;
  }
  const uint8_t* m_pData;
  size_t m_nSize;
  size_t m_nPos = 0;
  bool m_bFailed = false;
};

}  // namespace host::bundle
