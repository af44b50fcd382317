#pragma once
// A circle in space through measured points: the least-squares plane through them, the points
// projected into that plane, the algebraic circle fit there, and its centre back in space. The
// measure-up wizards fit the path of a target or antenna while the machine body swings. Absent
// results are 1e308.

#include <vector>

#include "SharedLib/numeric/CORSolver.h"

struct FittedCircle3D {
  CirclePlane m_plane;
  FittedCircle m_circle;  // radius and centre in the plane's axes
  C3DCoord m_centre = GetInvalidCoord();
  double m_dResidual = kNoValue;  // of the squared distances, m^2
  double m_dArc = kNoValue;       // radians the points cover; only when asked for
};

// The projection and the arc's directions use the scratch, so that a repeated fit over a
// growing buffer allocates nothing once the scratch has grown.
struct CircleFit3DScratch {
  std::vector<Point2D> m_flat;
  std::vector<double> m_directions;
};

FittedCircle3D FitCircle3D(const CORPointBuffer& points, bool withArc, CircleFit3DScratch* scratch);
FittedCircle3D FitCircle3D(const CORPointBuffer& points, bool withArc);
