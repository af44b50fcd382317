/*
 * Compares two station records field by field with an absolute tolerance; an unknown value matches
 * only another unknown one, so gaining or losing a coordinate makes a different station.
 */
#include "devices/handlers/QYJStationRecord.h"

#include <cmath>

#include "SharedLib/numeric/Numeric.h"

namespace {

bool Same(double a, double b) {
  if (a == kNoValue || b == kNoValue) return a == b;
  return std::fabs(a - b) < 1e-9;
}

}  // namespace

bool CQYJStationRecord::IsSameAs(const CQYJStationRecord& other) const {
  return Same(m_dInstrumentHeight, other.m_dInstrumentHeight) && Same(m_dX, other.m_dX) && Same(m_dY, other.m_dY) &&
         Same(m_dZ, other.m_dZ);
}
