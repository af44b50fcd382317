#pragma once
// What the sky plot's tests feed it: a payload published on the bus, and one satellite entry of
// the receiver's report. Header-only.

#include <cstdint>
#include <memory>

#include "SharedLib/bus/Message.h"
#include "devices/sensors/SatelliteData.h"

namespace skyplot::testing {

template <class T>
void Publish(const T& value) {
  (new CMessage<T>(std::make_shared<const T>(value)))->Publish();
}

// Elevation and azimuth in degrees; system 0 GPS, 2 GLONASS.
inline CSatelliteData Entry(int prn, int system, int elevation, int azimuth, bool flag = false) {
  CSatelliteData e;
  e.m_prn = prn;
  e.m_eSatType = system;
  e.m_dElevation = static_cast<int16_t>(elevation);
  e.m_dAzimuth = static_cast<uint16_t>(azimuth);
  e.m_bFlag = flag;
  return e;
}

}  // namespace skyplot::testing
