#include "host/file/TreeListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/file/File.h"
#include "host/file/Path.h"

namespace host {

bool ListFolderNoFollow(const std::string& windowsFolder, std::vector<CListedItem>* items) {
  items->clear();
  const std::string path = MapPath(windowsFolder);
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
    return false;
  }
  DIR* stream = fdopendir(fd);
  if (!stream) {
    close(fd);
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  while (const dirent* entry = readdir(stream)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
    CListedItem item;
    item.m_strName = name;
    item.m_bFolder = S_ISDIR(st.st_mode);
    item.m_ftLastWrite = FileTimeFromTimespec(st.st_mtim);
    item.m_nSize = item.m_bFolder ? 0 : static_cast<ULONGLONG>(st.st_size);
    items->push_back(std::move(item));
  }
  closedir(stream);
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool PathHasLinkBelow(const std::string& windowsRoot, const std::string& relative) {
  if (relative.empty()) return false;
  std::string root = MapPath(windowsRoot);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  const std::string full = MapPath(windowsRoot + "\\" + relative);
  // A relative path that maps outside the root is refused as if it were a link.
  if (root.empty() || full.size() <= root.size() + 1 || full.compare(0, root.size(), root) != 0 ||
      (root != "/" && full[root.size()] != '/'))
    return true;
  size_t at = root == "/" ? 1 : root.size() + 1;
  while (at <= full.size()) {
    size_t end = full.find('/', at);
    if (end == std::string::npos) end = full.size();
    struct stat st;
    if (lstat(full.substr(0, end).c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) return true;
    at = end + 1;
  }
  return false;
}

int DeleteFilesInFolderNoFollow(const std::string& hostFolder, const std::string& subfolder,
                                const std::function<bool(const std::string& name)>& matches) {
  int fd = open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (!subfolder.empty()) {
    const int inner = subfolder.find('/') == std::string::npos
                          ? openat(fd, subfolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                          : (errno = EINVAL, -1);
    const int saved = errno;
    close(fd);
    errno = saved;
    if (inner < 0) return -1;
    fd = inner;
  }
  DIR* stream = fdopendir(fd);
  if (!stream) {
    const int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(stream)) {
    struct stat st;
    if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (matches(entry->d_name)) names.emplace_back(entry->d_name);
  }
  // A name swapped for a link after the check is unlinked itself: nothing it points at goes.
  int deleted = 0;
  for (const std::string& name : names)
    if (unlinkat(fd, name.c_str(), 0) == 0) ++deleted;
  closedir(stream);
  return deleted;
}

}  // namespace host
