/*
 * Picks a reach calculation by vertical method and wraps the result in a record. Methods 0 to 6
 * and 15 pass on the engine's distance to the profile; 13 and 14 start from the bench point moved
 * by the depth and go through ReachToPlane to ComputeReachToSlope, except that 13 without full
 * rotation works along y alone. Null means there is nothing to publish, while a record holding
 * 1e308 means a needed coordinate, orientation or gradient was missing.
 */
#include "NavigationEngineLib/processor/ReachGuidance.h"

#include <cmath>

#include "NavigationEngineLib/engines/NavigationEngine.h"
#include "NavigationEngineLib/guidance/ReachGuidanceParameters.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/numeric/Geometry.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/trace/Trace.h"

namespace {

bool Known(double value) { return value != 1e308; }
bool Known(const C3DCoord& p) { return Known(p.x) && Known(p.y) && Known(p.z); }

template <typename... T>
void Log(LONG level, const char* format, T... arguments) {
  WriteTrace(TraceHandle{GetDefaultTraceCategory(), level}, format, arguments...);
}

// The reach to the plane through p0 spanned towards c and a, for the focus point.
double ReachToPlane(const C3DCoord& p0, const C3DCoord& c, const C3DCoord& a, const C3DCoord& focus, double s) {
  C3DCoord normal;
  if (!ComputePlaneNormal(p0, c, a, &normal)) return 1e308;
  return ComputeReachToSlope(normal, focus - p0, s);
}

}  // namespace

double ComputeReachToSlope(const C3DCoord& n, const C3DCoord& q, double s) {
  // The plane's height under the point, relative to the reference point. Flipping n changes
  // nothing here because the signs cancel; only the branch for a point straight above the
  // reference depends on the sign of n.z.
  const double e = std::fabs(n.z) < 1e-9 ? 1e308 : -(n.x * q.x + n.y * q.y) / n.z;
  const double cut = Known(e) ? q.z - e : 1e308;
  Log(eTraceInfo, "cut = %lf", cut);
  if (!Known(cut)) return 1e308;
  const double horizontal = std::hypot(q.x, q.y);
  double g = 1e308;
  if (horizontal != 0) {
    // The angle between (q.x, q.y, cut) and its plan projection, signed by the cut.
    g = std::tan(std::atan2(std::fabs(cut), horizontal) * (cut < 0 ? -1 : 1));
  } else if (std::hypot(n.x, n.y) != 0) {
    g = std::tan(std::atan2(n.z, std::hypot(n.x, n.y)));
  }
  // No gradient towards the point (a level plane with the point right above its reference) has
  // no reach; dividing by the no-value marker would report one of 0.
  if (!Known(g) || std::fabs(g) < 1e-9) return 1e308;
  // With q = (3, 4, 2) over a level plane the cut is 2, g is 2 / 5 = 0.4 and the reach 5. A cut of
  // -2 also gives 5, since g takes the sign of the cut.
  double reach = cut / g;
  Log(eTraceInfo, "R2S: %lf, R2S-sin: %lf", reach, reach * std::sin(s));
  reach *= std::cos(s);
  Log(eTraceInfo, "R2S-cos: %lf", reach);
  return reach;
}

std::shared_ptr<CReachGuidanceParameters> ComputeReachGuidance(const CReachGuidanceInputs& inputs,
                                                               const CMachinePosition& position) {
  if (inputs.m_pValues == nullptr) return nullptr;
  const CVerticalGuidanceValues& values = *inputs.m_pValues;
  const C3DCoord& focus = position.GetFocusPoint(position.m_nBladeFocus);
  const int method = values.m_nMethod;
  if ((method >= 0 && method <= 6) || method == 15) {
    if (!inputs.m_pEngine || !inputs.m_pEngine->IsLoaded() || !inputs.m_pEngine->IsProfileDesign()) return nullptr;
    return MakePooled<CReachGuidanceParameters>(inputs.m_pEngine->GetDistanceToProfile(focus));
  }
  if (method != 13 && method != 14) return nullptr;
  const C3DCoord& bench = values.m_benchPoint;
  const C3DCoord p0{bench.x, bench.y, bench.z + values.m_dDepth};
  const double s = position.MachOrientation;
  if (method == 13) {
    const double theta = values.m_dSlope;
    // The slope is a divisor below, so one under 1e-9 rad yields no record at all.
    if (!Known(bench) || !Known(theta) || std::fabs(theta) < 1e-9) return nullptr;
    double reach = 1e308;
    if (inputs.m_bFullRotationGuidance && values.m_bHexRotationBenchOffsetSet) {
      if (Known(focus) && Known(s))
        reach = ReachToPlane(p0, p0 + C3DCoord{0, std::cos(theta), std::sin(theta)}, p0 + C3DCoord{1, 0, 0}, focus, s);
    } else if (Known(focus)) {
      // Only y and z count here: the height above the slope line at the focus point's y, divided
      // by the gradient.
      const double t = std::tan(theta);
      reach = ((focus.z - p0.z) - (focus.y - p0.y) * t) / t;
    }
    return MakePooled<CReachGuidanceParameters>(reach);
  }
  if (!inputs.m_bFullRotationGuidance || !values.m_b2DBenched) return nullptr;
  const double alpha = values.m_adDualSlope[0], beta = values.m_adDualSlope[1];
  if (!Known(alpha) || !Known(beta)) {
    Log(eTraceError, "Current Dual Slope is NULL - slope-1: %lf, slope-2: %lf", alpha, beta);
    return nullptr;
  }
  double reach = 1e308;
  // The two spanning points are one unit from p0, climbing at alpha towards +y and at beta towards
  // +x.
  if (Known(bench) && Known(focus) && Known(s))
    reach = ReachToPlane(p0, p0 + C3DCoord{0, std::cos(alpha), std::sin(alpha)},
                         p0 + C3DCoord{std::cos(beta), 0, std::sin(beta)}, focus, s);
  return MakePooled<CReachGuidanceParameters>(reach);
}
