#pragma once
// The reading of a lift sensor (a laser receiver or a sonic tracer): the system device it comes
// from as its kind, a value and a second value in metres (1e308 is no value; what each means is
// the handler's: a laser receiver gives the strike relative to its bench and the absolute strike
// height), a status and a time stamp. An averaged reading (status 2) carries the statistics it
// was made from; the others carry an empty buffer.

#include <memory>

#include "SharedLib/stats/AveragingBuffers.h"
#include "devices/sensors/SensorData.h"

class CLiftSensorData : public CSensorData {
 public:
  static constexpr double kNoValue = 1e308;

  CLiftSensorData() = default;
  CLiftSensorData(int systemDevice, double value, double secondValue, int status, DWORD tick)
      : CSensorData(systemDevice, status, tick), m_dValue(value), m_dSecondValue(secondValue) {}
  std::shared_ptr<CSensorData> Clone() const override { return ClonePooled(*this); }

  double m_dValue = kNoValue;
  double m_dSecondValue = kNoValue;
  CAveragingDoubleBuffer m_average;
};

// A lift reading that also carries the binned statistics of a multi-value average.
class CLiftWithMultiAverageSensorData : public CLiftSensorData {
 public:
  CLiftWithMultiAverageSensorData() = default;
  CLiftWithMultiAverageSensorData(int systemDevice, double value, double secondValue, int status, DWORD tick)
      : CLiftSensorData(systemDevice, value, secondValue, status, tick) {}
  std::shared_ptr<CSensorData> Clone() const override { return ClonePooled(*this); }

  CBinnedAveragingBuffer m_binnedAverage;
};
