#pragma once
// A reading of one value of a sensor kind; 1e308 is no value. An averaged reading (status 2)
// carries the statistics it was made from; the others carry an empty buffer. Readings with a
// second value (an electric mast's absolute position beside its extension) and a flags byte
// (the mast's limit and moving bits) use those fields; the others leave them empty.

#include <memory>

#include "SharedLib/stats/AveragingBuffers.h"
#include "devices/sensors/SensorData.h"

class CTypicalSensorData : public CSensorData {
 public:
  static constexpr double kNoValue = 1e308;

  CTypicalSensorData() = default;
  CTypicalSensorData(int kind, double value, int source, int quality)
      : CSensorData(kind, value == kNoValue ? eSensorDataNoData : eSensorDataValid, 0),
        m_dValue(value),
        m_nSource(source),
        m_nQuality(quality),
        m_bValid(value != kNoValue) {}
  std::shared_ptr<CSensorData> Clone() const override { return ClonePooled(*this); }

  double m_dValue = kNoValue;
  double m_dSecondValue = kNoValue;
  int m_nSource = 0;
  int m_nQuality = 0;
  bool m_bValid = false;
  BYTE m_bFlags = 0;
  CAveragingDoubleBuffer m_average;
};
