#pragma once
// CFile: a file over the host's file handles (Windows paths mapped onto the system root). Errors
// are return values with the last error set (Open false, Read 0, Write false), never exceptions;
// a CFileException, when given to Open, receives the cause.

#include "host/file/File.h"
#include "host/file/FileSystem.h"
#include "host/mfc/String.h"

class CFileException {
 public:
  enum { none = 0, genericException, fileNotFound, badPath, tooManyOpenFiles, accessDenied, invalidFile, removeCurrentDir,
         directoryFull, badSeek, hardIO, sharingViolation, lockViolation, diskFull, endOfFile };
  int m_cause = none;
  LONG m_lOsError = 0;
  CString m_strFileName;
  static int OsErrorToException(LONG error);
};

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeNoTruncate = 0x0100,
    modeCreate = 0x1000,
    typeText = 0x4000,
    typeBinary = 0x8000,
    osWriteThrough = 0x10000,
  };
  enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };
  static const HANDLE hFileNull;

  CFile() = default;
  CFile(LPCSTR lpszFileName, UINT nOpenFlags) { Open(lpszFileName, nOpenFlags); }
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  virtual ~CFile();

  virtual BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
  virtual UINT Read(void* lpBuf, UINT nCount);
  virtual BOOL Write(const void* lpBuf, UINT nCount);
  virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  void SeekToBegin() { Seek(0, begin); }
  virtual ULONGLONG GetPosition() const;
  virtual ULONGLONG GetLength() const;
  virtual BOOL SetLength(ULONGLONG newLength);
  virtual BOOL Flush();
  virtual void Close();
  virtual void Abort();
  virtual CString GetFileName() const;
  virtual CString GetFilePath() const { return m_strFileName; }
  bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE && m_hFile != nullptr; }
  operator HANDLE() const { return m_hFile; }  // NOLINT

  static BOOL Remove(LPCSTR lpszFileName) { return DeleteFile(lpszFileName); }
  static BOOL Rename(LPCSTR lpszOldName, LPCSTR lpszNewName) { return MoveFile(lpszOldName, lpszNewName); }

  HANDLE m_hFile = INVALID_HANDLE_VALUE;

 protected:
  CString m_strFileName;
};
