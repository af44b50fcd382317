#pragma once
// The base of the blade-and-antenna details pages of the measure-up screens: a property page on
// a dialog resource that shows machine dimensions (store keys holding metres) in the display
// distance units, and the pages' common save. The save writes back only the values whose text
// the operator changed, so that a value shown in feet and read back unchanged keeps its stored
// precision; a page whose values belong to the machine's own electronics saves nothing. UI
// thread only.

#include <string>
#include <vector>

#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"

class CBladeAndAntennaPropertyPage : public CQM_PropertyPage {
 public:
  CBladeAndAntennaPropertyPage(UINT dialogId, CWnd* parent);

  // Shows the key's value in the edit through the distance formatter and keeps the text shown.
  void ShowDistance(UINT editId, const std::string& key);
  // The unit text of the display distance units ("m", "ft", "FT").
  static std::string GetDistanceUnitText();
  void SetValuesReadOnly(bool readOnly) { m_bReadOnly = readOnly; }
  bool AreValuesReadOnly() const { return m_bReadOnly; }
  // Writes every value whose text changed, read in display units, as metres in one change set;
  // returns how many it wrote (0 while the values are read-only).
  int SaveChanges();
  bool OnApply() override;

 protected:
  CDialogDistanceValueScalerFormatter m_formatter;

 private:
  struct CShownValue {
    UINT m_nEdit;
    std::string m_strKey;
    std::string m_strText;
  };
  std::vector<CShownValue> m_shown;
  bool m_bReadOnly = false;
  CWnd* m_pParent;
};
