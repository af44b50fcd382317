#include "settings/RegistryHelpers.h"

#include <mutex>
#include <strings.h>

#include "SharedLib/trace/Trace.h"

namespace {

std::mutex g_nameLock;
std::string g_programKeyName = "Kelvor";

// Closes a key handle when it goes out of scope.
class CKeyHandle {
 public:
  CKeyHandle() = default;
  ~CKeyHandle() {
    if (m_hKey) RegCloseKey(m_hKey);
  }
  CKeyHandle(const CKeyHandle&) = delete;
  CKeyHandle& operator=(const CKeyHandle&) = delete;
  HKEY* Out() { return &m_hKey; }
  HKEY Get() const { return m_hKey; }

 private:
  HKEY m_hKey = nullptr;
};

bool OpenForReading(const std::string& path, CKeyHandle* key, REGSAM access = KEY_READ) {
  return RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, access, key->Out()) == ERROR_SUCCESS;
}

bool CreateForWriting(const std::string& path, CKeyHandle* key, REGSAM access = KEY_WRITE) {
  return RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                        key->Out(), nullptr) == ERROR_SUCCESS;
}

void LogError(const char* format, const std::string& text) {
  // Texts in log lines are limited to 255 characters.
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError}, format, text.substr(0, 255).c_str());
}

bool ReadFixed(const std::string& path, const std::string& name, void* value, DWORD size) {
  CKeyHandle key;
  if (!OpenForReading(path, &key)) return false;
  DWORD type = REG_BINARY;
  DWORD length = size;
  return RegQueryValueEx(key.Get(), name.c_str(), nullptr, &type, static_cast<BYTE*>(value), &length) ==
         ERROR_SUCCESS;
}

bool WriteBytes(const std::string& path, const std::string& name, DWORD type, const void* value, DWORD size) {
  CKeyHandle key;
  if (!CreateForWriting(path, &key)) return false;
  return RegSetValueEx(key.Get(), name.c_str(), 0, type, static_cast<const BYTE*>(value), size) == ERROR_SUCCESS;
}

bool ReadBytes(const std::string& path, const std::string& name, std::vector<BYTE>* bytes) {
  CKeyHandle key;
  if (!OpenForReading(path, &key)) return false;
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueEx(key.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0)
    return false;
  bytes->assign(size, 0);
  if (RegQueryValueEx(key.Get(), name.c_str(), nullptr, &type, bytes->data(), &size) != ERROR_SUCCESS) return false;
  bytes->resize(size);
  return true;
}

}  // namespace

void SetProgramRegistryKeyName(const std::string& name) {
  std::lock_guard<std::mutex> lock(g_nameLock);
  g_programKeyName = name;
}

std::string GetProgramRegistryKeyName() {
  std::lock_guard<std::mutex> lock(g_nameLock);
  return g_programKeyName;
}

std::string GetProgramRootKeyPath() { return "Software\\Quenrix\\" + GetProgramRegistryKeyName() + "\\"; }

bool RegistryKeyExists(const std::string& path) {
  CKeyHandle key;
  return OpenForReading(path, &key);
}

bool ReadRegistryBinary1(const std::string& path, const std::string& name, BYTE* value) {
  return ReadFixed(path, name, value, 1);
}
bool ReadRegistryBinary2(const std::string& path, const std::string& name, void* value) {
  return ReadFixed(path, name, value, 2);
}
bool ReadRegistryBinary4(const std::string& path, const std::string& name, void* value) {
  return ReadFixed(path, name, value, 4);
}
bool ReadRegistryBinary8(const std::string& path, const std::string& name, void* value) {
  return ReadFixed(path, name, value, 8);
}
bool ReadRegistryBinary24(const std::string& path, const std::string& name, void* value) {
  return ReadFixed(path, name, value, 24);
}
bool WriteRegistryBinary1(const std::string& path, const std::string& name, BYTE value) {
  return WriteBytes(path, name, REG_BINARY, &value, 1);
}
bool WriteRegistryBinary2(const std::string& path, const std::string& name, const void* value) {
  return WriteBytes(path, name, REG_BINARY, value, 2);
}
bool WriteRegistryBinary4(const std::string& path, const std::string& name, const void* value) {
  return WriteBytes(path, name, REG_BINARY, value, 4);
}
bool WriteRegistryBinary8(const std::string& path, const std::string& name, const void* value) {
  return WriteBytes(path, name, REG_BINARY, value, 8);
}
bool WriteRegistryBinary24(const std::string& path, const std::string& name, const void* value) {
  return WriteBytes(path, name, REG_BINARY, value, 24);
}

bool ReadRegistryBlob(const std::string& path, const std::string& name, CRegistryBlob* blob) {
  std::vector<BYTE> bytes;
  if (!ReadBytes(path, name, &bytes)) return false;
  blob->SetData(static_cast<LONG>(bytes.size()), bytes.data());
  return true;
}

bool WriteRegistryBlob(const std::string& path, const std::string& name, const CRegistryBlob& blob) {
  return WriteBytes(path, name, REG_BINARY, blob.GetData(), static_cast<DWORD>(blob.GetSize()));
}

bool ReadRegistryTimestampedBlob(const std::string& path, const std::string& name, CRegistryTimestampedBlob* blob) {
  CRegistryBlob plain;
  if (!ReadRegistryBlob(path, name, &plain)) return false;
  plain.ToTimestamped(blob);
  return true;
}

bool WriteRegistryTimestampedBlob(const std::string& path, const std::string& name,
                                  const CRegistryTimestampedBlob& blob) {
  CRegistryBlob plain;
  blob.ToPlain(&plain);
  return WriteRegistryBlob(path, name, plain);
}

bool ReadRegistryString(const std::string& path, const std::string& name, std::string* text) {
  CKeyHandle key;
  if (!OpenForReading(path, &key)) return false;
  return host::RegQueryStringValue(key.Get(), name.c_str(), text) == ERROR_SUCCESS;
}

bool WriteRegistryString(const std::string& path, const std::string& name, const std::string& text) {
  CKeyHandle key;
  if (!CreateForWriting(path, &key, KEY_ALL_ACCESS)) return false;
  return host::RegSetStringValue(key.Get(), name.c_str(), text) == ERROR_SUCCESS;
}

void GetRegistryValueType(const std::string& path, const std::string& name, DWORD* type) {
  *type = 0;
  CKeyHandle key;
  if (!OpenForReading(path, &key)) return;
  DWORD found = 0;
  if (RegQueryValueEx(key.Get(), name.c_str(), nullptr, &found, nullptr, nullptr) == ERROR_SUCCESS) *type = found;
}

bool RegistryValueExists(const std::string& path, const std::string& name) {
  DWORD type = 0;
  GetRegistryValueType(path, name, &type);
  return type != 0;
}

bool CopyRegistryValue(const std::string& path, const std::string& oldName, const std::string& newName) {
  CKeyHandle key;
  if (!OpenForReading(path, &key, KEY_ALL_ACCESS)) return false;
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueEx(key.Get(), oldName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  std::vector<BYTE> data(size ? size : 1);
  if (RegQueryValueEx(key.Get(), oldName.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return false;
  return RegSetValueEx(key.Get(), newName.c_str(), 0, type, data.data(), size) == ERROR_SUCCESS;
}

namespace {
template <class Read, class Write>
bool CopyBinary(const std::string& source, const std::string& target, const std::string& name, Read read,
                Write write) {
  BYTE buffer[8] = {};
  return read(source, name, buffer) && write(target, name, buffer);
}
}  // namespace

bool CopyRegistryBinary1(const std::string& source, const std::string& target, const std::string& name) {
  BYTE value = 0;
  return ReadRegistryBinary1(source, name, &value) && WriteRegistryBinary1(target, name, value);
}
bool CopyRegistryBinary4(const std::string& source, const std::string& target, const std::string& name) {
  return CopyBinary(source, target, name, ReadRegistryBinary4, WriteRegistryBinary4);
}
bool CopyRegistryBinary8(const std::string& source, const std::string& target, const std::string& name) {
  return CopyBinary(source, target, name, ReadRegistryBinary8, WriteRegistryBinary8);
}

bool DeleteRegistryValue(const std::string& path, const std::string& name) {
  CKeyHandle key;
  if (!OpenForReading(path, &key, KEY_WRITE)) {
    LogError("Registry open didn't succeed: %s", path);
    return false;
  }
  if (RegDeleteValue(key.Get(), name.c_str()) != ERROR_SUCCESS) {
    LogError("Delete didn't succeed - registry value: %s", name);
    return false;
  }
  return true;
}

bool CopyAllValues(const std::string& source, const std::string& target) {
  CKeyHandle from;
  if (!OpenForReading(source, &from)) {
    LogError("CopyAllValues - Registry open didn't succeed: %s", source);
    return false;
  }
  CKeyHandle to;
  if (!CreateForWriting(target, &to)) {
    LogError("CopyAllValues - Registry create didn't succeed: %s", target);
    return false;
  }
  // Buffers sized from the key's longest name and value, so that long values are copied too.
  DWORD maxName = 0, maxData = 0;
  RegQueryInfoKey(from.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName, &maxData,
                  nullptr, nullptr);
  std::vector<char> name(maxName + 1);
  std::vector<BYTE> data(maxData ? maxData : 1);
  bool result = true;
  for (DWORD index = 0;; ++index) {
    DWORD nameLength = static_cast<DWORD>(name.size());
    DWORD dataLength = static_cast<DWORD>(data.size());
    DWORD type = 0;
    LONG error = RegEnumValue(from.Get(), index, name.data(), &nameLength, nullptr, &type, data.data(), &dataLength);
    if (error == ERROR_NO_MORE_ITEMS) break;
    if (error == ERROR_MORE_DATA) {
      // The value grew since the key was measured: measure again and retry this index once.
      RegQueryInfoKey(from.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName, &maxData,
                      nullptr, nullptr);
      name.resize(maxName + 1);
      data.resize(maxData ? maxData : 1);
      nameLength = static_cast<DWORD>(name.size());
      dataLength = static_cast<DWORD>(data.size());
      error = RegEnumValue(from.Get(), index, name.data(), &nameLength, nullptr, &type, data.data(), &dataLength);
      if (error == ERROR_MORE_DATA) {
        LogError("CopyAllValues - Buffer overflowed: %s", source);
        result = false;
        continue;
      }
    }
    if (error != ERROR_SUCCESS) {
      LogError("CopyAllValues - Registry enum value didn't succeed: %s", source);
      result = false;
      continue;
    }
    const std::string valueName(name.data(), nameLength);
    if (RegSetValueEx(to.Get(), valueName.c_str(), 0, type, data.data(), dataLength) != ERROR_SUCCESS) {
      LogError("CopyAllValues - Registry set value didn't succeed: %s", valueName);
      result = false;
    }
  }
  return result;
}

void ListRegistrySubkeys(HKEY key, std::vector<std::string>* names) {
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD length = sizeof name;
    const LONG error = RegEnumKeyEx(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (error == ERROR_SUCCESS) names->emplace_back(name, length);
    // A name too long for the buffer is left out; any other failure (a key deleted under its
    // handle, say) answers the same for every index, so the listing ends there.
    if (error != ERROR_SUCCESS && error != ERROR_MORE_DATA) break;
  }
}

void ListRegistryValueNames(HKEY key, std::vector<std::string>* names) {
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD length = sizeof name;
    const LONG error = RegEnumValue(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (error == ERROR_SUCCESS) names->emplace_back(name, length);
    if (error != ERROR_SUCCESS && error != ERROR_MORE_DATA) break;  // as for sub-keys
  }
}

bool CopyRegistryTree(const std::string& source, const std::string& target) {
  if (!CopyAllValues(source, target)) return false;
  CKeyHandle from;
  if (!OpenForReading(source, &from)) {
    LogError("Registry open didn't succeed: %s", source);
    return false;
  }
  std::vector<std::string> children;
  ListRegistrySubkeys(from.Get(), &children);
  bool result = true;
  for (const std::string& child : children)
    if (!CopyRegistryTree(source + "\\" + child, target + "\\" + child)) result = false;
  return result;
}

bool DeleteAllSubkeys(const std::string* path, const std::string* keep) {
  if (!path) return false;
  CKeyHandle key;
  if (!OpenForReading(*path, &key, KEY_ALL_ACCESS)) {
    LogError("DeleteAllSubkeys - Registry open didn't succeed: %s", *path);
    return false;
  }
  std::vector<std::string> children;
  ListRegistrySubkeys(key.Get(), &children);
  bool result = true;
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (keep && strcasecmp(it->c_str(), keep->c_str()) == 0) continue;
    if (RegDeleteKey(key.Get(), it->c_str()) == ERROR_SUCCESS) continue;
    if (!DeleteAllSubkeys(*path + "\\" + *it)) result = false;
    const LONG error = RegDeleteKey(key.Get(), it->c_str());
    if (error != ERROR_SUCCESS) {
      WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                          "DeleteAllSubkeys - Second Delete didn't succeed - registry key: %s (Error = %ld)",
                          it->substr(0, 255).c_str(), static_cast<long>(error));
      result = false;
    }
  }
  return result;
}

bool DeleteAllSubkeys(const std::string& path, const char* keep) {
  const std::string kept = keep ? keep : "";
  return DeleteAllSubkeys(&path, keep ? &kept : nullptr);
}

bool DeleteRegistryKey(const std::string& parent, const std::string& name) {
  if (!DeleteAllSubkeys(parent + "\\" + name)) return false;
  CKeyHandle key;
  if (!OpenForReading(parent, &key, KEY_WRITE)) {
    LogError("Registry open didn't succeed: %s", parent);
    return false;
  }
  if (RegDeleteKey(key.Get(), name.c_str()) != ERROR_SUCCESS) {
    LogError("Delete didn't succeed - registry key: %s", name);
    return false;
  }
  return true;
}

bool MoveRegistryKey(const std::string& source, const std::string& target, bool replace) {
  if (source == target) return true;
  if (!RegistryKeyExists(source)) return true;
  if (RegistryKeyExists(target)) {
    if (!replace) return false;
    if (!DeleteAllSubkeys(target) || RegDeleteKey(HKEY_CURRENT_USER, target.c_str()) != ERROR_SUCCESS) return false;
  }
  if (!CopyRegistryTree(source, target)) return false;
  if (!DeleteAllSubkeys(source) || RegDeleteKey(HKEY_CURRENT_USER, source.c_str()) != ERROR_SUCCESS) return false;
  return true;
}

DWORD GetStoredSettingsVersion() {
  BYTE bytes[4] = {};
  if (!ReadRegistryBinary4(GetProgramRootKeyPath() + "Common", "Version", bytes)) return 0;
  return static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 | static_cast<DWORD>(bytes[2]) << 16 |
         static_cast<DWORD>(bytes[3]) << 24;
}

std::string GetSelectedLanguage() {
  std::string language;
  if (!ReadRegistryString(GetProgramRootKeyPath(), "SelectedLanguage", &language)) return std::string();
  return language;
}

bool SetSelectedLanguage(const std::string& language) {
  return WriteRegistryString(GetProgramRootKeyPath(), "SelectedLanguage", language);
}
