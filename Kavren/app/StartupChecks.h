#pragma once
// Start-up pieces of the paving program that stand alone: the system clock check, folder
// creation and the restore of the settings file with its previous copy.

#include <string>

#include "host/win/WinTypes.h"

namespace store {
class CAppSettings;
}

namespace kavren {

// The system clock as start-up sees it (UTC). Tests give their own.
class CSystemClock {
 public:
  virtual ~CSystemClock() = default;
  virtual void GetUtc(SYSTEMTIME* time) = 0;
  // False when the clock could not be set (logged by the caller).
  virtual bool SetUtc(const SYSTEMTIME& time) = 0;
};

// The host's clock; setting it needs the right to change the system time.
CSystemClock& GetHostSystemClock();

// A year from 2000 to 2049 is valid; any other is set back to 1 January 2000, 00:00:00.000.
// True when the clock was found invalid.
bool CheckSystemClock(CSystemClock& clock);

// Creates the folder with its missing parents and logs it; an existing folder is left alone.
// False when it could not be made (logged with the system error).
bool EnsureDirectory(const std::string& path);

// Loads the settings file at path into the store. On success the previous file
// (OldSettings.persist) is replaced by it: copied when keepSource, moved otherwise. When it does
// not load, the fallback is loaded: the normal file when keepSource (so a rejected file leaves
// the settings as they were saved), else the previous file; with keepSource the previous file is
// tried last. True only when path itself loaded.
bool RestorePersistentSettings(store::CAppSettings& settings, const std::string& path, bool keepSource);

}  // namespace kavren
