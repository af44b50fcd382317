#pragma once
// The valve command that blade control and the cab switches publish for the valve modules: up
// to 15 entries, one per valve, and a drive time-out after which a valve module stops the valve
// when no newer command has come. Published synchronously, so that the valve handlers act within
// the same heartbeat. Valve modules act on the entries whose valve number they own.

#include <cstdint>

#include "host/win/WinTypes.h"

// One valve's command: valve 1 left, 2 right, 3 auxiliary (or the programmable valve numbers);
// direction code 1 raise (and the code of a stop, with drive 0), 2 lower.
struct CValveDriveEntry {
  int32_t m_nValve = 0;
  int32_t m_nDirection = 1;
  int32_t m_nDrive = 0;
  int32_t m_nReserved = 0;

  bool operator==(const CValveDriveEntry&) const = default;
};

class CValveDriveContainer {
 public:
  static constexpr int kMaxEntries = 15;

  // An append to a full container is dropped; false then.
  bool Append(const CValveDriveEntry& entry) {
    if (m_nCount >= kMaxEntries) return false;
    m_aEntries[m_nCount++] = entry;
    return true;
  }
  int32_t GetCount() const { return m_nCount; }
  const CValveDriveEntry& GetEntry(int index) const { return m_aEntries[index]; }
  // 0: none given.
  DWORD m_dwDriveTimeoutMs = 0;

 private:
  int32_t m_nCount = 0;
  CValveDriveEntry m_aEntries[16] = {};
};
