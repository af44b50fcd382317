#pragma once
// What the guidance modules read of a solved machine position: indexed points, the machine's
// direction and the machine frames. Values the solution lacks come back as 1e308.

#include "SharedLib/numeric/Coord.h"

class C3DSolution;

namespace kavren {

// The solved points the guidance modules use.
enum ESolutionPoint : int {
  eMachinePositionPoint = 0,
  eGuidancePoint = 2,
  eLeftMastPoint = 4,
  eRightMastPoint = 6,
  eLeftDesignPlanePoint = 13,
  eRightDesignPlanePoint = 14,
  eCrossSectionReferencePoint = 15,
};

C3DCoord SolutionPoint(const C3DSolution& solution, int index);
// An azimuth in radians (unit vector (sin, cos)), or 1e308.
double SolutionDirection(const C3DSolution& solution);
C3DCoord FrameOrigin(const C3DSolution& solution, int frame);
C3DCoord FrameForward(const C3DSolution& solution, int frame);

}  // namespace kavren
