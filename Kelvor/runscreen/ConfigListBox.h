#pragma once
// The tree control that lists the entries of the configuration menu, the vertical guidance
// method dialog and the coverage dialog: each entry at the root, labelled from a string resource,
// with the string id as its item data unless one is given, and its icons 0 and 1 (2 and 3 for the
// alternate pair). Entries of an operator option show only while the option is enabled, with the
// alternate icons while it is selected in the operator options list. The program registers the
// option answers at start-up; until it does, no option is enabled. UI thread only.

#include <functional>
#include <string>

#include "host/mfc/Ctrls.h"

struct CConfigListOptions {
  std::function<bool(int option)> m_isEnabled;
  std::function<bool(int option)> m_isSelected;
};
// Returns the answers it replaces (tests put them back).
CConfigListOptions SetConfigListOptions(CConfigListOptions options);

class CConfigListBox : public CTreeCtrl {
 public:
  HTREEITEM InsertItem(const std::string& text, DWORD_PTR itemData, bool alternateIcons);
  // The text of the string resource (empty when it does not exist).
  HTREEITEM AddItem(UINT stringId, bool alternateIcons = false);
  // Null, adding nothing, when the option is not enabled.
  HTREEITEM AddOptionItem(UINT stringId, int option);
  HTREEITEM AddOptionItem(UINT stringId, DWORD_PTR itemData, int option);

  using CTreeCtrl::InsertItem;
};
