#pragma once
// The read-only streams through which paged design files are read, over either container format.
// A stream is used by one thread at a time and deleted by its caller.

#include <cstdint>
#include <memory>
#include <string>

#include "host/win/WinTypes.h"

class CSimpleStream {
 public:
  // True when exactly `length` bytes were delivered.
  virtual bool Read(void* buffer, UINT length) = 0;
  virtual ~CSimpleStream() = default;
  virtual ULONGLONG GetBytesRead() const = 0;
};

// A stream that reads its source in blocks of up to its buffer size (0: unbuffered). Every byte
// delivered is counted, also those of a read that fails for want of more.
class CBufferedStream : public CSimpleStream {
 public:
  explicit CBufferedStream(UINT bufferSize);

  bool Read(void* buffer, UINT length) override;
  ULONGLONG GetBytesRead() const override { return m_nDelivered; }

 protected:
  // Bytes obtained from the source, 0 at its end or on an error.
  virtual UINT ReadRaw(void* buffer, UINT length) = 0;
  virtual void CloseSource() = 0;

 private:
  std::unique_ptr<BYTE[]> m_pBuffer;
  UINT m_uSize = 0;
  UINT m_uPosition = 0;
  UINT m_uLeft = 0;
  bool m_bSourceEnded = false;
  ULONGLONG m_nDelivered = 0;
};

// Reads the characters of a counted string: 2 * count bytes of UTF-16LE, returned as UTF-8.
bool ReadWideChars(CSimpleStream& stream, std::string* text, UINT count);
// A counted string: a 2-byte character count (at most 255), then the characters. False when a
// read fails or the count is larger.
bool ReadCountedString(CSimpleStream& stream, std::string* text);
