#pragma once
// Folder listings for trees whose contents are not trusted (a removable drive): symbolic links
// are never followed and only plain files and folders are listed, so a link or a device on the
// drive can neither lead a walk out of its tree nor be read as if it were a file.

#include <string>
#include <vector>

#include "host/win/WinTypes.h"

namespace host {

struct CListedItem {
  std::string m_strName;  // UTF-8, as the disk holds it
  bool m_bFolder = false;
  FILETIME m_ftLastWrite{};
  ULONGLONG m_nSize = 0;  // 0 for folders
};

// The plain files and folders of the Windows folder, in the order the disk gives them; symbolic
// links, devices, pipes and sockets are left out. False (last error set) when the folder does
// not exist, is not a folder or is itself a symbolic link.
bool ListFolderNoFollow(const std::string& windowsFolder, std::vector<CListedItem>* items);

}  // namespace host
