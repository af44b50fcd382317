#pragma once
// Folder listings for trees whose contents are not trusted (a removable drive): symbolic links
// are never followed and only plain files and folders are listed, so a link or a device on the
// drive can neither lead a walk out of its tree nor be read as if it were a file.

#include <functional>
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

// True when a path below the Windows folder `windowsRoot` would pass through a symbolic link: any
// existing component of `relative` (the last one too) is a link. The root itself is trusted. The
// check stops at the first component that does not exist, for a create makes the rest as plain
// folders and files.
bool PathHasLinkBelow(const std::string& windowsRoot, const std::string& relative);

// Deletes the plain files whose names `matches` accepts in the host folder `hostFolder` (or, with
// `subfolder` a single name, in that folder of it, which must not be a symbolic link). Works on a
// handle of the folder opened once, so that a folder renamed or replaced by a link meanwhile
// cannot turn the deletions elsewhere; a link or anything else that is not a plain file stays.
// Gives the number deleted, or -1 (errno set) when the folder could not be opened.
int DeleteFilesInFolderNoFollow(const std::string& hostFolder, const std::string& subfolder,
                                const std::function<bool(const std::string& name)>& matches);

}  // namespace host
