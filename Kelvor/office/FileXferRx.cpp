/*
 * Receives one file at a time from the office and puts it in place below the root folder only when
 * it is whole. A start request opens a session, portions are written at their offsets into a
 * temporary file in whatever order they arrive, and a done request is answered with the ranges
 * still missing. When none is missing and the request marks the end, the CRC is compared, the data
 * is inflated if it was compressed, and the result is renamed onto its target. A session time of 0
 * means idle, and the entry points go through IsIdle, which also ends a session that has timed
 * out.
 */
#include "Kelvor/office/FileXferRx.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "Kelvor/office/OfficeLog.h"
#include "SharedLib/bus/StorageCardActivity.h"
#include "SharedLib/time/VirtualTick.h"
#include "host/file/Path.h"

namespace fs = std::filesystem;

namespace {

// The casts matter: tolower is undefined for a negative char, which bytes above 127 can be. The
// comparison goes byte by byte, so names of different length never match.
bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Forces a file or a folder to disk. A rename changes the folder and not the file, so making a
// rename last takes a sync of the folder itself.
bool SyncPath(const std::string& hostPath, bool folder) {
  const int fd = open(hostPath.c_str(), folder ? (O_RDONLY | O_DIRECTORY) : O_RDONLY);
  if (fd < 0) return false;
  const bool good = fsync(fd) == 0;
  close(fd);
  return good;
}

// CRC-32 of a host file; false when it cannot be read.
bool FileCrc(const std::string& hostPath, uint32_t* crc) {
  std::FILE* file = std::fopen(hostPath.c_str(), "rb");
  if (file == nullptr) return false;
  // This call gives zlib's starting value, 0, which is also the result for an empty file.
  uLong value = crc32(0, nullptr, 0);
  unsigned char buffer[32768];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) value = crc32(value, buffer, static_cast<uInt>(got));
  // fread returns 0 at the end of the file and on an error alike; ferror tells them apart, so a
  // half-read file is not taken for a complete one.
  const bool good = !std::ferror(file);
  std::fclose(file);
  *crc = static_cast<uint32_t>(value);
  return good;
}

// Inflates a zlib stream into a new file, refusing to write more than `limit` bytes.
bool InflateBounded(const std::string& from, const std::string& to, uint64_t limit) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (in == nullptr) return false;
  std::FILE* out = std::fopen(to.c_str(), "wb");
  if (out == nullptr) {
    std::fclose(in);
    return false;
  }
  // The zeroed structure is required: inflateInit reads the allocator and input fields, and null
  // allocators select zlib's own.
  z_stream stream{};
  bool good = inflateInit(&stream) == Z_OK;
  unsigned char input[32768], output[32768];
  uint64_t written = 0;
  int status = Z_OK;
  while (good && status != Z_STREAM_END) {
    stream.avail_in = static_cast<uInt>(std::fread(input, 1, sizeof input, in));
    if (stream.avail_in == 0) {
      good = false;  // the stream ended early
      break;
    }
    stream.next_in = input;
    do {
      stream.avail_out = sizeof output;
      stream.next_out = output;
      status = inflate(&stream, Z_NO_FLUSH);
      if (status != Z_OK && status != Z_STREAM_END) {
        good = false;
        break;
      }
      const size_t have = sizeof output - stream.avail_out;
      // Counted before the write, so the output never grows past the limit. With a limit of 40000,
      // a first block of 32768 bytes is written, and a second full block, which would make 65536,
      // fails the call before it reaches the disk.
      written += have;
      if (written > limit || std::fwrite(output, 1, have, out) != have) {
        good = false;
        break;
      }
    } while (stream.avail_out == 0 && status != Z_STREAM_END);
  }
  inflateEnd(&stream);
  std::fclose(in);
  // fflush comes first because fsync covers only what has already left the stdio buffer. It stands
  // before "good" in the condition and so runs even after a failure, as does fclose below, which
  // has to release the file in any case.
  good = std::fflush(out) == 0 && good && fsync(fileno(out)) == 0;
  good = std::fclose(out) == 0 && good;
  return good;
}

}  // namespace

// A finished or reset session has an empty m_tempPath and leaves nothing to do here. A session cut
// off by destruction leaves its partial file on disk when m_bKeepTemp is set; Reset removes it
// regardless of that flag.
FileXferRx::~FileXferRx() {
  if (!m_tempPath.empty()) {
    OfficeLog(eTraceInfo, "Wireless removing rx '%s'", m_name.c_str());
    std::error_code error;
    if (!m_bKeepTemp) fs::remove(host::MapPath(m_tempPath), error);
  }
}

// Turns the office's name into a full path below the root, or fails. One leading backslash is
// dropped, so "\a\b.txt" is passed on as "a\b.txt", and ConfinePath decides on the rest. An empty
// name succeeds and means the root itself, so callers that need a file must test for it
// themselves.
bool FileXferRx::LocalPath(const std::string& name, std::string* path) const {
  if (name.size() > CZOLKMessage::kPayloadLimit) return false;
  const std::string root = m_link.m_root ? m_link.m_root() : std::string();
  if (name.empty()) {
    *path = root;
    return true;
  }
  return host::ConfinePath(root, name[0] == '\\' ? name.substr(1) : name, path);
}

// Cuts the path after its last backslash and compares that folder with root, design name and
// closing backslash. With root \Data and design "Site A", "\Data\site a\x.dsn" gives "\Data\site
// a\" and matches. With no design loaded nothing matches.
bool FileXferRx::InDesignFolder(const std::string& path) const {
  const std::string design = m_link.m_designFolder ? m_link.m_designFolder() : std::string();
  if (design.empty()) return false;
  const std::string root = m_link.m_root ? m_link.m_root() : std::string();
  const size_t cut = path.find_last_of('\\');
  const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  return EqualIgnoringCase(folder, root + "\\" + design + "\\");
}

// Drops the session and its temporary file and returns to idle. The caller must clear m_tempPath
// beforehand if that file should not be removed. The expected sizes are left alone, since a start
// request stores them before it calls this.
void FileXferRx::Reset() {
  m_sessionTime = 0;
  if (!m_tempPath.empty()) {
    std::error_code error;
    fs::remove(host::MapPath(m_tempPath), error);
    OfficeLog(eTraceDebug, "Wireless removing rx '%s'", m_name.c_str());
  }
  m_progress = m_crc = m_address = 0;
  m_bCrcKnown = false;
  m_port = m_transferCode = 0;
  m_usage = 11;
  m_remaining = -1;
  m_ranges.clear();
  m_tempPath.clear();
  m_name.clear();
  m_bFailed = m_bCompressed = false;
}

// More than a query: a session without progress for longer than kSessionTimeoutMs is reset here,
// so a sender that vanished cannot block the next file for good. Callers therefore ask this before
// they look at any other session field.
bool FileXferRx::IsIdle() {
  if (m_sessionTime != 0 && GetCurrentTickCount() - m_sessionTime > kSessionTimeoutMs) {
    OfficeLog(eTraceInfo, "File receive transfer session '%s' timed out", m_tempPath.c_str());
    Reset();
  }
  return m_sessionTime == 0;
}

// The file's name arrives with the portions, not with the start, so until a portion has brought
// one the answer is false even though a session is open.
bool FileXferRx::IsReceiving(const std::string& path) {
  if (IsIdle() || m_name.empty()) return false;
  std::string local;
  return LocalPath(m_name, &local) && EqualIgnoringCase(local, path);
}

// Decides whether a file may be sent and opens the session. The answer is 0 for go ahead, 1 for no
// card or no room, and 2 for a refusal: busy with another file, or a name that cannot be accepted.
void FileXferRx::ProcessFileStartRequest(const CZOLKRelFileStartRequest& request) {
  OfficeLog(eTraceDebug, "ProcessFileStartRequest %d %d '%s', txcode %d", static_cast<int>(request.m_bytesToSend),
            static_cast<int>(request.m_uncompressedSize), request.m_name.c_str(),
            static_cast<int>(request.m_transferCode));
  m_expectedSize = request.m_bytesToSend;
  m_expectedUncompressed = request.m_uncompressedSize;
  auto answer = [&](uint8_t status) {
    if (m_link.m_sendResponse)
      m_link.m_sendResponse(CZOLKRelFileStartResponse(request.Record(), status, request.m_transferCode));
  };
  if (IsIdle()) {
    if (m_link.m_cardPresent && !m_link.m_cardPresent()) {
      OfficeLog(eTraceInfo, "ProcessFileStartRequest: No data card.");
      return answer(1);
    }
    // Stays 0 when statvfs fails, so an unreadable file system counts as full and the file is
    // refused.
    uint64_t available = 0;
    if (m_link.m_freeBytes) {
      available = m_link.m_freeBytes();
    } else {
      struct statvfs vfs {};
      const std::string root = host::MapPath(m_link.m_root ? m_link.m_root() : std::string());
      if (statvfs(root.c_str(), &vfs) == 0)
        available = static_cast<uint64_t>(vfs.f_bavail) * (vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize);
    }
    // Both sizes are added because the received file and its inflated copy lie side by side until
    // Complete has finished. The cast makes the sum 64 bits wide; two 32-bit sizes of 3000000000
    // would otherwise wrap around.
    if (available < static_cast<uint64_t>(request.m_bytesToSend) + request.m_uncompressedSize + kReserve) {
      OfficeLog(eTraceError, "ProcessFileStartRequest: Not enough data card space to store file.");
      return answer(1);
    }
  } else if (request.m_transferCode == m_transferCode) {
    // A repeated start for the running transfer, as when the first answer was lost. Once data has
    // arrived it is just confirmed again, since going on would reach Reset and throw that data
    // away. Without data it passes the checks below and opens the session anew.
    if (m_progress > 0) return answer(0);
  } else {
    OfficeLog(eTraceInfo, "File start request rejected, busy receiving another file, '%s'", m_name.c_str());
    return answer(2);
  }
  std::string local;
  if (!LocalPath(request.m_name, &local)) {
    OfficeLog(eTraceInfo, "File start request rejected, name leaves the data root: '%s'", request.m_name.c_str());
    return answer(2);
  }
  if (m_link.m_isInTransfer && m_link.m_isInTransfer(local)) {
    OfficeLog(eTraceInfo, "File start request rejected, file is currently being transferred.");
    return answer(2);
  }
  if (InDesignFolder(local)) {
    OfficeLog(eTraceInfo, "File start request rejected, file in design directory");
    return answer(2);
  }
  // Creates at most the last folder of the path: create_directory makes a single level, so a name
  // with two missing levels is refused with 2.
  const size_t cut = local.find_last_of('\\');
  if (cut != std::string::npos && cut > 0) {
    const std::string folder = host::MapPath(local.substr(0, cut));
    std::error_code error;
    if (!fs::is_directory(folder, error) && !fs::create_directory(folder, error)) {
      OfficeLog(eTraceInfo, "File start request rejected, cannot create directory");
      return answer(2);
    }
  }
  // Has to come before the assignments below, because it zeroes the session time and the transfer
  // code.
  Reset();
  m_sessionTime = GetCurrentTickCount();
  if (m_sessionTime == 0) m_sessionTime = 1;  // 0 means idle
  m_transferCode = request.m_transferCode;
  answer(0);
}

// Takes a portion for the open session; with no session or another transfer code it is dropped
// without an answer. The first portion fixes the sender, and later ones must come from the same
// address and port. A failure is only noted in m_bFailed, and the sender learns of it from the
// answer to its next done request.
void FileXferRx::ProcessFilePortion(const CZOLKFileInfo& portion) {
  if (IsIdle()) return;
  const uint32_t address = portion.Descriptor().m_address;
  const uint16_t port = portion.Descriptor().m_port;
  if (portion.m_transferCode != m_transferCode) return;
  // An empty temporary path marks the first portion of the session.
  if (m_tempPath.empty()) {
    m_size = m_expectedSize;
    m_address = address;
    m_port = port;
    char name[64];
    std::snprintf(name, sizeof name, "\\%u_%u_%u.tmp", static_cast<unsigned>(m_transferCode),
                  static_cast<unsigned>(address), static_cast<unsigned>(port));
    m_tempPath = (m_link.m_root ? m_link.m_root() : std::string()) + name;
    std::error_code error;
    // WritePortion opens the file without truncating it, so bytes left by an earlier file of the
    // same name would survive in the new one. A missing file is no error for fs::remove; an error
    // means that an old one could not be removed.
    fs::remove(host::MapPath(m_tempPath), error);
    if (error) {
      m_bFailed = true;
      return;
    }
  } else if (address != m_address || port != m_port) {
    return;  // another peer's portion
  }
  if (WritePortion(portion)) {
    // A stored or repeated portion restarts the timeout; a failed one does not.
    m_sessionTime = GetCurrentTickCount();
    if (m_sessionTime == 0) m_sessionTime = 1;
  } else {
    m_bFailed = true;
  }
}

// Stores one portion and its details. True also covers a portion that is already there; false
// means the whole session has failed.
bool FileXferRx::WritePortion(const CZOLKFileInfo& portion) {
  const uint32_t offset = portion.m_offset;
  const uint32_t length = static_cast<uint32_t>(portion.m_data.size());
  // Sticks for the session: one portion with the flag is enough to have the file inflated at the
  // end.
  if (portion.m_flags & CZOLKFileInfo::kCompressed) m_bCompressed = true;
  // The size is the start request's, for which the card's room was checked: a portion that
  // announces another one fails the session rather than let the file outgrow that room.
  if ((portion.m_flags & CZOLKFileInfo::kHasSize) && portion.m_fileSize != m_size) {
    OfficeLog(eTraceFatal, "Wireless file received size %d in file start request, and size %d in file portion.",
              static_cast<int>(m_size), static_cast<int>(portion.m_fileSize));
    return false;
  }
  // The range is recorded before the data is written. If the write then fails, the caller marks
  // the session as failed, so a recorded range without data never leads to a finished file.
  const bool added = RecordReceivedRange(m_ranges, offset, length);
  // The sender can ask for a progress report along with a portion. m_progress is raised only at
  // the end of this method, so the length of a new portion is added here by hand.
  if ((portion.m_flags & CZOLKFileInfo::kHasExtension) && (portion.m_extensionFlags & 2)) {
    SendRanges(kMacInfo, nullptr, 0, m_progress + (added ? length : 0));
  }
  // Data that is already recorded is not written again, and the name, usage and CRC of such a
  // repeat are not taken over either.
  if (!added) return true;
  // Data beyond the size is not written; the bytes below it are.
  uint32_t writable = length;
  if (static_cast<uint64_t>(offset) + length > m_size) {
    OfficeLog(eTraceWarning, "File portion (offset %d, length %d) longer than file size (%d), truncating!",
              static_cast<int>(offset), static_cast<int>(length), static_cast<int>(m_size));
    // With a size of 1000, a portion at offset 900 with 200 bytes writes 100 of them, and one at
    // offset 1200 writes none. The early test for offset >= m_size keeps the unsigned subtraction
    // from wrapping.
    writable = offset >= m_size ? 0 : m_size - offset;
  }
  if (portion.m_flags & CZOLKFileInfo::kHasName) m_name = portion.m_name;
  if (portion.m_flags & CZOLKFileInfo::kHasUsage) m_usage = portion.m_usage;
  if (portion.m_flags & CZOLKFileInfo::kHasCrc) {
    m_crc = portion.m_crc;
    m_bCrcKnown = true;
  }
  if (portion.m_flags & CZOLKFileInfo::kHasExtension) m_bKeepTemp = (portion.m_extensionFlags & 1) == 0;
  const std::string hostPath = host::MapPath(m_tempPath);
  // The file is opened again for each portion and never truncated; pwrite puts the bytes at their
  // offset, so portions may come in any order and gaps are filled later.
  const int fd = open(hostPath.c_str(), O_WRONLY | O_CREAT, 0644);
  if (fd < 0) {
    OfficeLog(eTraceInfo, "Error opening file %s", m_tempPath.c_str());
    return false;
  }
  const bool good =
      writable == 0 || pwrite(fd, portion.m_data.data(), writable, offset) == static_cast<ssize_t>(writable);
  close(fd);
  if (!good) {
    OfficeLog(eTraceWarning, "Error writing to file %s", m_tempPath.c_str());
    return false;
  }
  m_progress += writable;
  m_remaining = static_cast<int32_t>(m_size - std::min(m_size, m_progress));
  return true;
}

// Adds a portion to the list of received ranges; false means that one known range already covers
// it. A portion that overlaps or just touches a range extends it: {0,100} and a portion at 100
// with 50 bytes become {0,150}. Ends are computed in 64 bits so that offset plus length cannot
// wrap.
bool FileXferRx::RecordReceivedRange(std::vector<SRange>& ranges, uint32_t offset, uint32_t length) {
  const uint64_t end = static_cast<uint64_t>(offset) + length;
  for (const SRange& r : ranges)
    if (offset >= r.m_offset && end <= static_cast<uint64_t>(r.m_offset) + r.m_length) return false;
  SRange* touched = nullptr;
  for (SRange& r : ranges) {
    const uint64_t rEnd = static_cast<uint64_t>(r.m_offset) + r.m_length;
    const bool startInside = offset >= r.m_offset && offset <= rEnd;
    const bool endInside = end >= r.m_offset && end <= rEnd;
    // Of several ranges touched, the one with the lowest offset is extended. With {0,100} and
    // {150,50}, a portion at 100 with 50 bytes gives {0,150} and leaves {150,50} as its own entry,
    // which MissingRanges reads as gapless.
    if ((startInside || endInside) && (touched == nullptr || r.m_offset < touched->m_offset)) touched = &r;
  }
  if (touched != nullptr) {
    const uint64_t tEnd = static_cast<uint64_t>(touched->m_offset) + touched->m_length;
    if (offset < touched->m_offset) {
      // Growing to the front keeps the old end: {100,50} and a portion from 50 to 120 give
      // {50,100}.
      touched->m_length = static_cast<uint32_t>(tEnd - offset);
      touched->m_offset = offset;
    } else {
      touched->m_length = static_cast<uint32_t>(end - touched->m_offset);
    }
  } else {
    ranges.push_back({offset, length});
  }
  // MissingRanges walks the list once from the front and depends on this order.
  std::sort(ranges.begin(), ranges.end(), [](const SRange& a, const SRange& b) { return a.m_offset < b.m_offset; });
  for (size_t i = 0; i + 1 < ranges.size(); ++i)
    if (ranges[i].m_offset + ranges[i].m_length > ranges[i + 1].m_offset)
      ranges[i].m_length = ranges[i + 1].m_offset - ranges[i].m_offset;
  return true;
}

// Lists the gaps below upTo from ranges sorted by offset. For {0,100} and {150,50} with upTo 300
// the gaps are {100,50} and {200,100}. With no ranges the whole of 0 to upTo is one gap, and with
// upTo 0 there is none.
std::vector<FileXferRx::SRange> FileXferRx::MissingRanges(const std::vector<SRange>& ranges, uint32_t upTo) {
  std::vector<SRange> gaps;
  uint32_t at = 0;
  for (const SRange& r : ranges) {
    if (r.m_offset >= upTo) break;
    if (r.m_offset > at) gaps.push_back({at, r.m_offset - at});
    at = std::max(at, r.m_offset + r.m_length);
  }
  if (at < upTo) gaps.push_back({at, upTo - at});
  return gaps;
}

// Reports the missing ranges below bytesSent, as the response to a request or, when request is
// null, as a message of the given kind to the session's peer. It reads m_ranges and
// m_transferCode, so it has to run before Reset.
void FileXferRx::SendRanges(uint32_t kind, const MacReceivedPacket* request, uint8_t flags, uint32_t bytesSent) {
  const std::vector<SRange> gaps = MissingRanges(m_ranges, bytesSent);
  uint64_t total = 0;
  for (const SRange& g : gaps) total += g.m_length;
  // For the 300 bytes with gaps of 50 and 100, 150 bytes count as received.
  const uint32_t received = total > bytesSent ? 0 : static_cast<uint32_t>(bytesSent - total);
  const size_t limit = CZOLKRelFileSentResponse::kMaxRanges;
  CZOLKRelFileSentResponse first;
  if (request != nullptr)
    first.BeginResponse(*request, zolk::eFileSentResponse);
  else
    first.Begin(kind, m_address, m_port, zolk::eFileSentResponse);
  first.m_transferCode = m_transferCode;
  first.Build(flags, bytesSent, gaps);
  const auto send = [&](const CZOLKMessage& m) {
    if (request != nullptr && m_link.m_sendResponse)
      m_link.m_sendResponse(m);
    else if (m_link.m_sendInfo)
      m_link.m_sendInfo(m);
  };
  send(first);
  // One message holds at most kMaxRanges gaps and at most two messages are sent. Gaps beyond those
  // are reported in a later round, once earlier ones have been filled.
  if (gaps.size() <= limit) return;
  // The next 62 ranges follow as an info with the same flags, code and bytes received.
  const std::vector<SRange> next(gaps.begin() + limit, gaps.begin() + std::min(gaps.size(), 2 * limit));
  uint64_t nextTotal = 0;
  for (const SRange& g : next) nextTotal += g.m_length;
  CZOLKRelFileSentResponse second;
  const uint32_t address = request != nullptr ? request->m_descriptor.m_address : m_address;
  const uint16_t port = request != nullptr ? request->m_descriptor.m_port : m_port;
  second.Begin(kMacInfo, address, port, zolk::eFileSentResponse);
  second.m_transferCode = m_transferCode;
  // The count is chosen so that subtracting this message's ranges from it gives the same received
  // bytes as in the first message.
  second.Build(first.m_flags, static_cast<uint32_t>(received + nextTotal), next);
  if (m_link.m_sendInfo) m_link.m_sendInfo(second);
}

// Answers the sender's claim that it has sent m_bytesSent bytes. In the state, bit 2 marks the end
// of the file and 0x10 a failure, from either side. The file is finished only when the end is
// marked and no range below that count is missing; otherwise the answer lists what to send again.
void FileXferRx::ProcessFilePortionDoneRequest(const CZOLKRelFileSentRequest& request) {
  const auto plain = [&](uint8_t flags) {
    CZOLKRelFileSentResponse answer;
    answer.BeginResponse(request.Record(), zolk::eFileSentResponse);
    answer.m_transferCode = request.m_transferCode;
    answer.Build(flags, request.m_bytesSent, {});
    if (m_link.m_sendResponse) m_link.m_sendResponse(answer);
  };
  // After a finished file the session is closed, so a done request repeated because its answer was
  // lost arrives here. Answering 2, done, keeps the sender from starting the file over.
  if (IsIdle()) {
    OfficeLog(eTraceDebug, "Unexpected file portion done request when ready to receive new file, send done response");
    return plain(2);
  }
  if (request.m_transferCode != m_transferCode || m_bFailed || (request.m_state & 0x10)) {
    plain(0x10);
    // A request with a foreign transfer code gets the failure answer but leaves the running
    // session untouched. Only a failure of this session, or a state with 0x10, ends it.
    if (m_bFailed || (request.m_state & 0x10)) Reset();
    return;
  }
  m_sessionTime = GetCurrentTickCount();
  if (m_sessionTime == 0) m_sessionTime = 1;
  const bool nothingMissing = MissingRanges(m_ranges, request.m_bytesSent).empty();
  const bool complete = (request.m_state & 2) && nothingMissing;
  // Complete runs before the answer goes out, so the sender hears that the file is done only once
  // it is in place.
  if (complete && !Complete()) {
    m_bFailed = true;  // no answer: the re-sent request is answered with 0x10
    return;
  }
  SendRanges(kMacResponse, &request.Record(), request.m_state, request.m_bytesSent);
  if (complete) {
    m_tempPath.clear();  // already moved into place
    Reset();
    // As for a sent file: only the end of the link's file work is told to the card LED.
    AnnounceStorageCardActivity(eCardActivityOfficeLink, false);
  }
}

// Verifies the temporary file and moves it onto its target. On false the target is unchanged and
// the temporary file stays until the session is reset.
bool FileXferRx::Complete() {
  std::string target;
  // The start request's name was tested when the session opened, but this name came with the
  // portions and may differ, so the root and the design folder are tested again here.
  if (!LocalPath(m_name, &target) || m_name.empty() || InDesignFolder(target)) return false;
  const std::string temp = host::MapPath(m_tempPath);
  uint32_t crc = 0;
  if (m_tempPath.empty() || !FileCrc(temp, &crc)) {
    if (!m_tempPath.empty()) OfficeLog(eTraceWarning, "Can't open file to get CRC '%s'", m_tempPath.c_str());
    crc = 0;
  }
  // The CRC is always checked, also for an empty file: one was announced by the first portion.
  if (m_tempPath.empty() || !m_bCrcKnown || crc != m_crc || m_progress < m_size) {
    OfficeLog(eTraceInfo, "Invalid file checksum for file '%s', %x %x", m_tempPath.c_str(), crc, m_crc);
    OfficeLog(eTraceInfo, "File %s checksum corrupted", m_tempPath.c_str());
    return false;
  }
  const std::string hostTarget = host::MapPath(target);
  const std::string folder = fs::path(hostTarget).parent_path().string();
  // The file to rename: the temporary file itself, or its inflated copy. Either is synced before
  // the rename, the copy inside InflateBounded, so that the new name never points at data not yet
  // on disk.
  std::string ready = temp;
  if (m_bCompressed) {
    OfficeLog(eTraceDebug, "Received file is compressed, decompress %s to %s", m_tempPath.c_str(), target.c_str());
    struct statvfs vfs {};
    uint64_t available = 0;
    if (statvfs(folder.c_str(), &vfs) == 0)
      available = static_cast<uint64_t>(vfs.f_bavail) * (vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize);
    if (m_link.m_freeBytes) available = m_link.m_freeBytes();
    // Keeps kReserve bytes free on the card and avoids an unsigned wrap when less than that is
    // left; a limit of 0 then fails on the first byte of output.
    const uint64_t limit = available > kReserve ? available - kReserve : 0;
    ready = temp + ".inflated";
    if (!InflateBounded(temp, ready, limit)) {
      std::error_code error;
      fs::remove(ready, error);
      return false;
    }
  } else if (!SyncPath(temp, false)) {
    return false;
  }
  // Replacing by rename: the old file stays whole until the new one is in place.
  if (std::rename(ready.c_str(), hostTarget.c_str()) != 0) {
    std::error_code error;
    // Only the inflated copy is removed here; the temporary file is left to Reset.
    if (ready != temp) fs::remove(ready, error);
    return false;
  }
  // Makes the rename itself last. Its result is not used, because the file is already in place.
  SyncPath(folder, true);
  std::error_code error;
  // Removes the compressed original. An uncompressed file was renamed away under this very name,
  // so there is nothing left to remove, which fs::remove does not treat as an error.
  fs::remove(temp, error);
  return true;
}
