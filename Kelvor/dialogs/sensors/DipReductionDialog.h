#pragma once
// "Dip Reduction": whether blade control reduces the blade's dip when the blade rotates faster
// than a threshold, and that threshold in degrees per second. Choosing No greys the threshold out;
// soft key 6 puts the defaults into the edits (nothing is stored before OK). OK checks the
// threshold against its limits and writes what the operator changed; Esc writes nothing. UI
// thread only.

#include <functional>
#include <memory>
#include <string>

#include "SharedLib/format/DoubleFormatter.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/controls/EnumEdit.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "settings/RegKey.h"

namespace sensors {

// A labelled choice that tells a callback after each step of its value.
class CLabelledEnumEditWithCallback : public CLabelledEnumEdit {
 public:
  using CLabelledEnumEdit::CLabelledEnumEdit;
  void SetCallback(std::function<void()> callback) { m_callback = std::move(callback); }
  void Increment(int steps) override;
  void Decrement(int steps) override;

 private:
  std::function<void()> m_callback;
};

// A yes/no setting on a labelled choice; the change callback gets the new choice.
class CYesNoCalbackEntry : public UI::CEntry {
 public:
  CYesNoCalbackEntry(std::function<void(bool)> changed, int controlId, CKelvorRegKey* key, const CRegEntryID& entry);
  void DoDataExchange(CDataExchange* exchange) override;
  void Initialise(CWnd* dialog) override;
  bool HasChanged() override;
  void Apply() override;
  void Show(bool show) override;
  // Selects yes or no without storing it.
  void Select(bool yes);
  bool GetSelection() { return m_edit.GetValue() != 0; }

 private:
  std::function<void(bool)> m_changed;
  int m_nControlId;
  CKelvorRegKey* m_pKey;
  const CRegEntryID& m_entry;
  CLabelledEnumEditWithCallback m_edit{0, 1, 0};
  bool m_bStored = false;
};

// A number setting in an edit, checked against the setting's own limits.
class CDoubleEditEntry : public UI::CEntry {
 public:
  CDoubleEditEntry(CKelvorRegKey* key, const CRegEntryID& entry, UINT rangeTextId, int controlId);
  void DoDataExchange(CDataExchange* exchange) override;
  void Initialise(CWnd* dialog) override;
  bool HasChanged() override;
  bool CanProceed() override;
  void Apply() override;
  void SaveState() override;
  void RestoreState() override;
  void Show(bool show) override;
  // Shows the value in the edit (marked modified) without storing it.
  void ShowValue(double value);
  CQM_Edit& GetEdit() { return m_edit; }

 private:
  std::string Text();

  CKelvorRegKey* m_pKey;
  const CRegEntryID& m_entry;
  UINT m_nRangeTextId;
  int m_nControlId;
  CQM_Edit m_edit;
  CQM_DoubleFormatter m_formatter{-1, -1, 1, false, false, false, 1};
  std::string m_strShown;
  std::string m_strSaved;
  bool m_bSavedModified = false;
};

// Replaces "%1" in a static text with a number.
class CStaticTextReplace : public UI::CEntry {
 public:
  CStaticTextReplace(int controlId, double value) : m_nControlId(controlId), m_dValue(value) {}
  void Initialise(CWnd* dialog) override;

 private:
  int m_nControlId;
  double m_dValue;
};

class CDipReductionDialogImpl : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 5413;
  static constexpr int kChoice = 3477;
  static constexpr int kThreshold = 3478;
  static constexpr int kExplanation = 3533;
  static constexpr UINT kRangeText = 5422;
  static constexpr UINT kDefaultsCaption = 5423;

  explicit CDipReductionDialogImpl(CKelvorRegKey* controls);
  ~CDipReductionDialogImpl() override;

  // The threshold enabled by the stored choice, then the entries.
  void OnAfterInit() override;
  // Soft key 6: the defaults into the edits, not yet stored.
  void SetDefaults();

 private:
  void EnableThreshold(bool enable);

  CKelvorRegKey* m_pControls;
  CYesNoCalbackEntry* m_pChoice = nullptr;
  CDoubleEditEntry* m_pThreshold = nullptr;
};

// The menu's opener: runs the dialog on the program's "Controls" settings.
INT_PTR RunDipReductionDialog();

}  // namespace sensors
