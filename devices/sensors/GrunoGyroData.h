#pragma once
// The gyro sensor's angular rates (pitch, roll and yaw) in radians per second; 1e308 is no value.

#include <memory>

#include "devices/sensors/SensorData.h"

class CGrunoGyroData : public CSensorData {
 public:
  static constexpr double kNoValue = 1e308;

  CGrunoGyroData() = default;
  CGrunoGyroData(int kind, int status, DWORD timeStamp) : CSensorData(kind, status, timeStamp) {}
  std::shared_ptr<CSensorData> Clone() const override { return ClonePooled(*this); }

  double m_dPitchRate = kNoValue;
  double m_dRollRate = kNoValue;
  double m_dYawRate = kNoValue;
};
