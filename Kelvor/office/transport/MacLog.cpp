// The packet log (one text line per datagram, format, filters and limits) and the error log (a
// binary ring of error events).
//
// The packet log can be started by a remote request, so what it writes is bounded: the file is
// always the fixed name in the log folder, its size is capped even when no limit is asked, and
// the line format is expanded here directive by directive (received text never reaches a printf
// format).

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "Kelvor/office/transport/Mac.h"
#include "Kelvor/office/transport/MacDetail.h"
#include "host/kernel/Tick.h"

using namespace mac_detail;

namespace {

// The 4 in %4b is a count: it prints exactly four payload bytes, with "--" for those the datagram
// lacks, so a payload of 0a ff gives "0a,ff,--,--" and a space.
constexpr const char* kDefaultFormat = "%! %D %T %t %A:%P %a:%p %m %r %i %s %c %l %4b %u";
constexpr int kLineCapacity = 512;
constexpr uint32_t kIdleCloseSeconds = 5;

// Guarded by the API mutex. m_bRunning and m_pFile are separate states: a running log with a null
// m_pFile has been closed for idleness and reopens at its next line. In the two-element counters,
// index 0 is received and 1 is sent.
struct SPacketLog {
  bool m_bRunning = false;
  std::FILE* m_pFile = nullptr;
  std::string m_path;
  std::string m_requestedName;
  std::string m_format = kDefaultFormat;
  MacPacketFormatter m_pfnHook = nullptr;
  uint32_t m_sizeLimit = 0;
  uint32_t m_durationLimit = 0;
  std::vector<MacLogFilter> m_include;
  std::vector<MacLogFilter> m_exclude;
  uint32_t m_startTime = 0;
  uint32_t m_lastLineTime = 0;
  uint32_t m_bytes = 0;
  uint32_t m_lines[2] = {};
  uint32_t m_filtered[2] = {};
  uint32_t m_errors[2] = {};
};

SPacketLog& PacketLog() {
  static SPacketLog log;
  return log;
}

uint32_t Now() { return static_cast<uint32_t>(std::time(nullptr)); }

std::string LocalStamp(bool date, bool time) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char text[64];
  if (date && time)
    std::snprintf(text, sizeof(text), "%02u-%02u-%02u %02u:%02u:%02u", t.wMonth, t.wDay, t.wYear % 100, t.wHour,
                  t.wMinute, t.wSecond);
  else if (date)
    std::snprintf(text, sizeof(text), "%02u-%02u-%02u", t.wMonth, t.wDay, t.wYear % 100);
  else
    std::snprintf(text, sizeof(text), "%02u:%02u:%02u", t.wHour, t.wMinute, t.wSecond);
  return text;
}

// Reopening uses append mode, so lines written before an idle close are kept. m_bytes includes the
// line ending and carries on across reopens, because the size limit applies to the whole log.
bool WriteText(SPacketLog& log, const std::string& line) {
  if (log.m_pFile == nullptr) {
    log.m_pFile = std::fopen(log.m_path.c_str(), "ab");
    if (log.m_pFile == nullptr) return false;
  }
  const std::string withEnd = line + "\r\n";
  if (std::fwrite(withEnd.data(), 1, withEnd.size(), log.m_pFile) != withEnd.size()) return false;
  std::fflush(log.m_pFile);
  log.m_bytes += static_cast<uint32_t>(withEnd.size());
  return true;
}

// The caller holds the API mutex. The end marker goes through WriteText, which reopens a file
// closed for idleness, so the file is closed only after that. The limits, counters and path stay
// readable for MacGetPacketLogStatus.
void StopLocked(SPacketLog& log) {
  if (!log.m_bRunning) return;
  WriteText(log, LocalStamp(true, true) + " *** END LOG ***");
  if (log.m_pFile != nullptr) std::fclose(log.m_pFile);
  log.m_pFile = nullptr;
  log.m_bRunning = false;
}

// Direction bit 2 selects sent datagrams and bit 1 received ones. In m_match, bit 1 tests the
// source and bit 2 the destination; with both set both must match, and with neither the direction
// alone decides.
bool FilterMatches(const MacLogFilter& f, bool sent, uint32_t srcAddr, uint16_t srcPort, uint32_t dstAddr,
                   uint16_t dstPort) {
  if ((f.m_directions & (sent ? 2 : 1)) == 0) return false;
  auto end = [&f](uint32_t address, uint16_t port) {
    return (address & f.m_mask) == f.m_address && (f.m_port == 0 || f.m_port == port);
  };
  if ((f.m_match & 1) != 0 && !end(srcAddr, srcPort)) return false;
  if ((f.m_match & 2) != 0 && !end(dstAddr, dstPort)) return false;
  return true;
}

// A piece is dropped whole, never cut, and a shorter one after it may still fit: at 508 characters
// a 4-character piece is dropped but a 3-character piece is added.
void Append(std::string& line, const std::string& piece) {
  // A directive that would bring the line to 512 characters or more prints nothing.
  if (line.size() + piece.size() < kLineCapacity) line += piece;
}

std::string Dotted(uint32_t a) {
  char text[20];
  std::snprintf(text, sizeof(text), "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
  return text;
}

std::string Number(const char* format, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof(text), format, value);
  return text;
}

}  // namespace

namespace mac_detail {

// Expands the line format for one datagram (header pieces as the transport has them).
std::string ExpandLogLine(const std::string& format, bool sent, uint32_t srcAddr, uint16_t srcPort, uint32_t dstAddr,
                          uint16_t dstPort, const uint8_t* datagram, int length, MacPacketFormatter hook) {
  // The flags grow with the bytes present, so a short datagram still logs what it has and no
  // directive reads past its length. The top four bits of byte 0 must be 1; otherwise the sequence
  // and code fields are printed as dashes too.
  const bool haveType = length >= 1 && (datagram[0] >> 4) == 1;
  const bool haveSequence = haveType && length >= 2;
  const bool haveCode = haveType && length >= kMacHeaderBytes;
  // A full header whose type has a category above kMacInfo still counts as undecoded: %m and %r
  // then print the type in hex, %b prints "--" and %u reports the parse failure.
  const bool decoded = haveCode && CategoryOfType(datagram[0] & 0x0F) <= kMacInfo;
  const int payloadLength = std::max(0, length - kMacHeaderBytes);
  std::string line;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      Append(line, std::string(1, format[i]));
      continue;
    }
    if (++i >= format.size()) break;
    unsigned count = 0;
    // Reading stops once the count reaches 1000, so it has at most four significant digits and
    // can't overflow. In "%12345b" the count is 1234, the 5 is taken as an unknown directive, and
    // the b is printed as plain text. Only %b uses the count.
    while (i < format.size() && format[i] >= '0' && format[i] <= '9' && count < 1000)
      count = count * 10 + static_cast<unsigned>(format[i++] - '0');
    if (i >= format.size()) break;
    switch (format[i]) {
      case '!': Append(line, sent ? "<" : ">"); break;
      case '%': Append(line, "%"); break;
      case 'D': Append(line, LocalStamp(true, false)); break;
      case 'T': Append(line, LocalStamp(false, true)); break;
      case 't': Append(line, Number("%u", Now())); break;
      case 'A': Append(line, Dotted(srcAddr)); break;
      case 'P': Append(line, Number("%u", srcPort)); break;
      case 'a': Append(line, Dotted(dstAddr)); break;
      case 'p': Append(line, Number("%u", dstPort)); break;
      case 'm':
        if (decoded)
          Append(line, CategoryName(datagram[0] & 0x0F));
        else
          Append(line, length >= 1 ? Number("%02x ", datagram[0] & 0x0F) : "---");
        break;
      case 'r':
        if (decoded)
          Append(line, AddressingName(datagram[0] & 0x0F));
        else
          Append(line, length >= 1 ? Number("%02x ", datagram[0] & 0x0F) : "---");
        break;
      case 'i':
        Append(line, haveCode ? Number("%04x", static_cast<unsigned>((datagram[2] << 8) | datagram[3])) : "----");
        break;
      // Byte 1 holds the sequence number in its upper six bits and the retransmission mark in the
      // lower two: 0x16 prints as 05 for %s and 02 for %c.
      case 's': Append(line, haveSequence ? Number("%02u", datagram[1] >> 2) : "--"); break;
      case 'c': Append(line, haveSequence ? Number("%02u", datagram[1] & 3) : "--"); break;
      case 'v': Append(line, length >= 1 ? Number("%02x", datagram[0] >> 4) : "--"); break;
      case 'l': Append(line, Number("%u", static_cast<unsigned>(length))); break;
      case 'b': {
        if (!decoded || payloadLength == 0) {
          Append(line, "--");
          break;
        }
        const unsigned n = count == 0 ? static_cast<unsigned>(payloadLength) : count;
        std::string bytes;
        for (unsigned k = 0; k < n; ++k) {
          bytes += static_cast<int>(k) < payloadLength ? Number("%02x", datagram[kMacHeaderBytes + k]) : "--";
          bytes += k + 1 < n ? "," : " ";
        }
        Append(line, bytes);
        break;
      }
      case 'u':
        if (!decoded) {
          Append(line, "[HDR PARSE FAIL]");
        } else if (hook != nullptr) {
          // The hook is told one byte less than the buffer holds, and the last byte is set to zero
          // afterwards, so text that fills the whole space still ends properly.
          char text[kLineCapacity] = {};
          hook(datagram, length, text, kLineCapacity - 1);
          text[kLineCapacity - 1] = '\0';
          Append(line, text);
        }
        break;
      default: break;  // unknown directive: nothing
    }
  }
  return line;
}

void LogPacket(bool sent, uint32_t sourceAddress, uint16_t sourcePort, uint32_t destinationAddress,
               uint16_t destinationPort, const uint8_t* header, int headerLength, const uint8_t* payload,
               int payloadLength) {
  // The mutex is recursive, so a thread that already holds it, such as the receive thread while
  // dispatching, can log from there.
  std::lock_guard<std::recursive_mutex> api(Library().m_api);
  SPacketLog& log = PacketLog();
  if (!log.m_bRunning) return;
  const int dir = sent ? 1 : 0;
  // Exclusion is tested first, so a datagram matching both lists is left out. An empty include
  // list admits everything that was not excluded.
  for (const MacLogFilter& f : log.m_exclude)
    if (FilterMatches(f, sent, sourceAddress, sourcePort, destinationAddress, destinationPort)) {
      ++log.m_filtered[dir];
      return;
    }
  if (!log.m_include.empty()) {
    bool any = false;
    for (const MacLogFilter& f : log.m_include)
      any = any || FilterMatches(f, sent, sourceAddress, sourcePort, destinationAddress, destinationPort);
    if (!any) {
      ++log.m_filtered[dir];
      return;
    }
  }
  // Header and payload arrive separately and are joined here because the expander reads one
  // contiguous datagram. Both lengths are clamped before copying, and a null payload counts as
  // length 0, so %l shows the joined length.
  uint8_t datagram[kMacMaxDatagram];
  const int h = std::clamp(headerLength, 0, kMacHeaderBytes);
  const int p = std::clamp(payloadLength, 0, kMacMaxPayload);
  if (h > 0) std::memcpy(datagram, header, h);
  if (p > 0 && payload != nullptr) std::memcpy(datagram + h, payload, p);
  const std::string line = ExpandLogLine(log.m_format, sent, sourceAddress, sourcePort, destinationAddress,
                                         destinationPort, datagram, h + (payload != nullptr ? p : 0), log.m_pfnHook);
  // A failed write is counted but leaves the log running, so the next datagram tries again.
  if (!WriteText(log, line)) {
    ++log.m_errors[dir];
    return;
  }
  ++log.m_lines[dir];
  log.m_lastLineTime = Now();
  // The limit is checked after the write, so the line that crosses it is kept whole and the end
  // marker follows it. With a limit of 1000 and 990 bytes written, a 60-character line brings the
  // count to 1052 and stops the log.
  const uint32_t limit =
      log.m_sizeLimit == 0 ? kMacPacketLogMaxBytes : std::min(log.m_sizeLimit, kMacPacketLogMaxBytes);
  if (log.m_bytes > limit) StopLocked(log);
}

void ResetPacketLogState() {
  std::lock_guard<std::recursive_mutex> api(Library().m_api);
  SPacketLog& log = PacketLog();
  // Stopping comes first because the assignment below overwrites the file pointer, which must be
  // closed by then.
  StopLocked(log);
  log = SPacketLog{};
}

// The duration limit is enforced only here, not when a line is written, so it takes effect at the
// first call after it has passed. It is tested before idleness so that an expired log ends with
// its marker instead of merely being closed.
void PacketLogHousekeeping() {
  std::lock_guard<std::recursive_mutex> api(Library().m_api);
  SPacketLog& log = PacketLog();
  if (!log.m_bRunning) return;
  const uint32_t now = Now();
  if (log.m_durationLimit != 0 && now - log.m_startTime > log.m_durationLimit) {
    StopLocked(log);
  } else if (log.m_pFile != nullptr && now - log.m_lastLineTime > kIdleCloseSeconds) {
    std::fclose(log.m_pFile);
    log.m_pFile = nullptr;
  }
}

}  // namespace mac_detail

int MacStartPacketLog(const char* fileName, const char* format, MacPacketFormatter hook, uint32_t sizeLimit,
                      uint32_t durationLimit, int includeCount, const MacLogFilter* include, int excludeCount,
                      const MacLogFilter* exclude) {
  std::lock_guard<std::recursive_mutex> api(Library().m_api);
  SPacketLog& log = PacketLog();
  // The name depends only on the process id (4660 gives tpkt00001234.log), so a restart in the
  // same folder opens the same file and empties it. The old log must therefore be finished first.
  // If the open fails, the log stays stopped.
  StopLocked(log);
  char name[32];
  std::snprintf(name, sizeof(name), "tpkt%08X.log", static_cast<unsigned>(getpid()));
  const std::string& folder = Library().m_logFolder;
  log.m_path = folder.empty() ? std::string(name) : folder + "/" + name;
  log.m_requestedName = fileName != nullptr ? std::string(fileName).substr(0, 255) : std::string();
  log.m_pFile = std::fopen(log.m_path.c_str(), "wb");
  if (log.m_pFile == nullptr) return -2;
  log.m_format = format != nullptr && *format != '\0' ? std::string(format).substr(0, 127) : kDefaultFormat;
  log.m_pfnHook = hook;
  log.m_sizeLimit = sizeLimit;
  log.m_durationLimit = durationLimit;
  // A null list or a count of zero or less gives no filters, and entries past kMacMaxLogFilters
  // are dropped. That cap also bounds what MacGetPacketLogStatus copies into the caller's record.
  // The address is masked here because FilterMatches compares it as stored.
  auto keep = [](std::vector<MacLogFilter>& to, int count, const MacLogFilter* from) {
    to.clear();
    for (int i = 0; from != nullptr && i < count && i < kMacMaxLogFilters; ++i) {
      MacLogFilter f = from[i];
      f.m_address &= f.m_mask;
      to.push_back(f);
    }
  };
  keep(log.m_include, includeCount, include);
  keep(log.m_exclude, excludeCount, exclude);
  log.m_startTime = Now();
  log.m_lastLineTime = log.m_startTime;
  // Cleared before the opening line is written, so that line counts towards the size limit.
  log.m_bytes = 0;
  for (int d = 0; d < 2; ++d) log.m_lines[d] = log.m_filtered[d] = log.m_errors[d] = 0;
  log.m_bRunning = true;
  WriteText(log, LocalStamp(true, true) + " *** BEGIN LOG, FORMAT = '" + log.m_format + "' ***");
  return 0;
}

int MacStopPacketLog() {
  std::lock_guard<std::recursive_mutex> api(Library().m_api);
  SPacketLog& log = PacketLog();
  if (!log.m_bRunning) return -1;
  StopLocked(log);
  return 0;
}

// Also works after the log has stopped, and then reports the last run's settings and counters
// until a new start or a reset. Running with the file not open means it was closed for idleness.
int MacGetPacketLogStatus(MacPacketLogStatus* status) {
  if (status == nullptr) return eMacNullArgument;
  std::lock_guard<std::recursive_mutex> api(Library().m_api);
  const SPacketLog& log = PacketLog();
  std::snprintf(status->m_szFileName, sizeof(status->m_szFileName), "%s", log.m_path.c_str());
  std::snprintf(status->m_szFormat, sizeof(status->m_szFormat), "%s", log.m_format.c_str());
  status->m_sizeLimit = log.m_sizeLimit;
  status->m_durationLimit = log.m_durationLimit;
  status->m_bytesWritten = log.m_bytes;
  status->m_includeCount = static_cast<int>(log.m_include.size());
  std::copy(log.m_include.begin(), log.m_include.end(), status->m_include);
  status->m_excludeCount = static_cast<int>(log.m_exclude.size());
  std::copy(log.m_exclude.begin(), log.m_exclude.end(), status->m_exclude);
  status->m_bRunning = log.m_bRunning;
  status->m_bFileOpen = log.m_pFile != nullptr;
  status->m_lastLineTime = log.m_lastLineTime;
  for (int d = 0; d < 2; ++d) {
    status->m_linesWritten[d] = log.m_lines[d];
    status->m_filtered[d] = log.m_filtered[d];
    status->m_writeErrors[d] = log.m_errors[d];
  }
  return 0;
}

// ---- Error log ------------------------------------------------------------------------------------

namespace {

struct SErrorLog {
  std::FILE* m_pFile = nullptr;
  uint16_t m_slots = 50;
  uint16_t m_next = 0;
  uint32_t m_total = 0;
};

SErrorLog& ErrorLog() {
  static SErrorLog log;
  return log;
}

// Writes the lowest byte first whatever the machine's own byte order: 0x1234 in two bytes becomes
// 34 12.
void PutLittle(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Fills the 12 bytes before the first record and leaves the file position just after them, so a
// record write must seek to its slot first. Flushing is left to the caller.
void WriteErrorHeader(SErrorLog& log) {
  uint8_t header[12] = {2, 3, 1, 0};
  PutLittle(header + 4, log.m_slots, 2);
  PutLittle(header + 6, log.m_next, 2);
  PutLittle(header + 8, log.m_total, 4);
  std::fseek(log.m_pFile, 0, SEEK_SET);
  std::fwrite(header, 1, sizeof(header), log.m_pFile);
}

}  // namespace

namespace mac_detail {

// The error log is optional: null parameters or an empty name return 0 with nothing opened, and
// MacReportEvent then does nothing. A null name selects a per-process file in the log folder.
int OpenErrorLog(const MacErrorLogParams* params) {
  SErrorLog& log = ErrorLog();
  if (params == nullptr) return 0;
  if (params->m_pszFileName != nullptr && *params->m_pszFileName == '\0') return 0;
  std::string name;
  if (params->m_pszFileName == nullptr) {
    char text[32];
    std::snprintf(text, sizeof(text), "terr%08X.log", static_cast<unsigned>(getpid()));
    const std::string& folder = Library().m_logFolder;
    name = folder.empty() ? std::string(text) : folder + "/" + text;
  } else {
    name = params->m_pszFileName;
  }
  // An existing file is opened without being emptied, and created only if that fails. The counters
  // restart at 0, so older records stay in their slots until new events overwrite them.
  log.m_pFile = std::fopen(name.c_str(), "r+b");
  if (log.m_pFile == nullptr) log.m_pFile = std::fopen(name.c_str(), "w+b");
  if (log.m_pFile == nullptr) return eMacErrorLogNotOpened;
  // Zero is replaced because MacReportEvent takes a remainder by the slot count.
  log.m_slots = params->m_slots != 0 ? params->m_slots : 50;
  log.m_next = 0;
  log.m_total = 0;
  WriteErrorHeader(log);
  std::fflush(log.m_pFile);
  return 0;
}

void CloseErrorLog() {
  SErrorLog& log = ErrorLog();
  if (log.m_pFile == nullptr) return;
  WriteErrorHeader(log);
  std::fclose(log.m_pFile);
  log.m_pFile = nullptr;
}

}  // namespace mac_detail

void MacReportEvent(uint16_t code, uint32_t first, uint32_t second, uint32_t third) {
  // A lock of its own rather than the send mutex: events are reported from inside the send too.
  static std::mutex errorLogLock;
  std::lock_guard<std::mutex> lock(errorLogLock);
  SErrorLog& log = ErrorLog();
  if (log.m_pFile == nullptr || Library().m_eventFlag == 0) return;
  // The remainder makes the file a ring. With 50 slots, the 50th event goes to slot 49 and stores
  // 50 as the next position; the 51st wraps to slot 0 and overwrites the oldest. m_total keeps
  // counting past the wrap.
  const uint16_t position = static_cast<uint16_t>(log.m_next % log.m_slots);
  log.m_next = static_cast<uint16_t>(position + 1);
  ++log.m_total;
  SYSTEMTIME t;
  // Error records carry UTC, while packet log lines carry local time.
  GetSystemTime(&t);
  uint8_t record[24] = {};
  record[0] = static_cast<uint8_t>(t.wDay);
  record[1] = static_cast<uint8_t>(t.wMonth);
  PutLittle(record + 2, t.wYear, 2);
  record[4] = static_cast<uint8_t>(t.wSecond);
  record[5] = static_cast<uint8_t>(t.wMinute);
  record[6] = static_cast<uint8_t>(t.wHour);
  record[7] = 1;
  PutLittle(record + 8, code, 2);
  PutLittle(record + 12, first, 4);
  PutLittle(record + 16, second, 4);
  PutLittle(record + 20, third, 4);
  // Records are 24 bytes each after the 12-byte header, so slot 2 starts at offset 60.
  std::fseek(log.m_pFile, 12 + 24L * position, SEEK_SET);
  std::fwrite(record, 1, sizeof(record), log.m_pFile);
  WriteErrorHeader(log);
  std::fflush(log.m_pFile);
}
