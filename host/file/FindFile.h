#pragma once
// Folder listings: FindFirstFile, FindNextFile and FindClose with Windows wildcards.
//
// The listing is taken whole when the search starts and sorted (names compared ignoring ASCII
// case, then byte by byte), so results do not depend on the order the disk keeps. "." and ".."
// are not listed. A find handle is a kernel-table handle.

#include <string>

#include "host/file/File.h"

struct WIN32_FIND_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  char cFileName[MAX_PATH];  // UTF-8
  char cAlternateFileName[14];  // always empty: there are no short names
};
using LPWIN32_FIND_DATA = WIN32_FIND_DATA*;

// lpFileName is a folder path and a pattern for the last component ("\JXData\Designs\*.dxf").
// No match: INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND; a missing folder gives
// ERROR_PATH_NOT_FOUND.
HANDLE FindFirstFile(LPCSTR lpFileName, LPWIN32_FIND_DATA lpFindFileData);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFile(HANDLE hFindFile, LPWIN32_FIND_DATA lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

namespace host {

// Windows wildcard match of a name: "*" any run of characters, "?" exactly one character, other
// characters equal ignoring ASCII case. As on Windows, "*" and "*.*" match every name, a pattern
// ending in ".*" also matches the name without that extension ("a.*" matches "a"), and one
// ending in "." matches names without a dot ("*." matches "README"). Names have no short forms,
// so "*.txt" does not match "a.txt1".
bool MatchWildcard(const std::string& pattern, const std::string& name);

}  // namespace host
