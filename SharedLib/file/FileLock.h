#pragma once
// Prepares a working file for a new content of the target; Commit, or the destructor, makes the
// working file the target in one replacing rename. The target keeps its old content under its
// name until then, so an interruption at any moment leaves the old or the new content.
//
// Lock flags: kCopyTarget starts the working file as a copy of the target (for writers that add
// to it); kReserveTarget puts an empty placeholder under a free target name for the time of the
// write.

#include "SharedLib/file/SafeFileHandler.h"

class CFileLock : public CSafeFileHandler {
 public:
  static constexpr unsigned kReserveTarget = 0x1;
  static constexpr unsigned kCopyTarget = 0x2;

  CFileLock(std::string targetPath, unsigned lockFlags);
  ~CFileLock() override;

  // Commits now and reports whether it worked; the destructor then does nothing more.
  bool Commit();
  // Gives the new content up: deletes the working file and the placeholder this lock made, and
  // leaves the target as it was. The destructor then does nothing more.
  void Abandon();

 private:
  bool m_bDone = false;
  bool m_bReserved = false;
};
