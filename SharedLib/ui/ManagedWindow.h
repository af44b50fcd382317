#pragma once
// The child window that shows one display window (DisplayWindow.h) on the run screen. Made,
// moved, shown and destroyed on the UI thread; its paint handler and MoveTo take the lock that
// the display window's drawing thread paints under.

#include <memory>

#include "SharedLib/ui/DisplayWindow.h"

class CManagedWindow : public CWnd {
 public:
  // Creates the child window (not yet visible) and hands itself to the display window.
  CManagedWindow(CDisplayWindow* displayWindow, CWnd* parent, bool drawnByUIThread);
  ~CManagedWindow() override;

  // SW_ commands; the display window learns whether it is shown.
  void ShowWindow(int command);
  // Moves without repainting; the display window takes the new size.
  void MoveTo(const CRect& rect);

  CDisplayWindow* GetDisplayWindow() const { return m_pDisplayWindow; }
  bool IsDrawnByUIThread() const { return m_bDrawnByUIThread; }
  CWnd* GetParentWindow() const { return m_pParent; }
  void Lock() { m_pLock->Lock(); }
  void Unlock() { m_pLock->Unlock(); }

 protected:
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

 private:
  friend class CDisplayWindow;

  CDisplayWindow* m_pDisplayWindow;
  std::shared_ptr<CCriticalSection> m_pLock;
  bool m_bDrawnByUIThread;
  CWnd* m_pParent;
};
