/*
 * Lets the operator choose which numbered items each view shows, working on in-memory copies of
 * the views' lines until OK. Initialise loads and closes up the stored lines, then Refresh redraws
 * the tree, list box, title and hint from the edited view's copy. The soft keys call Toggle or
 * SelectView, which change the copy or the view index and then call Refresh again. Apply puts the
 * edited views' lines into one change set, commits it and announces the change. In each copy the
 * filled lines stand first and zeros follow, and Toggle depends on that.
 */
#include "Kelvor/dialogs/preferences/TextItemsDialog.h"

#include <algorithm>
#include <utility>

#include "Kelvor/machine/MachineMessages.h"
#include "SharedLib/tables/DisplayTables.h"
#include "SharedLib/ui/entries/SetControlText.h"
#include "settings/AppSettings.h"
#include "settings/schema/InfoScreenKeys.h"

namespace preferences {

namespace {

// Item numbers count from 1 and are what the line keys store, so a row's place in the table is its
// identity: item n is row n - 1. Moving or inserting a row would give stored selections another
// meaning.
constexpr int kItemCount = 70;
constexpr int kUnselectedImage = 0;
constexpr int kSelectedImage = 2;
constexpr int kTextItemsChanged = 14;

enum ETag { eNone, e2D, e3D };
struct SItem {
  const char* m_szText;
  ETag m_eTag;
};
// Items 1 to 70; 7, 8 and 18 have texts that depend on the machine (TextFor).
const SItem kItems[kItemCount] = {
    {"Northing", e3D},
    {"Easting", e3D},
    {"Elevation", e3D},
    {"Station", e3D},
    {"MA Offset", e3D},
    {"Orientation", e3D},
    {"Mainfall", eNone},
    {"Blade Slope", eNone},
    {"Heading", e3D},
    {"Speed", e3D},
    {"Offline", e3D},
    {"Cut/Fill Left", eNone},
    {"Cut/Fill Right", eNone},
    {"Design Elevation", e3D},
    {"Position Status", e3D},
    {"Satellites", e3D},
    {"PDOP", e3D},
    {"Cut/Fill Center", eNone},
    {"Avoid. Dist.", e3D},
    {"Laser Strike", eNone},
    {"H. GPS Err.", e3D},
    {"V. GPS Err.", e3D},
    {"GPS Acc. Mode", e3D},
    {"Cut Adjust", e3D},
    {"Alignment", e3D},
    {"V. Offset", e3D},
    {"?", eNone},
    {"?", eNone},
    {"?", eNone},
    {"Ref. Surface", e3D},
    {"Bucket Name", eNone},
    {"Blade Roll", e3D},
    {"Blade Rotation", eNone},
    {"Design XSlope", e3D},
    {"Design Mainfall", e3D},
    {"Sonic Dist. Left", e2D},
    {"Pass Count", e3D},
    {"KZQ", e3D},
    {"RMV", e3D},
    {"Frequency", e3D},
    {"Amplitude", e3D},
    {"Moisture", eNone},
    {"Vibration", e3D},
    {"Mode", eNone},
    {"Gear", e3D},
    {"Design Name", e3D},
    {"Card Time", e3D},
    {"Offline L", e3D},
    {"Offline R", e3D},
    {"Offline DL", e3D},
    {"Offline DR", e3D},
    {"Surface Lift", e3D},
    {"Roll", eNone},
    {"Reach Left", e2D},
    {"Reach Center", e2D},
    {"Reach Right", e2D},
    {"Laser Height", eNone},
    {"Reach to Surf.", e2D},
    {"Controls Limit", eNone},
    {"On Ground", e3D},
    {"E-Stick Ext.", e3D},
    {"Slope Dist.", e2D},
    {"Rotation", e2D},
    {"Easting - Track", e3D},
    {"Northing - Track", e3D},
    {"Elevation - Track", e3D},
    {"Temperature", e2D},
    {"Target XSlope Left", eNone},
    {"Target XSlope Right", eNone},
    {"Sonic Dist. Right", e2D},
};

struct SView {
  const char* m_szLabel;  // null: not edited here
  const char* m_szTitle;
  const char* m_szHint;
};
// Indexed by view number. Row 4 has a null label, so its mark stays 0 even if the view is offered:
// it gets no soft key and SelectView refuses it. A null hint marks the two text views, whose hint
// Refresh builds from their line count.
const SView kViews[kTextViewCount] = {
    {"Plan\nView", "Plan View Items",
     "Select 1 - 3 items for display across the bottom of the plan view, or 4 - 5 items for display down the side."},
    {"Cross-\nsection", "Cross-section Items",
     "Select 1 - 3 items for display across the bottom of the cross-section, or 4 - 5 items for display down the "
     "side."},
    {"Profile\nView", "Profile View Items",
     "Select 1 - 3 items for display across the bottom of the profile view, or 4 - 5 items for display down the "
     "side."},
    {"Split View", "Split Section View Items",
     "Select 1 - 3 items for display across the bottom of the view, or 4 - 5 items for display down the side."},
    {nullptr, "", ""},
    {"Text View\n1", "Text View 1 Items", nullptr},
    {"Text View\n2", "Text View 2 Items", nullptr},
};
// The views that are loaded and written, in this order; never the level view.
constexpr int kEditedViews[] = {0, 1, 2, 5, 6, 3};

// Label ids of the soft keys: the views' label strings by view (the id is the view index + 1, as
// the keys only need a non-zero mark for an offered view).
UINT LabelMark(int view) { return static_cast<UINT>(view + 1); }

// The soft key that ticks or crosses the highlighted item.
class CTickCrossSoftkey : public UI::CSoftkeyEntry {
 public:
  explicit CTickCrossSoftkey(CTextItemsTickList& items)
      : UI::CSoftkeyEntry(std::string(), CTextItemsDialog::kTickCrossPicture, 0), m_items(items) {}
  void Released(CWnd&) override { m_items.Toggle(); }

 private:
  CTextItemsTickList& m_items;
};

// One offered view: pressing it makes that view the one edited.
class CChangeScreenSoftkey : public UI::CSoftkeyEntry {
 public:
  // The label must not be null here; the dialog creates this key only for views with a non-zero
  // mark, which a null label rules out.
  CChangeScreenSoftkey(CTextItemsTickList& items, int view)
      : UI::CSoftkeyEntry(kViews[view].m_szLabel, 0, 0), m_items(items), m_nView(view) {}
  void Released(CWnd&) override { m_items.SelectView(m_nView); }

 private:
  CTextItemsTickList& m_items;
  int m_nView;
};

}  // namespace

int GetTextViewLineCount(int view) {
  if (view < 0 || view >= kTextViewCount) return 0;
  return view == 5 || view == 6 ? 10 : 5;
}

std::string GetTextItemText(int item, const STextItemsFacts& facts) {
  if (item < 1 || item > kItemCount) return "?";
  // The range check above makes this index valid: 1 to 70 becomes 0 to 69.
  const SItem& entry = kItems[item - 1];
  std::string text = entry.m_szText;
  if (item == 7) text = facts.m_bExcavator ? "Pitch" : "Mainfall";
  // An excavator keeps the base text of item 8 even in cross-slope mode. When this is true the
  // brand lookup below is skipped, so a set-up's own wording cannot replace "Cross Slope".
  const bool crossSlope = item == 8 && !facts.m_bExcavator && facts.m_bCrossSlopeMode;
  if (crossSlope) text = "Cross Slope";
  // The texts that follow the set-up ("Drum Slope" on a drum, "Target Elevation" on a 3D-Lite
  // machine, ...), by the string numbers that carry their base wording.
  static const std::pair<int, UINT> kBrandTexts[] = {{8, 1569},  {14, 1316}, {33, 1557},
                                                     {34, 3178}, {35, 3177}, {38, 3345}};
  // An empty answer leaves the text as it was: if the lookup has nothing for 1557, item 33 stays
  // "Blade Rotation".
  for (const auto& [brandItem, id] : kBrandTexts)
    if (brandItem == item && !crossSlope && facts.m_brandText)
      if (std::string brand = facts.m_brandText(id); !brand.empty()) text = std::move(brand);
  if (item == 18) text = facts.m_bPositioningMast && facts.m_bMastAtLocation4 ? "Cut/Fill" : "Cut/Fill Center";
  // The suffix comes last, so it also follows replaced wording: item 14 with the brand text
  // "Target Elevation" becomes "Target Elevation (3D)". The tag belongs to the item number, not to
  // the wording.
  if (!facts.m_bNoDimensionSuffix) {
    if (entry.m_eTag == e2D) text += " (2D)";
    if (entry.m_eTag == e3D) text += " (3D)";
  }
  return text;
}

// The marks are set here rather than in Initialise because the dialog's constructor reads them to
// create its soft keys. They are worked out from m_facts, as the parameter has been moved from by
// then.
CTextItemsTickList::CTextItemsTickList(STextItemsFacts facts) : m_facts(std::move(facts)) {
  for (int view = 0; view < kTextViewCount; ++view)
    m_anLabels[view] = m_facts.m_abOffered[view] && kViews[view].m_szLabel ? LabelMark(view) : 0;
}

CTextItemsTickList::~CTextItemsTickList() = default;

// Item 0 stands for an empty line and always passes. The range check and the fixed exclusions come
// before the callback, so the callback is asked only about numbers that can be offered at all.
bool CTextItemsTickList::Available(int item) const {
  if (item == 0) return true;
  if (item < 0 || item > kItemCount) return false;
  if ((item >= 27 && item <= 29) || item == 42 || item == 44 || item == 57) return false;
  return !m_facts.m_available || m_facts.m_available(item);
}

void CTextItemsTickList::DoDataExchange(CDataExchange* exchange) {
  DDX_Control(exchange, kTree, m_tree);
  DDX_Control(exchange, kList, m_list);
}

void CTextItemsTickList::Initialise(CWnd* dialog) {
  UI::CEntry::Initialise(dialog);
  const UINT strip = MapDisplayResourceId(kBitmapStrip);
  m_images.Load(strip, static_cast<int>(GetDisplayImageWidth(strip, 16)), 1, RGB(255, 255, 255));
  // A tree control does not take ownership of its normal image list, so the list is a member and
  // lives as long as the tree does.
  m_tree.SetImageList(&m_images, TVSIL_NORMAL);
  m_pItems = std::make_unique<UI::CTickCrossList>(m_tree);
  for (int item = 1; item <= kItemCount; ++item)
    if (Available(item)) m_pItems->InsertItem(GetTextItemText(item, m_facts).c_str(), item, kUnselectedImage, true);
  // Each view's lines as stored, the items the configuration cannot show dropped and the filled
  // lines closed up (a stored gap as well), the empty lines after them.
  for (int view : kEditedViews) {
    const int count = GetTextViewLineCount(view);
    // With every item available, a stored {1, 0, 2, 3, 0} is collected as {1, 2, 3} and then
    // padded to {1, 2, 3, 0, 0}. The vector always ends up with exactly the view's line count.
    std::vector<int> lines;
    for (int line = 0; line < count; ++line) {
      const int item = GetInfoScreenLineKey(view, line).GetValue();
      if (item != 0 && Available(item)) lines.push_back(item);
    }
    lines.resize(count, 0);
    m_selections[view] = std::move(lines);
  }
  // Here -1 means "none found yet" and ends the search at the lowest offered view. With none
  // offered, the fallback is view 0 or 1; both are loaded above, so Refresh has lines to show.
  m_nView = -1;
  for (int view = 0; view < kTextViewCount && m_nView < 0; ++view)
    if (m_anLabels[view] != 0) m_nView = view;
  if (m_nView < 0) m_nView = m_facts.m_bPositioningMast ? 0 : 1;
  if (HTREEITEM first = m_tree.GetRootItem()) m_tree.SelectItem(first);
  Refresh();
}

// The selection vectors are the source and the controls only mirror them. Images are set for every
// tree item, which also clears the ticks left from the view shown before.
void CTextItemsTickList::Refresh() {
  if (!m_pItems) return;
  const std::vector<int>& lines = m_selections[m_nView];
  m_list.ResetContent();
  for (HTREEITEM item = m_tree.GetRootItem(); item; item = m_tree.GetNextSiblingItem(item)) {
    const int number = static_cast<int>(m_pItems->GetItemImage(item).first);
    const bool selected = std::find(lines.begin(), lines.end(), number) != lines.end();
    m_pItems->SetItemImage(item, selected ? kSelectedImage : kUnselectedImage);
  }
  // The list box follows line order, not tree order, and leaves out the empty lines.
  for (int number : lines)
    if (number != 0) m_list.AddString(GetTextItemText(number, m_facts).c_str());
  CWnd* dialog = GetDialog();
  if (!dialog) return;
  const SView& view = kViews[m_nView];
  ::SetDlgItemText(dialog->m_hWnd, kTitle, view.m_szTitle);
  std::string hint = view.m_szHint ? view.m_szHint : "";
  if (!view.m_szHint)
    hint = "Select up to " + std::to_string(GetTextViewLineCount(m_nView)) +
           " items for display on full screen text view.";
  ::SetDlgItemText(dialog->m_hWnd, kHint, hint.c_str());
}

// Each view keeps its own vector, so switching away and back loses no ticks.
void CTextItemsTickList::SelectView(int view) {
  if (view < 0 || view >= kTextViewCount || m_anLabels[view] == 0) return;
  m_nView = view;
  Refresh();
}

void CTextItemsTickList::Toggle() {
  if (!m_pItems) return;
  HTREEITEM highlighted = m_tree.GetSelectedItem();
  if (!highlighted) return;
  const int number = static_cast<int>(m_pItems->GetItemImage(highlighted).first);
  std::vector<int>& lines = m_selections[m_nView];
  const auto found = std::find(lines.begin(), lines.end(), number);
  if (found == lines.end()) {
    // The filled lines stand first (the list is closed up when loaded): the first empty line
    // follows them, and a full view takes no more.
    const auto empty = std::find(lines.begin(), lines.end(), 0);
    // Leaving here skips the changed flag too, so a tick refused by a full view does not count as
    // a change.
    if (empty == lines.end()) return;
    *empty = number;
  } else {
    // Removing the line moves the later ones up, and the added zero restores the length: {10, 12,
    // 13, 0, 0} without 10 becomes {12, 13, 0, 0, 0}. Without the zero the view would lose a line
    // for good.
    lines.erase(found);
    lines.push_back(0);
  }
  m_bChanged = true;
  Refresh();
}

// The closed-up lines are written whether or not anything was ticked, so OK alone removes items
// the configuration cannot show, also from views that are not offered.
void CTextItemsTickList::Apply() {
  store::CChangeSet changes;
  for (int view : kEditedViews) {
    const std::vector<int>& lines = m_selections[view];
    for (int line = 0; line < GetTextViewLineCount(view) && line < static_cast<int>(lines.size()); ++line)
      GetInfoScreenLineKey(view, line).SetValue(lines[line], &changes);
  }
  // The commit comes before the announcement, so whoever reacts by reading the keys finds the new
  // lines.
  changes.Commit();
  PublishConfigurationChange(kTextItemsChanged, 0);
}

CTextItemsDialog::CTextItemsDialog(STextItemsFacts facts) : UI::CStandaloneDialog(kDialogId) {
  auto items = std::make_unique<CTextItemsTickList>(std::move(facts));
  // The plain pointer is taken before ownership moves to the dialog. The soft keys hold references
  // to the same entry.
  m_pItems = items.get();
  AddEntry(std::move(items));
  // The order of adding fixes the key positions: the tick key has index 0 and the offered views
  // follow. With views 0, 1, 5 and 6 offered, index 2 is view 1.
  AddSoftkey(std::make_unique<CTickCrossSoftkey>(*m_pItems));
  const auto& labels = m_pItems->GetOfferedViews();
  for (int view = 0; view < kTextViewCount; ++view)
    if (labels[view] != 0) AddSoftkey(std::make_unique<CChangeScreenSoftkey>(*m_pItems, view));
  AddBlankSoftkeys(UI::kStandaloneSoftkeyCapacity);
}

CTextItemsDialog::~CTextItemsDialog() = default;

INT_PTR ShowTextItemsDialog(const STextItemsFacts& facts) {
  // The dialog works on its own copy of the facts, but whatever the callbacks capture by reference
  // must stay alive until DoModal returns.
  CTextItemsDialog dialog(facts);
  return dialog.DoModal();
}

}  // namespace preferences
