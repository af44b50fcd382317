#include "SharedLib/file/SafeFileHandler.h"

#include "SharedLib/log/Trace.h"
#include "host/file/FileSystem.h"

namespace {
const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
}  // namespace

CSafeFileHandler::CSafeFileHandler(std::string targetPath, bool logging)
    : m_strTargetPath(std::move(targetPath)), m_bLogging(logging) {}

bool CSafeFileHandler::Rename(const std::string& from, const std::string& to, bool replace) {
  if (m_bLogging) WriteTraceIfEnabled(kInfo, "%s Renaming '%s' -> '%s'", m_pszLogPrefix, from.c_str(), to.c_str());
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  return MoveFileEx(from.c_str(), to.c_str(), flags) != FALSE;
}

bool CSafeFileHandler::Copy(const std::string& from, const std::string& to) {
  if (m_bLogging) WriteTraceIfEnabled(kInfo, "%s Copying '%s' -> '%s'", m_pszLogPrefix, from.c_str(), to.c_str());
  return CopyFile(from.c_str(), to.c_str(), FALSE) != FALSE;
}

void CSafeFileHandler::MoveTargetToPart() { Rename(m_strTargetPath, GetPartFileName(), true); }

void CSafeFileHandler::CopyTargetToPart() { Copy(m_strTargetPath, GetPartFileName()); }

bool CSafeFileHandler::CommitPart() {
  // One replacing rename in place of deleting the target and then renaming: there is no moment
  // at which a power loss leaves neither the old nor the new content under the target's name.
  return Rename(GetPartFileName(), m_strTargetPath, true);
}
