/*
 * Builds reads of an exact length out of block reads, and decodes counted strings on top of them.
 * A derived class supplies ReadRaw and CloseSource; a buffered Read drains the buffer, refills it,
 * and closes the source at the first empty refill.
 */
#include "NavigationEngineLib/storage/SimpleStream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "SharedLib/trace/Trace.h"
#include "host/text/Utf.h"

CBufferedStream::CBufferedStream(UINT bufferSize) {
  if (bufferSize == 0) return;
  m_pBuffer.reset(new (std::nothrow) BYTE[bufferSize]);
  if (!m_pBuffer) {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
                        "Failed to allocate stream buffer in CBufferedStream");
    return;
  }
  // Set only once the buffer exists: after a failed allocation the size stays 0 and the stream
  // works unbuffered.
  m_uSize = bufferSize;
}

bool CBufferedStream::Read(void* buffer, UINT length) {
  BYTE* out = static_cast<BYTE*>(buffer);
  if (length == 0) return true;
  if (m_uSize == 0) {
    const UINT n = m_bSourceEnded ? 0 : ReadRaw(out, length);
    m_nDelivered += n;
    return n == length;
  }
  // With 100 bytes left, a 1024-byte buffer and 1500 wanted, two full refills follow: 100 and 1024
  // bytes go out here, the last 376 below.
  while (length > m_uLeft) {
    std::memcpy(out, m_pBuffer.get() + m_uPosition, m_uLeft);
    out += m_uLeft;
    length -= m_uLeft;
    m_nDelivered += m_uLeft;
    m_uPosition = m_uLeft = 0;
    if (m_bSourceEnded) return false;
    const UINT n = ReadRaw(m_pBuffer.get(), m_uSize);
    if (n == 0) {
      CloseSource();
      m_bSourceEnded = true;
      return false;
    }
    m_uLeft = n;
  }
  std::memcpy(out, m_pBuffer.get() + m_uPosition, length);
  m_uPosition += length;
  m_uLeft -= length;
  m_nDelivered += length;
  return true;
}

bool ReadWideChars(CSimpleStream& stream, std::string* text, UINT count) {
  std::vector<BYTE> bytes(size_t{count} * 2);
  if (count > 0 && !stream.Read(bytes.data(), count * 2)) return false;
  *text = host::Utf16LeBytesToUtf8(bytes.data(), bytes.size());
  return true;
}

bool ReadCountedString(CSimpleStream& stream, std::string* text) {
  BYTE count[2];
  if (!stream.Read(count, 2)) return false;
  const UINT n = count[0] | count[1] << 8;
  // The count is checked before any character is read, so a string takes at most 510 bytes from
  // the stream.
  return n <= 255 && ReadWideChars(stream, text, n);
}
