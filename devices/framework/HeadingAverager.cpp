/*
 * Turns heading messages into sensor readings for the sink and, during an averaging period, adds
 * the valid ones to a buffer. The owner starts a period with its end tick and must keep calling
 * CheckAveraging, which reports the mean and closes the period; StopAveraging discards it
 * unreported.
 */
#include "devices/framework/HeadingAverager.h"

#include "SharedLib/trace/Trace.h"

namespace {

uint8_t ByteAt(const CJ1939Message& message, uint32_t index) {
  return index < message.GetLength() ? message.GetData()[index] : 0;
}

}  // namespace

void CHeadingAverager::StartAveraging(DWORD endTick) {
  m_dwEndTick = endTick;
  m_buffer.Reset();
}

void CHeadingAverager::StopAveraging() {
  m_dwEndTick = 0;
  m_buffer.Reset();
}

void CHeadingAverager::ProcessHeading(const CJ1939Message& message) {
  // Low byte first: 0x5C, 0x3D gives 0x3D5C = 15708, which is 1.5708 rad.
  const DWORD raw = ByteAt(message, 1) + 256u * ByteAt(message, 2);
  const bool invalid = raw > kLargestRawHeading;  // 0xFFFF ("not available") included
  if (invalid) {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "Invalid heading from sensor: %x", raw);
  }
  // A message shorter than 8 bytes carries no status and is handled as status 0, an ordinary
  // reading.
  const uint8_t status = message.GetLength() >= 8 ? (ByteAt(message, 7) & 0x03) : 0;
  if (status == 2) return;
  if (status == 3) {
    CTypicalSensorData reading(m_nKind, CTypicalSensorData::kNoValue, m_nKind, 0);
    reading.SetTimeStamp(message.m_dwTime);
    if (m_sink) m_sink(reading);
    return;
  }
  const double heading = raw / 10000.0;
  CTypicalSensorData reading(m_nKind, heading, m_nKind, 0);
  reading.SetTimeStamp(message.m_dwTime);
  if (invalid) {
    reading.m_bValid = false;
    reading.SetStatus(eSensorDataInvalid);
  } else if (IsAveraging()) {
    // Only valid headings are averaged: an out-of-range raw value (0xFFFF is "not available")
    // would pull the mean that the heading calibration takes from this average.
    m_buffer.AddMeasurement(heading);
  }
  if (m_sink) m_sink(reading);
}

bool CHeadingAverager::CheckAveraging(DWORD tick) {
  if (!IsAveraging() || tick < m_dwEndTick) return false;
  // The report copies the buffer, so it must come before StopAveraging empties it.
  ReportAverage(tick);
  StopAveraging();
  return true;
}

void CHeadingAverager::ReportAverage(DWORD tick) {
  CTypicalSensorData reading(m_nKind, CTypicalSensorData::kNoValue, m_nKind, 0);
  reading.SetStatus(eSensorDataAveraged);
  reading.SetTimeStamp(tick);
  reading.m_average = m_buffer;
  m_buffer.Log("NMEA Compass heading average");
  if (m_sink) m_sink(reading);
}
