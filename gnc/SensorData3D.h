#pragma once
// The samples of 3D positioning as the blade control engine receives them through keyed
// notification lists under their sensor's identifier: GNSS antenna positions, total-station
// target positions, the machine's gear direction and the KWOBL dozer's dynamic offsets.

#include <cstdint>

#include "SharedLib/numeric/Coord.h"
#include "gnc/KeyedNotification.h"

namespace GNC {

struct CSensorDataGPS {
  double m_dTime = 0.0;      // seconds
  C3DCoord m_position;       // design frame, metres
  double m_dAccuracy = 0.0;  // metres; below the parameter block's limit is a high-accuracy fix
  double m_dSpare = 0.0;
  int32_t m_nEpoch = 0;  // the receiver epoch: two antennas with the same epoch form a baseline
};

struct CSensorData3DPoint {
  double m_dTime = 0.0;
  C3DCoord m_position;
  double m_dAccuracy = 0.0;
  double m_dSpare = 0.0;
  int32_t m_nEpoch = 0;
};

enum EGearDirectionCode {
  eGearUnknown = 1,
  eGearForwards = 2,
  eGearReverse = 3,
  eGearForceForwards = 4,
  eGearForceReverse = 5,
};

struct CSensorDataGearDirection {
  double m_dTime = 0.0;
  int32_t m_nDirection = eGearUnknown;
};

using SensorDataGPSNotification = CKeyedNotification<CSensorDataGPS>;
using SensorData3DPointNotification = CKeyedNotification<CSensorData3DPoint>;
using SensorDataGearDirectionNotification = CKeyedNotification<CSensorDataGearDirection>;

}  // namespace GNC
