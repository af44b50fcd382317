#pragma once
// CValveSpeedTestDesign: the synthetic design a valve speed test guides against, a plane laid
// through the blade where it stood when the test began: level along the direction of travel
// (the horizontal test, slope 0) or rising forward at the slope (radians; the sloping test). It
// also gives how far sideways a later blade position has moved from the line the test started on.
// Made, asked and deleted on the navigation processor's thread.

#include <memory>

#include "SharedLib/numeric/Coord.h"

class CMachinePosition;
class CDesignPlaneParameters;

class CValveSpeedTestDesign {
 public:
  CValveSpeedTestDesign(std::shared_ptr<const CMachinePosition> start, double slope);
  virtual ~CValveSpeedTestDesign() = default;

  // The unit plan normal of the start blade, forward, and its azimuth. False, and the direction
  // left zero, when the tips coincide in plan.
  bool ComputeDirection();
  // The signed plan distance (metres) of the position's guidance point from the line through the
  // start's guidance point along the direction; its sign turns with the machine's heading.
  double GetHorizontalCorrection(const CMachinePosition& position) const;
  // The test plane (result 2) through the start's guidance point; null, logged, when the start
  // blade spans no plane.
  virtual std::shared_ptr<CDesignPlaneParameters> CreateDesignPlane() const;

  double GetAzimuth() const { return m_dAzimuth; }
  const C3DCoord& GetOrigin() const { return m_origin; }

 private:
  std::shared_ptr<const CMachinePosition> m_pStart;
  C3DCoord m_origin;
  double m_dDirectionX = 0;
  double m_dDirectionY = 0;
  double m_dAzimuth = 0;
  double m_dSlope;
};
