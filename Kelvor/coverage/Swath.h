#pragma once
// Swaths: the strip the machine covered between two accepted positions, and how it is written
// into the open grid.
//
// A swath is bounded by the previous and the current pair of edge points (the blade tips, the
// two vertical guidance points, or the ripper's tines); a second pair (the track points) bounds a
// second strip on machines that carry one. A swath is built only when the machine moved far
// enough and not too far or too slowly (otherwise the pair counts as a gap), and only from
// finite inputs: an absent or non-finite point ends the swath like a missing one. Its cells are
// the cell centres inside the quadrilateral (even-odd rule in 0.1 mm integers), visited block by
// block, and each is written as the map type says.

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>

#include "Kelvor/coverage/GridModel.h"
#include "SharedLib/numeric/Coord.h"

class CCoverageFileManager;
class CMachinePosition;
class CVerticalGuidanceParameters;

// The four corners: P1 previous left, P2 previous right, P3 current left, P4 current right.
class CSwathQuad {
 public:
  CSwathQuad() = default;
  CSwathQuad(const C3DCoord& p1, const C3DCoord& p2, const C3DCoord& p3, const C3DCoord& p4);

  // Even-odd rule over P1-P2, P2-P4, P3-P4, P3-P1; an endpoint level with the point counts as
  // below it. Where the edges cross the row of the point is kept for the next point of that row.
  bool Contains(double x, double y) const {
    // The cells are visited row by row: the edges' crossings of a row (a division each) are
    // computed once for it, and each point of the row only compares with them. Positions are
    // 0.1 mm integers, truncated towards zero.
    if (const auto bits = std::bit_cast<uint64_t>(y); !m_bRowKnown || bits != m_nRowY) TakeRow(y, bits);
    const int64_t px = static_cast<int32_t>((x - m_aCorners[0].x) * 10000);
    int crossings = 0;
    crossings += m_abRowCrossed[0] && m_anRowCrossing[0] > px;
    crossings += m_abRowCrossed[1] && m_anRowCrossing[1] > px;
    if (m_abRowCrossed[2]) crossings += m_anRowCrossing[2] > static_cast<int32_t>((x - m_aCorners[2].x) * 10000);
    crossings += m_abRowCrossed[3] && m_anRowCrossing[3] > px;
    return crossings % 2 == 1;
  }
  // The height over the triangle (P2, P1, P3) or (P2, P3, P4) that holds the point; 1e308 for a
  // degenerate triangle.
  double InterpolateValue(double x, double y);
  const C3DCoord& Corner(int i) const { return m_aCorners[i]; }

 private:
  void ComputePlanes();
  void TakeRow(double y, uint64_t bits) const;

  C3DCoord m_aCorners[4] = {};
  // 0.1 mm offsets of P2, P3, P4 from P1 and of P4 from P3.
  int32_t m_anOffsets[4][2] = {};
  bool m_bPlanes = false;
  bool m_bCornersValid = false;  // every corner has finite x, y and z (known with the planes)
  bool m_abPlaneValid[2] = {false, false};
  C3DCoord m_aNormals[2] = {};
  double m_dA3 = 0, m_dA4 = 0;
  bool m_bSide = false;
  // The row of the last Contains (y's bits): for each edge whether it crosses the row and where
  // (0.1 mm from its origin corner, P1 or P3).
  mutable bool m_bRowKnown = false;
  mutable uint64_t m_nRowY = 0;
  mutable bool m_abRowCrossed[4] = {};
  mutable int64_t m_anRowCrossing[4] = {};
};

// The cell centres of an extent (cm), block by block (left to right, then bottom to top) and row
// by row inside a block.
class CSwathCellIterator {
 public:
  CSwathCellIterator(const CGridModel& grid, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY);
  // The next cell centre (cm); false at the end.
  bool Next(SGridPoint& centre) {
    // The next cell of a row, inline; a started iterator that has not ended stands on a cell it
    // gave, so the row's next one is the next cell while it lies within the row.
    if (m_bStarted && !m_bEnded && m_nX <= m_nLastX - m_nCell) {
      m_nX += m_nCell;
      centre = {m_nX, m_nY};
      return true;
    }
    return Advance(centre);
  }

 private:
  bool Advance(SGridPoint& centre);
  bool OpenBlock();

  int32_t m_nCell, m_nBlock;
  int32_t m_nMinX, m_nMinY, m_nMaxX, m_nMaxY;
  int32_t m_nBlockX, m_nBlockY;
  int32_t m_nFirstX = 0, m_nLastX = -1, m_nFirstY = 0, m_nLastY = -1;
  int32_t m_nX = 0, m_nY = 0;
  bool m_bStarted = false, m_bEnded = false;
};

struct SSwathRecord {
  std::optional<CSwathCellIterator> m_pCells;  // none once every cell is written
  int64_t m_nTime = 0;
  double m_adExtent[4] = {};    // min x, min y, max x, max y (m)
  CSwathQuad m_quadA, m_quadB;  // the blade edges: their heights, their guidance values
  BYTE m_nRadio = 0;
  WORD m_nKZQ = 0;
  WORD m_nRMV = 0;
  int m_nCompactionState = 2;
  double m_dCentreX = 0, m_dCentreY = 0;
  CSwathQuad m_quadC;           // the blade edges' elevations
  CSwathQuad m_quadD, m_quadE;  // the second pair: heights, guidance values
  bool m_bSecondPair = false;
  uint64_t m_nGridSerial = 0;  // the grid the swath was built for (CGridModel::GetSerial)
};

// What the processor knows of the compaction meter when a swath is built.
struct SSwathCompaction {
  WORD m_nKZQ = 0;
  WORD m_nRMV = 0;
  int m_nState = 2;
};
// 1 decoupled, 0 in a good state, 2 unknown, from the meter's flags and the RMV value.
int CompactionState(bool canopenMeter, bool ob587Meter, DWORD flags, WORD rmv, WORD decouplingThreshold);

// The settings a swath is built by, read from the settings store.
struct SSwathSettings {
  int m_nMapType = 0;
  int m_nMachineType = 0;
  bool m_bCompactor = false;
  bool m_bBetweenGuidancePoints = false;
  bool m_bAllowBackward = false;
  double m_dMinimumDistance = 0.5;
  double m_dMaximumDistance = 10;
  DWORD m_dwMaximumTime = 5000;
  double m_dRipperWidth = 0, m_dRipperBack = 0, m_dRipperOffset = 0;
  bool m_bMinimumOnly = false;  // the map type's minimum-elevation-only option
  static SSwathSettings Read(int mapType);
};

class CSwathBuilder {
 public:
  struct SEdges {
    C3DCoord m_left = kNoPoint, m_right = kNoPoint;
    double m_dLeftGuidance = 1e308, m_dRightGuidance = 1e308;
    double m_dLeftElevation = 1e308, m_dRightElevation = 1e308;
    C3DCoord m_fourth = kNoPoint, m_fifth = kNoPoint;
    double m_dFourthGuidance = 1e308, m_dFifthGuidance = 1e308;
    DWORD m_dwTime = 0;
    double m_dReach = 0;
  };
  static constexpr C3DCoord kNoPoint{1e308, 1e308, 1e308};
  static constexpr ULONGLONG kStorageWarningBytes = 1024000;

  explicit CSwathBuilder(const SSwathSettings& settings) : m_settings(settings) {}
  void SetSettings(const SSwathSettings& settings) { m_settings = settings; }

  // The swath from the previous accepted position to this one, or nothing (a gap, too short,
  // reversing where that is not mapped, missing values, the card). Compaction data is stored
  // with the record when given.
  std::unique_ptr<SSwathRecord> BuildSwath(const CMachinePosition& position,
                                           const CVerticalGuidanceParameters* guidance, const CGridModel& grid,
                                           const SSwathCompaction* compaction);
  // Hands a written record back for the next swath, so that a working machine allocates none.
  void Recycle(std::unique_ptr<SSwathRecord> record) {
    if (record) m_pSpare = std::move(record);
  }
  // The position with this time stamp starts no swath (a restart of the swath); none without.
  void MarkRestart(const CMachinePosition* position);
  // Makes the position the current edge state without a swath: the next swath starts from it.
  void Prime(const CMachinePosition& position, const CVerticalGuidanceParameters* guidance) {
    TakePosition(position, guidance);
  }
  void Reset() { m_previous = m_current = SEdges{}; }
  // The recording was switched off for lack of space.
  bool IsStorageFull() const { return m_bStorageFull; }
  void ClearStorageFull() { m_bStorageFull = false; }

  const SEdges& GetCurrent() const { return m_current; }

 private:
  bool TakePosition(const CMachinePosition& position, const CVerticalGuidanceParameters* guidance);
  bool CheckStorage();

  SSwathSettings m_settings;
  std::unique_ptr<SSwathRecord> m_pSpare;
  SEdges m_previous, m_current;
  bool m_bRestart = false;
  DWORD m_dwRestartTime = 0;
  bool m_bNoCardTold = false, m_bLowTold = false, m_bStorageFull = false;
};

// Writes the record's cells (under the file lock and the render-iterator locks) for at most
// `budgetMs` of the tick; true when the record is done (its centre becomes the last swath
// centre and the blocks are written back), false when it must be continued. A record built for
// a grid that has since been closed (a map reset or closed while it waited) is dropped: done,
// nothing written.
bool ApplySwath(CCoverageFileManager& files, SSwathRecord& record, const SSwathSettings& settings,
                DWORD budgetMs = 200);
// One cell centre (cm) with the blade quads (second = false) or the second pair's.
void UpdateCell(CCoverageFileManager& files, SSwathRecord& record, SGridPoint centre, bool second,
                const SSwathSettings& settings);
