/*
 * Works out, for one machine position at a time, how far the blade is from the line it is guided
 * along. Compute picks the source of the offset (valve speed test design, the engine's own line or
 * the active line), grades it against the sideshift limits and returns it in a record. GuideToLine
 * also fills the distances from the blade tips to the features around them. The calculator keeps
 * state between positions: the on-line flag, the search statistics, and the station that
 * ComputeStationingAndOffset requests and a later GuideToLine delivers.
 */
#include "NavigationEngineLib/processor/HorizontalGuidance.h"

#include <algorithm>
#include <cmath>

#include "NavigationEngineLib/engines/NavigationEngine.h"
#include "NavigationEngineLib/guidance/HorizontalGuidanceParameters.h"
#include "NavigationEngineLib/guidance/SectionCutLine.h"
#include "NavigationEngineLib/guidance/StationingAndOffset.h"
#include "NavigationEngineLib/linework/NamedAlignmentCollection.h"
#include "NavigationEngineLib/processor/ValveSpeedTestDesign.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/units/Utilities.h"

namespace {

constexpr int kRoadDesign = 1;
// Between these two angles the on-line flag keeps its last value, so a heading that hovers around
// 45 degrees does not make it flicker.
constexpr double kOnLineBelow = 40 * kPi / 180;
constexpr double kOffLineAbove = 50 * kPi / 180;
// The line across the blade that named alignments are cut with: 200 m centred on the guidance
// point.
constexpr double kFeatureHalfLength = 100;

bool Known(double value) { return value != 1e308; }

template <typename... T>
void Log(LONG level, const char* format, T... arguments) {
  WriteTrace(TraceHandle{GetDefaultTraceCategory(), level}, format, arguments...);
}

// One sensor in use with a status above 2 fails the whole position; sensors not in use are passed
// over.
bool AreSensorsInUseHealthy(const CMachinePositionStatus& status) {
  for (int i = 0; i < ePosSensorCount; ++i)
    if (status.IsSensorInUse(i) && status.GetSensorStatus(i) > 2) return false;
  return true;
}

// The lightbar's side of an offset: 2 for zero or right of the line (steer left), 3 for left.
int OfflineSideOf(double offset) { return offset == 1e308 || offset >= 0 ? 2 : 3; }

// The guidance point on the blade: the focus offset from the left tip, along the blade.
struct CBladeFrame {
  double m_dWidth = 1e308;
  double m_dFocusOffset = 1e308;
  C3DCoord m_guidancePoint{1e308, 1e308, 1e308};
};

// The frame can come back partly filled: the width may be set while the focus offset is still
// 1e308. Callers must therefore test the focus offset before using the rest.
CBladeFrame GetBladeFrame(const CHorizontalGuidanceInputs& inputs, const CMachinePosition& position) {
  CBladeFrame frame;
  const C3DCoord& left = position.LeftPosition;
  const C3DCoord& right = position.RightPosition;
  if (!Known(left.x) || !Known(left.y) || !Known(right.x) || !Known(right.y)) return frame;
  frame.m_dWidth = Known(inputs.m_dBladeWidth) ? inputs.m_dBladeWidth : std::hypot(right.x - left.x, right.y - left.y);
  if (!(frame.m_dWidth > 1e-9) || inputs.m_pValues == nullptr) return frame;
  frame.m_dFocusOffset = inputs.m_pValues->GetFocusOffset(frame.m_dWidth);
  // The offset is applied as a fraction of the width, so a set width that differs from the
  // measured tip distance scales it: focus 1 on a width of 4 gives 0.25, which is 1.05 m along
  // tips 4.2 m apart.
  const double t = frame.m_dFocusOffset / frame.m_dWidth;
  frame.m_guidancePoint = {left.x + (right.x - left.x) * t, left.y + (right.y - left.y) * t,
                           left.z + (right.z - left.z) * t};
  return frame;
}

// The crossings of the not hidden named alignments with the line across the blade through the
// point, as offsets from it. The collection keeps no extent of its own up to date, so the point
// is tested against the union of its alignments' extents.
void AddNamedAlignmentOffsets(const C3DCoord& point, double direction, std::vector<double>& offsets) {
  // Held to the end of the function, so the extent test and the cutting pass work on the same
  // alignments.
  CNamedAlignmentCollectionReadLock lock(GetNamedAlignmentCollection());
  CWorldRect extent;
  for (const std::shared_ptr<CNamedAlignmentEntities>& set : *lock) {
    if (!set || set->IsHidden() || !set->GetStore() || set->GetStore()->GetExtents().empty) continue;
    ExtendExtentByExtent(&extent, set->GetIntegerSpace().IntegerRectToWorld(set->GetStore()->GetExtents()));
  }
  if (!extent.Contains(point.x, point.y)) return;
  for (const std::shared_ptr<CNamedAlignmentEntities>& set : *lock) {
    if (!set || set->IsHidden() || !set->GetStore()) continue;
    const CIntegerSpace& space = set->GetIntegerSpace();
    // The union extent can contain the point while this alignment's integer space does not, so
    // each space is tested before the point is converted into it.
    if (!space.ContainsWorldPoint(point.x, point.y)) continue;
    const CIntegerPoint centre = space.WorldToInteger(point.x, point.y);
    CSectionCutLine cut(centre.x, centre.y, direction, kFeatureHalfLength, 1);
    set->CollectSegments(cut);
    // Crossings come as a fraction of the cut line and are shifted to count from its centre: 0.5
    // becomes 0 and 0.6 becomes 2 * 100 * 0.6 - 100 = 20 m.
    for (const CSectionCutLine::CIntersection& crossing : cut.GetIntersections())
      offsets.push_back(2 * kFeatureHalfLength * crossing.m_dT - kFeatureHalfLength);
  }
}

}  // namespace

CFeatureDistances ComputeFeatureDistances(const std::vector<double>& offsets, double leftTip, double rightTip) {
  CFeatureDistances d;
  if (offsets.empty()) return d;
  double nearestLeft = 1e308, nearestRight = 1e308;
  for (double offset : offsets) {
    // An offset of exactly zero counts as right, so one feature is never the nearest on both
    // sides.
    if (offset < 0 && (nearestLeft == 1e308 || -offset < -nearestLeft)) nearestLeft = offset;
    if (offset >= 0 && (nearestRight == 1e308 || offset < nearestRight)) nearestRight = offset;
  }
  if (Known(nearestLeft)) d.m_dLeft = nearestLeft - leftTip;
  if (Known(nearestRight)) d.m_dRight = nearestRight - rightTip;
  // The outer distances use all offsets whatever their sign, so they are filled even when one side
  // has no nearest feature.
  d.m_dLeftOuter = *std::min_element(offsets.begin(), offsets.end()) - leftTip;
  d.m_dRightOuter = *std::max_element(offsets.begin(), offsets.end()) - rightTip;
  return d;
}

// Travelling along the line in either direction counts as on line. An unknown angle leaves the
// flag as it was.
bool ApplyHeadingHysteresis(bool onLine, double lineAzimuth, double heading) {
  if (!Known(lineAzimuth) || !Known(heading)) return onLine;
  double d = NormaliseAngle(heading - lineAzimuth);
  // Folds the difference to at most a quarter turn: heading 350 against a line at 10 degrees gives
  // 340, then 160, then 20, which is on line.
  if (d >= kPi) d -= kPi;
  if (d > kHalfPi) d = kPi - d;
  if (d < kOnLineBelow) return true;
  if (d > kOffLineAbove) return false;
  return onLine;
}

// The checks run in order of precedence: a missing or unknown offset first, then the blade's turn,
// which outranks an offset beyond the limit. Blade 350 and travel 10 degrees differ by 340,
// wrapped to -20, so the turn is 20.
DWORD ComputeSideshiftStatus(bool valid, double offset, double sideshiftLimit, double circleLimit,
                             double bladeOrientation, double velocityAzimuth) {
  if (!valid) return eSideshiftNoOffset;
  if (!Known(offset)) return eSideshiftOffsetUnknown;
  const DWORD status = std::fabs(offset) > sideshiftLimit ? eSideshiftBeyondLimit : eSideshiftNormal;
  // Without both angles the turn cannot be judged, and the distance check alone decides.
  if (!Known(bladeOrientation) || !Known(velocityAzimuth)) return status;
  // The turn of the blade against the travel, normalised first: the magnitude of a raw difference
  // near a full turn would normalise to a negative angle and pass every limit.
  const double turn = std::fabs(WrapAngle(bladeOrientation - velocityAzimuth, -kPi));
  // Tested before the circle limit, so a turn beyond 90 degrees gets this state however large that
  // limit is.
  if (turn > kHalfPi) return eSideshiftBladeTurned;
  if (turn > circleLimit) return eSideshiftCircleRotatedTooFar;
  return status;
}

// ---- the calculator

std::shared_ptr<CHorizontalGuidanceParameters> CHorizontalGuidanceCalculator::Compute(
    const CHorizontalGuidanceInputs& inputs, const std::shared_ptr<const CMachinePosition>& position,
    bool guidanceActive) {
  if (!position) return nullptr;
  const std::shared_ptr<const CMachinePositionStatus>& status = position->GetStatus();
  // A position without a status is accepted; only a status that reports a bad sensor in use stops
  // the computation.
  if (status && !AreSensorsInUseHealthy(*status)) return nullptr;
  std::shared_ptr<CHorizontalGuidanceParameters> record =
      MakePooled<CHorizontalGuidanceParameters>(position->GetTimeStamp(), 1e308, eSideshiftNormal);
  if (!record) return nullptr;
  record->m_pPosition = position;
  // Starts from the flag of earlier positions, so a record that finds no line still shows the last
  // known state.
  record->m_bOnLine = m_bOnLine;

  // The test design takes precedence over the line, even while guidance is active.
  if (inputs.m_nControlsMode == 2 && inputs.m_pValveTestDesign) {
    record->m_bValid = true;
    record->m_dHorizontalOffset = inputs.m_pValveTestDesign->GetHorizontalCorrection(*position);
  } else if (guidanceActive) {
    GuideToLine(inputs, *position, *record);
  }

  // Logs only when availability changes, not for each position. A record that is not valid leaves
  // the logged state alone.
  if (record->m_bValid) {
    const bool known = Known(record->m_dHorizontalOffset);
    if (known && !m_bHorizontalGuidanceLogged) {
      Log(eTraceInfo, "Horizontal guidance available");
      m_bHorizontalGuidanceLogged = true;
    } else if (!known && m_bHorizontalGuidanceLogged) {
      Log(eTraceInfo, "No horizontal guidance");
      m_bHorizontalGuidanceLogged = false;
    }
  }
  if (!guidanceActive && !inputs.m_pValveTestDesign) return nullptr;
  // Both limits must be known for grading; otherwise the state stays normal, as the record was
  // created.
  if (Known(inputs.m_dMaximumSideshiftDistance) && Known(inputs.m_dMaximumCircleRotationAngle))
    record->m_dwState = ComputeSideshiftStatus(record->m_bValid, record->m_dHorizontalOffset,
                                               inputs.m_dMaximumSideshiftDistance, inputs.m_dMaximumCircleRotationAngle,
                                               position->BladeOrientation, position->VelocityAzimuth);
  // Read last, because GuideToLine may have turned the sign of the offset.
  record->m_nOfflineSide = OfflineSideOf(record->m_dHorizontalOffset);
  return record;
}

// The engine's own line is preferred to the active line. With neither, only the feature distances
// are filled and the record stays not valid.
void CHorizontalGuidanceCalculator::GuideToLine(const CHorizontalGuidanceInputs& inputs,
                                                const CMachinePosition& position,
                                                CHorizontalGuidanceParameters& record) {
  // The direction of travel is preferred; when it is unknown, for example without a velocity, the
  // blade's orientation stands in.
  const double heading = Known(position.VelocityAzimuth) ? position.VelocityAzimuth : position.BladeOrientation;
  const double across = Known(heading) ? heading + kHalfPi : 1e308;
  const double blade = position.BladeOrientation;
  // The line's direction against the blade's: which side the line lies on, and whether the
  // machine travels against it (then the offset turns with the machine).
  auto orient = [&](double azimuth) {
    record.m_bLeftOfLine = IsHeadingReversed(azimuth + kHalfPi, blade);
    record.m_bReversed = IsHeadingReversed(azimuth, blade);
    if (record.m_bReversed) record.m_dHorizontalOffset = -record.m_dHorizontalOffset;
  };
  auto takeDistances = [&record](const CFeatureDistances& d) {
    record.m_dLeftCorrection = d.m_dLeft;
    record.m_dRightCorrection = d.m_dRight;
    record.m_dLeftMostCorrection = d.m_dLeftOuter;
    record.m_dRightMostCorrection = d.m_dRightOuter;
  };

  if (inputs.m_pEngine && inputs.m_pEngine->HasHorizontalGuidanceLine()) {
    CBladePointSet set;
    set.m_nFocus = position.m_nBladeFocus;
    set.m_pPoints[0] = &position.LeftPosition;
    set.m_pPoints[1] = &position.CentrePosition;
    set.m_pPoints[2] = &position.RightPosition;
    // Handles 1 to 3 go with the left tip, centre and right tip; handle 0 is the one used for
    // stationing.
    for (int i = 0; i < 3; ++i) set.m_pHandles[i] = inputs.m_apHandles ? inputs.m_apHandles[i + 1].get() : nullptr;
    double azimuth = 1e308;
    const double offset = inputs.m_pEngine->GetHorizontalOffset(set, azimuth);
    // The set offset is subtracted before the sign is turned. An offset of 1.5 less 0.5 gives 1.0,
    // and -1.0 when reversed; turning first would give -2.0.
    record.m_dHorizontalOffset = Known(offset) ? offset - inputs.m_dHorizontalOffset : 1e308;
    if (Known(record.m_dHorizontalOffset)) orient(azimuth);
    takeDistances(GetFeatureDistances(inputs, position, across));
    m_bOnLine = ApplyHeadingHysteresis(m_bOnLine, azimuth, heading);
    record.m_bOnLine = m_bOnLine;
    // Valid even when the offset is unknown: this lets Compute log the loss of guidance and grade
    // the offset as unknown rather than missing.
    record.m_bValid = true;
    return;
  }

  const CGuidedLine& line = inputs.m_activeLine;
  if (!line.IsUsable()) {
    takeDistances(GetFeatureDistances(inputs, position, across));
    return;
  }
  // Taken before the clock starts, so the search time covers the line search and not the feature
  // distances.
  const CFeatureDistances distances = GetFeatureDistances(inputs, position, across);
  const DWORD started = GetCurrentTickCount();
  record.m_dHorizontalOffset = 1e308;
  takeDistances(CFeatureDistances{});
  const C3DCoord& focus = position.GetFocusPoint(position.m_nBladeFocus);
  CGuidableElementLocation location;
  const bool found = line.m_pLine->CalculateGuidance(line.m_pHandle, focus.x, focus.y, location);
  if (found) {
    record.m_dHorizontalOffset = location.m_dOffset;
    takeDistances(distances);
    // Answers a stationing request from the search just made. It has to happen before the sign is
    // turned below.
    if (m_bStationingRequested) {
      m_dRequestedStation = location.InterpolateStation();
      // The stationing offset is the line's own, positive right of the line's direction.
      m_dRequestedOffset = location.m_dOffset;
    }
  }
  AddSearchTime(started, GetCurrentTickCount());
  if (found) {
    orient(location.m_dDirection);
    m_bOnLine = ApplyHeadingHysteresis(m_bOnLine, location.m_dDirection, heading);
    record.m_bOnLine = m_bOnLine;
    record.m_bValid = true;
  }
}

void CHorizontalGuidanceCalculator::AddSearchTime(DWORD started, DWORD now) {
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
  const DWORD elapsed = now - started;
  if (!m_bStatisticsStarted) {
    m_bStatisticsStarted = true;
    m_dwLastSearchLog = now;
  } else if (now - m_dwLastSearchLog >= kStatisticsLogIntervalMs) {
    Log(eTraceInfo, "NavigationProcessor : average iteration search time %dms",
        static_cast<int>(m_dwSearchTimeSum / std::max<DWORD>(m_dwSearchCount, 1)));
    m_dwSearchTimeSum = 0;
    m_dwSearchCount = 0;
    m_dwLastSearchLog = now;
  }
  // Added after the log, so the search that triggers a report counts towards the next average.
  m_dwSearchTimeSum += elapsed;
  ++m_dwSearchCount;
}

CFeatureDistances CHorizontalGuidanceCalculator::GetFeatureDistances(const CHorizontalGuidanceInputs& inputs,
                                                                     const CMachinePosition& position,
                                                                     double direction) const {
  const CBladeFrame frame = GetBladeFrame(inputs, position);
  if (!Known(frame.m_dFocusOffset)) return {};
  std::vector<double> offsets;
  if (inputs.m_nDesignType == kRoadDesign) {
    if (inputs.m_pEngine) {
      CRoadSectionGeometry geometry;
      inputs.m_pEngine->GetRoadSectionGeometry(geometry, position.LeftPosition, position.RightPosition,
                                               frame.m_dFocusOffset, offsets, false);
    }
  } else if (Known(direction)) {
    AddNamedAlignmentOffsets(frame.m_guidancePoint, direction, offsets);
  }
  // Places the tips relative to the guidance point: width 3 and focus 1 give -1 and 2.
  return ComputeFeatureDistances(offsets, -frame.m_dFocusOffset, frame.m_dWidth - frame.m_dFocusOffset);
}

// The answer comes from the engine when no stationing line is usable, from the active line's
// guidance when both are the same line, and otherwise from a search of its own. Null means there
// is no answer for this position.
std::shared_ptr<CStationingAndOffset> CHorizontalGuidanceCalculator::ComputeStationingAndOffset(
    const CHorizontalGuidanceInputs& inputs, const CMachinePosition& position) {
  const C3DCoord& focus = position.GetFocusPoint(position.m_nBladeFocus);
  const CGuidedLine& line = inputs.m_stationingLine;
  if (!line.IsUsable()) {
    m_bStationingRequested = false;
    if (!inputs.m_pEngine) return nullptr;
    std::shared_ptr<CStationingAndOffset> record = inputs.m_pEngine->GetStationingAndOffset(
        focus, inputs.m_apHandles ? inputs.m_apHandles[0].get() : nullptr, static_cast<int>(position.GetTimeStamp()));
    // The engine was handed the time stamp as an int, so the record is given the position's own
    // value.
    if (record) record->m_nTimeStamp = position.GetTimeStamp();
    return record;
  }
  if (line.m_pLine == inputs.m_activeLine.m_pLine) {
    // The line guidance of the next position answers; meanwhile the last answer stands.
    m_bStationingRequested = true;
    // Stays null until a guidance pass has found the line with the request set, so the first call
    // normally has no answer.
    if (!Known(m_dRequestedStation)) return nullptr;
    // Only station and offset are kept from the guidance pass, so the direction is given as
    // unknown.
    return MakePooled<CStationingAndOffset>(m_dRequestedStation, m_dRequestedOffset, 1e308, position.GetTimeStamp());
  }
  m_bStationingRequested = false;
  CGuidableElementLocation location;
  if (!line.m_pLine->CalculateGuidance(line.m_pHandle, focus.x, focus.y, location)) return nullptr;
  return MakePooled<CStationingAndOffset>(location.InterpolateStation(), location.m_dOffset, location.m_dDirection,
                                          position.GetTimeStamp());
}
