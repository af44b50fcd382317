/*
 * Copies the values below a registry key into memory and can later put them back. The constructor
 * and Restore both gather values through the recursive Read; Restore compares the two sets,
 * deletes what is new and then writes the old values. Describe turns the saved set into text for
 * the log, with secrets masked by name.
 */
#include "Kelvor/wizard/RegistryValueSnapshot.h"

#include <strings.h>
#include <set>

#include "host/registry/Registry.h"
#include "host/text/Utf.h"
#include "settings/SecretNames.h"

namespace {

// Registry names ignore case, so a value found again as "mode" must match a saved "Mode" and not
// count as new.
struct SNoCase {
  bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

// A DWORD is stored low byte first: 10 27 00 00 gives 10000. One that is not 4 bytes long falls
// through to hex.
std::string ValueText(DWORD type, const std::vector<BYTE>& data) {
  if (type == REG_DWORD && data.size() == 4)
    return std::to_string(
        static_cast<DWORD>(data[0] | data[1] << 8 | data[2] << 16 | static_cast<DWORD>(data[3]) << 24));
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    std::string text = host::Utf16LeBytesToUtf8(data.data(), data.size());
    const size_t end = text.find('\0');
    return "\"" + (end == std::string::npos ? text : text.substr(0, end)) + "\"";
  }
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex;
  for (BYTE b : data) {
    if (!hex.empty()) hex += ' ';
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

}  // namespace

std::string CRegistryValueSnapshot::Describe() const {
  std::string text;
  for (const SValue& value : m_values) {
    // The + 1 skips the backslash after the snapshot's path: with path A\B, a value in A\B\C gets
    // "C". Values of the key itself get an empty name.
    std::string key = value.m_strKey.size() > m_strKeyPath.size() ? value.m_strKey.substr(m_strKeyPath.size() + 1) : "";
    if (!text.empty()) text += "\n";
    text += key + "\\" + value.m_strName + " = " +
            (IsSecretRegistryName(value.m_strName) ? std::string("****") : ValueText(value.m_dwType, value.m_data));
  }
  return text;
}

CRegistryValueSnapshot::CRegistryValueSnapshot(const std::string& keyPath) : m_strKeyPath(keyPath) {
  HKEY key = nullptr;
  // Creating the key, not just opening it, lets a key that does not exist yet count as a valid,
  // empty snapshot.
  if (RegCreateKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  RegCloseKey(key);
  std::vector<std::string> keys;
  Read(keyPath, &m_values, &keys);
  m_bTaken = true;
}

void CRegistryValueSnapshot::Read(const std::string& path, std::vector<SValue>* values,
                                  std::vector<std::string>* keys) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  keys->push_back(path);
  for (DWORD index = 0;; ++index) {
    char name[512];
    DWORD nameLength = sizeof name;
    DWORD type = 0, size = 0;
    // With no data buffer the call reports only type and size; the data follows through
    // RegQueryValueEx.
    if (RegEnumValue(key, index, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    SValue value;
    value.m_strKey = path;
    value.m_strName.assign(name, nameLength);
    value.m_dwType = type;
    value.m_data.resize(size);
    if (RegQueryValueEx(key, value.m_strName.c_str(), nullptr, &type, value.m_data.data(), &size) == ERROR_SUCCESS) {
      value.m_data.resize(size);
      values->push_back(std::move(value));
    }
  }
  // The subkeys are listed first, so this key is closed before the descent and one handle is open
  // at a time.
  std::vector<std::string> children;
  for (DWORD index = 0;; ++index) {
    char name[512];
    DWORD nameLength = sizeof name;
    if (RegEnumKeyEx(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    children.emplace_back(name, nameLength);
  }
  RegCloseKey(key);
  for (const std::string& child : children) Read(path + "\\" + child, values, keys);
}

bool CRegistryValueSnapshot::Restore() const {
  // Without a snapshot m_values is empty, and going on would delete every value as new.
  if (!m_bTaken) return false;
  std::vector<SValue> now;
  std::vector<std::string> keys;
  Read(m_strKeyPath, &now, &keys);
  std::set<std::string, SNoCase> before;
  // The double backslash marks where the key ends: value C in A\B gives A\B\\C, but value B\C in A
  // gives A\\B\C.
  for (const SValue& value : m_values) before.insert(value.m_strKey + "\\\\" + value.m_strName);
  bool all = true;
  for (const SValue& value : now) {
    if (before.count(value.m_strKey + "\\\\" + value.m_strName)) continue;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, value.m_strKey.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS) {
      all = false;
      continue;
    }
    // The call stands before "&& all" so that it still runs after an earlier failure.
    all = RegDeleteValue(key, value.m_strName.c_str()) == ERROR_SUCCESS && all;
    RegCloseKey(key);
  }
  for (const SValue& value : m_values) {
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, value.m_strKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
      all = false;
      continue;
    }
    all = RegSetValueEx(key, value.m_strName.c_str(), 0, value.m_dwType, value.m_data.data(),
                        static_cast<DWORD>(value.m_data.size())) == ERROR_SUCCESS &&
          all;
    RegCloseKey(key);
  }
  return all;
}
