#include "SharedLib/file/FileLock.h"

CFileLock::CFileLock(std::string targetPath, unsigned lockFlags) : CSafeFileHandler(std::move(targetPath), false) {
  if (lockFlags & kCopyTarget) {
    CopyTargetToPart();
  } else {
    MoveTargetToPart();
  }
}

CFileLock::~CFileLock() {
  if (!m_bCommitted) CommitPart();
}

bool CFileLock::Commit() {
  m_bCommitted = true;
  return CommitPart();
}
