#include "SharedLib/numeric/CircleFit3D.h"

FittedCircle3D FitCircle3D(const CORPointBuffer& points, bool withArc) {
  CircleFit3DScratch scratch;
  return FitCircle3D(points, withArc, &scratch);
}

FittedCircle3D FitCircle3D(const CORPointBuffer& points, bool withArc, CircleFit3DScratch* scratch) {
  FittedCircle3D fit;
  fit.m_plane = FitPlaneToPoints(points);
  const CirclePlane& plane = fit.m_plane;
  if (plane.m_dA == kNoValue || plane.m_dB == kNoValue || plane.m_dC == kNoValue) return fit;
  // The offset c lifts the origin onto the plane; the in-plane axes follow from the slopes a
  // and b alone (mixing c into them tilts the axes out of the plane and moves the centre).
  const C3DCoord origin = plane.m_origin + C3DCoord{0, 0, plane.m_dC};
  const C3DCoord u = GetPlaneFirstAxis(plane.m_dA, plane.m_dB, 0);
  const C3DCoord v = GetPlaneSecondAxis(plane.m_dA, plane.m_dB, 0);
  std::vector<Point2D>& flat = scratch->m_flat;
  flat.clear();
  for (const C3DCoord& p : points) {
    const C3DCoord d = p - origin;
    flat.push_back({Dot(d, u), Dot(d, v)});
  }
  fit.m_circle = FitCircleToPoints(flat);
  const FittedCircle& circle = fit.m_circle;
  if (circle.m_dRadius == kNoValue || circle.m_dCentreX == kNoValue || circle.m_dCentreY == kNoValue) return fit;
  fit.m_centre = origin + u * circle.m_dCentreX + v * circle.m_dCentreY;
  fit.m_dResidual = CircleResidual(flat, circle.m_dCentreX, circle.m_dCentreY, circle.m_dRadius);
  if (withArc) fit.m_dArc = AngularCoverage(flat, circle.m_dCentreX, circle.m_dCentreY, &scratch->m_directions);
  return fit;
}
