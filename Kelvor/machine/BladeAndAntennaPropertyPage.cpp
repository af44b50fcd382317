/*
 * Fills edits with stored metres converted to display units and, on apply, converts back the ones
 * whose text differs. ShowDistance records the edit, key and exact text in m_shown, and
 * SaveChanges walks that list, so an edit never shown through it is never saved. Both directions
 * use the factor held by m_formatter, which ShowDistance refreshes.
 */
#include "Kelvor/machine/BladeAndAntennaPropertyPage.h"

#include <cstdlib>

#include "SharedLib/units/Utilities.h"
#include "settings/KeyID.h"
#include "settings/schema/DisplayUnits.h"

namespace {

// Display units per metre; 1e308 means the units are not scaled.
double Scale(const CDialogDistanceValueScalerFormatter& formatter) {
  // Zero also counts as unscaled, because SaveChanges divides by this factor.
  return formatter.m_dScale >= 1e307 || formatter.m_dScale == 0 ? 1.0 : formatter.m_dScale;
}

std::string WindowText(HWND window) {
  // The extra character is room for the terminator that GetWindowText writes; it is cut off again
  // below.
  const int length = ::GetWindowTextLength(window);
  std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  ::GetWindowText(window, text.data(), static_cast<int>(text.size()));
  text.resize(text.size() - 1);
  return text;
}

}  // namespace

CBladeAndAntennaPropertyPage::CBladeAndAntennaPropertyPage(UINT dialogId, CWnd* parent)
    : CQM_PropertyPage(dialogId), m_pParent(parent) {}

std::string CBladeAndAntennaPropertyPage::GetDistanceUnitText() {
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
  return units.m_strLabel;
}

void CBladeAndAntennaPropertyPage::ShowDistance(UINT editId, const std::string& key) {
  m_formatter.UpdateFromDistanceUnits();
  store::CKeyID<double> id;
  // A key that is not found shows as 0, and SaveChanges skips it too.
  const double metres = id.Find(store::GetAppSettings(), key) ? id.GetValue() : 0.0;
  const std::string text = m_formatter.Format(metres * Scale(m_formatter));
  ::SetDlgItemText(m_hWnd, static_cast<int>(editId), text.c_str());
  // Showing an edit again replaces its entry, so each edit has one key and one reference text.
  for (CShownValue& shown : m_shown)
    if (shown.m_nEdit == editId) {
      shown.m_strKey = key;
      shown.m_strText = text;
      return;
    }
  m_shown.push_back(CShownValue{editId, key, text});
}

int CBladeAndAntennaPropertyPage::SaveChanges() {
  if (m_bReadOnly || !m_hWnd) return 0;
  int written = 0;
  store::CChangeSet changes;
  for (const CShownValue& shown : m_shown) {
    const HWND edit = ::GetDlgItem(m_hWnd, static_cast<int>(shown.m_nEdit));
    if (!edit) continue;
    const std::string text = WindowText(edit);
    if (text == shown.m_strText) continue;  // untouched: the stored value keeps its precision
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) continue;  // not a number: the stored value stays
    store::CKeyID<double> id;
    if (!id.Find(store::GetAppSettings(), shown.m_strKey)) continue;
    // With 3.28 display units per metre, a typed 10 is stored as about 3.049.
    id.SetValue(value / Scale(m_formatter), &changes);
    ++written;
  }
  return written;
}

bool CBladeAndAntennaPropertyPage::OnApply() {
  SaveChanges();
  return true;
}
