#pragma once
// Finding a registry entry by its value name anywhere below a key object.

#include "settings/RegKey.h"

// The key's own entry of that name when it has one, otherwise the first found in its child keys,
// in order, depth first; null when there is none. Names compare as the registry compares them,
// ignoring the case of ASCII letters.
CRegEntryBase* FindRegEntryInTree(const CKelvorRegKey* key, const char* name);
