#pragma once
// Plane and line geometry of the guidance and drawing code. Planes are given by a point and a
// normal; lines by a start point and a direction, with points relative to the start.

#include "SharedLib/numeric/Coord.h"

// The plane's height at (x, y); 1e308 for a plane that is (nearly) vertical.
double GetPlaneElevation(double x, double y, const C3DCoord& planePoint, const C3DCoord& normal);
// The height change over (dx, dy) along the plane; 1e308 for a (nearly) vertical plane.
double GetPlaneHeightOffset(double dx, double dy, const C3DCoord& normal);
// The unit normal of the plane through three points, (p2 - p1) x (p3 - p1); false when the
// points are (nearly) collinear.
bool ComputePlaneNormal(const C3DCoord& p1, const C3DCoord& p2, const C3DCoord& p3, C3DCoord* normal);
// A unit vector u with the given z and v . u = value. Of two solutions the one whose horizontal
// cross product v x u (v.x u.y - v.y u.x) is not negative, that is the one on the left of v or
// along it, unless pickEither (then the first found); false when there is none.
bool SolveUnitVectorForDot(const C3DCoord& v, double z, double value, bool pickEither, C3DCoord* u);
// The distance of the point (relative to the line's start) from the line along (dx, dy),
// positive to the right of the direction unless absolute. footParameter (when given) receives
// the position of the foot along the direction (0 at the start, 1 at start + direction). With
// segmentOnly a foot outside the segment gives 1e308.
double DistancePointToLine(double dx, double dy, double px, double py, double* footParameter, bool segmentOnly,
                           bool absolute);
// The component of (vx, vy) along the direction (dx, dy); a zero direction gives itself.
void ProjectOntoDirection(double dx, double dy, double vx, double vy, double* outX, double* outY);
