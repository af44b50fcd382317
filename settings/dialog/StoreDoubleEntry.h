#pragma once
// The distance entry bound to a double key of the settings store: it shows the key's value in
// the display distance unit beside the unit's text, checks the edit against the key's accepted
// and usual ranges, and stores the edit's value in metres when the operator changed it. An empty
// edit is accepted and stores nothing. UI thread only.

#include <memory>
#include <string>

#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/dialog/RegistryDoubleEntry.h"

namespace UI {

template <>
class CDoubleEntry<store::CAppSettings, store::CKeyID<double>> : public CDoubleEntryBase {
 public:
  // signedInput: the edit takes a sign as well as digits and the decimal point.
  CDoubleEntry(UINT validationTextId, int editId, int unitsId, std::shared_ptr<CSomethingChanged> changed, int decimals,
               store::CAppSettings& settings, const store::CKeyID<double>& key, bool signedInput = false);

  void Initialise(CWnd* dialog) override;
  bool CanProceed() override;
  void Apply() override;

  const store::CKeyID<double>& GetKey() const { return m_key; }
  // The edit's value in metres while the page is open, else the stored value; 1e308 none.
  double GetValueOrStored();

 private:
  // The key is bound to its store: the settings argument names that store for the template.
  store::CKeyID<double> m_key;
  bool m_bSigned;
};

using CStoreDoubleEntry = CDoubleEntry<store::CAppSettings, store::CKeyID<double>>;

// The double key of that name in the program's store; unbound when there is none.
store::CKeyID<double> FindStoreDoubleKey(const std::string& name);

}  // namespace UI
