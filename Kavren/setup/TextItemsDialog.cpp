/*
 * Edits which items each run screen lists in its text lines. The tick list copies the lines of the
 * loaded screens from the settings keys into working lists, and ticking, crossing and switching
 * screens touch just these copies. Soft keys call the tick list, which redraws the tree, the list
 * box, the title and the hint from the copy of the current screen. Applying writes the copies
 * back, one commit a screen, and then publishes one notice. In each list the used lines stand
 * first and zeros fill the rest, which the toggling and the redraw count on.
 */
#include "Kavren/setup/TextItemsDialog.h"

#include <algorithm>

#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/SetupCommon.h"
#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/tables/DisplayTables.h"
#include "SharedLib/ui/entries/SoftkeyEntry.h"
#include "host/mfc/Dialog.h"
#include "settings/AppSettings.h"

namespace setup {

namespace {

constexpr int kCrossImage = 0, kTickImage = 2;
constexpr int kTextItemsChanged = 14;
// String identifiers in the order of the kind numbers, starting with kind 1: kind 5 reads index 4,
// which is 82. Moving an entry would give stored kinds another name.
constexpr UINT kItemNames[] = {20139, 20137, 20140, 20542, 82,  20141, 20143, 207,   85, 20142, 227,
                               229,   83,    84,    99,    104, 101,   148,   20157, 90, 4112};
constexpr int kKinds = static_cast<int>(sizeof kItemNames / sizeof kItemNames[0]);

// Screen number -> the key list of the paving keys; -1 for a screen without lines here.
int KeyList(int screen) {
  switch (screen) {
    case 0: return kavren::eInfoPlanView;
    case 1: return kavren::eInfoCrossSectionView;
    case 2: return kavren::eInfoProfileView;
    case 5: return kavren::eInfoTextView1;
    case 6: return kavren::eInfoTextView2;
    // The callers use the result directly as an index into InfoLines, so they must pass only
    // screens that have a list.
    default: return -1;
  }
}

// Serves the hint text alone; the number of lines that can be filled comes from the key list's
// size.
int LineCount(int screen) { return screen == 5 || screen == 6 ? 10 : 5; }

class CTickCrossSoftkey : public UI::CSoftkeyEntry {
 public:
  explicit CTickCrossSoftkey(CTextItemsTickList& items) : UI::CSoftkeyEntry(std::string(), 20281, 0), m_items(items) {}
  void Released(CWnd&) override { m_items.ToggleSelectedItem(); }

 private:
  CTextItemsTickList& m_items;
};

class CChangeScreenSoftkey : public UI::CSoftkeyEntry {
 public:
  CChangeScreenSoftkey(CTextItemsTickList& items, UINT label, int screen)
      : UI::CSoftkeyEntry(Text(label), 0, 0), m_items(items), m_nScreen(screen) {}
  void Released(CWnd&) override {
    // SetScreen only stores the number, so the redraw has to follow it.
    m_items.SetScreen(m_nScreen);
    m_items.Refresh();
  }

 private:
  CTextItemsTickList& m_items;
  int m_nScreen;
};

}  // namespace

std::string GetTextItemName(int kind) {
  // Zero marks an unused line and has no name, so it falls out here too, before the index kind - 1
  // is formed.
  if (kind < 1 || kind > kKinds) return "Unknown";
  return Text(kItemNames[kind - 1]);
}

CTextItemsTickList::CTextItemsTickList() = default;
CTextItemsTickList::~CTextItemsTickList() = default;

// A kerb machine gets screens 0, 2, 5 and 6, another machine 0, 1, 5 and 6. The dialog's soft keys
// offer the same screens; one that is not loaded would have an empty list and take no items.
std::vector<int> CTextItemsTickList::LoadedScreens() const {
  const bool kerb = kavren::GetPavingKeys().MachineType.GetValue() == kavren::eKerbAndGutterMachine;
  return {0, kerb ? 2 : 1, 5, 6};
}

void CTextItemsTickList::DoDataExchange(CDataExchange* exchange) {
  DDX_Control(exchange, kTree, m_tree);
  DDX_Control(exchange, kList, m_list);
}

void CTextItemsTickList::Initialise(CWnd* dialog) {
  UI::CEntry::Initialise(dialog);
  const UINT strip = MapDisplayResourceId(kBitmapStrip);
  m_images.Load(strip, static_cast<int>(GetDisplayImageWidth(strip, 16)), 1, RGB(255, 255, 255));
  m_tree.SetImageList(&m_images, TVSIL_NORMAL);
  m_pItems = std::make_unique<UI::CTickCrossList>(m_tree);
  kavren::CPavingKeys& keys = kavren::GetPavingKeys();
  for (int screen : LoadedScreens()) {
    const kavren::CInfoLineList& list = keys.InfoLines[KeyList(screen)];
    std::vector<int>& lines = m_lists[static_cast<size_t>(screen)];
    lines.assign(list.size(), 0);
    // The lines are copied, so edits stay out of the keys until Apply.
    for (size_t i = 0; i < list.size(); ++i) lines[i] = list[i].GetValue();
  }
  // The kind is stored with the tree item, and Refresh and ToggleSelectedItem read it back from
  // there. Every item starts crossed; the Refresh below sets the ticks.
  for (int kind = 1; kind <= kKinds; ++kind)
    if (kavren::IsInfoLineTypeAvailable(kind))
      m_pItems->InsertItem(GetTextItemName(kind).c_str(), static_cast<DWORD_PTR>(kind), kCrossImage, true);
  // The first item highlighted, so that the list opens at its top and the key has an item.
  if (HTREEITEM first = m_tree.GetRootItem()) m_tree.SelectItem(first);
  m_nScreen = 0;
  Refresh();
}

void CTextItemsTickList::Refresh() {
  // Before Initialise has built the tick list there is nothing to draw.
  if (!m_pItems) return;
  const std::vector<int>& lines = m_lists[static_cast<size_t>(m_nScreen)];
  m_list.ResetContent();
  for (HTREEITEM item = m_tree.GetRootItem(); item; item = m_tree.GetNextSiblingItem(item)) {
    const int kind = static_cast<int>(m_pItems->GetItemImage(item).first);
    const bool ticked = std::find(lines.begin(), lines.end(), kind) != lines.end();
    m_pItems->SetItemImage(item, ticked ? kTickImage : kCrossImage);
  }
  for (int kind : lines) {
    // The first zero ends the used lines.
    if (kind == 0) break;
    m_list.AddString(GetTextItemName(kind).c_str());
  }
  CWnd* dialog = GetDialog();
  if (!dialog) return;
  // These defaults serve screen 5; screen 6 replaces the title and keeps the hint.
  UINT title = 20327, hint = 20543;
  switch (m_nScreen) {
    case 0: title = 20319, hint = 20321; break;
    case 1: title = 20320, hint = 20322; break;
    case 2: title = 20325, hint = 20326; break;
    case 6: title = 20328; break;
    default: break;
  }
  ::SetDlgItemText(dialog->m_hWnd, kTitle, Text(title).c_str());
  // Only this hint takes the line count, which is 10 for the two text screens that use it.
  const std::string text = hint == 20543 ? TextWith(hint, std::to_string(LineCount(m_nScreen))) : Text(hint);
  ::SetDlgItemText(dialog->m_hWnd, kHint, text.c_str());
}

void CTextItemsTickList::ToggleSelectedItem() {
  if (!m_pItems) return;
  HTREEITEM selected = m_tree.GetSelectedItem();
  if (!selected) return;
  const int kind = static_cast<int>(m_pItems->GetItemImage(selected).first);
  std::vector<int>& lines = m_lists[static_cast<size_t>(m_nScreen)];
  const auto found = std::find(lines.begin(), lines.end(), kind);
  int image = kTickImage;
  if (found == lines.end()) {
    // The number of used lines is also the index of the first free one: with {3, 7, 0, 0, 0} it is
    // 2, and the new kind goes to lines[2]. When no line is free, the press changes nothing.
    const size_t used = static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](int k) { return k != 0; }));
    if (used >= lines.size()) return;
    lines[used] = kind;
  } else {
    // Closing the gap and adding a zero keeps both the length and the order: taking 7 out of {3,
    // 7, 9, 0, 0} leaves {3, 9, 0, 0, 0}.
    lines.erase(found);
    lines.push_back(0);
    image = kCrossImage;
  }
  m_bChanged = true;
  m_pItems->SetItemImage(selected, image);
  Refresh();
}

void CTextItemsTickList::Apply() {
  kavren::CPavingKeys& keys = kavren::GetPavingKeys();
  // All loaded screens are written, including those the operator did not edit, each with its own
  // change set.
  for (int screen : LoadedScreens()) {
    const kavren::CInfoLineList& list = keys.InfoLines[KeyList(screen)];
    const std::vector<int>& lines = m_lists[static_cast<size_t>(screen)];
    store::CChangeSet changes;
    // Unused lines are written as zeros too, which clears items that were removed. Both sizes
    // bound the loop in case they differ.
    for (size_t i = 0; i < list.size() && i < lines.size(); ++i)
      list[i].SetValue(static_cast<kavren::EInfoScreenDisplayLineType>(lines[i]), &changes);
    changes.Commit();
  }
  // Sent after the last commit, so a receiver that reads the keys finds the new lines of every
  // screen.
  PublishConfigurationChange(kTextItemsChanged, 0);
}

CTextItemsDialog::CTextItemsDialog() : UI::CStandaloneDialog(kDialogId) {
  auto items = std::make_unique<CTextItemsTickList>();
  // The pointer is kept before the entry moves into the dialog, because the soft keys below are
  // built with a reference to it.
  m_pItems = items.get();
  AddEntry(std::move(items));
  AddSoftkey(std::make_unique<CTickCrossSoftkey>(*m_pItems));
  AddSoftkey(std::make_unique<CChangeScreenSoftkey>(*m_pItems, 213, 0));
  // This choice must match LoadedScreens: the profile view for a kerb machine, the cross-section
  // view otherwise.
  if (kavren::GetPavingKeys().MachineType.GetValue() == kavren::eKerbAndGutterMachine)
    AddSoftkey(std::make_unique<CChangeScreenSoftkey>(*m_pItems, 219, 2));
  else
    AddSoftkey(std::make_unique<CChangeScreenSoftkey>(*m_pItems, 20499, 1));
  AddSoftkey(std::make_unique<CChangeScreenSoftkey>(*m_pItems, 296, 5));
  AddSoftkey(std::make_unique<CChangeScreenSoftkey>(*m_pItems, 334, 6));
  AddBlankSoftkeys(UI::kStandaloneSoftkeyCapacity);
}

void ShowTextItems() {
  CTextItemsDialog dialog;
  dialog.DoModal();
}

}  // namespace setup
