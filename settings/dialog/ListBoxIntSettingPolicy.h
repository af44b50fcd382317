#pragma once
// The setting policy of the toolkit's list box entry (SharedLib/ui/entries/ListBoxEntry.h) for an
// integer registry entry of type T found by its name anywhere below the registry object's root
// key. An entry that is missing, or holds another type, reads as not found and is not written.

#include "settings/RegEntry.h"
#include "settings/dialog/RegEntryTree.h"

namespace UI {

// TRegistry answers GetRootRegKey(); TEntryID holds the entry's name in m_pszName.
template <class TRegistry, class TEntryID, class T>
struct ListBoxIntSettingPolicy {
  static CRegEntry<T>* Find(const TRegistry* registry, const TEntryID& id) {
    if (!registry || !id.m_pszName) return nullptr;
    return dynamic_cast<CRegEntry<T>*>(FindRegEntryInTree(registry->GetRootRegKey(), id.m_pszName));
  }
  static bool Read(TRegistry* registry, const TEntryID& id, int* value) {
    CRegEntry<T>* entry = Find(registry, id);
    if (!entry) return false;
    *value = static_cast<int>(entry->GetValue());
    return true;
  }
  static void Write(TRegistry* registry, const TEntryID& id, int value) {
    if (CRegEntry<T>* entry = Find(registry, id)) entry->SetValue(static_cast<T>(value), eLogIfChanged);
  }
};

}  // namespace UI
