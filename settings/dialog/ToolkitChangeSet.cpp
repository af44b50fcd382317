/*
 * Puts one of the store's change sets behind the toolkit's change-set interface: the registered
 * factory makes one for each request, and a checked downcast gets back to it.
 */
#include "settings/dialog/ToolkitChangeSet.h"

#include <memory>

#include "settings/KeyID.h"

namespace store {

bool CToolkitChangeSet::SetToDefault(const std::string& keyName) {
  const LONG index = m_store.FindEntry(keyName.c_str(), 0);
  if (index < 0) return false;
  CKeyIDBase(index, &m_store).SetToDefault(&m_changeSet);
  return true;
}

CChangeSet* GetStoreChangeSet(UI::CSettingsChangeSet& changeSet) {
  auto* ours = dynamic_cast<CToolkitChangeSet*>(&changeSet);
  return ours ? &ours->GetChangeSet() : nullptr;
}

UI::SettingsChangeSetFactory RegisterToolkitChangeSets() { return RegisterToolkitChangeSets(GetAppSettings()); }

UI::SettingsChangeSetFactory RegisterToolkitChangeSets(CAppSettings& store) {
  // The factory keeps a reference, so the store must outlive the registration.
  return UI::SetSettingsChangeSetFactory([&store] { return std::make_unique<CToolkitChangeSet>(store); });
}

}  // namespace store
