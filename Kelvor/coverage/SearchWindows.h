#pragma once
// The weak-area searches of the in-field compaction report: square windows of W × W cells slid
// over the cells of a compaction map, across the seams between blocks, keeping each window in
// which every cell counts; then the requested number of lowest windows that do not overlap.
//
// CCommonBlockProcessor is fed the blocks of the map one by one and evaluates each window
// placement exactly once, as soon as the blocks it needs (the block, its right, upper and
// upper-right neighbours) are at hand; CSearchWindowProcessor and its two kinds collect the
// windows.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "Kelvor/coverage/CellTypes.h"

struct SSearchWindow {
  double m_dMean = 0;
  int32_t m_nX = 0;  // the lower-left corner of the window's lower-left cell, cm
  int32_t m_nY = 0;
};

// Count, minimum, maximum, sum and sum of squares of 16-bit measurements (the sums 32-bit,
// wrapping); a count that wraps is logged.
class CAveragingWordBuffer {
 public:
  void Clear() { *this = {}; }
  void Add(WORD value);
  // The sum over the count; the sum itself without measurements.
  double GetMean() const { return m_nCount ? static_cast<double>(m_nSum) / m_nCount : m_nSum; }

  uint32_t m_nCount = 0;
  WORD m_nMin = 0;
  WORD m_nMax = 0;
  uint32_t m_nSum = 0;
  uint32_t m_nSumSquares = 0;
};

class CSearchWindowProcessor {
 public:
  // Progress of one block through its windows (GetState; 6 when the block is not registered).
  enum EProgress : int {
    eNothingDone = 0,
    eInteriorDone = 1,
    eTopSeamDone = 2,    // the interior and the seam with the block above
    eRightSeamDone = 3,  // the interior and the seam with the block to the right
    eBothSeamsDone = 4,
    eComplete = 5,  // the corner too, or a window too small to cross a seam
    eNotRegistered = 6,
  };
  struct SProgress {
    int m_nState = eNothingDone;
    int m_nVisits = 0;
  };

  CSearchWindowProcessor(int windowSize, uint32_t cellSize, uint32_t cellsPerSide);
  virtual ~CSearchWindowProcessor() = default;

  virtual void AddCutFillCell(const kzqcutfill_time_t_packed& cell) = 0;
  virtual void AddCell(const kzq_time_t_packed& cell) = 0;
  virtual std::vector<SSearchWindow> SelectLowest(size_t count);
  virtual std::vector<SSearchWindow> SelectHighest(size_t count);

  int GetWindowSize() const { return m_nW; }
  double GetHalfSide() const { return m_dHalf; }
  const std::deque<SSearchWindow>& GetCandidates() const { return m_candidates; }
  int GetState(uint64_t block) const;

  // Used by the block processor.
  std::map<uint64_t, SProgress>& Progress() { return m_progress; }
  void BeginWindow();
  // Appends a candidate when every cell of the window counted.
  void EndWindow(int32_t x, int32_t y);

 protected:
  void Add(WORD value);
  // The bound a selected window's mean must keep to: at most it for the lowest windows (the
  // largest mean), at least it for the highest (the smallest mean).
  virtual double Limit(bool lowest) const;

  std::map<uint64_t, SProgress> m_progress;
  std::deque<SSearchWindow> m_candidates;
  CAveragingWordBuffer m_acc;
  uint64_t m_nCurrentBlock = 0;
  int m_nW;
  uint32_t m_nCellSize;
  uint32_t m_nCellsPerSide;
  double m_dHalf;

 private:
  std::vector<SSearchWindow> Select(size_t count, bool lowest);
};

// Windows of low compaction value: a cell counts when it was passed and has a compaction or RMV
// value.
class CWeakCMVAreaSearchWindowProc : public CSearchWindowProcessor {
 public:
  using CSearchWindowProcessor::CSearchWindowProcessor;
  void AddCutFillCell(const kzqcutfill_time_t_packed& cell) override;
  void AddCell(const kzq_time_t_packed& cell) override;
};

// Windows of few passes: a cell counts when it was passed; no lowest window above the limit is
// chosen.
class CLowPassCountSearchWindowProc : public CSearchWindowProcessor {
 public:
  CLowPassCountSearchWindowProc(int windowSize, uint32_t cellSize, uint32_t cellsPerSide, double limit);
  void AddCutFillCell(const kzqcutfill_time_t_packed& cell) override;
  void AddCell(const kzq_time_t_packed& cell) override;

 protected:
  double Limit(bool lowest) const override;

 private:
  double m_dLimit;
};

template <class T>
class CCommonBlockProcessor {
 public:
  // The caller holds the model's lock for the processor's life.
  explicit CCommonBlockProcessor(CGridModel& model) : m_model(model) {}
  virtual ~CCommonBlockProcessor();
  CCommonBlockProcessor(const CCommonBlockProcessor&) = delete;
  CCommonBlockProcessor& operator=(const CCommonBlockProcessor&) = delete;

  void AddProcessor(std::shared_ptr<CSearchWindowProcessor> processor);
  // The block's cells must be in memory.
  void AddBlock(CCommonBlock* block);

  size_t GetRegisteredCount() const { return m_registered.size(); }

 private:
  struct SRegistered {
    CCommonBlock* m_pBlock;
    int m_nUses;
  };
  void ProcessBlocks(CSearchWindowProcessor& processor);
  CCommonBlock* FindNeighbour(SGridPoint origin);
  // Evaluates the placements with lower-left cells in the given columns and rows.
  void Evaluate(CSearchWindowProcessor& processor, CCommonBlock* const quad[4], int c0, int c1, int r0, int r1);
  void ReleaseFinished();

  std::map<uint64_t, SRegistered> m_registered;
  std::map<uint64_t, CCommonBlock*> m_neighbours;
  std::vector<std::shared_ptr<CSearchWindowProcessor>> m_processors;
  CGridModel& m_model;
};

extern template class CCommonBlockProcessor<kzq_time_t_packed>;
extern template class CCommonBlockProcessor<kzqcutfill_time_t_packed>;
