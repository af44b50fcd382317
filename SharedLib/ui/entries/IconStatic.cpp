/*
 * Attaches the control during data exchange, so that Initialise can then replace its text when one
 * was given.
 */
#include "SharedLib/ui/entries/IconStatic.h"

#include "host/mfc/Wnd.h"

namespace UI {

void CIconStatic::DoDataExchange(CDataExchange* exchange) { DDX_Control(exchange, m_nControlId, m_control); }

void CIconStatic::Initialise(CWnd* dialog) {
  CEntry::Initialise(dialog);
  if (!m_strText.empty()) m_control.SetWindowText(m_strText.c_str());
}

}  // namespace UI
