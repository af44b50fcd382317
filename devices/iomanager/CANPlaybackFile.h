#pragma once
// CCANPlaybackFile: a CAN log read whole into memory for the demonstration playback, with a read
// position. The recording display's own address claims (function 130) and every later claim
// from its address are dropped, so the replay never contends for the address the display
// claims itself; the identity of a function-160 claim is cleared. Transmitted frames are kept
// (with their direction) but the player never publishes them.

#include <cstdint>
#include <string>
#include <vector>

#include "devices/can/CANFrame.h"

struct CCANPlaybackRecord {
  CCANFrame m_frame;
  bool m_bTransmitted = false;
  uint32_t m_dwTime = 0;  // ms, as the log stamps it
};

class CCANPlaybackFile {
 public:
  // Logs are read whole: a larger file is refused before it is read.
  static constexpr uint64_t kMaxFileBytes = 64ull * 1024 * 1024;

  // Reads the log at the program's path; false (with the error line logged) when it cannot be
  // read, is too large, or holds no record.
  bool Load(const std::string& path);
  // The same over bytes already in memory; path only names them in the log.
  bool LoadBytes(std::vector<uint8_t> bytes, const std::string& path);

  // The record at the read position when it is due: stamped no later than the first record's
  // stamp plus the elapsed ms. Advances past it.
  bool GetNext(uint32_t elapsedMs, CCANFrame* frame, bool* received);
  void Rewind() { m_nPosition = 0; }
  bool IsAtEnd() const { return m_nPosition >= m_vecRecords.size(); }
  const std::vector<CCANPlaybackRecord>& GetRecords() const { return m_vecRecords; }

 private:
  bool Finish(const std::string& path, const std::string& error);

  std::vector<CCANPlaybackRecord> m_vecRecords;
  size_t m_nPosition = 0;
};
