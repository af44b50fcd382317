#include "host/file/FindFile.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "host/file/Path.h"
#include "host/kernel/detail/KernelObject.h"

namespace host {
namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Index after the UTF-8 character that starts at i.
size_t NextCharacter(const std::string& text, size_t i) {
  ++i;
  while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  return i;
}

bool MatchPlain(const std::string& pattern, const std::string& name) {
  size_t p = 0, n = 0;
  size_t starP = std::string::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n = NextCharacter(name, n);
    } else if (p < pattern.size() && LowerAscii(pattern[p]) == LowerAscii(name[n])) {
      ++p;
      ++n;
    } else if (starP != std::string::npos) {
      // Let the last star take one more character and try again from there.
      p = starP + 1;
      starN = NextCharacter(name, starN);
      n = starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool LessForListing(const WIN32_FIND_DATA& a, const WIN32_FIND_DATA& b) {
  const char* x = a.cFileName;
  const char* y = b.cFileName;
  for (size_t i = 0;; ++i) {
    char cx = LowerAscii(x[i]), cy = LowerAscii(y[i]);
    if (cx != cy) return static_cast<unsigned char>(cx) < static_cast<unsigned char>(cy);
    if (cx == 0) break;
  }
  return strcmp(x, y) < 0;
}

class CFindSearch final : public CKernelObject {
 public:
  explicit CFindSearch(std::vector<WIN32_FIND_DATA> entries) : m_entries(std::move(entries)) {}

  int GetWaitFds(pollfd*) const override { return 0; }
  bool TryAcquire() override { return false; }
  const char* GetKindName() const override { return "FindFile"; }

  bool Next(WIN32_FIND_DATA* data) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_nNext >= m_entries.size()) return false;
    *data = m_entries[m_nNext++];
    return true;
  }

 private:
  std::mutex m_lock;
  const std::vector<WIN32_FIND_DATA> m_entries;
  size_t m_nNext = 0;
};

HANDLE FailSearch(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

bool MatchWildcard(const std::string& pattern, const std::string& name) {
  if (pattern == "*" || pattern == "*.*") return true;
  if (MatchPlain(pattern, name)) return true;
  const size_t size = pattern.size();
  if (size >= 2 && pattern.compare(size - 2, 2, ".*") == 0) return MatchPlain(pattern.substr(0, size - 2), name);
  if (size >= 1 && pattern[size - 1] == '.' && name.find('.') == std::string::npos)
    return MatchPlain(pattern.substr(0, size - 1), name);
  return false;
}

}  // namespace host

HANDLE FindFirstFile(LPCSTR lpFileName, LPWIN32_FIND_DATA lpFindFileData) {
  if (!lpFileName || !lpFindFileData) return host::FailSearch(ERROR_INVALID_PARAMETER);
  const std::string searchPath = lpFileName;
  std::string folder, pattern;
  const size_t cut = searchPath.find_last_of("\\/");
  if (cut != std::string::npos) {
    folder = searchPath.substr(0, cut + 1);
    pattern = searchPath.substr(cut + 1);
  } else if (searchPath.size() >= 2 && searchPath[1] == ':') {
    folder = searchPath.substr(0, 2) + "\\";
    pattern = searchPath.substr(2);
  } else {
    pattern = searchPath;
  }
  if (pattern.empty()) return host::FailSearch(ERROR_FILE_NOT_FOUND);
  const std::string hostFolder = folder.empty() ? std::string(".") : host::MapPath(folder);

  DIR* stream = opendir(hostFolder.c_str());
  if (!stream) return host::FailSearch(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
  std::vector<WIN32_FIND_DATA> entries;
  while (const dirent* entry = readdir(stream)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || name.size() >= MAX_PATH || !host::MatchWildcard(pattern, name)) continue;
    host::FileInfo info;
    if (!host::StatFileInfo(host::JoinHostPath(hostFolder, name).c_str(), -1, name, &info)) continue;
    WIN32_FIND_DATA data{};
    data.dwFileAttributes = info.attributes;
    data.ftCreationTime = info.creationTime;
    data.ftLastAccessTime = info.lastAccessTime;
    data.ftLastWriteTime = info.lastWriteTime;
    data.nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(info.size);
    memcpy(data.cFileName, name.c_str(), name.size() + 1);
    entries.push_back(data);
  }
  closedir(stream);
  if (entries.empty()) return host::FailSearch(ERROR_FILE_NOT_FOUND);
  std::sort(entries.begin(), entries.end(), host::LessForListing);

  auto search = std::make_shared<host::CFindSearch>(std::move(entries));
  search->Next(lpFindFileData);
  HANDLE handle = host::RegisterHandle(std::move(search));
  if (!handle) return INVALID_HANDLE_VALUE;
  SetLastError(ERROR_SUCCESS);
  return handle;
}

BOOL FindNextFile(HANDLE hFindFile, LPWIN32_FIND_DATA lpFindFileData) {
  auto search = host::LookupHandleAs<host::CFindSearch>(hFindFile);
  if (!search) return FALSE;
  if (!lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!search->Next(lpFindFileData)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
  if (!host::LookupHandleAs<host::CFindSearch>(hFindFile)) return FALSE;
  return CloseHandle(hFindFile);
}
