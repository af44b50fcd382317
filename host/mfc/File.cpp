#include "host/mfc/File.h"

#include "host/kernel/Handle.h"

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

int CFileException::OsErrorToException(LONG error) {
  switch (error) {
    case 0: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED: return accessDenied;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    default: return genericException;
  }
}

CFile::~CFile() {
  if (IsOpen()) Close();
}

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  if (IsOpen()) Close();
  if (!lpszFileName || !*lpszFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    if (pError) *pError = CFileException{CFileException::badPath, ERROR_INVALID_PARAMETER, ""};
    return FALSE;
  }
  DWORD access = 0;
  switch (nOpenFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    default: access = GENERIC_READ | GENERIC_WRITE; break;
  }
  DWORD share = 0;
  switch (nOpenFlags & 0x70) {
    case shareExclusive: share = 0; break;
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    default: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
  }
  DWORD disposition = OPEN_EXISTING;
  if (nOpenFlags & modeCreate) disposition = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  const DWORD attributes = FILE_ATTRIBUTE_NORMAL | ((nOpenFlags & osWriteThrough) ? FILE_FLAG_WRITE_THROUGH : 0);
  HANDLE h = CreateFile(lpszFileName, access, share, nullptr, disposition, attributes, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (pError) *pError = CFileException{CFileException::OsErrorToException(static_cast<LONG>(error)),
                                         static_cast<LONG>(error), lpszFileName};
    SetLastError(error);
    return FALSE;
  }
  // CreateFile reports an existing file it opened with ERROR_ALREADY_EXISTS; that is success.
  SetLastError(0);
  m_hFile = h;
  m_strFileName = lpszFileName;
  return TRUE;
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
  if (!IsOpen()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  DWORD read = 0;
  if (!ReadFile(m_hFile, lpBuf, nCount, &read, nullptr)) return 0;
  return read;
}

BOOL CFile::Write(const void* lpBuf, UINT nCount) {
  if (!IsOpen()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DWORD written = 0;
  if (!WriteFile(m_hFile, lpBuf, nCount, &written, nullptr)) return FALSE;
  if (written != nCount) {
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return TRUE;
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
  LONGLONG position = 0;
  const DWORD method = nFrom == end ? FILE_END : nFrom == current ? FILE_CURRENT : FILE_BEGIN;
  if (!IsOpen() || !SetFilePointerEx(m_hFile, lOff, &position, method)) return static_cast<ULONGLONG>(-1);
  return static_cast<ULONGLONG>(position);
}

ULONGLONG CFile::GetPosition() const {
  LONGLONG position = 0;
  if (!IsOpen() || !SetFilePointerEx(m_hFile, 0, &position, FILE_CURRENT)) return 0;
  return static_cast<ULONGLONG>(position);
}

ULONGLONG CFile::GetLength() const {
  LONGLONG size = 0;
  if (!IsOpen() || !GetFileSizeEx(m_hFile, &size)) return 0;
  return static_cast<ULONGLONG>(size);
}

BOOL CFile::SetLength(ULONGLONG newLength) {
  const ULONGLONG at = GetPosition();
  if (Seek(static_cast<LONGLONG>(newLength), begin) == static_cast<ULONGLONG>(-1)) return FALSE;
  const BOOL ok = SetEndOfFile(m_hFile);
  Seek(static_cast<LONGLONG>(std::min(at, newLength)), begin);
  return ok;
}

BOOL CFile::Flush() { return IsOpen() && FlushFileBuffers(m_hFile); }

void CFile::Close() {
  if (IsOpen()) CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
  m_strFileName.Empty();
}

void CFile::Abort() { Close(); }

CString CFile::GetFileName() const {
  const int slash = std::max(m_strFileName.ReverseFind('\\'), m_strFileName.ReverseFind('/'));
  return m_strFileName.Mid(slash + 1);
}
