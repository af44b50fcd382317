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

}  // namespace host
