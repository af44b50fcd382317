/*
 * Adds labelled root entries to a tree control, some of them subject to two program-wide
 * callbacks. The callbacks sit behind a lock and are copied out before use, so they run without
 * the lock held and may themselves replace the options.
 */
#include "Kelvor/runscreen/ConfigListBox.h"

#include <mutex>

#include "SharedLib/platform/ResourceString.h"
#include "host/controls/Controls.h"

namespace {

std::mutex& OptionsLock() {
  static std::mutex lock;
  return lock;
}
CConfigListOptions& Options() {
  static CConfigListOptions options;
  return options;
}
CConfigListOptions CurrentOptions() {
  std::lock_guard<std::mutex> guard(OptionsLock());
  return Options();
}

}  // namespace

CConfigListOptions SetConfigListOptions(CConfigListOptions options) {
  std::lock_guard<std::mutex> guard(OptionsLock());
  CConfigListOptions previous = std::move(Options());
  Options() = std::move(options);
  return previous;
}

HTREEITEM CConfigListBox::InsertItem(const std::string& text, DWORD_PTR itemData, bool alternateIcons) {
  TVINSERTSTRUCT insert{};
  insert.hParent = TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  // The structure also serves for reading items back, hence the non-const pointer; an insertion
  // only reads the text.
  insert.item.pszText = const_cast<LPSTR>(text.c_str());
  insert.item.iImage = alternateIcons ? 2 : 0;
  insert.item.iSelectedImage = alternateIcons ? 3 : 1;
  insert.item.lParam = static_cast<LPARAM>(itemData);
  return CTreeCtrl::InsertItem(&insert);
}

HTREEITEM CConfigListBox::AddItem(UINT stringId, bool alternateIcons) {
  return InsertItem(LoadResourceStringOrEmpty(stringId), stringId, alternateIcons);
}

HTREEITEM CConfigListBox::AddOptionItem(UINT stringId, int option) { return AddOptionItem(stringId, stringId, option); }

HTREEITEM CConfigListBox::AddOptionItem(UINT stringId, DWORD_PTR itemData, int option) {
  const CConfigListOptions options = CurrentOptions();
  // An empty callback counts as "no": without m_isEnabled nothing is added, without m_isSelected
  // the entry gets the normal icons.
  if (!options.m_isEnabled || !options.m_isEnabled(option)) return nullptr;
  const bool selected = options.m_isSelected && options.m_isSelected(option);
  return InsertItem(LoadResourceStringOrEmpty(stringId), itemData, selected);
}
