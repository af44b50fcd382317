/*
 * Gathers the mean of each W × W window whose cells all count, then picks the lowest or highest
 * ones that do not overlap. AddBlock drives the work: it registers a block under a sequence
 * number, lets ProcessBlocks advance each processor over the blocks still waiting, and ends with
 * ReleaseFinished. Evaluate feeds cells to a processor between BeginWindow and EndWindow. The
 * registry and each processor's progress map share the sequence number as key, and m_nUses ties
 * their entries together. Selection sees only the windows evaluated so far.
 */
#include "Kelvor/coverage/SearchWindows.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"

namespace {

// One sequence number for every block registered or loaded as a neighbour, never reset.
std::atomic<uint64_t> g_nextSequence{1};

struct SSquare {
  int64_t x0, y0, x1, y1;
};

// Centred on the window's lower-left corner, not on its middle. Each window is shifted by the same
// half side, so with a whole half side the same pairs overlap as for the true squares.
SSquare SquareOf(const SSearchWindow& w, double h) {
  return {static_cast<int64_t>(w.m_nX - h), static_cast<int64_t>(w.m_nY - h), static_cast<int64_t>(w.m_nX + h),
          static_cast<int64_t>(w.m_nY + h)};
}

// The comparisons are strict, so windows that merely share an edge do not overlap.
bool Overlap(const SSquare& a, const SSquare& b) {
  return std::min(a.x1, b.x1) > std::max(a.x0, b.x0) && std::min(a.y1, b.y1) > std::max(a.y0, b.y0);
}

}  // namespace

CSearchWindowProcessor::CSearchWindowProcessor(int windowSize, uint32_t cellSize, uint32_t cellsPerSide)
    : m_nW(windowSize),
      m_nCellSize(cellSize),
      m_nCellsPerSide(cellsPerSide),
      m_dHalf(static_cast<double>(windowSize) * cellSize / 2.0) {}

// ReleaseFinished erases finished entries, so a block that is complete also reads as
// eNotRegistered once AddBlock returns.
int CSearchWindowProcessor::GetState(uint64_t block) const {
  auto it = m_progress.find(block);
  return it == m_progress.end() ? eNotRegistered : it->second.m_nState;
}

void CSearchWindowProcessor::BeginWindow() { m_acc = {}; }

void CAveragingWordBuffer::Add(WORD value) {
  if (m_nCount == 0) {
    m_nMin = m_nMax = value;
  } else if (value < m_nMin) {
    m_nMin = value;
  } else if (value > m_nMax) {
    m_nMax = value;
  }
  m_nSum += value;
  // The cast matters: two WORDs would multiply as signed int, and 65535 × 65535 overflows that but
  // fits in 32 unsigned bits.
  m_nSumSquares += static_cast<uint32_t>(value) * value;
  if (++m_nCount == 0)
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Averaging word buffer has too many measurements.");
}

void CSearchWindowProcessor::Add(WORD value) { m_acc.Add(value); }

// One cell left out by AddCell or AddCutFillCell keeps the count below W × W, and the whole window
// is dropped. With W = 3, eight counted cells give no candidate.
void CSearchWindowProcessor::EndWindow(int32_t x, int32_t y) {
  if (m_acc.m_nCount == static_cast<uint32_t>(m_nW * m_nW)) m_candidates.push_back({m_acc.GetMean(), x, y});
  m_acc = {};
}

// The base bound is the extreme mean among the candidates themselves, so it excludes none; an
// override can make it stricter.
double CSearchWindowProcessor::Limit(bool lowest) const {
  double limit = lowest ? -1e308 : 1e308;
  for (const SSearchWindow& w : m_candidates) limit = lowest ? std::max(limit, w.m_dMean) : std::min(limit, w.m_dMean);
  return limit;
}

// Greedy choice in order of mean, equal means staying in the order found. With 20 cm windows in
// one row at x = 0, 10 and 20 and means 5, 6 and 7, the two lowest are those at 0 and 20, as the
// one at 10 overlaps the first. Fewer than count may come back; the candidates are kept.
std::vector<SSearchWindow> CSearchWindowProcessor::Select(size_t count, bool lowest) {
  std::vector<SSearchWindow> chosen;
  if (m_candidates.empty() || count == 0) return chosen;
  std::vector<SSearchWindow> sorted(m_candidates.begin(), m_candidates.end());
  std::stable_sort(sorted.begin(), sorted.end(), [lowest](const SSearchWindow& a, const SSearchWindow& b) {
    return lowest ? a.m_dMean < b.m_dMean : a.m_dMean > b.m_dMean;
  });
  const size_t n = std::min(count, sorted.size());
  const double limit = Limit(lowest);
  std::vector<SSquare> squares;
  for (const SSearchWindow& w : sorted) {
    if (chosen.size() == n) break;
    if (lowest ? w.m_dMean > limit : w.m_dMean < limit) continue;
    const SSquare square = SquareOf(w, m_dHalf);
    if (std::any_of(squares.begin(), squares.end(), [&](const SSquare& s) { return Overlap(s, square); })) continue;
    squares.push_back(square);
    chosen.push_back(w);
  }
  return chosen;
}

std::vector<SSearchWindow> CSearchWindowProcessor::SelectLowest(size_t count) { return Select(count, true); }
std::vector<SSearchWindow> CSearchWindowProcessor::SelectHighest(size_t count) { return Select(count, false); }

// The rmv value only helps decide whether the cell counts; the mean is taken over kzq.
void CWeakCMVAreaSearchWindowProc::AddCutFillCell(const kzqcutfill_time_t_packed& cell) {
  if (cell.time >= 1 && (cell.kzq != 0 || cell.rmv != 0)) Add(cell.kzq);
}
void CWeakCMVAreaSearchWindowProc::AddCell(const kzq_time_t_packed& cell) {
  if (cell.time >= 1 && (cell.kzq != 0 || cell.rmv != 0)) Add(cell.kzq);
}

CLowPassCountSearchWindowProc::CLowPassCountSearchWindowProc(int windowSize, uint32_t cellSize, uint32_t cellsPerSide,
                                                             double limit)
    : CSearchWindowProcessor(windowSize, cellSize, cellsPerSide), m_dLimit(limit) {}

void CLowPassCountSearchWindowProc::AddCutFillCell(const kzqcutfill_time_t_packed& cell) {
  if (cell.time > 0) Add(cell.passes);
}
void CLowPassCountSearchWindowProc::AddCell(const kzq_time_t_packed& cell) {
  if (cell.time > 0) Add(cell.passes);
}
// The pass-count limit caps the lowest windows; the highest keep the base's bound.
double CLowPassCountSearchWindowProc::Limit(bool lowest) const {
  // Select drops only means above the bound: with a limit of 4, a mean of 4.0 stays and 4.25 goes.
  return lowest ? m_dLimit : CSearchWindowProcessor::Limit(lowest);
}

// ---- the block processor

template <class T>
CCommonBlockProcessor<T>::~CCommonBlockProcessor() {
  // These blocks were still waiting for a neighbour. m_neighbours needs no release here, since
  // each AddBlock call ends by emptying it.
  for (auto& [sequence, registered] : m_registered) m_model.ReleaseCellsIfUnused(*registered.m_pBlock);
}

// Add processors before blocks: a processor gets progress entries only for blocks added after it.
template <class T>
void CCommonBlockProcessor<T>::AddProcessor(std::shared_ptr<CSearchWindowProcessor> processor) {
  if (processor) m_processors.push_back(std::move(processor));
}

// A null block registers nothing but still gives the waiting blocks another pass, which counts as
// a visit. Without processors a block starts with no uses and is released in the same call.
template <class T>
void CCommonBlockProcessor<T>::AddBlock(CCommonBlock* block) {
  if (block) {
    const uint64_t sequence = g_nextSequence++;
    m_registered[sequence] = {block, static_cast<int>(m_processors.size())};
    for (auto& processor : m_processors) processor->Progress()[sequence] = {};
  }
  for (auto& processor : m_processors) ProcessBlocks(*processor);
  ReleaseFinished();
}

// Registered blocks come first, so that only blocks taken from the model enter m_neighbours, the
// list ReleaseFinished releases. Null means the model has no block at that origin.
template <class T>
CCommonBlock* CCommonBlockProcessor<T>::FindNeighbour(SGridPoint origin) {
  for (auto& [sequence, registered] : m_registered)
    if (registered.m_pBlock->m_origin == origin) return registered.m_pBlock;
  for (auto& [sequence, block] : m_neighbours)
    if (block->m_origin == origin) return block;
  CCommonBlock* block = nullptr;
  if (!m_model.FindBlock(block, origin)) return nullptr;
  m_neighbours[g_nextSequence++] = block;
  return block;
}

template <class T>
void CCommonBlockProcessor<T>::Evaluate(CSearchWindowProcessor& processor, CCommonBlock* const quad[4], int c0, int c1,
                                        int r0, int r1) {
  const int n = static_cast<int>(m_model.GetCellsPerSide());
  const int w = processor.GetWindowSize();
  const auto s = static_cast<int32_t>(m_model.GetCellSize());
  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c) {
      processor.BeginWindow();
      for (int dy = 0; dy < w; ++dy) {
        for (int dx = 0; dx < w; ++dx) {
          const int cc = c + dx, rr = r + dy;
          // Bit 0 selects the right neighbour, bit 1 the upper one. With n = 10, column 11 and row
          // 9 lie in quad[1], at column 1 and row 9, index 91. As w is at most n, a window never
          // reaches past the next block.
          const CCommonBlock* block = quad[(cc >= n ? 1 : 0) + (rr >= n ? 2 : 0)];
          const size_t index = static_cast<size_t>(cc % n + (rr % n) * n);
          T cell;
          // Copying the bytes out avoids relying on the alignment of the cell buffer.
          std::memcpy(&cell, block->m_pCells.get() + index * sizeof(T), sizeof cell);
          if constexpr (sizeof(T) == sizeof(kzq_time_t_packed))
            processor.AddCell(cell);
          else
            processor.AddCutFillCell(cell);
        }
      }
      processor.EndWindow(quad[0]->m_origin.x + c * s, quad[0]->m_origin.y + r * s);
    }
  }
}

// A placement belongs to the block holding its lower-left cell, so left and lower neighbours are
// never needed. With n = 10 and w = 3 the interior has 8 × 8 placements, each seam 16 and the
// corner 4, together the block's 100 cells.
template <class T>
void CCommonBlockProcessor<T>::ProcessBlocks(CSearchWindowProcessor& processor) {
  using Progress = CSearchWindowProcessor;
  const int n = static_cast<int>(m_model.GetCellsPerSide());
  const int w = processor.GetWindowSize();
  const auto side = static_cast<int32_t>(m_model.GetCellSize() * m_model.GetCellsPerSide());
  const bool windows = w >= 1 && w <= n;
  for (auto& [sequence, progress] : processor.Progress()) {
    // The entry exists as long as a progress entry does, because m_nUses counts those; at() throws
    // for a sequence number registered elsewhere.
    CCommonBlock* block = m_registered.at(sequence).m_pBlock;
    if (!windows) {
      progress.m_nState = CSearchWindowProcessor::eComplete;
      continue;
    }
    const SGridPoint o = block->m_origin;
    CCommonBlock* quad[4] = {block, nullptr, nullptr, nullptr};
    int& state = progress.m_nState;
    if (state == Progress::eNothingDone) {
      Evaluate(processor, quad, 0, n - w, 0, n - w);
      state = Progress::eInteriorDone;
    }
    if (w == 1) {
      state = Progress::eComplete;  // only interior placements exist
    } else {
      const bool rightDone =
          state == Progress::eRightSeamDone || state == Progress::eBothSeamsDone || state == Progress::eComplete;
      const bool topDone =
          state == Progress::eTopSeamDone || state == Progress::eBothSeamsDone || state == Progress::eComplete;
      if (!rightDone && (quad[1] = FindNeighbour({o.x + side, o.y}))) {
        Evaluate(processor, quad, n - w + 1, n - 1, 0, n - w);
        state = state == Progress::eInteriorDone ? Progress::eRightSeamDone : Progress::eBothSeamsDone;
      }
      if (!topDone && (quad[2] = FindNeighbour({o.x, o.y + side}))) {
        Evaluate(processor, quad, 0, n - w, n - w + 1, n - 1);
        state = state == Progress::eInteriorDone ? Progress::eTopSeamDone : Progress::eBothSeamsDone;
      }
      if (state == Progress::eBothSeamsDone) {
        // Looked up again because a seam finished on an earlier visit leaves its quad entry null,
        // and corner windows read all four blocks.
        quad[1] = FindNeighbour({o.x + side, o.y});
        quad[2] = FindNeighbour({o.x, o.y + side});
        quad[3] = FindNeighbour({o.x + side, o.y + side});
        if (quad[1] && quad[2] && quad[3]) {
          Evaluate(processor, quad, n - w + 1, n - 1, n - w + 1, n - 1);
          state = Progress::eComplete;
        }
      }
    }
    ++progress.m_nVisits;
  }
}

template <class T>
void CCommonBlockProcessor<T>::ReleaseFinished() {
  for (auto& processor : m_processors) {
    auto& progress = processor->Progress();
    for (auto it = progress.begin(); it != progress.end();) {
      // A block at the map's edge may never get its neighbours. After its 20th pass, the one in
      // its own AddBlock call included, it is given up and its remaining seam windows are not
      // evaluated.
      if (it->second.m_nState == CSearchWindowProcessor::eComplete || it->second.m_nVisits >= 20) {
        --m_registered.at(it->first).m_nUses;
        it = progress.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto it = m_registered.begin(); it != m_registered.end();) {
    if (it->second.m_nUses <= 0) {
      m_model.ReleaseCellsIfUnused(*it->second.m_pBlock);
      it = m_registered.erase(it);
    } else {
      ++it;
    }
  }
  // A block that is still registered keeps its cells for later passes.
  for (auto& [sequence, block] : m_neighbours) {
    bool registered = false;
    for (auto& [s, r] : m_registered) registered |= r.m_pBlock == block;
    if (!registered) m_model.ReleaseCellsIfUnused(*block);
  }
  m_neighbours.clear();
}

// The member definitions are visible only here, so another cell type needs its own instantiation,
// and Evaluate must pick the right call for it by size.
template class CCommonBlockProcessor<kzq_time_t_packed>;
template class CCommonBlockProcessor<kzqcutfill_time_t_packed>;
