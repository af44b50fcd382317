#include "SharedLib/ui/entries/SettingsChangeSet.h"

#include <mutex>
#include <utility>

#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"

namespace UI {

namespace {

// What a dialog writes with no store to take it: nothing is kept, and the loss is logged once
// the dialog has finished writing.
class CUnownedChangeSet : public CSettingsChangeSet {
 public:
  ~CUnownedChangeSet() override {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning,
                       "No settings store is registered: the dialog's changes are not written");
  }
};

std::mutex& FactoryLock() {
  static std::mutex lock;
  return lock;
}

SettingsChangeSetFactory& Factory() {
  static SettingsChangeSetFactory factory;
  return factory;
}

}  // namespace

SettingsChangeSetFactory SetSettingsChangeSetFactory(SettingsChangeSetFactory factory) {
  std::lock_guard<std::mutex> hold(FactoryLock());
  return std::exchange(Factory(), std::move(factory));
}

std::unique_ptr<CSettingsChangeSet> CreateSettingsChangeSet() {
  SettingsChangeSetFactory factory;
  {
    std::lock_guard<std::mutex> hold(FactoryLock());
    factory = Factory();
  }
  if (factory)
    if (auto set = factory()) return set;
  return std::make_unique<CUnownedChangeSet>();
}

}  // namespace UI
