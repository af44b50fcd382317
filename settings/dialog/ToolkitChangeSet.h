#pragma once
// The settings store behind the toolkit's change sets: the dialogs of the shared toolkit write
// their setting objects into a UI::CSettingsChangeSet, and with these registered that set holds
// one of the store's change sets, which commits as one revision when the dialog's set ends.

#include <string>

#include "SharedLib/ui/entries/SettingsChangeSet.h"
#include "settings/AppSettings.h"

namespace store {

class CToolkitChangeSet : public UI::CSettingsChangeSet {
 public:
  // store: where SetToDefault looks keys up by name.
  explicit CToolkitChangeSet(CAppSettings& store) : m_store(store) {}
  bool SetToDefault(const std::string& keyName) override;
  CChangeSet& GetChangeSet() { return m_changeSet; }

 private:
  CAppSettings& m_store;
  CChangeSet m_changeSet;
};

// The store's change set inside a toolkit change set; null when the set is not the store's
// (no store was registered when the dialog made it).
CChangeSet* GetStoreChangeSet(UI::CSettingsChangeSet& changeSet);

// Makes the toolkit's change sets the program's store's; returns the factory it replaced. At
// start-up, where the program makes its store.
UI::SettingsChangeSetFactory RegisterToolkitChangeSets();
// The same over another store (tests).
UI::SettingsChangeSetFactory RegisterToolkitChangeSets(CAppSettings& store);

}  // namespace store
