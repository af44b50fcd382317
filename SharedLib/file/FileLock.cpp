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
  if (m_bReserved && IsPlaceholder(m_strTargetPath)) Delete(m_strTargetPath);
  Delete(GetPartFileName());
}
