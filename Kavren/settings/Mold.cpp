/*
 * Declares the keys of mould records and keeps one shared working copy equal to the selected
 * mould. DeclareMoldKeys must run first: it gives the working copy its "Temp." path and fills it.
 * After that, OnMoldSelectionCommit adds the copy or the reset to the change set that carries a
 * new name. Until it is declared, the working copy's path is that of the stored moulds, and a
 * reset would reach those.
 */
#include "Kavren/settings/Mold.h"

#include "Kavren/settings/KeyAttributes.h"

namespace kavren {

const char kMoldsPath[] = "Machine.CurbMachine.Molds";

CMold::CMold(std::string name, std::string basePath) : m_strBasePath(std::move(basePath)), m_strName(std::move(name)) {}

// Mould "A" gives "Machine.CurbMachine.Molds.A"; the nameless working copy has its keys directly
// below its base path.
std::string CMold::GetKeyPath() const { return m_strName.empty() ? m_strBasePath : m_strBasePath + "." + m_strName; }

void CMold::Initialise(store::CAppSettings& store) {
  const std::string path = GetKeyPath() + ".";
  // Points default to no value, so resetting a record clears them.
  const store::CKeyAttributes none = CoordKeyAttributes(kNoValue, kNoValue, kNoValue);
  Point1.Initialise(store, path + "Point1", none);
  Point2.Initialise(store, path + "Point2", none);
  Point3.Initialise(store, path + "Point3", none);
  MoldExit.Initialise(store, path + "MoldExit", none);
  BackPoint.Initialise(store, path + "BackPoint", none);
  IsWetDryMold.Initialise(store, path + "IsWetDryMold", NumberKey(0));
}

CMold& GetMoldWorkingCopy() {
  static CMold workingCopy{std::string()};
  return workingCopy;
}

CMold& GetCurrentMold() {
  static CMold current{std::string()};
  return current;
}

bool HasKeysBelow(store::CAppSettings& store, const std::string& prefix) {
  return !store.FindKeys(prefix + ".*").empty();
}

void RemoveKeysBelow(store::CAppSettings& store, const std::string& prefix) {
  store::DeleteKeys(store, prefix, nullptr);
}

void ResetKeysBelow(store::CAppSettings& store, const std::string& prefix, store::CChangeSet* changeSet) {
  for (const store::CKeyIDBase& key : store.FindKeys(prefix + ".*")) key.SetToDefault(changeSet);
}

void DeclareMoldKeys(store::CAppSettings& store, const store::CKeyID<std::string>& currentMoldName) {
  const std::string name = currentMoldName.GetValue();
  CMold record(name);
  CMold& workingCopy = GetMoldWorkingCopy();
  workingCopy = CMold(std::string(), std::string("Temp.") + record.GetBasePath());
  workingCopy.Initialise(store);
  if (!name.empty()) {
    // Declared before the copy, so that a key the store lacks exists with its default and is
    // copied too.
    record.Initialise(store);
    workingCopy.KeySet(store).CopyValuesFrom(record.KeySet(store), nullptr, store::LATEST_REVISION);
  }
  GetCurrentMold() = record;
}

void OnMoldSelectionCommit(store::CChangeSet& changeSet, const store::CKeyID<std::string>& current) {
  store::CAppSettings* store = changeSet.GetStore();
  if (!store || current.GetStore() != store) return;
  const LONG revision = changeSet.GetTemporaryRevision();
  // Points written to the installed mould without writing the name stop here and do not reach the
  // working copy.
  if (!current.ChangedInRevision(revision)) return;
  const std::string name = current.GetValue(revision);
  const CMold& workingCopy = GetMoldWorkingCopy();
  if (name.empty()) {
    // Into the same change set as the empty name: no reader sees a half-reset mould.
    ResetKeysBelow(*store, workingCopy.GetKeyPath(), &changeSet);
    return;
  }
  CMold record(name);
  // For a name not stored yet this makes the keys with their defaults, and the copy below then
  // clears the working copy.
  record.Initialise(*store);
  // Read as of the change set, so that points written together with the selection come along:
  // the working copy then never holds other values than the record of the mould it names.
  workingCopy.KeySet(*store).CopyValuesFrom(record.KeySet(*store), &changeSet, revision);
}

std::vector<std::string> ListMoldNames(store::CAppSettings& store) {
  return store::ListChildKeyNames(store, kMoldsPath);
}

}  // namespace kavren
