#pragma once
// A display window: a drawing object of the run screen (plan view, section views, information
// lines, status areas), not a window itself. It knows how to paint itself and where it wants to
// be; the managed window (CManagedWindow, below) is the child window that shows it. The two are
// one pair: each holds the other, and each tells the other when it goes.
//
// Some display windows paint on the UI thread; others have a drawing thread of their own that
// paints between Lock() and Unlock(). The lock is shared with the managed window and outlives
// both, so a drawing thread that locks after the managed window went finds no window (GetDC()
// answers null and IsWindowShown() false) instead of a freed one. The managed window and the
// display window each tell the other when they go, under that lock.

#include <functional>
#include <memory>
#include <string>

#include "host/kernel/Sync.h"
#include "host/mfc/Wnd.h"

class CManagedWindow;

// Where a display window wants to be placed on its screen, and how much room it wants.
struct CDisplayWindowLayout {
  int m_nKind = 7;  // a kind of CDisplayWindow::ELayoutKind; anything else fails the layout
  int m_nSize = 0;  // pixels, for the strips
};

class CDisplayWindow {
 public:
  enum ELayoutKind {
    eLayoutLeftStrip = 0,      // a strip of size pixels at the left of the remaining area
    eLayoutRightStrip = 1,     // at the right
    eLayoutTopStrip = 2,       // at the top
    eLayoutBottomStrip = 3,    // at the bottom
    eLayoutFirstFilling = 4,   // the remaining area, or its left half
    eLayoutSecondFilling = 5,  // the remaining area, or its right half
    eLayoutNotPlaced = 6,      // hidden whenever the screen is shown
    eLayoutUnset = 7,          // what the request holds before GetLayout
  };

  CDisplayWindow();
  virtual ~CDisplayWindow();
  CDisplayWindow(const CDisplayWindow&) = delete;
  CDisplayWindow& operator=(const CDisplayWindow&) = delete;

  // rect is empty when the whole window is painted, the area to paint otherwise.
  virtual void Paint(CDC* dc, const CRect& rect) = 0;
  virtual void GetLayout(CDisplayWindowLayout* layout) = 0;
  virtual bool IsDrawnByUIThread() = 0;
  virtual void OnShow() {}
  virtual void OnHide() {}
  virtual CManagedWindow* CreateManagedWindow(CWnd* parent, bool drawnByUIThread);
  // The operator asked for the next screen; true when this window took the request.
  virtual bool OfferScreenAdvance() { return false; }
  // Appends the window's kind, rectangle and content.
  virtual void Describe(std::string* text) = 0;
  virtual void OnSize(int width, int height);

  void SetSize(int width, int height);
  void SetManagedWindow(CManagedWindow* window);
  // Called with the window when it is destroyed, before anything of it goes: the display manager
  // that shows it takes it off its screens then, so no screen keeps a window whose display window
  // is gone. One removal at a time; an empty function clears it.
  void SetRemoval(std::function<void(CDisplayWindow*)> removal) { m_removal = std::move(removal); }
  bool IsWindowShown();
  void SetShown(int showCommand);
  // The managed window's client DC, attached on first use; null once the managed window went.
  CDC* GetDC();
  void Lock() { m_pLock->Lock(); }
  void Unlock() { m_pLock->Unlock(); }

  const CRect& GetSizeRect() const { return m_rcSize; }
  CManagedWindow* GetManagedWindow() const { return m_pManagedWindow; }
  const std::shared_ptr<CCriticalSection>& GetSharedLock() const { return m_pLock; }

 private:
  friend class CManagedWindow;
  // The managed window is going (called under the lock).
  void OnManagedWindowGone();
  void ReleaseDC();

  CDC m_dc;
  HWND m_hDCWindow = nullptr;  // the window whose DC m_dc holds
  CRect m_rcSize;
  CManagedWindow* m_pManagedWindow = nullptr;
  bool m_bShown = false;
  std::shared_ptr<CCriticalSection> m_pLock;
  std::function<void(CDisplayWindow*)> m_removal;
};

// The child window that shows one display window on the run screen. Made, moved, shown and
// destroyed on the UI thread; its paint handler and MoveTo take the lock that the display
// window's drawing thread paints under.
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
