#pragma once
// The simulated serial devices of training mode: byte producers that turn the training position
// generator's pose into the bytes a real device sends, read by the serial handlers' receive
// threads in place of a receiver or an instrument. Each producer owns its generator and steps it
// as it produces data; the reading thread is the only one that touches it.
//
// CXJVQGeneratorPort: a GNSS receiver sending one single-page XJVQ report (position and time,
// zone position, velocity, PDOP, attitude to the second point, accuracy) every 200 ms.
// CSimulatedTotalStation: a tracking total station standing at the last jump point, sending a
// measurement of the generator's first point every 166 ms and, after a jump, its station reply.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Kelvor/extras/GPSBytePort.h"
#include "SharedLib/buffer/DataCollectorPacket.h"
#include "ShellLib/PositionGenerator.h"

namespace extras {

// The GPS week of the system clock; 1000 when the clock cannot be read.
uint16_t SystemClockGPSWeek();

class CXJVQGeneratorPort : public CSimulatedBytePort {
 public:
  static constexpr DWORD kReportPeriodMs = 200;
  static constexpr BYTE kReportDataLength = 145;
  static constexpr size_t kReportFrameLength = kReportDataLength + CDataCollectorPacket::kFrameOverhead;  // 151

  // `timeOfWeekMs`: the GPS time counter before the first report.
  CXJVQGeneratorPort(std::unique_ptr<training::CPositionGenerator> generator, uint16_t week = SystemClockGPSWeek(),
                     uint32_t timeOfWeekMs = 0);

  // The waiting report once 200 ms have passed since the last one went out (the first at once);
  // 0 before then, and 0 (logged) for a buffer that cannot take a whole report. What the handler
  // sends goes nowhere: the simulated receiver answers nothing.
  size_t Read(BYTE* buffer, size_t capacity) override;

  // The operator's inputs to the generator, taken on the reading thread's side of the lock.
  void WithGenerator(const std::function<void(training::CPositionGenerator&)>& change);

  // The report of the generator's present pose (the transmission counter and the time move on).
  CDataCollectorPacket BuildReport();

 private:
  std::mutex m_lock;
  std::unique_ptr<training::CPositionGenerator> m_pGenerator;
  bool m_bWaiting = false;
  CDataCollectorPacket m_waiting;
  bool m_bHandedOut = false;
  DWORD m_dwLastHandOut = 0;
  BYTE m_bTransmission = 0;
  uint32_t m_dwTimeMs = 0;
  uint16_t m_wWeek;
};

// One total-station measurement: 15 bytes, status 69 (tracking), the horizontal and vertical
// angles in microradians and the slope distance in millimetres as seven digits each, the
// checksum, and 0x04 at the end; 0x04 inside the packet is sent as 0xF4. False (logged, nothing
// written) when a value does not fit its seven digits: a slope distance of 10 km or more, or a
// negative or undefined value.
constexpr size_t kTotalStationPacketLength = 15;
bool BuildTotalStationMeasurement(double horizontal, double vertical, double slopeDistance,
                                  BYTE packet[kTotalStationPacketLength]);

class CSimulatedTotalStation {
 public:
  static constexpr size_t kMinimumBuffer = 256;
  static constexpr DWORD kMeasurementStepMs = 166;

  explicit CSimulatedTotalStation(std::unique_ptr<training::CPositionGenerator> generator);

  // Stores the jump point with the generator, which jumps; the instrument is set up at the point
  // (orientation 0) and tells its station with the next read.
  void OnJumpPosition(int index, const C3DCoord& point);
  // Bytes for the handler's receive thread: the station reply after a jump, else a measurement
  // when more than 165 ms have passed since the last one (else a 10 ms pause and nothing).
  // Nothing for a buffer under 256 bytes.
  bool Read(BYTE* buffer, size_t size, size_t* count);

  // The measurement of a point from the instrument: horizontal angle (0..2π from the
  // orientation), zenith angle and slope distance.
  void Measure(const C3DCoord& point, double* horizontal, double* vertical, double* slopeDistance) const;
  std::string StationReply() const;
  const training::CPositionGenerator& GetGenerator() const { return *m_pGenerator; }

 private:
  std::unique_ptr<training::CPositionGenerator> m_pGenerator;
  C3DCoord m_instrument{0, 0, 0};
  double m_dOrientation = 0;
  bool m_bReplyPending = false;
  bool m_bMeasured = false;
  DWORD m_dwLastMeasurement = 0;
};

}  // namespace extras
