/*
 * Sends files in small portions and repairs losses from the lists of missing ranges that come
 * back. StartTransfer measures the file and sends a start request; an accepting response sets the
 * transfer active, and each SendPortions poll then sends at most one portion per transfer. After a
 * run of portions, or with nothing left to send, a done request goes out and the transfer pauses
 * until the answer refills its resend list or ends it. Answers must be handed in after
 * SendPortions has returned, because they may erase transfers it is walking over.
 */
#include "Kelvor/office/FileXferTx.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Kelvor/office/OfficeLog.h"
#include "SharedLib/time/VirtualTick.h"
#include "host/file/Path.h"

int TransferCategory(uint32_t usage) {
  switch (usage) {
    case 3:
    case 29:
    case 30: return 0;
    case 11: return 1;
    case 31: return 2;
    default: return 3;
  }
}

namespace {

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string NamePart(const std::string& name) {
  const size_t cut = name.find_last_of("\\/");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

}  // namespace

// ---- One transfer ---------------------------------------------------------------------------------

FileXferTx::FileXferTx(const SFileSendDescriptor& descriptor, uint16_t transferCode)
    : m_descriptor(descriptor), m_transferCode(transferCode) {
  std::ifstream in(host::MapPath(descriptor.m_localPath), std::ios::binary);
  if (!in) {
    m_nError = 1;
  } else {
    uLong crc = crc32(0L, Z_NULL, 0);
    std::vector<char> buffer(32768);
    uint64_t size = 0;
    // The last read usually comes up short and sets the fail state, yet gcount still holds what it
    // got: 40000 bytes are taken as 32768, then 7232.
    while (in) {
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      const std::streamsize got = in.gcount();
      if (got > 0) crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(got));
      size += static_cast<uint64_t>(std::max<std::streamsize>(got, 0));
    }
    if (in.bad()) {
      OfficeLog(eTraceInfo, "Error opening file for CRC: %s", descriptor.m_localPath.c_str());
      m_nError = 2;
    } else if (size == 0) {
      OfficeLog(eTraceInfo, "Empty file to transmit: %s", descriptor.m_localPath.c_str());
      m_nError = 3;
    }
    m_size = static_cast<uint32_t>(size);
    m_crc = static_cast<uint32_t>(crc);
    m_descriptor.m_crc = m_crc;
    m_descriptor.m_sizeToSend = m_size;
  }
  if (m_nError != 0)
    OfficeLog(eTraceInfo, "Error initializing file to send: %s (%d)", descriptor.m_localPath.c_str(), m_nError);
}

// Runs however the transfer ends, also after a refusal, a cancel or a failed start, so a file
// marked for deletion goes even if it was not sent. The error_code form keeps remove from throwing
// out of the destructor.
FileXferTx::~FileXferTx() {
  if (m_descriptor.m_bDeleteAfterSending) {
    std::error_code ignored;
    std::filesystem::remove(host::MapPath(m_descriptor.m_localPath), ignored);
  }
}

// Builds one portion of at most `available` bytes from `offset`. The file is opened anew each
// time, so it must stay unchanged during the transfer to match the size and CRC taken in the
// constructor.
bool FileXferTx::Fill(CZOLKFileInfo& portion, uint32_t offset, uint32_t available, uint32_t* read) {
  const std::string name = m_descriptor.m_usage == 11 ? m_descriptor.m_officeName : NamePart(m_descriptor.m_officeName);
  uint8_t flags = 0;
  uint32_t header = 0;
  // Only a portion at offset 0 carries name, size, usage and CRC. If it is lost, the missing range
  // starts at 0 and the re-sent portion carries them again.
  if (offset == 0) {
    flags = CZOLKFileInfo::kHasName | CZOLKFileInfo::kHasSize | CZOLKFileInfo::kHasUsage | CZOLKFileInfo::kHasCrc;
    header = 13 + static_cast<uint32_t>(name.size());
  } else {
    flags = CZOLKFileInfo::kHasOffset;
    header = 7;
  }
  // The min keeps `left` from wrapping when offset is past the end. Near the end a length field is
  // added, and its 4 bytes reduce the room for data: 363 left plus 7 is 370, so the header grows
  // to 11.
  const uint32_t left = m_size - std::min(offset, m_size);
  if (left + header <= 370) {
    flags |= CZOLKFileInfo::kHasLength;
    header += 4;
  }
  if (m_descriptor.m_bCompressed) flags |= CZOLKFileInfo::kCompressed;
  const uint32_t room = header < static_cast<uint32_t>(kPortionBytes) ? kPortionBytes - header : 0;
  const uint32_t length = std::min({left, room, available});
  std::ifstream in(host::MapPath(m_descriptor.m_localPath), std::ios::binary);
  if (!in) {
    OfficeLog(eTraceInfo, "Error opening file for sending portion: %s", m_descriptor.m_localPath.c_str());
    return false;
  }
  portion.m_data.resize(length);
  in.seekg(offset);
  in.read(reinterpret_cast<char*>(portion.m_data.data()), length);
  portion.m_data.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  portion.m_flags = flags;
  portion.m_transferCode = m_transferCode;
  portion.m_offset = offset;
  portion.m_name = name;
  portion.m_fileSize = m_size;
  portion.m_usage = static_cast<uint8_t>(m_descriptor.m_usage);
  portion.m_crc = m_crc;
  *read = static_cast<uint32_t>(portion.m_data.size());
  return true;
}

// Returns true only if a portion went out and more is left. The call that sends the last bytes
// returns false too, which makes the caller send the done request. Missing ranges go before new
// data.
bool FileXferTx::SendPortion(const SFileXferLink& link) {
  if (IsComplete()) return false;
  CZOLKFileInfo portion;
  uint32_t read = 0;
  if (!m_resend.empty()) {
    // A re-sent portion holds the missing range and no more: the bytes after it have arrived.
    SRange& range = m_resend.front();
    if (!Fill(portion, range.m_offset, range.m_length, &read)) return false;
    if (read < range.m_length) {
      // What did not fit stays in front for the next call: {1000, 500} with 360 bytes read becomes
      // {1360, 140}.
      range.m_offset += read;
      range.m_length -= read;
    } else {
      m_resend.erase(m_resend.begin());
    }
  } else {
    if (!Fill(portion, m_progress, m_size - m_progress, &read)) return false;
    m_progress += read;
    if (read == 0) return false;
  }
  if (read > 0) {
    portion.Build(m_descriptor.m_address, m_descriptor.m_port);
    if (link.m_sendInfo) link.m_sendInfo(portion);
  }
  // Everything sent at least once: the caller follows with the portion done request.
  if (m_progress >= m_size && m_resend.empty()) return false;
  return read > 0;
}

// Lists with the same replyGroup belong to one answer spread over several messages and are added
// up; a different group replaces the list.
void FileXferTx::ApplyPortionList(uint32_t replyGroup, const std::vector<SRange>& missing) {
  if (replyGroup == m_replyGroup) {
    m_resend.insert(m_resend.end(), missing.begin(), missing.end());
    OfficeLog(eTraceDebug, "Appended portion list from machine onto resend list. ResponseGroupID, = %d",
              static_cast<int>(replyGroup));
  } else {
    m_resend.clear();
    OfficeLog(eTraceDebug, "Replaced resend list with portion list from machine. ResponseGroupID = %d, was %d",
              static_cast<int>(replyGroup), static_cast<int>(m_replyGroup));
    m_replyGroup = replyGroup;
  }
  if (m_resend.empty()) m_resend = missing;
  uint64_t resend = 0;
  for (const SRange& r : m_resend) resend += r.m_length;
  // Remaining is what was not sent yet plus what must be sent again. With 13000 bytes sent, 62
  // ranges of 50 give 3100 remaining and 9900 acknowledged; a second such list in the same group
  // makes it 6200 and 6800.
  m_remaining = static_cast<int32_t>(m_size - m_progress + resend);
  m_acknowledged = m_size - static_cast<uint32_t>(m_remaining);
  if (m_remaining > 0) {
    m_bActive = true;
  } else {
    m_bActive = false;
    m_portionsSinceRequest = 0;
    m_bWaitingForReply = false;
  }
}

// ---- The list -------------------------------------------------------------------------------------

CFileXferTxList::~CFileXferTxList() { CancelAll(2); }

void CFileXferTxList::SendFileStatus(const SFileSendDescriptor& d, uint8_t status, uint8_t compressed) {
  SZOLKFileStatusDetails details;
  details.m_address = d.m_address;
  details.m_port = d.m_port;
  details.m_name = d.m_officeName;
  details.m_usage = static_cast<uint8_t>(d.m_usage);
  details.m_status = status;
  details.m_compressed = compressed;
  if (m_link.m_sendMessage)
    m_link.m_sendMessage(CZOLKFileStatusMessage(details, CZOLKMessage::kNotifyPeriod, CZOLKMessage::kRetryIntervalMs));
}

void CFileXferTxList::StartTransfer(const SFileSendDescriptor& descriptor) {
  auto transfer = std::make_unique<FileXferTx>(descriptor, m_nextCode);
  if (transfer->Error() != 0) {
    SendFileStatus(descriptor, transfer->Error() == 3 ? 11 : 12);
    // The requester waits for how its send ended: a file that cannot go ends refused.
    if (descriptor.m_transferId != 0 && m_link.m_complete) m_link.m_complete(descriptor.m_transferId, 3);
    return;
  }
  ++m_nextCode;
  CZOLKRelFileStartRequest start;
  start.m_flags = 3;
  start.m_transferCode = transfer->m_transferCode;
  start.m_name = descriptor.m_officeName;
  start.m_bytesToSend = transfer->m_size;
  start.m_uncompressedSize = descriptor.m_bCompressed ? descriptor.m_sizeBeforeCompression : transfer->m_size;
  start.Build(descriptor.m_address, descriptor.m_port);
  // The request is built before this line because the move leaves `transfer` null. The transfer is
  // listed before the request goes out, so that its answer can be matched.
  m_transfers.push_front(std::move(transfer));
  if (m_link.m_sendRequest) m_link.m_sendRequest(start);
}

void CFileXferTxList::ProcessFileStartResponse(const CZOLKRelFileStartResponse& response) {
  for (auto it = m_transfers.begin(); it != m_transfers.end(); ++it) {
    if ((*it)->m_transferCode != response.m_transferCode) continue;
    if (response.m_result != 0) {
      if (m_link.m_complete) m_link.m_complete((*it)->m_descriptor.m_transferId, 3);
      m_transfers.erase(it);
      return;
    }
    (*it)->ApplyPortionList(GetCurrentTickCount(), {});
    return;
  }
  OfficeLog(eTraceWarning, "Received file start response for an unknown file!");
}

void CFileXferTxList::ProcessFilePortionDoneResponse(const CZOLKRelFileSentResponse& response) {
  for (auto it = m_transfers.begin(); it != m_transfers.end(); ++it) {
    FileXferTx& t = **it;
    if (t.m_transferCode != response.m_transferCode) continue;
    t.ApplyPortionList(response.m_bytesReceived, response.m_ranges);
    t.m_bWaitingForReply = false;
    const bool failed = (response.m_flags & 0x10) != 0;
    // 0x04 and 0x10 end the transfer at once, while 0x02 counts only with nothing remaining: with
    // 6000 of 13000 bytes sent, 7000 remain and sending goes on.
    const bool ends =
        (response.m_flags & 0x04) != 0 || (t.m_remaining == 0 && (response.m_flags & 0x02) != 0) || failed;
    if (!ends) return;
    OfficeLog(eTraceDebug, "ProcessFilePortionDoneResponse file transfer is finished '%s'",
              t.m_descriptor.m_localPath.c_str());
    if (failed) {
      SFileSendDescriptor d = t.m_descriptor;
      d.m_address = response.GetPeerAddress();
      d.m_port = response.GetPeerPort();
      SendFileStatus(d, 30, d.m_bCompressed ? 1 : 0);
    }
    // The transfer is still listed here and is erased through `it` afterwards, so the callback
    // must not cancel transfers.
    if (t.m_descriptor.m_transferId != 0 && m_link.m_complete)
      m_link.m_complete(t.m_descriptor.m_transferId, failed ? 1 : 0);
    m_transfers.erase(it);
    return;
  }
  OfficeLog(eTraceInfo,
            "ProcessFilePortionDoneResponse got a response but can't find the transfer on our list! Tx code %d, %d "
            "portions needed, flags 0x%x",
            response.m_transferCode, static_cast<int>(response.m_ranges.size()), response.m_flags);
}

void CFileXferTxList::SendPortions(uint32_t now) {
  constexpr uint32_t kPortionSpacingMs = 200;
  constexpr uint32_t kPortionsPerRequest = 40;
  for (const std::unique_ptr<FileXferTx>& transfer : m_transfers) {
    FileXferTx& t = *transfer;
    // The unsigned subtraction holds when the tick count wraps: from 100 before the wrap to 100
    // after it gives 200, enough to send.
    if (!t.m_bActive || t.m_bWaitingForReply || now - t.m_lastPortionTime < kPortionSpacingMs) continue;
    t.m_lastPortionTime = now;
    const bool sent = t.SendPortion(m_link);
    ++t.m_portionsSinceRequest;
    // The counter was raised just above, so 40 portions pass and the 41st is followed by a done
    // request. A false from SendPortion brings the request at once, with flag 2.
    if (sent && t.m_portionsSinceRequest <= kPortionsPerRequest) continue;
    t.m_portionsSinceRequest = 0;
    const CZOLKRelFileSentRequest done(t.m_descriptor.m_address, t.m_descriptor.m_port, sent ? 0 : 2, t.m_progress,
                                       t.m_transferCode);
    if (m_link.m_sendRequest) m_link.m_sendRequest(done);
    t.m_bWaitingForReply = true;
  }
}

void CFileXferTxList::CancelAll(int reason) {
  if (m_transfers.empty()) return;
  OfficeLog(eTraceInfo, "Wireless removing %d outstanding file transfers.", static_cast<int>(m_transfers.size()));
  for (const std::unique_ptr<FileXferTx>& t : m_transfers) {
    OfficeLog(eTraceInfo, "Wireless removing tx %d %s.", t->m_transferCode, t->m_descriptor.m_localPath.c_str());
    // Reason 2, which the destructor uses, drops transfers without a completion; reason 0 reports
    // 6 and other reasons report 2.
    if (reason != 2 && t->m_descriptor.m_transferId != 0 && m_link.m_complete)
      m_link.m_complete(t->m_descriptor.m_transferId, reason == 0 ? 6 : 2);
  }
  m_transfers.clear();
}

bool CFileXferTxList::ContainsPath(const std::string& path) const {
  for (const std::unique_ptr<FileXferTx>& t : m_transfers)
    if (EqualsIgnoreCase(t->m_descriptor.m_localPath, path) || EqualsIgnoreCase(t->m_descriptor.m_sourcePath, path))
      return true;
  return false;
}

bool CFileXferTxList::HasTransferOfCategory(int category) const {
  for (const std::unique_ptr<FileXferTx>& t : m_transfers)
    if (TransferCategory(t->m_descriptor.m_usage) == category) return true;
  return false;
}

void CFileXferTxList::ListUsages(std::string& text) const {
  // Appends to what `text` already holds, newest transfer first, with a space after each number.
  for (const std::unique_ptr<FileXferTx>& t : m_transfers) text += std::to_string(t->m_descriptor.m_usage) + " ";
}
