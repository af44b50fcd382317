#pragma once
// What the position calculator publishes from the compaction meters' records: the measured
// compaction values with their latency, and each change of a meter's flags. Coverage and
// compaction mapping subscribe to them.

#include "host/win/WinTypes.h"

class CCompactionData {
 public:
  static constexpr WORD kNotAvailable = 0xFFFF;

  // The empty form: no time, both values not available; its latency means nothing.
  CCompactionData() = default;
  CCompactionData(DWORD timeStamp, WORD first, WORD second, DWORD latencyMs)
      : m_dwTimeStamp(timeStamp), m_wFirstValue(first), m_wSecondValue(second), m_dwLatencyMs(latencyMs) {}

  bool IsEmpty() const {
    return m_dwTimeStamp == 0 && m_wFirstValue == kNotAvailable && m_wSecondValue == kNotAvailable;
  }

  DWORD m_dwTimeStamp = 0;  // ms
  WORD m_wFirstValue = kNotAvailable;
  WORD m_wSecondValue = kNotAvailable;
  DWORD m_dwLatencyMs = 0;
};

class COB587FlagsMessage {
 public:
  explicit COB587FlagsMessage(DWORD flags = 0) : m_dwFlags(flags) {}
  DWORD m_dwFlags;
};

class CHarnikFlagsMessage {
 public:
  explicit CHarnikFlagsMessage(DWORD flags = 0) : m_dwFlags(flags) {}
  DWORD m_dwFlags;
};
