#pragma once
// The excavator arm-sensor module's boom, stick and bucket angles in radians (1e308 is no value).
// An averaged record (status 2) carries the module's statistics of each angle.

#include "SharedLib/stats/AveragingBuffers.h"
#include "devices/sensors/SensorData.h"

class CN7W3ArmSensorData : public CSensorData {
 public:
  static constexpr double kNoValue = 1e308;

  explicit CN7W3ArmSensorData(int kind = kNoKind) : CSensorData(kind, eSensorDataNoData, 0) {}
  std::shared_ptr<CSensorData> Clone() const override { return ClonePooled(*this); }

  double m_dBoomAngle = kNoValue;
  double m_dStickAngle = kNoValue;
  double m_dBucketAngle = kNoValue;
  CAveragingDoubleBuffer m_boomAverage;
  CAveragingDoubleBuffer m_stickAverage;
  CAveragingDoubleBuffer m_bucketAverage;
};
