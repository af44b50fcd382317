/*
 * Shows the cutting edge height in display units, with a picture and explanation chosen by the
 * stored machine type, and on OK checks, stores and announces a changed value. One formatter
 * converts in both directions and is set up when the dialog opens, so OK and Cancel depend on that
 * step. Both use the same store call to learn whether the value differs: its last argument makes
 * it store the value or just compare it.
 */
#include "Kelvor/dialogs/setup/BladeWearDialog.h"

#include "Kelvor/dialogs/design/LineDialogs.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/runscreen/MachineTypeSubstitution.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/units/Utilities.h"
#include "settings/dialog/ValueEdit.h"
#include "settings/schema/DisplayUnits.h"

namespace setup {

namespace {

constexpr UINT kCaption = 1459;
constexpr UINT kLabelText = 1469;
constexpr UINT kRangeText = 1505;
constexpr UINT kAbandonTitle = 20102;
constexpr UINT kAbandonText = 20103;
constexpr UINT kAbandonWhatToDo = 20104;
constexpr UINT kPressOK = 20509;
constexpr const char* kEntry = "CuttingEdgeDepth";

std::string BrandText(UINT id) {
  CString text;
  text.LoadString(GetBrandStringId(id));
  return std::string(text);
}

}  // namespace

// Several types share a picture, and an unlisted type such as 25 gets zeros, meaning no picture
// and no text.
CBladeWearPicture GetBladeWearPicture(int type) {
  switch (type) {
    case 23:
    case 29:
    case 30:
    case 31:
    case 32:
    case 34:
    case 38:
    case 39: return {261, 1537};
    case 24: return {262, 1538};
    case 26:
    case 27:
    case 28: return {264, 1947};
    case 36: return {4463, 4467};
    default: return {};
  }
}

CBladeWearDialog::CBladeWearDialog(CWnd* parent) : CWindowsMessageHandlerAdapter(kDialogId, parent) {}

void CBladeWearDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter::OnAfterInit();
  ::SetWindowText(GetDialogSheet().m_hWnd, BrandText(kCaption).c_str());
  SetDlgItemText(kLabel, BrandText(kLabelText).c_str());
  const CBladeWearPicture picture = GetBladeWearPicture(ReadStoredMachineType());
  // Every picture control is shown or hidden, so with control 0 none stays visible.
  for (int id : kPictures)
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(id == picture.m_nControl ? SW_SHOW : SW_HIDE);
  SetDlgItemText(kExplanation, picture.m_nText ? BrandText(picture.m_nText).c_str() : "");
  m_edit.Attach(kEdit, this, eClassDigits | eClassDecimalPoint);
  // Must precede filling the edit, which uses the formatter to turn the stored value into the
  // current units.
  m_formatter.UpdateFromDistanceUnits();
  design::SetRegEntryToWindow(m_edit, kEntry, m_formatter);
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
  SetDlgItemText(kUnit, units.m_strLabel.c_str());
  m_edit.SetFocus();
}

void CBladeWearDialog::OnOK() {
  CKelvorRegKey* key = GetSectionKey(ESection::eDimensions);
  // A machine without the entry (an excavator) has nowhere to keep the height: say so, and close
  // as cancelled rather than as stored.
  if (!key || !key->FindEntry(regid::Dimensions::CuttingEdgeDepth)) {
    ShowMessageBoxStrings(BrandText(kCaption), "This machine has no cutting edge height to store.",
                          LoadResourceStringOrEmpty(kPressOK));
    return CWindowsMessageHandlerAdapter::OnCancel();
  }
  // On a value out of range the dialog stays open and nothing is stored.
  if (!ValidateEditAgainstRegEntry(&m_edit, GetBrandStringId(kRangeText), key, regid::Dimensions::CuttingEdgeDepth,
                                   m_formatter, false))
    return;
  // The edit may not be marked modified after a programmatic set: compare the value itself.
  m_edit.SetModify(TRUE);
  // True only for a changed value, so an unchanged one closes without an announcement or the flag.
  if (StoreEditToRegEntry(&m_edit, kEntry, m_formatter, true)) {
    PublishConfigurationChange(kConfigurationChange, 0);
    WriteStoreInt(kChangedFlag, 1);
  }
  CWindowsMessageHandlerAdapter::OnOK();
}

void CBladeWearDialog::OnCancel() {
  m_edit.SetModify(TRUE);
  // Passing false compares without storing. The question appears only after a change, and any
  // answer but OK returns to the dialog.
  if (StoreEditToRegEntry(&m_edit, kEntry, m_formatter, false) &&
      ShowMessageBox(kAbandonTitle, kAbandonText, kAbandonWhatToDo) != IDOK)
    return;
  CWindowsMessageHandlerAdapter::OnCancel();
}

}  // namespace setup
