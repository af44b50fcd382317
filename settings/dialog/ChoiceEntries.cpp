#include "settings/dialog/ChoiceEntries.h"

#include "host/mfc/Wnd.h"
#include "settings/RegEntry.h"

namespace UI {

CYesNoEntry::CYesNoEntry(int controlId, CKelvorRegKey* key, const CRegEntryID& id,
                         std::shared_ptr<CSomethingChanged> changed)
    : CEntry(std::move(changed)), m_nControlId(controlId), m_pKey(key), m_id(id) {}

void CYesNoEntry::DoDataExchange(CDataExchange* exchange) { DDX_Control(exchange, m_nControlId, m_edit); }

void CYesNoEntry::Initialise(CWnd* dialog) {
  CEntry::Initialise(dialog);
  CRegEntry<bool>* entry = m_pKey ? m_pKey->GetBoolEntry(m_id) : nullptr;
  m_bStored = entry && entry->GetValue();
  m_edit.SetLabels({{0, kNoText}, {1, kYesText}});
  m_edit.SetValue(m_bStored ? 1 : 0);
  m_edit.ShowValue();
}

void CYesNoEntry::Show(bool show) {
  if (m_edit.m_hWnd) m_edit.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

bool CYesNoEntry::HasChanged() { return GetChoice() != m_bStored; }

void CYesNoEntry::Apply() {
  if (!HasChanged()) return;
  if (CRegEntry<bool>* entry = m_pKey ? m_pKey->GetBoolEntry(m_id) : nullptr)
    entry->SetValue(GetChoice(), eLogIfChanged);
}

void CIntegerEnumEditEntry::CNotifyingEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  CEnumEdit::OnKeyDown(nChar, nRepCnt, nFlags);
  if (m_target) m_target(*this);
}

void CIntegerEnumEditEntry::CNotifyingEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  CEnumEdit::OnChar(nChar, nRepCnt, nFlags);
  if (m_target) m_target(*this);
}

CIntegerEnumEditEntry::CIntegerEnumEditEntry(int controlId, CKelvorRegKey* key, const CRegEntryID& id,
                                             std::shared_ptr<CSomethingChanged> changed, CNotification target)
    : CEntry(std::move(changed)), m_nControlId(controlId), m_pKey(key), m_id(id) {
  m_edit.m_target = std::move(target);
}

void CIntegerEnumEditEntry::DoDataExchange(CDataExchange* exchange) { DDX_Control(exchange, m_nControlId, m_edit); }

void CIntegerEnumEditEntry::Initialise(CWnd* dialog) {
  CEntry::Initialise(dialog);
  CRegEntry<BYTE>* entry = m_pKey ? m_pKey->GetByteEntry(m_id) : nullptr;
  m_nStored = entry ? entry->GetValue() : 0;
  if (entry && entry->HasLimits()) {
    m_edit.SetMaximum(entry->GetMax());
  }
  if (!m_edit.SetValue(m_nStored)) m_edit.ShowValue();
}

void CIntegerEnumEditEntry::Show(bool show) {
  if (m_edit.m_hWnd) m_edit.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

bool CIntegerEnumEditEntry::HasChanged() { return m_edit.GetValue() != m_nStored; }

void CIntegerEnumEditEntry::Apply() {
  if (!HasChanged()) return;
  if (CRegEntry<BYTE>* entry = m_pKey ? m_pKey->GetByteEntry(m_id) : nullptr)
    entry->SetValue(static_cast<BYTE>(m_edit.GetValue()), eLogIfChanged);
}

}  // namespace UI
