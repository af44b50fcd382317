/*
 * Fills the four distance rows of the antenna-to-track page when its window opens, and for a KWOBL
 * machine replaces the heading and instruction and locks the edits.
 */
#include "Kelvor/dialogs/dimensions/AntennaToTrackDetailsPage.h"

#include <string>

#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/platform/ResourceString.h"

namespace kwobl {

namespace {

// Index i pairs with kLabels, kEdits, kUnits and string 5624 + i, so row 3 uses 5627; all must
// keep one order.
const char* const kTrackKeys[4] = {"Machine.Dimensions.KWOBL.GPSAntennaHeightToBottomOfTrack",
                                   "Machine.Dimensions.KWOBL.GPSAntennaBackFromTrackPivotPoint",
                                   "Machine.Dimensions.KWOBL.GPSAntennaInFromOutsideEdgeOfLeftTrack",
                                   "Machine.Dimensions.KWOBL.MachineWidthTrackToTrack"};

}  // namespace

CAntennatoTrackDetailsPage::CAntennatoTrackDetailsPage(CWnd* parent, bool kwobl)
    : CBladeAndAntennaPropertyPage(kDialogId, parent), m_bKWOBL(kwobl) {}

void CAntennatoTrackDetailsPage::OnAfterInit() {
  CBladeAndAntennaPropertyPage::OnAfterInit();
  const std::string unit = GetDistanceUnitText();
  for (int i = 0; i < 4; ++i) {
    ::SetDlgItemText(m_hWnd, kUnits[i], unit.c_str());
    ::SetDlgItemText(m_hWnd, kLabels[i], LoadResourceString(5624 + i).c_str());
    ShowDistance(kEdits[i], kTrackKeys[i]);
  }
  if (!m_bKWOBL) return;
  ::SetDlgItemText(m_hWnd, kGroup, LoadResourceString(5623).c_str());
  ::SetDlgItemText(m_hWnd, kInstruction, LoadResourceString(5630).c_str());
  // The page's read-only flag and the edit controls are separate, so both are set.
  SetValuesReadOnly(true);
  for (int edit : kEdits) {
    if (HWND window = ::GetDlgItem(m_hWnd, edit)) {
      ::SendMessage(window, EM_SETREADONLY, TRUE, 0);
      ::EnableWindow(window, FALSE);
    }
  }
}

}  // namespace kwobl
