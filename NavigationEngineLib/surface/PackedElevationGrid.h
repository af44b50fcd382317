#pragma once
// The elevations of a gridded surface packed at 20 bits a point: value v of point i occupies the
// bits i * 20 .. i * 20 + 19 of the buffer, counted from the most significant bit of its first
// byte. v = 0 means no value; otherwise the elevation is minimum + (v - 1) / scale, with the
// range fixed by the first elevation stored (4300 m around it, about 4.1 mm a step). The buffer
// is charged to the design memory budget.

#include <cstdint>
#include <memory>

#include "NavigationEngineLib/storage/DesignMemoryBudget.h"

class CPackedElevationGrid {
 public:
  static constexpr int kBitsPerValue = 20;
  // Half the window of elevations around the first one.
  static constexpr double kHalfWindow = 2150;

  // Null when the budget or the heap cannot hold the buffer.
  static std::unique_ptr<CPackedElevationGrid> Create(uint32_t points);

  // False, with a log line, when the index is past the points or the elevation outside the window.
  bool SetElevation(uint32_t index, double z);
  // The elevation, or 1e308 for a point without one (or past the points).
  double GetElevation(uint32_t index) const;
  bool HasValue(uint32_t index) const { return index < m_nPoints && GetValue(index) != 0; }

  uint32_t GetPointCount() const { return m_nPoints; }
  double GetMinimum() const { return m_dMinimum; }
  double GetMaximum() const { return m_dMaximum; }
  uint64_t GetByteSize() const { return m_nByteSize; }

 private:
  explicit CPackedElevationGrid(uint32_t points);
  uint32_t GetValue(uint32_t index) const;
  void PutValue(uint32_t index, uint32_t value);

  uint32_t m_nPoints;
  double m_dMinimum;
  double m_dMaximum;
  double m_dScale = 0;
  uint64_t m_nByteSize;
  std::unique_ptr<uint8_t[]> m_pBits;
  CDesignMemoryCharge m_charge;
};
