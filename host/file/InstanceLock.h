#pragma once
// One running copy of a program per system root: an exclusive advisory lock (flock) on a lock
// file in the system root, held for as long as the object lives. The kernel drops the lock when
// the process ends however it ends, so a crash or a kill leaves no stale lock behind. The lock
// file itself is left in place; only its lock means anything.

#include <string>

namespace host {

// A program that restarts itself (a new language, new firmware) starts its new copy just before
// the old one ends, so the new copy waits this long for the old one to let go of the root.
inline constexpr int kInstanceHandOverMs = 5000;

class CInstanceLock {
 public:
  CInstanceLock() = default;
  ~CInstanceLock();
  CInstanceLock(const CInstanceLock&) = delete;
  CInstanceLock& operator=(const CInstanceLock&) = delete;

  // Takes the lock on "<system root>/<name>.lock", creating the system root and the file when they
  // are missing. While another holder (another process, or another object in this one) has it,
  // tries again for up to waitMs. False when the holder kept it that long, or when the file cannot
  // be opened; GetError() then says which.
  bool Acquire(const std::string& name, int waitMs = 0);
  void Release();
  bool IsHeld() const { return m_fd >= 0; }
  // The lock file's host path, as Acquire last tried it.
  const std::string& GetPath() const { return m_strPath; }
  // True when Acquire failed because another holder has the lock.
  bool IsHeldElsewhere() const { return m_bHeldElsewhere; }
  const std::string& GetError() const { return m_strError; }

 private:
  int m_fd = -1;
  bool m_bHeldElsewhere = false;
  std::string m_strPath;
  std::string m_strError;
};

}  // namespace host
