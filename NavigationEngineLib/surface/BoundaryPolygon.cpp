/*
 * Keeps a polygon with its bounding rectangle and answers whether a point lies inside and where a
 * line from a point first meets the outline.
 */
#include "NavigationEngineLib/surface/BoundaryPolygon.h"

#include "NavigationEngineLib/surface/TINModel.h"

void CBoundaryPolygon::AddVertex(double x, double y) {
  m_vecVertices.push_back({x, y, 0});
  ExtendExtentByPoint(&m_bounds, x, y);
}

bool CBoundaryPolygon::Contains(double x, double y) const {
  if (m_vecVertices.empty()) return true;
  if (!m_bounds.Contains(x, y)) return false;
  bool inside = false;
  const size_t count = m_vecVertices.size();
  for (size_t i = 0, j = count - 1; i < count; j = i++) {
    const C3DCoord& a = m_vecVertices[i];
    const C3DCoord& b = m_vecVertices[j];
    // Skipping edges with both ends on the same side also keeps the division below away from b.y
    // == a.y. For y = 0, an edge from 0 to 2 counts and one from 0 to -2 does not.
    if ((a.y > y) == (b.y > y)) continue;
    const double crossX = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
    if (crossX < x) inside = !inside;
  }
  return inside;
}

bool CBoundaryPolygon::FirstCrossing(double px, double py, double qx, double qy, double& x, double& y,
                                     bool withinSegment) const {
  const EIntersectMode mode = withinSegment ? eIntersectWithinBoth : eIntersectForwardOfStart;
  const size_t count = m_vecVertices.size();
  bool found = false;
  bool atStart = false;
  double bestU = 0;
  for (size_t i = 0; i < count; ++i) {
    const CLineSegment edge{&m_vecVertices[i], &m_vecVertices[(i + 1) % count]};
    double cx, cy, u, t;
    if (!edge.IntersectSegments(px, py, qx, qy, mode, cx, cy, u, t)) continue;
    // Hits at P are only remembered, so a later edge can still supply a real crossing.
    if (u < 1e-15) {
      atStart = true;
      continue;
    }
    if (!found || u < bestU) {
      found = true;
      bestU = u;
      x = cx;
      y = cy;
    }
  }
  // x and y stay untouched when the result is false.
  if (!found && atStart) {
    x = px;
    y = py;
    return true;
  }
  return found;
}
