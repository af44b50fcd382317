/*
 * Edits the avoidance zone warning distance kept in one registry entry, shown in the operator's
 * distance units. OnAfterInit loads the value and works out the default text once; SoftkeyReleased
 * only puts that text in the edit, and nothing reaches the entry until OnOK has validated the
 * edit. Loading, validating and storing share m_formatter, so it must hold the current units
 * before the dialog opens, which the constructor sees to. The edit's modify flag tells OnCancel
 * whether there is something to lose.
 */
#include "Kelvor/dialogs/preferences/AvoidanceDistanceDialog.h"

#include <algorithm>

#include "Kelvor/machine/MachineMessages.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/entries/SmartDialog.h"
#include "SharedLib/units/Utilities.h"
#include "settings/RegKey.h"
#include "settings/dialog/RegEntryTree.h"
#include "settings/dialog/ValueEdit.h"
#include "settings/registry/Registry.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/schema/MachineSections.h"

namespace preferences {

namespace {

constexpr UINT kRangeText = 28115;  // "The avoidance zone warning distance must be between %1 and %2."

const char* EntryName() { return regid::AvoidanceZone::AvoidanceWarningDistance.m_pszName; }
// Searched for afresh at each call, so no pointer is kept. The result is null when there is no
// registry or when what was found is not a CRegEntry<double>, so callers must test it.
CRegEntry<double>* Entry() {
  CRegistry* registry = GetRegistry();
  return registry ? dynamic_cast<CRegEntry<double>*>(FindRegEntryInTree(registry->GetRootRegKey(), EntryName()))
                  : nullptr;
}

}  // namespace

// The metric and foot figures are separate round numbers, not conversions: kind 26 gives 70 or
// 230, while 70 m is about 229.7 feet. A kind not listed gets 15 or 50.
double GetDefaultAvoidanceWarningDistance(int machineKind, bool metric) {
  switch (machineKind) {
    case 24:
    case 27:
    case 29:
    case 30:
    case 31:
    case 32:
    case 39: return metric ? 55 : 180;
    case 26: return metric ? 70 : 230;
    case 33: return metric ? 140 : 460;
    case 36: return metric ? 30 : 100;
    default: return metric ? 15 : 50;
  }
}

CAvoidanceZoneConfigurationDialog::CAvoidanceZoneConfigurationDialog(int machineKind)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, nullptr), m_nMachineKind(machineKind) {
  m_formatter.UpdateFromDistanceUnits();
}

CAvoidanceZoneConfigurationDialog::~CAvoidanceZoneConfigurationDialog() = default;

void CAvoidanceZoneConfigurationDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kEdit, m_edit);
}

void CAvoidanceZoneConfigurationDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  CRegEntry<double>* entry = Entry();
  double value = entry ? entry->GetValue() : 0;
  // A stored value outside the limits is shown at the nearer one: with limits 10 to 100, 250 shows
  // as 100. The entry itself stays as it was until OK.
  if (entry && entry->HasLimits()) value = std::min(std::max(value, entry->GetMin()), entry->GetMax());
  SetDoubleToWindow(&m_edit, value, m_formatter, &m_formatter.m_dScale, true);
  // The loaded value must not count as an edit, or Esc would ask about a change nobody made.
  m_edit.SetModify(FALSE);
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), m_formatter.m_bFine, &units);
  ::SetDlgItemText(m_hWnd, kUnit, units.m_strLabel.c_str());
  // Kept as text so that the key's caption and what the key later puts in the edit are the same.
  m_strDefault = m_formatter.Format(GetDefaultAvoidanceWarningDistance(m_nMachineKind, GetDistanceUnits() == 1));
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (auto button = keys->GetButton(kDefaultKey)) button->SetCaption("Default\n" + m_strDefault, 0);
  m_edit.SetFocus();
  ::SendMessage(m_edit.m_hWnd, EM_SETSEL, 0x7FFF, 0x7FFF);
}

void CAvoidanceZoneConfigurationDialog::SoftkeyReleased(int index) {
  if (index != kDefaultKey) return;
  // The default is given in the display unit: it goes in as shown.
  m_edit.SetWindowText(m_strDefault.c_str());
  ::SendMessage(m_edit.m_hWnd, EM_SETSEL, 0x7FFF, 0x7FFF);
  // Set by hand so that Esc also asks before dropping a default put in by the key.
  m_edit.SetModify(TRUE);
}

void CAvoidanceZoneConfigurationDialog::OnOK() {
  // A refused value leaves the dialog open with nothing stored.
  if (!ValidateEditAgainstRegEntryName(&m_edit, kRangeText, EntryName(), m_formatter, false, false)) return;
  if (StoreEditToRegEntry(&m_edit, EntryName(), m_formatter, true))
    PublishConfigurationChange(kWarningDistanceChanged, 0);
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

void CAvoidanceZoneConfigurationDialog::OnCancel() {
  if (m_edit.GetModify() &&
      ShowMessageBoxStrings(UI::kAbandonChangesTitle, UI::kAbandonChangesText, UI::kAbandonChangesWhatToDo) != IDOK)
    return;
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

}  // namespace preferences
