#include "SharedLib/buffer/ByteRingBuffer.h"

bool CByteRingBuffer::Push(BYTE value) {
  m_abBytes[(m_nRead + m_nCount) % kSize] = value;
  if (m_nCount == kSize) {
    m_nRead = (m_nRead + 1) % kSize;
    return true;
  }
  ++m_nCount;
  return false;
}

int CByteRingBuffer::PushBytes(const BYTE* bytes, size_t n) {
  int overwritten = 0;
  for (size_t i = 0; i < n; ++i) overwritten += Push(bytes[i]) ? 1 : 0;
  return overwritten;
}

bool CByteRingBuffer::Pop(BYTE* out) {
  if (m_nCount == 0) return false;
  *out = m_abBytes[m_nRead];
  m_nRead = (m_nRead + 1) % kSize;
  --m_nCount;
  return true;
}

int CByteRingBuffer::PopBytes(BYTE* out, int n) {
  int popped = 0;
  while (popped < n && Pop(out + popped)) ++popped;
  return popped;
}

int CByteRingBuffer::Skip(int n) {
  const int skipped = n < 0 ? 0 : (n < m_nCount ? n : m_nCount);
  m_nRead = (m_nRead + skipped) % kSize;
  m_nCount -= skipped;
  return skipped;
}

void CByteRingBuffer::Clear() {
  m_nCount = 0;
  m_nRead = 0;
}

BYTE CByteRingBuffer::SumBytes(int from, int to) const {
  BYTE sum = 0;
  const int end = ((to + 1) % kSize + kSize) % kSize;
  for (int offset = ((from % kSize) + kSize) % kSize; offset != end; offset = (offset + 1) % kSize) {
    sum = static_cast<BYTE>(sum + Peek(offset));
  }
  return sum;
}
