#pragma once
// The calculator's throttled reports of not-a-number values, one entry per field name: the first
// problem with a field makes its entry; every detection counts, and at most once per interval
// the entry writes "[%d times in %ums] NAN detected: <field>" at error level and starts counting
// again. Entries whose count is not zero write their line when the map goes.

#include <map>
#include <string>

#include "host/win/WinTypes.h"

class CNaNThrottleMap {
 public:
  static constexpr DWORD kIntervalMs = 10000;

  CNaNThrottleMap() = default;
  ~CNaNThrottleMap();
  CNaNThrottleMap(const CNaNThrottleMap&) = delete;
  CNaNThrottleMap& operator=(const CNaNThrottleMap&) = delete;

  // One detection in `field` (a name that lives for the whole run) at `now`.
  void Report(const char* field, DWORD now);
  void Clear();
  size_t GetSize() const { return m_mapEntries.size(); }

 private:
  struct CEntry {
    DWORD m_dwInterval = kIntervalMs;
    DWORD m_dwLastReport = 0;
    int m_nCount = 0;
    std::string m_strText;
  };
  static void Write(const CEntry& entry, DWORD now);

  std::map<std::string, CEntry> m_mapEntries;
};
