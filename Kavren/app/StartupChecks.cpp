/*
 * Provides three independent start-up steps: correcting an implausible system clock, making a
 * folder with its parents, and loading a settings file with fallbacks. The clock is reached
 * through CSystemClock, so the check runs equally on the host's clock or a substitute. Return
 * values differ in sense: true from CheckSystemClock reports an invalid clock, while from the
 * other two it reports success.
 */
#include "Kavren/app/StartupChecks.h"

#include <ctime>

#include "Kavren/app/KavrenLog.h"
#include "Kavren/settings/SettingsFile.h"
#include "host/file/File.h"
#include "host/file/FileSystem.h"
#include "host/kernel/Tick.h"

namespace kavren {

namespace {

class CHostSystemClock final : public CSystemClock {
 public:
  void GetUtc(SYSTEMTIME* time) override { ::GetSystemTime(time); }
  bool SetUtc(const SYSTEMTIME& time) override {
    std::tm parts{};
    // tm counts years from 1900 and months from 0, so January 2000 becomes 100 and 0.
    parts.tm_year = time.wYear - 1900;
    parts.tm_mon = time.wMonth - 1;
    parts.tm_mday = time.wDay;
    parts.tm_hour = time.wHour;
    parts.tm_min = time.wMinute;
    parts.tm_sec = time.wSecond;
    timespec value{};
    // timegm reads the fields as UTC; mktime would shift them by the local time zone.
    value.tv_sec = timegm(&parts);
    value.tv_nsec = static_cast<long>(time.wMilliseconds) * 1000000L;
    return clock_settime(CLOCK_REALTIME, &value) == 0;
  }
};

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributes(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // as a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Loads(store::CAppSettings& settings, const std::string& path) { return LoadPersistentSettings(settings, path); }

}  // namespace

CSystemClock& GetHostSystemClock() {
  static CHostSystemClock clock;
  return clock;
}

bool CheckSystemClock(CSystemClock& clock) {
  SYSTEMTIME now{};
  clock.GetUtc(&now);
  if (now.wYear >= 2000 && now.wYear <= 2049) return false;
  KavrenLog(eTraceError, "Invalid system date detected, resetting clock to Jan 1, 2000");
  SYSTEMTIME reset{};
  reset.wYear = 2000;
  reset.wMonth = 1;
  reset.wDay = 1;
  reset.wDayOfWeek = 6;  // a Saturday
  // A failed set is only logged; the result still tells the caller that the date was invalid.
  if (!clock.SetUtc(reset)) KavrenLog(eTraceError, "The system clock could not be set (error %d)", errno);
  return true;
}

bool EnsureDirectory(const std::string& path) {
  if (IsFolder(path)) return true;
  // Each missing parent first; an existing one is no error.
  for (size_t at = path.find_first_of("\\/", 1); at != std::string::npos; at = path.find_first_of("\\/", at + 1)) {
    // The search starts at index 1 to skip a leading separator: "\Kavren\Sample Road\x" yields
    // "\Kavren" and then "\Kavren\Sample Road".
    const std::string parent = path.substr(0, at);
    if (!IsFolder(parent)) CreateDirectory(parent.c_str(), nullptr);
  }
  // The second test accepts a folder that exists by now, for instance when a trailing separator
  // made the loop create it already.
  if (CreateDirectory(path.c_str(), nullptr) || IsFolder(path)) {
    KavrenLog(eTraceInfo, "Creating directory \"%s\"", path.c_str());
    return true;
  }
  KavrenLog(eTraceError, "FAILED TO create directory \"%s\", error = %d", path.c_str(),
            static_cast<int>(GetLastError()));
  return false;
}

bool RestorePersistentSettings(store::CAppSettings& settings, const std::string& path, bool keepSource) {
  const std::string normal = GetSettingsPersistPath("");
  const std::string previous = GetSettingsPersistPath("Old");
  // Loading comes before any file is touched, so a file that is rejected leaves the previous copy
  // in place as a fallback.
  if (Loads(settings, path)) {
    KavrenLog(eTraceInfo, "Successfully restored persistent settings %s, overwriting previous settings...",
              path.c_str());
    // MoveFile does not replace an existing target, so the old copy has to go first.
    DeleteFile(previous.c_str());
    if (keepSource)
      CopyFile(path.c_str(), previous.c_str(), FALSE);
    else
      MoveFile(path.c_str(), previous.c_str());
    return true;
  }
  const std::string& fallback = keepSource ? normal : previous;
  if (Loads(settings, fallback)) {
    KavrenLog(eTraceInfo, "Successfully restored old persistent settings %s", fallback.c_str());
  } else if (keepSource && Loads(settings, previous)) {
    KavrenLog(eTraceInfo, "Successfully restored old persistent settings %s", previous.c_str());
  }
  // Reached even when a fallback loaded, so false does not mean that the store is without
  // settings.
  return false;
}

}  // namespace kavren
