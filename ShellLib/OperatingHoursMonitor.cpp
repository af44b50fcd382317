/*
 * Adds up running time per mode in milliseconds, turns it into whole minutes and keeps those in a
 * small text file whose last number checks the others. The path is shared under a lock, so the
 * file can be read from other threads without a counter object. A counter's own minutes and
 * remainders have no lock, so calls to its Update, Save and GetMinutes must not overlap across
 * threads.
 */
#include "ShellLib/OperatingHoursMonitor.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "SharedLib/file/SafeFile.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "host/file/File.h"

namespace {

const char* const kModeLabels[] = {
    "Auto:",
    "Auto (Inactive):",
    "Manual:",
    "Indicate:",
    "Total:",
};

// Written by the system monitor's thread when it makes its counter, read by the screens.
std::mutex g_pathLock;
std::string g_strPath;

void SetPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_pathLock);
  g_strPath = path;
}

void LogInfo(const char* text) {
  const TraceHandle handle{GetDefaultTraceCategory(), eTraceInfo};
  WriteTraceIfEnabled(handle, "%s", text);
}

// A file that did not open is told apart from one with bad content because ReadOperatingHours
// returns true for the first and false for the second. The constructor starts from zero in both
// cases.
enum class EReadResult { eNotOpened, eInvalid, eValid };

// The counter file is a few dozen bytes; anything much larger is not one.
constexpr DWORD kMaxFileSize = 256;

EReadResult ReadCounts(const std::string& path, LONG (&minutes)[kOperatingModeCount], LONG* total) {
  HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return EReadResult::eNotOpened;
  // The extra byte leaves room for the terminator when all 256 bytes are read; strtol needs it to
  // stop.
  char text[kMaxFileSize + 1];
  DWORD read = 0;
  const BOOL ok = ReadFile(file, text, kMaxFileSize, &read, nullptr);
  CloseHandle(file);
  if (!ok) return EReadResult::eInvalid;
  text[read] = '\0';

  // Five integers, separated by line ends (a carriage return before each line feed on disk).
  LONG values[kOperatingModeCount + 1];
  const char* p = text;
  for (LONG& value : values) {
    char* end = nullptr;
    const long number = std::strtol(p, &end, 10);
    // end equals p when no number was found, as in an empty file or after the fourth number of a
    // shortened one. The range test matters where long is wider than LONG.
    if (end == p || number < INT32_MIN || number > INT32_MAX) return EReadResult::eInvalid;
    value = static_cast<LONG>(number);
    p = end;
  }
  // Added as long long so that large counts cannot overflow the sum. Counts of 10, 20, 30 and 40
  // must be followed by 100, otherwise the whole file is rejected.
  const long long sum = static_cast<long long>(values[0]) + values[1] + values[2] + values[3];
  if (sum != values[4]) return EReadResult::eInvalid;
  // The outputs are written only after every check has passed, so a failed read leaves the
  // caller's values as they were.
  for (int mode = 0; mode < kOperatingModeCount; ++mode) minutes[mode] = values[mode];
  *total = values[4];
  return EReadResult::eValid;
}

}  // namespace

const char* GetOperatingModeLabel(int mode) {
  // The upper bound is inclusive because the total's label sits at index 4, after those of the
  // four modes.
  return mode >= 0 && mode <= kOperatingModeCount ? kModeLabels[mode] : "";
}

int GetOperatingModeFromControlsState(DWORD allowed, DWORD engaged, DWORD selected) {
  // The order of the tests sets the priority: nothing allowed wins over engaged, and engaged over
  // selected. With allowed 1, engaged 2 and selected 4, 2 & 5 is 0 and 4 & 5 is 4, so the mode is
  // Auto (Inactive).
  if (allowed == 0) return eOperatingModeIndicate;
  if (engaged & 0x5) return eOperatingModeAuto;
  if (selected & 0x5) return eOperatingModeAutoInactive;
  return eOperatingModeManual;
}

COperatingHoursMonitor::COperatingHoursMonitor(const std::string& folder) : m_dwLastUpdateTick(GetCurrentTickCount()) {
  const std::string path = folder.empty() ? std::string() : folder + "\\OperatingHours.txt";
  SetPath(path);
  LONG total = 0;
  if (!path.empty() && ReadCounts(path, m_alMinutes, &total) != EReadResult::eValid) {
    for (LONG& minutes : m_alMinutes) minutes = 0;
  }
}

COperatingHoursMonitor::~COperatingHoursMonitor() { Save(); }

void COperatingHoursMonitor::Update(int mode) {
  const DWORD now = GetCurrentTickCount();
  // Unsigned subtraction stays right when the tick wraps: from 0xFFFFFF00 to 0x00000100 gives 512
  // ms.
  const DWORD elapsed = now - m_dwLastUpdateTick;
  m_dwLastUpdateTick = now;
  if (mode < 0 || mode >= kOperatingModeCount) return;
  DWORD& remainder = m_adwRemainderMs[mode];
  remainder += elapsed;
  // A remainder of 50000 plus 75000 elapsed is 125000, which adds 2 minutes and leaves 5000.
  // Exactly 60000 stays in the remainder until a later update of the mode.
  if (remainder > kMinuteMs) {
    m_alMinutes[mode] += static_cast<LONG>(remainder / kMinuteMs);
    remainder %= kMinuteMs;
    m_bDirty = true;
  }
  if (mode != eOperatingModeAuto) Save();
}

void COperatingHoursMonitor::Save() {
  const bool dirty = m_bDirty;
  // Cleared before the write is tried, so a failing write is not repeated on every update.
  m_bDirty = false;
  const std::string path = GetOperatingHoursFilePath();
  if (!dirty || path.empty()) return;
  // Five numbers of up to 11 characters, four line ends of 2 and the terminator need 55 + 8 + 1 =
  // 64 of these 68 bytes.
  char text[5 * 12 + 8];
  const LONG total = m_alMinutes[0] + m_alMinutes[1] + m_alMinutes[2] + m_alMinutes[3];
  const int length = std::snprintf(text, sizeof text, "%d\r\n%d\r\n%d\r\n%d\r\n%d", m_alMinutes[0], m_alMinutes[1],
                                   m_alMinutes[2], m_alMinutes[3], total);
  // Written under a working name and put in place whole, so a power loss mid-write keeps the
  // previous counts.
  CSafeFile file(256);
  if (file.OpenSafely(path.c_str(), CFileCE::modeCreate | CFileCE::modeWrite)) {
    file.Write(text, static_cast<UINT>(length));
    file.Close();
  }
}

LONG COperatingHoursMonitor::GetMinutes(int mode) const {
  return mode >= 0 && mode < kOperatingModeCount ? m_alMinutes[mode] : 0;
}

std::string GetOperatingHoursFilePath() {
  std::lock_guard<std::mutex> lock(g_pathLock);
  return g_strPath;
}

bool ReadOperatingHours(LONG* autoMinutes, LONG* inactiveMinutes, LONG* manualMinutes, LONG* indicateMinutes,
                        LONG* totalMinutes) {
  // In the order of the mode indexes, so the loop below can pair them with the counts. A null
  // pointer means the caller does not want that value.
  LONG* const outputs[] = {autoMinutes, inactiveMinutes, manualMinutes, indicateMinutes};
  auto give = [&](const LONG (&minutes)[kOperatingModeCount], LONG total) {
    for (int mode = 0; mode < kOperatingModeCount; ++mode) {
      if (outputs[mode]) *outputs[mode] = minutes[mode];
    }
    if (totalMinutes) *totalMinutes = total;
  };
  const LONG zeros[kOperatingModeCount] = {};
  const std::string path = GetOperatingHoursFilePath();
  if (path.empty()) {
    LogInfo("Operating hours: no counter file.");
    give(zeros, 0);
    return true;
  }
  LONG minutes[kOperatingModeCount] = {};
  LONG total = 0;
  const EReadResult result = ReadCounts(path, minutes, &total);
  if (result == EReadResult::eValid) {
    give(minutes, total);
    return true;
  }
  LogInfo("Operating hours: reset to zero.");
  give(zeros, 0);
  return result == EReadResult::eNotOpened;
}
