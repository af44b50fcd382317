/*
 * Binds an edit control to one setting. Initialise prepares the control, HasChanged tells whether
 * the operator altered it, and Apply writes the setting back if so. The string entry compares the
 * control with the text kept in m_strInitial; the password entry keeps no copy and asks the
 * control whether something was typed. With no window, neither entry counts as changed, so Apply
 * writes nothing.
 */
#include "Kelvor/sync/RegistryEditEntries.h"

#include <utility>

#include "Kelvor/sync/FTPSyncThread.h"
#include "settings/RegKey.h"

namespace UI {

CStringEditEntry::CStringEditEntry(int controlId, ESection section, const CRegEntryID& id, UINT characterClasses)
    : m_nControlId(controlId), m_section(section), m_id(id) {
  m_edit.SetCharacterClasses(characterClasses);
}

void CStringEditEntry::DoDataExchange(CDataExchange* exchange) { DDX_Control(exchange, m_nControlId, m_edit); }

void CStringEditEntry::Initialise(CWnd* dialog) {
  CEntry::Initialise(dialog);
  // A setting that does not exist reads as empty.
  m_strInitial = HasSettingsEntry(m_section, m_id) ? ReadString(m_section, m_id) : std::string();
  if (!m_edit.m_hWnd) return;
  if (m_nMaxLength) m_edit.SetLimitText(m_nMaxLength);
  m_edit.SetText(m_strInitial);
}

// GetWindowText needs room for a terminator, so the buffer is one byte longer than the text and
// the last byte is cut off afterwards: "abc" is read into 4 bytes and returned as 3.
std::string CStringEditEntry::ControlText() const {
  if (!m_edit.m_hWnd) return m_strInitial;
  const int length = m_edit.GetWindowTextLength();
  std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  m_edit.GetWindowText(text.data(), static_cast<int>(text.size()));
  text.resize(text.size() - 1);
  return text;
}

bool CStringEditEntry::HasChanged() { return ControlText() != m_strInitial; }

void CStringEditEntry::Apply() {
  // A setting that does not exist is not created, even when text was typed.
  if (!HasChanged() || !HasSettingsEntry(m_section, m_id)) return;
  WriteString(m_section, m_id, ControlText());
}

void CStringEditEntry::Show(bool show) {
  if (m_edit.m_hWnd) m_edit.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

CPasswordEditEntry::CPasswordEditEntry(int controlId, ESection section, const CRegEntryID& id, UINT characterClasses,
                                       std::vector<BYTE> key)
    : m_nControlId(controlId), m_section(section), m_id(id), m_key(std::move(key)) {
  m_edit.SetCharacterClasses(characterClasses);
}

void CPasswordEditEntry::DoDataExchange(CDataExchange* exchange) { DDX_Control(exchange, m_nControlId, m_edit); }

void CPasswordEditEntry::Initialise(CWnd* dialog) {
  CEntry::Initialise(dialog);
  bool stored = false;
  // With a scrambling key the password is a Blob and counts as stored when it has bytes; without
  // one it is a String and counts when not empty.
  if (CKelvorRegKey* key = GetSectionKey(m_section); key && HasSettingsEntry(m_section, m_id))
    stored = m_key.empty() ? !key->GetString(m_id).empty() : key->GetBlob(m_id).GetSize() > 0;
  // Masked: the stored password stays where it is; the control shows only that there is one.
  if (!m_edit.m_hWnd) return;
  if (m_nMaxLength) m_edit.SetLimitText(m_nMaxLength);
  m_edit.SetMasked(!stored);
}

bool CPasswordEditEntry::HasChanged() { return m_edit.m_hWnd && m_edit.IsPasswordEntered(); }

void CPasswordEditEntry::Apply() {
  CKelvorRegKey* key = GetSectionKey(m_section);
  if (!HasChanged() || !key || !HasSettingsEntry(m_section, m_id)) return;
  const std::string text = m_edit.GetPassword();
  if (m_key.empty()) {
    key->SetString(m_id, text, eLogNever);
    return;
  }
  // The scramble overwrites its buffer, so it works on a byte copy of the text.
  std::vector<BYTE> bytes(text.begin(), text.end());
  FTP::XorScramble(bytes.data(), bytes.size(), m_key.data(), m_key.size());
  CRegistryBlob blob;
  blob.SetData(static_cast<LONG>(bytes.size()), bytes.data());
  key->SetBlob(m_id, blob, eLogNever);
}

void CPasswordEditEntry::Show(bool show) {
  if (m_edit.m_hWnd) m_edit.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

}  // namespace UI
