/*
 * Builds level, lift and two-point planes for a machine, and writes a design plane's slopes back
 * into the position. All directions share one frame: x is east, y is north, and headings are
 * radians clockwise from north. kNoValue marks a missing measurement, which is either replaced by
 * a default or makes the function give up.
 */
#include "Kelvor/position/DesignPlanes.h"

#include <cmath>

#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "SharedLib/numeric/Geometry.h"
#include "SharedLib/position/MachinePosition.h"

CTravelDirection GetTravelDirection(const CMachinePosition& position) {
  double heading = position.MachOrientation;
  // The blade's orientation stands in for a missing machine heading; with neither, travel is taken
  // as north. A heading of pi/2 gives {1, 0}, due east.
  if (heading == kNoValue) heading = position.BladeOrientation;
  if (heading == kNoValue) return {0, 1};
  return {std::sin(heading), std::cos(heading)};
}

int BuildLaserPlane(CDesignPlaneParameters& plane) {
  plane.m_point = {0, 0, 0};
  plane.m_normal = {0, 0, 1};
  return 2;
}

int BuildLiftPlane(const CMachinePosition& position, const CLiftPlaneOptions& options, CDesignPlaneParameters& plane) {
  C3DCoord reference = options.bRightSourceSet ? position.RightPosition
                       : options.bUseCentre    ? position.CentrePosition
                                               : position.LeftPosition;
  if (position.m_dLeftLiftValue != kNoValue) {
    reference.z -= position.m_dLeftLiftValue;
  } else if (position.m_dRightLiftValue != kNoValue) {
    reference.z -= position.m_dRightLiftValue;
  }
  const CTravelDirection direction = GetTravelDirection(position);
  const double s = direction.dEast;
  const double c = direction.dNorth;
  const double pitch = position.MachinePitch == kNoValue ? 0 : std::tan(position.MachinePitch);
  const double roll = position.BladeRoll != kNoValue && options.bBladeRollFlag ? -std::tan(position.BladeRoll) : 0;
  plane.m_point = reference;
  // The reference, one step ahead and one step to the right span the plane. At heading 0 the steps
  // are (0, 1, tan pitch) and (1, 0, -tan roll), so a positive roll lowers the right side.
  if (!ComputePlaneNormal(reference, reference + C3DCoord{s, c, pitch}, reference + C3DCoord{c, -s, roll},
                          &plane.m_normal)) {
    plane.m_normal = GetInvalidCoord();
  }
  return 2;
}

bool BuildTwoPointPlane(const CMachinePosition& position, double targetCrossSlope, CDesignPlaneParameters& plane) {
  // The tip heights are only tested for presence; the plane itself comes from direction, pitch and
  // target.
  if (position.LeftPosition.z == kNoValue || position.RightPosition.z == kNoValue) return false;
  const CTravelDirection direction = GetTravelDirection(position);
  const double pitch = position.MachinePitch == kNoValue ? 0 : std::tan(position.MachinePitch);
  C3DCoord forward{direction.dEast, direction.dNorth, pitch};
  forward.Normalise();
  const double slope = targetCrossSlope == kNoValue ? 0 : targetCrossSlope;
  // Across the travel towards the left tip, lowered by the target: a positive target raises the
  // right side, as every cross slope reads. The normal then points down, as a lift plane's does.
  C3DCoord across{-1, 0, 0};
  // The fallback is the level vector to the left, (-1, 0, 0) when travelling north, which is still
  // at right angles to forward.
  if (!SolveUnitVectorForDot(forward, -std::sin(slope), 0, false, &across)) across = {-forward.y, forward.x, 0};
  across.Normalise();
  plane.m_point = {0, 0, 0};
  plane.m_normal = Cross(across, forward);
  return true;
}

void SetDesignSlopes(DWORD now, const CDesignPlaneParameters* plane, int guidanceMethod, CMachinePosition& position) {
  const double heading = position.MachOrientation;
  if (heading == kNoValue || !plane || plane->m_nResult != 1 || IsCoordInvalid(plane->m_normal)) return;
  // The unsigned difference stays right when the tick counter wraps. A plane stamped 5000 is used
  // up to 5999 and ignored from 6000, leaving the position's slopes as they were.
  if (std::fabs(plane->m_normal.z) <= 1e-9 || now - plane->m_dwTimeStamp >= 1000) return;
  if (guidanceMethod < 0 || guidanceMethod > 4) return;
  const C3DCoord origin{0, 0, 0};
  // At one horizontal unit from the origin the elevation equals the slope's tangent: a rise of 0.1
  // gives atan(0.1), about 0.0997 radians.
  position.DesignMainfall = std::atan(GetPlaneElevation(std::sin(heading), std::cos(heading), origin, plane->m_normal));
  position.DesignCrossSlope =
      std::atan(GetPlaneElevation(std::cos(heading), -std::sin(heading), origin, plane->m_normal));
}
