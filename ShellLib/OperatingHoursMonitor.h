#pragma once
// Counts the minutes the guidance system runs in each operating mode and keeps them in
// "OperatingHours.txt" in a folder (the persistent folder), for the guidance-hours screen and the
// diagnostics file. The system monitor owns one counter and updates it on every turn of its
// thread.
//
// The file holds five decimal numbers, one a line, the lines ending in a carriage return and a
// line feed and the last one without: the minutes of modes 0 to 3 and their sum, which is a
// check value.
//
// A new counter goes on from the minutes the file holds (when the file is valid), so the counts
// accumulate across restarts and the re-creation of the system monitor after a configuration
// change; a missing or invalid file starts them at zero.

#include <string>

#include "host/win/WinTypes.h"

// Operating modes, the indexes of the counts.
enum EOperatingMode : int {
  eOperatingModeAuto = 0,          // automatic control engaged
  eOperatingModeAutoInactive = 1,  // automatic control selected but inactive
  eOperatingModeManual = 2,
  eOperatingModeIndicate = 3,  // the configuration allows no automatic control
};
constexpr int kOperatingModeCount = 4;

// The guidance-hours screen's label of a mode ("Auto:" ...), "Total:" for kOperatingModeCount,
// empty for anything else.
const char* GetOperatingModeLabel(int mode);

// The mode from the controls-state answers: `allowed` for kind 0 (controls allowed), `engaged`
// for kind 3 and `selected` for kind 4 (bits 0 and 2 of these count).
int GetOperatingModeFromControlsState(DWORD allowed, DWORD engaged, DWORD selected);

class COperatingHoursMonitor {
 public:
  static constexpr DWORD kMinuteMs = 60000;

  // `folder` is a Windows path; an empty folder means no counter file (counting in memory only).
  explicit COperatingHoursMonitor(const std::string& folder);
  // Saves what is not saved yet.
  ~COperatingHoursMonitor();
  COperatingHoursMonitor(const COperatingHoursMonitor&) = delete;
  COperatingHoursMonitor& operator=(const COperatingHoursMonitor&) = delete;

  // Adds the time since the last update to the mode's remainder and turns whole minutes of it
  // into counted minutes. Outside mode 0 it then saves; in mode 0 the counts wait in memory for a
  // later update in another mode, the fast-shutdown notice or the destructor. An unknown mode
  // only moves the update tick on.
  void Update(int mode);
  // Writes the file when a count changed since the last attempt. A failed write keeps the counts
  // in memory; the next attempt comes after a further minute is counted.
  void Save();

  LONG GetMinutes(int mode) const;

 private:
  DWORD m_dwLastUpdateTick;
  DWORD m_adwRemainderMs[kOperatingModeCount] = {};
  LONG m_alMinutes[kOperatingModeCount] = {};
  bool m_bDirty = false;
};

// The counter file's path: the folder of the newest counter followed by "\OperatingHours.txt",
// or empty when that folder was empty or no counter was made yet.
std::string GetOperatingHoursFilePath();

// Reads the counter file. No path: logs "Operating hours: no counter file.", all zero, true.
// A valid file: its counts, true. Otherwise logs "Operating hours: reset to zero." and gives
// zeros: false when the file opened but is invalid, true when it did not open. The file is never
// changed by reading.
bool ReadOperatingHours(LONG* autoMinutes, LONG* inactiveMinutes, LONG* manualMinutes, LONG* indicateMinutes,
                        LONG* totalMinutes);
