#pragma once
// The tree-item operations of the tick-cross list: items at the root whose selected image is
// always the image + 1 (the ticked or crossed form of the picture).

#include <utility>

#include "host/mfc/Ctrls.h"

namespace UI {

class CTickCrossList {
 public:
  explicit CTickCrossList(CTreeCtrl& tree) : m_tree(tree) {}

  // At the root, after the last item or, when sorted, in text order.
  HTREEITEM InsertItem(const char* text, DWORD_PTR itemData, int image, bool sorted);
  void SetItemImage(HTREEITEM item, int image);
  // {item data, image}.
  std::pair<DWORD_PTR, int> GetItemImage(HTREEITEM item) const;

 private:
  CTreeCtrl& m_tree;
};

}  // namespace UI
