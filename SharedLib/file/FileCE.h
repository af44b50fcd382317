#pragma once
// A file over a Windows file handle, opened without exceptions. Open flags are those of the file
// class: read 0x0000, write 0x0001, read-write 0x0002, create 0x1000, no-truncate 0x2000.

#include <string>

#include "host/win/WinTypes.h"

class CFileCE {
 public:
  static constexpr UINT modeRead = 0x0000;
  static constexpr UINT modeWrite = 0x0001;
  static constexpr UINT modeReadWrite = 0x0002;
  static constexpr UINT modeCreate = 0x1000;
  static constexpr UINT modeNoTruncate = 0x2000;

  // `bufferSize`: the size of the write buffer for buffered writes.
  explicit CFileCE(UINT bufferSize);
  virtual ~CFileCE();
  CFileCE(const CFileCE&) = delete;
  CFileCE& operator=(const CFileCE&) = delete;

  virtual bool OpenFile(const char* fileName, UINT openFlags);
  // Closes the file; false when a write failed or what was written could not be made to reach
  // the disk. Closing a file that is not open succeeds.
  virtual bool Close();

  // Writes all of the data; false (and the file marked failed) when not all of it was written.
  bool Write(const void* data, UINT size);
  // For a caller that writes through GetHandle() and saw a write fail.
  void MarkWriteFailed() { m_bWriteFailed = true; }
  bool HasWriteFailed() const { return m_bWriteFailed; }

  bool IsOpen() const { return m_hFile != nullptr; }
  // The open file's handle, for direct writes that bypass the buffer; null while closed.
  HANDLE GetHandle() const { return m_hFile; }
  const std::string& GetFileName() const { return m_strFileName; }

 protected:
  UINT m_uBufferSize;
  const char* m_pszLineEnd = "\r\n";

 private:
  HANDLE m_hFile = nullptr;
  UINT m_uOpenFlags = 0;
  bool m_bWriteFailed = false;
  std::string m_strFileName;
};
