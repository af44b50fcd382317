#pragma once
// The two bus messages between a graphical screen control (UI thread) and the threaded graphical
// screen that draws into it (its own thread).
//
// CGraphicalScreenWindowMessage hands a screen the device context and inner area of the control
// (attach), or takes them back (release: no device context, area and parameter zero). A screen
// draws with the context only between the two; after its control's window has gone the context
// draws nothing.
//
// CGraphicalScreenRepaintMessage asks the screen to repaint a part of the control, in the
// control's client coordinates less the border.

#include "host/win/WinTypes.h"

class CGraphicalScreenWindowMessage {
 public:
  int m_nScreenId = -1;
  HDC m_hDC = nullptr;  // the control's whole window; null on release
  int m_nLeft = 0;
  int m_nTop = 0;
  int m_nRight = 0;
  int m_nBottom = 0;
  int m_nParameter = 0;
};

class CGraphicalScreenRepaintMessage {
 public:
  int m_nLeft = 0;
  int m_nTop = 0;
  int m_nRight = 0;
  int m_nBottom = 0;
  int m_nScreenId = 0;  // not filled by the control: every screen may repaint its part
  int m_nParameter = 0;
};
