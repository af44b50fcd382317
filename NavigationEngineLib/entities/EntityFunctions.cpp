/*
 * Answers read-only queries straight from the objects passed in: an index out of range gives a
 * no-value point or an end iterator, not an error.
 */
#include "NavigationEngineLib/entities/EntityFunctions.h"

#include "NavigationEngineLib/entities/ArcEntity.h"
#include "NavigationEngineLib/entities/LineEntity.h"

CIntegerPoint GetArcPoint(const CArcEntity& arc, int i) {
  const std::vector<CIntegerPoint>& points = arc.GetPoints();
  if (i < 0 || static_cast<size_t>(i) >= points.size()) return CIntegerPoint::NoValue();
  return points[static_cast<size_t>(i)];
}

// The line must hold at least one point, since front and back are taken without a test.
CIntegerPoint GetLineStart(const CLineEntity& line) {
  return line.IsReversed() ? line.GetPoints().back() : line.GetPoints().front();
}

CIntegerPoint GetLineEnd(const CLineEntity& line) {
  return line.IsReversed() ? line.GetPoints().front() : line.GetPoints().back();
}

std::unique_ptr<CGuidableGraphicalEntityList> OffsetCopy(const CGuidableGraphicalEntityList& list, int32_t distance) {
  return std::unique_ptr<CGuidableGraphicalEntityList>(list.BuildOffsetList(distance));
}

std::deque<CProfileVector>::const_iterator GetActiveSegment(const C2DHexProfile& profile) {
  const std::deque<CProfileVector>& segments = profile.GetPieces();
  const int32_t k = profile.GetCursor();
  // The cursor counts from 1: with three segments, 3 gives the iterator at index 2 and 4 gives the
  // end.
  if (k < 1 || static_cast<size_t>(k) > segments.size()) return segments.end();
  return segments.begin() + (k - 1);
}
