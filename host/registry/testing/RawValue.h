#pragma once
// A registry value read as it is stored, type and bytes, below HKEY_CURRENT_USER: for tests that
// check what a writer stored without going through the readers they test.

#include <string>
#include <vector>

#include "host/win/WinTypes.h"

namespace host::testing {

struct CRawValue {
  bool m_bKeyFound = false;
  bool m_bValueFound = false;
  DWORD m_dwType = 0;  // 0 when the value is missing
  std::vector<BYTE> m_data;
};

CRawValue ReadRawValue(const std::string& keyPath, const std::string& name);

}  // namespace host::testing
