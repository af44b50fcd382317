#pragma once
// Two words and two bytes of the OZ538 device, all 0 until its handler fills them.

#include "devices/sensors/SensorData.h"

class COZ538SensorData : public CSensorData {
 public:
  static constexpr int kDefaultKind = 94;

  COZ538SensorData() : CSensorData(kDefaultKind, eSensorDataNoData, 0) {}
  std::shared_ptr<CSensorData> Clone() const override { return ClonePooled(*this); }

  WORD m_awWord[2] = {0, 0};
  BYTE m_abByte[2] = {0, 0};
};
