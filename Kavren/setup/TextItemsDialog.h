#pragma once
// "Text Items": which numeric items each run screen shows in its text lines. The items the
// machine can show stand in a tick-cross tree in the order of their names; the edited screen's
// items stand in a list box in line order. Soft key 1 ticks or crosses the highlighted item, the
// others switch the screen being edited. OK writes every loaded screen's lines, one change set a
// screen, and announces configuration change 14; Esc writes nothing. UI thread only.
//
// The grade program's dialog of the same name (Kelvor/dialogs/preferences/TextItemsDialog.h) offers
// the grade items on the grade program's views and writes every view in one change set; the
// tick-cross tree control is shared.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/ui/controls/TickCrossList.h"
#include "SharedLib/ui/entries/Entry.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "host/mfc/Ctrls.h"

namespace setup {

constexpr int kTextScreenCount = 7;

// The item kind's name; "Unknown" outside 1 to 21.
std::string GetTextItemName(int kind);

class CTextItemsTickList : public UI::CEntry {
 public:
  static constexpr int kTree = 20639, kList = 20637, kTitle = 20636, kHint = 20638;
  static constexpr UINT kBitmapStrip = 20280;

  CTextItemsTickList();
  ~CTextItemsTickList() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void Initialise(CWnd* dialog) override;
  bool HasChanged() override { return m_bChanged; }
  void Apply() override;

  void ToggleSelectedItem();
  void SetScreen(int screen) { m_nScreen = screen; }
  void Refresh();
  int GetScreen() const { return m_nScreen; }
  const std::vector<int>& GetList(int screen) const { return m_lists[static_cast<size_t>(screen)]; }
  CTreeCtrl& GetTree() { return m_tree; }

 private:
  std::vector<int> LoadedScreens() const;

  std::array<std::vector<int>, kTextScreenCount> m_lists;
  int m_nScreen = 0;
  bool m_bChanged = false;
  CTreeCtrl m_tree;
  CListBox m_list;
  CQM_ImageList m_images;
  std::unique_ptr<UI::CTickCrossList> m_pItems;
};

class CTextItemsDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 20635;
  CTextItemsDialog();
  CTextItemsTickList& GetItems() { return *m_pItems; }

 private:
  CTextItemsTickList* m_pItems = nullptr;
};

void ShowTextItems();

}  // namespace setup
