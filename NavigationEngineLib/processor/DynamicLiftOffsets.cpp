/*
 * Turns the latest machine position into two lift distances and two plan-view markers for the road
 * section under the blade. The engine supplies the section values and the break offsets for the
 * guidance point. ComputeFeatureDistances reduces the breaks to the two distances, and AddMarker
 * places one point for each lift edge along the road's cross direction. Any input found unknown
 * ends in the empty pair, so both records exist on every return.
 */
#include "NavigationEngineLib/processor/DynamicLiftOffsets.h"

#include <cmath>
#include <vector>

#include "NavigationEngineLib/engines/NavigationEngine.h"
#include "NavigationEngineLib/engines/RoadNavigationEngine.h"
#include "NavigationEngineLib/guidance/DynamicLiftOffsets.h"
#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/processor/HorizontalGuidance.h"
#include "NavigationEngineLib/processor/NavigationProcessorServices.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/position/MachinePosition.h"

namespace {

bool Known(double value) { return value != 1e308; }

constexpr int kMarkerKind = 2;
constexpr int kProcessorEntities = 2;

void AddMarker(CPlanViewDesignEntities& markers, int id, double x, double y, double bearing) {
  CPlanViewPolyline& marker = markers.AddPolyline();
  marker.SetAttributes(id, kMarkerKind, 1);
  // The marker's third coordinate carries the road's bearing, for the symbol's direction.
  marker.m_vecPoints.push_back({x, y, bearing});
}

}  // namespace

CDynamicLiftOffsetRecords MakeEmptyDynamicLiftOffsets() {
  return {MakePooled<CDynamicLiftOffsets>(), std::make_shared<CPlanViewDesignEntities>(kProcessorEntities, true)};
}

CDynamicLiftOffsetRecords ComputeDynamicLiftOffsets(CNavigationEngine& engine, CDesignLocationHandle* focusHandle,
                                                    const std::shared_ptr<const CMachinePosition>& latest,
                                                    const CVerticalGuidanceValues& values, double bladeWidth) {
  if (!latest) return MakeEmptyDynamicLiftOffsets();
  const C3DCoord& left = latest->LeftPosition;
  const C3DCoord& right = latest->RightPosition;
  if (!Known(left.x) || !Known(left.y) || !Known(right.x) || !Known(right.y)) return MakeEmptyDynamicLiftOffsets();
  // An absent blade width is replaced by the plan distance between the tips; their heights do not
  // enter.
  const double width = Known(bladeWidth) ? bladeWidth : std::hypot(right.x - left.x, right.y - left.y);
  // The negated form also refuses a NaN width, and it guards the division by width below.
  if (!(width > 1e-9)) return MakeEmptyDynamicLiftOffsets();
  const double focus = values.GetFocusOffset(width);

  CRoadSectionGeometry geometry;
  std::vector<double> breaks;
  engine.GetRoadSectionGeometry(geometry, left, right, focus, breaks, true);
  const double* v = geometry.m_adValues;
  const auto* road = dynamic_cast<const CRoadDesignLocationHandle*>(focusHandle);
  const double bearing = road ? road->m_dAzimuth : 1e308;
  // v[0] and v[1] are the references the breaks are measured from, v[3] and v[4] the marker
  // distances; v[2] is not read.
  if (!Known(bearing) || !Known(v[3]) || !Known(v[4]) || !Known(v[0]) || !Known(v[1]))
    return MakeEmptyDynamicLiftOffsets();

  const CFeatureDistances nearest = ComputeFeatureDistances(breaks, v[0], v[1]);
  CDynamicLiftOffsetRecords records;
  records.m_pOffsets = MakePooled<CDynamicLiftOffsets>(nearest.m_dLeft, nearest.m_dRight);
  // Tips at (0, 0) and (3, 0), width 3 and focus 1 give t = 1/3 and the point (1, 0).
  const double t = focus / width;
  const double gx = left.x + t * (right.x - left.x), gy = left.y + t * (right.y - left.y);
  // Bearings run clockwise from north, so sine gives x and cosine y. A road bearing 0 has its
  // cross direction due east, and a positive distance lies to the right.
  const double across = bearing + kHalfPi;
  records.m_pMarkers = std::make_shared<CPlanViewDesignEntities>(kProcessorEntities, false);
  AddMarker(*records.m_pMarkers, kLeftLiftMarkerID, gx + v[3] * std::sin(across), gy + v[3] * std::cos(across),
            bearing);
  AddMarker(*records.m_pMarkers, kRightLiftMarkerID, gx + v[4] * std::sin(across), gy + v[4] * std::cos(across),
            bearing);
  return records;
}
