#pragma once
// The frame and vector arithmetic of the 3D blade estimators and control errors. Frames are
// CFrame records (Records.h): columns 0 to 2 the axes, column 3 the origin; a component of 1e308
// makes a frame invalid and every frame made from it invalid.

#include "SharedLib/numeric/Coord.h"
#include "gnc/Records.h"

namespace GNC {

CFrame IdentityFrame();
// Every component 1e308.
CFrame InvalidFrame();
bool IsFrameValid(const CFrame& frame);
// The identity turned into a translation to the point.
CFrame TranslationFrame(const C3DCoord& point);
// R v: the vector v of the frame's axes expressed in the outer frame.
C3DCoord RotateByFrame(const CFrame& frame, const C3DCoord& v);
// a x b as transforms: b's axes and origin expressed through a; invalid when either is.
CFrame ComposeFrames(const CFrame& a, const CFrame& b);

// Keeps the horizontal direction and gives the vector the slope angle (radians), scaled to unit
// length; a vector with no horizontal length (below 1e-9) gets z = 0 and keeps x and y.
void SetSlopeAndNormalise(C3DCoord* v, double angle);
// v / |v|, or v unchanged when it is shorter than 1e-9.
C3DCoord UnitOrSelf(const C3DCoord& v);
// A unit vector r with the given z and v . r = value. Of two solutions, with orientation choice,
// the one with v.x r.y - v.y r.x >= 0 (r to the left of v seen from above, as the forward axis is
// to the left of the right-hand axis); without, the first. False when there is none.
bool SolveUnitVectorForDot(const C3DCoord& v, double z, double value, bool orientationChoice, C3DCoord* r);

}  // namespace GNC
