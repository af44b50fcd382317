#include "settings/KeySet.h"

#include <algorithm>
#include <map>
#include <set>

namespace store {

bool CompareKeyNames(const CKeyIDBase& a, const CKeyIDBase& b) { return a.GetName() < b.GetName(); }

std::string CKeySet::GetPath() const { return m_subName.empty() ? m_basePath : m_basePath + "." + m_subName; }

void CKeySet::GetKeys(std::vector<CKeyIDBase>* keys) const {
  *keys = m_pStore->FindKeys(GetPath() + ".*");
  std::sort(keys->begin(), keys->end(), CompareKeyNames);
}

namespace {
void Retire(const CKeyIDBase& key, CChangeSet* changeSet) {
  if (changeSet) key.SetToDefault(changeSet);
  key.SetName("Deleted." + key.GetName());
}
}  // namespace

void CKeySet::DeleteAll(CChangeSet* changeSet) const {
  std::vector<CKeyIDBase> keys;
  GetKeys(&keys);
  for (const CKeyIDBase& key : keys) Retire(key, changeSet);
}

namespace {
template <class T>
void CopyOne(const CKeyIDBase& from, const CKeyIDBase& to, LONG revision, CChangeSet* changeSet) {
  CKeyID<T>(to).SetValue(CKeyID<T>(from).GetValue(revision), changeSet);
}
}  // namespace

void CKeySet::CopyValuesFrom(const CKeySet& source, CChangeSet* changeSet, LONG revision) const {
  if (revision == LATEST_REVISION) revision = source.m_pStore->GetRevision();
  std::vector<CKeyIDBase> destination, sourceKeys;
  GetKeys(&destination);
  source.GetKeys(&sourceKeys);

  const std::string sourcePrefix = source.GetPath() + ".";
  std::map<std::string, CKeyIDBase> byName;
  for (const CKeyIDBase& key : sourceKeys) {
    const std::string name = key.GetName();
    if (name.compare(0, sourcePrefix.size(), sourcePrefix) == 0) byName.emplace(name.substr(sourcePrefix.size()), key);
  }

  CChangeSet local;
  CChangeSet* target = changeSet ? changeSet : &local;
  const std::string prefix = GetPath() + ".";
  for (const CKeyIDBase& key : destination) {
    const std::string name = key.GetName();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    auto partner = byName.find(name.substr(prefix.size()));
    if (partner == byName.end()) continue;
    const DWORD type = key.CKeyIDBase::GetType();
    if (partner->second.CKeyIDBase::GetType() != type) continue;
    switch (type) {
      case kTypeInt:
        CopyOne<int>(partner->second, key, revision, target);
        break;
      case kTypeDouble:
        CopyOne<double>(partner->second, key, revision, target);
        break;
      case kTypeString:
        CopyOne<std::string>(partner->second, key, revision, target);
        break;
      case kTypeCoord:
        CopyOne<C3DCoord>(partner->second, key, revision, target);
        break;
      default:
        break;
    }
  }
  local.Commit();
}

void DeleteKeys(CAppSettings& store, const std::string& prefix, CChangeSet* changeSet) {
  for (const CKeyIDBase& key : store.FindKeys(prefix + ".*")) Retire(key, changeSet);
}

std::pair<std::string, std::string> SplitKeyName(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {std::string(), name};
  if (dot == 0) return {".", name.substr(1)};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

std::vector<std::string> ListChildKeyNames(CAppSettings& store, const std::string& prefix) {
  // Each child once, in the order of its first key: a child whose keys are not contiguous (a key
  // added to an existing bucket by a later version) must not show up twice in a list of names.
  std::vector<std::string> result;
  std::set<std::string> seen;
  const std::string start = prefix + ".";
  for (const CKeyIDBase& key : store.FindKeys(prefix + ".*")) {
    const std::string name = key.GetName();
    const size_t end = name.find('.', start.size());
    const std::string child = name.substr(start.size(), end == std::string::npos ? std::string::npos : end - start.size());
    if (seen.insert(child).second) result.push_back(child);
  }
  return result;
}

}  // namespace store
