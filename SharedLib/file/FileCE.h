#pragma once
// A file over a Windows file handle whose operations never throw: open, close, seek and length
// report failure by their result. Reads go through a read buffer of the size given at
// construction (0: unbuffered), and lines are read in the file's own line-end convention
// (DetectLineEnd; "\r\n" until then). Open flags are those of the file class: read 0x0000,
// write 0x0001, read-write 0x0002, create 0x1000, no-truncate 0x2000, and the share modes
// exclusive 0x0010, deny write 0x0020, deny read 0x0030, deny none 0x0040 (without one, a file
// opened for reading shares reading and writing, one opened for writing shares reading).
//
// The handle's position is always at the end of the buffered bytes; GetPosition and Seek work in
// the logical position, what the next Read delivers.

#include <memory>
#include <string>

#include "host/win/WinTypes.h"

class CFileCE {
 public:
  static constexpr UINT modeRead = 0x0000;
  static constexpr UINT modeWrite = 0x0001;
  static constexpr UINT modeReadWrite = 0x0002;
  static constexpr UINT shareExclusive = 0x0010;
  static constexpr UINT shareDenyWrite = 0x0020;
  static constexpr UINT shareDenyRead = 0x0030;
  static constexpr UINT shareDenyNone = 0x0040;
  static constexpr UINT modeCreate = 0x1000;
  static constexpr UINT modeNoTruncate = 0x2000;

  enum ESeekPosition : UINT { begin = 0, current = 1, end = 2 };

  // `bufferSize`: the size of the read buffer (and of a CBufferedWriter's write buffer).
  explicit CFileCE(UINT bufferSize);
  virtual ~CFileCE();
  CFileCE(const CFileCE&) = delete;
  CFileCE& operator=(const CFileCE&) = delete;

  virtual bool OpenFile(const char* fileName, UINT openFlags);
  // Closes the file; false when a write failed or what was written could not be made to reach
  // the disk. Closing a file that is not open succeeds.
  virtual bool Close();

  // Writes all of the data; false (and the file marked failed) when not all of it was written.
  virtual bool Write(const void* data, UINT size);
  // Up to `size` bytes; the number delivered, 0 at the end of the file or on an error.
  virtual UINT Read(void* buffer, UINT size);
  // The new logical position, or -1 (the position unknown, the buffer emptied) on failure.
  virtual LONGLONG Seek(LONGLONG offset, UINT from);
  // The logical position; -1 when the file is not open.
  virtual LONGLONG GetPosition() const;
  // The file's length; -1 when it cannot be read.
  virtual LONGLONG GetLength() const;

  // The next line without its line end, at most size - 1 bytes, terminated; a longer line is cut
  // there and its rest comes with the next call. False at the end of the file with nothing read
  // (and for a size below 2, which holds no character).
  virtual bool ReadString(char* buffer, UINT size);
  // The next line, converted from the ANSI code page to UTF-8; false at the end of the file
  // with nothing read.
  virtual bool ReadLine(std::string& line);
  // Every byte of the text converted to the ANSI code page, then the line end.
  virtual bool WriteLine(const std::string& text);
  // Looks at the first 256 bytes for the first carriage return or line feed and adopts "\r\n",
  // "\r" or "\n" as the line end, or none when there is neither; the file is left at its start.
  virtual std::string DetectLineEnd();
  const std::string& GetLineEnd() const { return m_strLineEnd; }

  // For a caller that writes through GetHandle() and saw a write fail.
  void MarkWriteFailed() { m_bWriteFailed = true; }
  bool HasWriteFailed() const { return m_bWriteFailed; }

  bool IsOpen() const { return m_hFile != nullptr; }
  // The open file's handle, for direct writes that bypass the buffer; null while closed.
  HANDLE GetHandle() const { return m_hFile; }
  const std::string& GetFileName() const { return m_strFileName; }

 protected:
  // The handle's own calls: the bytes moved (0 on failure) and the handle's position.
  bool WriteToHandle(const void* data, UINT size);
  UINT ReadFromHandle(void* buffer, UINT size);
  LONGLONG SeekHandle(LONGLONG offset, UINT from);
  LONGLONG GetHandleLength() const;
  // Unread buffered bytes are given back to the file (the handle moves back over them).
  bool DropReadBuffer();

  const UINT m_uBufferSize;
  std::unique_ptr<BYTE[]> m_pBuffer;
  UINT m_uIndex = 0;  // the next unread byte of the buffer
  UINT m_uFill = 0;   // valid bytes in the buffer

 private:
  // Collects the next line's bytes into `line` (at most `limit`); false at the end of the file
  // with nothing consumed.
  bool ScanLine(std::string& line, size_t limit);
  bool Refill();

  HANDLE m_hFile = nullptr;
  UINT m_uOpenFlags = 0;
  bool m_bWriteFailed = false;
  std::string m_strFileName;
  std::string m_strLineEnd = "\r\n";
};

// A file whose writes collect in the buffer and reach the file in blocks. Reads and seeks flush
// first and then go straight to the file; positions and the length count the bytes not yet
// written. A refused write is reported by the Write or Flush that made it and by Close.
class CBufferedWriter : public CFileCE {
 public:
  explicit CBufferedWriter(UINT bufferSize) : CFileCE(bufferSize) {}
  ~CBufferedWriter() override;

  bool Close() override;
  bool Write(const void* data, UINT size) override;
  UINT Read(void* buffer, UINT size) override;
  LONGLONG Seek(LONGLONG offset, UINT from) override;
  LONGLONG GetPosition() const override;
  LONGLONG GetLength() const override;
  // A writer reads no lines.
  bool ReadString(char*, UINT) override { return false; }
  bool ReadLine(std::string&) override { return false; }

  // Writes the pending bytes; false when the file refused them (they are dropped, and the file
  // is marked failed).
  bool Flush();

 private:
  UINT m_uPending = 0;
};
