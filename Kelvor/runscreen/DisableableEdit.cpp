/*
 * Keeps the window style, caret and colours in step through ApplyLook, and lets the enabled flag
 * pick which base class handles a gained focus.
 */
#include "Kelvor/runscreen/DisableableEdit.h"

#include "host/gdi/Gdi.h"

void CDisableableEdit::SetEnabled(bool enabled) {
  m_bEnabled = enabled;
  ApplyLook();
}

void CDisableableEdit::ApplyLook() {
  // Before the window exists only the flag is stored; the look waits for a later call that finds a
  // handle.
  if (!m_hWnd) return;
  const LONG_PTR style = ::GetWindowLongPtr(m_hWnd, GWL_STYLE);
  if (m_bEnabled) {
    ::SetWindowLongPtr(m_hWnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_DISABLED));
    ::CreateCaret(m_hWnd, nullptr, 0, 0);
    SetColours(RGB(0, 0, 0), RGB(255, 255, 255));
  } else {
    ::SetWindowLongPtr(m_hWnd, GWL_STYLE, style | WS_DISABLED);
    ::DestroyCaret();
    SetColours(RGB(0, 0, 0), m_crDisabledBackground);
  }
}

void CDisableableEdit::OnSetFocus(CWnd* pOldWnd) {
  if (m_bEnabled)
    CQM_Edit::OnSetFocus(pOldWnd);
  else
    CEdit::OnSetFocus(pOldWnd);
}

void CDisableableEdit::OnKillFocus(CWnd* pNewWnd) {
  CQM_Edit::OnKillFocus(pNewWnd);
  ApplyLook();
}
