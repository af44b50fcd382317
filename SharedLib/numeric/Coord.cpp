#include "SharedLib/numeric/Coord.h"

#include <algorithm>

const C3DCoord& GetZeroCoord() {
  static const C3DCoord zero{0, 0, 0};
  return zero;
}

const C3DCoord& GetInvalidCoord() {
  static const C3DCoord invalid{kNoValue, kNoValue, kNoValue};
  return invalid;
}

void InvalidateCoord(C3DCoord* coord) { *coord = GetInvalidCoord(); }

bool IsCoordInvalid(const C3DCoord& coord) {
  return coord.x == kNoValue || coord.y == kNoValue || coord.z == kNoValue;
}

double C3DCoord::AngleBetween(const C3DCoord& a, const C3DCoord& b) {
  const double lengths = Length(a) * Length(b);
  if (lengths == 0) return kHalfPi;
  // Rounding can take the quotient of (nearly) parallel vectors just past +-1.
  return std::acos(std::clamp(Dot(a, b) / lengths, -1.0, 1.0));
}

double C3DCoord::ElevationAngle(const C3DCoord& v) {
  const double angle = AngleBetween(v, C3DCoord{v.x, v.y, 0});
  return v.z < 0 ? -angle : angle;
}
