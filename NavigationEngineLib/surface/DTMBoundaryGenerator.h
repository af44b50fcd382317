#pragma once
// Traces the outlines of the defined area of a DTM grid into plan-view polylines. While the
// elevations arrive (AddPoint, in file order) it notes seeds, the points where a run of defined
// points starts; Generate then walks the outline from every seed not yet on a traced outline.
// Its row buffers and seed bitmap are charged to the design memory budget; when the budget has
// 1 MiB or less left before a row of seeds, the grid's own outline is drawn instead.

#include <cstdint>
#include <vector>

#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "NavigationEngineLib/surface/DTMFileReader.h"
#include "NavigationEngineLib/surface/PackedElevationGrid.h"

class CDTMBoundaryGenerator {
 public:
  static constexpr uint64_t kLowMemoryBytes = 1048576;
  // The attribute fields of every boundary polyline.
  static constexpr int32_t kAttributes[3] = {2147483646, 2, 1};

  CDTMBoundaryGenerator(const CDTMHeader& header, const CPackedElevationGrid& grid);

  void AddPoint(bool hasValue);
  void Generate(CPlanViewDesignEntities& entities);
  uint32_t GetSeedCount() const { return m_nSeeds; }
  bool IsSeed(uint32_t column, uint32_t row) const;

 private:
  struct CChainCell {
    int32_t m_nColumn;
    int32_t m_nRow;
    int m_nDirection;  // -1 on the closing repeat of the seed
  };
  bool Counts(int32_t column, int32_t row) const;
  bool TraceOutline(uint32_t column, uint32_t row, std::vector<CChainCell>& chain) const;
  void ClearSeed(uint32_t column, uint32_t row);
  void AddDefaultBoundary(CPlanViewDesignEntities& entities) const;

  const CDTMHeader& m_header;
  const CPackedElevationGrid& m_grid;
  uint32_t m_nBytesPerRow;
  std::vector<uint8_t> m_vecPrevious;  // columns + 1 flags; index 0 is left of column 0
  std::vector<uint8_t> m_vecCurrent;
  std::vector<uint8_t> m_vecSeeds;
  uint32_t m_nColumn = 0;
  uint32_t m_nRow = 0;
  uint32_t m_nSeeds = 0;
  CDesignMemoryCharge m_charge;
  bool m_bCharged = false;
};
