#pragma once
// An empty framed area into which a threaded graphical screen draws on its own thread. The
// control hands the screen its window's device context and inner area (the client rectangle less
// the border) with a CGraphicalScreenWindowMessage, takes them back with another, and passes its
// paint requests on as CGraphicalScreenRepaintMessage. A control serves one screen at a time:
// attaching a screen releases the one attached before.
//
// The device context is the control's own for the life of its window; the control releases the
// screen before the window goes, and a screen that still draws with it afterwards draws nothing.
// UI thread only.

#include <string>

#include "SharedLib/ui/TestableStatic.h"
#include "host/mfc/Rect.h"

class CGraphicalScreenControl : public CTestableStatic {
 public:
  // edgeType and edgeFlags are the DrawEdge parameters of the frame.
  CGraphicalScreenControl(int borderWidth, int edgeType, int edgeFlags);
  ~CGraphicalScreenControl() override;

  void AttachScreen(int screenId, int parameter);
  // Publishes the release of the attached screen; nothing without one.
  void DetachScreen();
  // Publishes the repaint request UI event.
  void RequestRepaint();
  // Turns arrow keys and F7 / F8 into simple UI events for the attached screen; called from the
  // host dialog's message pre-translation. True when the key was consumed. A held arrow gives
  // its event once; any arrow's release asks for a repaint and re-arms all four.
  bool HandleKey(const MSG* message);

  int GetAttachedScreen() const { return m_nScreenId; }
  void Describe(std::string* className, std::string* content) override;

  // The simple UI event that asks the screens to repaint.
  static constexpr unsigned int kRepaintRequestEvent = 39;
  // Arrow events in the order up, down, left, right; then F7 and F8 released.
  static constexpr unsigned int kArrowEvents[4] = {35, 36, 37, 38};
  static constexpr unsigned int kF7Event = 44;
  static constexpr unsigned int kF8Event = 45;

 protected:
  void OnPaint() override;
  void OnDestroy() override;

 private:
  bool m_bRepaintRequested = false;
  bool m_bArrowSent[4] = {false, false, false, false};  // up, down, left, right
  int m_nBorderWidth;
  int m_nEdgeType;
  int m_nEdgeFlags;
  int m_nScreenId = -1;  // -1: none
  CRect m_rcInner;       // at the last attach
  HDC m_hWindowDC = nullptr;
};
