#pragma once
// Menu programs: files named "*.mnu.exe" in the program's root folder and on the internal disk,
// listed as items of the set-up menu's Configuration page and run from it.
//
// Only a program the system may trust runs: a regular file (not a symbolic link) owned by the
// user the program runs as and writable by nobody else, since whoever can put or change such a
// file would otherwise run code with the program's rights. It is started directly (no shell sees
// its path, and it gets no arguments) and waited for while the UI thread goes on painting and
// handling its timers and bus messages; operator input meanwhile is dropped.

#include <string>
#include <vector>

struct SMenuExecutables {
  // Full Windows paths, in item order: root folder names first, then the disk's.
  std::vector<std::string> m_paths;
  // The item text of each path ("abc" for "abc.mnu.exe"); empty for a name that is only
  // ".mnu.exe", which gets no item but keeps its index.
  std::vector<std::string> m_texts;
};

// A name found in both folders is kept once, with the root folder's path.
SMenuExecutables FindMenuExecutables(const std::string& rootFolder, const std::string& diskFolder);

// Why a menu program may not run; empty when it may.
std::string CheckMenuExecutable(const std::string& windowsPath);

// Logs "Launching "<path>"", starts the program when CheckMenuExecutable allows it and waits for
// it to end (keeping the UI thread's non-input messages flowing). False, with "Failed to launch
// file "<path>" (error:%d)" in the log, when it did not start.
bool LaunchMenuExecutable(const std::string& windowsPath);
