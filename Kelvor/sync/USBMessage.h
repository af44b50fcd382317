#pragma once
// The one message of the USB synchronisation: the USB dialogs' requests to the USB sync engine
// and the engine's replies (status lines, progress, results), each reply carrying the id of the
// request it answers.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace USBDataSync {

// The values are fixed: the dialogs and the main window compare them.
enum EUSBMessageType : int {
  eCopyToUSB = 0,
  eUpdateFromUSB = 1,
  eResetFromUSB = 2,
  eTrimArchive = 3,
  eRemovePartialTransfers = 4,
  eEraseControlBox = 5,
  eBackupControlBox = 6,
  eRestoreControlBox = 7,  // text: the folder to restore from
  eDeleteDesigns = 8,      // text: the full paths (see EncodePathList)
  eDeleteFiles = 9,        // text: the full paths (see EncodePathList)
  eStatusText = 10,
  eProgress = 11,
  ePartialTransfersRemoved = 12,
  eTransferComplete = 13,
  eTransferFailed = 14,
  eNoSpaceOnControlBox = 15,
  eNoSpaceOnUSB = 16,
  eMachineNameNotSet = 17,
  eBackupAlreadyExists = 18,
  eControlBoxNotEmpty = 19,
};

constexpr bool IsUSBRequestType(int type) { return type >= eCopyToUSB && type <= eDeleteFiles; }

class CUSBMessage {
 public:
  CUSBMessage() = default;
  CUSBMessage(EUSBMessageType type, std::string text, int value = 0, int requestId = 0)
      : m_eType(type), m_strText(std::move(text)), m_nValue(value), m_nRequestId(requestId) {}
  CUSBMessage(const CUSBMessage& other)
      : m_eType(other.m_eType),
        m_strText(other.m_strText),
        m_nValue(other.m_nValue),
        m_bCancel(other.m_bCancel.load()),
        m_nRequestId(other.m_nRequestId) {}

  EUSBMessageType m_eType = eCopyToUSB;
  std::string m_strText;
  int m_nValue = 0;
  // Set by the requester on its own request to stop the job; the engine reads it between items.
  mutable std::atomic<bool> m_bCancel{false};
  int m_nRequestId = 0;
};

// Publishes a new request (the next request id) and gives it back, so the caller can match the
// replies by id and set the cancel flag.
std::shared_ptr<const CUSBMessage> PublishUSBRequest(EUSBMessageType type, const std::string& text);
// The next request id (from 1).
int NextUSBRequestId();

// The request the engine serves at its start (the partial-transfer clean-up); made on first use.
std::shared_ptr<CUSBMessage> GetStartupUSBRequest();

// True while the engine's message loop runs.
bool IsUSBSyncThreadRunning();
void SetUSBSyncThreadRunning(bool running);

// Publishes a reply to the request: its id, the type, text and value.
void PublishUSBReply(const CUSBMessage& request, EUSBMessageType type, const std::string& text = {}, int value = 0);

// The deletion requests' path list. Each path is followed by a NUL, so a comma inside a folder
// name cannot split it; a text without a NUL is the older form, split at every comma.
std::string EncodePathList(const std::vector<std::string>& paths);
std::vector<std::string> DecodePathList(const std::string& text);

}  // namespace USBDataSync
