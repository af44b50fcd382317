/*
 * Converts between typed cell values and the packed records held in a grid's blocks, and gives
 * each map type its no-value cell, type record, averages, block summary and new lift. An accessor
 * takes the cell lock, finds the record with CellForWrite or CellForRead, copies it whole and,
 * after a write, reports it through CellWritten. Summaries reduce a block's cells to means stored
 * in the block and clear its stale mark; a new lift rewrites the cells and sets that mark again.
 * CreateGridModel chooses the class by map type.
 */
#include "Kelvor/coverage/CellTypes.h"

#include <cstring>

#include "Kelvor/coverage/KZQProofingSummary.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "settings/schema/CommonSections.h"

namespace {

// Copies instead of casting the pointer, because packed records start at any byte offset: the
// second 25-byte record begins at byte 25, where its fields are not aligned.
template <class T>
T Load(const BYTE* cell) {
  T record;
  std::memcpy(&record, cell, sizeof record);
  return record;
}

template <class T>
void Store(BYTE* cell, const T& record) {
  std::memcpy(cell, &record, sizeof record);
}

// A compaction cell without a value has zero counts and time; only its two lift elevations need
// kNoValue, since 0 m is a real elevation.
constexpr kzq_time_t_packed kNoKZQ{0, 0, 0, 0, kNoValue, kNoValue};
constexpr kzqcutfill_time_t_packed kNoKZQCutFill{0, 0, 0, kNoElevationCm, 0, kNoValue, kNoValue};

// The record array bounds the length, so zeros must not exceed 29. The two kNoValue doubles fill
// its last 16 bytes, 13 to 20 and 21 to 28.
bool WriteZeros(CGridModel& model, size_t zeros, bool twoNoValues) {
  if (!model.IsOpen()) return false;
  BYTE record[29] = {};
  if (twoNoValues) {
    std::memcpy(record + 13, &kNoValue, 8);
    std::memcpy(record + 21, &kNoValue, 8);
  }
  return model.WriteRaw(record, static_cast<DWORD>(zeros));
}

// Division truncates toward zero, so a sum of -7 over 2 gives -3. The sum is 64-bit so that many
// large cell values can't overflow it.
int32_t Mean(int64_t sum, int64_t count) { return count ? static_cast<int32_t>(sum / count) : 0; }

// The compaction summary of both compaction classes; `mapped` is null for the 25-byte record.
template <class T>
void CompactionSummary(CCommonBlock& block, int32_t threshold, uint32_t cellsPerSide, bool withMapped) {
  const uint32_t cells = cellsPerSide * cellsPerSide;
  // Rounded down: a block of 10 by 10 needs 25 cells, one of 3 by 3 needs 2.
  const int64_t quarter = cells / 4;
  int64_t valued = 0, kzqSum = 0, rmvSum = 0, proofing = 0, proofKzq = 0, proofRmv = 0;
  int64_t passed = 0, passSum = 0, mappedCount = 0, mappedSum = 0;
  block.m_nProofingThresholdUsed = threshold;
  for (uint32_t i = 0; i < cells; ++i) {
    const auto c = Load<T>(block.m_pCells.get() + static_cast<size_t>(i) * sizeof(T));
    // A kzq of 0 means no value here, so a cell cleared by mode 1 of UpdateKZQCell still counts
    // for the pass mean below but not for the kzq and rmv means.
    if (c.kzq != 0) {
      ++valued, kzqSum += c.kzq, rmvSum += c.rmv;
      if (c.time > threshold) ++proofing, proofKzq += c.kzq, proofRmv += c.rmv;
    }
    if (c.passes != 0) ++passed, passSum += c.passes;
    // Must be resolved at compile time, as the 25-byte record has no mapped field to name.
    if constexpr (sizeof(T) == sizeof(kzqcutfill_time_t_packed))
      if (withMapped && c.mapped != kNoElevationCm) ++mappedCount, mappedSum += c.mapped;
  }
  // The test against 0 matters for blocks of fewer than four cells, where quarter is 0.
  const bool enough = valued != 0 && valued >= quarter;
  block.m_nMainSummary = enough ? Mean(kzqSum, valued) : 0;
  block.m_nRMVMean = enough ? Mean(rmvSum, valued) : 0;
  // The proofing means need no quarter of their own: once the block has enough values, a single
  // cell passed after the threshold sets them.
  block.m_nProofingKZQMean = enough ? Mean(proofKzq, proofing) : 0;
  block.m_nProofingRMVMean = enough ? Mean(proofRmv, proofing) : 0;
  // Judged by the count of passed cells, so this mean can be present while the kzq mean is 0 for
  // want of values.
  block.m_nPassCountMean = passed != 0 && passed >= quarter ? Mean(passSum, passed) : 0;
  if (withMapped) block.m_nCutFillMean = enough && mappedCount ? Mean(mappedSum, mappedCount) : kNoElevationCm;
  block.m_bSummaryStale = false;
}

// Records with kzq 0 count as well, unlike in CompactionSummary: 400 and 0 average 200. No records
// give 0.
template <class T>
int AverageKZQ(const BYTE* records, size_t count) {
  int64_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum += Load<T>(records + i * sizeof(T)).kzq;
  return count ? static_cast<int>(sum / static_cast<int64_t>(count)) : 0;
}

}  // namespace

// ---- typed accessors

bool CGridModel::SetCoverageCell(BYTE value, int64_t time, SGridPoint position) {
  // The guard lasts until return, so finding the cell, storing the record and reporting it happen
  // under one hold of the lock.
  const CCellLock guard(*this);
  CCommonBlock* block = nullptr;
  WORD column = 0, row = 0;
  BYTE* cell = CellForWrite(position, sizeof(coverage_time_t_packed), &block, &column, &row);
  if (!cell) return false;
  // Only the low 32 bits of the time are kept, and they read back sign-extended: 0x180000001 is
  // stored as 0x80000001 and returns as -2147483647.
  Store(cell, coverage_time_t_packed{value, static_cast<int32_t>(time)});
  CellWritten(*block, column, row, cell);
  return true;
}

// On false the outputs are untouched. A never-written cell in an existing block still succeeds and
// yields the map's no-value cell.
bool CGridModel::GetCoverageCell(SGridPoint position, BYTE* value, int64_t* time) {
  const CCellLock guard(*this);
  const BYTE* cell = CellForRead(position, sizeof(coverage_time_t_packed));
  if (!cell) return false;
  const auto c = Load<coverage_time_t_packed>(cell);
  *value = c.value;
  *time = c.time;
  return true;
}

bool CGridModel::SetElevationCell(int32_t elevation, int64_t time, SGridPoint position) {
  const CCellLock guard(*this);
  CCommonBlock* block = nullptr;
  WORD column = 0, row = 0;
  BYTE* cell = CellForWrite(position, sizeof(elevation_time_t_packed), &block, &column, &row);
  if (!cell) return false;
  Store(cell, elevation_time_t_packed{elevation, static_cast<int32_t>(time)});
  CellWritten(*block, column, row, cell);
  return true;
}

bool CGridModel::GetElevationCell(SGridPoint position, int32_t* elevation, int64_t* time) {
  const CCellLock guard(*this);
  const BYTE* cell = CellForRead(position, sizeof(elevation_time_t_packed));
  if (!cell) return false;
  const auto c = Load<elevation_time_t_packed>(cell);
  *elevation = c.elevation;
  *time = c.time;
  return true;
}

// Replaces the whole record, previousLift included; UpdateKZQCell is the one that builds on what
// is stored.
bool CGridModel::SetKZQCell(WORD kzq, WORD rmv, BYTE passes, double previousLift, double current, int64_t time,
                            SGridPoint position) {
  const CCellLock guard(*this);
  CCommonBlock* block = nullptr;
  WORD column = 0, row = 0;
  BYTE* cell = CellForWrite(position, sizeof(kzq_time_t_packed), &block, &column, &row);
  if (!cell) return false;
  Store(cell, kzq_time_t_packed{passes, kzq, rmv, static_cast<int32_t>(time), previousLift, current});
  CellWritten(*block, column, row, cell);
  return true;
}

// The cell's current elevation is not among the outputs; it shows up as previousLift once
// StartNewLayer has moved it.
bool CGridModel::GetKZQCell(SGridPoint position, WORD* kzq, WORD* rmv, BYTE* passes, double* previousLift,
                            int64_t* time) {
  const CCellLock guard(*this);
  const BYTE* cell = CellForRead(position, sizeof(kzq_time_t_packed));
  if (!cell) return false;
  const auto c = Load<kzq_time_t_packed>(cell);
  *kzq = c.kzq, *rmv = c.rmv, *passes = c.passes, *previousLift = c.previousLift, *time = c.time;
  return true;
}

// Records one more pass and returns the new pass count, or -1 if the cell can't be written. Mode 2
// keeps the stored kzq and rmv, mode 1 zeroes them, and other modes store the arguments. With 400
// stored, a pass bringing 700 leaves 400 in mode 2 and 0 in mode 1.
int CGridModel::UpdateKZQCell(WORD kzq, WORD rmv, double current, int64_t time, SGridPoint position, int mode) {
  const CCellLock guard(*this);
  CCommonBlock* block = nullptr;
  WORD column = 0, row = 0;
  BYTE* cell = CellForWrite(position, sizeof(kzq_time_t_packed), &block, &column, &row);
  if (!cell) return -1;
  const auto stored = Load<kzq_time_t_packed>(cell);
  // The count stops at 255; one more would wrap the byte to 0, which reads as never passed.
  const BYTE passes = stored.passes == 255 ? 255 : static_cast<BYTE>(stored.passes + 1);
  if (mode == 2) kzq = stored.kzq, rmv = stored.rmv;
  if (mode == 1) kzq = 0, rmv = 0;
  // Time and current elevation are replaced in every mode, while previousLift is carried over
  // because only a new lift may move it.
  Store(cell, kzq_time_t_packed{passes, kzq, rmv, static_cast<int32_t>(time), stored.previousLift, current});
  CellWritten(*block, column, row, cell);
  return passes;
}

bool CGridModel::SetKZQCutFillCell(WORD kzq, WORD rmv, BYTE passes, int32_t mapped, double previousLift, double current,
                                   int64_t time, SGridPoint position) {
  const CCellLock guard(*this);
  CCommonBlock* block = nullptr;
  WORD column = 0, row = 0;
  BYTE* cell = CellForWrite(position, sizeof(kzqcutfill_time_t_packed), &block, &column, &row);
  if (!cell) return false;
  // The initializer follows the record's field order, where mapped precedes time; swapping them
  // would still compile, as both are int32_t.
  Store(cell, kzqcutfill_time_t_packed{passes, kzq, rmv, mapped, static_cast<int32_t>(time), previousLift, current});
  CellWritten(*block, column, row, cell);
  return true;
}

bool CGridModel::GetKZQCutFillCell(SGridPoint position, WORD* kzq, WORD* rmv, BYTE* passes, int32_t* mapped,
                                   double* previousLift, int64_t* time) {
  const CCellLock guard(*this);
  const BYTE* cell = CellForRead(position, sizeof(kzqcutfill_time_t_packed));
  if (!cell) return false;
  const auto c = Load<kzqcutfill_time_t_packed>(cell);
  *kzq = c.kzq, *rmv = c.rmv, *passes = c.passes, *mapped = c.mapped, *previousLift = c.previousLift;
  *time = c.time;
  return true;
}

// Follows the modes of UpdateKZQCell, which govern only kzq and rmv: mapped is replaced even when
// mode 2 keeps the other values.
int CGridModel::UpdateKZQCutFillCell(WORD kzq, WORD rmv, int32_t mapped, double current, int64_t time,
                                     SGridPoint position, int mode) {
  const CCellLock guard(*this);
  CCommonBlock* block = nullptr;
  WORD column = 0, row = 0;
  BYTE* cell = CellForWrite(position, sizeof(kzqcutfill_time_t_packed), &block, &column, &row);
  if (!cell) return -1;
  const auto stored = Load<kzqcutfill_time_t_packed>(cell);
  const BYTE passes = stored.passes == 255 ? 255 : static_cast<BYTE>(stored.passes + 1);
  if (mode == 2) kzq = stored.kzq, rmv = stored.rmv;
  if (mode == 1) kzq = 0, rmv = 0;
  Store(cell,
        kzqcutfill_time_t_packed{passes, kzq, rmv, mapped, static_cast<int32_t>(time), stored.previousLift, current});
  CellWritten(*block, column, row, cell);
  return passes;
}

void CGridModel::CollectProofingValues(CKZQProofingSummary& collector, int64_t since) {
  const uint32_t size = GetBytesPerCell();
  // The record size identifies the compaction grids; on other grids the collector is left as it
  // was.
  if (size != sizeof(kzq_time_t_packed) && size != sizeof(kzqcutfill_time_t_packed)) return;
  // The time follows passes, kzq and rmv (1 + 2 + 2 = 5 bytes), and in the larger record the
  // 4-byte mapped too, giving 9. The kzq is at byte 1 in both.
  const size_t timeAt = size == sizeof(kzq_time_t_packed) ? 5 : 9;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  const uint32_t cells = m_dwCellsPerSide * m_dwCellsPerSide;
  for (auto& [key, block] : m_blocks) {
    if (!LoadBlockData(*block)) continue;
    for (uint32_t i = 0; i < cells; ++i) {
      const BYTE* cell = block->m_pCells.get() + static_cast<size_t>(i) * size;
      int32_t time = 0;
      WORD kzq = 0;
      std::memcpy(&time, cell + timeAt, 4);
      std::memcpy(&kzq, cell + 1, 2);
      // Strictly later, so with since at 10 a cell passed at 10 is left out. A kzq of 0 is still
      // handed on, which lets passed cells without a value weigh in the percentages.
      if (time > since) collector.AddValue(kzq);
    }
    // Lets go of cells loaded just for this walk before the next block is loaded.
    ReleaseCellsIfUnused(*block);
  }
}

// ---- CCoverageType

CCoverageType::CCoverageType(WORD typeCode, uint32_t cellSize, uint32_t cellsPerSide)
    : CGridModel(typeCode, cellSize, cellsPerSide), m_nNoValue(typeCode == 13 ? 0 : 0xFF) {}

// Too little room returns false and leaves the buffer untouched.
bool CCoverageType::FillNoValueCell(BYTE* buffer, size_t room) const {
  if (room < 5) return false;
  Store(buffer, coverage_time_t_packed{m_nNoValue, 0});
  return true;
}

bool CCoverageType::WriteTypeRecord() { return WriteZeros(*this, 29, false); }

// Steps over 5-byte records reading the first byte of each, the value. No-value records are
// averaged in, unlike in ComputeBlockSummary.
int CCoverageType::AverageCells(const BYTE* records, size_t count) const {
  int64_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum += records[i * 5];
  return count ? static_cast<int>(sum / static_cast<int64_t>(count)) : 0;
}

// Averages the cells that hold a value. In a block of 100, 13 cells of 2 and 12 of 3 just reach
// the needed 25 and give 62 / 25 = 2; with 24 valued cells the summary is the no-value byte.
void CCoverageType::ComputeBlockSummary(CCommonBlock& block) {
  const uint32_t cells = m_dwCellsPerSide * m_dwCellsPerSide;
  int64_t count = 0, sum = 0;
  for (uint32_t i = 0; i < cells; ++i) {
    const BYTE value = block.m_pCells[static_cast<size_t>(i) * 5];
    if (value != m_nNoValue) ++count, sum += value;
  }
  block.m_nMainSummary = count == 0 || count < cells / 4 ? m_nNoValue : Mean(sum, count);
  block.m_bSummaryStale = false;
}

// ---- CElevationType

CElevationType::CElevationType(WORD typeCode, uint32_t cellSize, uint32_t cellsPerSide)
    : CGridModel(typeCode, cellSize, cellsPerSide) {}

bool CElevationType::FillNoValueCell(BYTE* buffer, size_t room) const {
  if (room < 8) return false;
  Store(buffer, elevation_time_t_packed{kNoElevationCm, 0});
  return true;
}

bool CElevationType::WriteTypeRecord() { return WriteZeros(*this, 29, false); }

// Same quarter rule as for coverage, with kNoElevationCm as the empty mark because 0 is a valid
// elevation. Cells from -100 down to -124 sum to -2800 and give -112.
void CElevationType::ComputeBlockSummary(CCommonBlock& block) {
  const uint32_t cells = m_dwCellsPerSide * m_dwCellsPerSide;
  int64_t count = 0, sum = 0;
  for (uint32_t i = 0; i < cells; ++i) {
    const auto c = Load<elevation_time_t_packed>(block.m_pCells.get() + static_cast<size_t>(i) * 8);
    if (c.elevation != kNoElevationCm) ++count, sum += c.elevation;
  }
  block.m_nMainSummary = count == 0 || count < cells / 4 ? kNoElevationCm : Mean(sum, count);
  block.m_bSummaryStale = false;
}

// ---- the compaction classes

namespace {

// One new lift over every block: passed cells lose their values, the current elevation becomes
// the previous lift's.
template <class T>
void NewLayer(CGridModel& model, uint32_t cellsPerSide) {
  // Held across all blocks, so no other thread taking this lock sees some blocks on the new lift
  // and others on the old.
  std::lock_guard<std::recursive_mutex> guard(model.GetLock());
  const uint32_t cells = cellsPerSide * cellsPerSide;
  bool any = false;
  for (const auto& [key, block] : model.GetBlockMap()) {
    if (!model.LoadBlockData(*block)) continue;
    any = true;
    for (uint32_t i = 0; i < cells; ++i) {
      BYTE* at = block->m_pCells.get() + static_cast<size_t>(i) * sizeof(T);
      auto c = Load<T>(at);
      constexpr bool withMapped = sizeof(T) == sizeof(kzqcutfill_time_t_packed);
      // Only the 25-byte map skips cells without a positive time. A cell there with time 0,
      // previous lift 0.75 and current 2.0 keeps both; on the 29-byte map its previous lift
      // becomes 2.0.
      if (!withMapped && c.time <= 0) continue;
      c.passes = 0, c.rmv = 0, c.time = 0, c.kzq = 0;
      if constexpr (withMapped) c.mapped = kNoElevationCm;
      // Without the test a second new lift in a row would overwrite the previous elevation with
      // kNoValue; with it, a 1.25 moved down by the first stays.
      if (c.current != kNoValue) c.previousLift = c.current, c.current = kNoValue;
      Store(at, c);
    }
    // Set before the flush loop, whose condition reads this flag to tell whether the block still
    // has to be written.
    block->m_bDirty = true;
    block->m_bSummaryStale = true;
    // With the limit of outstanding writes reached the block is written once some are done.
    while (!model.FlushBlock(*block) && block->m_bDirty) {
      // A grid that isn't open can't get its block written, so the loop has to end here instead of
      // retrying forever.
      if (!model.IsOpen()) break;
      if (!model.WaitForAllWrites(CGridModel::kMaxOutstandingWrites - 1)) break;
    }
    model.ReleaseCellsIfUnused(*block);
  }
  // Returns only after waiting for the outstanding writes, and skips the wait if no block could be
  // loaded.
  if (any) model.WaitForAllWrites(0);
}

}  // namespace

CKZQType::CKZQType(WORD typeCode, uint32_t cellSize, uint32_t cellsPerSide)
    : CGridModel(typeCode, cellSize, cellsPerSide) {}

void CKZQType::StartNewLayer() { NewLayer<kzq_time_t_packed>(*this, m_dwCellsPerSide); }

bool CKZQType::FillNoValueCell(BYTE* buffer, size_t room) const {
  if (room < 25) return false;
  Store(buffer, kNoKZQ);
  return true;
}

bool CKZQType::WriteTypeRecord() { return WriteZeros(*this, 29, true); }

int CKZQType::AverageCells(const BYTE* records, size_t count) const {
  return AverageKZQ<kzq_time_t_packed>(records, count);
}

// Passing false leaves the block's m_nCutFillMean untouched, as these cells have no mapped
// elevation.
void CKZQType::ComputeBlockSummary(CCommonBlock& block) {
  CompactionSummary<kzq_time_t_packed>(block, m_nProofingThreshold, m_dwCellsPerSide, false);
}

CKZQCutFillType::CKZQCutFillType(WORD typeCode, uint32_t cellSize, uint32_t cellsPerSide)
    : CGridModel(typeCode, cellSize, cellsPerSide) {}

void CKZQCutFillType::StartNewLayer() { NewLayer<kzqcutfill_time_t_packed>(*this, m_dwCellsPerSide); }

bool CKZQCutFillType::FillNoValueCell(BYTE* buffer, size_t room) const {
  if (room < 29) return false;
  Store(buffer, kNoKZQCutFill);
  return true;
}

bool CKZQCutFillType::WriteTypeRecord() { return WriteZeros(*this, 29, true); }

int CKZQCutFillType::AverageCells(const BYTE* records, size_t count) const {
  return AverageKZQ<kzqcutfill_time_t_packed>(records, count);
}

void CKZQCutFillType::ComputeBlockSummary(CCommonBlock& block) {
  CompactionSummary<kzqcutfill_time_t_packed>(block, m_nProofingThreshold, m_dwCellsPerSide, true);
}

// ---- map types

WORD GetMapTypeCode(int mapType) {
  // Indexed by map type, with slot 0 as filler. Types 1 and 2 share code 13 and types 3 and 5
  // share 12, so a code alone doesn't identify the map type.
  static const WORD kCodes[8] = {0, 13, 13, 12, 20, 12, 14, 15};
  return mapType >= 1 && mapType <= 7 ? kCodes[mapType] : 0;
}

namespace {

// The grid size settings are signed integers; a negative one counts as unset.
uint32_t ReadGridSetting(const CRegEntryID& id) {
  // Without a section key the setting also reads as 0, which callers treat as unset.
  CKelvorRegKey* key = GetSectionKey(ESection::eCoverage);
  const LONG value = key ? key->GetLong(id) : 0;
  return value > 0 ? static_cast<uint32_t>(value) : 0;
}

}  // namespace

// Returns 0 both for an unknown map type and for an unset size. Types 1, 6 and 7 share one
// setting, as do 3 and 5.
uint32_t ReadCellSizeSettingMm(int mapType) {
  namespace C = regid::Coverage;
  const CRegEntryID* id = nullptr;
  switch (mapType) {
    case 1:
    case 6:
    case 7: id = &C::ZXQFileKZQAndCoverageGridSize; break;
    case 2: id = &C::ZXQFileRipperGridSize; break;
    case 4: id = &C::ZXQFileRadioGridSize; break;
    case 3:
    case 5: id = &C::ZXQFileGeneralGridSize; break;
    default: return 0;
  }
  return ReadGridSetting(*id);
}

// The sizes are passed on unchecked against 0; the overload that reads the settings supplies
// defaults first. An unknown map type gives null.
std::unique_ptr<CGridModel> CreateGridModel(int mapType, uint32_t cellSize, uint32_t cellsPerSide) {
  const WORD code = GetMapTypeCode(mapType);
  switch (mapType) {
    case 1:
    case 2:
    case 4: return std::make_unique<CCoverageType>(code, cellSize, cellsPerSide);
    case 3:
    case 5: return std::make_unique<CElevationType>(code, cellSize, cellsPerSide);
    case 6: return std::make_unique<CKZQType>(code, cellSize, cellsPerSide);
    case 7: return std::make_unique<CKZQCutFillType>(code, cellSize, cellsPerSide);
    default: return nullptr;
  }
}

std::unique_ptr<CGridModel> CreateGridModel(int mapType) {
  // Millimetres become whole centimetres, rounded down: 345 gives 34. A setting below 10 mm, or
  // none, gives 0 and is raised to 1 cm below; an unset block side becomes 10 cells.
  const uint32_t cellSize = ReadCellSizeSettingMm(mapType) / 10;
  const uint32_t cellsPerSide = ReadGridSetting(regid::Coverage::ZXQFileSizeOfBlock);
  return CreateGridModel(mapType, cellSize ? cellSize : 1, cellsPerSide ? cellsPerSide : 10);
}
