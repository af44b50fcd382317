#pragma once
// Shared operations of the set-up menu that other subsystems call too: the operator options
// change publisher, the setting objects through which a dialog reads, checks and writes one typed
// settings key, the two tests of which unit entries the operator may change, and the distance of
// two points that honours the "no value" marker.

#include <climits>
#include <type_traits>
#include <utility>

#include "SharedLib/ui/entries/SettingsChangeSet.h"
#include "settings/KeyID.h"
#include "settings/dialog/ToolkitChangeSet.h"

// Publishes CSimpleMessage<EOptionsChange> (event, value) asynchronously from the pool.
void PublishOptionsChange(int event, unsigned int value);

// 1e308 when any coordinate is "no value" (1e308), else the Euclidean distance.
double Distance3D(double x1, double y1, double z1, double x2, double y2, double z2);

// The Units dialog's "Grade" entry: option 74 enabled and a 3D mast, the mainfall or blade pitch
// sensor in use, or an excavator grade display (a backhoe loader, or an excavator with mast sensor
// type 0 and ExcavatorBodySensor 0, 2 or 3).
bool IsGradeUnitsItemShown();
// The number of entries the Units dialog shows; the menu offers "Units" only when above 0.
int CountUnitsDialogItems();

namespace UI {

// One typed settings key (int or double) as a dialog's setting; the key is not owned and must
// outlive the object.
template <class T>
class CSettingObject : public CSettingObjectBase<T> {
 public:
  using typename CSettingObjectBase<T>::CLimits;
  explicit CSettingObject(const store::CKeyID<T>& key) : m_key(key) {}

  // Writes the value into the store's change set; false when the set is not the store's.
  bool SetValue(T value, store::CChangeSet* changeSet) const {
    if (!changeSet) return false;
    m_key.SetValue(value, changeSet);
    return true;
  }
  T GetValue() const { return m_key.GetValue(); }
  // {minimum, maximum} of the key; for int a bound of 1e308 (none) becomes the type's limit.
  CLimits GetLimits() override {
    const store::CKeyAttributes attributes = m_key.GetAttributes();
    if constexpr (std::is_same_v<T, int>) {
      return {Bound(attributes.min, INT_MIN), Bound(attributes.max, INT_MAX)};
    } else {
      return {static_cast<T>(attributes.min), static_cast<T>(attributes.max)};
    }
  }
  bool IsValueInRange(T value) const { return m_key.IsValueInRange(value); }

  // The toolkit's view of the same operations.
  void Set(T value, CSettingsChangeSet& changeSet) override { SetValue(value, store::GetStoreChangeSet(changeSet)); }
  T Get() override { return GetValue(); }

 private:
  static int Bound(double value, int none) {
    if (value >= 1e308 || value <= -1e308) return none;
    return static_cast<int>(value);
  }
  const store::CKeyID<T>& m_key;
};

}  // namespace UI
