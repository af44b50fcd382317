#pragma once
// Mould records: each mould the operator keeps is a named group of keys under
// "Machine.CurbMachine.Molds.<name>", and the installed one (named by
// Machine.CurbMachine.CurrentMoldName) is copied into a working copy under
// "Temp.Machine.CurbMachine.Molds", which positioning and the control interface read. The
// working copy changes in the same revision as the name, so a reader never sees the new name with
// the old mould's values or the other way round.

#include <string>

#include "settings/KeySet.h"

namespace kavren {

extern const char kMoldsPath[];  // "Machine.CurbMachine.Molds"

class CMold {
 public:
  explicit CMold(std::string name, std::string basePath = kMoldsPath);
  virtual ~CMold() = default;

  // Declares the record's six keys (a key that exists keeps its value) and binds the handles.
  virtual void Initialise(store::CAppSettings& store);

  // The base path when the name is empty, else base path "." name.
  std::string GetKeyPath() const;
  const std::string& GetName() const { return m_strName; }
  const std::string& GetBasePath() const { return m_strBasePath; }
  void SetBasePath(std::string path) { m_strBasePath = std::move(path); }
  // The record's keys as a key set, for the set operations (copy, reset, remove).
  store::CKeySet KeySet(store::CAppSettings& store) const { return store::CKeySet(store, GetKeyPath()); }
  bool IsBound() const { return Point1.IsBound(); }

  store::CKeyID<C3DCoord> Point1;
  store::CKeyID<C3DCoord> Point2;
  store::CKeyID<C3DCoord> Point3;
  store::CKeyID<C3DCoord> MoldExit;
  store::CKeyID<C3DCoord> BackPoint;
  store::CKeyIDint<bool> IsWetDryMold;

 private:
  std::string m_strBasePath;
  std::string m_strName;
};

// The program-wide working copy.
CMold& GetMoldWorkingCopy();
// The record of the installed mould as the last declaration found it (unbound when none was).
CMold& GetCurrentMold();

// True when the store holds keys below the prefix (a name of prefix "." ...).
bool HasKeysBelow(store::CAppSettings& store, const std::string& prefix);
// Retires every key below the prefix, so that no lookup, pattern or save finds it again.
void RemoveKeysBelow(store::CAppSettings& store, const std::string& prefix);
// Every key below the prefix to its default, in the change set (each at once without one).
void ResetKeysBelow(store::CAppSettings& store, const std::string& prefix, store::CChangeSet* changeSet);

// Declares the mould work of currentMoldName (the CurrentMoldName key): the working copy under
// "Temp.", and the named mould's keys copied into it when a mould is installed. Runs inside the
// kerb-and-gutter declarations.
void DeclareMoldKeys(store::CAppSettings& store, const store::CKeyID<std::string>& currentMoldName);

// The store's pre-commit work that keeps the working copy in step with currentMoldName: a new name
// brings that mould's values as the change set leaves them (points written with the selection
// included), an empty name the defaults, both into the change set being
// committed.
void OnMoldSelectionCommit(store::CChangeSet& changeSet, const store::CKeyID<std::string>& currentMoldName);

// The names of the stored moulds, in store order (the working copy is not among them).
std::vector<std::string> ListMoldNames(store::CAppSettings& store);

}  // namespace kavren
