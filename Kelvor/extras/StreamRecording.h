#pragma once
// Stream recordings on the storage card and their players. One recording is a set of files in the
// data folder sharing a three-digit number:
//   "GPSRecord%03u.xjvq"  the GNSS receiver's XJVQ report pages, framed packets one after the
//                         other exactly as they arrived, no time stamps;
//   "QYJRecord%03u.qyj"   one record per total-station packet: tick (ms, 4 bytes), length (2
//                         bytes), both little-endian, then the packet's bytes;
//   "CANRecord%03u.can"   the CAN recording, numbered the same way.
// The players read a whole file into memory and hand its packets back in time order against
// the time elapsed since playback began; they only move a read position, and only whole packets
// and records that lie inside the file are handed out.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Kelvor/extras/GPSBytePort.h"
#include "host/win/WinTypes.h"

namespace extras {

constexpr int kLastRecordNumber = 999;
// No number is free: the recording would overwrite the last one.
constexpr int kNoRecordNumber = -1;

// The number of the next recording: one above the highest number of the three kinds in the data
// folder, 0 when there is none. When 999 is taken the set is full: kNoRecordNumber, logged.
int NextRecordNumber(const std::string& dataFolder);
std::string GPSRecordFileName(const std::string& dataFolder, unsigned number);
std::string QYJRecordFileName(const std::string& dataFolder, unsigned number);
// The GNSS recording that playback plays from the folder: the highest-numbered
// "GPSRecord%03u.xjvq" there (the latest recording); empty when there is none.
std::string FindGPSPlaybackRecording(const std::string& folder);
// The same for the total station: the highest-numbered "QYJRecord%03u.qyj".
std::string FindQYJPlaybackRecording(const std::string& folder);

// Reads a whole file; false (and nothing) when it cannot be read.
bool ReadWholeFile(const std::string& fileName, std::vector<BYTE>* bytes);

class CXJVQPlayer {
 public:
  // The smallest data length of a packet that can carry a report time.
  static constexpr int kMinimumDataLength = 10;

  explicit CXJVQPlayer(std::vector<BYTE> file = {}) : m_file(std::move(file)) {}
  bool Load(const std::string& fileName);

  // The next packet when it is due `elapsedMs` after playback began: framed anew into `out`
  // (checksum recomputed), its length returned; 0 when nothing is due. A packet is due when the
  // playback has run as long as its report time lies after the first packet's. A packet that
  // is cut off by the end of the file, or too short to carry a report time, ends the file. One
  // that does not fit `out` is skipped (logged).
  int NextPacket(DWORD elapsedMs, BYTE* out, size_t size);
  bool IsAtEnd() const { return m_position >= m_file.size(); }
  // Back to the first packet, with the time base taken again.
  void Rewind();

 private:
  std::vector<BYTE> m_file;
  size_t m_position = 0;
  bool m_bBaseSet = false;
  uint32_t m_dwBaseTime = 0;
  uint16_t m_wBaseWeek = 0;
  uint32_t m_dwLastTime = 0;
};

class CQYJPlayer {
 public:
  static constexpr size_t kRecordHeader = 6;

  explicit CQYJPlayer(std::vector<BYTE> file = {}) : m_file(std::move(file)) {}
  bool Load(const std::string& fileName);

  // The next record's bytes when it is due (its tick at most `elapsedMs` after the first
  // record's): copied to `out`, their count returned; 0 when nothing is due. A record cut off by
  // the end of the file ends it; one longer than `out` is skipped (logged), nothing is written
  // past `out`.
  int NextRecord(DWORD elapsedMs, BYTE* out, size_t size);
  bool IsAtEnd() const { return m_position >= m_file.size(); }
  void Rewind() { m_position = 0; }

 private:
  std::vector<BYTE> m_file;
  size_t m_position = 0;
};

// The port of a serial GNSS handler in playback: hands out the recorded packets as they fall due
// on the program tick and starts again from the beginning a report period after the file has ended. It is a
// simulated port, so a handler reads it only where no receiver is attached: a recording never
// mixes into a live receiver's stream. Writes go nowhere.
class CGPSPlaybackPort : public CSimulatedBytePort {
 public:
  static constexpr DWORD kRestartPauseMs = 200;
  explicit CGPSPlaybackPort(CXJVQPlayer player);
  size_t Read(BYTE* buffer, size_t capacity) override;

 private:
  std::mutex m_lock;
  CXJVQPlayer m_player;
  DWORD m_dwStart;
  std::vector<BYTE> m_pending;  // a due packet that did not fit the last read
  bool m_bEnded = false;
  DWORD m_dwEnd = 0;
};

}  // namespace extras
