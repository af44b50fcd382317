/*
 * Shows the strikes of a bench as list rows and as marks on a picture, and keeps a copy of the one
 * selected. The strikes are sorted once on opening, before the rows are added, so a row number is
 * also an index into m_strikes, and every later choice relies on that. OnSelectionChanged takes
 * the copy at opening, on each change of row and again on OK, so the caller can read it once the
 * windows are gone.
 */
#include "Kelvor/dialogs/bench/SelectLaserStrikeDialog.h"

#include <algorithm>
#include <cmath>

#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/units/Utilities.h"
#include "settings/schema/DisplayUnits.h"

namespace sensors {

CSelectLaserStrikeDialog::CSelectLaserStrikeDialog(std::vector<CLaserStrikeRecord> strikes, double preferredPosition,
                                                   CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent),
      m_strikes(std::move(strikes)),
      m_dPreferredPosition(preferredPosition) {}

void CSelectLaserStrikeDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kListControl, m_list);
  DDX_Control(exchange, kStrikeControl, m_strikeControl);
}

void CSelectLaserStrikeDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  std::stable_sort(m_strikes.begin(), m_strikes.end(), [](const CLaserStrikeRecord& a, const CLaserStrikeRecord& b) {
    return a.m_dPosition > b.m_dPosition;
  });
  m_formatter.UpdateFromDistanceUnits();
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
  // A scale of 1e308 means none is set, and the position is then shown unscaled.
  const double scale = m_formatter.m_dScale == 1e308 ? 1.0 : m_formatter.m_dScale;
  m_texts.clear();
  for (const CLaserStrikeRecord& strike : m_strikes) {
    const std::string text = m_formatter.Format(strike.m_dPosition * scale) + " " + units.m_strLabel;
    m_texts.push_back(text);
    m_list.AddString(text.c_str());
    m_strikeControl.AddStrike(strike.m_dPosition);
  }
  int initial = 0;
  if (m_dPreferredPosition != kNoPosition) {
    double nearest = 1e308;
    for (size_t i = 0; i < m_strikes.size(); ++i) {
      const double distance = std::fabs(m_strikes[i].m_dPosition - m_dPreferredPosition);
      // The strict comparison keeps the higher of two equally near strikes: for 0.2, 0.1, 0.0 and
      // a preferred 0.05, row 1 wins.
      if (distance < nearest) {
        nearest = distance;
        initial = static_cast<int>(i);
      }
    }
  }
  if (!m_strikes.empty()) m_list.SetCurSel(initial);
  m_list.SetFocus();
  // SetCurSel sends no LBN_SELCHANGE, so the first choice has to be taken over here.
  OnSelectionChanged();
}

BOOL CSelectLaserStrikeDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kListControl && HIWORD(wParam) == LBN_SELCHANGE) {
    OnSelectionChanged();
    return TRUE;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCommand(wParam, lParam);
}

void CSelectLaserStrikeDialog::OnSelectionChanged() {
  // By row: two strikes may read the same once formatted, and the chosen row is the one meant.
  const int row = m_list.m_hWnd ? m_list.GetCurSel() : -1;
  // Without a valid row m_chosen stays as it was.
  if (row < 0 || static_cast<size_t>(row) >= m_strikes.size()) return;
  m_chosen = m_strikes[static_cast<size_t>(row)];
  // The target is given in millimetres, 0.010 m as 10, whereas AddStrike takes metres.
  m_strikeControl.SetTargetFromValue(m_chosen.m_dPosition * 1000.0);
}

void CSelectLaserStrikeDialog::OnOK() {
  OnSelectionChanged();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

void CSelectLaserStrikeDialog::OnCancel() {
  if (ShowMessageBox(20102, 20103, 20104) == IDOK) CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

}  // namespace sensors
