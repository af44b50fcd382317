#pragma once
// The toolkit's view of a set of setting writes. The settings store lives above the toolkit, so
// the dialogs here write through setting objects into a change set that the program's store
// makes: the program registers the factory at start-up, and what the objects wrote becomes one
// store revision when the change set ends. Without a registered factory a change set holds
// nothing and its end logs that the dialog's changes were not written.

#include <functional>
#include <memory>
#include <string>

namespace UI {

class CSettingsChangeSet {
 public:
  virtual ~CSettingsChangeSet() = default;
  // Writes the default of the store key of that name into the set; false when the set has no
  // store or the store no such key.
  virtual bool SetToDefault(const std::string& /*keyName*/) { return false; }
};

using SettingsChangeSetFactory = std::function<std::unique_ptr<CSettingsChangeSet>()>;

// Installs the factory (an empty one restores the default); returns the one it replaces. UI
// thread, at start-up (tests put the previous one back).
SettingsChangeSetFactory SetSettingsChangeSetFactory(SettingsChangeSetFactory factory);
std::unique_ptr<CSettingsChangeSet> CreateSettingsChangeSet();

// The setting a dialog item edits (T = int or double): Set writes the value into the change
// set, Get reads the stored value, GetLimits gives {minimum, maximum}.
template <class T>
class CSettingObjectBase {
 public:
  struct CLimits {
    T m_min;
    T m_max;
  };
  virtual ~CSettingObjectBase() = default;
  virtual void Set(T value, CSettingsChangeSet& changeSet) = 0;
  virtual T Get() = 0;
  virtual CLimits GetLimits() = 0;
};

}  // namespace UI
