#pragma once
// The spatial index of a guidable line's elements: their bounding rectangles in an R-tree
// (Boost.Geometry), bulk-loaded once the line is built and only read after that, so any number of
// threads may search it at once.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "SharedLib/numeric/IntegerPoint.h"
#include "SharedLib/numeric/IntegerRect.h"

class CGuidableElementIndex {
 public:
  CGuidableElementIndex();
  ~CGuidableElementIndex();
  CGuidableElementIndex(const CGuidableElementIndex&) = delete;
  CGuidableElementIndex& operator=(const CGuidableElementIndex&) = delete;

  // Rectangle i stands for entry i; empty rectangles are left out.
  void Build(const std::vector<CIntegerRect>& bounds);
  void Clear();

  // Calls visit(entry) for the `count` rectangles nearest the point (Euclidean distance, 0 inside
  // or on a rectangle), or for all of them when there are fewer.
  void VisitNearest(const CIntegerPoint& point, unsigned count, const std::function<void(size_t)>& visit) const;
  // Calls visit(entry) for every rectangle that reaches within `reach` integer units of the point
  // in x and in y (edges included): every rectangle whose distance from the point is at most
  // `reach`, and some a little farther.
  void VisitWithin(const CIntegerPoint& point, double reach, const std::function<void(size_t)>& visit) const;

 private:
  struct CTree;
  std::unique_ptr<CTree> m_pTree;
};
