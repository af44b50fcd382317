#include "devices/canlog/CANLogReader.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "SharedLib/trace/Trace.h"
#include "host/file/File.h"
#include "host/kernel/Handle.h"

namespace {
constexpr size_t kProbeBytes = 100;
constexpr size_t kMaxLine = 1023;
constexpr size_t kRecordHead = 10;  // flags, time, identifier, length

uint32_t GetU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// An extended identifier as the text layout writes it: hexadecimal digits closed by "x" ("0x" is
// identifier 0, where a scanf conversion would take "0x" as a prefix and fail). A leading "0x"
// before further digits is taken as a prefix, as it always was.
bool ParseExtendedIdentifier(const char* text, uint64_t* identifier) {
  if ((text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) && std::isxdigit(static_cast<unsigned char>(text[2]))) text += 2;
  const size_t digits = std::strspn(text, "0123456789abcdefABCDEF");
  if (digits == 0 || digits > 16 || std::strcmp(text + digits, "x") != 0) return false;
  *identifier = std::strtoull(text, nullptr, 16);
  return true;
}

bool StartsWith(const std::vector<uint8_t>& bytes, const char* prefix, size_t* after) {
  const size_t length = std::strlen(prefix);
  const size_t limit = bytes.size() < kProbeBytes ? bytes.size() : kProbeBytes;
  if (limit < length || std::memcmp(bytes.data(), prefix, length) != 0) return false;
  size_t end = length;
  while (end < limit && std::isdigit(bytes[end])) ++end;
  *after = end;
  return true;
}
}  // namespace

void CCANLogReader::Fail(const std::string& text) {
  m_strError = (m_strPath.empty() ? std::string("CAN log: ") : "CAN log " + m_strPath + ": ") + text;
  WriteCategoryTrace(GetDefaultTraceCategory(), 2, "%s", m_strError.c_str());
}

bool CCANLogReader::Open(const std::string& path) {
  m_strPath = path;
  m_strError.clear();
  m_bytes.clear();
  m_layout = ECANLogLayout::None;
  HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Fail("cannot be opened, cause = " + std::to_string(GetLastError()));
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  DWORD read = 0;
  bool ok = true;
  while ((ok = ReadFile(file, chunk, sizeof chunk, &read, nullptr)) && read > 0) bytes.insert(bytes.end(), chunk, chunk + read);
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!ok) {
    Fail("read failed, cause = " + std::to_string(error));
    return false;
  }
  m_bytes = std::move(bytes);
  m_nOffset = 0;
  Detect();
  return true;
}

void CCANLogReader::OpenBytes(std::vector<uint8_t> bytes) {
  m_strPath.clear();
  m_bytes = std::move(bytes);
  m_nOffset = 0;
  m_strError.clear();
  Detect();
}

void CCANLogReader::Detect() {
  size_t after = 0;
  if (m_bytes.empty()) {
    m_layout = ECANLogLayout::None;
  } else if (StartsWith(m_bytes, "CANLOGV1.", &after)) {
    if (after == 9) {
      Fail("malformed header: no version number after \"CANLOGV1.\"");
      m_layout = ECANLogLayout::None;
      return;
    }
    m_layout = ECANLogLayout::Binary;
    m_nOffset = after;
  } else if (StartsWith(m_bytes, "Input Logger file v1.", &after) && after > 21) {
    m_layout = ECANLogLayout::Text;
  } else {
    m_layout = ECANLogLayout::Fixed18;
    for (size_t i = 0, probe = 9; i < 1000 && probe < m_bytes.size(); ++i, probe += 18) {
      if (m_bytes[probe] > 8) {
        m_layout = ECANLogLayout::Variable;
        break;
      }
    }
  }
}

bool CCANLogReader::ReadRecord(CCANLogRecord& record) {
  if (!m_strError.empty()) return false;
  switch (m_layout) {
    case ECANLogLayout::Text:
      return ReadText(record);
    case ECANLogLayout::None:
      return false;
    default:
      return ReadBinary(record);
  }
}

bool CCANLogReader::ReadBinary(CCANLogRecord& record) {
  const size_t left = m_bytes.size() - m_nOffset;
  if (left == 0) return false;
  const bool fixed = m_layout == ECANLogLayout::Fixed18;
  const uint8_t* p = m_bytes.data() + m_nOffset;
  if (left < kRecordHead || left < kRecordHead + (fixed ? 8 : p[9])) {
    Fail("truncated record at offset " + std::to_string(m_nOffset) + " (" + std::to_string(left) +
         " bytes left); reading stops");
    return false;
  }
  record = CCANLogRecord{};
  const uint8_t flags = p[0];
  record.time = GetU32(p + 1);
  record.identifier = GetU32(p + 5);
  const uint8_t length = p[9];
  record.length = length > 8 ? 8 : length;
  std::memcpy(record.data, p + kRecordHead, fixed ? 8 : record.length);
  if (fixed && record.length < 8) std::memset(record.data + record.length, 0, 8 - record.length);
  switch (m_layout) {
    case ECANLogLayout::Binary:
      record.transmitted = flags & 0x01;
      record.identified = flags & 0x02;
      record.channel = flags >> 5;
      break;
    case ECANLogLayout::Variable:
      record.transmitted = flags & 0x02;
      record.identified = flags & 0x04;
      break;
    default:
      break;
  }
  m_nOffset += kRecordHead + (fixed ? 8 : length);
  return true;
}

bool CCANLogReader::ParseTextLine(const char* line, CCANLogRecord& record) {
  double seconds = 0;
  int unused = 0, length = -1;
  uint64_t identifier = 0;
  char identifierText[16] = {}, direction[16] = {};
  unsigned data[8] = {};
  const int fields = std::sscanf(line, "%lf %d %15s %15s d %d %x %x %x %x %x %x %x %x", &seconds, &unused, identifierText,
                                 direction, &length, &data[0], &data[1], &data[2], &data[3], &data[4], &data[5],
                                 &data[6], &data[7]);
  if (fields < 5 || length < 0 || length > 8 || fields != length + 5 ||
      !ParseExtendedIdentifier(identifierText, &identifier))
    return false;
  // Every field stays within what the record holds.
  if (!std::isfinite(seconds) || seconds < 0 || seconds * 1000.0 > 4294967296.0 || identifier > 0xFFFFFFFFu) return false;
  // The seconds are decimal and most decimal milliseconds have no exact double ("1.001" reads as
  // 1.000999...): rounded to the microsecond first, they truncate to the millisecond written.
  const uint64_t milliseconds = static_cast<uint64_t>(std::llround(seconds * 1e6)) / 1000;
  if (milliseconds > 0xFFFFFFFFu) return false;
  for (int i = 0; i < length; ++i)
    if (data[i] > 0xFF) return false;
  record = CCANLogRecord{};
  record.transmitted = std::strncmp(direction, "Tx", 2) == 0;
  record.identified = true;
  record.time = static_cast<uint32_t>(milliseconds);
  record.identifier = static_cast<uint32_t>(identifier);
  record.length = static_cast<uint8_t>(length);
  // All eight: those past `length` are still the zeros sscanf left alone. (Copying `length` of
  // them makes GCC 12 at -O3 warn of a write past the end, for a length it has not bounded.)
  for (size_t i = 0; i < std::size(record.data); ++i) record.data[i] = static_cast<uint8_t>(data[i]);
  return true;
}

bool CCANLogReader::ReadText(CCANLogRecord& record) {
  while (m_nOffset < m_bytes.size()) {
    while (m_nOffset < m_bytes.size() && m_bytes[m_nOffset] < 32) ++m_nOffset;
    const size_t start = m_nOffset;
    while (m_nOffset < m_bytes.size() && m_bytes[m_nOffset] >= 32) ++m_nOffset;
    const size_t length = m_nOffset - start < kMaxLine ? m_nOffset - start : kMaxLine;
    if (length == 0) continue;
    char line[kMaxLine + 1];
    std::memcpy(line, m_bytes.data() + start, length);
    line[length] = '\0';
    if (ParseTextLine(line, record)) return true;
  }
  return false;
}

bool WriteCANTextLog(const std::string& path, const std::vector<CCANLogRecord>& records) {
  std::string text = "Input Logger file v1.0\r\nbase hex  timestamps absolute\r\n";
  char line[128];
  for (const CCANLogRecord& record : records) {
    int used = std::snprintf(line, sizeof line, "%u.%03u 1 %Xx %s d %u", record.time / 1000, record.time % 1000,
                             record.identifier, record.transmitted ? "Tx" : "Rx", record.length > 8 ? 8u : record.length);
    for (int i = 0; i < record.length && i < 8; ++i)
      used += std::snprintf(line + used, sizeof line - static_cast<size_t>(used), " %02X", record.data[i]);
    text.append(line, static_cast<size_t>(used));
    text += "\r\n";
  }
  HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD done = 0;
  bool written = file != INVALID_HANDLE_VALUE && WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) &&
                 done == text.size();
  const DWORD error = GetLastError();
  if (file != INVALID_HANDLE_VALUE && !CloseHandle(file)) written = false;
  if (!written)
    WriteCategoryTrace(GetDefaultTraceCategory(), 3, "File Exception caught writing file, cause = %d", static_cast<int>(error));
  return written;
}
