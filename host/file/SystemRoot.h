#pragma once
// The system root: the host folder that stands for the root of the original's file system. The
// Windows paths the program builds (\JXData\..., \_Storage Card\...) and the registry hive live
// below it.

#include <string>

namespace host {

// $QUENRIX_ROOT when set, else ~/.local/share/Quenrix. Read once, on first use.
const std::string& GetSystemRoot();

// Replaces the system root (tests point it at a temporary folder). Not thread-safe: call it
// before other threads use paths.
void SetSystemRoot(const std::string& folder);

}  // namespace host
