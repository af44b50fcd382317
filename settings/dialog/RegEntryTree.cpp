/*
 * Finds a registry entry by name through a recursive search that looks at a key's own entries
 * before it descends into its children.
 */
#include "settings/dialog/RegEntryTree.h"

#include <cctype>

namespace {

bool SameName(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  // The loop ends at the first terminator, so "Rate" and "Rates" differ here.
  return *a == *b;
}

}  // namespace

CRegEntryBase* FindRegEntryInTree(const CKelvorRegKey* key, const char* name) {
  if (!key || !name) return nullptr;
  std::vector<CRegEntryBase*> entries;
  key->AppendEntries(&entries);
  for (CRegEntryBase* entry : entries)
    if (entry->GetName() && SameName(entry->GetName(), name)) return entry;
  for (const CKelvorRegKey* child : key->GetChildren())
    if (CRegEntryBase* entry = FindRegEntryInTree(child, name)) return entry;
  return nullptr;
}
