/*
 * Stores one reference direction and reports the unsigned turn from it, with kNoValue standing for
 * a missing reference or result.
 */
#include "devices/iomanager/DirectionChange.h"

#include <cmath>

#include "SharedLib/numeric/Numeric.h"

double CDirectionChange::Direction(double x, double y) {
  if (x == 0.0 && y == 0.0) return 0.0;
  return WrapAngle(std::atan2(x, y), -kPi);
}

bool CDirectionChange::SetReference(double x, double y) {
  if (x == 0.0 && y == 0.0) {
    m_dReference = kNoValue;
    return false;
  }
  m_dReference = Direction(x, y);
  return true;
}

double CDirectionChange::Change(double x, double y) {
  if (x == 0.0 && y == 0.0) {
    m_dLastChange = kNoValue;
    return m_dLastChange;
  }
  if (m_dReference == kNoValue) {
    SetReference(x, y);
    m_dLastChange = 0.0;
    return m_dLastChange;
  }
  // The wrapped difference lies in [0, 2 pi), so turns beyond pi are mirrored: from 0 to -pi/2
  // gives 3 pi/2, returned as pi/2.
  const double d = WrapAngle(Direction(x, y) - m_dReference, 0.0);
  m_dLastChange = d > kPi ? kTwoPi - d : d;
  return m_dLastChange;
}
