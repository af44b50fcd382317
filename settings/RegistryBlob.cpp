#include "settings/RegistryBlob.h"

#include <cstring>

CRegistryBlob& CRegistryBlob::operator=(const CRegistryBlob& other) {
  if (this != &other) SetData(other.GetSize(), other.GetData());
  return *this;
}

void CRegistryBlob::SetData(LONG size, const BYTE* bytes) {
  m_bytes.assign(size > 0 ? static_cast<size_t>(size) : 0, 0);
  if (bytes && size > 0) std::memcpy(m_bytes.data(), bytes, static_cast<size_t>(size));
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}
}  // namespace

CRegistryBlob CRegistryBlob::FromText(const std::string& text) {
  CRegistryBlob blob;
  if (text.compare(0, 4, "hex:") != 0) return blob;
  const size_t size = (text.size() - 4) / 2;
  blob.m_bytes.resize(size);
  for (size_t i = 0; i < size; ++i)
    blob.m_bytes[i] = static_cast<BYTE>(HexDigit(text[4 + 2 * i]) << 4 | HexDigit(text[5 + 2 * i]));
  return blob;
}

std::string CRegistryBlob::ToText() const {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "hex:";
  for (BYTE b : m_bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0xF];
  }
  return text;
}

std::string CRegistryBlob::ToDisplayText() const {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (BYTE b : m_bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0xF];
  }
  return text;
}

void CRegistryBlob::ToTimestamped(CRegistryTimestampedBlob* result) const {
  if (m_bytes.size() < 4) {
    result->SetTimestamp(0);
    result->SetData(0, nullptr);
    return;
  }
  const DWORD stamp = static_cast<DWORD>(m_bytes[0]) | static_cast<DWORD>(m_bytes[1]) << 8 |
                      static_cast<DWORD>(m_bytes[2]) << 16 | static_cast<DWORD>(m_bytes[3]) << 24;
  result->SetTimestamp(static_cast<LONG>(stamp));
  result->SetData(GetSize() - 4, m_bytes.data() + 4);
}

void CRegistryTimestampedBlob::ToPlain(CRegistryBlob* result) const {
  std::vector<BYTE> plain(4 + m_bytes.size());
  const DWORD stamp = static_cast<DWORD>(m_lTimestamp);
  for (int i = 0; i < 4; ++i) plain[i] = static_cast<BYTE>(stamp >> (8 * i));
  if (!m_bytes.empty()) std::memcpy(plain.data() + 4, m_bytes.data(), m_bytes.size());
  result->SetData(static_cast<LONG>(plain.size()), plain.data());
}

bool BlobsEqual(const CRegistryBlob* a, const CRegistryBlob* b) {
  if (!a || !b) return false;
  return a == b || *a == *b;
}
