/*
 * Lists guidance modes in a tree whose item images hold the tick state, and turns that state into
 * a list of excluded modes and one chosen mode. The constructor loads the excluded list, Fill
 * builds the tree from it and from the facts function, and the toggle key only swaps images. OnOK
 * reads the tree back into m_excluded and m_nChosen. The destructor saves m_excluded however the
 * dialog ended, so the members must change only on an accepted OK.
 */
#include "Kelvor/dialogs/tools/ModeFavouritesDialog.h"

#include <algorithm>
#include <utility>

#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/sync/SharedOperations.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "settings/schema/CommonSections.h"

namespace tools {

namespace {

constexpr UINT kTitle = 20102;
constexpr UINT kAbandonText = 20103;
constexpr UINT kAbandonWhatToDo = 20104;
constexpr UINT kOneModeText = 5322;
constexpr UINT kContinue = 20509;
constexpr int kMarkWidth = 16;
// Each mark is a pair of images, normal then selected: 0 and 1 for the cross, 2 and 3 for the
// tick. That is why items are set with image and image + 1.
constexpr int kTick = 2;
constexpr int kCross = 0;

}  // namespace

// The parameter has been moved from by the time the body runs, so the body calls m_facts. An empty
// function leaves the chosen mode at kNoSystemType.
CModeFavoritesDialogImpl::CModeFavoritesDialogImpl(std::function<SModeFavouritesFacts()> facts, CWnd* parent)
    : CSubscribingDialog(kDialogId, parent), m_facts(std::move(facts)), m_excluded(LoadModeFavourites()) {
  if (m_facts) m_nChosen = m_facts().m_nCurrent;
}

CModeFavoritesDialogImpl::~CModeFavoritesDialogImpl() { SaveModeFavourites(m_excluded); }

void CModeFavoritesDialogImpl::DoDataExchange(CDataExchange* exchange) {
  CSubscribingDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kTree, m_tree);
}

void CModeFavoritesDialogImpl::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  if (m_images.Create(kMarks, kMarkWidth, 0, RGB(255, 255, 255))) m_tree.SetImageList(&m_images, TVSIL_NORMAL);
  Fill();
  m_tree.SetFocus();
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (auto key = keys->GetButton(kToggleKey)) {
      key->SetCaption(std::string(), 0);
      key->SetBitmapId(kToggleIcon);
    }
}

// Rebuilds the whole tree, so it can run again on a device change. With 10 and 11 available, 3 as
// the machine's own type and 20 current, the order is 10, 11, 3, 20.
void CModeFavoritesDialogImpl::Fill() {
  m_tree.DeleteAllItems();
  const SModeFavouritesFacts facts = m_facts ? m_facts() : SModeFavouritesFacts{};
  std::vector<int> modes = facts.m_available;
  if (facts.m_nMachineSystemType != kNoSystemType) modes.push_back(facts.m_nMachineSystemType);
  if (std::find(modes.begin(), modes.end(), facts.m_nCurrent) == modes.end()) modes.push_back(facts.m_nCurrent);
  HTREEITEM current = nullptr;
  for (int mode : modes) {
    const bool excluded =
        std::find(m_excluded.begin(), m_excluded.end(), static_cast<uint32_t>(mode)) != m_excluded.end();
    const int image = excluded ? kCross : kTick;
    const std::string name = facts.m_name ? facts.m_name(mode) : std::to_string(mode);
    HTREEITEM item = m_tree.InsertItem(name.c_str(), image, image + 1, TVI_ROOT, TVI_LAST);
    if (!item) continue;
    // The mode travels as item data; OnOK and GetListed read it from there, not from the name.
    m_tree.SetItemData(item, static_cast<DWORD_PTR>(mode));
    if (mode == facts.m_nCurrent) current = item;
  }
  // Selecting the current mode makes an immediate OK choose it, provided it is ticked.
  if (current) m_tree.SelectItem(current);
}

bool CModeFavoritesDialogImpl::IsTicked(const CTreeCtrl& tree, HTREEITEM item) {
  int image = 0, selected = 0;
  tree.GetItemImage(item, image, selected);
  return image == kTick;
}

std::vector<std::pair<int, bool>> CModeFavoritesDialogImpl::GetListed() const {
  std::vector<std::pair<int, bool>> listed;
  for (HTREEITEM item = m_tree.GetRootItem(); item; item = m_tree.GetNextSiblingItem(item))
    listed.emplace_back(static_cast<int>(m_tree.GetItemData(item)), IsTicked(m_tree, item));
  return listed;
}

// Nothing but the image and the changed flag is altered here; m_excluded waits for OnOK.
void CModeFavoritesDialogImpl::SoftkeyReleased(int index) {
  if (index != kToggleKey) return;
  HTREEITEM item = m_tree.GetSelectedItem();
  if (!item) return;
  const int image = IsTicked(m_tree, item) ? kCross : kTick;
  m_tree.SetItemImage(item, image, image + 1);
  m_bChanged = true;
}

void CModeFavoritesDialogImpl::OnOK() {
  std::vector<uint32_t> excluded;
  size_t listed = 0;
  for (HTREEITEM item = m_tree.GetRootItem(); item; item = m_tree.GetNextSiblingItem(item)) {
    ++listed;
    if (!IsTicked(m_tree, item)) excluded.push_back(static_cast<uint32_t>(m_tree.GetItemData(item)));
  }
  // An unticked selection, or none, leaves the mode read at construction as the choice.
  int chosen = m_nChosen;
  if (HTREEITEM item = m_tree.GetSelectedItem(); item && IsTicked(m_tree, item))
    chosen = static_cast<int>(m_tree.GetItemData(item));
  // Comparing with >= also refuses an empty tree, where both counts are 0. The results are still
  // locals here, so a refusal leaves the members as they were.
  if (chosen == kNoSystemType || excluded.size() >= listed) {
    ShowMessageBox(kTitle, kOneModeText, kContinue);
    return;
  }
  m_nChosen = chosen;
  m_excluded = std::move(excluded);
  CSubscribingDialog::OnOK();
}

void CModeFavoritesDialogImpl::OnCancel() {
  // The question depends on a toggle having happened, not on a difference: toggling an item twice
  // still asks. Any answer but OK keeps the dialog open.
  if (m_bChanged && ReadBool(ESection::eCommonApplication, regid::CommonApplication::SupportFavouriteVGMethods) &&
      ShowMessageBox(kTitle, kAbandonText, kAbandonWhatToDo) != IDOK)
    return;
  CSubscribingDialog::OnCancel();
}

void CModeFavoritesDialogImpl::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> event) {
  // The event can be delivered while the tree has no window yet, and Fill needs one.
  if (event && static_cast<unsigned int>(event->GetEvent()) == kDevicesChanged && m_tree.m_hWnd) Fill();
}

int RunModeFavourites(std::function<SModeFavouritesFacts()> facts, int* selected) {
  CModeFavoritesDialogImpl dialog(std::move(facts));
  const INT_PTR result = dialog.DoModal();
  // The caller's value is written only after OK. The list itself is saved when the local dialog is
  // destroyed on return.
  if (result == IDOK && selected) *selected = dialog.GetChosenMode();
  return static_cast<int>(result);
}

}  // namespace tools
