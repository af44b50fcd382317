/*
 * Shows a chooser of machine dimension pages, a one-page antenna-to-track sheet and a sensor page
 * with two stored chassis slopes. The chooser passes the picked page number to an opener function,
 * by default OpenDetailsPage, which sends page 1 to the one-page sheet and other pages to the
 * general details sheet. The sensor page reads its slopes while it initialises, so a later change
 * shows only when it is opened again. The two Run functions at the end are the ways in from a menu
 * and from the diagnostics screen.
 */
#include "Kelvor/dialogs/kwobl/KWOBLScreens.h"

#include <cmath>

#include "Kelvor/dialogs/dimensions/BladeAndAntennaDetailsDialog.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/platform/ResourceString.h"

namespace kwobl {

namespace {

constexpr const char* kPitchKey = "Machine.Dimensions.KWOBL.MeasureUpChassisPitch";
constexpr const char* kRollKey = "Machine.Dimensions.KWOBL.MeasureUpChassisRoll";
constexpr int kTrackPage = 1;

}  // namespace

INT_PTR OpenDetailsPage(int page, CWnd* parent) {
  // Page 1 has its own sheet because it needs the KWOBL flag, which the general sheet is not
  // given.
  if (page == kTrackPage) {
    CAntennatoTrackSheet sheet(parent, IsKWOBLTTT());
    return sheet.DoModal();
  }
  dimensions::CBladeAndAntennaDetailsDialog sheet(page);
  return sheet.DoModal();
}

// ---- The chooser ----

CDimensionsSelectionDialogKWOBL::CDimensionsSelectionDialogKWOBL(CWnd* parent, CDetailsPageOpener opener)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent),
      m_opener(opener ? opener : OpenDetailsPage) {}

void CDimensionsSelectionDialogKWOBL::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kList, m_list);
}

void CDimensionsSelectionDialogKWOBL::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  GetDialogSheet().SetWindowText("Machine Dimensions");
  m_list.ResetContent();
  // The text id is kept as item data, so OnOK finds the item by id and does not depend on row
  // order.
  for (const SItem& item : kItems)
    m_list.SetItemData(m_list.AddString(LoadResourceString(item.m_nText).c_str()), item.m_nText);
  m_list.SetCurSel(0);
  m_list.SetFocus();
}

void CDimensionsSelectionDialogKWOBL::OnOK() {
  if (m_list.GetCount() == 0) return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
  const int selected = m_list.GetCurSel();
  // GetCurSel gives a negative index when no row is selected; the chooser then stays open.
  if (selected < 0) return;
  const auto text = static_cast<UINT>(m_list.GetItemData(selected));
  for (const SItem& item : kItems)
    if (item.m_nText == text) m_opener(item.m_nPage, this);
  // Runs after the opened page has closed, so the same row is ready for the next Enter.
  m_list.SetCurSel(selected);
  m_list.SetFocus();
}

CAntennatoTrackSheet::CAntennatoTrackSheet(CWnd* parent, bool kwobl)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyPropertySheet>(dimensions::CBladeAndAntennaDetailsDialog::kCaption,
                                                              parent),
      m_page(this, kwobl) {
  AddPage(&m_page);
}

// The page is a member and is destroyed before the base sheet that was given its address, so it is
// taken out while both still exist.
CAntennatoTrackSheet::~CAntennatoTrackSheet() { ForgetPage(&m_page); }

// ---- The controller's sensors ----

CKWOBLSensorDiagnosticsDialog::CKWOBLSensorDiagnosticsDialog(CWnd* parent, bool kwobl)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent), m_bKWOBL(kwobl) {}

void CKWOBLSensorDiagnosticsDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  GetDialogSheet().SetWindowText("Diagnostics - Sensors");
  // The handle check keeps a symbol that already has its window from being subclassed twice.
  if (!m_pitchSymbol.m_hWnd) m_pitchSymbol.SubclassDlgItem(kPitchSymbol, this);
  if (!m_rollSymbol.m_hWnd) m_rollSymbol.SubclassDlgItem(kRollSymbol, this);
  for (int control : kControls)
    if (HWND window = ::GetDlgItem(m_hWnd, control)) ::ShowWindow(window, m_bKWOBL ? SW_SHOW : SW_HIDE);
  // The units must be set before ShowValue, which formats with m_formatter.
  m_formatter.SetSlopeUnits(static_cast<ESlopeUnits>(ReadStoreInt("Display.Units.Crossfall")));
  ShowValue(kPitchValue, m_pitchSymbol, ReadStoreDouble(kPitchKey));
  ShowValue(kRollValue, m_rollSymbol, ReadStoreDouble(kRollKey));
}

void CKWOBLSensorDiagnosticsDialog::ShowValue(int valueControl, CIconStatic& symbol, double value) {
  // The kNoValue marker goes through unchanged, since fabs could turn it into an ordinary number.
  // The sign of a real value is shown by the glyph alone: -0.5 in percent reads 50.0.
  const std::string text = m_formatter.Format(value == kNoValue ? value : std::fabs(value));
  ::SetDlgItemText(m_hWnd, valueControl, text.c_str());
  const std::string glyph = value == kNoValue ? std::string() : GetPitchGlyphForText(value, text);
  const std::string symbolText = GetSlopeUnitSymbol(ReadStoreInt("Display.Units.Grade")) + glyph;
  if (symbol.m_hWnd) symbol.SetWindowText(symbolText.c_str());
}

std::string CKWOBLSensorDiagnosticsDialog::GetSymbolText(int control) const {
  if (control == kPitchSymbol) return m_pitchSymbol.GetText();
  if (control == kRollSymbol) return m_rollSymbol.GetText();
  return {};
}

bool RunKWOBLDialog(const std::string& name, CWnd* parent, INT_PTR* result) {
  // An unknown name leaves *result untouched, so the caller may read it only after true.
  if (name != "CDimensionsSelectionDialogKWOBL") return false;
  CDimensionsSelectionDialogKWOBL dialog(parent);
  *result = dialog.DoModal();
  return true;
}

void RunKWOBLSensorDiagnostics(CWnd* parent) {
  CKWOBLSensorDiagnosticsDialog dialog(parent, IsKWOBLTTT());
  dialog.DoModal();
}

}  // namespace kwobl
