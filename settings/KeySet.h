#pragma once
// Key sets: a group of store keys under one dotted path (a bucket, a sensor calibration ...),
// and the same operations on any prefix.

#include <string>
#include <utility>
#include <vector>

#include "settings/KeyID.h"

namespace store {

class CKeySet {
 public:
  CKeySet(CAppSettings& store, std::string basePath, std::string subName = std::string())
      : m_pStore(&store), m_basePath(std::move(basePath)), m_subName(std::move(subName)) {}

  // The base path, or base path "." sub-name.
  std::string GetPath() const;
  // Every key below the path (any depth), sorted by name.
  void GetKeys(std::vector<CKeyIDBase>* keys) const;
  // Writes each key's default into the change set (when given), then retires it: its name gets
  // the prefix "Deleted.". A later Initialise of the old name makes a fresh entry.
  void DeleteAll(CChangeSet* changeSet) const;
  // Copies the source set's values as of one revision into the keys of this set, pairing keys
  // by their names below the set's path. Keys without a partner of the same type keep their
  // values. One revision when no change set is given.
  void CopyValuesFrom(const CKeySet& source, CChangeSet* changeSet, LONG revision) const;

  CAppSettings& GetStore() const { return *m_pStore; }

 private:
  CAppSettings* m_pStore;
  std::string m_basePath;
  std::string m_subName;
};

// DeleteAll for every key below the prefix, in entry order.
void DeleteKeys(CAppSettings& store, const std::string& prefix, CChangeSet* changeSet);
// The names of the components directly below the prefix, each once, in order of first
// appearance.
std::vector<std::string> ListChildKeyNames(CAppSettings& store, const std::string& prefix);
// Parent path (before the last ".") and last component.
std::pair<std::string, std::string> SplitKeyName(const std::string& name);

bool CompareKeyNames(const CKeyIDBase& a, const CKeyIDBase& b);

}  // namespace store
