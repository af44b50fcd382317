#pragma once
// Where finished production pass files go: a day folder per control box, machine and day below
// "<root>\.Pass-Data", one file per flush named by its UTC time (a "_N" suffix where that name is
// taken here or in the archive); the files there are sent to the office one at a time, oldest
// first, and each delivered file moves to the same place below "<root>\.Pass-Archive".
// Everything here runs on the production reporting thread.

#include <atomic>
#include <deque>
#include <functional>
#include <string>

#include "host/win/WinTypes.h"

class CFileTransferRequest;

namespace reporting {

// A name part made from settings or CAN text: separators, "..", control characters and NUL
// replaced by '_', at most 64 characters. A name that is already safe stays as it is.
std::string SafeNamePart(const std::string& text);

// The next transfer id of the process (the first one handed out is 2).
DWORD NextTransferId();

class CProductionFileStore {
 public:
  struct CQueueEntry {
    std::string m_strPath;
    DWORD m_dwTransferId = 0;
  };
  using RequestPublisher = std::function<void(const CFileTransferRequest&)>;

  // Null: requests go out on the message bus.
  explicit CProductionFileStore(RequestPublisher publish = nullptr);

  static std::string GetDataFolder();
  static std::string GetArchiveFolder();
  // "%s--%s--%02d%02d%02d": serial, machine ID, year modulo 100, month, day.
  static std::string MakeDayFolder(const std::string& serial, const std::string& machineId, const SYSTEMTIME& utc);
  // Both base folders and, when given, the day folder below each.
  static bool CreateProductionFolders(const std::string& dayFolder);

  // The path for a file flushed now; empty without a machine ID.
  std::string MakeFileName(const std::string& serial, const std::string& machineId, const SYSTEMTIME& utc);

  // Rebuilds the queue from the data folder and asks the office link to send the oldest file.
  void ProcessTransferQueue();
  // Moves a delivered file into the archive; false (logged) when it stays where it is.
  bool ArchiveFile(const std::string& path);

  void OnTransferCompletion(int status, long transferId);
  // Office-link events: 6 the link is ready, 7 an office ping (the flag byte switches sending).
  void OnOfficeLinkEvent(unsigned event, unsigned parameter);
  void OnStorageInserted() { ProcessTransferQueue(); }

  bool IsSendingEnabled() const { return m_bSend; }
  void SetSendingEnabled(bool send) { m_bSend = send; }
  const std::deque<CQueueEntry>& GetQueue() const { return m_queue; }

 private:
  void SetAside(const std::string& path);

  RequestPublisher m_publish;
  std::deque<CQueueEntry> m_queue;
  bool m_bSend = true;
  int m_nDuplicate = 0;
};

}  // namespace reporting
