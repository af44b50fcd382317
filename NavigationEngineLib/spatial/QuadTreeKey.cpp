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

namespace {

// Spreads the low 32 bits of v apart, bit i to bit 2i.
uint64_t Spread(uint64_t v) {
  v &= 0xFFFFFFFFull;
  v = (v | v << 16) & 0x0000FFFF0000FFFFull;
  v = (v | v << 8) & 0x00FF00FF00FF00FFull;
  v = (v | v << 4) & 0x0F0F0F0F0F0F0F0Full;
  v = (v | v << 2) & 0x3333333333333333ull;
  v = (v | v << 1) & 0x5555555555555555ull;
  return v;
}

// The reverse: bit 2i to bit i.
uint32_t Gather(uint64_t v) {
  v &= 0x5555555555555555ull;
  v = (v | v >> 1) & 0x3333333333333333ull;
  v = (v | v >> 2) & 0x0F0F0F0F0F0F0F0Full;
  v = (v | v >> 4) & 0x00FF00FF00FF00FFull;
  v = (v | v >> 8) & 0x0000FFFF0000FFFFull;
  v = (v | v >> 16) & 0x00000000FFFFFFFFull;
  return static_cast<uint32_t>(v);
}

constexpr uint32_t kCellMask = kLeafCells - 1;

}  // namespace

uint64_t InterleaveCellBits(uint32_t x, uint32_t y) {
  return (Spread(x & kCellMask) | Spread(y & kCellMask) << 1) << 6;
}

void SplitCellBits(uint64_t key, uint32_t* x, uint32_t* y) {
  *x = Gather(key >> 6) & kCellMask;
  *y = Gather(key >> 7) & kCellMask;
}

namespace {

// Morton codes of a level's cell indices: x bit i at bit 2i, y bit i at bit 2i + 1.
uint64_t Morton(uint32_t x, uint32_t y) { return InterleaveCellBits(x, y) >> 6; }

// Of the dimension of bit `bit` (0 for x, 1 for y): sets that bit and clears the lower bits of
// the dimension (`set` false), or clears it and sets them (`set` true).
uint64_t Load(uint64_t code, int bit, bool set) {
  const uint64_t dimension = (bit & 1) ? 0xAAAAAAAAAAAAAAAAull : 0x5555555555555555ull;
  const uint64_t below = ((uint64_t{1} << bit) - 1) & dimension;
  return set ? (code & ~(uint64_t{1} << bit)) | below : (code | (uint64_t{1} << bit)) & ~below;
}

// The smallest Morton code not below z inside the rectangle of codes low .. high (the corners),
// by the bit walk of the Z-order range search; false when there is none.
bool NextMortonInRange(uint64_t z, uint64_t low, uint64_t high, int bits, uint64_t* next) {
  bool found = false;
  uint64_t best = 0;
  // Above the highest bit where the three differ every step would go on unchanged.
  const uint64_t differ = (z ^ low) | (low ^ high);
  if (differ == 0) {
    *next = z;
    return true;
  }
  for (int bit = std::min(2 * bits - 1, 63 - __builtin_clzll(differ)); bit >= 0; --bit) {
    const int zb = (z >> bit) & 1, lb = (low >> bit) & 1, hb = (high >> bit) & 1;
    if (zb == 0 && lb == 0 && hb == 1) {
      best = Load(low, bit, false);
      found = true;
      high = Load(high, bit, true);
    } else if (zb == 0 && lb == 1 && hb == 1) {
      *next = low;
      return true;
    } else if (zb == 1 && lb == 0 && hb == 0) {
      *next = best;
      return found;
    } else if (zb == 1 && lb == 0 && hb == 1) {
      low = Load(low, bit, false);
    }
  }
  *next = z;  // z lies in the range itself
  return true;
}

}  // namespace

uint64_t MortonOfCell(uint32_t x, uint32_t y) { return Morton(x, y); }

uint64_t NextKeyInCells(uint64_t from, int level, uint64_t low, uint64_t high) {
  const int shift = 6 + 2 * (kLeafLevel - level);
  if (shift >= 64) return from == 0 ? 0 : kInvalidCellKey;  // level 0 has the one key 0
  uint64_t z = from >> shift;
  if ((z << shift | static_cast<uint64_t>(level)) < from) ++z;
  if (level < 32 && z >= (uint64_t{1} << (2 * level))) return kInvalidCellKey;
  uint64_t next;
  if (!NextMortonInRange(z, low, high, level, &next)) return kInvalidCellKey;
  return next << shift | static_cast<uint64_t>(level);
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
