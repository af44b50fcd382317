#pragma once
// System snapshots: every module that takes part writes its diagnostics files into one staging
// folder while a tracked notification (kind 4) is out; once every module has replied, or the
// notification's time limit has passed, the shared worker thread compresses the folder into one
// ".zsnap" file beside the screen image and removes the folder.

#include <functional>
#include <memory>
#include <string>

#include "SharedLib/threads/ThreadedJob.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "host/win/WinTypes.h"

// Published when a compression job ends, whether it made a file or not.
class CSystemSnapCompressionCompleteMessage {};

namespace SystemSnap {

// The staging folder, the same fixed path for every part of the program.
inline constexpr char kSystemSnapFolder[] = "\\SystemSnap";
inline constexpr LONG kSystemSnapNotificationKind = 4;
inline constexpr DWORD kSystemSnapTimeLimitMs = 15000;
// Free space the compression needs on the destination.
inline constexpr ULONGLONG kCompressionSpaceBytes = 0x80000;

// (folder, bytes) -> whether the storage holding the folder has that many bytes free.
using FreeSpaceQuery = std::function<bool(const std::string& folder, ULONGLONG bytes)>;
bool HasFreeStorageSpace(const std::string& folder, ULONGLONG bytes);

class CSystemSnapTrackedNotification : public CTrackedNotificationMessageData {
 public:
  // The file name has no folder; the folder is where the ".zsnap" goes.
  CSystemSnapTrackedNotification(std::string fileName, std::string folder)
      : CTrackedNotificationMessageData(kSystemSnapNotificationKind, 0),
        m_strFileName(std::move(fileName)),
        m_strFolder(std::move(folder)) {}

  const std::string& GetFileName() const { return m_strFileName; }
  const std::string& GetFolder() const { return m_strFolder; }

  // Called once when the notification is complete: starts the compression.
  std::shared_ptr<const CTrackedNotificationReplyMessage> CreateReply(LONG status) const override;

 private:
  const std::string m_strFileName;
  const std::string m_strFolder;
};

// The end of a snapshot's gathering; making it hands the compression to the worker thread.
class CSystemSnapTrackedNotificationComplete : public CTrackedNotificationReplyMessage {
 public:
  CSystemSnapTrackedNotificationComplete(LONG status, const std::string& fileName, const std::string& folder);
};

class CCompressSystemSnap : public CThreadedJob {
 public:
  CCompressSystemSnap(std::string fileName, std::string folder, FreeSpaceQuery freeSpace = HasFreeStorageSpace)
      : m_strFileName(std::move(fileName)), m_strFolder(std::move(folder)), m_freeSpace(std::move(freeSpace)) {}

  void Run() const override { Compress(); }
  // Compresses the staging folder into folder\name, then removes the staging folder and
  // publishes CSystemSnapCompressionCompleteMessage. True when the file was made.
  bool Compress() const;

 private:
  const std::string m_strFileName;
  const std::string m_strFolder;
  const FreeSpaceQuery m_freeSpace;
};

// Deletes every file of the staging folder when it is a folder, else creates it.
void PrepareSystemSnapFolder();
// Publishes the tracked notification of a snapshot whose archive is folder\fileName.
void StartSystemSnap(const std::string& fileName, const std::string& folder);

}  // namespace SystemSnap
