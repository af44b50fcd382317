#pragma once
// Distance entries bound to a registry entry found by its name anywhere below the registry
// object's root key. CDoubleEntry shows the stored value, checks the edit against the entry's
// limits and writes it back when the operator changed it. The adjustment entry edits an amount to
// add to the stored value instead: it starts at 0, keeps to limits of its own, and its value may
// be set by the dialog's soft keys. A missing entry reads as 0 and is not written. UI thread only.

#include <memory>

#include "settings/RegKey.h"
#include "settings/dialog/DoubleEntry.h"
#include "settings/dialog/ValueEdit.h"

namespace UI {

namespace registry_entry {
// The double entry of that name below the key (the key's own first, then its child keys, depth
// first); null when there is none or it holds another type.
CRegEntry<double>* FindDouble(const CKelvorRegKey* root, const char* name);
double ReadOrZero(CRegEntry<double>* entry);
// The value (metres) rounded to the decimals the formatter shows in the display unit; 1e308 stays.
double RoundToShownDecimals(double metres, const CDialogDistanceValueScalerFormatter& formatter);
void Write(CRegEntry<double>* entry, double value);
// The edit against the entry's limits: the validation message with the limits in display units
// and the focus on the edit when the value lies outside them. No entry: accepted.
bool ValidateAgainstEntry(CQM_Edit* edit, UINT validationTextId, CRegEntry<double>* entry,
                          const CDialogDistanceValueScalerFormatter& formatter);
// The edit against the two limits (1e308: none on that side), with the same message.
bool ValidateAgainstLimits(CQM_Edit* edit, UINT validationTextId, double lower, double upper,
                           const CDialogDistanceValueScalerFormatter& formatter);
}  // namespace registry_entry

// TRegistry answers GetRootRegKey(); TEntryID holds the entry's name in m_pszName.
template <class TRegistry, class TEntryID>
class CDoubleEntry : public CDoubleEntryBase {
 public:
  CDoubleEntry(UINT validationTextId, int editId, int unitsId, std::shared_ptr<CSomethingChanged> changed, int decimals,
               TRegistry& registry, const TEntryID& entryId)
      : CDoubleEntryBase(validationTextId, editId, unitsId, std::move(changed), decimals),
        m_registry(registry),
        m_entryId(entryId) {}

  // Shows the stored value (0 when the entry is missing) in the display unit.
  void Initialise(CWnd* dialog) override {
    CDoubleEntryBase::Initialise(dialog);
    ShowValue(registry_entry::ReadOrZero(FindEntry()));
  }
  bool CanProceed() override {
    return registry_entry::ValidateAgainstEntry(&GetEdit(), GetValidationTextId(), FindEntry(), m_formatter);
  }
  // Writes the edit's value in metres when the operator changed the text.
  void Apply() override {
    if (HasChanged()) registry_entry::Write(FindEntry(), GetCurrentValue());
  }
  // Writes a value (metres) to the edit in the display unit and marks the edit modified.
  void SetValue(double metres) {
    if (GetEdit().m_hWnd) SetDoubleToWindow(&GetEdit(), metres, m_formatter, &m_formatter.m_dScale, false);
  }

 protected:
  CRegEntry<double>* FindEntry() const {
    return registry_entry::FindDouble(m_registry.GetRootRegKey(), m_entryId.m_pszName);
  }

 private:
  TRegistry& m_registry;
  TEntryID m_entryId;
};

// A registry-bound entry with a label, shown, hidden and bound with the edit and unit, that
// writes the value as shown: rounded to the decimals the formatter shows, so that the stored value
// is the one the operator saw.
template <class TRegistry, class TEntryID>
class CCheckedLabelledDoubleEntry : public CDoubleEntry<TRegistry, TEntryID> {
  using Base = CDoubleEntry<TRegistry, TEntryID>;

 public:
  CCheckedLabelledDoubleEntry(UINT validationTextId, int labelId, int editId, int unitsId,
                              std::shared_ptr<CSomethingChanged> changed, int decimals, TRegistry& registry,
                              const TEntryID& entryId)
      : Base(validationTextId, editId, unitsId, std::move(changed), decimals, registry, entryId), m_nLabelId(labelId) {}

  void Show(bool show) override {
    Base::Show(show);
    if (m_label.m_hWnd) m_label.ShowWindow(show ? SW_SHOW : SW_HIDE);
  }
  void DoDataExchange(CDataExchange* exchange) override {
    Base::DoDataExchange(exchange);
    DDX_Control(exchange, m_nLabelId, m_label);
  }
  void Apply() override {
    if (this->HasChanged()) registry_entry::Write(this->FindEntry(), GetShownValue());
  }
  // The edit's value in metres, rounded as the formatter shows it; 1e308 when there is none.
  double GetShownValue() const {
    return registry_entry::RoundToShownDecimals(this->GetCurrentValue(), this->m_formatter);
  }

 private:
  int m_nLabelId;
  CStatic m_label;
};

// An amount added to the stored value on OK. The edit takes digits, a sign and the decimal point.
template <class TRegistry, class TEntryID>
class CDoubleAdjustmentEntryThatAllowsSetting : public CDoubleEntry<TRegistry, TEntryID> {
  using Base = CDoubleEntry<TRegistry, TEntryID>;

 public:
  static constexpr UINT kCharacterClasses = eClassDigits | eClassSign | eClassDecimalPoint;

  // lower, upper: the amount's limits in metres (1e308: none on that side).
  CDoubleAdjustmentEntryThatAllowsSetting(UINT validationTextId, int editId, int unitsId,
                                          std::shared_ptr<CSomethingChanged> changed, TRegistry& registry,
                                          const TEntryID& entryId, double lower, double upper)
      : Base(validationTextId, editId, unitsId, std::move(changed), 0xFFFF, registry, entryId),
        m_dLower(lower),
        m_dUpper(upper) {}

  // The edit shows 0, caret at the end and marked modified; that text counts as unchanged.
  void Initialise(CWnd* dialog) override {
    CDoubleEntryBase::Initialise(dialog);
    CQM_Edit& edit = this->GetEdit();
    if (!edit.m_hWnd) return;
    edit.SetCharacterClasses(kCharacterClasses);
    this->ShowValue(0.0);
    edit.SetModify(TRUE);
  }
  bool CanProceed() override {
    return registry_entry::ValidateAgainstLimits(&this->GetEdit(), this->GetValidationTextId(), m_dLower, m_dUpper,
                                                 this->m_formatter);
  }
  // Adds the entered amount to the stored value; a missing entry is not written.
  void Apply() override {
    if (!this->HasChanged()) return;
    CRegEntry<double>* entry = this->FindEntry();
    if (entry) registry_entry::Write(entry, registry_entry::ReadOrZero(entry) + this->GetCurrentValue());
  }
  // Shows the value (metres) when it lies within the limits; false, the edit unchanged, otherwise.
  bool SetValue(double metres) {
    if (metres == 1e308 || (m_dLower != 1e308 && metres < m_dLower) || (m_dUpper != 1e308 && metres > m_dUpper))
      return false;
    Base::SetValue(metres);
    return true;
  }
  double GetLower() const { return m_dLower; }
  double GetUpper() const { return m_dUpper; }

 private:
  double m_dLower;
  double m_dUpper;
};

}  // namespace UI
