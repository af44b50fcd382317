#include "devices/firmware/UpgradeFirmwareFileReader.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "SharedLib/trace/Trace.h"
#include "host/file/File.h"
#include "host/kernel/Handle.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A fixed-width hexadecimal field: leading blanks, then at least one digit up to its end.
bool ParseHex(const std::string& line, size_t position, size_t width, uint32_t* value) {
  if (position + width > line.size()) return false;
  size_t i = position;
  const size_t end = position + width;
  while (i < end && line[i] == ' ') ++i;
  if (i == end) return false;
  uint32_t result = 0;
  for (; i < end; ++i) {
    const int digit = HexDigit(line[i]);
    if (digit < 0) return false;
    result = result << 4 | static_cast<uint32_t>(digit);
  }
  *value = result;
  return true;
}

}  // namespace

CUpgradeFirmwareFileReader::~CUpgradeFirmwareFileReader() { Close(); }

bool CUpgradeFirmwareFileReader::Open(const std::string& path) {
  Close();
  m_bEndOfFile = false;
  m_bError = false;
  m_dwPosition = 0;
  m_dwBufferUsed = m_dwBufferRead = 0;
  HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return false;
  m_hFile = file;
  m_pReading = std::make_unique<CStorageCardActivity>(eCardActivityFirmware);
  m_dwFileLength = GetFileSize(file, nullptr);
  if (m_dwFileLength == INVALID_FILE_SIZE) {
    Close();
    return false;
  }
  if (m_dwFileLength == 0) {
    Close();
    m_bEndOfFile = true;
    return false;
  }
  return true;
}

void CUpgradeFirmwareFileReader::Close() {
  if (m_hFile != nullptr) CloseHandle(m_hFile);
  m_hFile = nullptr;
  m_pReading.reset();
}

bool CUpgradeFirmwareFileReader::FillBuffer() {
  if (m_hFile == nullptr) return false;
  DWORD read = 0;
  if (!ReadFile(m_hFile, m_buffer, kBufferSize, &read, nullptr)) return false;
  m_dwBufferUsed = 0;
  m_dwBufferRead = read;
  return read > 0;
}

bool CUpgradeFirmwareFileReader::ReadLine(std::string& line) {
  line.clear();
  bool any = false;
  for (;;) {
    if (m_dwBufferUsed == m_dwBufferRead && !FillBuffer()) break;
    any = true;
    const char* start = m_buffer + m_dwBufferUsed;
    const char* end = m_buffer + m_dwBufferRead;
    const char* newline = static_cast<const char*>(memchr(start, '\n', static_cast<size_t>(end - start)));
    const char* stop = newline ? newline : end;
    const size_t room = kMaxLineLength + 1 > line.size() ? kMaxLineLength + 1 - line.size() : 0;
    line.append(start, std::min(room, static_cast<size_t>(stop - start)));
    const DWORD consumed = static_cast<DWORD>(stop - start) + (newline ? 1 : 0);
    m_dwBufferUsed += consumed;
    m_dwPosition += consumed;
    if (newline) break;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

bool CUpgradeFirmwareFileReader::Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteTraceV(TraceHandle{GetDefaultTraceCategory(), eTraceError}, format, args);
  va_end(args);
  m_bError = true;
  return false;
}

bool CUpgradeFirmwareFileReader::ReadRecord(SRecord& record, unsigned maxDataBytes) {
  if (m_bEndOfFile || m_bError) return false;
  std::string& line = m_line;
  for (;;) {
    if (!ReadLine(line) || line.empty()) {
      if (m_dwPosition < m_dwFileLength) {
        m_bError = true;
      } else {
        m_bEndOfFile = true;
      }
      return false;
    }
    if (line[0] != 'S') {
      return Fail("Upgrade Firmware: Record read was not an S type record. (%d)", static_cast<unsigned char>(line[0]));
    }
    if (line.size() >= 2 && line[1] == '3') break;
  }

  uint32_t count = 0;
  if (!ParseHex(line, 2, 2, &count)) return Fail("Upgrade Firmware: Error reading the S-Records count field.");
  const int length = static_cast<int>(line.size()) - 4;
  if (length != static_cast<int>(2 * count)) {
    return Fail("Upgrade Firmware: Record length didn't match count field. Count=%d Length=%d",
                static_cast<int>(2 * count), length);
  }
  // Four address bytes and the checksum at the least.
  if (count < 5) return Fail("Upgrade Firmware: Error reading the S-Records count field.");
  uint32_t address = 0;
  if (!ParseHex(line, 4, 8, &address)) return Fail("Upgrade Firmware: Error reading the S-Records address field.");
  uint32_t checksum = 0;
  if (!ParseHex(line, line.size() - 2, 2, &checksum)) {
    return Fail("Upgrade Firmware: Error reading the S-Records checksum field.");
  }
  const unsigned dataLength = count - 5;
  if (dataLength > maxDataBytes || dataLength > SRecord::kMaxData) {
    return Fail("Upgrade Firmware: Error reading the S-Records data field - too many data bytes.");
  }
  uint32_t sum = count + (address >> 24) + (address >> 16 & 0xFF) + (address >> 8 & 0xFF) + (address & 0xFF);
  for (unsigned i = 0; i < dataLength; ++i) {
    const int high = HexDigit(line[12 + 2 * i]);
    const int low = HexDigit(line[13 + 2 * i]);
    if (high < 0 || low < 0) return Fail("Upgrade Firmware: Error reading the S-Records data field.");
    record.data[i] = static_cast<uint8_t>(high << 4 | low);
    sum += record.data[i];
  }
  if (static_cast<uint8_t>(~sum) != checksum) return Fail("Upgrade Firmware: Record read had invalid checksum.");
  record.count = static_cast<uint8_t>(count);
  record.address = address;
  record.checksum = static_cast<uint8_t>(checksum);
  return true;
}
