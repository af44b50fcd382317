#pragma once
// A list box entry whose items are string resources (identifier mode: each item's data is its
// identifier) or free texts (text mode: each item's data is its index). On Apply the selected
// index goes to the assign function; nothing is assigned while no item is selected. A list that
// is not selectable only displays: no selection, no tab stop.
//
// CFreeListBoxAssignSelectedOnProceed hands the selected item's data to a function on OK, which
// decides whether and when the dialog proceeds (selection dialogs that act as menus).

#include <functional>
#include <string>
#include <vector>

#include "SharedLib/ui/controls/ModifiedListBox.h"
#include "SharedLib/ui/entries/Entry.h"

namespace UI {

class CFreeListBoxEntry : public CEntry {
 public:
  // The data of "no item": the initial value of text mode, and of an empty list.
  static constexpr int kNoItem = 0xFFFF;

  CFreeListBoxEntry(int controlId, std::vector<UINT> itemIds, int initialValue, bool trackChanges, bool selectable,
                    std::shared_ptr<CSomethingChanged> changed = nullptr,
                    std::function<void(int)> selectionChanged = {}, std::function<void(int)> assign = {});

  void DoDataExchange(CDataExchange* exchange) override;
  void Initialise(CWnd* dialog) override;
  bool HasChanged() override;
  void Apply() override;
  void Show(bool show) override;

  // Text mode from now on: the texts, with the one equal to the current text selected.
  void FillTexts(const std::vector<std::string>& texts, const std::string& current);
  // Empty when the list is empty or nothing is selected.
  std::string GetSelectedText() const;
  CModifiedListBox& GetListBox() { return m_listBox; }

 protected:
  // The selected item's data: kNoItem for an empty list, -1 when nothing is selected.
  int GetSelectedData() const;

 private:
  CModifiedListBox m_listBox;
  int m_nControlId;
  std::vector<UINT> m_itemIds;
  int m_nInitialValue;
  std::string m_strInitialText;
  std::vector<std::string> m_texts;
  bool m_bTrackChanges;
  bool m_bSelectable;
  std::function<void(int)> m_assign;
};

class CFreeListBoxAssignSelectedOnProceed : public CFreeListBoxEntry {
 public:
  using ProceedFunction = std::function<void(int, CProceedObject*)>;

  CFreeListBoxAssignSelectedOnProceed(int controlId, std::vector<UINT> itemIds, ProceedFunction proceed,
                                      int initialValue, bool trackChanges, bool selectable,
                                      std::shared_ptr<CSomethingChanged> changed = nullptr);

  // Calls the function with the selected item's data (kNoItem when no item is selected).
  void Proceed(CProceedObject* proceed) override;

 private:
  ProceedFunction m_proceed;
};

}  // namespace UI
