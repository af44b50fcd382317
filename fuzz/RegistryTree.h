#pragma once
// Registry helpers of the fuzz targets whose readers write the registry (the hive lives in the
// target's temporary system root and stays open for the process): emptying the current user's
// keys between inputs, a whole dump of a tree to compare before and after, and the check that
// nothing was written outside the settings root.

#include <strings.h>

#include <map>
#include <string>
#include <vector>

#include "host/registry/Registry.h"

namespace fuzz {

// Longer names than any reader writes, so that every key and value is listed.
constexpr size_t kMaxRegistryName = 16384;

// The sub-key names of HKEY_CURRENT_USER\path ("" for the top level), in enumeration order.
inline std::vector<std::string> RegistrySubKeys(const std::string& path) {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path.empty() ? nullptr : path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return names;
  for (DWORD index = 0;; ++index) {
    char name[kMaxRegistryName];
    DWORD length = sizeof name;
    if (RegEnumKeyEx(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  RegCloseKey(key);
  return names;
}

inline void DeleteRegistryTree(const std::string& path) {
  for (const std::string& child : RegistrySubKeys(path)) DeleteRegistryTree(path + "\\" + child);
  RegDeleteKey(HKEY_CURRENT_USER, path.c_str());
}

// Deletes every key of the current user.
inline void ClearRegistry() {
  for (const std::string& top : RegistrySubKeys("")) DeleteRegistryTree(top);
}

// Every key and value below path: "\sub\key" -> "", "\sub\key|value" -> type byte and data.
using RegistryDump = std::map<std::string, std::string>;

inline void DumpRegistryTree(const std::string& path, const std::string& prefix, RegistryDump* dump) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  (*dump)[prefix];
  for (DWORD index = 0;; ++index) {
    char name[kMaxRegistryName];
    DWORD nameLength = sizeof name, type = 0, size = 0;
    if (RegEnumValue(key, index, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    std::string data(size, '\0');
    nameLength = sizeof name;
    if (RegEnumValue(key, index, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS)
      break;
    data.resize(size);
    (*dump)[prefix + "|" + std::string(name, nameLength)] = std::string(1, static_cast<char>(type)) + data;
  }
  RegCloseKey(key);
  for (const std::string& child : RegistrySubKeys(path))
    DumpRegistryTree(path + "\\" + child, prefix + "\\" + child, dump);
}

inline RegistryDump DumpRegistry(const std::string& path) {
  RegistryDump dump;
  DumpRegistryTree(path, "", &dump);
  return dump;
}

// True when the current user has no keys but "Software\Quenrix" and those below it (names
// compare ignoring case, as the registry's do).
inline bool OnlyTheSettingsRootExists() {
  const std::vector<std::string> top = RegistrySubKeys("");
  if (top.empty()) return true;
  if (top.size() != 1 || strcasecmp(top[0].c_str(), "Software") != 0) return false;
  const std::vector<std::string> software = RegistrySubKeys("Software");
  return software.size() == 1 && strcasecmp(software[0].c_str(), "Quenrix") == 0;
}

}  // namespace fuzz
