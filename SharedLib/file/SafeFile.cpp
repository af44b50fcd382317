#include "SharedLib/file/SafeFile.h"

CSafeFile::~CSafeFile() { Close(); }

bool CSafeFile::OpenSafely(const char* fileName, UINT openFlags, unsigned lockFlags) {
  if (!fileName || (openFlags & 0x3) == modeReadWrite) return false;
  Close();
  std::string name = fileName;
  if (openFlags & (modeCreate | modeWrite)) {
    m_pLock = std::make_unique<CFileLock>(name, lockFlags);
    name = m_pLock->GetWorkingFileName();
  }
  const bool opened = OpenFile(name.c_str(), openFlags);
  if (!opened && m_pLock) {
    m_pLock->Abandon();
    m_pLock.reset();
  }
  return opened;
}

bool CSafeFile::Close() {
  const bool wasOpen = IsOpen();
  bool ok = CFileCE::Close();
  ReachSafeFileStep("close");
  if (m_pLock) {
    if (wasOpen && ok) {
      ok = m_pLock->Commit();
    } else {
      m_pLock->Abandon();
      ok = false;
    }
    m_pLock.reset();
  }
  return ok;
}
