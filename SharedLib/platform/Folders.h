#pragma once
// The program's folders: the root (the data folder, set once at start-up), the internal disk and
// the removable storage card below it. Windows paths, mapped onto the host disk by the file calls.

#include <string>

#include "host/win/WinTypes.h"

void SetRootFolder(const std::string& folder);
std::string GetRootFolder();
// Root + "\_Disk".
std::string GetDiskFolder();
std::string GetInternalDiskFolder();  // the same
// Root + "\_Storage Card".
std::string GetStorageCardFolder();
std::string GetRemovableCardFolder();  // the same

// Space figures are not known on the desktop: each given figure becomes all ones; true.
bool GetStorageSpace(ULONGLONG* available, ULONGLONG* total);
// False for the "unknown" figure (all ones).
bool IsStorageSpaceAvailable(ULONGLONG value);

// Whether the disk that holds the Windows folder (or, while it does not exist, its nearest
// existing parent) has at least `bytes` free. True when the disk cannot say: the write that
// follows then reports its own failure.
bool HasFreeSpaceFor(const std::string& folder, ULONGLONG bytes);
