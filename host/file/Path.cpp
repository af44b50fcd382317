#include "host/file/Path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "host/file/SystemRoot.h"
#include "host/win/WinError.h"

namespace host {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::vector<std::string> SplitComponents(const std::string& text, size_t from) {
  std::vector<std::string> parts;
  size_t start = from;
  for (size_t i = from; i <= text.size(); ++i) {
    if (i == text.size() || IsSeparator(text[i])) {
      if (i > start) parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

struct ParsedPath {
  bool absolute = false;
  int leadingUps = 0;  // ".." that a relative path keeps in front of its components
  std::vector<std::string> parts;
};

ParsedPath ParseWindowsPath(const std::string& path) {
  ParsedPath parsed;
  size_t i = 0;
  // The long-path prefix "\\?\" only lifts the length limit on Windows.
  if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] == '?' && IsSeparator(path[3])) {
    i = 4;
    parsed.absolute = true;
  }
  if (path.size() >= i + 2 && IsAsciiLetter(path[i]) && path[i + 1] == ':') {
    // "X:name" (drive-relative on Windows) is taken as "X:\name": there is no current folder
    // per drive here.
    parsed.absolute = true;
    i += 2;
  } else if (i < path.size() && IsSeparator(path[i])) {
    parsed.absolute = true;
  }
  for (std::string& part : SplitComponents(path, i)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!parsed.parts.empty())
        parsed.parts.pop_back();
      else if (!parsed.absolute)
        ++parsed.leadingUps;
      continue;
    }
    parsed.parts.push_back(std::move(part));
  }
  return parsed;
}

// True when `path` is `folder` or lies below it; both are canonical host paths.
bool IsWithin(const std::string& path, const std::string& folder) {
  if (folder == "/") return true;
  return path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

std::string CanonicalPath(const std::string& path, bool* ok) {
  std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
  *ok = real != nullptr;
  return real ? std::string(real.get()) : std::string();
}

// Checks an untrusted relative name and splits it into components.
bool SplitUntrusted(const std::string& untrusted, std::vector<std::string>* parts) {
  if (untrusted.empty() || untrusted.find('\0') != std::string::npos || untrusted.find(':') != std::string::npos ||
      IsSeparator(untrusted[0])) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  for (std::string& part : SplitComponents(untrusted, 0)) {
    if (part == ".") continue;
    if (part == "..") {
      SetLastError(ERROR_INVALID_NAME);
      return false;
    }
    parts->push_back(std::move(part));
  }
  if (parts->empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return true;
}

// Walks the components below hostFolder as MapPath would resolve them and refuses a symbolic
// link that leads out of the folder (or cannot be followed, so where it leads is unknown).
bool ResolveConfined(const std::string& hostFolder, const std::vector<std::string>& parts, std::string* result) {
  bool folderExists;
  const std::string realFolder = CanonicalPath(hostFolder, &folderExists);
  std::string current = hostFolder;
  bool exists = folderExists;
  for (const std::string& part : parts) {
    std::string name = part;
    if (exists) name = ResolveEntryName(current, part, &exists);
    current = JoinHostPath(current, name);
    struct stat st;
    if (exists && lstat(current.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      bool resolved;
      const std::string target = CanonicalPath(current, &resolved);
      if (!resolved || !IsWithin(target, realFolder)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
      }
    }
  }
  *result = current;
  return true;
}

}  // namespace

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

std::string JoinHostPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string ResolveEntryName(const std::string& folder, const std::string& name, bool* found) {
  *found = false;
  const std::string dir = folder.empty() ? std::string(".") : folder;
  struct stat st;
  if (lstat(JoinHostPath(dir, name).c_str(), &st) == 0) {
    *found = true;
    return name;
  }
  if (errno != ENOENT) return name;
  DIR* stream = opendir(dir.c_str());
  if (!stream) return name;
  std::string best;
  while (const dirent* entry = readdir(stream)) {
    std::string candidate = entry->d_name;
    if (EqualsIgnoreCase(candidate, name) && (!*found || candidate < best)) {
      best = std::move(candidate);
      *found = true;
    }
  }
  closedir(stream);
  return *found ? best : name;
}

std::string MapPath(const std::string& windowsPath) { return MapPath(windowsPath, nullptr); }

std::string MapPath(const std::string& windowsPath, std::string* givenLastName) {
  if (givenLastName) givenLastName->clear();
  if (windowsPath.empty()) return std::string();
  const ParsedPath parsed = ParseWindowsPath(windowsPath);
  std::string host;
  if (parsed.absolute) {
    host = GetSystemRoot();
  } else {
    for (int i = 0; i < parsed.leadingUps; ++i) host = JoinHostPath(host, "..");
  }
  bool exists = true;
  for (const std::string& part : parsed.parts) {
    std::string name = part;
    if (exists) name = ResolveEntryName(host, part, &exists);
    host = JoinHostPath(host, name);
  }
  if (givenLastName && !parsed.parts.empty()) *givenLastName = parsed.parts.back();
  if (host.empty()) return std::string(1, '.');
  return host;
}

bool ConfineHostPath(const std::string& hostFolder, const std::string& untrusted, std::string* result) {
  std::vector<std::string> parts;
  if (!SplitUntrusted(untrusted, &parts)) return false;
  std::string resolved;
  if (!ResolveConfined(hostFolder.empty() ? std::string(".") : hostFolder, parts, &resolved)) return false;
  *result = resolved;
  return true;
}

bool ConfinePath(const std::string& folder, const std::string& untrusted, std::string* result) {
  std::vector<std::string> parts;
  if (!SplitUntrusted(untrusted, &parts)) return false;
  std::string resolved;
  if (!ResolveConfined(MapPath(folder.empty() ? std::string(".") : folder), parts, &resolved)) return false;
  std::string joined = folder;
  for (const std::string& part : parts) {
    if (!joined.empty() && !IsSeparator(joined.back())) joined += '\\';
    joined += part;
  }
  *result = joined;
  return true;
}

}  // namespace host
