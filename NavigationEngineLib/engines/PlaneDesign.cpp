/*
 * Evaluates a dual slope plane by turning a point's offset from the origin into distances along
 * and across the mainfall azimuth, then applying the grades; origin, azimuth and grades must be
 * set first.
 */
#include "NavigationEngineLib/engines/PlaneDesign.h"

#include <cmath>

bool CPlaneDesign::IsWithinReach(double x, double y) const {
  const double dx = x - m_dOriginEasting;
  const double dy = y - m_dOriginNorthing;
  return dx * dx + dy * dy <= kMaxReach * kMaxReach;
}

void CPlaneDesign::GetAlongAndAcross(double x, double y, double& along, double& across) const {
  const double dx = x - m_dOriginEasting;
  const double dy = y - m_dOriginNorthing;
  const double d = std::sqrt(dx * dx + dy * dy);
  // Easting goes first in atan2, which gives an azimuth clockwise from north.
  const double azimuth = d > 0 ? std::atan2(dx, dy) : 0;
  const double a = WrapAngle(azimuth - m_dAzimuth, -kPi);
  along = std::cos(a) * d;
  across = std::sin(a) * d;
}

double CPlaneDesign::GetPlaneElevation(double x, double y) const {
  double along = 0, across = 0;
  GetAlongAndAcross(x, y, along, across);
  // Using the absolute distance makes a positive cross grade rise away from the mainfall line on
  // either side.
  return m_dOriginElevation + along * m_dMainfallGrade +
         std::fabs(across) * (across < 0 ? m_dLeftGrade : m_dRightGrade);
}
