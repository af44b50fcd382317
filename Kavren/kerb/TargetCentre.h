#pragma once
// Where a total-station target's centre is, from the point its reflector was struck: the centre
// lies 0.0415 m behind the strike, square to the target's mast, on the side away from the
// instrument (the origin of the coordinates the strike was measured in).

#include "SharedLib/numeric/Coord.h"

// The reflector's offset from the target's centre, metres.
constexpr double kTargetCentreOffset = 0.0415;

// The unit vector from the strike point towards the reference point, in the plane through the
// strike square to the mast direction (the direction is normalised unless shorter than 1e-9);
// the zero vector when that part is not longer than 1e-9.
C3DCoord GetTargetCentreCorrection(const C3DCoord& strike, const C3DCoord& mastDirection, const C3DCoord& reference);
// The target centre for a strike point measured from the origin.
C3DCoord TargetCentre(const C3DCoord& strike, const C3DCoord& mastDirection);
