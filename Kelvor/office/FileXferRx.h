#pragma once
// Files from the office: the one receive session. It answers the office's start request, writes
// the portions into a temporary file in the data root, answers each portion done request with the
// ranges still missing and, once the file is whole and its CRC-32 matches, puts it in place: a
// compressed file is inflated to a temporary of its own first, and the target is replaced by a
// rename only after that file is synced, so a failure or power cut leaves the old file or the new.
//
// Only portions from the session's sender with the session's transfer code count; the size is
// the start request's, and data beyond it or a different size in a portion fails the session.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Kelvor/office/ZOLKMessages.h"

struct SFileXferRxLink {
  std::function<int(const CZOLKMessage&)> m_sendResponse;
  std::function<int(const CZOLKMessage&)> m_sendInfo;
  std::function<bool(const std::string& path)> m_isInTransfer;  // the transmit list sends it
  std::function<std::string()> m_root;                          // the data root, a Windows path
  std::function<std::string()> m_designFolder;                  // loaded design's folder name
  std::function<bool()> m_cardPresent;                          // unset: present
  std::function<uint64_t()> m_freeBytes;                        // unset: the root's file system
};

class FileXferRx {
 public:
  using SRange = CZOLKRelFileSentResponse::SRange;
  static constexpr uint32_t kSessionTimeoutMs = 300000;
  static constexpr uint64_t kReserve = 512000;

  explicit FileXferRx(SFileXferRxLink link) : m_link(std::move(link)) {}
  ~FileXferRx();

  void ProcessFileStartRequest(const CZOLKRelFileStartRequest& request);
  void ProcessFilePortion(const CZOLKFileInfo& portion);
  void ProcessFilePortionDoneRequest(const CZOLKRelFileSentRequest& request);
  bool IsReceiving(const std::string& path);
  bool IsIdle();
  void Reset();

  // Records [offset, offset + length) in the sorted received ranges; false for a repeat.
  static bool RecordReceivedRange(std::vector<SRange>& ranges, uint32_t offset, uint32_t length);
  // The gaps below `upTo`.
  static std::vector<SRange> MissingRanges(const std::vector<SRange>& ranges, uint32_t upTo);

  const std::vector<SRange>& Ranges() const { return m_ranges; }
  bool Failed() const { return m_bFailed; }

 private:
  // The local Windows path for an office-side name; false when it would leave the root.
  bool LocalPath(const std::string& name, std::string* path) const;
  bool InDesignFolder(const std::string& path) const;
  bool WritePortion(const CZOLKFileInfo& portion);
  bool Complete();
  void SendRanges(uint32_t kind, const MacReceivedPacket* request, uint8_t flags, uint32_t bytesSent);

  SFileXferRxLink m_link;
  std::vector<SRange> m_ranges;
  std::string m_name;
  uint32_t m_usage = 11;
  uint32_t m_size = 0;
  uint32_t m_crc = 0;
  bool m_bCrcKnown = false;
  uint32_t m_progress = 0;
  int32_t m_remaining = -1;
  uint16_t m_transferCode = 0;
  uint32_t m_address = 0;
  uint16_t m_port = 0;
  std::string m_tempPath;  // Windows path; empty when none
  bool m_bKeepTemp = true;
  bool m_bFailed = false;
  bool m_bCompressed = false;
  uint32_t m_sessionTime = 0;
  uint32_t m_expectedSize = 0;
  uint32_t m_expectedUncompressed = 0;
};
