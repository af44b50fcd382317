#pragma once
// A reading of the tracking total station. Status 0 is a live measurement, 2 an averaged one
// (its averager holds the run, and the sensor position is absent), 4 no data while tracking.
// Positions in metres: the target values the handler fills, the target relative to the
// instrument, the sensor position in the site frame (the site point raised by the target height)
// and the site point (the instrument station plus the relative point). The tracking-mode word
// is the handler's state code (the calculators take positions at 12 and 13 only).

#include <memory>

#include "SharedLib/numeric/Coord.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/sensors/QYJPositionAverager.h"
#include "devices/sensors/SensorData.h"

class CQYJSensorData : public CSensorData {
 public:
  static constexpr int kDefaultKind = 3;

  CQYJSensorData() : CSensorData(kDefaultKind, eSensorDataNoData, GetCurrentTickCount()) {}
  std::shared_ptr<CSensorData> Clone() const override { return ClonePooled(*this); }

  // A running time that moves on by one measurement period with every measurement (ms).
  DWORD m_dwMeasurementTime = 0;
  C3DCoord m_target;
  C3DCoord m_relative;
  C3DCoord m_sensor;
  C3DCoord m_site;
  int32_t m_nStatusCode = 0;
  int32_t m_nSearchState = 0;
  CQYJPositionAverager m_averager;
  BYTE m_bFlag = 0;
};
