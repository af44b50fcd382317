/*
 * Lets the operator edit a text, starting from the given one. DoDataExchange binds the edit before
 * Initialise sets its character classes and text. The starting text is kept unchanged, so
 * HasChanged compares with what the dialog opened with.
 */
#include "SharedLib/ui/entries/FreeStringEditEntry.h"

#include <utility>

namespace UI {

CFreeStringEditEntry::CFreeStringEditEntry(int controlId, std::string text, bool blankAllowed, UINT editStyle)
    : m_nControlId(controlId), m_strText(std::move(text)), m_bBlankAllowed(blankAllowed), m_nEditStyle(editStyle) {}

void CFreeStringEditEntry::DoDataExchange(CDataExchange* exchange) { DDX_Control(exchange, m_nControlId, m_edit); }

void CFreeStringEditEntry::Initialise(CWnd* dialog) {
  CEntry::Initialise(dialog);
  if (!m_edit.m_hWnd) return;
  m_edit.SetCharacterClasses(m_nEditStyle);
  m_edit.SetText(m_strText);
}

std::string CFreeStringEditEntry::GetText() const {
  // Without an edit window the starting text stands in, so HasChanged is false.
  if (!m_edit.m_hWnd) return m_strText;
  CString text;
  m_edit.GetWindowText(text);
  return static_cast<const char*>(text);
}

bool CFreeStringEditEntry::CanProceed() {
  if (m_bBlankAllowed || !GetText().empty()) return true;
  // The focus shows the operator which edit is still blank.
  if (m_edit.m_hWnd) m_edit.SetFocus();
  return false;
}

bool CFreeStringEditEntry::HasChanged() { return GetText() != m_strText; }

void CFreeStringEditEntry::Show(bool show) {
  if (m_edit.m_hWnd) m_edit.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

}  // namespace UI
