#include "SharedLib/file/FileCE.h"

#include "host/file/File.h"

CFileCE::CFileCE(UINT bufferSize) : m_uBufferSize(bufferSize) {}

CFileCE::~CFileCE() { Close(); }

bool CFileCE::OpenFile(const char* fileName, UINT openFlags) {
  CFileCE::Close();  // this file's handle only: a derived Close may do more than close
  if (!fileName) return false;
  const UINT access = openFlags & 0x3;
  DWORD desired = GENERIC_READ;
  if (access == modeWrite) desired = GENERIC_WRITE;
  if (access == modeReadWrite) desired = GENERIC_READ | GENERIC_WRITE;
  DWORD disposition = OPEN_EXISTING;
  if (openFlags & modeCreate) disposition = (openFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  const DWORD share = access == modeRead ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
  HANDLE file = CreateFile(fileName, desired, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  m_hFile = file;
  m_bWriteFailed = false;
  m_uOpenFlags = openFlags;
  m_strFileName = fileName;
  return true;
}

bool CFileCE::Close() {
  if (!m_hFile) return true;
  bool ok = true;
  // What was written must be on the disk before a caller builds on it (a safe replacement renames
  // the file next).
  if (m_uOpenFlags & (modeWrite | modeReadWrite)) ok = FlushFileBuffers(m_hFile) != FALSE;
  if (!CloseHandle(m_hFile)) ok = false;
  m_hFile = nullptr;
  return ok && !m_bWriteFailed;
}

bool CFileCE::Write(const void* data, UINT size) {
  DWORD written = 0;
  if (!m_hFile || !WriteFile(m_hFile, data, size, &written, nullptr) || written != size) {
    m_bWriteFailed = true;
    return false;
  }
  return true;
}
