#pragma once
// The process-wide registry through which a grid model tells every live rendering update
// iterator of each cell it writes, so that the renderer can repaint exactly those cells. The
// writer brackets a batch of writes with the registry lock (LockRenderIteratorRegistry), which
// also holds every iterator's own lock.

#include "host/win/WinTypes.h"

class CGridModel;
class CCommonBlock;

// What the grid model calls on an update iterator.
class CCellChangeListener {
 public:
  virtual void NoteCellChanged(CGridModel* model, CCommonBlock& block, WORD column, WORD row, BYTE* cell) = 0;
  virtual void LockUpdates() = 0;
  virtual void UnlockUpdates() = 0;
  // The grid model went: the iterator forgets it.
  virtual void ForgetGridModel() = 0;

 protected:
  ~CCellChangeListener() = default;
};

void RegisterRenderIterator(CCellChangeListener* listener);
void UnregisterRenderIterator(CCellChangeListener* listener);
void NotifyRenderIterators(CGridModel* model, CCommonBlock& block, WORD column, WORD row, BYTE* cell);
void LockRenderIteratorRegistry();
void UnlockRenderIteratorRegistry();
// Under the registry lock: every registered iterator forgets its grid model.
void ForgetGridModelInRenderIterators();
