#include "SharedLib/file/FileSystemTidier.h"

#include "SharedLib/file/SafeFileHandler.h"
#include "SharedLib/trace/Trace.h"
#include "host/file/FileSystem.h"

namespace {

constexpr char kPart[] = "_part_";
constexpr char kBackup[] = "_backup_";
const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};

// The extension of the last path component, or empty.
std::string Extension(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  return path.substr(dot + 1);
}

// Deletes the file when it is a stranded temporary: true when the name is a temporary's.
bool DeleteIfStrandedTemporary(const std::string& name) {
  if (!host::IsTemporaryFileName(name.substr(name.find_last_of("\\/") + 1))) return false;
  if (host::DeleteStrandedTemporaryFile(name))
    WriteTraceIfEnabled(kInfo, "FS Tidier: Deleted the stranded temporary '%s'", name.c_str());
  return true;
}

}  // namespace

CQM_FileSystemTidier::CQM_FileSystemTidier(const std::string& folder) { FindFiles(folder, "*.*", true); }

DWORD CQM_FileSystemTidier::OnFolderFound(const std::string& name) {
  CQM_FileSystemTidier below(name);
  return 0;
}

DWORD CQM_FileSystemTidier::OnFileFound(const std::string& name, DWORD) {
  if (DeleteIfStrandedTemporary(name)) return 0;
  const std::string extension = Extension(name);
  const bool part = extension == kPart;
  if (!part && extension != kBackup) return 0;
  if (!IsExistingFile(name)) return 0;
  CSafeFileHandler handler(name.substr(0, name.size() - extension.size() - 1), true);
  if (part) {
    handler.DiscardPart();
  } else {
    handler.RestoreBackup();
  }
  return 0;
}

CQM_StrandedTemporarySweep::CQM_StrandedTemporarySweep(const std::string& folder) { FindFiles(folder, "*.*", true); }

DWORD CQM_StrandedTemporarySweep::OnFolderFound(const std::string& name) {
  CQM_StrandedTemporarySweep below(name);
  return 0;
}

DWORD CQM_StrandedTemporarySweep::OnFileFound(const std::string& name, DWORD) {
  DeleteIfStrandedTemporary(name);
  return 0;
}
