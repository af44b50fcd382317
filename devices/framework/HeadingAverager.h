#pragma once
// Decodes the heading sensor's readings (raw heading in 0.0001 rad in bytes 1-2, status in bits
// 0-1 of byte 7), reports each as sensor data and averages the valid headings over a period the
// owner asks for. Readings whose raw value is out of range are reported marked invalid and are
// kept out of the average.

#include <functional>

#include "SharedLib/stats/AveragingBuffers.h"
#include "devices/j1939/J1939Message.h"
#include "devices/sensors/TypicalSensorData.h"

class CHeadingAverager {
 public:
  using Sink = std::function<void(const CSensorData&)>;
  static constexpr DWORD kLargestRawHeading = 62831;  // 6.2831 rad

  CHeadingAverager(Sink sink, bool flag, int32_t kind) : m_sink(std::move(sink)), m_bFlag(flag), m_nKind(kind) {}

  void StartAveraging(DWORD endTick);
  void StopAveraging();
  void ProcessHeading(const CJ1939Message& message);
  // Reports the average once `tick` reaches the end tick, and stops averaging; true when it did.
  bool CheckAveraging(DWORD tick);
  void ReportAverage(DWORD tick);

  bool IsAveraging() const { return m_dwEndTick != 0; }
  bool GetFlag() const { return m_bFlag; }

 private:
  DWORD m_dwEndTick = 0;  // 0: not averaging
  Sink m_sink;
  bool m_bFlag;  // the owner's; carried, not read here
  int32_t m_nKind;
  CAveragingDoubleBuffer m_buffer;
};
