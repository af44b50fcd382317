#include "SharedLib/numeric/Coord.h"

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
