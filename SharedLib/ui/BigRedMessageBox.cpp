#include "SharedLib/ui/BigRedMessageBox.h"

#include <algorithm>

#include "SharedLib/ui/WindowTimer.h"

CBigRedMessageBox::CBigRedMessageBox(int minimumMs, UINT titleId, UINT textId, UINT whatToDoId, const char* first,
                                     const char* second, const char* third)
    : CQM_MessageBox(titleId, textId, whatToDoId, first, second, third), m_nMinimumMs(minimumMs) {}

CBigRedMessageBox::~CBigRedMessageBox() { m_pTimer.reset(); }

void CBigRedMessageBox::OnBoxInitialised() {
  m_pTimer = StartWindowTimer(m_hWnd, static_cast<DWORD>(std::max(m_nMinimumMs, 0)), true);
  // One caption height higher and taller, in the same place of the window order.
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  RECT place;
  GetWindowRect(&place);
  ::SetWindowPos(m_hWnd, nullptr, place.left, place.top - caption, place.right - place.left,
                 place.bottom - place.top + caption, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CBigRedMessageBox::RequestClose() {
  if (m_bMinimumTimePassed) {
    if (m_hWnd) EndDialog(IDOK);
    return;
  }
  m_bCloseRequested = true;
}

// Both keys answer OK, and neither before the minimum time: until then the card must stay in.
void CBigRedMessageBox::OnOK() {
  if (m_bMinimumTimePassed) CQM_MessageBox::OnOK();
}

void CBigRedMessageBox::OnCancel() {
  if (m_bMinimumTimePassed) EndDialog(IDOK);
}

LRESULT CBigRedMessageBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kWindowTimerMessage) return CQM_MessageBox::WindowProc(message, wParam, lParam);
  if (MatchesWindowTimer(m_pTimer, wParam)) {
    m_bMinimumTimePassed = true;
    if (m_bCloseRequested) EndDialog(IDOK);
  }
  return 0;
}
