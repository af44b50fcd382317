/*
 * Fills the page with three labelled distances and hides the fourth row of its template. The
 * label, edit and unit arrays run in parallel, so one index picks a row and kRows supplies its
 * text and settings key. On a KWOBL TTT machine the edits are then locked.
 */
#include "Kelvor/machine/VZQDetailsPage.h"

#include "Kelvor/machine/MachineQueries.h"

namespace {

struct CRow {
  const char* m_pszLabel;
  const char* m_pszKey;
};
constexpr CRow kRows[] = {
    {"Left position at time of measureup:", "Machine.Dimensions.KWOBL.BrackentideVZQLeftPosition"},
    {"Right position at time of measureup:", "Machine.Dimensions.KWOBL.BrackentideVZQRightPosition"},
    {"Distance between lift rams:", "Machine.Dimensions.KWOBL.DistanceBetweenLiftRams"},
};

}  // namespace

CVZQDetailsPage::CVZQDetailsPage(CWnd* parent) : CBladeAndAntennaPropertyPage(kTemplate, parent) {}

void CVZQDetailsPage::SetUpPage() {
  const std::string unit = GetDistanceUnitText();
  for (UINT id : kUnits) ::SetDlgItemText(m_hWnd, static_cast<int>(id), unit.c_str());
  for (size_t row = 0; row < 3; ++row) ::SetDlgItemText(m_hWnd, static_cast<int>(kLabels[row]), kRows[row].m_pszLabel);
  for (UINT id : {kEdits[3], kLabels[3], kUnits[3]})
    if (HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(id))) ::ShowWindow(control, SW_HIDE);
  for (size_t row = 0; row < 3; ++row) ShowDistance(kEdits[row], kRows[row].m_pszKey);
  if (IsKWOBLTTT()) {
    ::SetDlgItemText(m_hWnd, kGroup, "Brackentide VZQ");
    ::SetDlgItemText(m_hWnd, kInformation, "Brackentide's Vaskelon must be used to enter these dimensions.");
    for (UINT id : kEdits)
      if (HWND edit = ::GetDlgItem(m_hWnd, static_cast<int>(id))) {
        ::SendMessage(edit, EM_SETREADONLY, TRUE, 0);
        ::EnableWindow(edit, FALSE);
      }
    // Disabling the edits stops the operator, not code that sets their text; this call keeps OK
    // from writing the values back.
    SetValuesReadOnly(true);
  }
  m_bSetUp = true;
}
