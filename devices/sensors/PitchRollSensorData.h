#pragma once
// A dual-axis slope sensor's reading in radians (1e308 is no value). The updated channel says
// which value the record carries: 0 pitch, 1 roll, 3 both (an averaged record, which carries the
// statistics of both channels), 4 none. The orientation is the sensor's mounting code (255
// unknown; at 1 and 4 the handler has already swapped the channels).

#include "SharedLib/stats/AveragingBuffers.h"
#include "devices/sensors/SensorData.h"

class CPitchRollSensorData : public CSensorData {
 public:
  static constexpr double kNoValue = 1e308;
  enum EChannel : DWORD { ePitch = 0, eRoll = 1, eBoth = 3, eNone = 4 };

  CPitchRollSensorData() = default;
  CPitchRollSensorData(int kind, double pitch, double roll, BYTE orientation, int status, DWORD tick)
      : CSensorData(kind, status, tick), m_dPitch(pitch), m_dRoll(roll), m_uOrientation(orientation) {}
  std::shared_ptr<CSensorData> Clone() const override { return ClonePooled(*this); }

  DWORD m_eUpdatedChannel = eNone;
  CAveragingDoubleBuffer m_pitchAverage;
  CAveragingDoubleBuffer m_rollAverage;
  double m_dPitch = kNoValue;
  double m_dRoll = kNoValue;
  BYTE m_uOrientation = 255;
};
