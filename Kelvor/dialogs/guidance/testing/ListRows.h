#pragma once
// Test support: the texts of a list box's rows, top down. Header-only.

#include <string>
#include <vector>

#include "host/mfc/Ctrls.h"

namespace guidance::testing {

inline std::vector<std::string> ListRows(CListBox& list) {
  std::vector<std::string> rows;
  for (int i = 0; i < list.GetCount(); ++i) {
    CString text;
    list.GetText(i, text);
    rows.emplace_back(static_cast<const char*>(text));
  }
  return rows;
}

}  // namespace guidance::testing
