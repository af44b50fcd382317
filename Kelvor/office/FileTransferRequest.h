#pragma once
// CFileTransferRequest: a module that wants a file sent to the office publishes one; the office
// link answers every request with one CSimpleMessage<EFileTxCompletionStatus, LONG> carrying the
// requester's transfer id.

#include <string>

#include "host/win/WinTypes.h"

// How a requested send ended.
enum EFileTxCompletionStatus : int {
  eFileTxDelivered = 0,
  eFileTxFailedAtOffice = 1,
  eFileTxOfficeChanged = 2,
  eFileTxRefused = 3,
  eFileTxCategoryBusy = 4,
  eFileTxNoRoom = 5,
  eFileTxStorageRemoved = 6,
  eFileTxAlreadyInTransfer = 7,
  eFileTxLinkNotRunning = 8,
};

class CFileTransferRequest {
 public:
  static constexpr DWORD kCompress = 1;

  DWORD m_dwMode = 0;        // kCompress: compress before sending; other values: as is
  std::string m_strPath;     // the file's full path
  DWORD m_dwTransferId = 0;  // the requester's number, echoed in the completion status
  DWORD m_dwUsage = 0;       // what the file is (production reporting: 31)
};
