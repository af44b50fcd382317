#pragma once
// A stream over bytes held in memory, for entity record tests and fuzz targets; counts the reads
// so that a test can see how a reader consumed it.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "NavigationEngineLib/storage/SimpleStream.h"

class CByteStream : public CSimpleStream {
 public:
  explicit CByteStream(std::vector<uint8_t> bytes) : m_vecBytes(std::move(bytes)) {}
  CByteStream(const uint8_t* data, size_t size) : m_vecBytes(data, data + size) {}

  bool Read(void* buffer, UINT length) override {
    const size_t available = std::min<size_t>(length, m_vecBytes.size() - m_nPosition);
    if (available > 0) std::memcpy(buffer, m_vecBytes.data() + m_nPosition, available);
    m_nPosition += available;
    return available == length;
  }
  ULONGLONG GetBytesRead() const override { return m_nPosition; }

 private:
  std::vector<uint8_t> m_vecBytes;
  size_t m_nPosition = 0;
};
