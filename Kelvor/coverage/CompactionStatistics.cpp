/*
 * Walks the cell blocks of a coverage or compaction grid and accumulates the figures of an
 * in-field report: KZQ bands, lift thickness, pass counts, weak and under-passed areas, and the
 * station extremes along a guidance line. GatherStatistics chooses the pass by map type; the pass
 * holds the grid lock, loads block after block and feeds the cells to the report's Add methods.
 * The getters turn the sums into means, percentages and areas on demand. Before a compaction pass
 * the settings need their cell size and then ComputeWindowSizes, because the search windows are
 * built from the result.
 */
#include "Kelvor/coverage/CompactionStatistics.h"

#include <cmath>
#include <cstring>

#include "Kelvor/machine/SettingsAccess.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "host/kernel/Tick.h"
#include "settings/schema/CommonSections.h"

namespace {

namespace C = regid::Coverage;

// UTC seconds, as the cells' pass times are stamped: a local-time conversion would put the report
// hours before or after its own cells wherever the zone is not UTC.
int32_t CalendarTimeNow() {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  DWORD seconds = 0;
  if (now.wYear < 1900 || !SystemTimeToUnixTime(now, &seconds)) return 0;
  return static_cast<int32_t>(seconds);
}

// Cells lie back to back in a byte buffer without regard to alignment, so a record is copied out
// rather than read through a cast pointer.
template <class T>
T Load(const BYTE* cell) {
  T record;
  std::memcpy(&record, cell, sizeof record);
  return record;
}

void Log(const char* format, auto... args) {
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, format, args...);
}

}  // namespace

// Two zeros stand for no measurement: AddKZQValue leaves such a cell out of the bands, the mean
// and the cell count.
bool AnyNonZero(WORD a, WORD b) { return a != 0 || b != 0; }

// The over-lift limit is the maximum thickness raised by a percentage: 0.30 with 10 percent gives
// 0.33. Cell size, scale and window sizes are not read from the settings store here.
CCompactionStatisticsSettings::CCompactionStatisticsSettings()
    : m_nRequiredPasses(ReadByte(ESection::eCoverage, C::CoverageRequiredPasses)),
      m_dOverLiftLimit(ReadDouble(ESection::eCoverage, C::MaxLiftThickness) *
                       (ReadDouble(ESection::eCoverage, C::InFieldReportOverLiftPercent) / 100 + 1)),
      m_nWeakAreas(ReadByte(ESection::eCoverage, C::InFieldReportNumberOfAreas)),
      m_nUnderPassedAreas(ReadByte(ESection::eCoverage, C::InFieldReportNumberOfAreasPassCount)),
      m_nPassCountLimit(ReadByte(ESection::eCoverage, C::InFieldReportPassCount)),
      m_dWeakAreaSize(ReadDouble(ESection::eCoverage, C::InFieldReportAreaSize)),
      m_dUnderPassedAreaSize(ReadDouble(ESection::eCoverage, C::InFieldReportAreaSizePassCount)) {}

int CCompactionStatisticsSettings::WindowSize(double area, uint32_t cellSize) {
  // Written as a negated comparison so that a NaN area also gives 0, as zero and negative areas
  // do.
  if (!(area > 0) || cellSize == 0) return 0;
  // Side of a square of this area, in cells, with the cell size in hundredths of the area's length
  // unit. Area 25 and cell size 34 give 500 / 34 = 14.7, so 15 cells. A tiny area that rounds to 0
  // still gets a window of one cell.
  const int w = static_cast<int>(std::round(std::sqrt(area) * 100.0 / cellSize));
  return w <= 0 ? 1 : w;
}

void CCompactionStatisticsSettings::ComputeWindowSizes() {
  m_nWeakWindow = WindowSize(m_dWeakAreaSize, m_nCellSize);
  m_nUnderPassedWindow = WindowSize(m_dUnderPassedAreaSize, m_nCellSize);
}

// The count test makes the first value both minimum and maximum; without it the initial zeros
// would win over values that are all positive or all negative.
void SRunningStatistics::Add(double value) {
  if (m_nCount == 0 || value < m_dMin) m_dMin = value;
  if (m_nCount == 0 || value > m_dMax) m_dMax = value;
  ++m_nCount;
  m_dSum += value;
  m_dSumSquares += value * value;
}

CInFieldCompactionReportResponse::CInFieldCompactionReportResponse() = default;

CInFieldCompactionReportResponse::CInFieldCompactionReportResponse(
    std::shared_ptr<CCompactionStatisticsSettings> settings)
    : m_pSettings(std::move(settings)) {
  Reset();
  const uint32_t target = ReadUShort(ESection::eCoverage, C::CoverageTargetKZQ);
  // Each scale is a whole percentage of the target, with the remainder dropped: 95 percent of 70
  // is 6650 / 100 = 66. Reset has to come first, as it replaces the band list.
  for (const CRegEntryID* scale : {&C::KZQScale1, &C::KZQScale2, &C::KZQScale3, &C::KZQScale4})
    AddThreshold(static_cast<WORD>(ReadUShort(ESection::eCoverage, *scale) * target / 100));
  // The creation time is only a placeholder for the earliest pass: the first timed cell replaces
  // it whatever its value, because m_bSawTime is still false.
  m_nEarliestPassTime = m_nCreationTime = CalendarTimeNow();
}

void CInFieldCompactionReportResponse::Reset() {
  // One default band remains beneath the thresholds added later, so values below all of them still
  // have a band to fall into.
  m_bands.assign(1, SBand{});
  m_nCompactionCells = 0;
  m_nPassCells = 0;
  m_kzq = {};
  m_lift = {};
  m_passCounts.clear();
}

// Keeps the bands in descending order, which the binary search in AddKZQValue depends on. Counts
// already taken are not redistributed, so thresholds belong before the first value.
void CInFieldCompactionReportResponse::AddThreshold(int32_t threshold) {
  m_bands.push_back({threshold, 0});
  std::stable_sort(m_bands.begin(), m_bands.end(),
                   [](const SBand& a, const SBand& b) { return a.m_nThreshold > b.m_nThreshold; });
}

void CInFieldCompactionReportResponse::AddKZQValue(WORD kzq, WORD rmv) {
  // A record made without settings has no bands (it is only a copy target) and counts nothing.
  if (!AnyNonZero(kzq, rmv) || m_bands.empty()) return;
  // Finds the first band whose threshold is not above the value. With thresholds 100, 90 and 80, a
  // value of 95 counts in the 90 band, and so does exactly 90.
  auto it = std::partition_point(m_bands.begin(), m_bands.end(),
                                 [kzq](const SBand& band) { return static_cast<uint32_t>(band.m_nThreshold) > kzq; });
  // A value below every threshold goes to the last, lowest band, so the band counts add up to
  // m_nCompactionCells.
  if (it == m_bands.end()) it = std::prev(m_bands.end());
  ++it->m_nCount;
  m_kzq.Add(kzq);
  ++m_nCompactionCells;
}

void CInFieldCompactionReportResponse::AddPassed(int32_t time, BYTE passes) {
  // The time counts even when the cell has no passes; only the pass statistics below leave such a
  // cell out.
  if (!m_bSawTime || time < m_nEarliestPassTime) m_nEarliestPassTime = time;
  m_bSawTime = true;
  if (passes != 0 && m_pSettings) {
    // All counts above the requirement share one bin: with 4 required, cells with 5 and with 9
    // passes are both counted under 5.
    const int capped = std::min<int>(passes, m_pSettings->m_nRequiredPasses + 1);
    ++m_passCounts[capped];
    ++m_nPassCells;
  }
}

void CInFieldCompactionReportResponse::AddCoverageCell(const coverage_time_t_packed& cell, SGridPoint position,
                                                       const CGuidableLine* line) {
  // A time of zero or less marks a cell without a recorded pass, which must not pull the earliest
  // pass time down.
  if (cell.time <= 0) return;
  AddPassed(cell.time, cell.value);
  TrackGuidanceExtremes(line, position);
}

namespace {

// The 25- and 29-byte compaction records share the fields the report reads.
template <class T>
void AddCompactionCell(CInFieldCompactionReportResponse& report, const T& cell, SGridPoint position,
                       const CGuidableLine* line, auto addPassed) {
  if (cell.time <= 0) return;
  report.AddKZQValue(cell.kzq, cell.rmv);
  addPassed(cell.time, cell.passes);
  // Both heights must be known, since subtracting the kNoValue marker would yield a meaningless
  // thickness. A surface now lower than the previous lift gives a negative one.
  if (cell.previousLift != kNoValue && cell.current != kNoValue)
    report.AddLiftThickness(cell.current - cell.previousLift);
  report.TrackGuidanceExtremes(line, position);
}

}  // namespace

void CInFieldCompactionReportResponse::AddKZQCell(const kzq_time_t_packed& cell, SGridPoint position,
                                                  const CGuidableLine* line) {
  AddCompactionCell(*this, cell, position, line, [this](int32_t time, BYTE passes) { AddPassed(time, passes); });
}

void CInFieldCompactionReportResponse::AddKZQCutFillCell(const kzqcutfill_time_t_packed& cell, SGridPoint position,
                                                         const CGuidableLine* line) {
  AddCompactionCell(*this, cell, position, line, [this](int32_t time, BYTE passes) { AddPassed(time, passes); });
}

// Takes world coordinates and answers false for a point that is not finite, lies outside the
// line's integer space, or has no element or only a gap as its best match. `result` is written on
// success alone.
bool CInFieldCompactionReportResponse::EvaluateGuidanceLineAt(const CGuidableLine& line, double x, double y,
                                                              CGuidableElementLocation& result) {
  const CIntegerSpace& space = line.GetIntegerSpace();
  // The range check has to precede WorldToInteger, which converts the point into that bounded
  // space.
  if (!std::isfinite(x) || !std::isfinite(y) || !space.ContainsWorldPoint(x, y)) return false;
  CGuidableElementLocation location;
  location.m_point = space.WorldToInteger(x, y);
  EElementLocation code = eNotComputed;
  const CGuidableElement* element =
      line.FindBestElementAt(location.m_point, location.m_dDistance, location.m_dParameter, code);
  if (element == nullptr || element->IsGap()) return false;
  double parameter = 0;
  element->Locate(location.m_point, parameter, location.m_dOffset, code);
  line.FillGuidanceResult(element, location, code);
  result = location;
  return true;
}

// Cell positions are in grid units and are divided by the scale to get world coordinates. Cells
// that cannot be placed on the line, or have no station, leave both extremes alone.
void CInFieldCompactionReportResponse::TrackGuidanceExtremes(const CGuidableLine* line, SGridPoint position) {
  if (line == nullptr || !m_pSettings) return;
  CGuidableElementLocation location;
  if (!EvaluateGuidanceLineAt(*line, position.x / m_pSettings->m_dScale, position.y / m_pSettings->m_dScale, location))
    return;
  const SGuidanceEntry entry{false, location.InterpolateStation(), location.m_dOffset, location.m_dDirection};
  if (entry.m_dStation == kNoValue) return;
  // The first placed cell becomes both lowest and highest. On equal stations the earlier cell
  // stays, as the comparisons are strict.
  if (m_lowest.m_bEmpty || entry.m_dStation < m_lowest.m_dStation) m_lowest = entry;
  if (m_highest.m_bEmpty || entry.m_dStation > m_highest.m_dStation) m_highest = entry;
}

void CInFieldCompactionReportResponse::AddLiftThickness(double thickness) {
  m_lift.Add(thickness);
  // Only a thickness strictly above the limit counts as over-lift; one equal to it does not.
  if (m_pSettings && thickness > m_pSettings->m_dOverLiftLimit) ++m_nOverLiftCells;
}

// Turns search windows into report areas. Without a line an area keeps its world x and y; with
// one, the same two fields hold station and offset, and m_bStationOffset tells readers which pair
// they have.
void CInFieldCompactionReportResponse::AddAreas(std::vector<SArea>& areas, const std::vector<SSearchWindow>& windows,
                                                double half, const CGuidableLine* line) {
  if (!m_pSettings) return;
  bool used = false;
  for (const SSearchWindow& w : windows) {
    // `half` moves the window's corner to its centre before scaling: corner 1000, half 255 and a
    // scale of 100 give 12.55.
    const double x = (w.m_nX + half) / m_pSettings->m_dScale, y = (w.m_nY + half) / m_pSettings->m_dScale;
    SArea area{w.m_dMean, x, y};
    if (line != nullptr) {
      CGuidableElementLocation location;
      // Cleared before the lookup, so an area that cannot be placed on the line is logged and
      // dropped below instead of passing its x and y off as station and offset.
      area.m_dFirst = area.m_dSecond = kNoValue;
      if (EvaluateGuidanceLineAt(*line, x, y, location))
        area.m_dFirst = location.InterpolateStation(), area.m_dSecond = location.m_dOffset;
      used = true;
    }
    if (area.m_dFirst == kNoValue || area.m_dSecond == kNoValue) {
      Log("Compaction Report: Null position found when looking up station offset(x=%d,y=%d)", w.m_nX, w.m_nY);
      continue;
    }
    areas.push_back(area);
  }
  if (used) m_bStationOffset = true;
}

void CInFieldCompactionReportResponse::AddWeakAreas(const std::vector<SSearchWindow>& windows, double half,
                                                    const CGuidableLine* line) {
  AddAreas(m_weakAreas, windows, half, line);
}

void CInFieldCompactionReportResponse::AddUnderPassedAreas(const std::vector<SSearchWindow>& windows, double half,
                                                           const CGuidableLine* line) {
  AddAreas(m_underPassedAreas, windows, half, line);
}

void CInFieldCompactionReportResponse::CopyFrom(const CInFieldCompactionReportResponse& other) {
  if (this != &other) *this = other;
}

void CInFieldCompactionReportResponse::WriteLog() const {
  Log("Compaction Report - Status = %s", m_bComplete ? "Completed" : "Aborted");
  // The counts are cast to int because %d reads an int from the variable arguments.
  for (const SBand& band : m_bands)
    Log("Compaction Report - Threshold = %d Count = %d", band.m_nThreshold, static_cast<int>(band.m_nCount));
  for (const auto& [passes, count] : m_passCounts)
    Log("Compaction Report - Pass Counts = %d Count = %d", passes, static_cast<int>(count));
  constexpr size_t kLoggedAreas = 7;
  for (size_t i = 0; i < std::min(kLoggedAreas, m_weakAreas.size()); ++i)
    Log("Compaction Report - Low CMV Area (%d) %.2G, %.2G Ave CMV = %.2G", static_cast<int>(i), m_weakAreas[i].m_dFirst,
        m_weakAreas[i].m_dSecond, m_weakAreas[i].m_dMean);
  for (size_t i = 0; i < std::min(kLoggedAreas, m_underPassedAreas.size()); ++i)
    Log("Compaction Report - Low Pass Count Area (%d) %.2G, %.2G Ave PC = %.2G", static_cast<int>(i),
        m_underPassedAreas[i].m_dFirst, m_underPassedAreas[i].m_dSecond, m_underPassedAreas[i].m_dMean);
}

// With no values the sum is still 0 and is returned as it is, which avoids dividing by zero.
double CInFieldCompactionReportResponse::GetMeanKZQ() const {
  return m_kzq.m_nCount ? m_kzq.m_dSum / m_kzq.m_nCount : m_kzq.m_dSum;
}
int32_t CInFieldCompactionReportResponse::GetFirstPassTime() const { return m_bSawTime ? m_nEarliestPassTime : 0; }
// Taken from the clock at the time of the call, so later calls give later times; 0 until a timed
// cell has been seen.
int64_t CInFieldCompactionReportResponse::GetReportTime() const { return m_bSawTime ? CalendarTimeNow() : 0; }

double CInFieldCompactionReportResponse::GetCoveredArea() const {
  if (!m_pSettings) return 0;
  const double s = m_pSettings->m_nCellSize;
  // A cell may be in both counts, so the larger is used rather than their sum. 1000 cells of size
  // 34 give 34 * 34 * 1000 / 10000 = 115.6.
  return s * s * std::max(m_nCompactionCells, m_nPassCells) / 10000.0;
}

// Bin 0 is the band with the highest threshold. The share is of cells with a compaction reading,
// not of all cells visited.
double CInFieldCompactionReportResponse::GetBinPercent(size_t bin) const {
  if (m_nCompactionCells == 0 || bin >= m_bands.size()) return 0;
  return m_bands[bin].m_nCount * 100.0 / m_nCompactionCells;
}

// Weighted by cells: 10 cells with 3 passes and 30 with 5 give 180 / 40 = 4.5. The bins are capped
// in AddPassed, so the mean cannot exceed the required passes plus one.
double CInFieldCompactionReportResponse::GetMeanPassCount() const {
  double sum = 0, cells = 0;
  for (const auto& [passes, count] : m_passCounts) sum += static_cast<double>(passes) * count, cells += count;
  return cells ? sum / cells : 0;
}

// Asking for the required passes plus one gives the share of all cells above the requirement; any
// higher number has no bin and gives 0.
double CInFieldCompactionReportResponse::GetPassCountPercent(int passes) const {
  auto it = m_passCounts.find(passes);
  if (it == m_passCounts.end() || m_nPassCells == 0) return 0;
  return it->second * 100.0 / m_nPassCells;
}

// ---- the passes

namespace {

template <class T>
void GatherCompaction(CGridModel& grid, CInFieldCompactionReportResponse& report,
                      const CCompactionStatisticsSettings& settings, const CGuidableLine* line) {
  // Held for the whole pass, so threads that take the same lock cannot change the block map while
  // it is iterated.
  std::lock_guard<std::recursive_mutex> guard(grid.GetLock());
  const uint32_t n = grid.GetCellsPerSide();
  auto weak = std::make_shared<CWeakCMVAreaSearchWindowProc>(settings.m_nWeakWindow, grid.GetCellSize(), n);
  auto under = std::make_shared<CLowPassCountSearchWindowProc>(settings.m_nUnderPassedWindow, grid.GetCellSize(), n,
                                                               settings.m_nPassCountLimit);
  {
    // The inner scope destroys the block processor before SelectLowest is called; the shared
    // pointers keep both search procs alive beyond it.
    CCommonBlockProcessor<T> blocks(grid);
    blocks.AddProcessor(weak);
    blocks.AddProcessor(under);
    for (const auto& [key, entry] : grid.GetBlockMap()) {
      if (grid.IsCancelled()) {
        // Returning here keeps the figures gathered so far but skips the area search, so a
        // cancelled pass adds no areas.
        report.m_bComplete = false;
        return;
      }
      CCommonBlock* block = entry;
      if (!grid.LoadBlockData(*block)) continue;
      for (uint32_t i = 0; i < n * n; ++i) {
        if (grid.IsCancelled()) break;
        const auto cell = Load<T>(block->m_pCells.get() + static_cast<size_t>(i) * sizeof(T));
        const SGridPoint position = grid.CellPosition(i, block->m_origin);
        // The record size tells the two compaction layouts apart. The branch must be resolved at
        // compile time, as each Add method accepts only its own record type.
        if constexpr (sizeof(T) == sizeof(kzq_time_t_packed))
          report.AddKZQCell(cell, position, line);
        else
          report.AddKZQCutFillCell(cell, position, line);
      }
      // Handed to the search windows once the loop above has finished reading the block's cells.
      blocks.AddBlock(block);
    }
  }
  const double s = grid.GetCellSize();
  // Half the window's side in grid units: 15 cells of size 34 give 255. AddAreas uses it to report
  // the centre of a window.
  report.AddWeakAreas(weak->SelectLowest(settings.m_nWeakAreas), settings.m_nWeakWindow * 0.5 * s, line);
  report.AddUnderPassedAreas(under->SelectLowest(settings.m_nUnderPassedAreas), settings.m_nUnderPassedWindow * 0.5 * s,
                             line);
}

void GatherCoverage(CGridModel& grid, CInFieldCompactionReportResponse& report, const CGuidableLine* line) {
  std::lock_guard<std::recursive_mutex> guard(grid.GetLock());
  const uint32_t n = grid.GetCellsPerSide();
  for (const auto& [key, block] : grid.GetBlockMap()) {
    if (grid.IsCancelled()) {
      report.m_bComplete = false;
      return;
    }
    if (!grid.LoadBlockData(*block)) continue;
    // The stride of 5 bytes must match the size of coverage_time_t_packed, or every cell after the
    // first would be read from the wrong place.
    for (uint32_t i = 0; i < n * n && !grid.IsCancelled(); ++i)
      report.AddCoverageCell(Load<coverage_time_t_packed>(block->m_pCells.get() + static_cast<size_t>(i) * 5),
                             grid.CellPosition(i, block->m_origin), line);
    // Given back block by block, so that walking a large map need not keep all its cells in
    // memory.
    grid.ReleaseCellsIfUnused(*block);
  }
}

}  // namespace

// Map types other than 1, 6 and 7 leave the report unchanged. Window sizes and area counts come
// from `settings`, but the scale and required passes come from the report's own settings, so both
// should describe the same grid.
void GatherStatistics(CGridModel& grid, int mapType, CInFieldCompactionReportResponse& report,
                      const CCompactionStatisticsSettings& settings, const CGuidableLine* line) {
  switch (mapType) {
    case 1: GatherCoverage(grid, report, line); break;
    case 6: GatherCompaction<kzq_time_t_packed>(grid, report, settings, line); break;
    case 7: GatherCompaction<kzqcutfill_time_t_packed>(grid, report, settings, line); break;
    default: break;
  }
}
