#include "ShellLib/SystemSnap.h"

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/compression/Compression.h"
#include "SharedLib/file/FileLock.h"
#include "SharedLib/file/SafeFileHandler.h"
#include "SharedLib/threads/TrackedNotification.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "host/file/File.h"
#include "host/file/FileSystem.h"
#include "host/file/FindFile.h"

namespace SystemSnap {

namespace {

TraceHandle Line(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributes(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void DeleteStagedFiles() {
  const std::string folder = kSystemSnapFolder;
  WIN32_FIND_DATA found;
  HANDLE search = FindFirstFile((folder + "\\*.*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFile((folder + "\\" + found.cFileName).c_str());
  } while (FindNextFile(search, &found));
  FindClose(search);
}

}  // namespace

bool HasFreeStorageSpace(const std::string& folder, ULONGLONG bytes) {
  ULONGLONG available = 0;
  if (!GetDiskFreeSpaceEx(folder.c_str(), &available, nullptr, nullptr)) return false;
  return available >= bytes;
}

std::shared_ptr<const CTrackedNotificationReplyMessage> CSystemSnapTrackedNotification::CreateReply(LONG status) const {
  return MakePooled<CSystemSnapTrackedNotificationComplete>(status, m_strFileName, m_strFolder);
}

CSystemSnapTrackedNotificationComplete::CSystemSnapTrackedNotificationComplete(LONG status, const std::string& fileName,
                                                                               const std::string& folder)
    : CTrackedNotificationReplyMessage(kSystemSnapNotificationKind, 0, status) {
  PublishThreadedJob(new CCompressSystemSnap(fileName, folder));
}

bool CCompressSystemSnap::Compress() const {
  bool made = false;
  const std::string path = m_strFolder + "\\" + m_strFileName;
  if (!m_freeSpace(m_strFolder, kCompressionSpaceBytes)) {
    WriteTraceIfEnabled(Line(3), "*FAILED* Not enough data card space to save system snap.");
  } else if (m_strFileName.empty()) {
    WriteTraceIfEnabled(Line(3), "*FAILED* Empty system snap filename.");
  } else if (IsExistingFile(path)) {
    WriteTraceIfEnabled(Line(3), "*FAILED* System snap %s already exists.", m_strFileName.c_str());
  } else {
    const DWORD start = GetCurrentTickCount();
    CFileLock lock(path, 0);
    const int result = CompressFolderToFile(kSystemSnapFolder, lock.GetWorkingFileName().c_str());
    // A failed archive is cut short: it must not take the snapshot's name.
    if (result == 0 && lock.Commit()) {
      made = true;
      WriteTraceIfEnabled(Line(1), "Compressed %s to %s, took %d ms", kSystemSnapFolder, m_strFileName.c_str(),
                          static_cast<int>(GetCurrentTickCount() - start));
    } else {
      lock.Abandon();
      WriteTraceIfEnabled(Line(3), "*FAILED* to compress %s to %s (error %d).", kSystemSnapFolder,
                          m_strFileName.c_str(), result);
    }
  }
  DeleteStagedFiles();
  RemoveDirectory(kSystemSnapFolder);
  (new CMessage<CSystemSnapCompressionCompleteMessage>(MakePooled<CSystemSnapCompressionCompleteMessage>()))->Publish();
  return made;
}

void PrepareSystemSnapFolder() {
  if (IsFolder(kSystemSnapFolder)) {
    DeleteStagedFiles();
  } else {
    CreateDirectory(kSystemSnapFolder, nullptr);
  }
}

void StartSystemSnap(const std::string& fileName, const std::string& folder) {
  PublishTrackedNotification(std::make_shared<CSystemSnapTrackedNotification>(fileName, folder),
                             kSystemSnapTimeLimitMs);
}

}  // namespace SystemSnap
