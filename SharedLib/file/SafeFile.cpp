#include "SharedLib/file/SafeFile.h"

CSafeFile::~CSafeFile() { Close(); }

bool CSafeFile::OpenSafely(const char* fileName, UINT openFlags, unsigned lockFlags) {
  if (!fileName || (openFlags & 0x3) == modeReadWrite) return false;
  std::string name = fileName;
  if (openFlags & (modeCreate | modeWrite)) {
    m_pLock = std::make_unique<CFileLock>(name, lockFlags);
    name = m_pLock->GetWorkingFileName();
  }
  return OpenFile(name.c_str(), openFlags);
}

bool CSafeFile::Close() {
  bool ok = CFileCE::Close();
  if (m_pLock) {
    if (!m_pLock->Commit()) ok = false;
    m_pLock.reset();
  }
  return ok;
}
