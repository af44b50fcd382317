#pragma once
// The plan view's design entities: polylines of 3D points that design models add (the boundary of
// a gridded surface, the design boundary of a guidable line, a 3D line) and the plan view draws.
// Each polyline carries three attributes: the element id (0x7FFFFFFE when it is no selectable
// element, else the string or line id), its kind (2 a design boundary, 0 a line) and whether it
// is visible (1). A polyline skips a point with the x and y of its last one.

#include <cstdint>
#include <memory>
#include <vector>

#include "SharedLib/numeric/Coord.h"

class CPlanViewPolyline {
 public:
  static constexpr int32_t kNotSelectable = 0x7FFFFFFE;
  static constexpr int32_t kLineKind = 0;
  static constexpr int32_t kBoundaryKind = 2;
  static constexpr int32_t kVisible = 1;

  // Appends (x, y, 0) unless it equals the last point.
  void AppendPoint(double x, double y) {
    if (!m_vecPoints.empty() && m_vecPoints.back().x == x && m_vecPoints.back().y == y) return;
    m_vecPoints.push_back({x, y, 0});
  }
  void SetAttributes(int32_t first, int32_t second, int32_t third) {
    m_anAttributes[0] = first;
    m_anAttributes[1] = second;
    m_anAttributes[2] = third;
  }

  int32_t GetElementID() const { return m_anAttributes[0]; }
  int32_t GetKind() const { return m_anAttributes[1]; }
  int32_t GetVisibility() const { return m_anAttributes[2]; }

  std::vector<C3DCoord> m_vecPoints;
  // Element id, kind, visibility.
  int32_t m_anAttributes[3] = {kNotSelectable, kLineKind, kVisible};
};

class CPlanViewDesignEntities {
 public:
  CPlanViewDesignEntities() = default;
  // kind 0 is the design's own drawing, 1 its feature lines (a road's offset lines), 2 what the
  // navigation processor draws itself; a set replace flag tells the plan view to drop what it
  // holds of that kind before drawing these.
  CPlanViewDesignEntities(int kind, bool replace) : m_nKind(kind), m_bReplace(replace) {}

  int GetKind() const { return m_nKind; }
  bool IsReplace() const { return m_bReplace; }
  CPlanViewPolyline& AddPolyline() { return *m_vecPolylines.emplace_back(std::make_unique<CPlanViewPolyline>()); }
  void Clear() { m_vecPolylines.clear(); }
  size_t GetCount() const { return m_vecPolylines.size(); }
  const CPlanViewPolyline& GetPolyline(size_t index) const { return *m_vecPolylines[index]; }

 private:
  std::vector<std::unique_ptr<CPlanViewPolyline>> m_vecPolylines;
  int m_nKind = 0;
  bool m_bReplace = false;
};
