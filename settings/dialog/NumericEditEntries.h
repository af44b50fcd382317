#pragma once
// Entries that bind one numeric edit to one double setting, a settings-store key or a registry
// entry found by its name below the registry object's root, and convert between the stored unit
// and the display: CDistanceEditEntry for metres in the display distance unit, CSlopeEditEntry for
// a slope angle (radians) in a slope unit. Both check the edit against the setting's range on OK
// (an empty edit only passes when the entry is not required), with the range message and the
// limits in display units; they write on OK only when the operator changed the text, so an
// unchanged entry writes and announces nothing. A registry entry that is missing reads as 0, has
// limits 0 and 0 and is never written. A focus callback hears when the edit gains and loses the
// focus (the dialog passes its edit notifications on with OnEditFocus). UI thread only.

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "SharedLib/format/FormatterTexts.h"
#include "SharedLib/format/SlopeFormatter.h"
#include "SharedLib/ui/MessageBox.h"
#include "settings/KeyID.h"
#include "settings/RegKey.h"
#include "settings/dialog/DoubleEntry.h"
#include "settings/dialog/RegistryDoubleEntry.h"

namespace UI {

class CFocusCallback {
 public:
  virtual ~CFocusCallback() = default;
  virtual void FocusGained() = 0;
  virtual void FocusLost() = 0;
};

// A ratio as typed, "rise:run" or a plain number, or the level text a ratio of 0 shows as; 1e308
// when it is none of these or the run is 0.
inline double ParseRatioText(const std::string& text) {
  if (text == formatter_texts::Level()) return 0;
  const auto number = [](const std::string& part, double* value) {
    char* end = nullptr;
    *value = std::strtod(part.c_str(), &end);
    return end != part.c_str() && *end == 0 && std::isfinite(*value);
  };
  const size_t colon = text.find(':');
  double rise = 0, run = 1;
  if (!number(text.substr(0, colon), &rise)) return 1e308;
  if (colon != std::string::npos && (!number(text.substr(colon + 1), &run) || run == 0)) return 1e308;
  return rise / run;
}

// How an entry reaches its setting: the store key, or the registry entry of that name.
template <class Store, class Key>
struct SDoubleSetting {
  static_assert(std::is_same_v<Key, CRegEntryID>, "a double setting is a store key or a registry entry");
  static CRegEntry<double>* Entry(Store& registry, const Key& key) {
    return registry_entry::FindDouble(registry.GetRootRegKey(), key.m_pszName);
  }
  static double Read(Store& registry, const Key& key) { return registry_entry::ReadOrZero(Entry(registry, key)); }
  static bool Accepts(Store& registry, const Key& key, double value) {
    CRegEntry<double>* entry = Entry(registry, key);
    return entry && entry->IsInRange(value);
  }
  static void Limits(Store& registry, const Key& key, double* minimum, double* maximum) {
    CRegEntry<double>* entry = Entry(registry, key);
    *minimum = entry ? entry->GetMin() : 0;
    *maximum = entry ? entry->GetMax() : 0;
  }
  static void Write(Store& registry, const Key& key, double value) {
    registry_entry::Write(Entry(registry, key), value);
  }
};

template <class Store>
struct SDoubleSetting<Store, store::CKeyID<double>> {
  using Key = store::CKeyID<double>;
  static double Read(Store&, const Key& key) { return key.GetValue(); }
  static bool Accepts(Store&, const Key& key, double value) { return key.IsBound() && key.IsValueInRange(value); }
  static void Limits(Store&, const Key& key, double* minimum, double* maximum) {
    const store::CKeyAttributes attributes = key.GetAttributes();
    *minimum = attributes.min;
    *maximum = attributes.max;
  }
  static void Write(Store&, const Key& key, double value) { key.SetValue(value, nullptr); }
};

// What both entries share: the setting, the input classes, the check and the write.
template <class Store, class Key>
class CSharedDoubleEntry : public CDoubleEntryBase {
 public:
  using Setting = SDoubleSetting<Store, Key>;
  static constexpr double kNone = 1e308;

  // changed: told when OK applied a changed value, may be null.
  CSharedDoubleEntry(int editId, int unitsId, Store& store, const Key& key, bool unsignedInput, bool required,
                     UINT rangeMessageId, CFocusCallback* focus, std::shared_ptr<CSomethingChanged> changed = nullptr)
      : CDoubleEntryBase(rangeMessageId, editId, unitsId, std::move(changed), 0xFFFF),
        m_store(store),
        m_key(key),
        m_bUnsigned(unsignedInput),
        m_bRequired(required),
        m_pFocus(focus) {}

  void Initialise(CWnd* dialog) override {
    CDoubleEntryBase::Initialise(dialog);
    // Digits and "." only, or with a sign.
    if (this->GetEdit().m_hWnd) this->GetEdit().SetCharacterClasses(m_bUnsigned ? 72 : 104);
    Load(Setting::Read(m_store, m_key));
  }
  bool CanProceed() override {
    const double value = ReadEdit();
    if (value == kNone ? !m_bRequired : Setting::Accepts(m_store, m_key, value)) return true;
    if (GetValidationTextId() != 0) {
      double minimum = 0, maximum = 0;
      Setting::Limits(m_store, m_key, &minimum, &maximum);
      ShowMessageBox(20300, GetValidationTextId(), 20509, FormatLimit(minimum).c_str(), FormatLimit(maximum).c_str());
    }
    if (GetEdit().m_hWnd) GetEdit().SetFocus();
    return false;
  }
  void Apply() override {
    if (!HasChanged()) return;
    const double value = ReadEdit();
    if (value != kNone) Setting::Write(m_store, m_key, value);
  }
  // The edit's EN_SETFOCUS (true) and EN_KILLFOCUS (false).
  void OnEditFocus(bool gained) {
    if (!m_pFocus) return;
    if (gained)
      m_pFocus->FocusGained();
    else
      m_pFocus->FocusLost();
  }
  int GetEditId() { return GetEdit().GetDlgCtrlID(); }

 protected:
  // The stored value shown in display units.
  virtual void Load(double stored) = 0;
  // The edit's value in the stored unit; kNone when empty or not a number.
  virtual double ReadEdit() = 0;
  virtual std::string FormatLimit(double stored) = 0;

 private:
  Store& m_store;
  Key m_key;
  bool m_bUnsigned;
  bool m_bRequired;
  CFocusCallback* m_pFocus;
};

// Metres in the display distance unit, with the unit's decimals. Without the apply flag the entry
// checks its edit on OK but never writes: its dialog writes the value itself.
template <class Store, class Key>
class CDistanceEditEntry : public CSharedDoubleEntry<Store, Key> {
 public:
  using Base = CSharedDoubleEntry<Store, Key>;
  CDistanceEditEntry(int editId, int unitsId, Store& store, const Key& key, bool unsignedInput, bool required,
                     UINT rangeMessageId, CFocusCallback* focus, std::shared_ptr<CSomethingChanged> changed = nullptr,
                     bool apply = true)
      : Base(editId, unitsId, store, key, unsignedInput, required, rangeMessageId, focus, std::move(changed)),
        m_bApply(apply) {
    this->m_formatter.UpdateFromDistanceUnits();
  }
  void Apply() override {
    if (m_bApply) Base::Apply();
  }

 protected:
  void Load(double metres) override {
    if (metres != Base::kNone) this->ShowValue(metres);
  }
  // What the edit shows, to the unit's decimals: the value checked and stored is the one in sight.
  double ReadEdit() override {
    const double value = this->GetRoundedValue();
    return std::isfinite(value) ? value : Base::kNone;
  }
  std::string FormatLimit(double metres) override {
    const double scale = this->m_formatter.m_dScale == Base::kNone ? 1.0 : this->m_formatter.m_dScale;
    return this->m_formatter.Format(metres * scale);
  }

 private:
  bool m_bApply;
};

// A slope angle in a slope unit: 0 and 5 a rise:run ratio, 1 and 2 percent (1 and 2 decimals),
// 3 degrees; the edit's text is compared with the text at load to tell a change.
template <class Store, class Key>
class CSlopeEditEntry : public CSharedDoubleEntry<Store, Key> {
 public:
  using Base = CSharedDoubleEntry<Store, Key>;
  CSlopeEditEntry(int editId, int unitsId, Store& store, const Key& key, int slopeUnits, bool unsignedInput,
                  bool required, UINT rangeMessageId, CFocusCallback* focus,
                  std::shared_ptr<CSomethingChanged> changed = nullptr)
      : Base(editId, unitsId, store, key, unsignedInput, required, rangeMessageId, focus, std::move(changed)),
        m_nUnits(slopeUnits),
        m_slope(static_cast<ESlopeUnits>(slopeUnits)) {
    this->m_formatter.m_dScale = 1.0;
    this->m_formatter.m_nMaxDecimals = this->m_formatter.m_nMinDecimals = slopeUnits == 2 || slopeUnits == 3 ? 2 : 1;
    this->m_formatter.UpdateRoundingOffset();
  }
  bool HasChanged() override { return Text() != m_strLoaded; }
  // Called before the edit handles a typed character (the dialog passes its WM_CHAR on). A ratio
  // is typed as its run: an edit that reads as a level slope becomes "1: ", caret at the end, so
  // the digits that follow give "1:run". Tab, an empty edit and the other units are left alone.
  void OnCharacter(UINT character) {
    if (!IsRatio() || character == '\t' || !this->GetEdit().m_hWnd) return;
    const std::string text = Text();
    if (text.empty()) return;
    const double ratio = ParseRatioText(text);
    if (ratio == Base::kNone || std::fabs(ratio) >= 1e-9) return;
    this->GetEdit().SetText("1: ");
    this->GetEdit().SetModify(TRUE);
    this->GetEdit().SetSel(3, 3);
  }

 protected:
  void Initialise(CWnd* dialog) override {
    Base::Initialise(dialog);
    // The unit static shows the slope symbol, not a distance unit.
    if (this->GetUnits().m_hWnd) this->GetUnits().SetWindowText(GetSlopeUnitSymbol(m_nUnits).c_str());
  }
  void Load(double angle) override {
    if (angle == Base::kNone || !this->GetEdit().m_hWnd) return;
    if (IsRatio())
      this->GetEdit().SetText(m_slope.Format(std::tan(angle)));
    else
      this->ShowValue(ToDisplay(angle));
    this->GetEdit().SetModify(FALSE);
    m_strLoaded = Text();
  }
  double ReadEdit() override {
    const std::string text = Text();
    if (text.empty()) return Base::kNone;
    if (IsRatio()) {
      const double ratio = ParseRatioText(text);
      return std::isfinite(ratio) && ratio != Base::kNone ? std::atan(ratio) : Base::kNone;
    }
    const double shown = this->GetRoundedValue();  // to the unit's decimals
    return std::isfinite(shown) && shown != Base::kNone ? FromDisplay(shown) : Base::kNone;
  }
  std::string FormatLimit(double angle) override {
    if (IsRatio()) return m_slope.Format(std::tan(angle));
    return this->m_formatter.Format(ToDisplay(angle));
  }

 private:
  static constexpr double kDegrees = 57.29577951308232;
  bool IsRatio() const { return m_nUnits == 0 || m_nUnits == 5; }
  double ToDisplay(double angle) const { return m_nUnits == 3 ? angle * kDegrees : std::tan(angle) * 100.0; }
  double FromDisplay(double shown) const { return m_nUnits == 3 ? shown / kDegrees : std::atan(shown / 100.0); }
  std::string Text() {
    if (!this->GetEdit().m_hWnd) return m_strLoaded;
    CString text;
    this->GetEdit().GetWindowText(text);
    return static_cast<const char*>(text);
  }

  int m_nUnits;
  Formatters::Slope m_slope;
  std::string m_strLoaded;
};

}  // namespace UI
