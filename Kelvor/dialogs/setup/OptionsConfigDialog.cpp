/*
 * Builds a tree from the option records and edits the caller's flag bytes directly as keys are
 * pressed. Each tree item carries its option id as item data, and that id is the index into both
 * the flags and the defaults, so marks and edits need no other lookup. The keys act on the
 * selected item, alone or with its whole subtree, and redraw the mark of each item they change. A
 * copy of the flags taken at construction lets cancelling detect a change.
 */
#include "Kelvor/dialogs/setup/OptionsConfigDialog.h"

#include <string>
#include <utility>

#include "Kelvor/runscreen/MachineTypeSubstitution.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "settings/schema/MachineCodes.h"

namespace setup {

namespace {

constexpr UINT kAbandonTitle = 20102;
constexpr UINT kAbandonText = 20103;
constexpr UINT kAbandonWhatToDo = 20104;
constexpr int kMarkWidth = 16;
constexpr BYTE kOn = 0x01;
// Cleared by an explicit on or off, but left alone when a default is applied.
constexpr BYTE kFollowsDefault = 0x02;

// The first five soft keys, the first one the toggle.
enum EKey { eToggle = 0, eDisableAll = 1, eEnableAll = 2, eDefaultAll = 3, eDefault = 4 };

}  // namespace

// The flags must not be null, and both they and the records must outlive the dialog, which keeps a
// pointer and a reference. The defaults are its own copy.
COptionsConfigDialog::COptionsConfigDialog(CWnd* parent, std::vector<BYTE>* flags, std::vector<BYTE> defaults,
                                           const std::vector<SOperatorOptionRecord>& records, int machineType)
    : CWindowsMessageHandlerAdapter(kDialogId, parent),
      m_pFlags(flags),
      m_original(*flags),
      m_defaults(std::move(defaults)),
      m_records(records),
      m_nMachineType(machineType) {}

void COptionsConfigDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter::DoDataExchange(exchange);
  DDX_Control(exchange, kTree, m_tree);
}

void COptionsConfigDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter::OnAfterInit();
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons()) {
    if (auto key = keys->GetButton(eToggle)) key->SetBitmapId(kToggleIcon);
    const std::pair<int, const char*> captions[] = {{eDisableAll, "Disable\nAll"},
                                                    {eEnableAll, "Enable\nAll"},
                                                    {eDefaultAll, "Default\nAll"},
                                                    {eDefault, "Default"}};
    for (const auto& [index, text] : captions)
      if (auto key = keys->GetButton(index)) key->SetCaption(std::string(text), 0);
  }
  // Cuts the bitmap into marks 16 pixels wide, with white as the transparent colour. ShowState
  // uses the indexes 0 to 3.
  if (m_images.Create(kMarks, kMarkWidth, 0, RGB(255, 255, 255))) m_tree.SetImageList(&m_images, TVSIL_NORMAL);
  // The last item inserted at each level is the parent of the next deeper record.
  std::vector<HTREEITEM> lastAtLevel;
  const bool excavatorKind = m_nMachineType == eExcavator || m_nMachineType == eBackhoeLoader;
  for (const SOperatorOptionRecord& record : m_records) {
    // An id beyond the options ends the reading of the table; it does not just skip that record.
    if (record.m_nId >= kOperatorOptionCount) break;
    // A skipped record leaves lastAtLevel as it is. With option 2 at level 1, a skipped 3 at level
    // 1 and 4 at level 2, option 4 finds 2 as its parent.
    if (record.m_nTextId == 0 || record.m_nId == kHiddenOption) continue;
    if (record.m_nId == kExcavatorOnlyOption && !excavatorKind) continue;
    const size_t level = record.m_bLevel;
    HTREEITEM parent = TVI_ROOT;
    if (level > 0)
      parent = level - 1 < lastAtLevel.size() && lastAtLevel[level - 1] ? lastAtLevel[level - 1] : TVI_ROOT;
    const std::string text = LoadBrandedString(static_cast<uint32_t>(record.m_nTextId));
    HTREEITEM item = m_tree.InsertItem(text.c_str(), 0, 1, parent, TVI_LAST);
    if (!item) continue;
    // The id must be stored before ShowState, which reads it back to choose the mark.
    m_tree.SetItemData(item, static_cast<DWORD_PTR>(record.m_nId));
    ShowState(item);
    if (lastAtLevel.size() <= level) lastAtLevel.resize(level + 1);
    lastAtLevel[level] = item;
  }
  // Without a selection the soft keys do nothing, so the first option is selected from the start.
  if (HTREEITEM first = m_tree.GetRootItem()) m_tree.SelectItem(first);
  m_tree.SetFocus();
}

HTREEITEM COptionsConfigDialog::FindItem(int id) const {
  // Depth first through the whole tree.
  std::vector<HTREEITEM> pending{m_tree.GetRootItem()};
  while (!pending.empty()) {
    HTREEITEM item = pending.back();
    pending.pop_back();
    for (; item; item = m_tree.GetNextSiblingItem(item)) {
      if (static_cast<int>(m_tree.GetItemData(item)) == id) return item;
      if (HTREEITEM child = m_tree.GetChildItem(item)) pending.push_back(child);
    }
  }
  return nullptr;
}

void COptionsConfigDialog::ShowState(HTREEITEM item) {
  const size_t id = static_cast<size_t>(m_tree.GetItemData(item));
  const bool on = id < m_pFlags->size() && ((*m_pFlags)[id] & kOn);
  // The marks come in pairs, unselected then selected: 0 and 1 for off, 2 and 3 for on.
  m_tree.SetItemImage(item, on ? 2 : 0, on ? 3 : 1);
}

void COptionsConfigDialog::SetOne(HTREEITEM item, bool on) {
  const size_t id = static_cast<size_t>(m_tree.GetItemData(item));
  if (id >= m_pFlags->size()) return;
  BYTE& flag = (*m_pFlags)[id];
  // Other bits survive: 0x06 switched on becomes 0x05, and 0x03 switched off becomes 0.
  flag = static_cast<BYTE>((flag & ~(kOn | kFollowsDefault)) | (on ? kOn : 0));
  ShowState(item);
}

void COptionsConfigDialog::DefaultOne(HTREEITEM item) {
  const size_t id = static_cast<size_t>(m_tree.GetItemData(item));
  if (id >= m_pFlags->size()) return;
  // An option without an entry in the defaults counts as off by default.
  const bool on = id < m_defaults.size() && (m_defaults[id] & kOn);
  BYTE& flag = (*m_pFlags)[id];
  flag = static_cast<BYTE>((flag & ~kOn) | (on ? kOn : 0));
  ShowState(item);
}

// Handles the item first, then its children at any depth. Siblings of the starting item are not
// touched, so a branch key stays within its branch.
template <class Action>
void COptionsConfigDialog::ForSubtree(HTREEITEM item, const Action& action) {
  action(item);
  for (HTREEITEM child = m_tree.GetChildItem(item); child; child = m_tree.GetNextSiblingItem(child))
    ForSubtree(child, action);
}

void COptionsConfigDialog::SoftkeyReleased(int index) {
  HTREEITEM item = m_tree.GetSelectedItem();
  if (!item) return;
  const size_t id = static_cast<size_t>(m_tree.GetItemData(item));
  switch (index) {
    case eToggle: SetOne(item, !(id < m_pFlags->size() && ((*m_pFlags)[id] & kOn))); break;
    case eDisableAll: ForSubtree(item, [this](HTREEITEM i) { SetOne(i, false); }); break;
    case eEnableAll: ForSubtree(item, [this](HTREEITEM i) { SetOne(i, true); }); break;
    case eDefaultAll: ForSubtree(item, [this](HTREEITEM i) { DefaultOne(i); }); break;
    case eDefault: DefaultOne(item); break;
    default: break;
  }
}

void COptionsConfigDialog::OnOK() { CWindowsMessageHandlerAdapter::OnOK(); }

void COptionsConfigDialog::OnCancel() {
  // Compares the bytes, not the key presses. Toggling 0x00 twice restores it and asks nothing, but
  // 0x03 toggled twice ends as 0x01 and still asks. Any answer but OK keeps the dialog open.
  if (*m_pFlags != m_original && ShowMessageBox(kAbandonTitle, kAbandonText, kAbandonWhatToDo) != IDOK) return;
  CWindowsMessageHandlerAdapter::OnCancel();
}

}  // namespace setup
