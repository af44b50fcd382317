#pragma once
// The cell keys of the linear quad tree: 64-bit numbers compared unsigned. Bits 0..5 hold the
// level (0 the whole tree .. 29 the leaves); above them the cell indices are interleaved, x bit i
// at bit 6 + 2i and y bit i at bit 7 + 2i. A key keeps only the bit pairs of its level (the
// finer ones are cleared). The key with every bit set is the invalid key: extents that cannot be
// placed take it, sort last and are returned by every query.
//
// Leaf cells are numbered 0 .. 2^29 - 1 in each axis around the tree's centre, each of the cell
// size; the cell size is the larger side of the tree's extents divided by 2^29 + 1.

#include <cstdint>

#include "SharedLib/numeric/WorldRect.h"

namespace Plimvar {

constexpr uint64_t kInvalidCellKey = ~uint64_t{0};
constexpr int kLeafLevel = 29;
constexpr uint32_t kLeafCells = uint32_t{1} << kLeafLevel;

// Where the cells lie: the tree's centre and cell size.
struct tQuadTreeFrame {
  double m_dCentreX = 0;
  double m_dCentreY = 0;
  double m_dCellSize = 0;

  // Extents of zero size or of values that are not finite give no usable cells (every key is
  // the invalid key) instead of a division by zero or a NaN turned into an integer.
  void SetExtents(const CWorldRect& extents);
  // False when the point's leaf cell is outside 0 .. 2^29 - 1 (or cannot be computed).
  bool LeafCellOf(double x, double y, uint32_t* cellX, uint32_t* cellY) const;
  // The key of the finest cell under whose 2 x 2 block the extents fit.
  uint64_t CellKeyOf(const CWorldRect& extents) const;
  // The leaf-level key of a point, or the invalid key.
  uint64_t LeafKeyOf(double x, double y) const;
};

uint64_t InterleaveCellBits(uint32_t x, uint32_t y);
// The Morton code of a level's cell (x bit i at bit 2i, y bit i at bit 2i + 1).
uint64_t MortonOfCell(uint32_t x, uint32_t y);
// The smallest key of `level` not below `from` whose cell lies in the rectangle of that level's
// cells between the Morton codes `low` and `high` of its corners; the invalid key when none does.
uint64_t NextKeyInCells(uint64_t from, int level, uint64_t low, uint64_t high);
void SplitCellBits(uint64_t key, uint32_t* x, uint32_t* y);
inline int LevelOfKey(uint64_t key) { return static_cast<int>(key & 63); }

}  // namespace Plimvar
