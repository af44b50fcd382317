#pragma once
// The geometry of a paver's masts from the mast keys (Machine.Paver.Dimensions.LeftMast. and
// RightMast.): the mast axis, the point its height was measured at, the mast top and the target,
// and the widths the tow arms imply. Every call reads the keys as they are now and keeps nothing.
// A result that cannot be formed is the no-value marker (1e308, or the null coordinate).
//
// x runs across the screed, y along it, z up; the right mast's across value is mirrored.

#include "SharedLib/numeric/Coord.h"

namespace kavren {

enum EMastSide : int { eLeftMast = 1, eRightMast = 2 };

// The unit axis of the mast at measure-up; null for a side other than 1 and 2 or a lean without
// value.
C3DCoord GetMastAxisAtMeasureUp(int side);
// The point of the mast its height was measured at; null when the zero-extension height or the
// starting block has no value.
C3DCoord GetMastMeasuredPoint(int side, const C3DCoord& axis);
// From the measured point to the target centre, along the axis.
C3DCoord GetTargetOffsetAlongMast(const C3DCoord& axis);
C3DCoord GetMastTopPosition(int side);
// From the target centre back to the mast keys' reference point.
C3DCoord GetReferenceFromTarget(int side);
// The tow-arm span at the target's height (negative for the right mast); no value test is made.
double GetTowArmSpanAtTarget(int side);
// The screed width the tow-arm and mast keys give: 0 when a key it needs has no value or the
// mast position is not 1 to 3, the no-value marker when it comes out negative.
double GetScreedWidthFromTowArms();

}  // namespace kavren
