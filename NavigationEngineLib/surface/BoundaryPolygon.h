#pragma once
// The boundary of a plane design: a polygon of (x, y) vertices, closed from the last back to the
// first, with its bounding rectangle. An empty polygon contains every point.

#include <vector>

#include "SharedLib/numeric/Coord.h"
#include "SharedLib/numeric/WorldRect.h"

class CBoundaryPolygon {
 public:
  void AddVertex(double x, double y);
  size_t GetCount() const { return m_vecVertices.size(); }
  const C3DCoord& GetVertex(size_t index) const { return m_vecVertices[index]; }
  const CWorldRect& GetBounds() const { return m_bounds; }

  // Even-odd over the edges that a ray from the point towards decreasing x crosses; an edge
  // counts when exactly one of its ends lies above the ray (half-open), so a ray through a
  // vertex counts the outline once where it crosses and not at all where it only touches.
  bool Contains(double x, double y) const;
  // The crossing of the ray from P through Q with the outline nearest P; crossings at P itself
  // count only when there is no other. False when the ray meets no edge. With
  // withinSegment only crossings between P and Q count.
  bool FirstCrossing(double px, double py, double qx, double qy, double& x, double& y,
                     bool withinSegment = false) const;

 private:
  std::vector<C3DCoord> m_vecVertices;  // z unused
  CWorldRect m_bounds;
};
