/*
 * Numbers the recording files in a data folder, finds the highest-numbered one to play, and paces
 * recorded data back out by elapsed time. A player's Load pulls the file into memory and rewinds;
 * calls with the milliseconds since the start then yield one packet or 0. CGPSPlaybackPort ties
 * such a player to the tick counter: Read takes the lock, parks a due packet in m_pending, copies
 * it to the caller and goes round until nothing more is due or the buffer is full. The end of the
 * data starts a pause, then a rewind with a new start tick.
 */
#include "Kelvor/extras/StreamRecording.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Kelvor/extras/XJVQDecoder.h"
#include "SharedLib/buffer/DataCollectorPacket.h"
#include "SharedLib/file/FileCE.h"
#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"

namespace extras {
namespace {

const TraceHandle kError{GetDefaultTraceCategory(), eTraceError};
const TraceHandle kWarning{GetDefaultTraceCategory(), eTraceWarning};

// The three digits after the nine-letter prefix, or -1 when they are not digits.
int NumberOfName(const std::string& name) {
  if (name.size() < 12) return -1;
  int number = 0;
  for (size_t i = 9; i < 12; ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

uint32_t BigEndian32(const BYTE* p) {
  // Each byte is widened before the shift, since a promoted int would overflow on a first byte of
  // 0x80 or more. Bytes 00 00 13 88 give 5000.
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

size_t LittleEndian(const BYTE* p, int bytes) {
  size_t value = 0;
  // Starts at the last byte, the most significant: 10 27 becomes 0x27, then 0x2710, which is
  // 10000.
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

}  // namespace

int NextRecordNumber(const std::string& dataFolder) {
  int highest = -1;
  for (const char* pattern : {"GPSRecord???.xjvq", "CANRecord???.can", "QYJRecord???.qyj"}) {
    std::vector<std::string> names;
    FindAndAppendFiles(dataFolder, pattern, names);
    for (const std::string& name : names) {
      const int number = NumberOfName(name);
      if (number > highest) highest = number;
    }
  }
  if (highest >= kLastRecordNumber) {
    WriteTraceIfEnabled(kWarning,
                        "Stream recording: record number %d is taken, no further recording until files are removed",
                        kLastRecordNumber);
    return kNoRecordNumber;
  }
  return highest + 1;
}

std::string GPSRecordFileName(const std::string& dataFolder, unsigned number) {
  char name[32];
  std::snprintf(name, sizeof name, "\\GPSRecord%03u.xjvq", number);
  return dataFolder + name;
}

namespace {
// The highest-numbered recording of one kind in the folder; empty when there is none.
std::string FindLatestRecording(const std::string& folder, const char* pattern,
                                std::string (*fileName)(const std::string&, unsigned)) {
  std::vector<std::string> names;
  FindAndAppendFiles(folder, pattern, names);
  int highest = -1;
  for (const std::string& name : names) highest = std::max(highest, NumberOfName(name));
  // The path is rebuilt from the number, so the pattern and the name function passed in must be of
  // the same kind. Matches without digits leave highest at -1.
  return highest < 0 ? std::string() : fileName(folder, static_cast<unsigned>(highest));
}
}  // namespace

std::string FindGPSPlaybackRecording(const std::string& folder) {
  return FindLatestRecording(folder, "GPSRecord???.xjvq", GPSRecordFileName);
}

std::string FindQYJPlaybackRecording(const std::string& folder) {
  return FindLatestRecording(folder, "QYJRecord???.qyj", QYJRecordFileName);
}

std::string QYJRecordFileName(const std::string& dataFolder, unsigned number) {
  char name[32];
  std::snprintf(name, sizeof name, "\\QYJRecord%03u.qyj", number);
  return dataFolder + name;
}

bool ReadWholeFile(const std::string& fileName, std::vector<BYTE>* bytes) {
  // Emptied first so that a failed open leaves no bytes of an earlier file. A short read clears
  // the vector again; a file of length 0 counts as read and returns true.
  bytes->clear();
  CFileCE file(0);
  if (!file.OpenFile(fileName.c_str(), CFileCE::modeRead)) return false;
  const LONGLONG length = file.GetLength();
  if (length < 0) return false;
  bytes->resize(static_cast<size_t>(length));
  const UINT read = length > 0 ? file.Read(bytes->data(), static_cast<UINT>(length)) : 0;
  file.Close();
  if (read != static_cast<UINT>(length)) {
    bytes->clear();
    return false;
  }
  return true;
}

// ---- XJVQ player ---------------------------------------------------------------------------------

bool CXJVQPlayer::Load(const std::string& fileName) {
  const bool ok = ReadWholeFile(fileName, &m_file);
  Rewind();
  return ok;
}

void CXJVQPlayer::Rewind() {
  m_position = 0;
  // The old base time may stay in place, because the cleared flag makes the next packet overwrite
  // it.
  m_bBaseSet = false;
  m_dwLastTime = 0;
}

int CXJVQPlayer::NextPacket(DWORD elapsedMs, BYTE* out, size_t size) {
  if (IsAtEnd()) return 0;
  const size_t remaining = m_file.size() - m_position;
  const BYTE* packet = m_file.data() + m_position;
  // The whole packet must lie in the file before any of it is read.
  const size_t n = remaining > 3 ? packet[3] : 0;
  if (remaining < n + CDataCollectorPacket::kFrameOverhead || n < kMinimumDataLength) {
    m_position = m_file.size();
    return 0;
  }
  // The report time is the first record's (a PositionTime record at the start of the report's
  // first page); a later page goes out with the page before it.
  uint32_t time = m_dwLastTime;
  uint16_t week = m_wBaseWeek;
  const BYTE* data = packet + 4;
  // Data byte 1 must be 0 and data byte 3 the record type before the big-endian time in data bytes
  // 5 to 8 is taken; otherwise m_dwLastTime stands.
  if (data[1] == 0 && data[3] == eXJVQPositionTime) {
    time = BigEndian32(packet + 9);
    week = static_cast<uint16_t>((packet[13] << 8) | packet[14]);
  }
  if (!m_bBaseSet) {
    m_bBaseSet = true;
    m_dwBaseTime = time;
    m_wBaseWeek = week;
  }
  // Signed: a packet before the base (a recording across the week's end) is due at once.
  const int64_t due = static_cast<int64_t>(time) - static_cast<int64_t>(m_dwBaseTime);
  // With a base of 5000, a packet of 6000 is due at 1000. At 999 the position has not moved yet,
  // so the next call looks at the same packet again.
  if (static_cast<int64_t>(elapsedMs) < due) return 0;
  m_dwLastTime = time;
  // Moved on before the size check, so a packet too big for the buffer is dropped; left in place,
  // it would block the ones behind it.
  m_position += n + CDataCollectorPacket::kFrameOverhead;
  if (size < n + CDataCollectorPacket::kFrameOverhead) {
    WriteTraceIfEnabled(kError, "CXJVQPlayer: Output buffer too small");
    return 0;
  }
  CDataCollectorPacket framed(packet[2], static_cast<BYTE>(n));
  std::memcpy(framed.m_abData, data, n);
  return framed.ToFrame(out);
}

// ---- QYJ player ----------------------------------------------------------------------------------

bool CQYJPlayer::Load(const std::string& fileName) {
  const bool ok = ReadWholeFile(fileName, &m_file);
  Rewind();
  return ok;
}

int CQYJPlayer::NextRecord(DWORD elapsedMs, BYTE* out, size_t size) {
  if (IsAtEnd() || m_file.size() < kRecordHeader) {
    m_position = m_file.size();
    return 0;
  }
  const size_t remaining = m_file.size() - m_position;
  const BYTE* record = m_file.data() + m_position;
  if (remaining < kRecordHeader) {
    m_position = m_file.size();
    return 0;
  }
  const size_t length = LittleEndian(record + 4, 2);
  if (remaining < kRecordHeader + length) {
    m_position = m_file.size();
    return 0;
  }
  const uint32_t first = static_cast<uint32_t>(LittleEndian(m_file.data(), 4));
  const uint32_t tick = static_cast<uint32_t>(LittleEndian(record, 4));
  // The base tick is read afresh from the start of the file, so Rewind has just the position to
  // reset. The unsigned difference survives a wrap of the tick: from 0xFFFFFFF0 to 0x10 is 32 ms.
  if (elapsedMs < tick - first) return 0;
  m_position += kRecordHeader + length;
  if (length > size) {
    WriteTraceIfEnabled(kError, "CQYJPlayer: Output buffer too small");
    return 0;
  }
  std::memcpy(out, record + kRecordHeader, length);
  return static_cast<int>(length);
}

// ---- playback port -------------------------------------------------------------------------------

CGPSPlaybackPort::CGPSPlaybackPort(CXJVQPlayer player)
    : m_player(std::move(player)), m_dwStart(GetCurrentTickCount()) {}

size_t CGPSPlaybackPort::Read(BYTE* buffer, size_t capacity) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (IsUnblocked()) return 0;
  size_t used = 0;
  bool rewound = false;
  BYTE packet[CDataCollectorPacket::kMaxData + CDataCollectorPacket::kFrameOverhead];
  for (;;) {
    if (!m_pending.empty()) {
      // A packet that does not fit stays in m_pending and goes out first on a later read, so
      // packets are neither split nor reordered.
      if (m_pending.size() > capacity - used) break;
      std::memcpy(buffer + used, m_pending.data(), m_pending.size());
      used += m_pending.size();
      m_pending.clear();
    }
    if (m_player.IsAtEnd()) {
      // The next round begins one report period after the last packet, at most once per read.
      const DWORD now = GetCurrentTickCount();
      // Pending bytes are copied before this test, so the pause counts from the read that
      // delivered the last packet, not from the one that took it out of the player.
      if (!m_bEnded) {
        m_bEnded = true;
        m_dwEnd = now;
      }
      if (rewound || now - m_dwEnd < kRestartPauseMs) break;
      m_player.Rewind();
      m_dwStart = now;
      m_bEnded = false;
      rewound = true;
    }
    const int n = m_player.NextPacket(GetCurrentTickCount() - m_dwStart, packet, sizeof packet);
    if (n <= 0) break;
    m_pending.assign(packet, packet + n);
  }
  return used;
}

}  // namespace extras
