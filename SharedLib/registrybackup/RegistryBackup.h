#pragma once
// Binary images of registry key trees under the current user, and their two uses: numbered
// backup files "reg.backup.<n>" in a backup folder (a new one after each settings backup, the
// newest restored at start-up), and image files headed by a version string (configuration files,
// where one stored tree can be loaded under another key name).
//
// Image (little-endian; names UTF-16LE with a terminating 0 unit): a key is 0x0101, its name,
// its sub-keys, its values, 0xFFFF; a value is 0x0202, its name, u32 type, u32 size, the data.
// One 0xFE byte follows a field that leaves the image at an odd length. A top-level key is named
// by its path under the current user, or by the display name given for it.
//
// Only trees under the program's own settings root are restored from a file: a top-level key
// whose path lies outside it is read over and not written.

#include <string>
#include <vector>

#include "host/registry/Registry.h"
#include "host/win/WinTypes.h"

namespace registry_backup {

constexpr size_t kImageCapacity = 0x40000;
// The settings root that restores accept top-level keys under.
constexpr const char* kProgramKeyRoot = "Software\\Quenrix";

}  // namespace registry_backup

// Appends the image of each key (display names may be null) to the buffer without passing
// `capacity`; false at the first key that could not be read whole.
bool SerialiseKeys(const std::vector<std::string>& keyPaths, const std::vector<std::string>* displayNames,
                   std::vector<BYTE>* buffer, size_t capacity);

// Writes a new backup file, numbered one past the highest in the folder. False when the keys
// could not be read or the file could not be written (then no new number is taken).
bool BackupRegistry(const std::string& folder, const std::vector<std::string>& keyPaths);

// Restores the newest backup; once it restored whole, the other backup files are deleted and it
// becomes "reg.backup.0". A failed restore leaves every file in the folder as it was.
bool RestoreRegistry(const std::string& folder, const char* allowedRoot = registry_backup::kProgramKeyRoot);

// The reader: restores the key items of image[*position..length) under `parent`. With a stored
// name only the top-level key of that name is written, under newName when that is given.
// *position ends where reading stopped; success needs it to reach the length.
bool RestoreKeys(HKEY parent, const BYTE* image, size_t length, size_t* position, const std::string& storedName,
                 const std::string& newName, const char* allowedRoot = registry_backup::kProgramKeyRoot);

// Image files headed by a version string of at most 1024 characters.
bool WriteKeysWithVersion(const std::string& file, const std::string& version, const std::vector<std::string>& keyPaths,
                          const std::vector<std::string>* displayNames);
bool ReadVersion(const std::string& file, std::string* version);
bool RestoreKeysFromFile(const std::string& file, const std::string& storedName, const std::string& newName,
                         const char* allowedRoot = registry_backup::kProgramKeyRoot);

// Milliseconds on the performance counter since construction.
class CPerformanceStopwatch {
 public:
  CPerformanceStopwatch();
  int ElapsedMs() const;

 private:
  double m_dTicksPerMs;
  LONGLONG m_llStart;
};
