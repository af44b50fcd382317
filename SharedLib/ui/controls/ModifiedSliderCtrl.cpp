/*
 * Arrow keys become position steps here, and both those steps and the slider's own WM_HSCROLL end
 * in the virtual OnPositionChanged.
 */
#include "SharedLib/ui/controls/ModifiedSliderCtrl.h"

void CModifiedSliderCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  m_bKeyReleased = false;
  const int steps = static_cast<int>(nRepCnt);
  switch (nChar) {
    case VK_LEFT:
    case VK_DOWN:
      SetPos(GetPos() - steps);
      // Returning without the base handler keeps the control from adding its own arrow step to
      // this one.
      OnPositionChanged(0, 0);
      return;
    case VK_UP:
    case VK_RIGHT:
      SetPos(GetPos() + steps);
      OnPositionChanged(0, 0);
      return;
    default: CSliderCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
  }
}

void CModifiedSliderCtrl::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  m_bKeyReleased = true;
  CSliderCtrl::OnKeyUp(nChar, nRepCnt, nFlags);
}

BOOL CModifiedSliderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_HSCROLL && reinterpret_cast<HWND>(lParam) == m_hWnd) {
    // The high word is read as signed, so 0xFFFF is reported as -1, not 65535.
    OnPositionChanged(LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
    if (pResult) *pResult = 0;
    return TRUE;
  }
  return CSliderCtrl::OnChildNotify(message, wParam, lParam, pResult);
}
