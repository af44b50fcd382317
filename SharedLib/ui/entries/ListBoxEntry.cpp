/*
 * Fills a list box from fixed text and value pairs, selects the stored value and writes a
 * different choice back through the derived class's ReadValue and WriteValue. Initialise must run
 * after the data exchange and before Apply, since it records the value that later comparisons use.
 */
#include "SharedLib/ui/entries/ListBoxEntry.h"

#include "SharedLib/platform/ResourceString.h"
#include "host/controls/Controls.h"

namespace UI {

CListBoxEntryBase::CListBoxEntryBase(int controlId, const std::vector<std::pair<UINT, int>>& items,
                                     std::shared_ptr<CSomethingChanged> changed)
    : CEntry(std::move(changed)), m_nControlId(controlId) {
  m_items.reserve(items.size());
  for (const auto& [textId, value] : items) m_items.emplace_back(LoadResourceStringOrEmpty(textId), value);
}

void CListBoxEntryBase::DoDataExchange(CDataExchange* exchange) { DDX_Control(exchange, m_nControlId, m_listBox); }

void CListBoxEntryBase::Initialise(CWnd* dialog) {
  CEntry::Initialise(dialog);
  m_nValueRead = 0;
  m_bFound = ReadValue(&m_nValueRead);
  // Discards whatever a failed read left behind, so an item with value 0 is the one selected.
  if (!m_bFound) m_nValueRead = 0;
  m_listBox.ResetContent();
  for (size_t i = 0; i < m_items.size(); ++i) {
    const int index = m_listBox.AddString(m_items[i].first.c_str());
    if (index < 0) continue;
    // Keeps the position in m_items with the row, because a sorting list box may place the string
    // at another index.
    m_listBox.SetItemData(index, i);
    if (m_items[i].second == m_nValueRead) m_listBox.SetCurSel(index);
  }
}

bool CListBoxEntryBase::GetSelectedValue(int* value) const {
  if (!m_listBox.m_hWnd || m_listBox.GetCount() == 0) return false;
  const int selected = m_listBox.GetCurSel();
  // Without a selection the output stays untouched and the caller sees no change.
  if (selected < 0) return false;
  const size_t item = static_cast<size_t>(m_listBox.GetItemData(selected));
  if (item >= m_items.size()) return false;
  *value = m_items[item].second;
  return true;
}

bool CListBoxEntryBase::HasChanged() {
  int value = 0;
  return GetSelectedValue(&value) && value != m_nValueRead;
}

void CListBoxEntryBase::Apply() {
  int value = 0;
  // A setting that was not there at opening is not written.
  if (m_bFound && GetSelectedValue(&value) && value != m_nValueRead) WriteValue(value);
}

void CListBoxEntryBase::Show(bool show) {
  if (m_listBox.m_hWnd) m_listBox.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

}  // namespace UI
