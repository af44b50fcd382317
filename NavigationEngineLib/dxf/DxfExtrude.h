#pragma once
// The object coordinate systems of DXF entities: the arbitrary axis rule that turns a point of an
// entity with extrusion direction N into world coordinates. N is normalised first, so a direction
// written with a length other than 1 does not scale the elevation; a zero (or unusable) direction
// is taken as the world Z axis, as an entity without one has.

#include "NavigationEngineLib/dxf/DxfRecords.h"

namespace Plimvar {

class CDxfExtrude {
 public:
  virtual ~CDxfExtrude() = default;

  // The world point of the object point (x, y, z) under `extrusion`.
  static void ObjectToWorld(const double extrusion[3], double x, double y, double z, double& worldX, double& worldY,
                            double& worldZ);

  static void Cross(const double a[3], const double b[3], double out[3]);
  static double Length(const double v[3]);
  static void Multiply(const double matrix[3][3], const double v[3], double out[3]);
  // False, and `v` unchanged, when it has no usable length.
  static bool Normalise(double v[3]);
};

// The converted (x, y) of an object point at z 0.
CDxfPoint ObjectToWorld2D(double x, double y, const double extrusion[3]);
CDxfPoint ObjectToWorld(const CDxfPoint& point, const double extrusion[3]);
// Converts an arc's centre, start and end in place and returns the converted centre. An extrusion
// pointing below the XY plane mirrors the arc: start and end are then exchanged, so that the arc
// keeps running counter-clockwise.
CDxfPoint ArcObjectToWorld2D(CDxfPoint& centre, CDxfPoint& start, CDxfPoint& end, const double extrusion[3]);
CDxfPoint ArcObjectToWorld(CDxfPoint& centre, CDxfPoint& start, CDxfPoint& end, const double extrusion[3]);

}  // namespace Plimvar
