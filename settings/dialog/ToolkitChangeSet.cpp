#include "settings/dialog/ToolkitChangeSet.h"

#include <memory>

namespace store {

CChangeSet* GetStoreChangeSet(UI::CSettingsChangeSet& changeSet) {
  auto* ours = dynamic_cast<CToolkitChangeSet*>(&changeSet);
  return ours ? &ours->GetChangeSet() : nullptr;
}

UI::SettingsChangeSetFactory RegisterToolkitChangeSets() {
  return UI::SetSettingsChangeSetFactory([] { return std::make_unique<CToolkitChangeSet>(); });
}

}  // namespace store
