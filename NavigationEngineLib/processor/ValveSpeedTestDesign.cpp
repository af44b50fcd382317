/*
 * Turns the blade position at the start of a test into a line of travel and a plane to guide
 * against. The constructor fixes the origin at the start's focus point. ComputeDirection must run
 * before GetHorizontalCorrection for a signed result, while CreateDesignPlane works from the start
 * tips, the origin and the slope and needs no earlier call.
 */
#include "NavigationEngineLib/processor/ValveSpeedTestDesign.h"

#include <cmath>
#include <new>
#include <utility>

#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "SharedLib/numeric/Geometry.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/units/Utilities.h"

namespace {

// The machine's heading, or the blade's when the machine has none.
double GetHeading(const CMachinePosition& position) {
  return position.MachOrientation != kNoValue ? position.MachOrientation : position.BladeOrientation;
}

}  // namespace

// The start must not be null. The origin is read through m_pStart because the parameter has been
// moved from, which relies on m_pStart being declared before m_origin.
CValveSpeedTestDesign::CValveSpeedTestDesign(std::shared_ptr<const CMachinePosition> start, double slope)
    : m_pStart(std::move(start)), m_origin(m_pStart->GetFocusPoint(m_pStart->m_nBladeFocus)), m_dSlope(slope) {}

bool CValveSpeedTestDesign::ComputeDirection() {
  const C3DCoord& left = m_pStart->LeftPosition;
  const C3DCoord& right = m_pStart->RightPosition;
  // The left-to-right vector turned a quarter turn anticlockwise: tips (0, 2) and (0, -2) give x =
  // 4, y = 0, so travel is east.
  const double x = -(right.y - left.y);
  const double y = right.x - left.x;
  const double length = std::hypot(x, y);
  // Written as a negation so that a NaN length is refused too.
  if (!(length > 1e-9)) {
    WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
               "Valve speed test design: the blade tips coincide, no direction of travel");
    return false;
  }
  m_dDirectionX = x / length;
  m_dDirectionY = y / length;
  m_dAzimuth = std::atan2(m_dDirectionX, m_dDirectionY);
  return true;
}

double CValveSpeedTestDesign::GetHorizontalCorrection(const CMachinePosition& position) const {
  const C3DCoord& point = position.GetFocusPoint(position.m_nBladeFocus);
  const double dx = point.x - m_origin.x;
  const double dy = point.y - m_origin.y;
  const double length = std::hypot(m_dDirectionX, m_dDirectionY);
  // Positive to the right of travel: heading north, direction (0, 1), a dx of 0.5 gives 0.5. With
  // no direction it is the plain distance from the origin.
  const double distance = length == 0 ? std::hypot(dx, dy) : (m_dDirectionY * dx - m_dDirectionX * dy) / length;
  return IsHeadingReversed(m_dAzimuth, GetHeading(position)) ? -distance : distance;
}

std::shared_ptr<CDesignPlaneParameters> CValveSpeedTestDesign::CreateDesignPlane() const {
  const TraceHandle info{GetDefaultTraceCategory(), eTraceInfo};
  WriteTrace(
      info, m_dSlope != 0 ? "Creating valve speed sloping test design" : "Creating valve speed horizontal test design");
  const C3DCoord& left = m_pStart->LeftPosition;
  const C3DCoord& right = m_pStart->RightPosition;
  C3DCoord forward{m_origin.x - (right.y - left.y), m_origin.y + (right.x - left.x), 0};
  // The third point lies one blade length ahead, so a 4 m blade at 0.1 rad puts it about 0.401 m
  // higher.
  forward.z = m_origin.z + std::tan(m_dSlope) * std::hypot(forward.x - m_origin.x, forward.y - m_origin.y);
  C3DCoord normal;
  // Coinciding tips or tips without a position span no plane: a plane with a zero normal would
  // guide nowhere, so the test gets no design.
  if (IsCoordInvalid(left) || IsCoordInvalid(right) || IsCoordInvalid(m_origin) ||
      !ComputePlaneNormal(left, right, forward, &normal)) {
    WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
               "Valve speed test design: the start blade spans no plane, no test design");
    return nullptr;
  }
  std::shared_ptr<CDesignPlaneParameters> plane;
  try {
    plane = std::make_shared<CDesignPlaneParameters>(m_pStart->GetTimeStamp());
  } catch (const std::bad_alloc&) {
    WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
               "Failed to create Valve Speed Test design plane.");
    return nullptr;
  }
  plane->m_nResult = 2;
  plane->m_point = m_origin;
  plane->m_normal = normal;
  return plane;
}
