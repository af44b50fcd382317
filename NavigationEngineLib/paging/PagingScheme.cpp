/*
 * Numbers the schemes, builds their entries and turns a position on a square grid into tile keys.
 * KeyAt finds the current tile, IsInsideKeyArea tells how long it may be kept, and
 * CollectWantedKeys lays a ring of prioritised tiles around it. Linework keys are collected
 * separately, because a point on a grid line belongs to the tiles on both sides. Tile numbers have
 * 16 bits, and cells beyond that range yield no key. The scheme owns one reference to its
 * container, which CloseStorage or the destructor releases.
 */
#include "NavigationEngineLib/paging/PagingScheme.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <new>
#include <numbers>

#include "NavigationEngineLib/storage/StructuredStorage.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/time/VirtualTick.h"

namespace {

// Schemes are made on several threads (the linework reader, the surface engine).
std::atomic<uint32_t> g_nLastSchemeId{0};

constexpr double kGridLineTolerance = 0.0005;

// A tile number, or false beyond the 16-bit range.
bool TileNumber(double cell, int16_t& number) {
  // Written as a negated range test so that NaN fails too; converting a value outside the range to
  // int16_t would be undefined.
  if (!(cell >= -32768 && cell <= 32767)) return false;
  number = static_cast<int16_t>(cell);
  return true;
}

// fmod keeps the sign of its first argument, so a negative rest is lifted by a full turn: -45
// degrees becomes 315.
double ReduceAngle(double angle) {
  angle = std::fmod(angle, 2 * std::numbers::pi);
  return angle < 0 ? angle + 2 * std::numbers::pi : angle;
}

}  // namespace

CPagedEntry::CPagedEntry(std::string name, uint32_t schemeId, EPagedEntryAction action, const CPageKey& key,
                         uint32_t tag)
    : m_dwCreated(GetCurrentTickCount()),
      m_strName(std::move(name)),
      m_nSchemeId(schemeId),
      m_eAction(action),
      m_key(key),
      m_nTag(tag) {
  // A tile's load and unload entries thus carry equal keys, whatever priority the tile was queued
  // with.
  m_key.priority = 0;
}

// fetch_add returns the old value, so the first scheme gets 1 and two threads cannot draw the same
// number.
CPagingScheme::CPagingScheme() : m_nId(g_nLastSchemeId.fetch_add(1) + 1) {}

std::shared_ptr<CPagedEntry> CPagingScheme::CreateUnloadAllEntry() {
  try {
    return std::make_shared<CPagedEntry>("Unload all", m_nId, ePagedEntryUnloadAll, CPageKey{}, GetEntryTag());
  } catch (const std::bad_alloc&) {
    // Running out of memory gives null instead of an exception, so the caller must check.
    return nullptr;
  }
}

int CPagingScheme::CollectFixedKeys(double, double, std::vector<CPageKey>& keys) const {
  keys.clear();
  return 0;
}

// Takes over the caller's reference to the storage: none is added here, yet the destructor
// releases it. With null, OpenStorage opens the path on demand.
CGriddedPagingScheme::CGriddedPagingScheme(int32_t originX, int32_t originY, int32_t cellSize, std::string path,
                                           int ringSize, CSimpleStorage* storage)
    : m_nOriginX(originX),
      m_nOriginY(originY),
      m_nCellSize(cellSize),
      m_strPath(std::move(path)),
      m_pStorage(storage),
      m_nRingSize(ringSize) {}

CGriddedPagingScheme::~CGriddedPagingScheme() {
  if (m_pStorage != nullptr) m_pStorage->Release();
}

// A failed opening leaves m_pStorage null, so a later call tries again.
int CGriddedPagingScheme::OpenStorage(bool log) {
  if (m_pStorage != nullptr) return eStorageOpened;
  int code = eStorageOpened;
  CSimpleStorage* storage = OpenStorageFile(m_strPath, &code, log);
  if (storage != nullptr) m_pStorage = storage;
  return code;
}

void CGriddedPagingScheme::CloseStorage() {
  if (m_pStorage == nullptr || m_pStorage->KeepsOpen()) return;
  m_pStorage->Release();
  m_pStorage = nullptr;
}

bool CGriddedPagingScheme::KeyAt(double x, double y, uint16_t id, CPageKey& key) const {
  if (!IsUsable()) return false;
  CPageKey found;
  // Rounds down instead of towards zero: at 100 m cells, -10 lies in cell -1, not 0. The caller's
  // key is written only on success.
  if (!TileNumber(std::floor((x - m_nOriginX) / m_nCellSize), found.x) ||
      !TileNumber(std::floor((y - m_nOriginY) / m_nCellSize), found.y))
    return false;
  found.id = id;
  found.kind = ePageSurfaceTile;
  key = found;
  return true;
}

// The cell plus a quarter cell on each side, so swaying along a grid line does not keep switching
// tiles. At 100 m, tile 0 is kept from -25 to 125 and tile 1 from 75 to 225.
bool CGriddedPagingScheme::IsInsideKeyArea(const CPageKey& key, double x, double y) const {
  const double size = m_nCellSize;
  const double minX = m_nOriginX + size * key.x - size / 4;
  const double minY = m_nOriginY + size * key.y - size / 4;
  return x >= minX && x <= minX + 1.5 * size && y >= minY && y <= minY + 1.5 * size;
}

void CGriddedPagingScheme::CollectWantedKeys(const CPageKey& current, double x, double y, double heading,
                                             std::set<CPageKey>& keys) const {
  if (!IsUsable()) return;
  const double size = m_nCellSize;
  const double dx = x - (m_nOriginX + size * (current.x + 0.5));
  const double dy = y - (m_nOriginY + size * (current.y + 0.5));
  const bool hasHeading = heading != kNoValue;
  if (hasHeading) heading = ReduceAngle(heading);
  // Integer division: ring 3 gives offsets -1 to 1, and an even 4 gives -2 to 2, the same as 5.
  const int half = m_nRingSize / 2;
  for (int j = -half; j <= half; ++j) {
    for (int i = -half; i <= half; ++i) {
      const int column = current.x + j;
      const int row = current.y + i;
      if (column < -32768 || column > 32767 || row < -32768 || row > 32767) continue;  // no such tile
      int priority = 0;
      if (i != 0 || j != 0) {
        int headingTerm = 0;
        if (hasHeading) {
          // atan2 counts anticlockwise from east; the subtraction turns this into an azimuth
          // clockwise from north, like the heading. The vector runs from the position, not the
          // cell's centre, to the tile's centre.
          const double bearing = ReduceAngle(std::numbers::pi / 2 - std::atan2(size * i - dy, size * j - dx));
          double difference = std::fabs(bearing - heading);
          if (difference > std::numbers::pi) difference = 2 * std::numbers::pi - difference;
          // One step per ten degrees, 0 to 18. The added degree keeps rounding errors from
          // lowering a step: 89.99 gives 9, as 90 does.
          headingTerm = static_cast<int>((difference * 180 / std::numbers::pi + 1) / 10);
        }
        // Each further ring adds 20, more than the largest heading term, so a nearer ring goes
        // first. The result fits the key's byte up to ring size 25: 18 + 20 * 11 = 238.
        priority = headingTerm + 20 * (std::max(std::abs(i), std::abs(j)) - 1);
      }
      CPageKey key;
      key.x = static_cast<int16_t>(column);
      key.y = static_cast<int16_t>(row);
      key.id = current.id;
      key.kind = ePageSurfaceTile;
      key.priority = static_cast<uint8_t>(priority);
      keys.insert(key);
    }
  }
}

std::string CGriddedPagingScheme::DescribeKey(const CPageKey& key) const {
  char text[64];
  if (key.kind == ePageAlignment)
    snprintf(text, sizeof text, "(ID:%hd)", static_cast<short>(key.id));
  else
    snprintf(text, sizeof text, "(%hd,%hd)[%hu]", key.x, key.y, key.id);
  return text;
}

bool CGriddedPagingScheme::IsOnGridLine(double x, double y) const {
  if (!IsUsable()) return false;
  for (double offset : {x - m_nOriginX, y - m_nOriginY}) {
    const double remainder = std::fmod(std::fabs(offset), static_cast<double>(m_nCellSize));
    // Both ends count, since a point just short of a line has a remainder near the cell size:
    // 99.9997 of 100 is on the line.
    if (remainder < kGridLineTolerance || remainder > m_nCellSize - kGridLineTolerance) return true;
  }
  return false;
}

// Appends without clearing, so keys from several points can be gathered. A point inside a cell
// gives one tile, on a line two, at a crossing four, less the excluded one.
void CGriddedPagingScheme::CollectLineworkKeysAt(double x, double y, std::vector<CPageKey>& keys,
                                                 const CPageKey* excluded) const {
  if (!IsUsable()) return;
  const double size = m_nCellSize;
  const double dx = x - m_nOriginX;
  const double dy = y - m_nOriginY;
  auto onLine = [size](double offset) {
    const double remainder = std::fmod(std::fabs(offset), size);
    return remainder < kGridLineTolerance || remainder > size - kGridLineTolerance;
  };
  int16_t column, row;
  // The tolerance is in metres, as in IsOnGridLine: a point just short of a grid line stays in
  // its own cell.
  if (!TileNumber(std::floor((dx + kGridLineTolerance) / size), column) ||
      !TileNumber(std::floor((dy + kGridLineTolerance) / size), row))
    return;
  // The shifted floor puts a point on a line into the upper cell, so the neighbour is always one
  // below: 199.9997 gives columns 1 and 2. Tile -32768 has no lower neighbour.
  const int firstColumn = onLine(dx) && column > -32768 ? column - 1 : column;
  const int firstRow = onLine(dy) && row > -32768 ? row - 1 : row;
  for (int c = firstColumn; c <= column; ++c) {
    for (int r = firstRow; r <= row; ++r) {
      CPageKey key;
      key.x = static_cast<int16_t>(c);
      key.y = static_cast<int16_t>(r);
      key.kind = ePageLineworkTile;
      if (excluded != nullptr && key == *excluded) continue;
      keys.push_back(key);
    }
  }
}
