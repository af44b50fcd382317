#include "SharedLib/file/FileLock.h"

CFileLock::CFileLock(std::string targetPath, unsigned lockFlags) : CSafeFileHandler(std::move(targetPath), false) {
  if (lockFlags & kCopyTarget) CopyTargetToPart();
  if (lockFlags & kReserveTarget) m_bReserved = ReserveTarget();
}

CFileLock::~CFileLock() {
  if (!m_bDone) CommitPart();
}

bool CFileLock::Commit() {
  m_bDone = true;
  return CommitPart();
}

void CFileLock::Abandon() {
  m_bDone = true;
  unsigned long long size = 0;
  if (m_bReserved && IsExistingFile(m_strTargetPath, &size) && size == 0) Delete(m_strTargetPath);
  Delete(GetPartFileName());
}
