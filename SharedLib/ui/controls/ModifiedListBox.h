#pragma once
// Additions to the standard list box: CModifiedListBox reports every selection change (its own
// reflected LBN_SELCHANGE) to a function object with the new selection (-1 for none), and
// RecreateListBox re-creates a list box so that a style the caller changed takes effect.

#include <functional>

#include "host/mfc/Ctrls.h"

class CModifiedListBox : public CListBox {
 public:
  explicit CModifiedListBox(std::function<void(int)> selectionChanged = {})
      : m_selectionChanged(std::move(selectionChanged)) {}

  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  std::function<void(int)> m_selectionChanged;
};

// Re-creates the list box's window with its current style (which the caller has changed), the
// same place, identifier, font and z-order position, and the same items with their data and
// selection (in a single-selection list box, the item of the same text). False, with the old
// list box untouched, when it has no window or no parent or the new window cannot be made.
bool RecreateListBox(CListBox* listBox, void* creationParameter);
