#pragma once
// The run screen's text items: which numbered items each view shows and in which order. The
// available items stand in a tick-cross tree in the order of their texts; the selected ones of the
// view being edited stand in a list box in line order. Soft key 1 ticks or crosses the highlighted
// item, the following keys switch to each offered view. OK writes every view's lines (offered or
// not, the level view never) in one change set and announces configuration change 14, which makes
// the run screen rebuild its lines; Esc writes nothing. UI thread only.
//
// The paving program's "Text Items" (Kavren/setup/TextItemsDialog.h) offers other items (kinds
// 1 to 21 by paving machine type) on other screens (plan, profile or cross-section, two text
// views) and writes one change set a screen; the tick-cross tree control is shared.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/ui/controls/TickCrossList.h"
#include "SharedLib/ui/entries/Entry.h"
#include "SharedLib/ui/entries/SoftkeyEntry.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "host/mfc/Ctrls.h"

namespace preferences {

constexpr int kTextViewCount = 7;

// What the dialog follows: which views are offered, which items the configuration can show, and
// the machine facts some item texts depend on.
struct STextItemsFacts {
  std::array<bool, kTextViewCount> m_abOffered{};
  bool m_bPositioningMast = false;
  bool m_bExcavator = false;
  bool m_bCrossSlopeMode = false;     // the machine works in cross-slope mode
  bool m_bMastAtLocation4 = false;    // positioning mast mounted at location 4
  bool m_bNoDimensionSuffix = false;  // control box type 2
  // Whether an item can be offered; 0 always is. Null: every item but the ones never offered.
  std::function<bool(int)> m_available;
  // The text of a string for the current set-up (its number passed through the brand lookup);
  // null, or an empty answer, keeps the base wording.
  std::function<std::string(UINT)> m_brandText;
};

// The view's line count (5, or 10 for the text views); 0 for an unknown view.
int GetTextViewLineCount(int view);
// The item's text with its " (2D)" or " (3D)" suffix (none on control box type 2); "?" for a
// number without an item.
std::string GetTextItemText(int item, const STextItemsFacts& facts);

// The dialog's one entry: the tree of available items, the list of the edited view's items and
// every view's selection.
class CTextItemsTickList : public UI::CEntry {
 public:
  static constexpr int kTree = 20639, kList = 20637, kTitle = 20636, kHint = 20638;
  static constexpr UINT kBitmapStrip = 20280;

  explicit CTextItemsTickList(STextItemsFacts facts);
  ~CTextItemsTickList() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void Initialise(CWnd* dialog) override;
  bool HasChanged() override { return m_bChanged; }
  void Apply() override;

  // Ticks or crosses the highlighted tree item.
  void Toggle();
  void SelectView(int view);
  int GetEditedView() const { return m_nView; }
  const std::vector<int>& GetSelection(int view) const { return m_selections[view]; }
  // The view's soft-key label (0 when not offered), ascending view index.
  const std::array<UINT, kTextViewCount>& GetOfferedViews() const { return m_anLabels; }
  CTreeCtrl& GetTree() { return m_tree; }

 private:
  void Refresh();
  bool Available(int item) const;

  STextItemsFacts m_facts;
  CTreeCtrl m_tree;
  CListBox m_list;
  CQM_ImageList m_images;
  std::unique_ptr<UI::CTickCrossList> m_pItems;
  std::array<std::vector<int>, kTextViewCount> m_selections;
  std::array<UINT, kTextViewCount> m_anLabels{};
  int m_nView = 0;
  bool m_bChanged = false;
};

class CTextItemsDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 20635;
  static constexpr UINT kTickCrossPicture = 20281;

  explicit CTextItemsDialog(STextItemsFacts facts);
  ~CTextItemsDialog() override;

  CTextItemsTickList& GetItems() { return *m_pItems; }

 private:
  CTextItemsTickList* m_pItems = nullptr;
};

// Runs the dialog modally.
INT_PTR ShowTextItemsDialog(const STextItemsFacts& facts);

}  // namespace preferences
