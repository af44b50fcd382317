/*
 * Copies points, the heading and frame vectors out of a solved position, with bounds checks that
 * answer a bad index with a point of three kNoValue coordinates.
 */
#include "Kavren/guidance/SolutionAccess.h"

#include "Kavren/messages/ThreeDSolution.h"

namespace kavren {

namespace {

const C3DCoord kNoPoint{kNoValue, kNoValue, kNoValue};

}  // namespace

C3DCoord SolutionPoint(const C3DSolution& solution, int index) {
  if (index < 0 || static_cast<size_t>(index) >= C3DSolution::kPointCount) return kNoPoint;
  return solution.m_points[static_cast<size_t>(index)];
}

double SolutionDirection(const C3DSolution& solution) { return solution.m_dHeading; }

C3DCoord FrameOrigin(const C3DSolution& solution, int frame) {
  // The number of frames belongs to the solution, so an empty list gives kNoPoint for every index.
  if (frame < 0 || static_cast<size_t>(frame) >= solution.m_frames.size()) return kNoPoint;
  return solution.m_frames[static_cast<size_t>(frame)].m_origin;
}

C3DCoord FrameForward(const C3DSolution& solution, int frame) {
  if (frame < 0 || static_cast<size_t>(frame) >= solution.m_frames.size()) return kNoPoint;
  return solution.m_frames[static_cast<size_t>(frame)].m_yAxis;
}

}  // namespace kavren
