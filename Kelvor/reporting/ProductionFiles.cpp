/*
 * Names production files, requests their transfer to the office and moves delivered ones into an
 * archive tree that mirrors the data tree. The disk is the real queue: each pass of
 * ProcessTransferQueue rescans the data folder and requests just the oldest file. m_queue only
 * links the id of that request to its path until OnTransferCompletion reports back, which
 * archives, sets aside or retries the file and may start the next pass. OnOfficeLinkEvent also
 * starts passes and switches sending on and off through m_bSend.
 */
#include "Kelvor/reporting/ProductionFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <memory>

#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/office/FileTransferRequest.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "host/file/FileSystem.h"
#include "host/win/WinError.h"
#include "settings/schema/CommonSections.h"

namespace reporting {

namespace {

// Counted in bytes. Two full parts, their separators and a 12-digit stamp make 64 + 2 + 64 + 2 +
// 12 = 144 characters, well within the name buffers below.
constexpr size_t kMaxNamePart = 64;
constexpr DWORD kProductionUsage = 31;

// Declared apart from its definition because GCC takes the attribute only on a declaration; it
// lets the compiler check the arguments against the format.
void Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Log(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteTraceV(TraceHandle{GetDefaultTraceCategory(), level}, format, args);
  va_end(args);
}

bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributes(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Ignores case, so "X.ZPS" counts too; "x.zps.bad" does not.
bool EndsWithZps(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
  return end == ".zps";
}

// The time stamp after the last '-' of a path (YYMMDDhhmmss, with any suffix after it ignored).
unsigned long long TimeStampOf(const std::string& path) {
  // For "S--M--260301000000_0.zps" reading stops at the underscore and gives 260301000000, so a
  // duplicate ranks equal to its original. Without digits after the dash the result is 0, which
  // sorts first.
  const size_t dash = path.find_last_of('-');
  if (dash == std::string::npos) return 0;
  unsigned long long value = 0;
  for (size_t i = dash + 1; i < path.size() && std::isdigit(static_cast<unsigned char>(path[i])); ++i)
    value = value * 10 + static_cast<unsigned>(path[i] - '0');
  return value;
}

// Every file of a folder tree, each as the folder's path plus its name.
class CRecursiveFiles : public CQM_FindAndAppendFiles {
 public:
  explicit CRecursiveFiles(std::deque<CProductionFileStore::CQueueEntry>& queue) : m_queue(queue) {}
  DWORD OnFileFound(const std::string& name, DWORD) override {
    // Id 0 marks an entry that has not been requested.
    m_queue.push_back({name, 0});
    return 0;
  }
  DWORD OnFolderFound(const std::string& name) override {
    // The nested search appends to the same queue, so the whole tree becomes one flat list.
    CRecursiveFiles below(m_queue);
    return below.FindFiles(name, "*.*", true);
  }

 private:
  std::deque<CProductionFileStore::CQueueEntry>& m_queue;
};

std::string FolderOf(const std::string& path) {
  const size_t cut = path.find_last_of('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// Both callbacks return 1, so a subfolder counts as content just as a file does.
bool IsFolderEmpty(const std::string& folder) {
  struct CAny : CQM_FindAndAppendFiles {
    DWORD OnFileFound(const std::string&, DWORD) override { return 1; }
    DWORD OnFolderFound(const std::string&) override { return 1; }
  } any;
  return any.FindFiles(folder, "*.*", false) == 0;
}

}  // namespace

// Makes a text usable as one part of a file name: "A/B:1" becomes "A_B_1". Bytes from 0x80 up are
// kept.
std::string SafeNamePart(const std::string& text) {
  std::string safe;
  for (unsigned char c : text) {
    if (safe.size() >= kMaxNamePart) break;
    const bool bad = c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' ||
                     c == '"' || c == '<' || c == '>' || c == '|';
    safe += bad ? '_' : static_cast<char>(c);
  }
  // No part may be a path step of its own.
  for (size_t at = safe.find(".."); at != std::string::npos; at = safe.find("..", at)) safe.replace(at, 2, "__");
  return safe;
}

// Ids are unique across all stores of the process and start at 2; the atomic counter allows calls
// from several threads.
DWORD NextTransferId() {
  static std::atomic<DWORD> counter{1};
  return ++counter;
}

CProductionFileStore::CProductionFileStore(RequestPublisher publish) : m_publish(std::move(publish)) {
  if (!m_publish)
    m_publish = [](const CFileTransferRequest& request) {
      (new CMessage<CFileTransferRequest>(std::make_shared<const CFileTransferRequest>(request)))->Publish();
    };
}

std::string CProductionFileStore::GetDataFolder() { return GetRootFolder() + "\\.Pass-Data"; }
std::string CProductionFileStore::GetArchiveFolder() { return GetRootFolder() + "\\.Pass-Archive"; }

std::string CProductionFileStore::MakeDayFolder(const std::string& serial, const std::string& machineId,
                                                const SYSTEMTIME& utc) {
  char name[256];
  std::snprintf(name, sizeof name, "%s--%s--%02d%02d%02d", SafeNamePart(serial).c_str(),
                SafeNamePart(machineId).c_str(), utc.wYear % 100, utc.wMonth, utc.wDay);
  return name;
}

bool CProductionFileStore::CreateProductionFolders(const std::string& dayFolder) {
  bool ok = true;
  for (const std::string& base : {GetDataFolder(), GetArchiveFolder()}) {
    ok = CreateFolderPath(base) && ok;
    // The call stands before "&& ok" so that the remaining folders are still created after one has
    // failed.
    if (!dayFolder.empty()) ok = CreateFolderPath(base + "\\" + dayFolder) && ok;
  }
  return ok;
}

// Returns an empty string without a machine id. The name is not reserved: until the file is
// written, the same arguments give the same path again.
std::string CProductionFileStore::MakeFileName(const std::string& serial, const std::string& machineId,
                                               const SYSTEMTIME& utc) {
  if (machineId.empty()) return {};
  const std::string day = MakeDayFolder(serial, machineId, utc);
  CreateProductionFolders(day);
  char name[512];
  std::snprintf(name, sizeof name, "%s--%s--%02d%02d%02d%02d%02d%02d", SafeNamePart(serial).c_str(),
                SafeNamePart(machineId).c_str(), utc.wYear % 100, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute,
                utc.wSecond);
  std::string suffix;
  for (int counter = 0;; ++counter) {
    const std::string file = "\\" + day + "\\" + name + suffix + ".zps";
    const std::string candidate = GetDataFolder() + file;
    // The archive is checked as well, so that a new file does not later displace an archived one.
    // Candidates run from no suffix to "_0", "_1" and so on.
    if (!IsFile(candidate) && !IsFile(GetArchiveFolder() + file)) return candidate;
    Log(eTraceWarning, "Duplicate pass file \"%s\" found.", candidate.substr(0, 255).c_str());
    suffix = "_" + std::to_string(counter);
  }
}

void CProductionFileStore::ProcessTransferQueue() {
  if (!m_bSend) return;
  CreateProductionFolders("");
  // Ids from earlier passes are forgotten here, so a late completion for one of them finds no
  // entry and archives nothing.
  m_queue.clear();
  CRecursiveFiles files(m_queue);
  files.FindFiles(GetDataFolder(), "*.*", true);
  m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(),
                               [](const CQueueEntry& entry) { return !EndsWithZps(entry.m_strPath); }),
                m_queue.end());
  // Compares stamps, not paths, because paths begin with the serial and would group the files by
  // control box. Files with equal stamps stay in the order found.
  std::stable_sort(m_queue.begin(), m_queue.end(), [](const CQueueEntry& a, const CQueueEntry& b) {
    return TimeStampOf(a.m_strPath) < TimeStampOf(b.m_strPath);
  });
  if (m_queue.empty()) return;
  CQueueEntry& first = m_queue.front();
  // Stored in the queue entry before publishing, as the completion is matched by this id.
  first.m_dwTransferId = NextTransferId();
  CFileTransferRequest request;
  request.m_dwMode = CFileTransferRequest::kCompress;
  request.m_strPath = first.m_strPath;
  request.m_dwTransferId = first.m_dwTransferId;
  request.m_dwUsage = kProductionUsage;
  m_publish(request);
}

// Accepts only paths below the data folder; the rest of the path, day folder included, is carried
// over to the archive.
bool CProductionFileStore::ArchiveFile(const std::string& path) {
  const std::string data = GetDataFolder();
  if (path.size() <= data.size() || path.compare(0, data.size(), data) != 0) return false;
  const std::string target = GetArchiveFolder() + path.substr(data.size());
  // MoveFile does not overwrite an existing target, so that has to go first.
  if (IsFile(target)) {
    Log(eTraceWarning, "File \"%s\" already exists, deleting before archive.", target.c_str());
    if (!DeleteFile(target.c_str())) {
      Log(eTraceError, "FAILED to delete \"%s\", aborting file archive. Error = %d", target.c_str(),
          static_cast<int>(GetLastError()));
      return false;
    }
  }
  if (!CreateFolderPath(FolderOf(target)) || !MoveFile(path.c_str(), target.c_str())) {
    Log(eTraceError, "FAILED to archive production file \"%s\" to \"%s\". Error = %d", path.c_str(), target.c_str(),
        static_cast<int>(GetLastError()));
    return false;
  }
  const std::string day = FolderOf(path);
  // The day folder goes with its last file; the comparison keeps the data folder itself from being
  // removed.
  if (day != data && IsFolderEmpty(day)) RemoveDirectory(day.c_str());
  return true;
}

void CProductionFileStore::SetAside(const std::string& path) {
  // A file the office link will not take (gone, empty, unreadable) would stay first in the
  // queue for ever and hold back every later one.
  const std::string aside = path + ".bad";
  // The new ending hides the file from the next scan, but it stays in its day folder, which
  // therefore is not empty and is kept.
  if (MoveFile(path.c_str(), aside.c_str()))
    Log(eTraceWarning, "Production reporting thread - file \"%s\" refused by the office link, set aside as \"%s\"",
        path.c_str(), aside.c_str());
}

void CProductionFileStore::OnTransferCompletion(int status, long transferId) {
  auto entry = std::find_if(m_queue.begin(), m_queue.end(), [&](const CQueueEntry& e) {
    // The test for 0 keeps a completion with id 0 from matching entries that were never requested.
    return e.m_dwTransferId != 0 && e.m_dwTransferId == static_cast<DWORD>(transferId);
  });
  switch (status) {
    case eFileTxDelivered:
      // This works even after sending was switched off, because ProcessTransferQueue then returns
      // before it clears the queue.
      if (entry != m_queue.end()) ArchiveFile(entry->m_strPath);
      ProcessTransferQueue();
      break;
    case eFileTxFailedAtOffice:
      Log(eTraceWarning, "Production reporting thread - transfer canceled for file ID%d", static_cast<int>(transferId));
      // The file is still in the data folder, so the new pass requests it again under a new id
      // unless an older one has appeared.
      ProcessTransferQueue();
      break;
    case eFileTxOfficeChanged: ProcessTransferQueue(); break;
    case eFileTxRefused:
      if (entry != m_queue.end()) {
        SetAside(entry->m_strPath);
        ProcessTransferQueue();
        break;
      }
      // A refusal with an unknown id has no file to set aside and is only logged.
      [[fallthrough]];
    default:
      // These three start no new pass; the file waits on disk until something else calls
      // ProcessTransferQueue.
      if (status == eFileTxCategoryBusy || status == eFileTxAlreadyInTransfer || status == eFileTxLinkNotRunning) break;
      Log(eTraceWarning, "Production reporting thread - unhandled Tx completion. Got status %d for file ID%d", status,
          static_cast<int>(transferId));
      break;
  }
}

void CProductionFileStore::OnOfficeLinkEvent(unsigned event, unsigned parameter) {
  if (event == 6) {
    ProcessTransferQueue();
  } else if (event == 7) {
    const bool was = m_bSend;
    m_bSend = parameter != 0;
    WriteBool(ESection::eProduction, regid::Production::SendFilesToServer, m_bSend, eLogNever);
    // Only a change from off to on starts a pass, so a repeated "on" does not request the oldest
    // file a second time.
    if (!was && m_bSend) ProcessTransferQueue();
  }
}

}  // namespace reporting
