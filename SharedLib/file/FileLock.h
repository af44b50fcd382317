#pragma once
// Takes a target file out of service for its lifetime: at construction the target's content
// moves (or, with kCopyTarget, is copied) to the working file; Commit, or the destructor, makes
// the working file the target again.

#include "SharedLib/file/SafeFileHandler.h"

class CFileLock : public CSafeFileHandler {
 public:
  static constexpr unsigned kCopyTarget = 0x2;

  CFileLock(std::string targetPath, unsigned lockFlags);
  ~CFileLock() override;

  // Commits now and reports whether it worked; the destructor then does nothing more.
  bool Commit();

 private:
  bool m_bCommitted = false;
};
