#pragma once
// The rendering iterators: what the renderer walks to paint the grid (CRenderingIterator), and
// what follows every written cell (CRenderingUpdateIterator), reached by the grid through the
// registry of cell change listeners (CellChangeListeners.h) so that the renderer can repaint
// exactly the cells written.

#include <cstdint>
#include <mutex>
#include <vector>

#include "Kelvor/coverage/CellChangeListeners.h"
#include "Kelvor/coverage/GridModel.h"
#include "SharedLib/numeric/IntegerSpace.h"
#include "SharedLib/numeric/ViewportTransform.h"
#include "host/win/WinTypes.h"

// Walks the blocks of a grid that lie in a rectangle, nearest first around a centre, first block
// by block (the block summaries) and then, in cell mode, cell by cell, handing out each step's
// screen rectangle and cell data. Cells are visited row by row, N a row, x fastest.
class CRenderingIterator {
 public:
  enum EMode { eCellPass = 0, eBlockPass = 1 };

  CRenderingIterator() = default;
  virtual ~CRenderingIterator();
  CRenderingIterator(const CRenderingIterator&) = delete;
  CRenderingIterator& operator=(const CRenderingIterator&) = delete;

  // min and max in cm; the centre in metres. False when no block lies in the rectangle or, in
  // cell mode, the first block's cells cannot be loaded.
  bool Begin(SGridPoint min, SGridPoint max, CGridModel* grid, bool blockMode, double centreX, double centreY,
             bool haveCentre, const CViewportTransform& screen, const CIntegerSpace& space);
  virtual bool Next(const CViewportTransform& screen, const CIntegerSpace& space);
  // The rectangle of the current step; the current cell's data, or null in the block pass.
  virtual const BYTE* GetCellRect(RECT* rect) const;
  void SetCellSize(const CViewportTransform& screen);
  void StartBlock(CCommonBlock& block, const CViewportTransform& screen, const CIntegerSpace& space);
  // The grid is going: forgets its blocks without touching them and is no longer started.
  void Abandon();

  bool IsStarted() const { return m_bStarted; }
  CGridModel* GetGrid() const { return m_pGrid; }
  EMode GetMode() const { return m_eMode; }
  bool IsAxisSwapped() const { return m_bAxisSwap; }
  CCommonBlock* GetCurrentBlock() const;
  uint32_t GetCellIndex() const { return m_nCell; }
  const std::vector<CCommonBlock*>& GetBlocks() const { return m_blocks; }

 protected:
  void UnpinAll();

  CGridModel* m_pGrid = nullptr;
  std::vector<CCommonBlock*> m_blocks;
  size_t m_nBlock = 0;
  uint32_t m_nCell = 0;
  uint32_t m_nCellsPerBlock = 0;
  uint32_t m_nLeftInRow = 0;
  uint32_t m_nRows = 0;
  uint32_t m_nCellBytes = 0;
  float m_fStepX = 0, m_fStepY = 0;
  float m_fDrawnX = 0, m_fDrawnY = 0;
  float m_fX = 0, m_fY = 0;
  float m_fRowX = 0, m_fRowY = 0;
  bool m_bAxisSwap = false;
  EMode m_eMode = eBlockPass;
  bool m_bCellPassFollows = false;
  bool m_bStarted = false;
  bool m_bPinned = false;
};

// A rendering iterator that the grid tells of every cell written: with tracking on it records
// each changed cell for the renderer to repaint; with tracking off it only widens the extent of
// the blocks that changed.
class CRenderingUpdateIterator : public CRenderingIterator, public CCellChangeListener {
 public:
  CRenderingUpdateIterator();
  ~CRenderingUpdateIterator() override;

  void NoteCellChanged(CGridModel* model, CCommonBlock& block, WORD column, WORD row, BYTE* cell) override;
  void NoteCellChangedHeld(CGridModel* model, CCommonBlock& block, WORD column, WORD row, BYTE* cell) override;
  void NoteCellsChangedHeld(CGridModel* model, CCommonBlock& block, const SCellChange* cells, size_t count) override;
  void LockUpdates() override { m_lock.lock(); }
  void UnlockUpdates() override { m_lock.unlock(); }
  void ForgetGridModel(CGridModel* model) override;

  bool HasUpdates() const { return m_bHasUpdates; }
  // The extent of the changed blocks widened by 1 cm on each side (false when empty); tracking
  // is on afterwards and the extent empty.
  bool TakeChangedBlockExtent(SGridPoint* min, SGridPoint* max);
  // Takes the update lock; true with the lock held and the first record current when changes
  // are recorded.
  bool BeginUpdates(CGridModel* grid, EMode mode, const CViewportTransform& screen, const CIntegerSpace& space);
  bool Next(const CViewportTransform& screen, const CIntegerSpace& space) override;
  const BYTE* GetCellRect(RECT* rect) const override;
  // Unpins the recorded blocks, forgets them and releases the update lock.
  void Reset();
  void ResetAndEmpty();
  void StopTracking();
  bool IsTracking() const { return m_bTracking; }

 private:
  using SRecord = SCellChange;
  void Forget();

  std::recursive_mutex m_lock;
  bool m_bTracking = false;
  int32_t m_nMinX = 0, m_nMinY = 0, m_nMaxX = 0, m_nMaxY = 0;
  bool m_bExtentEmpty = true;
  std::vector<std::vector<SRecord>> m_records;
  long m_nLastBlock = -1;
  bool m_bHasUpdates = false;
  size_t m_nRecord = 0;
};

// What the renderer draws of a cell or, in the block pass, of its block.
BYTE DecodeCoverageCell(const CRenderingIterator& iterator);
int32_t DecodeElevationCell(const CRenderingIterator& iterator);
struct SDecodedKZQ {
  WORD m_nKZQ = 0;
  WORD m_nRMV = 0;
  int m_nPasses = 0;
  int32_t m_nTime = 0;
  int32_t m_nMapped = static_cast<int32_t>(0x80000000u);
};
SDecodedKZQ DecodeKZQCell(const CRenderingIterator& iterator, bool proofing);
SDecodedKZQ DecodeKZQCutFillCell(const CRenderingIterator& iterator, bool proofing);
