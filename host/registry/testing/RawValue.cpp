#include "host/registry/testing/RawValue.h"

#include "host/registry/Registry.h"

namespace host::testing {

CRawValue ReadRawValue(const std::string& keyPath, const std::string& name) {
  CRawValue value;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
  value.m_bKeyFound = true;
  DWORD size = 0, type = 0;
  if (RegQueryValueEx(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    value.m_data.resize(size);
    RegQueryValueEx(key, name.c_str(), nullptr, &type, value.m_data.data(), &size);
    value.m_bValueFound = true;
    value.m_dwType = type;
  }
  RegCloseKey(key);
  return value;
}

}  // namespace host::testing
