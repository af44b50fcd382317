/*
 * Turns a stream of has-value flags and the filled elevation grid into closed polylines. AddPoint
 * compares two rows of flags and marks seed bits; Generate scans those bits row by row, has
 * TraceOutline walk the grid from a set bit, and clears the bits under the resulting chain so that
 * no outline is drawn twice. The walk reads the grid and not the flags, so the elevations must be
 * stored before Generate runs.
 */
#include "NavigationEngineLib/surface/DTMBoundaryGenerator.h"

#include <algorithm>

#include "SharedLib/trace/Trace.h"
#include "host/kernel/Tick.h"

namespace {

TraceHandle Trace(ETraceLevel level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

// Column and row steps of directions 0 to 7: row - 1 first, then clockwise.
constexpr int kStepColumn[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kStepRow[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

}  // namespace

CDTMBoundaryGenerator::CDTMBoundaryGenerator(const CDTMHeader& header, const CPackedElevationGrid& grid)
    : m_header(header), m_grid(grid), m_nBytesPerRow((header.m_nColumns + 7) / 8) {
  // Two flag rows with one extra entry each, plus one bit per point in whole bytes per row: 4
  // columns and 3 rows need 2 * 5 + 1 * 3 = 13 bytes.
  const uint64_t bytes = 2 * (uint64_t{header.m_nColumns} + 1) + uint64_t{m_nBytesPerRow} * header.m_nRows;
  // Without the memory the generator finds no seeds and draws the grid's outline.
  if (!m_charge.Add(bytes)) return;
  m_bCharged = true;
  m_vecPrevious.assign(header.m_nColumns + 1, 0);
  m_vecCurrent.assign(header.m_nColumns + 1, 0);
  m_vecSeeds.assign(uint64_t{m_nBytesPerRow} * header.m_nRows, 0);
}

bool CDTMBoundaryGenerator::IsSeed(uint32_t column, uint32_t row) const {
  // Generate asks for all eight bits of a byte, so with 10 columns it also asks for columns 10 to
  // 15; the range check answers false for these.
  if (column >= m_header.m_nColumns || row >= m_header.m_nRows || m_vecSeeds.empty()) return false;
  return (m_vecSeeds[uint64_t{row} * m_nBytesPerRow + column / 8] >> (column % 8) & 1) != 0;
}

void CDTMBoundaryGenerator::ClearSeed(uint32_t column, uint32_t row) {
  m_vecSeeds[uint64_t{row} * m_nBytesPerRow + column / 8] &= static_cast<uint8_t>(~(1u << (column % 8)));
}

void CDTMBoundaryGenerator::AddPoint(bool hasValue) {
  if (!m_bCharged || m_nRow >= m_header.m_nRows) return;
  const uint32_t c = m_nColumn;
  m_vecCurrent[c + 1] = hasValue;
  // The flags are shifted by one: m_vecCurrent[c] is the left neighbour, m_vecPrevious[c] the
  // upper left and m_vecPrevious[c + 1] the upper one. If the two upper ones differ, the edge is
  // taken as joined to the row above and gets no seed. A solid 4 by 3 grid thus has one seed, at
  // column 0 of row 0.
  if (hasValue && !m_vecCurrent[c] && m_vecPrevious[c] == m_vecPrevious[c + 1]) {
    m_vecSeeds[uint64_t{m_nRow} * m_nBytesPerRow + c / 8] |= static_cast<uint8_t>(1u << (c % 8));
    ++m_nSeeds;
  }
  if (++m_nColumn == m_header.m_nColumns) {
    m_nColumn = 0;
    ++m_nRow;
    m_vecPrevious.swap(m_vecCurrent);
    std::fill(m_vecCurrent.begin(), m_vecCurrent.end(), 0);
  }
}

bool CDTMBoundaryGenerator::Counts(int32_t column, int32_t row) const {
  if (column < 0 || row < 0 || column >= static_cast<int32_t>(m_header.m_nColumns) ||
      row >= static_cast<int32_t>(m_header.m_nRows))
    return false;
  return m_grid.HasValue(static_cast<uint32_t>(row) * m_header.m_nColumns + static_cast<uint32_t>(column));
}

bool CDTMBoundaryGenerator::TraceOutline(uint32_t seedColumn, uint32_t seedRow, std::vector<CChainCell>& chain) const {
  const auto counts = [this](int32_t column, int32_t row, int direction) {
    direction %= 8;
    return Counts(column + kStepColumn[direction], row + kStepRow[direction]);
  };
  int32_t column = static_cast<int32_t>(seedColumn);
  int32_t row = static_cast<int32_t>(seedRow);
  int start = 7;
  int first = -1;
  // Bounds the walk by the number of grid points, so that one which never repeats its first step
  // ends in the trace below.
  const uint64_t limit = uint64_t{m_header.m_nRows} * m_header.m_nColumns + 2;
  for (uint64_t step = 0; step < limit; ++step) {
    int taken = -1;
    for (int i = 0; i < 8 && taken < 0; ++i) {
      const int d = (start + i) % 8;
      // A step needs a defined point on its clockwise side too, which keeps the area to the right
      // of the walk; a straight line of single points gives no outline. At (0, 0) of a solid grid,
      // directions 7, 0 and 1 leave the grid and 2 is taken, because (1, 0) and (1, 1) both count.
      const bool take = d % 2 == 1
                            ? counts(column, row, d) && counts(column, row, d + 1)
                            : counts(column, row, d) && (counts(column, row, d + 1) || counts(column, row, d + 2));
      if (take) taken = d;
    }
    if (taken < 0) return false;
    if (first < 0) {
      first = taken;
    } else if (column == static_cast<int32_t>(seedColumn) && row == static_cast<int32_t>(seedRow) && taken == first) {
      // Being back at the seed is not enough, since an outline can pass it more than once: the
      // walk closes only when it would also leave in its first direction.
      chain.push_back({column, row, -1});
      return true;
    }
    chain.push_back({column, row, taken});
    column += kStepColumn[taken];
    row += kStepRow[taken];
    start = (taken + 5) % 8;  // the taken direction minus 3
  }
  WriteTraceIfEnabled(Trace(eTraceFatal), "Bad seed point in grid at (%d,%d) - loop!", static_cast<int>(seedColumn),
                      static_cast<int>(seedRow));
  return false;
}

void CDTMBoundaryGenerator::AddDefaultBoundary(CPlanViewDesignEntities& entities) const {
  CPlanViewPolyline& outline = entities.AddPolyline();
  outline.AppendPoint(m_header.m_dOriginEasting, m_header.m_dOriginNorthing);
  outline.AppendPoint(m_header.m_dRowEndEasting, m_header.m_dRowEndNorthing);
  outline.AppendPoint(m_header.m_dFarEasting, m_header.m_dFarNorthing);
  outline.AppendPoint(m_header.m_dColumnEndEasting, m_header.m_dColumnEndNorthing);
  outline.AppendPoint(m_header.m_dOriginEasting, m_header.m_dOriginNorthing);
  outline.SetAttributes(kAttributes[0], kAttributes[1], kAttributes[2]);
}

void CDTMBoundaryGenerator::Generate(CPlanViewDesignEntities& entities) {
  const DWORD start = GetTickCount();
  if (!m_bCharged) {
    WriteTraceIfEnabled(Trace(eTraceWarning),
                        "DTMBoundaryGenerator: Out of memory generating PVM design entities, using default boundary");
    entities.Clear();
    AddDefaultBoundary(entities);
    return;
  }
  if (m_nSeeds == 0) {
    WriteTraceIfEnabled(Trace(eTraceWarning), "Empty grid (no seed points)!");
    return;
  }
  unsigned vertices = 0;
  std::vector<CChainCell> chain;
  for (uint32_t row = 0; row < m_header.m_nRows; ++row) {
    // std::min keeps the difference at zero when more than the limit is in use. The test runs
    // before each row, so Clear may drop outlines already traced from earlier rows.
    if (CDesignMemoryBudget::GetLimit() - std::min(CDesignMemoryBudget::GetLimit(), CDesignMemoryBudget::GetUsed()) <=
        kLowMemoryBytes) {
      WriteTraceIfEnabled(Trace(eTraceWarning),
                          "DTMBoundaryGenerator: Out of memory generating PVM design entities, using default boundary");
      entities.Clear();
      AddDefaultBoundary(entities);
      return;
    }
    for (uint32_t byte = 0; byte < m_nBytesPerRow; ++byte) {
      for (uint32_t bit = 0; bit < 8; ++bit) {
        const uint32_t column = byte * 8 + bit;
        if (!IsSeed(column, row)) continue;
        chain.clear();
        if (!TraceOutline(column, row, chain)) {
          ClearSeed(column, row);
          continue;
        }
        CPlanViewPolyline& polyline = entities.AddPolyline();
        for (size_t i = 0; i < chain.size(); ++i) {
          const CChainCell& cell = chain[i];
          ClearSeed(static_cast<uint32_t>(cell.m_nColumn), static_cast<uint32_t>(cell.m_nRow));
          // A cell holds the direction in which the walk leaves it, so an unchanged direction
          // means a point on a straight edge, which is dropped. A solid 4 by 3 grid gives the
          // directions 2, 2, 2, 4, 4, 6, 6, 6, 0, 0, -1 and keeps 5 of these 11 cells.
          if (i == 0 || cell.m_nDirection < 0 || cell.m_nDirection != chain[i - 1].m_nDirection) {
            double easting, northing;
            m_header.GetPoint(cell.m_nColumn, cell.m_nRow, easting, northing);
            polyline.AppendPoint(easting, northing);
            ++vertices;
          }
        }
        polyline.SetAttributes(kAttributes[0], kAttributes[1], kAttributes[2]);
      }
    }
  }
  WriteTraceIfEnabled(Trace(eTraceDebug), "Boundary generation complete, time taken = %d ticks (%d PVM entities)",
                      static_cast<int>(GetTickCount() - start), static_cast<int>(vertices));
}
