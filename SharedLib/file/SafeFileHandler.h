#pragma once
// Names and moves the companion files of one target file: the working file (target + "._part_")
// that a writer fills, and the backup file (target + "._backup_"). A missing source makes a move,
// copy or delete fail quietly; the start-up tidier resolves what an interruption leaves.

#include <string>

class CSafeFileHandler {
 public:
  CSafeFileHandler(std::string targetPath, bool logging);
  virtual ~CSafeFileHandler() = default;

  virtual std::string GetWorkingFileName() const { return GetPartFileName(); }
  virtual std::string GetPartFileName() const { return m_strTargetPath + "." + "_part_"; }
  virtual std::string GetBackupFileName() const { return m_strTargetPath + "." + "_backup_"; }
  virtual void MoveTargetToPart();
  virtual void CopyTargetToPart();
  // Makes the working file the target; false when the working file could not take the target's
  // name (the target then holds what it held before).
  virtual bool CommitPart();
  virtual std::string GetTargetFileName() const { return m_strTargetPath; }

 protected:
  bool Rename(const std::string& from, const std::string& to, bool replace);
  bool Copy(const std::string& from, const std::string& to);

  const char* const m_pszLogPrefix = "File Handler:";
  const std::string m_strTargetPath;
  const bool m_bLogging;
};
