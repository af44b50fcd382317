/*
 * Wraps a tree control owned by the caller and keeps one rule: whenever an image is set, the
 * selected image is set to the next index, so image 4 goes with 5.
 */
#include "SharedLib/ui/controls/TickCrossList.h"

namespace UI {

HTREEITEM CTickCrossList::InsertItem(const char* text, DWORD_PTR itemData, int image, bool sorted) {
  TVINSERTSTRUCT insert{};
  insert.hParent = TVI_ROOT;
  insert.hInsertAfter = sorted ? TVI_SORT : TVI_LAST;
  // The tree reads only the fields named in this mask; without TVIF_SELECTEDIMAGE the image + 1
  // rule would be lost.
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  insert.item.pszText = const_cast<char*>(text);
  insert.item.lParam = static_cast<LPARAM>(itemData);
  insert.item.iImage = image;
  insert.item.iSelectedImage = image + 1;
  return m_tree.InsertItem(&insert);
}

void CTickCrossList::SetItemImage(HTREEITEM item, int image) { m_tree.SetItemImage(item, image, image + 1); }

std::pair<DWORD_PTR, int> CTickCrossList::GetItemImage(HTREEITEM item) const {
  int image = 0, selected = 0;
  m_tree.GetItemImage(item, image, selected);
  // The selected image is left out because it follows from the image.
  return {m_tree.GetItemData(item), image};
}

}  // namespace UI
