#pragma once
// The one process-wide registry through which the grid model reaches every update iterator: each
// written cell is handed to the registered listeners, and the writer brackets a batch of writes
// with the registry lock (LockRenderIteratorRegistry), which also holds every listener's own lock.

#include <cstddef>

#include "host/win/WinTypes.h"

class CCommonBlock;
class CGridModel;

// One written cell of a block: its column and row, and its record in the block's cells.
struct SCellChange {
  WORD m_nColumn;
  WORD m_nRow;
  BYTE* m_pCell;
};

// What the grid model calls on an update iterator.
class CCellChangeListener {
 public:
  virtual void NoteCellChanged(CGridModel* model, CCommonBlock& block, WORD column, WORD row, BYTE* cell) = 0;
  // The same with the listener's lock already held (LockUpdates).
  virtual void NoteCellChangedHeld(CGridModel* model, CCommonBlock& block, WORD column, WORD row, BYTE* cell) = 0;
  // Cells of one block, in the order they were written, with the listener's lock held.
  virtual void NoteCellsChangedHeld(CGridModel* model, CCommonBlock& block, const SCellChange* cells, size_t count) = 0;
  virtual void LockUpdates() = 0;
  virtual void UnlockUpdates() = 0;
  // The grid model is going: an iterator on it forgets it (and its blocks).
  virtual void ForgetGridModel(CGridModel* model) = 0;

 protected:
  ~CCellChangeListener() = default;
};

void RegisterRenderIterator(CCellChangeListener* listener);
void UnregisterRenderIterator(CCellChangeListener* listener);
void NotifyRenderIterators(CGridModel* model, CCommonBlock& block, WORD column, WORD row, BYTE* cell);
// The same for cells of one block, in the order they were written.
void NotifyRenderIteratorsOfCells(CGridModel* model, CCommonBlock& block, const SCellChange* cells, size_t count);
// Whether this thread holds the registry through LockRenderIteratorRegistry: no listener can then
// look at what it was told until the thread lets go, so a writer may tell it later in batches.
bool IsRenderIteratorRegistryHeld();
void LockRenderIteratorRegistry();
void UnlockRenderIteratorRegistry();
// Under the registry lock: every registered iterator on the model forgets it.
void ForgetGridModelInRenderIterators(CGridModel* model);
