/*
 * Converts between an instrument's polar measurements and local east, north and height offsets,
 * using the orientation, scale and ppm held in the object. Both directions refuse a missing input
 * or orientation before any arithmetic.
 */
#include "devices/handlers/InstrumentCorrections.h"

#include <cmath>

#include "SharedLib/numeric/Numeric.h"

void CInstrumentCorrections::SetFrom(double ppm, double scale) {
  m_dPpm = ppm == kNoValue ? 0.0 : ppm;
  m_dScale = scale == kNoValue ? 1.0 : scale;
}

CLocalOffset CInstrumentCorrections::PolarToLocal(const CPolarMeasurement& polar) const {
  // Without this a missing angle or distance would come out as a huge but finite offset that
  // later code takes for a position.
  if (polar.m_dHorizontal == kNoValue || polar.m_dZenith == kNoValue || polar.m_dDistance == kNoValue ||
      m_dOrientation == kNoValue) {
    return {};
  }
  // The ppm lengthens the slope distance before it is split, so it reaches the height too: 100 m
  // at 10 ppm becomes 100.001 m. The scale enters only in the horizontal part below.
  const double distance = polar.m_dDistance + m_dPpm * polar.m_dDistance / 1000000.0;
  const double direction = NormaliseAngle(m_dOrientation + polar.m_dHorizontal);
  const double horizontal = std::sin(polar.m_dZenith) * distance * m_dScale;
  return {std::sin(direction) * horizontal, std::cos(direction) * horizontal, std::cos(polar.m_dZenith) * distance};
}

CPolarMeasurement CInstrumentCorrections::LocalToPolar(const CLocalOffset& local) const {
  if (local.m_dEast == kNoValue || local.m_dNorth == kNoValue || local.m_dHeight == kNoValue ||
      m_dOrientation == kNoValue) {
    return {};
  }
  const double flat = std::sqrt(local.m_dEast * local.m_dEast + local.m_dNorth * local.m_dNorth);
  CPolarMeasurement polar;
  polar.m_dDistance = std::sqrt(flat * flat + local.m_dHeight * local.m_dHeight);
  // East comes first because the angle counts from north towards east: due east gives pi/2, less
  // the orientation.
  polar.m_dHorizontal = std::atan2(local.m_dEast, local.m_dNorth) - m_dOrientation;
  polar.m_dZenith = std::atan2(flat, local.m_dHeight);
  return polar;
}
