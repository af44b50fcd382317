/*
 * Equates design storage with the root folder and queries its file attributes afresh on every
 * call, so nothing is cached.
 */
#include "SharedLib/platform/DesignStorage.h"

#include "SharedLib/platform/Folders.h"
#include "host/file/FileSystem.h"

std::string GetDesignStorageFolder() { return GetRootFolder(); }

bool IsStorageCardPresent() {
  const DWORD attributes = GetFileAttributes(GetDesignStorageFolder().c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
