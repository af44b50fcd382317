/*
 * Sets up a control once the dialog window exists, by showing, hiding or subclassing it; a control
 * the dialog does not have is skipped.
 */
#include "SharedLib/ui/entries/ControlEntries.h"

#include "host/mfc/Wnd.h"

namespace UI {

void CShowWindow::Initialise(CWnd* dialog) {
  CEntry::Initialise(dialog);
  if (CWnd* control = dialog->GetDlgItem(m_nControlId)) control->ShowWindow(m_bShow ? SW_SHOW : SW_HIDE);
}

void CGenericControl::Initialise(CWnd* dialog) {
  CEntry::Initialise(dialog);
  // A window object that already has a handle is left alone, so initialising again does not
  // subclass it twice.
  if (!m_pWindow || m_pWindow->m_hWnd || !dialog->GetDlgItem(m_nControlId)) return;
  m_pWindow->SubclassDlgItem(static_cast<UINT>(m_nControlId), dialog);
}

}  // namespace UI
