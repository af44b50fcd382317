#include "settings/KeyID.h"

#include "SharedLib/trace/Trace.h"

namespace store {

namespace {

TraceHandle DefaultTrace(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

bool IsSonicTypeKey(const std::string& name) {
  return name == "Machine.VGSettings.General.LastSeenSonicTypeRight" ||
         name == "Machine.VGSettings.General.LastSeenSonicTypeLeft";
}

// A value outside a key's limits. A key with a limit accepts only numbers: NaN compares false
// with every bound and would otherwise pass.
bool OutsideLimits(double v, const CKeyAttributes& a) {
  if (v != v) return a.min != kNoValue || a.max != kNoValue;
  return (a.min != kNoValue && v < a.min) || (a.max != kNoValue && v > a.max);
}

}  // namespace

// ---- CKeyIDBase ----

DWORD CKeyIDBase::GetType() const { return IsBound() ? m_pStore->Entry(m_lIndex)->type : 0; }

std::string CKeyIDBase::GetName() const {
  return IsBound() ? std::string(m_pStore->Entry(m_lIndex)->name.load(std::memory_order_acquire)) : std::string();
}

void CKeyIDBase::SetName(const std::string& name) const {
  if (IsBound()) m_pStore->ReplaceName(m_lIndex, name);
}

CKeyAttributes CKeyIDBase::GetAttributes() const {
  return IsBound() ? *m_pStore->Entry(m_lIndex)->attributes.load(std::memory_order_acquire) : CKeyAttributes{};
}

bool CKeyIDBase::ChangedInRevision(LONG revision) const {
  return IsBound() && m_pStore->ChangedInRevision(m_lIndex, revision);
}

LONG CKeyIDBase::GetValueRevision(LONG revision) const {
  return IsBound() ? m_pStore->ValueRevision(m_lIndex, revision) : 0;
}

void CKeyIDBase::SetToDefault(CChangeSet* changeSet) const {
  switch (CKeyIDBase::GetType()) {
    case kTypeInt: {
      CKeyID<int> key(*this);
      key.SetValue(key.GetDefault(), changeSet);
      break;
    }
    case kTypeDouble: {
      CKeyID<double> key(*this);
      key.SetValue(key.GetDefault(), changeSet);
      break;
    }
    case kTypeString: {
      CKeyID<std::string> key(*this);
      key.SetValue(key.GetDefault(), changeSet);
      break;
    }
    case kTypeCoord: {
      CKeyID<C3DCoord> key(*this);
      key.SetValue(key.GetDefault(), changeSet);
      break;
    }
    default:
      break;
  }
}

// ---- CKeyID<T> ----

template <class T>
T CKeyID<T>::DefaultOf(const CKeyAttributes& a) {
  if constexpr (std::is_same_v<T, int>) return TruncateDefault(a.defaultnum);
  if constexpr (std::is_same_v<T, double>) return a.defaultnum;
  if constexpr (std::is_same_v<T, std::string>) return a.defaultstr;
  if constexpr (std::is_same_v<T, C3DCoord>) return ParseCoordText(a.defaultstr);
}

template <class T>
T CKeyID<T>::GetDefault() const {
  return IsBound() ? DefaultOf(*m_pStore->Entry(m_lIndex)->attributes.load(std::memory_order_acquire)) : T{};
}

template <class T>
T CKeyID<T>::GetValue(LONG revision) const {
  if (!IsBound()) return T{};
  KeyValue value = m_pStore->ReadValue(m_lIndex, revision);
  if (T* typed = std::get_if<T>(&value)) return std::move(*typed);
  return T{};  // an entry made with another value type under the same name
}

template <class T>
bool CKeyID<T>::IsValueInRange(T value) const {
  if constexpr (std::is_same_v<T, int> || std::is_same_v<T, double>) {
    if (!IsBound()) return false;
    std::lock_guard<std::recursive_mutex> lock(m_pStore->EntryLock());
    const CKeyAttributes& a = *m_pStore->Entry(m_lIndex)->attributes.load(std::memory_order_acquire);
    if constexpr (std::is_same_v<T, double>)
      if (value == kNoValue) return a.nullable;
    return !OutsideLimits(value, a);
  } else {
    (void)value;
    return true;
  }
}

template <class T>
bool CKeyID<T>::ApplyDefaultIfOutOfRange(T* value) const {
  const CKeyAttributes& a = *m_pStore->Entry(m_lIndex)->attributes.load(std::memory_order_acquire);
  bool out;
  if constexpr (std::is_same_v<T, int> || std::is_same_v<T, double>) {
    const bool isNull = std::is_same_v<T, int> ? *value == kNullInt : *value == kNoValue;
    if (isNull) {
      out = !a.nullable;
    } else {
      out = OutsideLimits(*value, a);
    }
  } else if constexpr (std::is_same_v<T, C3DCoord>) {
    // The null coordinate is accepted only by nullable keys, like the nulls of the number keys.
    out = !a.nullable && value->x == kNoValue && value->y == kNoValue && value->z == kNoValue;
  } else {
    out = false;
  }
  if (!out) return false;
  *value = DefaultOf(a);
  WriteTraceIfEnabled(DefaultTrace(eTraceInfo), "AppSettings - Setting to default value for key %s",
                      m_pStore->Entry(m_lIndex)->name.load(std::memory_order_acquire));
  return true;
}

template <class T>
void CKeyID<T>::SetValue(const T& value, CChangeSet* changeSet) const {
  if (!IsBound()) return;
  CChangeSet local;
  CChangeSet& target = changeSet ? *changeSet : local;
  T v = value;
  ApplyDefaultIfOutOfRange(&v);
  m_pStore->PushPending(m_lIndex, target, KeyValue(std::in_place_type<T>, std::move(v)));
  if (!changeSet) local.Commit();
}

template <class T>
void CKeyID<T>::UpdateAttributes(const CKeyAttributes& attributes) const {
  const CKeyAttributes& current = *m_pStore->Entry(m_lIndex)->attributes.load(std::memory_order_acquire);
  if (current == attributes) return;
  const T oldDefault = DefaultOf(current);
  m_pStore->ReplaceAttributes(m_lIndex, attributes);
  const T newDefault = DefaultOf(attributes);
  if (GetValue(LATEST_REVISION) == oldDefault && !(newDefault == oldDefault)) SetValue(newDefault, nullptr);
}

template <class T>
void CKeyID<T>::Initialise(CAppSettings& store, const std::string& name, const CKeyAttributes& attributes) {
  m_pStore = &store;
  std::lock_guard<std::recursive_mutex> lock(store.EntryLock());
  const LONG found = store.FindEntry(name.c_str(), 0);
  if (found >= 0) {
    m_lIndex = found;
    UpdateAttributes(attributes);
    if constexpr (std::is_same_v<T, int> || std::is_same_v<T, double>) {
      T check = GetDefault();
      if (ApplyDefaultIfOutOfRange(&check))
        WriteTraceIfEnabled(DefaultTrace(eTraceFatal), "AppSettings - Default value is out of range for key %s",
                            name.c_str());
      // A value the new limits refuse (one carried over from an older release, say) falls back
      // to the default now, not only when the settings are next loaded: readers of this run
      // must never see a value outside the key's range.
      const T current = GetValue(LATEST_REVISION);
      if (!IsValueInRange(current)) SetValue(current, nullptr);
    }
    return;
  }
  T first = DefaultOf(attributes);
  if constexpr (std::is_same_v<T, int> || std::is_same_v<T, double>) {
    // The range test needs the entry's attributes and name: run it on a provisional handle of
    // the index the entry is about to get.
    const bool nullable = attributes.nullable;
    const double v = first;
    const bool isNull = std::is_same_v<T, int> ? first == kNullInt : first == kNoValue;
    const bool out = isNull ? !nullable : OutsideLimits(v, attributes);
    if (out) {
      WriteTraceIfEnabled(DefaultTrace(eTraceInfo), "AppSettings - Setting to default value for key %s",
                          name.c_str());
      if (!IsSonicTypeKey(name))
        WriteTraceIfEnabled(DefaultTrace(eTraceFatal), "AppSettings - Default value is out of range for key %s",
                            name.c_str());
    }
  }
  m_lIndex = store.AppendEntry(KeyTypeCode<T>(), name.c_str(), attributes, KeyValue(std::in_place_type<T>, first));
  if (m_lIndex < 0)
    WriteTraceIfEnabled(DefaultTrace(eTraceFatal), "AppSettings - Key store is full, key %s not created",
                        name.c_str());
}

template <class T>
bool CKeyID<T>::Find(CAppSettings& store, const std::string& name) {
  m_pStore = &store;
  const LONG found = store.FindEntry(name.c_str(), KeyTypeCode<T>());
  if (found < 0) return false;
  m_lIndex = found;
  return true;
}

template class CKeyID<int>;
template class CKeyID<double>;
template class CKeyID<std::string>;
template class CKeyID<C3DCoord>;

}  // namespace store
