/*
 * Computes the plane that guides the blade, as a point and a normal in the record, together with a
 * result code. Compute picks the source by guidance method: the design engine, fixed bench values
 * or a profile segment. Two methods start from the engine's plane and then replace it, one with a
 * sensor reading and one with a target cross slope. Missing inputs are marked kNoValue and mostly
 * end in result 0, sometimes after the record has been partly written, so the result has to be
 * checked before the plane is used.
 */
#include "NavigationEngineLib/processor/DesignPlane.h"

#include <cmath>

#include "NavigationEngineLib/engines/NavigationEngine.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/ProfileLocationHandle.h"
#include "NavigationEngineLib/paging/ReferenceSurfaceList.h"
#include "SharedLib/numeric/Geometry.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/trace/Trace.h"

namespace {

// Compared with m_nDesignType; the next four are values of m_nWorkingSurface, and
// kGuidanceSource3D is a value of m_anSource.
constexpr int kRoadDesign = 1;
constexpr int kLayeredLift = 1;
constexpr int kPerpendicularOffset = 2;
constexpr int kReferenceSurface = 0;
constexpr int kVerticalOffset = 4;
constexpr int kGuidanceSource3D = 2;

// One missing component makes the whole point unknown.
bool Known(const C3DCoord& point) { return point.x != kNoValue && point.y != kNoValue && point.z != kNoValue; }
bool Known(double value) { return value != kNoValue; }
bool Usable(int result) { return result == 1 || result == 2 || result == 4; }

// Reversed: the two directions differ by more than a quarter turn.
bool IsReversed(double heading, double reference) {
  // fmod keeps the sign of the difference, so negative values are moved into one full turn:
  // heading 0.1 against reference 6.2 gives -6.1, then about 0.18, which is not reversed.
  double d = std::fmod(heading - reference, 2 * M_PI);
  if (d < 0) d += 2 * M_PI;
  return d > M_PI / 2 && d < 3 * M_PI / 2;
}

C3DCoord Plan(const C3DCoord& point, double dx, double dy) { return {point.x + dx, point.y + dy, point.z}; }

// The point at the plane's elevation under it.
C3DCoord OnPlane(const C3DCoord& point, const C3DCoord& planePoint, const C3DCoord& normal) {
  // The elevation can come back as kNoValue, so callers test z before building a normal from the
  // point.
  return {point.x, point.y, GetPlaneElevation(point.x, point.y, planePoint, normal)};
}

// Moves the plane's point along its normal, made unit and upward, by the lift.
void ApplyPerpendicularLift(C3DCoord& point, C3DCoord normal, double lift) {
  // A normal of almost no length is left unscaled to avoid dividing by zero. Otherwise (0, 0, -2)
  // with lift 0.5 becomes (0, 0, 1) and raises the point by 0.5.
  if (Length(normal) >= 1e-9) normal = normal * (1 / Length(normal));
  if (normal.z < 0) normal = normal * -1.0;
  point = point + normal * lift;
}

}  // namespace

// Angles run from +y towards +x, so 0 gives (0, 1) and a quarter turn gives (1, 0). The direction
// stays (0, 0) when no orientation is known. The distance is written in one branch only, so the
// caller must set a default first.
void GetLookAheadDirection(const CMachinePosition& position, bool has3DSensors, double minLookAheadSpeed,
                           double& directionX, double& directionY, double& distance) {
  directionX = directionY = 0;
  if (position.VelocityAzimuth == kNoValue || has3DSensors) {
    if (Known(position.MachOrientation) && Known(position.VelocityHorizontalSize)) {
      directionX = std::sin(position.MachOrientation);
      directionY = std::cos(position.MachOrientation);
      // The minimum speed keeps the distance from shrinking to nothing at standstill: with a
      // minimum of 1, speed 3 gives 0.6 and speed 0.5 gives 0.2.
      distance = 0.2 * std::max(position.VelocityHorizontalSize, minLookAheadSpeed);
    } else if (Known(position.BladeOrientation)) {
      directionX = std::sin(position.BladeOrientation);
      directionY = std::cos(position.BladeOrientation);
      // The blade's orientation says nothing about reversing, so a known velocity more than a
      // quarter turn away flips the direction. This can only happen with has3DSensors set, since
      // otherwise the azimuth is unknown in this branch.
      if (Known(position.VelocityAzimuth) && IsReversed(position.VelocityAzimuth, position.BladeOrientation)) {
        directionX = -directionX;
        directionY = -directionY;
      }
    }
  } else if (Known(position.MachOrientation)) {
    directionX = std::sin(position.MachOrientation);
    directionY = std::cos(position.MachOrientation);
  }
}

// The order of the points does not matter, because a downward normal is flipped: (0,0,0), (0,1,0),
// (1,0,0) gives (0, 0, -1), then (0, 0, 1). Points on one line and vertical planes fail, and
// `normal` then keeps its old value.
bool UpwardPlaneNormal(const C3DCoord& p, const C3DCoord& q, const C3DCoord& r, C3DCoord& normal) {
  C3DCoord n = Cross(q - p, r - p);
  if (!n.Normalise() || std::fabs(n.z) < 1e-9) return false;
  if (n.z < 0) n = n * -1.0;
  normal = n;
  return true;
}

int CDesignPlaneCalculator::Compute(const CDesignPlaneInputs& inputs, const CMachinePosition& position,
                                    CDesignPlaneParameters& record) {
  // Returns before m_pValues is read and writes no plane.
  if (inputs.m_nControlsMode == 4) return record.m_nResult = 4;
  const CVerticalGuidanceValues& values = *inputs.m_pValues;
  int result = 0;
  const int method = values.m_nMethod;
  if (inputs.m_nControlsMode == 2 && !values.UsesLiftGuidance()) {
    // The valve speed test guides against its own plane.
    if (inputs.m_pValveTestPlane && inputs.m_pValveTestPlane->IsUsable()) {
      record.m_point = inputs.m_pValveTestPlane->m_point;
      record.m_normal = inputs.m_pValveTestPlane->m_normal;
      result = 2;
    }
    return record.m_nResult = result;
  }
  // Every engine method needs m_pEngine; without it the result stays 0.
  if (method >= 0 && method <= 4) {
    if (inputs.m_pEngine) result = ComputeEnginePlane(inputs, position, record);
  } else if (method == 5) {
    if (inputs.m_pEngine) result = AugmentWithSensor(inputs, position, record);
  } else if (method == 6) {
    if (inputs.m_pEngine) {
      result = ComputeEnginePlane(inputs, position, record);
      // Only result 1 is turned to the cross slope; any other code is passed on with what
      // ComputeEnginePlane left in the record.
      if (result == 1) result = TurnToCrossSlope(inputs, position, record);
    }
  } else if (method >= 7 && method <= 11) {
    // These methods report 4 without writing a point or normal.
    result = 4;
  } else if (method >= 12 && method <= 14) {
    result = ComputeFixedPlane(inputs, method, record);
  } else if (method == 15) {
    if (inputs.m_pEngine) result = ComputeProfilePlane(inputs, position, record);
  } else if (method == 16) {
    // Method 16 shares the dual slope calculation of method 14.
    result = ComputeFixedPlane(inputs, 14, record);
  }
  // A method outside 0 to 16 ends here with 0.
  return record.m_nResult = result;
}

// Adds up the vertical shift of the design: a 3D offset of 0.10 and a vertical lift of 0.25 give
// 0.35. On false, `offset` already holds the 3D offset alone and must not be used.
bool CDesignPlaneCalculator::GetVerticalOffset(const CDesignPlaneInputs& inputs, double& offset) {
  const CVerticalGuidanceValues& values = *inputs.m_pValues;
  offset = values.m_d3DVerticalOffset;
  if (values.m_nWorkingSurface == kVerticalOffset) offset += values.m_dVerticalLift;
  if (values.m_nWorkingSurface == kReferenceSurface && inputs.m_pReferenceSurfaces) {
    const CReferenceSurfaceEntry* entry = inputs.m_pReferenceSurfaces->FindEntry(values.m_nReferenceSurfaceIndex);
    if (!entry) {
      // The flag keeps a lasting bad index from writing a trace on each computation.
      if (!m_bBadSurfaceIndexLogged)
        WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                   "Reference surface %d is not in the list of %d surfaces: no design plane",
                   values.m_nReferenceSurfaceIndex, int(inputs.m_pReferenceSurfaces->GetEntryCount()));
      m_bBadSurfaceIndexLogged = true;
      return false;
    }
    offset += entry->m_dOffset;
  }
  return true;
}

// Samples the design at two points on the blade and two ahead of them, then shifts the resulting
// plane by the offsets. With over-cut protection it also tilts the plane to stay above the design
// ahead of both tips. Each query point uses its own entry in `handles`. The blade width and
// guidance point are kept as members.
int CDesignPlaneCalculator::ComputeEnginePlane(const CDesignPlaneInputs& inputs, const CMachinePosition& position,
                                               CDesignPlaneParameters& record) {
  const CVerticalGuidanceValues& values = *inputs.m_pValues;
  CNavigationEngine& engine = *inputs.m_pEngine;
  const std::shared_ptr<CDesignLocationHandle>* handles = inputs.m_apHandles;
  const C3DCoord& left = position.LeftPosition;
  const C3DCoord& right = position.RightPosition;
  if (!Known(left) || !Known(right)) return 0;
  m_dBladeWidth = inputs.m_dBladeWidth;
  const double planWidth = std::hypot(right.x - left.x, right.y - left.y);
  // An unknown or zero width falls back to the distance between the tips in plan, and a blade with
  // no length there either gives no plane.
  if (!Known(m_dBladeWidth) || m_dBladeWidth < 1e-9) m_dBladeWidth = planWidth;
  if (m_dBladeWidth < 1e-9) return 0;

  // The default distance stands unless GetLookAheadDirection derives one from the speed.
  double lx = 0, ly = 0, distance = inputs.m_dDefLookAheadDist;
  GetLookAheadDirection(position, inputs.m_bHas3DSensors, inputs.m_dMinLookAheadSpeed, lx, ly, distance);
  lx *= distance;
  ly *= distance;
  // Plan movement per unit of blade width. On a tilted blade it is shorter than 1: width 4 with
  // tips 3.9 apart in plan gives 0.975, so insets measured along the blade land correctly in plan.
  const double ux = (right.x - left.x) / m_dBladeWidth;
  const double uy = (right.y - left.y) / m_dBladeWidth;

  double e = values.m_adInsets[0];
  double f = values.m_adInsets[1];
  if (!Known(e)) return 0;
  if (!Known(f)) {
    // One guidance point: two samples LookAheadOffset either side of it, kept on the blade.
    f = m_dBladeWidth - e - inputs.m_dLookAheadOffset;
    e -= inputs.m_dLookAheadOffset;
    // Past a tip, the pair slides along rather than narrowing: inset 0.2 gives e = -0.3 and f =
    // 3.3, then e = 0 and f = 3.0, still 1 apart.
    if (e < 0) {
      f += e;
      e = 0;
    }
    if (f < 0) {
      e += f;
      f = 0;
    }
  }
  const C3DCoord g1{left.x + e * ux, left.y + e * uy, left.z};
  const C3DCoord g2{right.x - f * ux, right.y - f * uy, right.z};
  m_guidancePoint = {g1.x, g1.y, 0};
  const C3DCoord h1 = Plan(g1, lx, ly);
  const C3DCoord h2 = Plan(g2, lx, ly);

  C3DCoord normal{0, 0, 0};
  C3DCoord reference{0, 0, 0};
  int result = engine.GetDesignPlaneNormal(g1, handles[1].get(), &g2, handles[3], h1, handles[4].get(), h2,
                                           handles[5].get(), normal, reference);
  if (!Usable(result)) return result;
  if (normal.z < 0) normal = normal * -1.0;
  if (std::fabs(normal.z) < 1e-9) return 0;
  record.m_point = reference;
  record.m_normal = normal;
  // Stored before any offset is added, so these fields describe the bare design. With a layered
  // lift they keep what they held.
  if (values.m_nWorkingSurface != kLayeredLift) {
    record.m_designPoint = reference;
    record.m_designNormal = normal;
  }
  double offset = 0;
  if (!GetVerticalOffset(inputs, offset)) return 0;
  record.m_point.z += offset;

  const bool perpendicular = values.m_nWorkingSurface == kPerpendicularOffset;
  const double lift = values.m_dPerpendicularLift;
  if (!values.IsOverCutProtectionActive()) {
    if (perpendicular) ApplyPerpendicularLift(record.m_point, record.m_normal, lift);
    return result;
  }

  C3DCoord a = Plan(left, lx, ly);
  C3DCoord b = Plan(right, lx, ly);
  // The design heights ahead of the tips get the same offset as the main plane, so the two can be
  // compared directly.
  if (!perpendicular || lift == 0) {
    const double za = engine.GetDesignElevation(a, handles[6].get());
    const double zb = engine.GetDesignElevation(b, handles[7].get());
    a.z = Known(za) ? za + offset : kNoValue;
    b.z = Known(zb) ? zb + offset : kNoValue;
  } else {
    // The perpendicular offset: the design beside each tip as a side plane of its own, lifted
    // as the main plane is.
    C3DCoord sideNormal[2], sidePoint[2];
    int sideResult[2] = {0, 0};
    if (inputs.m_nDesignType == kRoadDesign) {
      const double heading = Known(position.VelocityAzimuth) ? position.VelocityAzimuth : position.BladeOrientation;
      for (int side = 0; side < 2; ++side) {
        C3DCoord p = side == 0 ? a : b;
        C3DCoord ahead, beside;
        CDesignLocationHandle* handle = handles[side == 0 ? 10 : 12].get();
        sideResult[side] = engine.GetDesignPointsAround(p, handle, heading, ahead, beside,
                                                        inputs.m_dLookAheadOffsetBladeTipOffset, side == 0);
        // The side plane runs through the design under the tip's look-ahead point, not the blade.
        if (Usable(sideResult[side])) p.z = engine.GetDesignElevation(p, handle);
        if (Usable(sideResult[side]) && (!Known(p.z) || !UpwardPlaneNormal(p, ahead, beside, sideNormal[side])))
          sideResult[side] = 0;
        sidePoint[side] = p;
      }
    } else {
      // Each side plane takes one look-ahead point outside the tip, by `to`, and one inside it, by
      // `ti`; the signs are therefore mirrored for the right tip.
      const double to = inputs.m_dLookAheadOffsetBladeTipOffset;
      const double ti = inputs.m_dLookAheadOffsetBladeTipInset;
      sideResult[0] = engine.GetDesignPlaneNormal(left, handles[8].get(), nullptr, nullptr, Plan(a, -to * ux, -to * uy),
                                                  handles[10].get(), Plan(a, ti * ux, ti * uy), handles[11].get(),
                                                  sideNormal[0], sidePoint[0]);
      sideResult[1] = engine.GetDesignPlaneNormal(
          right, handles[9].get(), nullptr, nullptr, Plan(b, -ti * ux, -ti * uy), handles[12].get(),
          Plan(b, to * ux, to * uy), handles[13].get(), sideNormal[1], sidePoint[1]);
    }
    ApplyPerpendicularLift(record.m_point, record.m_normal, lift);
    if (!Usable(sideResult[0]) || !Usable(sideResult[1])) return 0;
    for (int side = 0; side < 2; ++side) {
      sidePoint[side].z += offset;
      ApplyPerpendicularLift(sidePoint[side], sideNormal[side], lift);
    }
    // Lifting along a sloping normal also moves the point sideways, so the height is read again at
    // the tip's own position. With normal (0, -0.6, 0.8), a lift of 0.4 raises the plane there by
    // 0.5.
    a = OnPlane(a, sidePoint[0], sideNormal[0]);
    b = OnPlane(b, sidePoint[1], sideNormal[1]);
  }

  // Over-cut adjustment: the plane is not to dig below the design ahead of either tip.
  record.m_dLeftClearance = 0;
  record.m_dRightClearance = 0;
  const double pa = GetPlaneElevation(a.x, a.y, record.m_point, record.m_normal);
  const double pb = GetPlaneElevation(b.x, b.y, record.m_point, record.m_normal);
  // Without all four heights no adjustment is possible; the unadjusted plane stands with zero
  // clearances.
  if (!Known(a.z) || !Known(b.z) || !Known(pa) || !Known(pb)) return result;
  // Each tip takes the higher of plane and design. With the plane at 10, a design at 9.8 gives
  // height 10 and clearance 0, and a design at 10.3 gives height 10.3 and clearance 0.3.
  const bool leftBelow = a.z < pa;
  const bool rightBelow = b.z < pb;
  if (leftBelow)
    a.z = pa;
  else
    record.m_dLeftClearance = a.z - pa;
  if (rightBelow)
    b.z = pb;
  else
    record.m_dRightClearance = b.z - pb;
  // Both heights already lie on the main plane, so nothing needs tilting.
  if (leftBelow && rightBelow) return result;
  const double pTip = GetPlaneElevation(left.x, left.y, record.m_point, record.m_normal);
  if (!Known(pTip)) return 0;
  // A third point one more look-ahead step on, rising as the main plane does between the left tip
  // and `a`. This keeps the slope along the direction of travel, so only the tilt across it
  // changes. With no look-ahead direction, c falls on `a` and the result is 0.
  const C3DCoord c{a.x + lx, a.y + ly, a.z + (pa - pTip)};
  C3DCoord adjusted;
  if (!UpwardPlaneNormal(a, b, c, adjusted)) return 0;
  record.m_point = a;
  record.m_normal = adjusted;
  return result;
}

// Builds a plane that follows the 3D plane along the path of one tip and the sensor reading on the
// other side.
int CDesignPlaneCalculator::AugmentWithSensor(const CDesignPlaneInputs& inputs, const CMachinePosition& position,
                                              CDesignPlaneParameters& record) {
  const CVerticalGuidanceValues& values = *inputs.m_pValues;
  if (!position.m_bLiftValuesPresent || !inputs.m_bSupportsSensorAugmentation) return 0;
  const bool left3D = values.m_anSource[0] == kGuidanceSource3D;
  // The sensor read is the one opposite the 3D side.
  const double reading = left3D ? position.m_dRightLiftValue : position.m_dLeftLiftValue;
  if (!Known(reading)) return 0;
  if (inputs.m_nControlsMode == 2) {
    // During the valve speed test the 3D side follows the test plane, not the design.
    if (!inputs.m_pValveTestPlane || !inputs.m_pValveTestPlane->IsUsable()) return 0;
    record.m_point = inputs.m_pValveTestPlane->m_point;
    record.m_normal = inputs.m_pValveTestPlane->m_normal;
  } else {
    const int result = ComputeEnginePlane(inputs, position, record);
    if (result != 1) return result;
  }
  // The distance is not used: p and q only have to fix a line in the plane, and their spacing does
  // not change it.
  double dx = 0, dy = 0, distance = 0;
  GetLookAheadDirection(position, inputs.m_bHas3DSensors, inputs.m_dMinLookAheadSpeed, dx, dy, distance);
  const C3DCoord& tip = left3D ? position.LeftPosition : position.RightPosition;
  const C3DCoord p = OnPlane(tip, record.m_point, record.m_normal);
  const C3DCoord q = OnPlane(Plan(tip, dx, dy), record.m_point, record.m_normal);
  C3DCoord across = position.RightPosition - position.LeftPosition;
  if (Length(across) >= 1e-9) across = across * (1 / Length(across));
  // One unit beyond the tip on the sensor side, along the line of the blade, then lowered by the
  // reading: on a level blade at height 10, a reading of 0.15 puts r at 9.85.
  C3DCoord r = left3D ? position.RightPosition + across : position.LeftPosition - across;
  r.z -= reading;
  C3DCoord normal;
  if (!Known(p.z) || !Known(q.z) || !UpwardPlaneNormal(p, q, r, normal)) return 0;
  record.m_point = p;
  record.m_normal = normal;
  return 1;
}

// Keeps the plane's slope along the direction of travel and replaces the slope across it with the
// target.
int CDesignPlaneCalculator::TurnToCrossSlope(const CDesignPlaneInputs& inputs, const CMachinePosition& position,
                                             CDesignPlaneParameters& record) const {
  const CVerticalGuidanceValues& values = *inputs.m_pValues;
  if (!Known(values.m_dTargetCrossSlope)) return 0;
  double dx = 0, dy = 0, distance = 0;
  GetLookAheadDirection(position, inputs.m_bHas3DSensors, inputs.m_dMinLookAheadSpeed, dx, dy, distance);
  const bool left3D = values.m_anSource[0] == kGuidanceSource3D;
  const C3DCoord& tip = left3D ? position.LeftPosition : position.RightPosition;
  const C3DCoord p = OnPlane(tip, record.m_point, record.m_normal);
  const C3DCoord q = OnPlane(Plan(tip, dx, dy), record.m_point, record.m_normal);
  // (dy, -dx) points one unit to the right of travel, so a positive target rises to the right:
  // heading along +y with a target of 0.02 puts c one unit along +x and about 0.02 higher.
  const C3DCoord c = p + C3DCoord{dy, -dx, std::tan(values.m_dTargetCrossSlope)};
  C3DCoord normal;
  if (!Known(p.z) || !Known(q.z) || !UpwardPlaneNormal(p, q, c, normal)) return 0;
  record.m_point = p;
  record.m_normal = normal;
  return 1;
}

// Needs no engine: the plane passes through the bench point moved by the depth, which is added
// with its sign, so bench height 100 and depth -2 give 98. Method 12 is level, 13 slopes along y,
// and 14 slopes along both axes.
int CDesignPlaneCalculator::ComputeFixedPlane(const CDesignPlaneInputs& inputs, int method,
                                              CDesignPlaneParameters& record) const {
  const CVerticalGuidanceValues& values = *inputs.m_pValues;
  if (!Known(values.m_benchPoint)) return 0;
  if (inputs.m_bFullRotationGuidance && method != 12 && !values.m_bHexRotationBenchOffsetSet) return 0;
  if (!Known(values.m_dDepth)) return 0;
  const C3DCoord point{values.m_benchPoint.x, values.m_benchPoint.y, values.m_benchPoint.z + values.m_dDepth};
  C3DCoord normal{0, 0, 1};
  if (method == 13) {
    if (!Known(values.m_dSlope)) return 0;
    // A positive slope rises towards +y.
    normal = {0, -std::sin(values.m_dSlope), std::cos(values.m_dSlope)};
  } else if (method == 14) {
    const double alpha = values.m_adDualSlope[0];
    const double beta = values.m_adDualSlope[1];
    if (!Known(alpha) || !Known(beta)) return 0;
    // The second dual slope angle acts along x and the first along y; the plane runs through the
    // point and one unit step on each axis.
    const C3DCoord a = point + C3DCoord{std::cos(beta), 0, std::sin(beta)};
    const C3DCoord c = point + C3DCoord{0, std::cos(alpha), std::sin(alpha)};
    if (!UpwardPlaneNormal(point, c, a, normal)) return 0;
  }
  record.m_point = point;
  record.m_normal = normal;
  return 2;
}

int CDesignPlaneCalculator::ComputeProfilePlane(const CDesignPlaneInputs& inputs, const CMachinePosition& position,
                                                CDesignPlaneParameters& record) const {
  const C3DCoord& focus = position.GetFocusPoint(position.m_nBladeFocus);
  const double e = inputs.m_pEngine->GetDesignElevation(focus, inputs.m_apHandles[0].get());
  // A null handle or one of another type makes the cast null and gives no plane.
  const auto* handle = dynamic_cast<const CProfileLocationHandle*>(inputs.m_apHandles[0].get());
  if (!handle || !Known(e) || !Known(focus)) return 0;
  if (!Known(handle->m_dX1) || !Known(handle->m_dZ1) || !Known(handle->m_dX2) || !Known(handle->m_dZ2)) return 0;
  const double dx = handle->m_dX2 - handle->m_dX1;
  const double dz = handle->m_dZ2 - handle->m_dZ1;
  // The limit grows with the height difference: for dz of 1000, a dx below 0.000001 counts as
  // vertical, which keeps the division below from blowing up.
  if (std::fabs(dx) < 1e-9 * std::max(1.0, std::fabs(dz))) {
    // A vertical segment: level at its nearer end.
    const double z =
        std::fabs(handle->m_dZ2 - focus.z) <= std::fabs(handle->m_dZ1 - focus.z) ? handle->m_dZ2 : handle->m_dZ1;
    record.m_point = {focus.x, focus.y, z};
    record.m_normal = {0, 0, 1};
    return 2;
  }
  // The order of the segment's ends does not matter: dx 4 with dz 1 and dx -4 with dz -1 both give
  // a gradient of 0.25, laid along +y as in method 13.
  const double g = std::atan(dz / dx);
  record.m_point = {focus.x, focus.y, e};
  record.m_normal = {0, -std::sin(g), std::cos(g)};
  return 2;
}
