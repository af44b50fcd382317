#pragma once
// Entries that edit one setting with the arrow keys: a Yes / No choice on a Boolean entry, and a
// whole number on a byte entry within the entry's limits. Each shows the value stored when the
// dialog comes up, counts as changed while the edit differs from it and writes the edit's value
// on OK only when it changed; its change callback then hears of it (for example to publish a
// command once). A missing entry reads as false or 0 and is not written. UI thread only.

#include <functional>
#include <memory>

#include "SharedLib/ui/controls/EnumEdit.h"
#include "SharedLib/ui/entries/Entry.h"
#include "settings/RegKey.h"

namespace UI {

class CYesNoEntry : public CEntry {
 public:
  static constexpr UINT kNoText = 20083;
  static constexpr UINT kYesText = 20082;

  // key: the section holding the entry (not owned; may be null).
  CYesNoEntry(int controlId, CKelvorRegKey* key, const CRegEntryID& id, std::shared_ptr<CSomethingChanged> changed);

  void DoDataExchange(CDataExchange* exchange) override;
  void Initialise(CWnd* dialog) override;
  void Show(bool show) override;
  bool HasChanged() override;
  void Apply() override;

  bool GetChoice() { return m_edit.GetValue() != 0; }
  bool GetStoredValue() const { return m_bStored; }
  CLabelledEnumEdit& GetEdit() { return m_edit; }

 private:
  int m_nControlId;
  CKelvorRegKey* m_pKey;
  const CRegEntryID& m_id;
  bool m_bStored = false;
  CLabelledEnumEdit m_edit{0, 1, 0};
};

class CIntegerEnumEditEntry : public CEntry {
 public:
  // Called after the edit has handled a key that reached it (key down or character).
  using CNotification = std::function<void(CEnumEdit& edit)>;

  // key: the section holding the byte entry (not owned; may be null); target may be empty.
  CIntegerEnumEditEntry(int controlId, CKelvorRegKey* key, const CRegEntryID& id,
                        std::shared_ptr<CSomethingChanged> changed, CNotification target = nullptr);

  void DoDataExchange(CDataExchange* exchange) override;
  // The edit takes the stored value and, when the entry has limits, its maximum as upper bound.
  void Initialise(CWnd* dialog) override;
  void Show(bool show) override;
  bool HasChanged() override;
  void Apply() override;

  int GetStoredValue() const { return m_nStored; }
  CEnumEdit& GetEdit() { return m_edit; }

 private:
  class CNotifyingEdit : public CEnumEdit {
   public:
    CNotifyingEdit() : CEnumEdit(0, 255, 0) {}
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    CNotification m_target;
  };

  int m_nControlId;
  CKelvorRegKey* m_pKey;
  const CRegEntryID& m_id;
  int m_nStored = 0;
  CNotifyingEdit m_edit;
};

}  // namespace UI
