#pragma once
// A list box whose columns line up under header controls placed above it in the dialog
// template: the tab stops fall at the headers' left edges, and every column but the last is cut
// to end `gap` pixels before the next header.

#include <string>
#include <vector>

#include "host/mfc/Ctrls.h"

class CMultipleColumnListBox : public CListBox {
 public:
  // The header windows in column order. Without headers no tab stops are set.
  void AlignColumnsToHeaders(const std::vector<CWnd*>& headers, int gap);
  // One text per column; missing texts are empty. Appended with index -1; otherwise inserted at
  // the index, replacing the line there when replace is set. The list box's answer.
  int AddRow(const std::vector<std::string>& texts, int index = -1, bool replace = false);

  const std::vector<int>& GetColumnWidths() const { return m_columnWidths; }
  // The tab stops last set, in tab units.
  const std::vector<int>& GetTabStops() const { return m_tabStops; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  std::vector<int> m_columnWidths;
  std::vector<int> m_headerIds;
  std::vector<int> m_tabStops;
};
