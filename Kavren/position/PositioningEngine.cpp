/*
 * Turns a point given in machine-frame coordinates into a grid point and compares it with the
 * design surface. Both public evaluations go through EvaluateFramePoint, which picks the frame,
 * maps the point and asks the surface once; they differ in what they return. A missing value is
 * the number kNoValue and not a separate flag, so the mapping tests its input before doing
 * arithmetic with it.
 */
#include "Kavren/position/PositioningEngine.h"

namespace kavren {

namespace {
// False for NaN as well, since comparisons with NaN fail. A large negative value passes, so the
// callers test against -kNoValue themselves.
bool IsPresent(double value) { return value < kNoValue; }
}  // namespace

bool IsCoordPresent(const C3DCoord& point) {
  return IsPresent(point.x) && IsPresent(point.y) && IsPresent(point.z) && point.x > -kNoValue && point.y > -kNoValue &&
         point.z > -kNoValue;
}

C3DCoord MapFrameDirection(const CMachineFrame& frame, const C3DCoord& direction) {
  // Tested before the sums, because a missing value scaled by an axis component would look real:
  // 1e308 * 0.5 is 5e307, which passes as present.
  if (!IsCoordPresent(direction) || !IsCoordPresent(frame.m_xAxis) || !IsCoordPresent(frame.m_yAxis) ||
      !IsCoordPresent(frame.m_zAxis))
    return GetInvalidCoord();
  return C3DCoord{direction.x * frame.m_xAxis.x + direction.y * frame.m_yAxis.x + direction.z * frame.m_zAxis.x,
                  direction.x * frame.m_xAxis.y + direction.y * frame.m_yAxis.y + direction.z * frame.m_zAxis.y,
                  direction.x * frame.m_xAxis.z + direction.y * frame.m_yAxis.z + direction.z * frame.m_zAxis.z};
}

C3DCoord MapFramePoint(const CMachineFrame& frame, const C3DCoord& point) {
  const C3DCoord offset = MapFrameDirection(frame, point);
  if (!IsCoordPresent(offset) || !IsCoordPresent(frame.m_origin)) return GetInvalidCoord();
  return C3DCoord{frame.m_origin.x + offset.x, frame.m_origin.y + offset.y, frame.m_origin.z + offset.z};
}

// On false, grid and elevation may already have been overwritten, so callers must not use them.
bool C3DPositioningEngine::EvaluateFramePoint(int handleIndex, const C3DCoord& framePoint, const CMachineFrames& frames,
                                              int frameIndex, C3DCoord& grid, double& elevation) const {
  // Only the low byte of the index names the frame.
  const size_t index = static_cast<size_t>(static_cast<uint8_t>(frameIndex));
  // A negative index has wrapped by now: -1 has become 255 and is refused unless there are 256
  // frames.
  if (index >= frames.size() || !m_pDesignSurface) return false;
  grid = MapFramePoint(frames[index], framePoint);
  if (!IsCoordPresent(grid)) return false;
  elevation = m_pDesignSurface->ElevationAt(grid, handleIndex);
  return IsPresent(elevation) && elevation > -kNoValue;
}

double C3DPositioningEngine::HeightAboveDesign(int handleIndex, const C3DCoord& framePoint,
                                               const CMachineFrames& frames, int frameIndex) const {
  C3DCoord grid;
  double elevation = kNoValue;
  if (!EvaluateFramePoint(handleIndex, framePoint, frames, frameIndex, grid, elevation)) return kNoValue;
  return grid.z - elevation;
}

double C3DPositioningEngine::DesignElevationAtFramePoint(int handleIndex, const C3DCoord& framePoint,
                                                         const CMachineFrames& frames, int frameIndex) const {
  C3DCoord grid;
  double elevation = kNoValue;
  if (!EvaluateFramePoint(handleIndex, framePoint, frames, frameIndex, grid, elevation)) return kNoValue;
  return elevation;
}

}  // namespace kavren
