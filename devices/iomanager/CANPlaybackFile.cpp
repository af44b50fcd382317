#include "devices/iomanager/CANPlaybackFile.h"

#include "SharedLib/trace/Trace.h"
#include "devices/canlog/CANLogReader.h"
#include "host/file/File.h"

namespace {

constexpr uint8_t kDisplayFunction = 130;
constexpr uint8_t kClearedIdentityFunction = 160;
constexpr uint8_t kNoSource = 254;

// Address Claimed (PGN 60928): PDU format 0xEE, both data-page bits clear.
bool IsAddressClaim(uint32_t identifier) { return ((identifier >> 16) & 0x3FF) == 0xEE; }

TraceHandle Trace(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

}  // namespace

bool CCANPlaybackFile::Load(const std::string& path) {
  m_vecRecords.clear();
  m_nPosition = 0;
  HANDLE file =
      CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Finish(path, "file not found");
  LONGLONG size = 0;
  if (!GetFileSizeEx(file, &size) || size < 0 || static_cast<uint64_t>(size) > kMaxFileBytes) {
    CloseHandle(file);
    return Finish(path, "file larger than " + std::to_string(kMaxFileBytes) + " bytes");
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  DWORD done = 0;
  const bool read = bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
                                      done == bytes.size());
  CloseHandle(file);
  if (!read) return Finish(path, "file unreadable");
  return LoadBytes(std::move(bytes), path);
}

bool CCANPlaybackFile::LoadBytes(std::vector<uint8_t> bytes, const std::string& path) {
  m_vecRecords.clear();
  m_nPosition = 0;
  CCANLogReader reader;
  reader.OpenBytes(std::move(bytes));
  uint8_t displaySource = kNoSource;
  CCANLogRecord record;
  while (reader.ReadRecord(record)) {
    CCANPlaybackRecord entry;
    entry.m_bTransmitted = record.transmitted;
    entry.m_dwTime = record.time;
    entry.m_frame.id = record.identifier;
    entry.m_frame.extended = record.identifier > 0x7FF ? 1 : 0;
    entry.m_frame.length = record.length > 8 ? 8 : record.length;
    entry.m_frame.channel = record.channel;
    for (int i = 0; i < 8; ++i) entry.m_frame.data[i] = record.data[i];
    if (entry.m_frame.extended && IsAddressClaim(record.identifier)) {
      const uint8_t source = static_cast<uint8_t>(record.identifier & 0xFF);
      const uint8_t function = entry.m_frame.data[5];
      if (function == kDisplayFunction) {
        displaySource = source;
        continue;
      }
      if (function == kClearedIdentityFunction) {
        entry.m_frame.data[0] = 0;
        entry.m_frame.data[1] &= 0xF8;
      }
      if (source == displaySource) continue;
    }
    m_vecRecords.push_back(entry);
  }
  return Finish(path, reader.GetError());
}

bool CCANPlaybackFile::Finish(const std::string& path, const std::string& error) {
  const int count = static_cast<int>(m_vecRecords.size());
  if (count > 0 && error.empty()) {
    WriteTraceIfEnabled(Trace(eTraceInfo), "Opening %s for CAN playback: records=%d", path.c_str(), count);
    return true;
  }
  // The reader's own error text: empty for a log that holds no records.
  WriteTraceIfEnabled(Trace(eTraceError), "Opening %s for CAN playback: %s, at record=%d", path.c_str(), error.c_str(),
                      count);
  return false;
}

bool CCANPlaybackFile::GetNext(uint32_t elapsedMs, CCANFrame* frame, bool* received) {
  if (IsAtEnd()) return false;
  const CCANPlaybackRecord& record = m_vecRecords[m_nPosition];
  if (record.m_dwTime > m_vecRecords.front().m_dwTime + elapsedMs) return false;
  *frame = record.m_frame;
  *received = !record.m_bTransmitted;
  ++m_nPosition;
  return true;
}
