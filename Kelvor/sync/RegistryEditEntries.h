#pragma once
// Dialog entries that bind a keypad edit to one setting: a String setting's text, and a password
// whose stored form is a Blob scrambled with a key (or, with no key, a String). The password is
// never read into the control: the control shows only whether one is stored, and the setting is
// rewritten only when the operator typed something. Neither entry logs what it writes. UI thread.

#include <string>
#include <vector>

#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/controls/PasswordEdit.h"
#include "SharedLib/ui/entries/Entry.h"

namespace UI {

class CStringEditEntry : public CEntry {
 public:
  CStringEditEntry(int controlId, ESection section, const CRegEntryID& id, UINT characterClasses);

  void Initialise(CWnd* dialog) override;
  bool HasChanged() override;
  void Apply() override;
  void Show(bool show) override;
  void DoDataExchange(CDataExchange* exchange) override;

  CQM_Edit& GetEdit() { return m_edit; }
  // The most characters the field takes; 0 for the edit's own limit.
  void SetMaxLength(UINT length) { m_nMaxLength = length; }

 private:
  std::string ControlText() const;

  const int m_nControlId;
  const ESection m_section;
  const CRegEntryID& m_id;
  CQM_Edit m_edit;
  std::string m_strInitial;
  UINT m_nMaxLength = 0;
};

class CPasswordEditEntry : public CEntry {
 public:
  // key: the scrambling key; empty stores the password as plain text in a String setting.
  CPasswordEditEntry(int controlId, ESection section, const CRegEntryID& id, UINT characterClasses,
                     std::vector<BYTE> key);

  void Initialise(CWnd* dialog) override;
  bool HasChanged() override;
  void Apply() override;
  void Show(bool show) override;
  void DoDataExchange(CDataExchange* exchange) override;

  CQM_PasswordEdit& GetEdit() { return m_edit; }
  void SetMaxLength(UINT length) { m_nMaxLength = length; }

 private:
  const int m_nControlId;
  const ESection m_section;
  const CRegEntryID& m_id;
  const std::vector<BYTE> m_key;
  CQM_PasswordEdit m_edit;
  UINT m_nMaxLength = 0;
};

class CStringEntry final : public CStringEditEntry {
 public:
  using CStringEditEntry::CStringEditEntry;
};

class CPasswordEntry final : public CPasswordEditEntry {
 public:
  using CPasswordEditEntry::CPasswordEditEntry;
};

}  // namespace UI
