/*
 * Edits two flags in a tree and stores them only after a confirmed change. The index 0 for
 * rotation and 1 for autopan ties everything together: it is the item data, the place in m_abFlags
 * and m_abOpening, and the place in the text tables. The toggle key flips a flag and ShowState
 * redraws its mark from it, so the flags, not the images, are the truth. HasChanged compares them
 * with the opening values and decides both the question on Esc and the writing in
 * RunPlanViewOptions.
 */
#include "Kelvor/dialogs/tools/PlanViewOptionsDialog.h"

#include <string>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "settings/schema/CommonSections.h"

namespace tools {

namespace {

constexpr UINT kAbandonTitle = 20102;
constexpr UINT kAbandonText = 20103;
constexpr UINT kAbandonWhatToDo = 20104;
constexpr int kMarkWidth = 16;
// Both tables follow the flag order, so a reordering must be made in the tables and the flag
// arrays together.
constexpr UINT kItemTexts[2] = {20276, 20277};
constexpr UINT kDescriptions[2] = {20278, 20279};
constexpr UINT kNotAvailable = 20005;

}  // namespace

// Both arrays start from the same arguments, so HasChanged is false until a toggle.
CConfigurePlanViewDialog::CConfigurePlanViewDialog(bool rotation, bool autopan, CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent),
      m_abFlags{rotation, autopan},
      m_abOpening{rotation, autopan} {}

void CConfigurePlanViewDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kTree, m_tree);
  DDX_Control(exchange, kHelp, m_help);
}

void CConfigurePlanViewDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  if (m_images.Create(kMarks, kMarkWidth, 0, RGB(255, 255, 255))) m_tree.SetImageList(&m_images, TVSIL_NORMAL);
  for (int index = 0; index < 2; ++index) {
    HTREEITEM item = m_tree.InsertItem(LoadResourceString(kItemTexts[index]).c_str(), 0, 1, TVI_ROOT, TVI_LAST);
    if (!item) continue;
    // The index must be stored before ShowState, which reads it back to find the flag.
    m_tree.SetItemData(item, static_cast<DWORD_PTR>(index));
    ShowState(item);
  }
  if (HTREEITEM first = m_tree.GetRootItem()) m_tree.SelectItem(first);
  // Called directly, so the first description does not depend on a selection notification
  // arriving.
  ShowDescription();
  m_tree.SetFocus();
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (auto key = keys->GetButton(kToggleKey)) {
      key->SetCaption(std::string(), 0);
      key->SetBitmapId(kToggleIcon);
    }
}

void CConfigurePlanViewDialog::ShowState(HTREEITEM item) {
  const size_t index = static_cast<size_t>(m_tree.GetItemData(item));
  // The unsigned index makes one comparison enough to keep the array access in range.
  if (index >= 2) return;
  const bool on = m_abFlags[index];
  // Images come in pairs, normal and selected: 2 and 3 when on, 0 and 1 when off.
  m_tree.SetItemImage(item, on ? 2 : 0, on ? 3 : 1);
}

void CConfigurePlanViewDialog::ShowDescription() {
  HTREEITEM item = m_tree.GetSelectedItem();
  // No selection becomes index 2, one past the tables, and so leads to the fallback text.
  const size_t index = item ? static_cast<size_t>(m_tree.GetItemData(item)) : 2;
  const UINT text = index < 2 ? kDescriptions[index] : kNotAvailable;
  ::SetDlgItemText(m_hWnd, kDescription, LoadResourceString(text).c_str());
}

BOOL CConfigurePlanViewDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header && static_cast<int>(header->idFrom) == kTree && header->code == TVN_SELCHANGED) ShowDescription();
  // The notification is passed on even when it was used here, so the base class still handles it.
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnNotify(wParam, lParam, result);
}

void CConfigurePlanViewDialog::SoftkeyReleased(int index) {
  if (index != kToggleKey) return;
  HTREEITEM item = m_tree.GetSelectedItem();
  if (!item) return;
  const size_t flag = static_cast<size_t>(m_tree.GetItemData(item));
  if (flag >= 2) return;
  m_abFlags[flag] = !m_abFlags[flag];
  ShowState(item);
}

// Compares values and does not count toggles, so a flag switched twice is unchanged again.
bool CConfigurePlanViewDialog::HasChanged() const {
  return m_abFlags[0] != m_abOpening[0] || m_abFlags[1] != m_abOpening[1];
}

void CConfigurePlanViewDialog::OnCancel() {
  // Any answer but OK returns before the base call, leaving the dialog open with its edits.
  if (HasChanged() && ShowMessageBox(kAbandonTitle, kAbandonText, kAbandonWhatToDo) != IDOK) return;
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

INT_PTR RunPlanViewOptions(CWnd* parent) {
  CConfigurePlanViewDialog dialog(ReadBool(ESection::ePlanView, regid::PlanView::RotateEnabled),
                                  ReadBool(ESection::ePlanView, regid::PlanView::UseAutoPan), parent);
  const INT_PTR result = dialog.DoModal();
  // An OK without a difference writes nothing and announces nothing.
  if (result == IDOK && dialog.HasChanged()) {
    WriteBool(ESection::ePlanView, regid::PlanView::RotateEnabled, dialog.GetRotation());
    WriteBool(ESection::ePlanView, regid::PlanView::UseAutoPan, dialog.GetAutopan());
    // Published after both writes, so a receiver that reads the settings finds the new values.
    PublishConfigurationChange(CConfigurePlanViewDialog::kViewOptionsChanged, 0);
  }
  return result;
}

}  // namespace tools
