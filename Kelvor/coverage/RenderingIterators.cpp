/*
 * Walks the blocks and cells of a coverage grid and gives for each its screen rectangle and its
 * bytes. CRenderingIterator collects the blocks of a region in Begin and then steps with Next,
 * first over whole blocks and, outside block mode, over their cells. CRenderingUpdateIterator
 * steps over cells noted as changed; m_lock guards its notes and stays held from a successful
 * BeginUpdates until Reset. The decoders turn the current position into values, taking the block's
 * summary where GetCellRect returns no cell.
 */
#include "Kelvor/coverage/RenderingIterators.h"

#include "Kelvor/coverage/CellTypes.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

// ---- CRenderingIterator

namespace {

// Inline: the renderer asks it of every cell it repaints.
[[gnu::always_inline]] inline RECT Normalised(float x0, float y0, float x1, float y1) {
  const auto a = static_cast<LONG>(x0), b = static_cast<LONG>(y0), c = static_cast<LONG>(x1), d = static_cast<LONG>(y1);
  // A rotated view can make the steps negative, so the corners may arrive in either order. From 10
  // to 5.84 gives left 5 and right 10.
  return {std::min(a, c), std::min(b, d), std::max(a, c), std::max(b, d)};
}

}  // namespace

CRenderingIterator::~CRenderingIterator() { UnpinAll(); }

void CRenderingIterator::UnpinAll() {
  // Block mode takes no pins, so there is none to give back.
  if (m_bPinned && m_pGrid)
    for (CCommonBlock* block : m_blocks) m_pGrid->UnpinBlock(*block);
  m_bPinned = false;
  m_blocks.clear();
}

// Forgets the blocks without unpinning them or touching the grid. Next then returns false until a
// new Begin.
void CRenderingIterator::Abandon() {
  m_blocks.clear();
  m_bPinned = false;
  m_bStarted = false;
  m_pGrid = nullptr;
  m_nBlock = 0;
}

CCommonBlock* CRenderingIterator::GetCurrentBlock() const {
  return m_nBlock < m_blocks.size() ? m_blocks[m_nBlock] : nullptr;
}

bool CRenderingIterator::Begin(SGridPoint min, SGridPoint max, CGridModel* grid, bool blockMode, double centreX,
                               double centreY, bool haveCentre, const CViewportTransform& screen,
                               const CIntegerSpace& space) {
  m_bStarted = false;
  if (!grid) return false;
  std::lock_guard<std::recursive_mutex> guard(grid->GetLock());
  // Has to come before m_pGrid is replaced, because the old pins belong to the old grid.
  UnpinAll();
  m_pGrid = grid;
  // Moves back to the origin of the block that holds min, so a block only partly inside the region
  // is included.
  const SGridPoint start = grid->BlockOrigin(min);
  const int64_t side = static_cast<int64_t>(grid->GetCellSize()) * grid->GetCellsPerSide();
  // The centre comes in metres, block origins are in centimetres.
  const auto cx = static_cast<int32_t>(centreX * 100), cy = static_cast<int32_t>(centreY * 100);
  std::vector<std::pair<int64_t, CCommonBlock*>> found;
  const auto& map = grid->GetBlockMap();
  // The counter has 64 bits, so adding a side near the end of the 32-bit range cannot wrap and
  // loop for ever.
  for (int64_t y = start.y; y <= max.y; y += side) {
    const auto rowY = static_cast<int32_t>(y);
    // One search per row of blocks, then a walk along it. This relies on the map's keys ordering
    // blocks by y first and by x within a row.
    for (auto it = map.lower_bound(CGridModel::BlockKey({start.x, rowY})); it != map.end(); ++it) {
      CCommonBlock* block = it->second;
      if (block->m_origin.y != rowY || block->m_origin.x > max.x) break;
      if (!blockMode) grid->PinBlock(*block);
      found.push_back(
          {haveCentre ? CGridModel::BlockDistanceKey(block->m_origin.x, block->m_origin.y, cx, cy) : 0, block});
    }
  }
  m_bPinned = !blockMode;
  if (found.empty()) return false;
  // Blocks with the smallest distance key come first, and equal keys keep the map's order. Without
  // a centre the map's order stands.
  if (haveCentre)
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [key, block] : found) m_blocks.push_back(block);
  m_nBlock = 0;
  m_nCell = 0;
  m_nCellsPerBlock = grid->GetCellsPerSide() * grid->GetCellsPerSide();
  m_nRows = 0;
  m_nLeftInRow = grid->GetCellsPerSide();
  m_nCellBytes = grid->GetBytesPerCell();
  SetCellSize(screen);
  StartBlock(*m_blocks[0], screen, space);
  m_eMode = eBlockPass;
  m_bCellPassFollows = !blockMode;
  m_bStarted = true;
  // The first block's cells are loaded already here, ahead of the block pass. A failed load
  // returns false although m_bStarted is set.
  return blockMode || grid->LoadBlockData(*m_blocks[0]);
}

void CRenderingIterator::SetCellSize(const CViewportTransform& screen) {
  // Centimetres become metres and then integer units, rounded to the nearest.
  const auto units = static_cast<int32_t>(m_pGrid->GetCellSize() / 100.0 / CIntegerSpace::kUnit + 0.5);
  const auto [x, y] = screen.VectorToScreen({units, units});
  m_fStepX = x;
  m_fStepY = y;
  // Cells are drawn 4 percent larger than their step, 10.4 pixels for a step of 10, so that
  // neighbours overlap instead of leaving gaps.
  m_fDrawnX = m_fStepX * 1.04f;
  m_fDrawnY = m_fStepY * 1.04f;
  // In an odd quadrant the view is turned by 90 or 270 degrees, so a grid row runs down the
  // screen.
  m_bAxisSwap = (screen.GetRotationQuadrant() & 1) != 0;
}

void CRenderingIterator::StartBlock(CCommonBlock& block, const CViewportTransform& screen, const CIntegerSpace& space) {
  const CIntegerPoint point = space.WorldToInteger(block.m_origin.x / 100.0, block.m_origin.y / 100.0);
  const CIntegerPoint pixel = screen.IntegerToScreen(point);
  // m_fX and m_fY follow the current cell, m_fRowX and m_fRowY the start of its row; both begin at
  // the block's origin.
  m_fX = m_fRowX = static_cast<float>(pixel.x);
  m_fY = m_fRowY = static_cast<float>(pixel.y);
}

// Moves to the next block or cell. False means the end, but also a block whose cells could not be
// loaded.
bool CRenderingIterator::Next(const CViewportTransform& screen, const CIntegerSpace& space) {
  if (!m_bStarted || !m_pGrid) return false;
  const uint32_t n = m_pGrid->GetCellsPerSide();
  if (m_eMode == eBlockPass) {
    if (++m_nBlock >= m_blocks.size()) {
      if (!m_bCellPassFollows) return false;
      // The block pass is over: the same blocks are walked again from the first, this time cell by
      // cell.
      m_eMode = eCellPass;
      m_nBlock = 0;
      m_nCell = 0;
      m_nLeftInRow = n;
      m_nRows = 0;
    }
    StartBlock(*m_blocks[m_nBlock], screen, space);
    if (m_eMode == eCellPass) {
      // The grid's lock is held for the load only, not while the caller draws.
      std::lock_guard<std::recursive_mutex> guard(m_pGrid->GetLock());
      return m_pGrid->LoadBlockData(*m_blocks[m_nBlock]);
    }
    return true;
  }
  if (++m_nCell >= m_nCellsPerBlock) {
    if (++m_nBlock >= m_blocks.size()) return false;
    m_nCell = 0;
    m_nLeftInRow = n;
    m_nRows = 0;
    StartBlock(*m_blocks[m_nBlock], screen, space);
    std::lock_guard<std::recursive_mutex> guard(m_pGrid->GetLock());
    return m_pGrid->LoadBlockData(*m_blocks[m_nBlock]);
  }
  // With 3 cells per side the counter goes 3, 2, 1, and the third step makes it 0 and opens the
  // next row.
  if (--m_nLeftInRow == 0) {
    m_nLeftInRow = n;
    ++m_nRows;
    if (m_bAxisSwap) {
      m_fRowX += m_fStepX;
      // Set from the row's start and not stepped back, so rounding errors along a row do not carry
      // into the next one.
      m_fX = m_fRowX;
      m_fY = m_fRowY;
    } else {
      m_fRowY += m_fStepY;
      m_fY = m_fRowY;
      m_fX = m_fRowX;
    }
  } else if (m_bAxisSwap) {
    m_fY += m_fStepY;
  } else {
    m_fX += m_fStepX;
  }
  return true;
}

const BYTE* CRenderingIterator::GetCellRect(RECT* rect) const {
  if (m_eMode == eBlockPass) {
    // The rectangle reaches over all but the last cell in steps and adds that cell at its drawn
    // size. Null tells the decoders to use the block's summary.
    const float far = static_cast<float>(m_pGrid ? m_pGrid->GetCellsPerSide() - 1 : 0);
    *rect = Normalised(m_fX, m_fY, m_fX + far * m_fStepX + m_fDrawnX, m_fY + far * m_fStepY + m_fDrawnY);
    return nullptr;
  }
  *rect = Normalised(m_fX, m_fY, m_fX + m_fDrawnX, m_fY + m_fDrawnY);
  const CCommonBlock* block = GetCurrentBlock();
  // Cells lie row by row in one array. Null also comes back when the block holds no cell data.
  return block && block->m_pCells ? block->m_pCells.get() + static_cast<size_t>(m_nCell) * m_nCellBytes : nullptr;
}

// ---- CRenderingUpdateIterator

CRenderingUpdateIterator::CRenderingUpdateIterator() { RegisterRenderIterator(this); }

CRenderingUpdateIterator::~CRenderingUpdateIterator() {
  UnregisterRenderIterator(this);
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  Forget();
}

void CRenderingUpdateIterator::NoteCellChanged(CGridModel* model, CCommonBlock& block, WORD column, WORD row,
                                               BYTE* cell) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  NoteCellChangedHeld(model, block, column, row, cell);
}

// Needs m_lock to be held by the caller already, as NoteCellChanged does.
void CRenderingUpdateIterator::NoteCellChangedHeld(CGridModel* model, CCommonBlock& block, WORD column, WORD row,
                                                   BYTE* cell) {
  const SCellChange change{column, row, cell};
  NoteCellsChangedHeld(model, block, &change, 1);
}

void CRenderingUpdateIterator::NoteCellsChangedHeld(CGridModel* model, CCommonBlock& block, const SCellChange* cells,
                                                    size_t count) {
  if (count == 0) return;
  // Before tracking starts only the range of touched block origins is kept, not the single cells.
  if (!m_bTracking) {
    if (m_bExtentEmpty) {
      m_nMinX = m_nMaxX = block.m_origin.x;
      m_nMinY = m_nMaxY = block.m_origin.y;
      m_bExtentEmpty = false;
    } else {
      m_nMinX = std::min(m_nMinX, block.m_origin.x), m_nMaxX = std::max(m_nMaxX, block.m_origin.x);
      m_nMinY = std::min(m_nMinY, block.m_origin.y), m_nMaxY = std::max(m_nMaxY, block.m_origin.y);
    }
    return;
  }
  long index = -1;
  // Consecutive changes in one block skip the linear search below.
  if (m_nLastBlock >= 0 && static_cast<size_t>(m_nLastBlock) < m_blocks.size() && m_blocks[m_nLastBlock] == &block) {
    index = m_nLastBlock;
  } else {
    auto it = std::find(m_blocks.begin(), m_blocks.end(), &block);
    if (it != m_blocks.end()) index = static_cast<long>(it - m_blocks.begin());
  }
  if (index < 0) {
    m_blocks.push_back(&block);
    // The record lists of earlier rounds are kept with their room, so that tracking allocates
    // nothing once the working area's blocks have been seen.
    while (m_records.size() < m_blocks.size()) m_records.emplace_back().reserve(100);
    // A list kept from an earlier round still holds that round's records.
    m_records[m_blocks.size() - 1].clear();
    // The records keep raw cell pointers, so the block stays pinned until Forget.
    model->PinBlock(block);
    m_pGrid = model;
    m_bPinned = true;
    index = static_cast<long>(m_blocks.size() - 1);
  }
  m_nLastBlock = index;
  std::vector<SRecord>& records = m_records[static_cast<size_t>(index)];
  // A cell changed twice gets two records and is visited twice.
  records.insert(records.end(), cells, cells + count);
  m_bHasUpdates = true;
}

void CRenderingUpdateIterator::ForgetGridModel(CGridModel* model) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_pGrid != model) return;
  // The blocks go with the model: nothing to unpin.
  m_pGrid = nullptr;
  Forget();
}

// Hands over the range gathered so far and switches to tracking under the same lock, so a change
// lands either in the range or in the records. One block at origin 0, 0 gives -1 to 1. Without
// changes min and max are left alone.
bool CRenderingUpdateIterator::TakeChangedBlockExtent(SGridPoint* min, SGridPoint* max) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  const bool any = !m_bExtentEmpty;
  if (any) {
    *min = {m_nMinX - 1, m_nMinY - 1};
    *max = {m_nMaxX + 1, m_nMaxY + 1};
  }
  m_bTracking = true;
  m_bExtentEmpty = true;
  return any;
}

bool CRenderingUpdateIterator::BeginUpdates(CGridModel* grid, EMode mode, const CViewportTransform& screen,
                                            const CIntegerSpace& space) {
  // On success the lock stays held, so nothing can be noted during the drawing, and the caller
  // must end with Reset. On failure it is released here and Reset must not follow.
  m_lock.lock();
  m_eMode = mode;
  // A null grid keeps the model set when the changes were noted.
  if (grid) m_pGrid = grid;
  if (!m_pGrid || m_blocks.empty()) {
    m_lock.unlock();
    return false;
  }
  SetCellSize(screen);
  m_nCellBytes = m_pGrid->GetBytesPerCell();
  m_nBlock = 0;
  m_nRecord = 0;
  m_bStarted = true;
  StartBlock(*m_blocks[0], screen, space);
  return true;
}

bool CRenderingUpdateIterator::Next(const CViewportTransform& screen, const CIntegerSpace& space) {
  if (m_eMode != eCellPass || !m_bTracking) return CRenderingIterator::Next(screen, space);
  if (m_nBlock >= m_blocks.size()) return false;
  // A listed block has at least one record, because a count of 0 is turned away when noting, so
  // record 0 of the next block exists.
  if (++m_nRecord < m_records[m_nBlock].size()) return true;
  m_nRecord = 0;
  if (++m_nBlock >= m_blocks.size()) return false;
  StartBlock(*m_blocks[m_nBlock], screen, space);
  return true;
}

const BYTE* CRenderingUpdateIterator::GetCellRect(RECT* rect) const {
  if (m_eMode != eCellPass || !m_bTracking || m_nBlock >= m_blocks.size() || m_nRecord >= m_records[m_nBlock].size())
    return CRenderingIterator::GetCellRect(rect);
  const SRecord& r = m_records[m_nBlock][m_nRecord];
  // Next does not move the row start here, so it is still the block's origin. With steps of 4,
  // column 3 and row 5 lie 12 across and 20 down, or 20 across and 12 down when the axes are
  // swapped.
  const float x = m_fRowX + (m_bAxisSwap ? r.m_nRow : r.m_nColumn) * m_fStepX;
  const float y = m_fRowY + (m_bAxisSwap ? r.m_nColumn : r.m_nRow) * m_fStepY;
  *rect = Normalised(x, y, x + m_fDrawnX, y + m_fDrawnY);
  return r.m_pCell;
}

// Runs with m_lock held and takes the grid's lock inside it. Tracking and the gathered range are
// left as they are.
void CRenderingUpdateIterator::Forget() {
  if (m_pGrid) {
    std::lock_guard<std::recursive_mutex> guard(m_pGrid->GetLock());
    for (CCommonBlock* block : m_blocks) m_pGrid->UnpinBlock(*block);
  }
  m_bPinned = false;
  m_pGrid = nullptr;
  m_blocks.clear();  // the record lists stay for the next blocks (see Add)
  m_nLastBlock = -1;
  m_bHasUpdates = false;
  m_bStarted = false;
}

// Ends a round of updates: drops the visited records and releases the lock that BeginUpdates left
// held.
void CRenderingUpdateIterator::Reset() {
  Forget();
  m_lock.unlock();
}

void CRenderingUpdateIterator::ResetAndEmpty() {
  // Reset releases this lock, so the pair is balanced without a BeginUpdates.
  m_lock.lock();
  m_bExtentEmpty = true;
  Reset();
}

void CRenderingUpdateIterator::StopTracking() {
  m_lock.lock();
  m_bExtentEmpty = true;
  // Later changes only widen the range again, until TakeChangedBlockExtent is next called.
  m_bTracking = false;
  Reset();
}

// ---- decoders

namespace {

template <class T>
T LoadCell(const BYTE* cell) {
  T record;
  // Copied bytewise because a record may start at any address in the cell array, where a direct
  // read could be misaligned.
  std::memcpy(&record, cell, sizeof record);
  return record;
}

// Null during the block pass or without cell data, which sends the decoders to the block's
// summary.
const BYTE* CurrentCell(const CRenderingIterator& iterator) {
  RECT ignored;
  return iterator.GetCellRect(&ignored);
}

}  // namespace

BYTE DecodeCoverageCell(const CRenderingIterator& iterator) {
  if (const BYTE* cell = CurrentCell(iterator)) return cell[0];
  const CCommonBlock* block = iterator.GetCurrentBlock();
  return block ? static_cast<BYTE>(block->m_nMainSummary) : 0;
}

int32_t DecodeElevationCell(const CRenderingIterator& iterator) {
  if (const BYTE* cell = CurrentCell(iterator)) return LoadCell<elevation_time_t_packed>(cell).elevation;
  const CCommonBlock* block = iterator.GetCurrentBlock();
  return block ? block->m_nMainSummary : kNoElevationCm;
}

namespace {

// Fills the values from the block's means, the proofing ones if asked. Without a block the result
// keeps its defaults, and so does m_nMapped unless withMapped is set.
SDecodedKZQ FromBlock(const CCommonBlock* block, bool proofing, bool withMapped) {
  SDecodedKZQ d;
  if (!block) return d;
  d.m_nPasses = block->m_nPassCountMean;
  d.m_nTime = block->m_nProofingThresholdUsed;
  d.m_nKZQ = static_cast<WORD>(proofing ? block->m_nProofingKZQMean : block->m_nMainSummary);
  d.m_nRMV = static_cast<WORD>(proofing ? block->m_nProofingRMVMean : block->m_nRMVMean);
  if (withMapped) d.m_nMapped = block->m_nCutFillMean;
  return d;
}

}  // namespace

// The proofing flag matters only for block means; a cell's record is read the same way in both
// cases.
SDecodedKZQ DecodeKZQCell(const CRenderingIterator& iterator, bool proofing) {
  const BYTE* cell = CurrentCell(iterator);
  if (!cell) return FromBlock(iterator.GetCurrentBlock(), proofing, false);
  const auto c = LoadCell<kzq_time_t_packed>(cell);
  return {c.kzq, c.rmv, c.passes, c.time, kNoElevationCm};
}

SDecodedKZQ DecodeKZQCutFillCell(const CRenderingIterator& iterator, bool proofing) {
  const BYTE* cell = CurrentCell(iterator);
  if (!cell) return FromBlock(iterator.GetCurrentBlock(), proofing, true);
  const auto c = LoadCell<kzqcutfill_time_t_packed>(cell);
  // Unlike DecodeKZQCell, this reads the longer record and passes on its mapped value instead of
  // kNoElevationCm.
  return {c.kzq, c.rmv, c.passes, c.time, c.mapped};
}
