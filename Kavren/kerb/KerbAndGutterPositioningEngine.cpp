/*
 * Relates a machine solution to the design line, giving offsets, elevation errors, cross slope and
 * grade. Points in machine coordinates are mapped through a solution frame to the grid before the
 * line is asked for offset and direction, while the solution's own points go straight to the
 * surface for elevations. Surface and line are separate objects, and each has to receive the
 * design line itself. A value that cannot be worked out stays at a huge no-value marker, so inputs
 * are tested before arithmetic.
 */
#include "Kavren/kerb/KerbAndGutterPositioningEngine.h"

#include <cmath>

#include "Kavren/kerb/KerbGuidance.h"
#include "Kavren/messages/CalibrationMeasureupSolution.h"
#include "Kavren/messages/NavigationParameters.h"
#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/guidance/lines/GuidableElement.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/threads/LatestMessage.h"

namespace kavren {

namespace {

// The limit lies below the 1e308 marker but far above the 1e38 float marker, which would pass as
// present. Float cross slopes must therefore go through CrossSlopeTangent before this test.
bool IsPresent(double value) { return std::isfinite(value) && std::fabs(value) < 1e300; }

}  // namespace

double KerbSurfaceElevation(double e, double o, float left, float right) {
  if (!IsPresent(e) || !IsPresent(o)) return kNoValue;
  const double tanLeft = CrossSlopeTangent(left);
  const double tanRight = CrossSlopeTangent(right);
  // Must come before the side is chosen: with no slope on either side the surface is level across
  // the line, whereas one missing slope voids only its own side.
  if (!IsPresent(tanLeft) && !IsPresent(tanRight)) return e;
  if (o > 0) return IsPresent(tanRight) ? e + tanRight * o : kNoValue;
  if (o == 0) return e;
  // The offset is negative here, so subtracting makes a positive slope rise outwards: e 100,
  // tangent 0.02 and o -2 give 100.04.
  return IsPresent(tanLeft) ? e - tanLeft * o : kNoValue;
}

double CKerbAndGutterDesignSurface::ElevationAt(const C3DCoord& gridPoint, int handleIndex) {
  if (!GetCurrentLine()) return kNoValue;
  CGuidableElementLocation result;
  if (!CalculateGuidance(gridPoint, handleIndex, result)) return kNoValue;
  const auto [left, right] = CrossSlopesAt(result);
  return KerbSurfaceElevation(result.InterpolateElevation(), result.m_dOffset, left, right);
}

CKerbAndGutterPositioningEngine::CKerbAndGutterPositioningEngine()
    : m_pSurface(std::make_shared<CKerbAndGutterDesignSurface>()),
      m_pLine(std::make_shared<CKerbAndGutterGuidanceLine>()) {
  SetDesignSurface(m_pSurface);
  SetGuidanceLine(m_pLine);
  // Each evaluated point has its own handle, because a handle keeps its own place along the line
  // and the points may lie on different elements.
  m_nMouldExitElevationHandle = m_pSurface->AddDesignHandle(0);
  m_nMouldBackElevationHandle = m_pSurface->AddDesignHandle(0);
  m_nMouldExitLineHandle = m_pLine->AddDesignHandle(0);
  m_nControlPointLineHandle = m_pLine->AddDesignHandle(0);
}

bool CKerbAndGutterPositioningEngine::GetLineGuidanceAtFramePoint(int handleIndex, const C3DCoord& framePoint,
                                                                  const C3DSolution& solution, int frameIndex,
                                                                  CGuidableElementLocation& result) {
  // Only the low byte selects the frame, so 0x100 means frame 0 and -1 becomes 255.
  const size_t frame = static_cast<size_t>(frameIndex & 0xFF);
  if (frame >= solution.m_frames.size()) return false;
  const C3DCoord grid = MapFramePoint(solution.m_frames[frame], framePoint);
  if (!IsCoordPresent(grid)) return false;
  if (!m_pLine->GuidanceAt(grid, handleIndex, result)) return false;
  // Only the offset is turned; the direction remains the line's. An absent offset is left alone so
  // that it still compares equal to kNoValue.
  if (IsHeadingReversed(solution.m_dHeading, result.m_dDirection) && IsPresent(result.m_dOffset))
    result.m_dOffset = -result.m_dOffset;
  return true;
}

CNavigationParameters CKerbAndGutterPositioningEngine::MakeNavigationParameters(const C3DSolution& solution) {
  CNavigationParameters p;
  const std::shared_ptr<const CCalibrationMeasureupSolution> measureup =
      KeepLatestMessage::GetLatest<CCalibrationMeasureupSolution>::Get(0);
  CGuidableElementLocation exit;
  bool haveExit = false;
  if (measureup && !solution.m_frames.empty()) {
    const C3DCoord grid = MapFramePoint(solution.m_frames[0], measureup->m_moldExit);
    if (IsCoordPresent(grid) && m_pLine->GuidanceAt(grid, m_nMouldExitLineHandle, exit)) {
      haveExit = true;
      // Keeps the line's sign even when travelling against it, unlike GetLineGuidanceAtFramePoint;
      // m_bReversed carries the travel sense.
      p.m_dMouldOffset = exit.m_dOffset;
      const auto [left, right] = CrossSlopesAt(exit);
      p.m_fLeftCrossSlope = left;
      p.m_fRightCrossSlope = right;
    }
  }
  // Without an exit result the direction is absent, and the machine then counts as not reversed.
  const double lineDirection = haveExit ? exit.m_dDirection : kNoValue;
  p.m_bReversed = IsHeadingReversed(solution.m_dHeading, lineDirection);
  p.m_dLineDirection = lineDirection;

  if (measureup && !solution.m_frames.empty()) {
    // The control point is the mould exit shifted along the frame's forward axis, so in a bend it
    // can fall on a different element from the exit.
    const C3DCoord point =
        measureup->m_moldExit + C3DCoord{0, GetPavingKeys().CurrentFrontSteering.ControlPointOffset.GetValue(), 0};
    const C3DCoord grid = MapFramePoint(solution.m_frames[0], point);
    CGuidableElementLocation control;
    if (IsCoordPresent(grid) && m_pLine->GuidanceAt(grid, m_nControlPointLineHandle, control))
      p.m_dControlPointOffset = control.m_dOffset;
  }

  // Elevations need no measure-up, so they are filled in even when the offsets above are absent. A
  // positive error means the point is above the design.
  const C3DCoord& exitPoint = solution.m_points[0];
  if (IsCoordPresent(exitPoint)) {
    p.m_dMouldExitDesignElevation = m_pSurface->ElevationAt(exitPoint, m_nMouldExitElevationHandle);
    if (IsPresent(p.m_dMouldExitDesignElevation))
      p.m_dMouldExitElevationError = exitPoint.z - p.m_dMouldExitDesignElevation;
  }
  const C3DCoord& backPoint = solution.m_points[1];
  if (IsCoordPresent(backPoint)) {
    p.m_dMouldBackDesignElevation = m_pSurface->ElevationAt(backPoint, m_nMouldBackElevationHandle);
    if (IsPresent(p.m_dMouldBackDesignElevation))
      p.m_dMouldBackElevationError = backPoint.z - p.m_dMouldBackDesignElevation;
  }

  // The design's cross slopes are radians; the field is the slope's tangent (rise over run).
  const double tanLeft = CrossSlopeTangent(p.m_fLeftCrossSlope);
  // The left slope alone sets this field, with its sign flipped on reversed travel; the two angle
  // fields stay as the design holds them.
  if (IsPresent(tanLeft)) p.m_dDesignCrossSlope = p.m_bReversed ? -tanLeft : tanLeft;
  p.m_bDirection = solution.m_bDirection;

  if (haveExit && exit.m_pElement && !exit.m_pElement->IsPointElement()) {
    const double length = exit.m_pElement->GetLength();
    const double start = exit.m_pElement->GetStartElevation();
    const double end = exit.m_pElement->GetEndElevation();
    if (IsPresent(length) && length > 0 && IsPresent(start) && IsPresent(end)) {
      // Length is in 0.1 mm units and elevations in metres: a rise of 1.25 over 250000 units is
      // 1.25 / 25 = 0.05, or -0.05 when reversed.
      const double grade = (end - start) / (length * 0.0001);
      p.m_dDesignGrade = p.m_bReversed ? -grade : grade;
    }
  }
  return p;
}

// Publishes on every call, even if nothing could be evaluated, so receivers must check each value
// for presence.
void CKerbAndGutterPositioningEngine::PublishNavigationParameters(const C3DSolution& solution) {
  (new CMessage<CNavigationParameters>(MakePooled<CNavigationParameters>(MakeNavigationParameters(solution))))
      ->Publish();
}

}  // namespace kavren
