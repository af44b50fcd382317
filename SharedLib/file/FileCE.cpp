/*
 * Reads and writes through one Windows handle and one buffer, which CFileCE uses for reading ahead
 * and CBufferedWriter for collecting writes. In the reader the handle stands m_uFill - m_uIndex
 * bytes past the logical position, so Write and Seek settle that difference before they use the
 * handle. In the writer it stands m_uPending bytes short of it, so Read, Seek and Close flush
 * first. A failed write sets a flag that lasts until the next successful OpenFile, which lets
 * Close report it late.
 */
#include "SharedLib/file/FileCE.h"

#include <algorithm>
#include <cstring>

#include "host/file/File.h"
#include "host/text/AnsiCodePage.h"

// Size 0 allocates nothing; Read, Seek and Refill take the null buffer to mean unbuffered.
CFileCE::CFileCE(UINT bufferSize)
    : m_uBufferSize(bufferSize), m_pBuffer(bufferSize ? std::make_unique<BYTE[]>(bufferSize) : nullptr) {}

// The result is lost here, so a caller that must know whether its data arrived calls Close itself.
CFileCE::~CFileCE() { CFileCE::Close(); }

bool CFileCE::OpenFile(const char* fileName, UINT openFlags) {
  CFileCE::Close();  // this file's handle only: a derived Close may do more than close
  if (!fileName) return false;
  const UINT access = openFlags & 0x3;
  DWORD desired = GENERIC_READ;
  if (access == modeWrite) desired = GENERIC_WRITE;
  if (access == modeReadWrite) desired = GENERIC_READ | GENERIC_WRITE;
  DWORD disposition = OPEN_EXISTING;
  // For example, 0x3001 is write, create and no-truncate: it opens an existing file with its
  // contents kept, or makes a new one.
  if (openFlags & modeCreate) disposition = (openFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  DWORD share = access == modeRead ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
  // The share mode is a number, not a set of bits: 0x30 is deny read, not 0x10 and 0x20 together.
  // Hence the switch on the masked value.
  switch (openFlags & 0x70) {
    case shareExclusive: share = 0; break;
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: break;
  }
  HANDLE file = CreateFile(fileName, desired, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  // INVALID_HANDLE_VALUE is not null, so it must not be stored: a null m_hFile is what marks the
  // file as closed.
  if (file == INVALID_HANDLE_VALUE) return false;
  m_hFile = file;
  m_bWriteFailed = false;
  m_uOpenFlags = openFlags;
  m_strFileName = fileName;
  m_uIndex = m_uFill = 0;
  return true;
}

bool CFileCE::Close() {
  if (!m_hFile) return true;
  bool ok = true;
  // What was written must be on the disk before a caller builds on it (a safe replacement renames
  // the file next).
  if (m_uOpenFlags & (modeWrite | modeReadWrite)) ok = FlushFileBuffers(m_hFile) != FALSE;
  // The handle is closed even when the flush failed, so the object always ends up closed.
  if (!CloseHandle(m_hFile)) ok = false;
  m_hFile = nullptr;
  m_uIndex = m_uFill = 0;
  return ok && !m_bWriteFailed;
}

// A short write counts as a failure, and the flag stays set even if later writes succeed.
bool CFileCE::WriteToHandle(const void* data, UINT size) {
  DWORD written = 0;
  if (!m_hFile || !WriteFile(m_hFile, data, size, &written, nullptr) || written != size) {
    m_bWriteFailed = true;
    return false;
  }
  return true;
}

UINT CFileCE::ReadFromHandle(void* buffer, UINT size) {
  DWORD read = 0;
  if (!m_hFile || !ReadFile(m_hFile, buffer, size, &read, nullptr)) return 0;
  return read;
}

// `from` goes through unchanged: begin, current and end have the values of FILE_BEGIN,
// FILE_CURRENT and FILE_END.
LONGLONG CFileCE::SeekHandle(LONGLONG offset, UINT from) {
  LONGLONG position = -1;
  if (!m_hFile || !SetFilePointerEx(m_hFile, offset, &position, from)) return -1;
  return position;
}

LONGLONG CFileCE::GetHandleLength() const {
  LONGLONG length = -1;
  if (!m_hFile || !GetFileSizeEx(m_hFile, &length)) return -1;
  return length;
}

// With 4096 bytes buffered and 100 consumed, the handle moves back 3996. The count is widened
// before it is negated, since negating a UINT would wrap.
bool CFileCE::DropReadBuffer() {
  const UINT unread = m_uFill - m_uIndex;
  m_uIndex = m_uFill = 0;
  return unread == 0 || SeekHandle(-static_cast<LONGLONG>(unread), current) >= 0;
}

bool CFileCE::Write(const void* data, UINT size) {
  // A write lands where the reader stands, not behind the bytes read ahead.
  if (!DropReadBuffer()) {
    m_bWriteFailed = true;
    return false;
  }
  return WriteToHandle(data, size);
}

// Overwrites the buffer, so it may be called only when m_uIndex has reached m_uFill; otherwise
// unread bytes are lost.
bool CFileCE::Refill() {
  m_uIndex = 0;
  m_uFill = m_pBuffer ? ReadFromHandle(m_pBuffer.get(), m_uBufferSize) : 0;
  return m_uFill > 0;
}

UINT CFileCE::Read(void* buffer, UINT size) {
  if (!m_hFile) return 0;
  if (!m_pBuffer) return ReadFromHandle(buffer, size);
  BYTE* out = static_cast<BYTE*>(buffer);
  UINT delivered = 0;
  while (delivered < size) {
    // A request may span refills: with 4 bytes left, a read of 10 takes those 4, refills and takes
    // 6 more. The count falls short only when a refill brings nothing.
    if (m_uIndex == m_uFill && !Refill()) break;
    const UINT n = std::min(size - delivered, m_uFill - m_uIndex);
    std::memcpy(out + delivered, m_pBuffer.get() + m_uIndex, n);
    m_uIndex += n;
    delivered += n;
  }
  return delivered;
}

LONGLONG CFileCE::Seek(LONGLONG offset, UINT from) {
  if (!m_hFile) return -1;
  if (m_pBuffer && from == current) {
    const LONGLONG target = LONGLONG{m_uIndex} + offset;
    // A move inside the buffer leaves the handle alone: at index 100 of 4096, an offset of -50
    // just sets the index to 50. An offset of 5000 falls outside and becomes 5000 - 3996 = 1004
    // from where the handle stands.
    if (target >= 0 && target <= LONGLONG{m_uFill}) {
      m_uIndex = static_cast<UINT>(target);
      return GetPosition();
    }
    offset -= m_uFill - m_uIndex;  // the handle stands at the end of the buffered bytes
  }
  m_uIndex = m_uFill = 0;
  return SeekHandle(offset, from);
}

LONGLONG CFileCE::GetPosition() const {
  LONGLONG position = -1;
  if (!m_hFile || !SetFilePointerEx(m_hFile, 0, &position, FILE_CURRENT)) return -1;
  return position - (m_uFill - m_uIndex);
}

LONGLONG CFileCE::GetLength() const { return GetHandleLength(); }

bool CFileCE::ScanLine(std::string& line, size_t limit) {
  if (!m_hFile) return false;
  const size_t endLength = m_strLineEnd.size();
  const char first = endLength > 0 ? m_strLineEnd[0] : 0;
  const char second = endLength > 1 ? m_strLineEnd[1] : 0;
  bool consumed = false;
  for (;;) {
    // A last line without a line end is still delivered. After a final line end nothing has been
    // consumed, so no extra empty line follows.
    if (m_uIndex == m_uFill && !Refill()) return consumed;  // (an unbuffered file reads no lines)
    const char c = static_cast<char>(m_pBuffer[m_uIndex]);
    if (endLength > 0 && c == first) {
      ++m_uIndex;
      // The second character of the line end is skipped only when it is there (it may lie
      // behind the buffer's edge); a lone first character ends the line by itself.
      if (endLength == 2 && (m_uIndex < m_uFill || Refill()) && static_cast<char>(m_pBuffer[m_uIndex]) == second)
        ++m_uIndex;
      return true;
    }
    if (endLength == 2 && c == second) {  // a lone line feed in a file of "\r\n" line ends
      ++m_uIndex;
      return true;
    }
    // Tested after the line ends, so with a limit of 3 "abc\r\n" is finished in one call instead
    // of leaving an empty line for the next.
    if (line.size() >= limit) return true;  // the rest of the line comes with the next call
    line.push_back(c);
    ++m_uIndex;
    consumed = true;
  }
}

bool CFileCE::ReadString(char* buffer, UINT size) {
  if (!buffer || size < 2) return false;
  std::string line;
  const bool read = ScanLine(line, size - 1);
  std::memcpy(buffer, line.data(), line.size());
  buffer[line.size()] = 0;
  return read;
}

bool CFileCE::ReadLine(std::string& line) {
  line.clear();
  std::string bytes;
  if (!ScanLine(bytes, bytes.max_size())) return false;
  // Converted only once the line is whole, so a multibyte character is never split.
  line = host::AnsiToUtf8(bytes);
  return true;
}

bool CFileCE::WriteLine(const std::string& text) {
  const std::string bytes = host::Utf8ToAnsi(text);
  return Write(bytes.data(), static_cast<UINT>(bytes.size())) &&
         Write(m_strLineEnd.data(), static_cast<UINT>(m_strLineEnd.size()));
}

std::string CFileCE::DetectLineEnd() {
  char head[257];
  std::string found;
  if (Seek(0, begin) == 0) {
    // One byte beyond the 256 looked at, so that a carriage return at the last of them still
    // sees whether a line feed follows.
    const UINT n = Read(head, sizeof head);
    for (UINT i = 0; i < std::min<UINT>(n, 256); ++i) {
      if (head[i] == '\r') {
        // The bound check covers a carriage return that is the last byte read.
        found = i + 1 < n && head[i + 1] == '\n' ? "\r\n" : "\r";
        break;
      }
      if (head[i] == '\n') {
        found = "\n";
        break;
      }
    }
    Seek(0, begin);
  }
  // An empty result is adopted too; ScanLine then finds no line ends and treats the rest of the
  // file as one line.
  m_strLineEnd = found;
  return found;
}

// Must close here: once the base destructor runs, the pending bytes can no longer be flushed.
CBufferedWriter::~CBufferedWriter() { CBufferedWriter::Close(); }

bool CBufferedWriter::Flush() {
  if (m_uPending == 0) return true;
  const UINT pending = m_uPending;
  // Cleared before the write, so that Close does not send a refused block a second time.
  m_uPending = 0;
  return WriteToHandle(m_pBuffer.get(), pending);
}

bool CBufferedWriter::Close() {
  if (!IsOpen()) return true;
  const bool flushed = Flush();
  // The base Close comes first in the expression, so a failed flush cannot skip it.
  return CFileCE::Close() && flushed;
}

bool CBufferedWriter::Write(const void* data, UINT size) {
  if (!IsOpen()) {
    MarkWriteFailed();
    return false;
  }
  if (size == 0) return true;
  // Earlier bytes go out first to keep the order. With a buffer size of 0 every non-empty write
  // takes this path, and the null buffer is never touched.
  if (size > m_uBufferSize) return Flush() && WriteToHandle(data, size);
  // With 4000 of 4096 bytes pending, 100 more exceed the 96 free, so the block is flushed and the
  // 100 start a new one. Subtracting avoids a sum that could overflow.
  if (size > m_uBufferSize - m_uPending && !Flush()) return false;
  std::memcpy(m_pBuffer.get() + m_uPending, data, size);
  m_uPending += size;
  return true;
}

UINT CBufferedWriter::Read(void* buffer, UINT size) {
  if (!Flush()) return 0;
  return ReadFromHandle(buffer, size);
}

LONGLONG CBufferedWriter::Seek(LONGLONG offset, UINT from) {
  // After the flush the handle stands at the logical position, which makes an offset from
  // `current` correct.
  if (!Flush()) return -1;
  return SeekHandle(offset, from);
}

LONGLONG CBufferedWriter::GetPosition() const {
  LONGLONG position = -1;
  if (!IsOpen() || !SetFilePointerEx(GetHandle(), 0, &position, FILE_CURRENT)) return -1;
  return position + m_uPending;
}

LONGLONG CBufferedWriter::GetLength() const {
  const LONGLONG length = GetHandleLength();
  return length < 0 ? -1 : length + m_uPending;
}
