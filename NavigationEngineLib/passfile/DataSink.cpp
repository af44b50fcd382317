/*
 * Copies bytes into a fixed block, cutting each write at the block's end, while Seek moves the
 * position without changing the size.
 */
#include "NavigationEngineLib/passfile/DataSink.h"

#include <algorithm>
#include <cstring>

namespace CPassFile {

int CMemoryDataSink::Write(const void* data, int count) {
  // A negative count becomes 0. With capacity 8 and position 6, a count of 5 writes 2 bytes.
  const int n = std::max(0, std::min(count, m_nCapacity - m_nPosition));
  if (n > 0) std::memcpy(m_pBlock + m_nPosition, data, static_cast<size_t>(n));
  m_nPosition += n;
  m_nSize = std::max(m_nSize, m_nPosition);
  return n;
}

bool CMemoryDataSink::Seek(int position) {
  if (position < 0 || position > m_nCapacity) return false;
  m_nPosition = position;
  return true;
}

}  // namespace CPassFile
