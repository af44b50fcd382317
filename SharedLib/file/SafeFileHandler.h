#pragma once
// Names and moves the companion files of one target file: the working file (target + "._part_")
// that a writer fills, and the backup file (target + "._backup_"). A missing source makes a move,
// copy or delete fail quietly; the start-up tidier (FileSystemTidier.h) resolves what an
// interruption leaves. With logging on, every delete, rename, copy and reserve is written to the
// program log at the information level.
//
// Every replacement of one name by another is a single replacing rename that returns once it is
// on the disk, so no moment leaves neither the old nor the new content under the target's name.

#include <string>

class CSafeFileHandler {
 public:
  CSafeFileHandler(std::string targetPath, bool logging);
  virtual ~CSafeFileHandler() = default;

  virtual std::string GetWorkingFileName() const { return GetPartFileName(); }
  virtual std::string GetPartFileName() const { return m_strTargetPath + "." + "_part_"; }
  virtual std::string GetBackupFileName() const { return m_strTargetPath + "." + "_backup_"; }
  // Creates an empty placeholder under the target's name when nothing is there, marked as one by
  // its last-write time (IsPlaceholder): true when the name was free (whether or not the
  // placeholder could be made), false when a file holds it.
  virtual bool ReserveTarget();
  virtual void MoveTargetToPart();
  virtual void CopyTargetToPart();
  // Makes the working file the target; false when the working file could not take the target's
  // name (the target then holds what it held before).
  virtual bool CommitPart();
  // Deletes the target when it is a placeholder left by ReserveTarget (a file written empty and
  // committed stays), then the working file.
  virtual void DiscardPart();
  virtual void MoveTargetToBackup();
  virtual void CopyTargetToBackup();
  // Puts the backup's content under the target's name.
  virtual bool RestoreBackup();
  // Returns once the deletion is on the disk.
  virtual bool DeleteBackup();
  virtual std::string GetTargetFileName() const { return m_strTargetPath; }

 protected:
  bool Rename(const std::string& from, const std::string& to, bool replace);
  bool Copy(const std::string& from, const std::string& to);
  bool Delete(const std::string& path);

  const char* const m_pszLogPrefix = "File Handler:";
  const std::string m_strTargetPath;
  const bool m_bLogging;
};

// True when the name holds an empty placeholder made by ReserveTarget.
bool IsPlaceholder(const std::string& path);

// True when the name exists and is a file (a folder counts as absent); size in bytes.
bool IsExistingFile(const std::string& path, unsigned long long* size = nullptr);

// For crash tests: called with a short step name after each step of a safe write or append
// that changes the disk. Null for none.
using SafeFileStepHook = void (*)(const char* step);
void SetSafeFileStepHook(SafeFileStepHook hook);
void ReachSafeFileStep(const char* step);
