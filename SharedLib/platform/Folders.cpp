/*
 * Keeps one process-wide root folder and builds the disk and card paths from it on each call, so a
 * changed root shows at once in later calls. Until SetRootFolder runs the root is empty and those
 * paths start at their own backslash. The free-space check works on the path it is given and does
 * not consult the root.
 */
#include "SharedLib/platform/Folders.h"

#include <mutex>

#include "host/file/FileSystem.h"

namespace {

// Written at start-up; the lock only keeps a late writer from tearing a reader's copy.
std::mutex& RootLock() {
  // Created on first use and never deleted, so it stays valid while other statics are destroyed at
  // exit.
  static std::mutex* lock = new std::mutex;
  return *lock;
}
std::string& Root() {
  static std::string* root = new std::string;
  return *root;
}

constexpr ULONGLONG kUnknownSpace = ~0ULL;

}  // namespace

void SetRootFolder(const std::string& folder) {
  std::lock_guard<std::mutex> guard(RootLock());
  Root() = folder;
}

std::string GetRootFolder() {
  std::lock_guard<std::mutex> guard(RootLock());
  return Root();
}

std::string GetDiskFolder() { return GetRootFolder() + "\\_Disk"; }
std::string GetInternalDiskFolder() { return GetDiskFolder(); }
std::string GetStorageCardFolder() { return GetRootFolder() + "\\_Storage Card"; }
std::string GetRemovableCardFolder() { return GetStorageCardFolder(); }

bool GetStorageSpace(ULONGLONG* available, ULONGLONG* total) {
  if (available) *available = kUnknownSpace;
  if (total) *total = kUnknownSpace;
  return true;
}

bool IsStorageSpaceAvailable(ULONGLONG value) { return value != kUnknownSpace; }

bool HasFreeSpaceFor(const std::string& folder, ULONGLONG bytes) {
  std::string path = folder;
  // Climbs to the nearest existing parent: "\Data\New" becomes "\Data", then an empty path, which
  // is queried as "\".
  while (!path.empty() && (GetFileAttributes(path.c_str()) == INVALID_FILE_ATTRIBUTES)) {
    const size_t slash = path.find_last_of('\\');
    path = slash == std::string::npos ? std::string() : path.substr(0, slash);
  }
  ULONGLONG available = 0;
  if (!GetDiskFreeSpaceEx(path.empty() ? "\\" : path.c_str(), &available, nullptr, nullptr)) return true;
  return available >= bytes;
}
