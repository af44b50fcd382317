#pragma once
// The one process-wide scratch array of integer points that every entity renderer transforms and
// clips into instead of allocating per call, guarded by one critical section: a renderer holds a
// CScratchPoints for as long as it uses the array (from sizing it to its last polyline). Growth is
// charged to the design memory budget and capped, since point counts come from design files; a
// renderer that asks for more draws in pieces of what it got.

#include <cstddef>

#include "SharedLib/numeric/IntegerPoint.h"

class CScratchPoints {
 public:
  // The most points the array grows to (512 KiB of points).
  static constexpr size_t kMaximumPoints = size_t{1} << 16;

  // Enters the critical section.
  CScratchPoints();
  ~CScratchPoints();
  CScratchPoints(const CScratchPoints&) = delete;
  CScratchPoints& operator=(const CScratchPoints&) = delete;

  // Grows the array towards `count` points (capped, and refused beyond the design memory budget)
  // and answers how many it holds; the contents are kept.
  size_t Reserve(size_t count);
  CIntegerPoint* Data();
  size_t GetCapacity() const;
};

// Empties the array under its lock and keeps its storage; the canvas calls it after each layer
// pass.
void ReleaseScratchPoints();
