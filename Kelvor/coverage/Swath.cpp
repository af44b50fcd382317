/*
 * Turns successive machine positions into quadrilateral swaths of ground and draws them into the
 * coverage grid. CSwathBuilder keeps the edges of the latest two positions, and BuildSwath either
 * refuses the pair or returns a record holding the quads, their values and a cell iterator.
 * ApplySwath then walks those cells under the file and grid locks, stops when its time budget is
 * spent, and is called again with the same record until it returns true. For each cell the quad
 * decides whether the centre lies inside and interpolates the value, and the map type decides what
 * is written.
 */
#include "Kelvor/coverage/Swath.h"

#include <algorithm>
#include <cmath>

#include "Kelvor/coverage/CellTypes.h"
#include "Kelvor/coverage/CoverageFileManager.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/numeric/Geometry.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/units/Utilities.h"
#include "host/kernel/Tick.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DimensionsSection.h"

namespace {

namespace C = regid::Coverage;

// Stands for "no value". It is itself a finite double, so std::isfinite alone would let it
// through, which is why Finite compares with it first.
constexpr double kNone = 1e308;
constexpr double kMaximumExtent = 100;  // m, each way
constexpr int kExcavatorMachineType = 38;

void Log(const char* format, auto... args) {
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, format, args...);
}

bool Finite(double v) { return v != kNone && std::isfinite(v); }
// A point counts as present only with finite x and y.
bool Present(const C3DCoord& p) { return Finite(p.x) && Finite(p.y); }
bool IsValidCoord(const C3DCoord& p) { return Present(p) && Finite(p.z); }
C3DCoord WithZ(const C3DCoord& p, double z) { return {p.x, p.y, z}; }
// Stays squared so that limits can be compared without a root; callers square their limit too.
double Squared(const C3DCoord& a, const C3DCoord& b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }
// The conversion truncates towards zero by itself: std::trunc first gives the same value, at the
// cost of a rounding done in software on the baseline x86-64 target.
int32_t Units(double metres) { return static_cast<int32_t>(metres * 10000); }

// Where the edge (x1, y1)-(x2, y2) crosses the row at py, when it does; a point of the row is
// left of the edge when its x is below the crossing.
bool EdgeCrossesRow(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t py, int64_t* x) {
  // The test is half-open, so a corner shared by two edges counts once. With py = 0, an edge from
  // y = 0 to 10 crosses, but one from y = -10 to 0 does not. A level edge has both ends on the
  // same side and leaves here, which keeps the division below from dividing by zero.
  const bool below1 = py < y1, below2 = py < y2;
  if (below1 == below2) return false;
  *x = x1 + (x2 - x1) * (py - y1) / (y2 - y1);
  return true;
}

// The angle is only compared, never used as a true angle; the callers wrap it by adding 8 for a
// full turn.
double PseudoAngle(const C3DCoord& from, double x, double y) { return ComputePseudoAngle(x - from.x, y - from.y); }

}  // namespace

// ---- quad

CSwathQuad::CSwathQuad(const C3DCoord& p1, const C3DCoord& p2, const C3DCoord& p3, const C3DCoord& p4)
    : m_aCorners{p1, p2, p3, p4} {
  // The first three offsets are P2, P3 and P4 seen from P1; the fourth is P4 again, seen from P3.
  // Working from a nearby corner keeps the integers small however large the site coordinates are.
  const C3DCoord* others[4] = {&p2, &p3, &p4, &p4};
  for (int i = 0; i < 4; ++i) {
    const C3DCoord& origin = i == 3 ? p3 : p1;
    m_anOffsets[i][0] = Units(others[i]->x - origin.x);
    m_anOffsets[i][1] = Units(others[i]->y - origin.y);
  }
}

// Works out once per row where the four edges cross it, so that the cells of that row need only
// compare their x. The method is const yet overwrites the remembered row, so one quad must not be
// used by two threads at once.
void CSwathQuad::TakeRow(double y, uint64_t bits) const {
  // The edge P3-P4 is held relative to P3, so it needs the row measured from P3, and its crossing
  // is relative to P3 as well. The other three are relative to P1.
  const int64_t py = Units(y - m_aCorners[0].y), qy = Units(y - m_aCorners[2].y);
  const auto& o = m_anOffsets;  // P2, P3, P4 from P1; P4 from P3
  // The outline runs P1, P2, P4, P3, because the corners are given as left and right of the
  // earlier position, then left and right of the later one.
  m_abRowCrossed[0] = EdgeCrossesRow(0, 0, o[0][0], o[0][1], py, &m_anRowCrossing[0]);              // P1-P2
  m_abRowCrossed[1] = EdgeCrossesRow(o[0][0], o[0][1], o[2][0], o[2][1], py, &m_anRowCrossing[1]);  // P2-P4
  m_abRowCrossed[2] = EdgeCrossesRow(0, 0, o[3][0], o[3][1], qy, &m_anRowCrossing[2]);              // P3-P4
  m_abRowCrossed[3] = EdgeCrossesRow(o[1][0], o[1][1], 0, 0, py, &m_anRowCrossing[3]);              // P3-P1
  m_nRowY = bits;
  m_bRowKnown = true;
}

void CSwathQuad::ComputePlanes() {
  // Set before the corners are checked, so a quad with a missing height is examined once and not
  // again for every cell.
  m_bPlanes = true;
  m_bCornersValid = std::all_of(std::begin(m_aCorners), std::end(m_aCorners), IsValidCoord);
  if (!m_bCornersValid) return;
  const C3DCoord &p1 = m_aCorners[0], &p2 = m_aCorners[1], &p3 = m_aCorners[2], &p4 = m_aCorners[3];
  // The quad is split along P2-P3 into triangle 0 (P2, P1, P3) and triangle 1 (P2, P3, P4).
  // Directions from P2 tell which one a point belongs to. A3 is raised by a turn when needed, so
  // that the sweep from A4 to A3 always runs upwards.
  m_dA4 = PseudoAngle(p2, p4.x, p4.y);
  m_dA3 = PseudoAngle(p2, p3.x, p3.y);
  if (m_dA3 < m_dA4) m_dA3 += 8;
  // The middle of P3-P4 surely belongs to triangle 1, so it shows whether that triangle lies
  // inside the sweep or outside it, whichever way round the corners go. With A4 = 1, A3 = 3 and am
  // = 2 it is inside; with A4 = 3, A3 = 1 + 8 = 9 and am = 2 + 8 = 10 it is outside.
  double am = PseudoAngle(p2, (p3.x + p4.x) / 2, (p3.y + p4.y) / 2);
  if (am < m_dA4) am += 8;
  m_bSide = am <= m_dA3;
  m_abPlaneValid[0] = ComputePlaneNormal(p2, p1, p3, &m_aNormals[0]);
  m_abPlaneValid[1] = ComputePlaneNormal(p2, p3, p4, &m_aNormals[1]);
}

// Gives the height, at (x, y), of the plane through the triangle the point falls in. The planes
// are computed on first use, so map types that never interpolate do not pay for them. The result
// is kNone when a corner has no finite height or the triangle has no valid plane.
double CSwathQuad::InterpolateValue(double x, double y) {
  if (!m_bPlanes) ComputePlanes();
  if (!m_bCornersValid) return kNone;
  double ap = PseudoAngle(m_aCorners[1], x, y);
  if (ap < m_dA4) ap += 8;
  // Triangle 1 is taken when the point is on the same side as the middle of P3-P4. In the first
  // example above, ap = 2.5 gives 3 >= 2.5, equal to true, so triangle 1; ap = 5 gives triangle 0.
  const int triangle = (m_dA3 >= ap) == m_bSide ? 1 : 0;
  if (!m_abPlaneValid[triangle]) return kNone;
  return GetPlaneElevation(x, y, m_aCorners[1], m_aNormals[triangle]);
}

// ---- cell iterator

CSwathCellIterator::CSwathCellIterator(const CGridModel& grid, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY)
    : m_nCell(static_cast<int32_t>(grid.GetCellSize())),
      m_nBlock(static_cast<int32_t>(grid.GetCellSize() * grid.GetCellsPerSide())) {
  // The extent is moved to cell centres first, so that later comparisons are between centres and
  // the walk starts in the block holding the low corner.
  const SGridPoint low = grid.CellCentre({minX, minY}), high = grid.CellCentre({maxX, maxY});
  m_nMinX = low.x, m_nMinY = low.y, m_nMaxX = high.x, m_nMaxY = high.y;
  const SGridPoint origin = grid.BlockOrigin(low);
  m_nBlockX = origin.x, m_nBlockY = origin.y;
}

// Clips the block's cell centres to the extent and returns false when none remain. With cells of
// 34 and a block of 170 at origin 0 the centres run from 17 to 153; an extent from 51 to 500
// leaves 51 to 153.
bool CSwathCellIterator::OpenBlock() {
  const int32_t half = m_nCell / 2;
  m_nFirstX = std::max(m_nBlockX + half, m_nMinX);
  m_nLastX = std::min(m_nBlockX + m_nBlock - half, m_nMaxX);
  m_nFirstY = std::max(m_nBlockY + half, m_nMinY);
  m_nLastY = std::min(m_nBlockY + m_nBlock - half, m_nMaxY);
  m_nX = m_nFirstX, m_nY = m_nFirstY;
  return m_nFirstX <= m_nLastX && m_nFirstY <= m_nLastY;
}

// Gives one centre per call and keeps its place between calls, which is what lets a swath be drawn
// in several goes. Cells come row by row within a block, and blocks in rising x, then rising y.
bool CSwathCellIterator::Advance(SGridPoint& centre) {
  // A cell or block size of zero would never move the walk forward, and the loop below would not
  // end.
  if (m_bEnded || m_nCell <= 0 || m_nBlock <= 0) return false;
  if (!m_bStarted) {
    m_bStarted = true;
    if (OpenBlock()) {
      centre = {m_nX, m_nY};
      return true;
    }
  } else {
    m_nX += m_nCell;
    if (m_nX > m_nLastX) m_nX = m_nFirstX, m_nY += m_nCell;
    if (m_nY <= m_nLastY) {
      centre = {m_nX, m_nY};
      return true;
    }
  }
  // The next block with cells of the extent.
  for (;;) {
    m_nBlockX += m_nBlock;
    // Past the right end, the walk steps back to the block holding the lowest x and up one row of
    // blocks. With blocks of 170 and an extent from 51 to 500, x goes 0, 170, 340, 510 and then
    // back to 0.
    if (m_nBlockX > m_nMaxX) {
      while (m_nBlockX > m_nMinX) m_nBlockX -= m_nBlock;
      m_nBlockY += m_nBlock;
      if (m_nBlockY > m_nMaxY) {
        m_bEnded = true;
        return false;
      }
    }
    if (OpenBlock()) {
      centre = {m_nX, m_nY};
      return true;
    }
  }
}

// ---- settings and compaction state

int CompactionState(bool canopenMeter, bool ob587Meter, DWORD flags, WORD rmv, WORD threshold) {
  // A reading above the threshold outranks flag 0x10, and this meter also gives 1 whenever flag
  // 0x02 is clear. With a threshold of 17 and flags 0x12, a reading of 17 gives 0 and 18 gives 1;
  // flags 0x02 with 17 give 2.
  if (canopenMeter) {
    if ((flags & 0x02) == 0 || rmv > threshold) return 1;
    return (flags & 0x10) ? 0 : 2;
  }
  if (ob587Meter) {
    if (rmv > threshold) return 1;
    return (flags & 0x10) ? 0 : 2;
  }
  return 2;
}

// Copies the settings at one moment, so later changes in the store have no effect on this copy.
// Map types 6 and 7 have their own minimum distance, and the minimum-only choice stays false for
// types other than 3, 5 and 7.
SSwathSettings SSwathSettings::Read(int mapType) {
  SSwathSettings s;
  s.m_nMapType = mapType;
  s.m_nMachineType = ReadStoredMachineType();
  s.m_bCompactor = IsCompactorFamily();
  s.m_bBetweenGuidancePoints = ReadBool(ESection::eCoverage, C::MappingBetweenVGPoints);
  s.m_bAllowBackward = ReadBool(ESection::eCoverage, C::AllowBackwardMapLogging);
  s.m_dMinimumDistance = ReadDouble(
      ESection::eCoverage, mapType == 6 || mapType == 7 ? C::MinimumSwathDistanceKZQ : C::MinimumSwathDistance);
  s.m_dMaximumDistance = ReadDouble(ESection::eCoverage, C::MaximumSwathDistance);
  s.m_dwMaximumTime = ReadULong(ESection::eCoverage, C::MaximumSwathPositionTime);
  s.m_dRipperWidth = ReadDouble(ESection::eDimensions, regid::Dimensions::RipperWidth);
  s.m_dRipperBack = ReadDouble(ESection::eDimensions, regid::Dimensions::RipperBackFromBlade);
  s.m_dRipperOffset = ReadDouble(ESection::eDimensions, regid::Dimensions::RipperOffset);
  s.m_bMinimumOnly = mapType == 3                   ? ReadBool(ESection::eCoverage, C::TerrainMapMinimumElevationOnly)
                     : mapType == 5 || mapType == 7 ? ReadBool(ESection::eCoverage, C::CutFillMapMinimumElevationOnly)
                                                    : false;
  return s;
}

// ---- building

bool CSwathBuilder::TakePosition(const CMachinePosition& position, const CVerticalGuidanceParameters* guidance) {
  // Fills m_current only; the caller must already have moved the old edges to m_previous, since
  // the reach test below compares with them.
  if (!m_settings.m_bBetweenGuidancePoints) {
    m_current.m_left = position.LeftPosition;
    m_current.m_right = position.RightPosition;
    m_current.m_fourth = position.m_fourthPoint;
    m_current.m_fifth = position.m_fifthPoint;
  } else {
    C3DCoord first = kNoPoint, second = kNoPoint;
    const int points = position.m_pGuidanceSettings
                           ? position.m_pGuidanceSettings->GetGuidancePointPositions(
                                 position.LeftPosition, position.RightPosition, &first, &second)
                           : 0;
    // Without two guidance points nothing is mapped.
    m_current.m_left = points == 2 ? first : kNoPoint;
    m_current.m_right = points == 2 ? second : kNoPoint;
  }
  m_current.m_dwTime = position.GetTimeStamp();
  bool acceptable = true;
  if (const auto* excavator = dynamic_cast<const CExcavatorMachinePosition*>(&position)) {
    const C3DCoord& centre = position.CentrePosition;
    const C3DCoord& reference = excavator->BoomPivotPosition;
    m_current.m_dReach = Present(centre) && Present(reference) ? std::sqrt(Squared(centre, reference)) : kNone;
    // The reach may shrink freely but grow by less than 0.05 from one position to the next. After
    // 6.00, a reach of 6.04 is accepted and 6.06 is not. A previous reach of kNone accepts any
    // finite one.
    acceptable = Finite(m_current.m_dReach) && m_current.m_dReach < m_previous.m_dReach + 0.05;
  }
  // Cleared first, so a side without a sensor keeps kNone instead of the value of an earlier
  // position.
  m_current.m_dLeftGuidance = m_current.m_dRightGuidance = kNone;
  m_current.m_dLeftElevation = m_current.m_dRightElevation = kNone;
  m_current.m_dFourthGuidance = m_current.m_dFifthGuidance = kNone;
  if (guidance) {
    // Elevations come from the position the guidance was computed for, when it carries one, so
    // that they belong with its cut and fill values.
    const CMachinePosition* from = guidance->m_pPosition ? guidance->m_pPosition.get() : &position;
    const CVerticalGuidanceSettings* vg = position.m_pGuidanceSettings.get();
    if (!vg || vg->HasLeftSensor()) {
      m_current.m_dLeftGuidance = guidance->m_dLeftCutFill;
      m_current.m_dLeftElevation = from->LeftPosition.z;
    }
    if (!vg || vg->HasRightSensor()) {
      m_current.m_dRightGuidance = guidance->m_dRightCutFill;
      m_current.m_dRightElevation = from->RightPosition.z;
    }
    if (m_settings.m_nMachineType == kExcavatorMachineType) {
      m_current.m_dFourthGuidance = guidance->m_adTrackPointCutFill[0];
      m_current.m_dFifthGuidance = guidance->m_adTrackPointCutFill[1];
    }
  } else {
    m_current.m_dLeftElevation = position.LeftPosition.z;
    m_current.m_dRightElevation = position.RightPosition.z;
  }
  return acceptable;
}

// Returns false when nothing may be written. The missing-card and low-space notices are guarded by
// flags, so they are not repeated for every swath.
bool CSwathBuilder::CheckStorage() {
  const SCoverageStorage& storage = GetCoverageStorage();
  if (!storage.m_isCardPresent()) {
    if (!m_bNoCardTold) {
      Log("Coverage file closed because no card is present.");
      PublishSimpleUIEvent(137, 0);
      m_bNoCardTold = true;
    }
    return false;
  }
  ULONGLONG free = 0;
  // When the free space cannot be read, mapping goes on: both limits apply only to a known figure.
  const bool known = storage.m_getFreeBytes(&free);
  if (known && free < kStorageWarningBytes && !m_bLowTold) {
    Log("Coverage file limit warning - %d Bytes card space left", static_cast<int>(kStorageWarningBytes));
    PublishSimpleUIEvent(138, 0);
    m_bLowTold = true;
  }
  if (known && free < kCoverageStorageReserve) {
    Log("Coverage file closed because of a lack of disk space.");
    PublishSimpleUIEvent(139, 0);
    m_bStorageFull = true;
    return false;
  }
  return true;
}

// After a restart, BuildSwath ignores the given position for as long as it arrives with the same
// time stamp. Null cancels the wait.
void CSwathBuilder::MarkRestart(const CMachinePosition* position) {
  m_bRestart = position != nullptr;
  m_dwRestartTime = position ? position->GetTimeStamp() : 0;
}

std::unique_ptr<SSwathRecord> CSwathBuilder::BuildSwath(const CMachinePosition& position,
                                                        const CVerticalGuidanceParameters* guidance,
                                                        const CGridModel& grid, const SSwathCompaction* compaction) {
  // Returns before the edges are shifted; otherwise the same position would become both ends of
  // the next swath.
  if (m_bRestart && position.GetTimeStamp() == m_dwRestartTime) return nullptr;
  m_bRestart = false;
  // Done even if the new position is refused further down, so after a gap the next swath starts
  // from the newest position and does not bridge the gap.
  m_previous = m_current;
  const bool acceptable = TakePosition(position, guidance);
  SEdges& now = m_current;
  const SEdges& before = m_previous;
  const int map = m_settings.m_nMapType;

  if (map == 2 && m_settings.m_dRipperWidth != 0) {
    const double h = position.MachOrientation;
    if (!Finite(h)) {
      now.m_left = now.m_right = now.m_fourth = now.m_fifth = C3DCoord{kNone, kNone, 0};
    } else if (Present(now.m_left) && Present(now.m_right)) {
      // Heading is measured clockwise from the y axis: f points forward, r to the right. With
      // heading 0, edges at x = -2 and 2 on y = 0, back 5, width 3 and offset 0.5, the new edges
      // are (-1, -5) and (2, -5).
      const double fx = std::sin(h), fy = std::cos(h), rx = std::cos(h), ry = -std::sin(h);
      const double cx = (now.m_left.x + now.m_right.x) / 2 - m_settings.m_dRipperBack * fx;
      const double cy = (now.m_left.y + now.m_right.y) / 2 - m_settings.m_dRipperBack * fy;
      const double half = m_settings.m_dRipperWidth / 2, shift = m_settings.m_dRipperOffset;
      now.m_left = {cx - half * rx + shift * rx, cy - half * ry + shift * ry, 0};
      now.m_right = {cx + half * rx + shift * rx, cy + half * ry + shift * ry, 0};
    }
  }
  if (!acceptable || !Present(before.m_left) || !Present(now.m_left) || !Present(before.m_right) ||
      !Present(now.m_right))
    return nullptr;

  // Unsigned, so the difference stays right when the counter wraps: from 0xFFFFFF00 to 0x64 is 356
  // ms. A stamp that runs backwards becomes a huge difference and ends as a gap.
  const DWORD dt = now.m_dwTime - before.m_dwTime;
  if (dt >= m_settings.m_dwMaximumTime) {
    Log("Swath gap - Position times too far apart");
    return nullptr;
  }
  const double dl = Squared(before.m_left, now.m_left), dr = Squared(before.m_right, now.m_right);
  const double maximum = m_settings.m_dMaximumDistance;
  // One edge moving too far is enough to refuse the swath, as the outer edge can in a tight turn.
  if (dl > maximum * maximum || dr > maximum * maximum) {
    Log("Swath gap - Moved too far L %lfm R %lfm Time %dms", std::sqrt(dl), std::sqrt(dr), static_cast<int>(dt));
    return nullptr;
  }
  const double minimum = m_settings.m_dMinimumDistance;
  // Both edges must have stayed close, so a machine turning about one edge still draws. Small
  // steps add up: with a minimum of 0.1, steps of 0.04 wait at 0.04 and 0.08 and draw at 0.12.
  // Only the points are put back, not the time, so standing still for long does not count as a
  // time gap.
  if (dl <= minimum * minimum && dr <= minimum * minimum) {
    // Measured again from the same previous points once the machine has moved on.
    now.m_left = before.m_left, now.m_right = before.m_right;
    now.m_fourth = before.m_fourth, now.m_fifth = before.m_fifth;
    return nullptr;
  }
  // Without a known direction of travel the swath is kept. Map types not named here are drawn in
  // reverse as well.
  if (Finite(position.VelocityAzimuth) && IsHeadingReversed(position.VelocityAzimuth, position.BladeOrientation)) {
    if (map == 2) return nullptr;
    if ((map == 3 || map == 5) && !m_settings.m_bAllowBackward && !m_settings.m_bCompactor) return nullptr;
  }
  if (map == 5 && !(Finite(before.m_dLeftGuidance) && Finite(before.m_dRightGuidance) && Finite(now.m_dLeftGuidance) &&
                    Finite(now.m_dRightGuidance)))
    return nullptr;
  if ((map == 3 || map == 5) && !(Finite(now.m_dLeftElevation) && Finite(now.m_dRightElevation))) return nullptr;

  double minX = std::min({before.m_left.x, before.m_right.x, now.m_left.x, now.m_right.x});
  double maxX = std::max({before.m_left.x, before.m_right.x, now.m_left.x, now.m_right.x});
  double minY = std::min({before.m_left.y, before.m_right.y, now.m_left.y, now.m_right.y});
  double maxY = std::max({before.m_left.y, before.m_right.y, now.m_left.y, now.m_right.y});
  bool second = false;
  // The second pair is optional: if a point or a needed guidance value is missing, the swath is
  // built from the first pair alone.
  if (m_settings.m_nMachineType == kExcavatorMachineType && Present(before.m_fourth) && Present(before.m_fifth) &&
      Present(now.m_fourth) && Present(now.m_fifth) &&
      (map != 5 || (Finite(before.m_dFourthGuidance) && Finite(before.m_dFifthGuidance) &&
                    Finite(now.m_dFourthGuidance) && Finite(now.m_dFifthGuidance)))) {
    second = true;
    minX = std::min({minX, before.m_fourth.x, before.m_fifth.x, now.m_fourth.x, now.m_fifth.x});
    maxX = std::max({maxX, before.m_fourth.x, before.m_fifth.x, now.m_fourth.x, now.m_fifth.x});
    minY = std::min({minY, before.m_fourth.y, before.m_fifth.y, now.m_fourth.y, now.m_fifth.y});
    maxY = std::max({maxY, before.m_fourth.y, before.m_fifth.y, now.m_fourth.y, now.m_fifth.y});
  }
  // A box without width or height covers no ground, and the upper limit bounds the number of cells
  // one record can bring.
  if (!(maxX > minX) || !(maxY > minY) || maxX - minX > kMaximumExtent || maxY - minY > kMaximumExtent) return nullptr;
  // Asked last, so that positions refused for other reasons raise no storage messages.
  if (!CheckStorage()) return nullptr;

  // Reuses a finished record when one is at hand. It is reset in full, since fields such as the
  // compaction values are set only under conditions and would otherwise carry over.
  std::unique_ptr<SSwathRecord> record = std::move(m_pSpare);
  if (record)
    *record = SSwathRecord{};
  else
    record = std::make_unique<SSwathRecord>();
  SYSTEMTIME now_utc{};
  GetSystemTime(&now_utc);
  DWORD seconds = 0;
  if (SystemTimeToUnixTime(now_utc, &seconds)) record->m_nTime = seconds;
  // A and D are the outlines of the two pairs. B and E have the same outlines with cut and fill
  // values in place of z, and C has the elevations, so one interpolation routine serves them all.
  record->m_quadA = CSwathQuad(before.m_left, before.m_right, now.m_left, now.m_right);
  record->m_quadD = CSwathQuad(before.m_fourth, before.m_fifth, now.m_fourth, now.m_fifth);
  record->m_dCentreX = (before.m_left.x + before.m_right.x + now.m_left.x + now.m_right.x) / 4;
  record->m_dCentreY = (before.m_left.y + before.m_right.y + now.m_left.y + now.m_right.y) / 4;
  record->m_quadB =
      CSwathQuad(WithZ(before.m_left, before.m_dLeftGuidance), WithZ(before.m_right, before.m_dRightGuidance),
                 WithZ(now.m_left, now.m_dLeftGuidance), WithZ(now.m_right, now.m_dRightGuidance));
  record->m_quadE =
      CSwathQuad(WithZ(before.m_fourth, before.m_dFourthGuidance), WithZ(before.m_fifth, before.m_dFifthGuidance),
                 WithZ(now.m_fourth, now.m_dFourthGuidance), WithZ(now.m_fifth, now.m_dFifthGuidance));
  record->m_bSecondPair = second;
  record->m_adExtent[0] = minX, record->m_adExtent[1] = minY, record->m_adExtent[2] = maxX,
  record->m_adExtent[3] = maxY;
  // Lets ApplySwath notice that the grid has been replaced since; the iterator's cell and block
  // sizes come from this grid only.
  record->m_nGridSerial = grid.GetSerial();
  record->m_pCells.emplace(grid, static_cast<int32_t>(minX * 100), static_cast<int32_t>(minY * 100),
                           static_cast<int32_t>(maxX * 100), static_cast<int32_t>(maxY * 100));
  record->m_quadC =
      CSwathQuad(WithZ(before.m_left, before.m_dLeftElevation), WithZ(before.m_right, before.m_dRightElevation),
                 WithZ(now.m_left, now.m_dLeftElevation), WithZ(now.m_right, now.m_dRightElevation));
  if (compaction) {
    record->m_nKZQ = compaction->m_nKZQ;
    record->m_nRMV = compaction->m_nRMV;
    record->m_nCompactionState = compaction->m_nState;
  }
  return record;
}

// ---- writing

namespace {

// UpdateCell with the centre in metres as well (x = centre.x / 100.0, y = centre.y / 100.0).
[[gnu::always_inline]] inline void UpdateCellAt(CCoverageFileManager& files, SSwathRecord& record, SGridPoint centre,
                                                double x, double y, bool second, const SSwathSettings& settings) {
  CSwathQuad& quad = second ? record.m_quadD : record.m_quadA;
  CSwathQuad& values = second ? record.m_quadE : record.m_quadB;
  if (!quad.Contains(x, y)) return;
  CGridModel* grid = files.GetGrid();
  if (!grid) return;
  const int map = files.GetMapType();
  const int64_t time = record.m_nTime;
  switch (map) {
    case 1: {
      BYTE count = 0;
      int64_t stored = 0;
      grid->GetCoverageCell(centre, &count, &stored);
      // The count stops at 255, because one more would wrap the byte to 0; the time is still
      // renewed.
      grid->SetCoverageCell(count == 255 ? count : static_cast<BYTE>(count + 1), time, centre);
      return;
    }
    case 2:
      if (!second) grid->SetCoverageCell(1, time, centre);
      return;
    case 4:
      if (!second) grid->SetCoverageCell(record.m_nRadio, time, centre);
      return;
    case 6:
      if (!second)
        grid->UpdateKZQCell(record.m_nKZQ, record.m_nRMV, record.m_quadC.InterpolateValue(x, y), time, centre,
                            record.m_nCompactionState);
      return;
    case 3:
    case 5:
    case 7: break;
    default: return;
  }
  // Type 3 takes the elevation from the outline's own z; types 5 and 7 take cut or fill from the
  // matching value quad.
  const double v = map == 3 ? quad.InterpolateValue(x, y) : values.InterpolateValue(x, y);
  if (!Finite(v)) return;
  // Cut and fill are stored without the vertical offset, so it is subtracted on writing and added
  // on reading to compare like with like. A value of 0.5 with an offset of 0.25 is stored as 25
  // and reads back as 0.5.
  const double offset = files.GetVerticalOffset();
  int32_t raw = 0;
  double stored = kNone;
  if (map == 7) {
    if (files.GetCellValue(centre, 2, &raw) && raw != kNoElevationCm) stored = raw / 100.0 + offset;
  } else if (files.GetCellValue(centre, 0, &raw) && raw != kNoElevationCm) {
    stored = raw / 100.0 + (map == 5 ? offset : 0);
  }
  if (settings.m_bMinimumOnly && stored != kNone && !(v > stored)) return;
  if (map == 7) {
    // The second pair writes the same kind of cell as the first: a compaction cell.
    grid->UpdateKZQCutFillCell(record.m_nKZQ, record.m_nRMV, static_cast<int32_t>(std::trunc((v - offset) * 100)),
                               record.m_quadC.InterpolateValue(x, y), time, centre, record.m_nCompactionState);
    return;
  }
  // Stored in whole centimetres, cut towards zero: 1.239 becomes 123 and -1.239 becomes -123.
  grid->SetElevationCell(static_cast<int32_t>(std::trunc((map == 5 ? v - offset : v) * 100)), time, centre);
}

}  // namespace

void UpdateCell(CCoverageFileManager& files, SSwathRecord& record, SGridPoint centre, bool second,
                const SSwathSettings& settings) {
  UpdateCellAt(files, record, centre, centre.x / 100.0, centre.y / 100.0, second, settings);
}

// Returns true when the record needs no more work, whether drawn or dropped, and false when the
// budget ran out and the same record must be passed again.
bool ApplySwath(CCoverageFileManager& files, SSwathRecord& record, const SSwathSettings& settings, DWORD budgetMs) {
  std::lock_guard<std::recursive_mutex> guard(files.GetFileLock());
  CGridModel* grid = files.GetGrid();
  if (!record.m_pCells) return true;
  // A record made for another grid is dropped, since its walk follows the old grid's cells.
  if (!grid || grid->GetSerial() != record.m_nGridSerial) {
    record.m_pCells.reset();
    return true;
  }
  const DWORD start = GetCurrentTickCount();
  CGridModel::LockRenderIterators();
  bool done = true;
  {
    // The grid's lock for the whole run, after the iterators' as every cell write takes them: the
    // cells' writes then take it no more.
    const CGridModel::CCellRun cells(*grid);
    SGridPoint centre;
    // The cells come row by row, and the rows of a block have the same columns: a row's y, and
    // each column's x, are divided once and looked up after.
    constexpr int kColumns = 32;
    int32_t columnCm[kColumns];
    double columnX[kColumns];
    int columnsKnown = 0, column = 0;
    bool haveRow = false;
    int32_t rowCm = 0;
    double y = 0;
    while (record.m_pCells->Next(centre)) {
      // A new row starts again at column 0, where the values divided for the row before are
      // waiting.
      if (!haveRow || centre.y != rowCm) rowCm = centre.y, y = centre.y / 100.0, haveRow = true, column = 0;
      double x;
      // The stored centimetre value is checked too, so entries from another block are never used
      // by mistake; they only cost a new division.
      if (column < columnsKnown && columnCm[column] == centre.x) {
        x = columnX[column];
      } else {
        x = centre.x / 100.0;
        if (column < kColumns) {
          columnCm[column] = centre.x, columnX[column] = x;
          // Forgets the entries to the right, which belong to the previous set of columns. Columns
          // beyond the table are simply divided each time.
          columnsKnown = column + 1;
        }
      }
      ++column;
      UpdateCellAt(files, record, centre, x, y, false, settings);
      if (record.m_bSecondPair) UpdateCellAt(files, record, centre, x, y, true, settings);
      // Tested after the cell is written, so even a budget of 0 makes progress. The iterator has
      // already passed this cell, so the next call does not write it twice, which matters where
      // passes are counted.
      if (GetCurrentTickCount() - start > budgetMs) {
        done = false;
        break;
      }
    }
    if (done) grid->FlushIdleBlocks(true);
  }
  // The last centre is stored only for a swath drawn to its end, and dropping the iterator makes a
  // further call return true at once.
  if (done) {
    files.StoreLastSwathCentre(record.m_dCentreX, record.m_dCentreY);
    record.m_pCells.reset();
  }
  // Released by hand, after the grid's lock has ended with the inner scope. A return added between
  // the locking call and here would leave the iterators locked.
  CGridModel::UnlockRenderIterators();
  return done;
}
