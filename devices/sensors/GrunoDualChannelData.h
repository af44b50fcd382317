#pragma once
// The gyro sensor's two slope channels in radians (A pitch, B roll); 1e308 is no value. An
// averaged reading (status 2) carries both values absent and the statistics of each channel; the
// others carry empty statistics.

#include <memory>

#include "SharedLib/stats/AveragingBuffers.h"
#include "devices/sensors/SensorData.h"

class CGrunoDualChannelData : public CSensorData {
 public:
  static constexpr double kNoValue = 1e308;

  CGrunoDualChannelData() = default;
  CGrunoDualChannelData(int kind, int status, DWORD timeStamp) : CSensorData(kind, status, timeStamp) {}
  std::shared_ptr<CSensorData> Clone() const override { return ClonePooled(*this); }

  double m_dChannelA = kNoValue;
  double m_dChannelB = kNoValue;
  CAveragingDoubleBuffer m_averageA;
  CAveragingDoubleBuffer m_averageB;
};
