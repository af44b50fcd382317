#pragma once
// Key handles: a handle names one entry of the key store by its index and reads and writes it
// with the value type of its class. Handles are small values, bound by Initialise (which creates
// the key the first time its name is seen) or Find, and own nothing.

#include <string>
#include <type_traits>

#include "settings/AppSettings.h"
#include "settings/KeyIDBase.h"

namespace store {

template <class T>
constexpr DWORD KeyTypeCode() {
  if constexpr (std::is_same_v<T, int>) return kTypeInt;
  if constexpr (std::is_same_v<T, double>) return kTypeDouble;
  if constexpr (std::is_same_v<T, std::string>) return kTypeString;
  if constexpr (std::is_same_v<T, C3DCoord>) return kTypeCoord;
  return 0;
}

template <class T>
class CKeyID : public CKeyIDBase {
  static_assert(KeyTypeCode<T>() != 0, "key values are int, double, std::string or C3DCoord");

 public:
  CKeyID() = default;
  explicit CKeyID(const CKeyIDBase& base) : CKeyIDBase(base) {}
  CKeyID(LONG index, CAppSettings* store) : CKeyIDBase(index, store) {}

  DWORD GetType() const override { return KeyTypeCode<T>(); }

  void Initialise(CAppSettings& store, const std::string& name, const CKeyAttributes& attributes);
  bool Find(CAppSettings& store, const std::string& name);

  // An unbound handle reads T{}.
  T GetValue(LONG revision = LATEST_REVISION) const;
  T GetDefault() const;
  bool IsDefault() const { return IsBound() && GetValue(LATEST_REVISION) == GetDefault(); }
  bool IsValueInRange(T value) const;
  void SetValue(const T& value, CChangeSet* changeSet) const;

 private:
  static T DefaultOf(const CKeyAttributes& attributes);
  // Replaces a value outside the limits (or a null of a key that is not nullable) by the
  // default, logging it; true when it did.
  bool ApplyDefaultIfOutOfRange(T* value) const;
  void UpdateAttributes(const CKeyAttributes& attributes) const;
};

// Integer-like settings (bool, unsigned char, enumerations ...) stored as 32-bit integers.
template <class T>
class CKeyIDint : public CKeyID<int> {
 public:
  CKeyIDint() = default;
  explicit CKeyIDint(const CKeyIDBase& base) : CKeyID<int>(base) {}

  T Get(LONG revision = LATEST_REVISION) const { return static_cast<T>(GetValue(revision)); }
  void Set(T value, CChangeSet* changeSet) const { SetValue(static_cast<int>(value), changeSet); }
};

extern template class CKeyID<int>;
extern template class CKeyID<double>;
extern template class CKeyID<std::string>;
extern template class CKeyID<C3DCoord>;

}  // namespace store
