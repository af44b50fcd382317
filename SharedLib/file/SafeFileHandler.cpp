#include "SharedLib/file/SafeFileHandler.h"

#include <atomic>

#include "SharedLib/trace/Trace.h"
#include "host/file/File.h"
#include "host/file/FileSystem.h"

namespace {

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
std::atomic<SafeFileStepHook> g_stepHook{nullptr};

// The last-write time of a placeholder, which tells it from a file written empty and committed:
// 1985-06-15 12:00:00 UTC (FILETIME units), a time no machine's clock shows, unlike the zero
// times a clock without its battery starts from or the earliest time a FAT disk can hold. FAT
// keeps local time, so a placeholder read back under another time zone is up to a day off.
constexpr ULONGLONG kPlaceholderTime = 121321584000000000ULL;
constexpr ULONGLONG kPlaceholderSlack = 24ULL * 3600 * 10000000;

}  // namespace

void SetSafeFileStepHook(SafeFileStepHook hook) { g_stepHook.store(hook); }

void ReachSafeFileStep(const char* step) {
  if (SafeFileStepHook hook = g_stepHook.load()) hook(step);
}

bool IsPlaceholder(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesEx(path.c_str(), GetFileExInfoStandard, &data)) return false;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || data.nFileSizeHigh || data.nFileSizeLow) return false;
  const ULONGLONG written = FileTimeToUInt64(data.ftLastWriteTime);
  return written + kPlaceholderSlack >= kPlaceholderTime && written <= kPlaceholderTime + kPlaceholderSlack;
}

bool IsExistingFile(const std::string& path, unsigned long long* size) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesEx(path.c_str(), GetFileExInfoStandard, &data)) return false;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  if (size) *size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

CSafeFileHandler::CSafeFileHandler(std::string targetPath, bool logging)
    : m_strTargetPath(std::move(targetPath)), m_bLogging(logging) {}

bool CSafeFileHandler::Rename(const std::string& from, const std::string& to, bool replace) {
  if (m_bLogging) WriteTraceIfEnabled(kInfo, "%s Renaming '%s' -> '%s'", m_pszLogPrefix, from.c_str(), to.c_str());
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  const bool ok = MoveFileEx(from.c_str(), to.c_str(), flags) != FALSE;
  ReachSafeFileStep("rename");
  return ok;
}

bool CSafeFileHandler::Copy(const std::string& from, const std::string& to) {
  if (m_bLogging) WriteTraceIfEnabled(kInfo, "%s Copying '%s' -> '%s'", m_pszLogPrefix, from.c_str(), to.c_str());
  // The copy is written to a temporary, synced and renamed into place.
  const bool ok = CopyFile(from.c_str(), to.c_str(), FALSE) != FALSE;
  ReachSafeFileStep("copy");
  return ok;
}

bool CSafeFileHandler::Delete(const std::string& path) {
  if (m_bLogging) WriteTraceIfEnabled(kInfo, "%s Deleting '%s'", m_pszLogPrefix, path.c_str());
  const bool ok = DeleteFile(path.c_str()) != FALSE;
  ReachSafeFileStep("delete");
  return ok;
}

bool CSafeFileHandler::ReserveTarget() {
  if (m_bLogging) WriteTraceIfEnabled(kInfo, "%s Reserving '%s'", m_pszLogPrefix, m_strTargetPath.c_str());
  if (IsExistingFile(m_strTargetPath)) return false;
  HANDLE file = CreateFile(m_strTargetPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    const FILETIME mark = UInt64ToFileTime(kPlaceholderTime);
    SetFileTime(file, nullptr, nullptr, &mark);
    CloseHandle(file);
  }
  ReachSafeFileStep("reserve");
  return true;
}

void CSafeFileHandler::MoveTargetToPart() { Rename(m_strTargetPath, GetPartFileName(), true); }

void CSafeFileHandler::CopyTargetToPart() { Copy(m_strTargetPath, GetPartFileName()); }

bool CSafeFileHandler::CommitPart() { return Rename(GetPartFileName(), m_strTargetPath, true); }

void CSafeFileHandler::DiscardPart() {
  if (IsPlaceholder(m_strTargetPath)) Delete(m_strTargetPath);
  Delete(GetPartFileName());
}

void CSafeFileHandler::MoveTargetToBackup() { Rename(m_strTargetPath, GetBackupFileName(), true); }

void CSafeFileHandler::CopyTargetToBackup() { Copy(m_strTargetPath, GetBackupFileName()); }

bool CSafeFileHandler::RestoreBackup() { return Rename(GetBackupFileName(), m_strTargetPath, true); }

bool CSafeFileHandler::DeleteBackup() {
  const bool deleted = Delete(GetBackupFileName());
  // Without its backup the target stays as it is at the next start, so what the caller does next
  // (an append removes its source) must not reach the disk before the deletion does.
  host::SyncFolderOf(GetBackupFileName());
  return deleted;
}
