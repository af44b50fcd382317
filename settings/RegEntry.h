#pragma once
// Typed registry entries (included by RegKey.h). Every value is a value of its key: REG_BINARY
// holding the little-endian bytes of its type (a 32-bit long, 8-byte doubles, 24-byte
// coordinates ...), texts REG_SZ with their terminating zero.

#include <cstring>
#include <type_traits>

#include "settings/RegistryValueTypes.h"

// How one value type is stored, compared, ranged and shown.
template <class T>
struct CRegTraits;

template <class T>
struct CRegFixedTraits {
  static constexpr DWORD kSize = sizeof(T);
  static constexpr bool kRanged = true;
  static std::vector<BYTE> Encode(const T& v) {
    std::vector<BYTE> bytes(sizeof(T));
    std::memcpy(bytes.data(), &v, sizeof(T));
    return bytes;
  }
  static bool Decode(const std::vector<BYTE>& bytes, T* v) {
    *v = T{};
    std::memcpy(v, bytes.data(), bytes.size() < sizeof(T) ? bytes.size() : sizeof(T));
    return true;
  }
  static bool Equal(const T& a, const T& b) { return a == b; }
  static T Empty() { return T{}; }
};

std::string FormatRegValue(const char* format, ...);

template <>
struct CRegTraits<bool> : CRegFixedTraits<bool> {
  static constexpr DWORD kCode = 1;
  static constexpr const char* kName = "Boolean";
  static constexpr bool kRanged = false;
  static std::vector<BYTE> Encode(bool v) { return {static_cast<BYTE>(v ? 1 : 0)}; }
  static bool Decode(const std::vector<BYTE>& bytes, bool* v) {
    *v = !bytes.empty() && bytes[0] != 0;
    return true;
  }
  static std::string Format(bool v) { return v ? "true" : "false"; }
};
template <>
struct CRegTraits<BYTE> : CRegFixedTraits<BYTE> {
  static constexpr DWORD kCode = 2;
  static constexpr const char* kName = "Unsigned Byte";
  static std::string Format(BYTE v) { return FormatRegValue("%hu", static_cast<unsigned short>(v)); }
};
template <>
struct CRegTraits<LONG> : CRegFixedTraits<LONG> {
  static constexpr DWORD kCode = 3;
  static constexpr const char* kName = "Signed Integer";
  static std::string Format(LONG v) { return FormatRegValue("%d", v); }
};
template <>
struct CRegTraits<DWORD> : CRegFixedTraits<DWORD> {
  static constexpr DWORD kCode = 4;
  static constexpr const char* kName = "Unsigned Integer";
  static std::string Format(DWORD v) { return FormatRegValue("%u", v); }
};
template <>
struct CRegTraits<WORD> : CRegFixedTraits<WORD> {
  static constexpr DWORD kCode = 5;
  static constexpr const char* kName = "Unsigned Short";
  static std::string Format(WORD v) { return FormatRegValue("%d", static_cast<int>(v)); }
};
template <>
struct CRegTraits<double> : CRegFixedTraits<double> {
  static constexpr DWORD kCode = 6;
  static constexpr const char* kName = "Double";
  static std::string Format(double v) { return FormatRegValue("%.15lg", v); }
  static double Empty() { return 1e308; }
};
template <>
struct CRegTraits<C3DCoord> : CRegFixedTraits<C3DCoord> {
  static constexpr DWORD kCode = 11;
  static constexpr const char* kName = "C3DCoord";
  static constexpr bool kRanged = false;
  static std::string Format(const C3DCoord& v) { return FormatRegValue("%.15lg %.15lg %.15lg", v.x, v.y, v.z); }
};
template <>
struct CRegTraits<ULONGLONG> : CRegFixedTraits<ULONGLONG> {
  static constexpr DWORD kCode = 12;
  static constexpr const char* kName = "Unsigned Int64";
  static std::string Format(ULONGLONG v) { return FormatRegValue("%lld", static_cast<long long>(v)); }
};
template <>
struct CRegTraits<std::string> {
  static constexpr DWORD kCode = 7;
  static constexpr const char* kName = "String";
  static constexpr DWORD kSize = 0;
  static constexpr bool kRanged = false;
  static bool Equal(const std::string& a, const std::string& b) { return a == b; }
  static std::string Empty() { return std::string(); }
  static std::string Format(const std::string& v) { return v; }
};
template <>
struct CRegTraits<std::deque<C3DCoord>> {
  static constexpr DWORD kCode = 10;
  static constexpr const char* kName = "C3DCoord Deque";
  static constexpr DWORD kSize = 0;
  static constexpr bool kRanged = false;
  // Written from the last point to the first; read by inserting each at the front.
  static std::vector<BYTE> Encode(const std::deque<C3DCoord>& v) {
    std::vector<BYTE> bytes(v.size() * sizeof(C3DCoord));
    size_t at = 0;
    for (auto it = v.rbegin(); it != v.rend(); ++it, at += sizeof(C3DCoord))
      std::memcpy(bytes.data() + at, &*it, sizeof(C3DCoord));
    return bytes;
  }
  static bool Decode(const std::vector<BYTE>& bytes, std::deque<C3DCoord>* v) {
    v->clear();
    for (size_t at = 0; at + sizeof(C3DCoord) <= bytes.size(); at += sizeof(C3DCoord)) {
      C3DCoord point;
      std::memcpy(&point, bytes.data() + at, sizeof point);
      v->push_front(point);
    }
    return true;
  }
  static bool Equal(const std::deque<C3DCoord>& a, const std::deque<C3DCoord>& b) { return a == b; }
  static std::deque<C3DCoord> Empty() { return {}; }
  static std::string Format(const std::deque<C3DCoord>&) { return std::string(); }
};
template <>
struct CRegTraits<CRegistryBlob> {
  static constexpr DWORD kCode = 15;
  static constexpr const char* kName = "Registry Blob";
  static constexpr DWORD kSize = 0;
  static constexpr bool kRanged = false;
  static std::vector<BYTE> Encode(const CRegistryBlob& v) {
    return std::vector<BYTE>(v.GetData(), v.GetData() + v.GetSize());
  }
  static bool Decode(const std::vector<BYTE>& bytes, CRegistryBlob* v) {
    v->SetData(static_cast<LONG>(bytes.size()), bytes.data());
    return true;
  }
  static bool Equal(const CRegistryBlob& a, const CRegistryBlob& b) { return a == b; }
  static CRegistryBlob Empty() { return {}; }
  static std::string Format(const CRegistryBlob&) { return std::string(); }
};
template <>
struct CRegTraits<CRegistryTimestampedBlob> {
  static constexpr DWORD kCode = 16;
  static constexpr const char* kName = "Registry Timestamped Blob";
  static constexpr DWORD kSize = 0;
  static constexpr bool kRanged = false;
  static std::vector<BYTE> Encode(const CRegistryTimestampedBlob& v) {
    CRegistryBlob plain;
    v.ToPlain(&plain);
    return CRegTraits<CRegistryBlob>::Encode(plain);
  }
  static bool Decode(const std::vector<BYTE>& bytes, CRegistryTimestampedBlob* v) {
    CRegistryBlob plain;
    plain.SetData(static_cast<LONG>(bytes.size()), bytes.data());
    plain.ToTimestamped(v);
    return true;
  }
  static bool Equal(const CRegistryTimestampedBlob& a, const CRegistryTimestampedBlob& b) { return a == b; }
  static CRegistryTimestampedBlob Empty() { return {}; }
  // "year/month/day hh:mm" in local time; empty when the blob has no bytes.
  static std::string Format(const CRegistryTimestampedBlob& v);
};

template <>
struct CRegTraits<CYawExtent> {
  static constexpr DWORD kCode = 9;
  static constexpr const char* kName = "Yaw Extent";
  static constexpr DWORD kSize = 72;
  static constexpr bool kRanged = false;
  static std::vector<BYTE> Encode(const CYawExtent& v) { return v.ToBytes(); }
  static bool Decode(const std::vector<BYTE>& bytes, CYawExtent* v) {
    *v = CYawExtent::FromBytes(bytes);
    return true;
  }
  static bool Equal(const CYawExtent& a, const CYawExtent& b) { return a == b; }
  static CYawExtent Empty() { return {}; }
  static std::string Format(const CYawExtent&) { return std::string(); }
};
template <>
struct CRegTraits<std::vector<CReceiverConfigurationRecord>> {
  using T = std::vector<CReceiverConfigurationRecord>;
  static constexpr DWORD kCode = 13;
  static constexpr const char* kName = "Receiver Configuration Records";
  static constexpr DWORD kSize = 0;
  static constexpr bool kRanged = false;
  static std::vector<BYTE> Encode(const T& v) {
    std::vector<BYTE> bytes;
    for (const auto& record : v) record.AppendStored(&bytes);
    return bytes;
  }
  static bool Decode(const std::vector<BYTE>& bytes, T* v) {
    v->clear();
    constexpr size_t kSize = CReceiverConfigurationRecord::kStoredSize;
    for (size_t at = 0; at + kSize <= bytes.size(); at += kSize) {
      v->push_back(CReceiverConfigurationRecord::FromStored(bytes.data() + at));
    }
    return true;
  }
  static bool Equal(const T& a, const T& b) { return a == b; }
  static T Empty() { return {}; }
  static std::string Format(const T&) { return std::string(); }
};
template <>
struct CRegTraits<CKV655CalibrationObservations> {
  using T = CKV655CalibrationObservations;
  static constexpr DWORD kCode = 14;
  static constexpr const char* kName = "KV655 Calibration";
  static constexpr DWORD kSize = 0;
  static constexpr bool kRanged = false;
  static std::vector<BYTE> Encode(const T& v) {
    std::vector<BYTE> bytes(v.m_observations.size() * 16);
    for (size_t i = 0; i < v.m_observations.size(); ++i) {
      std::memcpy(bytes.data() + 16 * i, &v.m_observations[i].m_dFirst, 8);
      std::memcpy(bytes.data() + 16 * i + 8, &v.m_observations[i].m_dSecond, 8);
    }
    return bytes;
  }
  static bool Decode(const std::vector<BYTE>& bytes, T* v) {
    v->m_observations.clear();
    for (size_t at = 0; at + 16 <= bytes.size(); at += 16) {
      CKV655Observation observation;
      std::memcpy(&observation.m_dFirst, bytes.data() + at, 8);
      std::memcpy(&observation.m_dSecond, bytes.data() + at + 8, 8);
      v->m_observations.push_back(observation);
    }
    return true;
  }
  static bool Equal(const T& a, const T& b) { return a == b; }
  static T Empty() { return {}; }
  static std::string Format(const T&) { return std::string(); }
};

template <>
struct CRegTraits<CDeviceSet> {
  static constexpr DWORD kCode = 18;
  static constexpr const char* kName = "Device Set";
  static constexpr DWORD kSize = 0;
  static constexpr bool kRanged = false;
  static constexpr DWORD kRecordSize = 40;
  // The record size as a 32-bit word, then the records in the set's order.
  static std::vector<BYTE> Encode(const CDeviceSet& v) {
    std::vector<BYTE> bytes(4 + v.size() * kRecordSize);
    const DWORD size = kRecordSize;
    std::memcpy(bytes.data(), &size, 4);
    size_t at = 4;
    for (const CDeviceEntry& record : v) {
      std::memcpy(bytes.data() + at, &record, kRecordSize);
      at += kRecordSize;
    }
    return bytes;
  }
  // Only a value that starts with the record size 40 holds a set.
  static bool Decode(const std::vector<BYTE>& bytes, CDeviceSet* v) {
    v->clear();
    DWORD size = 0;
    if (bytes.size() < 4) return false;
    std::memcpy(&size, bytes.data(), 4);
    if (size != kRecordSize) return false;
    for (size_t at = 4; at + kRecordSize <= bytes.size(); at += kRecordSize) {
      CDeviceEntry record;
      std::memcpy(&record, bytes.data() + at, kRecordSize);
      v->insert(record);
    }
    return true;
  }
  static bool Equal(const CDeviceSet& a, const CDeviceSet& b) { return a == b; }
  static CDeviceSet Empty() { return {}; }
  static std::string Format(const CDeviceSet&) { return std::string(); }
};

// The registry side of an entry, shared by every type.
bool ReadEntryBytes(CKelvorRegKey* key, const char* name, DWORD fixedSize, std::vector<BYTE>* bytes);
bool ReadEntryText(CKelvorRegKey* key, const char* name, std::string* text);
bool WriteEntryBytes(CKelvorRegKey* key, const char* name, const std::vector<BYTE>& bytes);
bool WriteEntryText(CKelvorRegKey* key, const char* name, const std::string& text);
void LogEntryWriteFailure(CKelvorRegKey* key, const char* name);
void LogEntrySet(CKelvorRegKey* key, const char* name, const std::string& text);
void LogEntryValidated(CKelvorRegKey* key, const char* name, int result);

template <class T>
class CRegEntry : public CRegEntryBase {
  using Traits = CRegTraits<T>;

 public:
  CRegEntry(CKelvorRegKey* key, const CRegEntryID& id, const T& defaultValue)
      : CRegEntryBase(key, id, false), m_value(defaultValue), m_default(defaultValue) {}
  CRegEntry(CKelvorRegKey* key, const CRegEntryID& id, const T& defaultValue, const T& warnLow, const T& warnHigh,
            const T& min, const T& max)
      : CRegEntryBase(key, id, true),
        m_value(defaultValue),
        m_default(defaultValue),
        m_warnLow(warnLow),
        m_warnHigh(warnHigh),
        m_min(min),
        m_max(max) {}

  DWORD GetTypeCode() const override { return Traits::kCode; }
  const char* GetTypeName() const override { return Traits::kName; }
  std::string GetValueText() override { return FormatValue(GetValue()); }
  void ResetToDefault() override { SetValue(m_default, eLogAlways); }

  virtual bool IsOutsideWarningRange(const T& v) const {
    if constexpr (Traits::kRanged) {
      if (!m_bHasLimits) return false;
      if constexpr (std::is_same_v<T, double>) return (m_warnLow != 1e308 && v < m_warnLow) ||
                                                       (m_warnHigh != 1e308 && v > m_warnHigh);
      return v < m_warnLow || v > m_warnHigh;
    }
    (void)v;
    return false;
  }
  virtual bool IsInRange(const T& v) const {
    if constexpr (Traits::kRanged) {
      if (!m_bHasLimits) return true;
      return !(v < m_min) && !(m_max < v);
    }
    (void)v;
    return true;
  }
  virtual std::string FormatValue(const T& v) const { return Traits::Format(v); }

  const T& GetDefault() const { return m_default; }
  // The limits of the long form; an entry declared without them has T{} here (HasLimits false).
  const T& GetWarnLow() const { return m_warnLow; }
  const T& GetWarnHigh() const { return m_warnHigh; }
  const T& GetMin() const { return m_min; }
  const T& GetMax() const { return m_max; }

  T GetValue() {
    std::lock_guard<std::recursive_mutex> lock(m_pKey->Lock());
    if (!m_bHoldsValue) {
      T read = Traits::Empty();
      if (!ReadStored(&read)) read = Traits::Empty();
      m_value = read;
      m_bHoldsValue = true;
    }
    return m_value;
  }

  void SetValue(const T& value, int logMode) {
    const T& v = IsInRange(value) ? value : m_default;
    bool changed;
    {
      // The registry write happens under the key's lock too, so that two threads setting one
      // entry leave the registry holding the value the cache holds.
      std::lock_guard<std::recursive_mutex> lock(m_pKey->Lock());
      changed = !m_bHoldsValue || !Traits::Equal(m_value, v);
      const bool write = changed || m_bWritePending;
      m_value = v;
      m_bHoldsValue = true;
      if (write) {
        // A failed write is reported and kept pending, so the next set writes again.
        m_bWritePending = !WriteStored(v);
        if (m_bWritePending) LogEntryWriteFailure(m_pKey, m_pszName);
      }
    }
    if (logMode == eLogNever || (logMode == eLogIfChanged && !changed)) return;
    LogEntrySet(m_pKey, m_pszName, FormatValue(v));
  }

  int Validate(bool log) override {
    T read = Traits::Empty();
    const bool readOk = ReadStored(&read);
    if (readOk && IsInRange(read)) {
      std::lock_guard<std::recursive_mutex> lock(m_pKey->Lock());
      m_value = read;
      m_bHoldsValue = true;
      return 0;
    }
    const int result = readOk ? 2 : 1;
    {
      // The stored value is missing or bad: the default is written even when the cache
      // already holds it.
      std::lock_guard<std::recursive_mutex> lock(m_pKey->Lock());
      m_bWritePending = true;
    }
    SetValue(m_default, eLogNever);
    if (log) LogEntryValidated(m_pKey, m_pszName, result);
    return result;
  }

 protected:
  bool ReadStored(T* value) {
    if constexpr (std::is_same_v<T, std::string>) {
      return ReadEntryText(m_pKey, m_pszName, value);
    } else {
      std::vector<BYTE> bytes;
      if (!ReadEntryBytes(m_pKey, m_pszName, Traits::kSize, &bytes)) return false;
      return Traits::Decode(bytes, value);
    }
  }
  bool WriteStored(const T& value) {
    if constexpr (std::is_same_v<T, std::string>)
      return WriteEntryText(m_pKey, m_pszName, value);
    else
      return WriteEntryBytes(m_pKey, m_pszName, Traits::Encode(value));
  }

  T m_value;
  T m_default;
  T m_warnLow{};
  T m_warnHigh{};
  T m_min{};
  T m_max{};
};

// A byte entry where 255 means "no value": always in range, never outside the warning range.
class CRegEntryNullableValue : public CRegEntry<BYTE> {
 public:
  using CRegEntry<BYTE>::CRegEntry;
  bool IsOutsideWarningRange(const BYTE& v) const override {
    return v != 255 && CRegEntry<BYTE>::IsOutsideWarningRange(v);
  }
  bool IsInRange(const BYTE& v) const override { return v == 255 || CRegEntry<BYTE>::IsInRange(v); }
};

// A double entry where 1e308 means "no value".
class CRegEntryNullableDouble : public CRegEntry<double> {
 public:
  using CRegEntry<double>::CRegEntry;
  bool IsOutsideWarningRange(const double& v) const override {
    return v != 1e308 && CRegEntry<double>::IsOutsideWarningRange(v);
  }
  bool IsInRange(const double& v) const override { return v == 1e308 || CRegEntry<double>::IsInRange(v); }
};

template <class T>
CRegEntry<T>* CKelvorRegKey::AddEntry(CRegEntryID& id, const T& defaultValue) {
  auto* entry = new CRegEntry<T>(this, id, defaultValue);
  AttachEntry(entry, id);
  return entry;
}

template <class T>
CRegEntry<T>* CKelvorRegKey::AddEntry(CRegEntryID& id, const T& defaultValue, const T& warnLow, const T& warnHigh,
                                      const T& min, const T& max) {
  auto* entry = new CRegEntry<T>(this, id, defaultValue, warnLow, warnHigh, min, max);
  AttachEntry(entry, id);
  return entry;
}

template <class T>
T CKelvorRegKey::GetValueOf(const CRegEntryID& id) const {
  CRegEntry<T>* entry = GetTypedEntry<T>(id);
  return entry ? entry->GetValue() : CRegTraits<T>::Empty();
}

template <class T>
void CKelvorRegKey::SetValueOf(const CRegEntryID& id, const T& value, int logMode) const {
  if (CRegEntry<T>* entry = GetTypedEntry<T>(id)) entry->SetValue(value, logMode);
}
