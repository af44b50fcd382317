#pragma once
// The registry key tree: one key object per registry key below
// HKEY_CURRENT_USER\Software\Quenrix\<program key>, each holding typed entries, one per registry
// value. Entries keep a cached copy of their value: a value is read from the registry once, and
// written only when it changes (or when its last write failed).
//
// Every key object has a recursive lock. Outside keep-open mode Open takes it and Close releases
// it, and each entry takes it around its cache check and registry access. In keep-open mode
// (start-up, while no other thread uses the settings) handles stay open and Open takes no lock.

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "SharedLib/numeric/Coord.h"
#include "host/registry/Registry.h"
#include "settings/RegistryBlob.h"
#include "settings/RegistryValueTypes.h"

struct TraceText;

// The static identifier of one entry: its value name and its position in its key's entries.
// Key objects read and write the index and bound flag atomically: a rebuild binds them again
// while other threads look entries up.
struct CRegEntryID {
  const char* m_pszName;
  WORD m_wIndex = 0xFFFF;
  WORD m_wBound = 0;
  explicit CRegEntryID(const char* name) : m_pszName(name) {}
};
static_assert(alignof(WORD) >= std::atomic_ref<WORD>::required_alignment);

enum ERegLogMode { eLogAlways = 0, eLogNever = 1, eLogIfChanged = 2 };

class CKelvorRegKey;

class CRegEntryBase {
 public:
  CRegEntryBase(CKelvorRegKey* key, const CRegEntryID& id, bool hasLimits)
      : m_bHasLimits(hasLimits), m_pKey(key), m_pszName(id.m_pszName) {}
  virtual ~CRegEntryBase() = default;
  CRegEntryBase(const CRegEntryBase&) = delete;
  CRegEntryBase& operator=(const CRegEntryBase&) = delete;

  virtual DWORD GetTypeCode() const = 0;
  virtual const char* GetTypeName() const = 0;
  virtual std::string GetValueText() = 0;
  const char* GetName() const { return m_pszName; }
  // Declared with warning and valid ranges.
  bool HasLimits() const { return m_bHasLimits; }
  virtual void ResetToDefault() = 0;
  // 0 the stored value is good, 1 it was missing (or unreadable) and the default was written,
  // 2 it was out of range and the default was written.
  virtual int Validate(bool log) = 0;

  // The next read goes to the registry again.
  void MarkNotLoaded();
  CKelvorRegKey* GetKey() const { return m_pKey; }

 protected:
  bool m_bHasLimits;
  bool m_bHoldsValue = false;
  bool m_bWritePending = false;  // the last registry write failed: the next set writes again
  CKelvorRegKey* m_pKey;
  const char* m_pszName;
};

void KeepRegistryKeysOpen();
bool AreRegistryKeysKeptOpen();

template <class T>
class CRegEntry;
class CArbitraryEntriesRegKey;

// Entry and key objects taken out of a tree by ClearKey, ClearEntries or RemoveSubKey. Other
// threads may still hold pointers to them (a key object fetched before a rebuild, an entry a
// dialog edits), so they are kept alive, closed but usable, until this list is destroyed.
class CRetiredRegObjects {
 public:
  CRetiredRegObjects() = default;
  ~CRetiredRegObjects();
  CRetiredRegObjects(const CRetiredRegObjects&) = delete;
  CRetiredRegObjects& operator=(const CRetiredRegObjects&) = delete;

  void Retire(CRegEntryBase* entry);
  void Retire(CKelvorRegKey* key);
  size_t GetEntryCount() const;
  size_t GetKeyCount() const;

 private:
  mutable std::mutex m_lock;
  std::vector<CRegEntryBase*> m_entries;
  std::vector<CKelvorRegKey*> m_keys;
};

// Gathers the change lines of the registry writes made on this thread while it lives and writes
// them as one log entry when it ends, each line kept. A bulk write (a training start writing the
// whole machine section, some 400 values in a millisecond) is then one entry of the log queue, not
// hundreds arriving faster than a busy machine's log writer can take them, which the queue would
// shed. Batches nest; the outermost writes.
class CRegistryChangeLogBatch {
 public:
  CRegistryChangeLogBatch();
  ~CRegistryChangeLogBatch();
  CRegistryChangeLogBatch(const CRegistryChangeLogBatch&) = delete;
  CRegistryChangeLogBatch& operator=(const CRegistryChangeLogBatch&) = delete;

 private:
  bool m_bOutermost;
};

class CKelvorRegKey {
 public:
  // name is kept by pointer (the schema's static texts); SetName keeps a copy.
  CKelvorRegKey(const char* name, CKelvorRegKey* parent);
  virtual ~CKelvorRegKey();
  CKelvorRegKey(const CKelvorRegKey&) = delete;
  CKelvorRegKey& operator=(const CKelvorRegKey&) = delete;

  virtual bool Open(bool forReading);
  void Close();
  // Keep-open mode: a handle kept open across a deletion of its key (a settings wipe, say) no
  // longer reaches the key; this closes it and opens the key again.
  bool Reopen(bool forReading);
  bool OpenKey(bool forReading) { return Open(forReading); }
  void ReleaseKey() { Close(); }
  // Closes an open handle even in keep-open mode (before the registry key itself is deleted,
  // which would leave the handle naming a deleted key).
  void CloseKeyHandle();
  virtual CKelvorRegKey* CreateSubKey(const char* name);
  virtual CKelvorRegKey* CreateAnonymousSubKey();
  // The two makers of a CArbitraryEntriesRegKey child are defined with it (ArbitraryEntriesRegKey.cpp).
  CKelvorRegKey* CreateArbitraryEntriesSubKey(const char* name);
  CKelvorRegKey* AddSubKey(const char* name) { return CreateSubKey(name); }
  CKelvorRegKey* AddAnonymousChild() { return CreateAnonymousSubKey(); }
  CArbitraryEntriesRegKey* AddArbitraryEntriesSubKey(const char* name);
  virtual CRegEntryBase* FindEntry(const CRegEntryID& id) const;
  virtual void AppendEntries(std::vector<CRegEntryBase*>* list) const;
  // Deletes the registry sub-keys and values that no key object or entry claims.
  virtual bool Validate();
  // Creates the registry keys and checks every entry; the worst entry result.
  virtual int CreateAndValidate(bool log);
  virtual bool IsAnonymous() const { return false; }
  virtual bool IsNamed() const { return m_pszName != nullptr; }
  virtual void SetName(const char* name);
  virtual void Release() {}

  // FindEntry, logging a missing entry.
  CRegEntryBase* GetEntry(const CRegEntryID& id) const;
  template <class T>
  CRegEntry<T>* GetTypedEntry(const CRegEntryID& id) const {
    return dynamic_cast<CRegEntry<T>*>(GetEntry(id));
  }

  CRegEntry<bool>* GetBoolEntry(const CRegEntryID& id) const { return GetTypedEntry<bool>(id); }
  CRegEntry<BYTE>* GetByteEntry(const CRegEntryID& id) const { return GetTypedEntry<BYTE>(id); }
  CRegEntry<WORD>* GetUShortEntry(const CRegEntryID& id) const { return GetTypedEntry<WORD>(id); }
  CRegEntry<double>* GetDoubleEntry(const CRegEntryID& id) const { return GetTypedEntry<double>(id); }
  CRegEntry<std::string>* GetStringEntry(const CRegEntryID& id) const { return GetTypedEntry<std::string>(id); }

  // Declaring entries: short form (default) and long form (default, warning low and high,
  // minimum, maximum).
  template <class T>
  CRegEntry<T>* AddEntry(CRegEntryID& id, const T& defaultValue);
  template <class T>
  CRegEntry<T>* AddEntry(CRegEntryID& id, const T& defaultValue, const T& warnLow, const T& warnHigh, const T& min,
                         const T& max);
  CRegEntry<BYTE>* AddNullableValue(CRegEntryID& id, BYTE defaultValue, BYTE warnLow, BYTE warnHigh, BYTE min,
                                    BYTE max);
  CRegEntry<double>* AddNullableDouble(CRegEntryID& id, double defaultValue, double warnLow, double warnHigh,
                                       double min, double max);

  // Typed access: a missing entry reads as the type's empty value and ignores writes.
  template <class T>
  T GetValueOf(const CRegEntryID& id) const;
  template <class T>
  void SetValueOf(const CRegEntryID& id, const T& value, int logMode) const;

  bool GetBool(const CRegEntryID& id) const { return GetValueOf<bool>(id); }
  BYTE GetByte(const CRegEntryID& id) const { return GetValueOf<BYTE>(id); }
  LONG GetLong(const CRegEntryID& id) const { return GetValueOf<LONG>(id); }
  DWORD GetULong(const CRegEntryID& id) const { return GetValueOf<DWORD>(id); }
  WORD GetUShort(const CRegEntryID& id) const { return GetValueOf<WORD>(id); }
  double GetDouble(const CRegEntryID& id) const;
  std::string GetString(const CRegEntryID& id) const { return GetValueOf<std::string>(id); }
  C3DCoord GetCoord(const CRegEntryID& id) const { return GetValueOf<C3DCoord>(id); }
  std::deque<C3DCoord> GetCoordDeque(const CRegEntryID& id) const { return GetValueOf<std::deque<C3DCoord>>(id); }
  ULONGLONG GetUInt64(const CRegEntryID& id) const { return GetValueOf<ULONGLONG>(id); }
  // The entry's stored bytes as they are, undecoded, for a reader that checks them whole; false
  // when the entry is missing or nothing is stored.
  bool GetStoredBytes(const CRegEntryID& id, std::vector<BYTE>* bytes) const;
  CRegistryBlob GetBlob(const CRegEntryID& id) const { return GetValueOf<CRegistryBlob>(id); }
  CYawExtent GetYawExtent(const CRegEntryID& id) const;
  std::vector<CReceiverConfigurationRecord> GetReceiverConfigurationRecords(const CRegEntryID& id) const;
  CKV655CalibrationObservations GetKV655CalibrationObservations(const CRegEntryID& id) const;
  CDeviceSet GetDeviceSet(const CRegEntryID& id) const { return GetValueOf<CDeviceSet>(id); }
  CRegistryTimestampedBlob GetTimestampedBlob(const CRegEntryID& id) const {
    return GetValueOf<CRegistryTimestampedBlob>(id);
  }
  void SetBool(const CRegEntryID& id, bool v, int mode) const { SetValueOf(id, v, mode); }
  void SetByte(const CRegEntryID& id, BYTE v, int mode) const { SetValueOf(id, v, mode); }
  void SetLong(const CRegEntryID& id, LONG v, int mode) const { SetValueOf(id, v, mode); }
  void SetInt(const CRegEntryID& id, int v, int mode) const { SetValueOf<LONG>(id, v, mode); }
  void SetULong(const CRegEntryID& id, DWORD v, int mode) const { SetValueOf(id, v, mode); }
  // For tests: the program writes no WORD value through this.
  void SetUShort(const CRegEntryID& id, WORD v, int mode) const { SetValueOf(id, v, mode); }
  void SetDouble(const CRegEntryID& id, double v, int mode) const { SetValueOf(id, v, mode); }
  void SetString(const CRegEntryID& id, const std::string& v, int mode) const { SetValueOf(id, v, mode); }
  void SetCoord(const CRegEntryID& id, const C3DCoord& v, int mode) const { SetValueOf(id, v, mode); }
  void SetCoordDeque(const CRegEntryID& id, const std::deque<C3DCoord>& v, int mode) const {
    SetValueOf(id, v, mode);
  }
  void SetUInt64(const CRegEntryID& id, ULONGLONG v, int mode) const { SetValueOf(id, v, mode); }
  void SetBlob(const CRegEntryID& id, const CRegistryBlob& v, int mode) const { SetValueOf(id, v, mode); }
  void SetYawExtent(const CRegEntryID& id, const CYawExtent& v, int mode) const;
  void SetReceiverConfigurationRecords(const CRegEntryID& id, const std::vector<CReceiverConfigurationRecord>& v,
                                       int mode) const;
  void SetKV655CalibrationObservations(const CRegEntryID& id, const CKV655CalibrationObservations& v, int mode) const;
  void SetDeviceSet(const CRegEntryID& id, const CDeviceSet& v, int mode) const { SetValueOf(id, v, mode); }
  void SetTimestampedBlob(const CRegEntryID& id, const CRegistryTimestampedBlob& v, int mode) const {
    SetValueOf(id, v, mode);
  }

  // Names and navigation.
  const char* GetName() const { return m_pszName; }
  CKelvorRegKey* GetParent() const { return m_pParent; }
  const std::vector<CKelvorRegKey*>& GetChildren() const { return m_children; }
  // From the root (true), or below the program's key (false).
  std::string GetFullName(bool includeRoot) const;
  std::string GetRegistryPath() const;
  CKelvorRegKey* FindSubKey(const char* name) const;
  void GetSubKeyNames(std::vector<std::string>* names) const;
  bool IsMarkedForDeletion() const;

  void ResetToDefaults();
  void ResetEntryToDefault(const std::string& path, const std::string& fullEntryName);
  void DeleteEntries();
  void DeleteTree();
  // Under the key's lock: takes every entry object and, each cleared first, every child key
  // object out of this key. They go to retired when given (kept alive for other threads),
  // otherwise they are deleted at once.
  void ClearKey(CRetiredRegObjects* retired = nullptr);
  // The same for the entry objects alone; child key objects stay.
  void ClearEntries(CRetiredRegObjects* retired = nullptr);
  // Takes one child key object (and its sub-tree) out of this key, as ClearKey does; false when
  // it is not a child of this key.
  bool RemoveSubKey(CKelvorRegKey* child, CRetiredRegObjects* retired = nullptr);

  // For the entries.
  HKEY GetHandle() const { return m_hKey; }
  std::recursive_mutex& Lock() { return m_lock; }
  bool IsOpen() const { return m_hKey != nullptr; }
  void AttachEntry(CRegEntryBase* entry, CRegEntryID& id);

 protected:
  void CloseHandleAndUnlock();
  void MarkEntriesNotLoaded();

  void RetireTree(CRetiredRegObjects* retired);

  HKEY m_hKey = nullptr;
  mutable std::recursive_mutex m_lock;
  bool m_bOpenedForReading = false;
  bool m_bLockHeld = false;  // Open took the lock outside keep-open mode
  const char* m_pszName;
  std::string m_ownedName;  // a name set at run time
  CKelvorRegKey* m_pParent;
  std::vector<CKelvorRegKey*> m_children;
  std::vector<CRegEntryBase*> m_entries;
};

// Stands for every sub-key of its parent that no named child claims; bound to one of them by
// SetName and released by Release, one thread at a time.
class CAnonymousRegKey : public CKelvorRegKey {
 public:
  explicit CAnonymousRegKey(CKelvorRegKey* parent) : CKelvorRegKey(nullptr, parent) {}
  bool IsAnonymous() const override { return true; }
  void SetName(const char* name) override;
  void Release() override;
  // Binds the key object to one sub-key of its parent (taking the binding lock, marking its
  // entries as not loaded) and unbinds it again (closing its handle, releasing the lock).
  void Bind(const char* name) { SetName(name); }
  void Unbind() { Release(); }

 private:
  std::mutex m_instanceLock;
};

// The program's root key, named after the program ("Kelvor"; SetName renames it for the
// command line's "regkey=").
CKelvorRegKey& GetKelvorRootKey();

// Clears the keep-open flag and closes every open key of the tree.
void CloseAllRegistryKeys(CKelvorRegKey* root);

// 8-bit texts in registry names and REG_SZ data: each byte is one character (0x80 to 0xFF are
// U+0080 to U+00FF, never sign-extended), and reading back keeps the low byte, so every 8-bit
// text survives unchanged.
std::string ByteTextToRegistryName(const std::string& text);
std::string RegistryNameToByteText(const std::string& name);
std::vector<BYTE> ByteTextToWideData(const std::string& text, size_t start, size_t length);
std::string WideDataToByteText(const BYTE* data, DWORD size);

#include "settings/RegEntry.h"
