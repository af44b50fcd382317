#pragma once
// Files to the office: the transmit list and its outgoing transfers.
//
// A transfer announces itself with a start request, sends its file in portions of at most 371
// payload bytes (one per 200 ms, a portion done request after 41 of them or at the end), first
// re-sends the ranges the receiver reports missing and ends when the receiver reports the file
// complete or failed. Only the connection's module thread uses the list, under its lock.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/office/ZOLKMessages.h"

struct SFileSendDescriptor {
  std::string m_officeName;
  std::string m_localPath;  // Windows path
  uint32_t m_usage = 0;
  uint32_t m_mode = 0;
  uint32_t m_address = 0;
  uint16_t m_port = 0;
  bool m_bDeleteAfterSending = false;
  uint32_t m_sizeToSend = 0;
  uint32_t m_sizeBeforeCompression = 0;
  uint32_t m_crc = 0;
  bool m_bCompressed = false;
  uint32_t m_transferId = 0;
  std::string m_sourcePath;  // the file asked for, when a compressed copy of it travels
};

// What the list sends through and reports to (the connection).
struct SFileXferLink {
  std::function<int(const CZOLKMessage&)> m_sendRequest;
  std::function<int(const CZOLKMessage&)> m_sendInfo;
  std::function<int(const CZOLKMessage&)> m_sendMessage;
  std::function<void(uint32_t transferId, int status)> m_complete;
};

// Usage code -> transfer category (at most one outgoing transfer per category).
int TransferCategory(uint32_t usage);

class FileXferTx {
 public:
  using SRange = CZOLKRelFileSentResponse::SRange;
  static constexpr int kPortionBytes = 371;

  // Opens the file and takes its CRC-32 and size; Error() tells what failed.
  FileXferTx(const SFileSendDescriptor& descriptor, uint16_t transferCode);
  ~FileXferTx();

  int Error() const { return m_nError; }  // 0 none, 1 cannot open, 2 cannot read, 3 empty
  // One portion; false when none went out.
  bool SendPortion(const SFileXferLink& link);
  void ApplyPortionList(uint32_t replyGroup, const std::vector<SRange>& missing);
  bool IsComplete() const { return m_progress >= m_size && m_resend.empty(); }

  SFileSendDescriptor m_descriptor;
  uint16_t m_transferCode = 0;
  uint32_t m_size = 0;
  uint32_t m_crc = 0;
  uint32_t m_progress = 0;
  int32_t m_remaining = -1;
  uint32_t m_acknowledged = 0;
  std::vector<SRange> m_resend;
  bool m_bActive = false;
  bool m_bWaitingForReply = false;
  uint32_t m_lastPortionTime = 0;
  uint32_t m_portionsSinceRequest = 0;
  uint32_t m_replyGroup = 0xFFFFFFFF;

 private:
  bool Fill(CZOLKFileInfo& portion, uint32_t offset, uint32_t available, uint32_t* read);

  int m_nError = 0;
};

class CFileXferTxList {
 public:
  explicit CFileXferTxList(SFileXferLink link) : m_link(std::move(link)) {}
  ~CFileXferTxList();

  // Creates the transfer and sends its start request; a file that cannot be read gets a file
  // status instead (12, or 11 when empty).
  void StartTransfer(const SFileSendDescriptor& descriptor);
  void ProcessFileStartResponse(const CZOLKRelFileStartResponse& response);
  void ProcessFilePortionDoneResponse(const CZOLKRelFileSentResponse& response);
  void SendPortions(uint32_t now);
  // Reason 0 storage removed (status 6), 1 office changed (status 2), 2 shutdown (no status).
  void CancelAll(int reason);
  bool ContainsPath(const std::string& path) const;
  bool HasTransferOfCategory(int category) const;
  void ListUsages(std::string& text) const;
  size_t Size() const { return m_transfers.size(); }
  // Every transfer waits for the office's answer (its start or portion done response).
  bool AllAwaitingAnswers() const {
    for (const auto& t : m_transfers)
      if (t->m_bActive && !t->m_bWaitingForReply) return false;
    return true;
  }
  void SendFileStatus(const SFileSendDescriptor& d, uint8_t status, uint8_t compressed = 0);

 private:
  SFileXferLink m_link;
  std::list<std::unique_ptr<FileXferTx>> m_transfers;  // newest first
  uint16_t m_nextCode = 0;
};
