/*
 * Shows the stored drawing direction as a choice of two list items and writes it back on OK. The
 * setting is a bool and the list works with positions, so StoredItem translates one to the other
 * and is read afresh for each comparison.
 */
#include "Kelvor/dialogs/preferences/DisplayDirectionDialog.h"

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/entries/SmartDialog.h"

namespace preferences {

namespace {
namespace A = regid::MachineApplication;
}  // namespace

CCrossSectionDirectionDialog::CCrossSectionDirectionDialog()
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, nullptr) {}

CCrossSectionDirectionDialog::~CCrossSectionDirectionDialog() = default;

void CCrossSectionDirectionDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kList, m_list);
}

int CCrossSectionDirectionDialog::StoredItem() {
  // The order is inverted: true is item 0, false is item 1. OnOK's selected == 0 is the reverse
  // step, and both depend on the order of the AddString calls.
  return ReadBool(ESection::eMachineApplication, A::CrossSectionDirection) ? 0 : 1;
}

void CCrossSectionDirectionDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  m_list.AddString("Forwards");
  m_list.AddString("Backwards");
  m_list.SetCurSel(StoredItem());
  m_list.SetFocus();
}

void CCrossSectionDirectionDialog::OnOK() {
  const int selected = m_list.GetCurSel();
  // A list without a selection gives -1, which must not be stored as backwards.
  if (selected >= 0 && selected != StoredItem())
    WriteBool(ESection::eMachineApplication, A::CrossSectionDirection, selected == 0, eLogIfChanged);
  // Follows the write, so a receiver that reads the setting finds the new choice.
  PublishConfigurationChange(kDirectionShown, 0);
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

void CCrossSectionDirectionDialog::OnCancel() {
  if (m_list.GetCurSel() != StoredItem() &&
      ShowMessageBoxStrings(UI::kAbandonChangesTitle, UI::kAbandonChangesText, UI::kAbandonChangesWhatToDo) != IDOK)
    return;
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

}  // namespace preferences
