/*
 * Small entries that change a dialog's caption, control texts, fonts and visibility when
 * Initialise runs. String ids are resolved in the constructors, so the resource module must be in
 * place before an entry is made. Controls that the dialog lacks are skipped when a font or
 * visibility is set.
 */
#include "SharedLib/ui/entries/SetControlText.h"

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/units/Utilities.h"
#include "host/mfc/Wnd.h"

namespace UI {

namespace {

void SetFont(CWnd* dialog, int controlId, int fontIndex) {
  if (CWnd* control = dialog->GetDlgItem(controlId))
    control->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(GetFontSlot(fontIndex)), TRUE);
}

std::string ControlText(CWnd* dialog, int controlId) {
  CWnd* control = dialog->GetDlgItem(controlId);
  if (!control) return std::string();
  const int length = control->GetWindowTextLength();
  // One extra character for the terminator that GetWindowText writes: "Ready" needs 6, then the
  // string is cut back to 5.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  control->GetWindowText(text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

}  // namespace

CSetCaption::CSetCaption(UINT stringId) : m_strText(LoadResourceStringOrEmpty(stringId)) {}

void CSetCaption::Initialise(CWnd* dialog) {
  CEntry::Initialise(dialog);
  dialog->SetWindowText(m_strText.c_str());
}

CSetControlText::CSetControlText(int controlId, UINT stringId, int fontIndex)
    : m_nControlId(controlId), m_strText(LoadResourceStringOrEmpty(stringId)), m_nFontIndex(fontIndex) {}

void CSetControlText::Initialise(CWnd* dialog) {
  CEntry::Initialise(dialog);
  if (m_nFontIndex != kKeepControlFont) SetFont(dialog, m_nControlId, m_nFontIndex);
  dialog->SetDlgItemText(m_nControlId, m_strText.c_str());
}

void CSetControlText::Show(bool show) {
  // Before Initialise there is no dialog, and the request is dropped, not remembered.
  if (!GetDialog()) return;
  if (CWnd* control = GetDialog()->GetDlgItem(m_nControlId)) control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CSetControlFont::Initialise(CWnd* dialog) {
  CEntry::Initialise(dialog);
  SetFont(dialog, m_nControlId, m_nFontIndex);
}

void CHideControl::Initialise(CWnd* dialog) {
  CEntry::Initialise(dialog);
  if (CWnd* control = dialog->GetDlgItem(m_nControlId)) control->ShowWindow(SW_HIDE);
}

void CReplacePlaceholder::Initialise(CWnd* dialog) {
  CEntry::Initialise(dialog);
  // Works on the text the control has now: "Pass %1 of 3" with "2" becomes "Pass 2 of 3", while a
  // text set later keeps its %1.
  dialog->SetDlgItemText(m_nControlId, FormatString1(ControlText(dialog, m_nControlId), m_strArgument).c_str());
}

}  // namespace UI
