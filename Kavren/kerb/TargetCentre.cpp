/*
 * Moves a strike point away from the origin, square to the mast, to reach the target's centre.
 */
#include "Kavren/kerb/TargetCentre.h"

C3DCoord GetTargetCentreCorrection(const C3DCoord& strike, const C3DCoord& mastDirection, const C3DCoord& reference) {
  C3DCoord n = mastDirection;
  n.Normalise();
  const C3DCoord towards = reference - strike;
  C3DCoord across = towards - n * Dot(n, towards);
  const double length = Length(across);
  // Also catches NaN; a zero correction leaves the strike point unmoved.
  if (!(length > 1e-9)) return {0, 0, 0};
  return across * (1.0 / length);
}

C3DCoord TargetCentre(const C3DCoord& strike, const C3DCoord& mastDirection) {
  return strike - GetTargetCentreCorrection(strike, mastDirection, {0, 0, 0}) * kTargetCentreOffset;
}
