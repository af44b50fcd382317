#include "NavigationEngineLib/spatial/QuadTreeKey.h"

#include <algorithm>
#include <cmath>

namespace Plimvar {

void tQuadTreeFrame::SetExtents(const CWorldRect& extents) {
  m_dCentreX = (extents.m_dMinX + extents.m_dMaxX) / 2;
  m_dCentreY = (extents.m_dMinY + extents.m_dMaxY) / 2;
  const double size = std::max(extents.m_dMaxX - extents.m_dMinX, extents.m_dMaxY - extents.m_dMinY);
  m_dCellSize = size / (double{kLeafCells} + 1);  // 2^29 + 1, not 2^29
}

bool tQuadTreeFrame::LeafCellOf(double x, double y, uint32_t* cellX, uint32_t* cellY) const {
  if (!(m_dCellSize > 0) || !std::isfinite(m_dCellSize) || !std::isfinite(m_dCentreX) || !std::isfinite(m_dCentreY))
    return false;
  const double cx = std::floor((x - m_dCentreX) / m_dCellSize) + double{kLeafCells / 2};
  const double cy = std::floor((y - m_dCentreY) / m_dCellSize) + double{kLeafCells / 2};
  // Compared as doubles first: a NaN fails both tests and nothing out of range is converted.
  if (!(cx >= 0 && cx < double{kLeafCells}) || !(cy >= 0 && cy < double{kLeafCells})) return false;
  *cellX = static_cast<uint32_t>(cx);
  *cellY = static_cast<uint32_t>(cy);
  return true;
}

uint64_t InterleaveCellBits(uint32_t x, uint32_t y) {
  uint64_t key = 0;
  for (int i = 0; i < kLeafLevel; ++i)
    key |= uint64_t{(x >> i) & 1} << (6 + 2 * i) | uint64_t{(y >> i) & 1} << (7 + 2 * i);
  return key;
}

void SplitCellBits(uint64_t key, uint32_t* x, uint32_t* y) {
  *x = *y = 0;
  for (int i = 0; i < kLeafLevel; ++i) {
    *x |= static_cast<uint32_t>((key >> (6 + 2 * i)) & 1) << i;
    *y |= static_cast<uint32_t>((key >> (7 + 2 * i)) & 1) << i;
  }
}

uint64_t tQuadTreeFrame::CellKeyOf(const CWorldRect& extents) const {
  uint32_t x1, y1, x2, y2;
  if (extents.m_bEmpty || !LeafCellOf(extents.m_dMinX, extents.m_dMinY, &x1, &y1) ||
      !LeafCellOf(extents.m_dMaxX, extents.m_dMaxY, &x2, &y2) || x2 < x1 || y2 < y1)
    return kInvalidCellKey;
  const uint64_t leafKey = InterleaveCellBits(x1, y1);
  int level = kLeafLevel;
  while (x2 - x1 > 1 || y2 - y1 > 1) {
    x1 >>= 1;
    y1 >>= 1;
    x2 >>= 1;
    y2 >>= 1;
    --level;
  }
  const int cleared = 2 * (kLeafLevel - level);
  const uint64_t mask = cleared >= 58 ? 0 : ~((uint64_t{1} << (6 + cleared)) - 1);
  return (leafKey & mask) | static_cast<uint64_t>(level);
}

uint64_t tQuadTreeFrame::LeafKeyOf(double x, double y) const {
  uint32_t cx, cy;
  if (!LeafCellOf(x, y, &cx, &cy)) return kInvalidCellKey;
  return InterleaveCellBits(cx, cy) | kLeafLevel;
}

}  // namespace Plimvar
