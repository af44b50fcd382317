#pragma once
// A registry key whose values are not declared: the AppSettings keys below Machine, Common and
// Operation, holding one text value per store key (named by its dotted name, data its key
// text). Texts of more than 999 characters are split into values of 1000 characters (2002
// bytes with the zero), the continuation values named with one more "+" each.

#include <string>
#include <vector>

#include "settings/AppSettings.h"
#include "settings/RegKey.h"

struct TraceText;

class CArbitraryEntriesRegKey : public CKelvorRegKey {
 public:
  using CKelvorRegKey::CKelvorRegKey;

  // Its values belong to the store, never to the tree validation.
  bool Validate() override { return true; }

  // Writes the keys matching the pattern that changed after the last written revision, deletes
  // the values of keys that are gone, and records the revision.
  void Sync(store::CAppSettings& store, LONG revision, const std::string& pattern);
  // Sets every store key from its value, inside the change set.
  void Load(store::CAppSettings& store, store::CChangeSet* changeSet);
  void DumpToTrace(TraceText& text);
  void WriteStoreKeyValue(HKEY key, const store::CKeyIDBase& storeKey, LONG revision);
  void DeleteValueChain(HKEY key, const std::string& name);

  LONG GetLastWrittenRevision() const { return m_lLastWritten; }

 private:
  LONG m_lLastWritten = 0;
  std::vector<std::string> m_knownNames;  // as the registry holds them (UTF-8 names)
};
