/*
 * Tab stops and column widths are derived from the distances between header windows, and rows are
 * then built as tab-separated lines cut to those widths. AlignColumnsToHeaders has to run before
 * AddRow, because a line is cut once, when it is added, and later width changes do not touch it.
 */
#include "SharedLib/ui/controls/MultipleColumnListBox.h"

#include "SharedLib/ui/controls/EnumEdit.h"
#include "SharedLib/ui/controls/TwoColumnListBox.h"

void CMultipleColumnListBox::AlignColumnsToHeaders(const std::vector<CWnd*>& headers, int gap) {
  const int average = GetListBoxAverageCharacterWidth(m_hWnd);
  m_headerIds.clear();
  m_columnWidths.clear();
  m_tabStops.clear();
  for (CWnd* header : headers) m_headerIds.push_back(header->GetDlgCtrlID());
  int units = 0;
  for (size_t i = 0; i + 1 < headers.size(); ++i) {
    CRect left, right;
    headers[i]->GetWindowRect(&left);
    headers[i + 1]->GetWindowRect(&right);
    const int distance = right.left - left.left;
    // Stops are measured from the left edge of the list, so the distances add up: two of 150
    // pixels at average width 7 give 85 and 170.
    units += PixelsToTabUnits(distance, average);
    m_tabStops.push_back(units);
    m_columnWidths.push_back(distance - gap);
  }
  // One stop between each pair of headers: without headers there is no count to give.
  if (headers.empty()) return;
  SetTabStops(static_cast<int>(headers.size()) - 1, m_tabStops.data());
}

int CMultipleColumnListBox::AddRow(const std::vector<std::string>& texts, int index, bool replace) {
  auto text = [&](size_t column) { return column < texts.size() ? texts[column] : std::string(); };
  std::string line;
  // There is one width fewer than headers, so the text after this loop is the last column, left
  // uncut; further texts are ignored.
  for (size_t i = 0; i < m_columnWidths.size(); ++i) line += CutTextToWidth(m_hWnd, text(i), m_columnWidths[i]) + "\t";
  line += text(m_columnWidths.size());
  if (index == -1) return AddString(line.c_str());
  // Deleting first frees the index, so the new line lands exactly where the old one stood.
  if (replace) DeleteString(static_cast<UINT>(index));
  return InsertString(index, line.c_str());
}

LRESULT CMultipleColumnListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESCRIBE_CONTROL) {
    std::string content = std::to_string(m_headerIds.size()) + ",";
    for (int id : m_headerIds) content += std::to_string(id) + ",";
    // Drops the trailing comma; without headers "0," becomes "0".
    content.pop_back();
    *reinterpret_cast<std::string*>(wParam) = "CMultipleColumnListBox";
    *reinterpret_cast<std::string*>(lParam) = content;
    return 1;
  }
  return CListBox::WindowProc(message, wParam, lParam);
}
