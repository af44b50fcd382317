#pragma once
// The high and low points of a guidance line: the joints between consecutive elements where the
// design elevation has a local maximum (kind 0) or minimum (kind 1), each keyed by the element
// that ends there. Built once from a line and never changed, so readers on any thread share it
// by pointer without a lock.

#include <cstddef>
#include <map>
#include <memory>

#include "SharedLib/numeric/IntegerSpace.h"

class CGuidableElement;
class CGuidableLine;

class CGuidanceLineViewPoints {
 public:
  enum EPointKind : int { eHighPoint = 0, eLowPoint = 1, eNotAPoint = 2 };

  // Walks the line's elements once and logs how many points it found and how long it took.
  explicit CGuidanceLineViewPoints(std::shared_ptr<const CGuidableLine> line);

  // The kind of the joint at the element's end, or 2 when it is neither a high nor a low point.
  int GetPointKind(const CGuidableElement* element) const;
  size_t GetSize() const { return m_mapPoints.size(); }
  const std::map<const CGuidableElement*, int>& GetPoints() const { return m_mapPoints; }
  // The integer space of the line's points (the line keeps the one it was built in).
  const CIntegerSpace& GetIntegerSpace() const { return m_space; }

 private:
  std::map<const CGuidableElement*, int> m_mapPoints;
  CIntegerSpace m_space;
};
