#pragma once
// CPlaneDesign: a plane design as a YVQ surface design file holds it and the plane design
// engines evaluate it: a constant elevation, a plane through an origin with a mainfall grade
// along an azimuth and a cross grade on each side of the mainfall line (given by azimuth and
// angle, or by a second point), or only a boundary. Coordinates are metres, x easting and y
// northing; angles are radians, azimuths clockwise from north. Values a type does not use are
// 1e308.

#include <cstdint>
#include <string>

#include "NavigationEngineLib/surface/BoundaryPolygon.h"
#include "SharedLib/numeric/Numeric.h"

enum EPlaneDesignType : int {
  ePlaneDesignNone = 0,
  ePlaneConstantElevation = 1,
  ePlaneDualSlopeByAzimuth = 2,
  ePlaneDualSlopeByPoints = 3,
  ePlaneEmptyDesign = 4,
};

class CPlaneDesign {
 public:
  // The farthest a dual slope plane reaches from its origin.
  static constexpr double kMaxReach = 50000;

  explicit CPlaneDesign(int type = ePlaneEmptyDesign) : m_nType(type) {}

  // Grows the boundary; the boundary takes effect once m_nBoundaryVertexCount is set.
  void AppendVertex(double x, double y) { m_boundary.AddVertex(x, y); }
  bool HasBoundary() const { return m_nBoundaryVertexCount != 0; }
  // Every point is inside a design without boundary.
  bool IsInside(double x, double y) const { return !HasBoundary() || m_boundary.Contains(x, y); }
  // The crossing of the segment from -> to with the boundary nearest `from` (the start itself
  // when it lies on the boundary); false without a boundary or a crossing.
  bool NearestBoundaryCrossing(double fromX, double fromY, double toX, double toY, double& x, double& y) const {
    return HasBoundary() && m_boundary.FirstCrossing(fromX, fromY, toX, toY, x, y, true);
  }

  // Dual slope: whether the point lies within kMaxReach of the origin.
  bool IsWithinReach(double x, double y) const;
  // Dual slope: the plane's elevation, without boundary or reach tests.
  double GetPlaneElevation(double x, double y) const;
  // Dual slope: the distances of the point along the mainfall azimuth from the origin and across
  // it (positive to the right).
  void GetAlongAndAcross(double x, double y, double& along, double& across) const;

  int m_nType;
  std::string m_strName;
  uint8_t m_nVersionMajor = 3;
  uint8_t m_nVersionMinor = 0;
  CBoundaryPolygon m_boundary;
  int m_nBoundaryVertexCount = 0;  // 0: no boundary

  // Constant elevation.
  double m_dElevation = kNoValue;

  // Dual slope.
  double m_dOriginNorthing = kNoValue;
  double m_dOriginEasting = kNoValue;
  double m_dOriginElevation = kNoValue;
  double m_dAzimuth = kNoValue;        // of the mainfall, [0, 2 pi)
  double m_dMainfallAngle = kNoValue;  // rising along the azimuth
  double m_dLeftAngle = kNoValue;      // rising away from the mainfall line on its left
  double m_dRightAngle = kNoValue;
  // The second mainfall point of a design given by two points.
  double m_dSecondNorthing = kNoValue;
  double m_dSecondEasting = kNoValue;
  double m_dSecondElevation = kNoValue;
  // The tangents of the three angles: elevation change per metre.
  double m_dMainfallGrade = kNoValue;
  double m_dLeftGrade = kNoValue;
  double m_dRightGrade = kNoValue;
};
