/*
 * Binds a distance edit to a key of the settings store: Initialise shows the key's value,
 * CanProceed checks the edit against the key's range and Apply writes a changed value back. An
 * unbound key is accepted and never written, and 1e308 marks the absence of a value.
 */
#include "settings/dialog/StoreDoubleEntry.h"

#include "settings/dialog/ValueEdit.h"

namespace UI {

CDoubleEntry<store::CAppSettings, store::CKeyID<double>>::CDoubleEntry(UINT validationTextId, int editId, int unitsId,
                                                                       std::shared_ptr<CSomethingChanged> changed,
                                                                       int decimals, store::CAppSettings& /*settings*/,
                                                                       const store::CKeyID<double>& key,
                                                                       bool signedInput)
    : CDoubleEntryBase(validationTextId, editId, unitsId, std::move(changed), decimals),
      m_key(key),
      m_bSigned(signedInput) {}

void CDoubleEntry<store::CAppSettings, store::CKeyID<double>>::Initialise(CWnd* dialog) {
  CDoubleEntryBase::Initialise(dialog);
  if (GetEdit().m_hWnd)
    GetEdit().SetCharacterClasses(eClassDigits | eClassDecimalPoint | (m_bSigned ? eClassSign : 0u));
  ShowValue(m_key.IsBound() ? m_key.GetValue() : 1e308);
}

bool CDoubleEntry<store::CAppSettings, store::CKeyID<double>>::CanProceed() {
  // Without a key or an edit window there is nothing to check, so the dialog may close.
  if (!m_key.IsBound() || !GetEdit().m_hWnd) return true;
  if (ValidateEditAgainstKeyID(&GetEdit(), GetValidationTextId(), m_key, m_formatter, true, false)) return true;
  GetEdit().SetFocus();
  return false;
}

void CDoubleEntry<store::CAppSettings, store::CKeyID<double>>::Apply() {
  if (!m_key.IsBound() || !HasChanged()) return;
  const double value = GetCurrentValue();
  // An edit without a number yields 1e308, which must not reach the store.
  if (value != 1e308) m_key.SetValue(value, nullptr);
}

// Prefers what is in the edit, even if that is 1e308 for no number; the stored value is used only
// while the edit has no window.
double CDoubleEntry<store::CAppSettings, store::CKeyID<double>>::GetValueOrStored() {
  if (GetEdit().m_hWnd) return GetCurrentValue();
  return m_key.IsBound() ? m_key.GetValue() : 1e308;
}

store::CKeyID<double> FindStoreDoubleKey(const std::string& name) {
  store::CKeyID<double> key;
  key.Find(store::GetAppSettings(), name);
  return key;
}

}  // namespace UI
