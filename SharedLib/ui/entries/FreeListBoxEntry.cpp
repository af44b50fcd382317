/*
 * Fills a list box from string resources or free texts and reports its selection as item data,
 * text or index. DoDataExchange has to bind the control before Initialise fills it; later
 * HasChanged compares the selection with the initial one and Apply passes the index on. The mode
 * follows from m_itemIds: while it holds identifiers they are used, and FillTexts clears it to
 * switch to texts. The derived menu entry hands the selected data to a function that takes over
 * the proceed step.
 */
#include "SharedLib/ui/entries/FreeListBoxEntry.h"

#include "SharedLib/platform/ResourceString.h"
#include "host/controls/Controls.h"

namespace UI {

CFreeListBoxEntry::CFreeListBoxEntry(int controlId, std::vector<UINT> itemIds, int initialValue, bool trackChanges,
                                     bool selectable, std::shared_ptr<CSomethingChanged> changed,
                                     std::function<void(int)> selectionChanged, std::function<void(int)> assign)
    : CEntry(std::move(changed)),
      m_listBox(std::move(selectionChanged)),
      m_nControlId(controlId),
      m_itemIds(std::move(itemIds)),
      m_nInitialValue(initialValue),
      m_bTrackChanges(trackChanges),
      m_bSelectable(selectable),
      m_assign(std::move(assign)) {}

void CFreeListBoxEntry::DoDataExchange(CDataExchange* exchange) { DDX_Control(exchange, m_nControlId, m_listBox); }

void CFreeListBoxEntry::Initialise(CWnd* dialog) {
  CEntry::Initialise(dialog);
  m_listBox.ResetContent();
  if (!m_bSelectable) {
    m_listBox.ModifyStyle(WS_TABSTOP, LBS_NOSEL);
    // A list box reads LBS_NOSEL when it is created, so changing the style alone is not enough.
    // This comes before the items are added, so that they go into the new window.
    RecreateListBox(&m_listBox, nullptr);
    m_listBox.SetCurSel(-1);
  }
  if (!m_itemIds.empty()) {
    for (UINT id : m_itemIds) {
      const int index = m_listBox.AddString(LoadResourceStringOrEmpty(id).c_str());
      // AddString answers with a negative value on failure; that item is left out and the rest
      // still load.
      if (index < 0) continue;
      m_listBox.SetItemData(index, id);
      // With items 30001, 30002, 30003 and initial value 30002, index 1 is selected. If none
      // matches, the list opens unselected.
      if (static_cast<int>(id) == m_nInitialValue && m_bSelectable) m_listBox.SetCurSel(index);
    }
  } else if (!m_texts.empty()) {
    // FillTexts takes references and overwrites these same members, so it is given copies.
    FillTexts(std::vector<std::string>(m_texts), std::string(m_strInitialText));
  }
}

void CFreeListBoxEntry::FillTexts(const std::vector<std::string>& texts, const std::string& current) {
  m_itemIds.clear();
  m_nInitialValue = kNoItem;
  m_texts = texts;
  m_strInitialText = current;
  // Before the window exists the texts are only stored; Initialise fills the list from them later.
  if (!m_listBox.m_hWnd) return;
  m_listBox.ResetContent();
  for (size_t i = 0; i < m_texts.size(); ++i) {
    const int index = m_listBox.AddString(m_texts[i].c_str());
    if (index < 0) continue;
    m_listBox.SetItemData(index, i);
    // The comparison is exact, including case. If the current text occurs twice, the later one
    // ends up selected.
    if (m_texts[i] == current && m_bSelectable) m_listBox.SetCurSel(index);
  }
}

std::string CFreeListBoxEntry::GetSelectedText() const {
  if (!m_listBox.m_hWnd) return std::string();
  const int selected = m_listBox.GetCurSel();
  if (m_listBox.GetCount() == 0 || selected < 0) return std::string();
  const int length = m_listBox.GetTextLen(selected);
  // GetText also writes a terminating null: "US feet" has length 7, needs 8 characters, and is cut
  // back to 7.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  m_listBox.GetText(selected, text.data());
  text.resize(static_cast<size_t>(length));
  return text;
}

int CFreeListBoxEntry::GetSelectedData() const {
  if (!m_listBox.m_hWnd || m_listBox.GetCount() == 0) return kNoItem;
  const int selected = m_listBox.GetCurSel();
  return selected < 0 ? -1 : static_cast<int>(m_listBox.GetItemData(selected));
}

// An unselected list gives -1 in identifier mode, which differs from any identifier and so counts
// as changed. In text mode it gives an empty text, which equals an empty initial text and so
// counts as unchanged.
bool CFreeListBoxEntry::HasChanged() {
  if (!m_bTrackChanges) return false;
  if (!m_itemIds.empty()) return GetSelectedData() != m_nInitialValue;
  return GetSelectedText() != m_strInitialText;
}

void CFreeListBoxEntry::Apply() {
  if (!m_assign || !m_listBox.m_hWnd) return;
  // With nothing selected there is nothing to assign: -1 is no index of the list.
  const int selected = m_listBox.GetCurSel();
  if (selected >= 0) m_assign(selected);
}

void CFreeListBoxEntry::Show(bool show) {
  if (m_listBox.m_hWnd) m_listBox.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

CFreeListBoxAssignSelectedOnProceed::CFreeListBoxAssignSelectedOnProceed(int controlId, std::vector<UINT> itemIds,
                                                                         ProceedFunction proceed, int initialValue,
                                                                         bool trackChanges, bool selectable,
                                                                         std::shared_ptr<CSomethingChanged> changed)
    : CFreeListBoxEntry(controlId, std::move(itemIds), initialValue, trackChanges, selectable, std::move(changed)),
      m_proceed(std::move(proceed)) {}

void CFreeListBoxAssignSelectedOnProceed::Proceed(CProceedObject* proceed) {
  const int data = GetSelectedData();
  // Both "empty list" and "nothing selected" reach the function as kNoItem, so it has one value to
  // test for. The base step is not called: the dialog proceeds only when the function calls the
  // proceed object.
  if (m_proceed) m_proceed(data < 0 ? kNoItem : data, proceed);
}

}  // namespace UI
