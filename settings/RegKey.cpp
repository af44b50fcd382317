#include "settings/RegKey.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <ctime>
#include <strings.h>

#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceText.h"
#include "settings/RegistryHelpers.h"
#include "settings/SecretNames.h"

namespace {

std::atomic<bool> g_bKeepOpen{false};

TraceHandle Trace(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

std::string Limit(const std::string& text) { return text.substr(0, 255); }

}  // namespace

std::string FormatRegValue(const char* format, ...) {
  char buffer[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

std::string CRegTraits<CRegistryTimestampedBlob>::Format(const CRegistryTimestampedBlob& v) {
  if (v.GetSize() == 0) return std::string();
  const time_t seconds = static_cast<time_t>(v.GetTimestamp());
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return FormatRegValue("%d/%d/%d %02d:%02d", 0, 0, 0, -1, -1);
  return FormatRegValue("%d/%d/%d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min);
}

// ---- 8-bit texts in the registry ----

std::string ByteTextToRegistryName(const std::string& text) {
  std::string name;
  for (unsigned char c : text) {
    if (c < 0x80) {
      name += static_cast<char>(c);
    } else {
      name += static_cast<char>(0xC0 | (c >> 6));
      name += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return name;
}

std::string RegistryNameToByteText(const std::string& name) {
  std::string text;
  for (size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    unsigned code = c;
    size_t length = 1;
    if (c >= 0xF0) {
      length = 4;
      code = c & 0x07;
    } else if (c >= 0xE0) {
      length = 3;
      code = c & 0x0F;
    } else if (c >= 0xC0) {
      length = 2;
      code = c & 0x1F;
    }
    for (size_t k = 1; k < length && i + k < name.size(); ++k)
      code = code << 6 | (static_cast<unsigned char>(name[i + k]) & 0x3F);
    text += static_cast<char>(code & 0xFF);
    i += length;
  }
  return text;
}

std::vector<BYTE> ByteTextToWideData(const std::string& text, size_t start, size_t length) {
  std::vector<BYTE> data;
  data.reserve(length * 2 + 2);
  for (size_t i = start; i < start + length && i < text.size(); ++i) {
    data.push_back(static_cast<BYTE>(text[i]));  // the byte's own value, never sign-extended
    data.push_back(0);
  }
  data.push_back(0);
  data.push_back(0);
  return data;
}

std::string WideDataToByteText(const BYTE* data, DWORD size) {
  std::string text;
  for (DWORD i = 0; i + 1 < size; i += 2) {
    if (data[i] == 0 && data[i + 1] == 0) break;
    text += static_cast<char>(data[i]);
  }
  return text;
}

// ---- Entries ----

void CRegEntryBase::MarkNotLoaded() { m_bHoldsValue = false; }

bool ReadEntryBytes(CKelvorRegKey* key, const char* name, DWORD fixedSize, std::vector<BYTE>* bytes) {
  if (!key->Open(true)) return false;
  DWORD type = REG_BINARY;
  bool ok;
  if (fixedSize) {
    bytes->assign(fixedSize, 0);
    DWORD size = fixedSize;
    ok = RegQueryValueEx(key->GetHandle(), name, nullptr, &type, bytes->data(), &size) == ERROR_SUCCESS;
  } else {
    DWORD size = 0;
    ok = RegQueryValueEx(key->GetHandle(), name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
    if (ok) {
      bytes->assign(size, 0);
      ok = size == 0 || RegQueryValueEx(key->GetHandle(), name, nullptr, &type, bytes->data(), &size) == ERROR_SUCCESS;
      if (ok) bytes->resize(size);
    }
  }
  key->Close();
  return ok;
}

bool ReadEntryText(CKelvorRegKey* key, const char* name, std::string* text) {
  if (!key->Open(true)) return false;
  // The whole text, whatever its length: entries write texts of any length, and a fixed read
  // buffer would turn a long stored text into a missing one and replace it by the default.
  const bool ok = host::RegQueryStringValue(key->GetHandle(), name, text) == ERROR_SUCCESS;
  key->Close();
  return ok;
}

namespace {

// One write through the key's handle; in keep-open mode a failed write is tried once more on a
// fresh handle, since the kept handle may belong to a key deleted and created again since.
template <class Write>
bool WriteThroughKey(CKelvorRegKey* key, Write write) {
  if (!key->Open(false)) return false;
  bool ok = write(key->GetHandle());
  if (!ok && AreRegistryKeysKeptOpen() && key->Reopen(false)) ok = write(key->GetHandle());
  key->Close();
  return ok;
}

}  // namespace

bool WriteEntryBytes(CKelvorRegKey* key, const char* name, const std::vector<BYTE>& bytes) {
  return WriteThroughKey(key, [&](HKEY handle) {
    return RegSetValueEx(handle, name, 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size())) ==
           ERROR_SUCCESS;
  });
}

bool WriteEntryText(CKelvorRegKey* key, const char* name, const std::string& text) {
  return WriteThroughKey(key, [&](HKEY handle) { return host::RegSetStringValue(handle, name, text) == ERROR_SUCCESS; });
}

void LogEntryWriteFailure(CKelvorRegKey* key, const char* name) {
  WriteTraceIfEnabled(Trace(eTraceError), "Failed to write registry value '%s\\%s'", Limit(key->GetRegistryPath()).c_str(),
                      name ? name : "NULL");
}

namespace {

// The open batch of this thread's change lines, if any.
thread_local TraceText* t_pChangeBatch = nullptr;

}  // namespace

CRegistryChangeLogBatch::CRegistryChangeLogBatch() : m_bOutermost(t_pChangeBatch == nullptr) {
  if (m_bOutermost) t_pChangeBatch = new TraceText(GetDefaultTraceCategory(), eTraceInfo);
}

CRegistryChangeLogBatch::~CRegistryChangeLogBatch() {
  if (!m_bOutermost) return;
  TraceText* batch = t_pChangeBatch;
  t_pChangeBatch = nullptr;
  FlushTraceText(*batch);
  delete batch;
}

void LogEntrySet(CKelvorRegKey* key, const char* name, const std::string& text) {
  if (!Trace(eTraceInfo).IsEnabled()) return;
  const std::string path = key->GetFullName(false);
  const char* entry = name ? name : "NULL";
  // A secret's value (an access code, a password) is never written to the log.
  const bool hidden = text.empty() || (name && IsSecretRegistryName(name));
  if (t_pChangeBatch) {
    if (hidden)
      AppendTraceLine(*t_pChangeBatch, "Registry: %s\\%s changed", path.c_str(), entry);
    else
      AppendTraceLine(*t_pChangeBatch, "Registry: %s\\%s set to %s", path.c_str(), entry, Limit(text).c_str());
    return;
  }
  if (hidden)
    WriteTrace(Trace(eTraceInfo), "Registry: %s\\%s changed", path.c_str(), entry);
  else
    WriteTrace(Trace(eTraceInfo), "Registry: %s\\%s set to %s", path.c_str(), entry, Limit(text).c_str());
}

void LogEntryValidated(CKelvorRegKey* key, const char* name, int result) {
  WriteTraceIfEnabled(Trace(eTraceInfo), "%s registry entry '%s' of key '%s'",
                      result == 1 ? "Creating (with default value)" : "Writing default value to", name ? name : "NULL",
                      key->GetName() ? key->GetName() : "");
}

// ---- Keys ----

void KeepRegistryKeysOpen() { g_bKeepOpen = true; }
bool AreRegistryKeysKeptOpen() { return g_bKeepOpen; }

CKelvorRegKey::CKelvorRegKey(const char* name, CKelvorRegKey* parent) : m_pszName(name), m_pParent(parent) {}

CKelvorRegKey::~CKelvorRegKey() {
  if (m_hKey) {
    RegCloseKey(m_hKey);
    m_hKey = nullptr;
    if (m_bLockHeld) {
      m_bLockHeld = false;
      m_lock.unlock();
    }
  }
  if (!m_pParent) DeleteTree();
}

void CKelvorRegKey::CloseHandleAndUnlock() {
  if (!m_hKey) return;
  RegCloseKey(m_hKey);
  m_hKey = nullptr;
  if (m_bLockHeld) {
    m_bLockHeld = false;
    m_lock.unlock();
  }
}

bool CKelvorRegKey::Open(bool forReading) {
  if (g_bKeepOpen) {
    if (m_hKey && m_bOpenedForReading == forReading) return true;
    if (m_hKey) CloseHandleAndUnlock();
    m_bOpenedForReading = forReading;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, GetRegistryPath().c_str(), 0, forReading ? KEY_READ : KEY_WRITE, &m_hKey) !=
        ERROR_SUCCESS) {
      m_hKey = nullptr;
      return false;
    }
    return true;
  }
  m_lock.lock();
  if (m_hKey) {
    m_lock.unlock();
    return false;
  }
  m_bOpenedForReading = forReading;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, GetRegistryPath().c_str(), 0, forReading ? KEY_READ : KEY_WRITE, &m_hKey) !=
      ERROR_SUCCESS) {
    m_hKey = nullptr;
    m_lock.unlock();
    return false;
  }
  m_bLockHeld = true;
  return true;
}

bool CKelvorRegKey::Reopen(bool forReading) {
  if (!g_bKeepOpen) return false;
  CloseHandleAndUnlock();
  return Open(forReading);
}

void CKelvorRegKey::Close() {
  if (g_bKeepOpen) return;
  CloseHandleAndUnlock();
}

CKelvorRegKey& GetKelvorRootKey() {
  static CKelvorRegKey s_root("Kelvor", nullptr);
  return s_root;
}

void CloseAllRegistryKeys(CKelvorRegKey* root) {
  g_bKeepOpen = false;
  if (!root) return;
  root->Close();
  for (CKelvorRegKey* child : root->GetChildren()) CloseAllRegistryKeys(child);
}

CKelvorRegKey* CKelvorRegKey::CreateSubKey(const char* name) {
  auto* child = new CKelvorRegKey(name, this);
  m_children.push_back(child);
  return child;
}

CKelvorRegKey* CKelvorRegKey::CreateAnonymousSubKey() {
  auto* child = new CAnonymousRegKey(this);
  m_children.push_back(child);
  return child;
}

void CKelvorRegKey::AttachEntry(CRegEntryBase* entry, CRegEntryID& id) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // The identifier is shared by every key object that ever declared it: a thread looking up
  // through a key that a rebuild retired reads it while the new key binds it.
  std::atomic_ref<WORD>(id.m_wIndex).store(static_cast<WORD>(m_entries.size()), std::memory_order_relaxed);
  std::atomic_ref<WORD>(id.m_wBound).store(1, std::memory_order_relaxed);
  m_entries.push_back(entry);
}

CRegEntry<BYTE>* CKelvorRegKey::AddNullableValue(CRegEntryID& id, BYTE defaultValue, BYTE warnLow, BYTE warnHigh,
                                                 BYTE min, BYTE max) {
  auto* entry = new CRegEntryNullableValue(this, id, defaultValue, warnLow, warnHigh, min, max);
  AttachEntry(entry, id);
  return entry;
}

CRegEntry<double>* CKelvorRegKey::AddNullableDouble(CRegEntryID& id, double defaultValue, double warnLow,
                                                    double warnHigh, double min, double max) {
  auto* entry = new CRegEntryNullableDouble(this, id, defaultValue, warnLow, warnHigh, min, max);
  AttachEntry(entry, id);
  return entry;
}

CRegEntryBase* CKelvorRegKey::FindEntry(const CRegEntryID& id) const {
  // Under the lock: a rebuild may be clearing or refilling the list on another thread.
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  const WORD index = std::atomic_ref<WORD>(const_cast<WORD&>(id.m_wIndex)).load(std::memory_order_relaxed);
  if (index >= m_entries.size()) return nullptr;
  CRegEntryBase* entry = m_entries[index];
  return entry->GetName() == id.m_pszName ? entry : nullptr;
}

CRegEntryBase* CKelvorRegKey::GetEntry(const CRegEntryID& id) const {
  CRegEntryBase* entry = FindEntry(id);
  if (!entry)
    WriteTraceIfEnabled(Trace(eTraceFatal), "Registry Error: Could not find entry \"%s\"",
                        Limit(id.m_pszName ? id.m_pszName : "").c_str());
  return entry;
}

bool CKelvorRegKey::GetStoredBytes(const CRegEntryID& id, std::vector<BYTE>* bytes) const {
  bytes->clear();
  CRegEntryBase* entry = GetEntry(id);
  if (!entry) return false;
  std::lock_guard<std::recursive_mutex> lock(entry->GetKey()->Lock());
  if (ReadEntryBytes(entry->GetKey(), entry->GetName(), 0, bytes)) return true;
  bytes->clear();
  return false;
}

double CKelvorRegKey::GetDouble(const CRegEntryID& id) const { return GetValueOf<double>(id); }
CYawExtent CKelvorRegKey::GetYawExtent(const CRegEntryID& id) const { return GetValueOf<CYawExtent>(id); }
std::vector<CReceiverConfigurationRecord> CKelvorRegKey::GetReceiverConfigurationRecords(const CRegEntryID& id) const {
  return GetValueOf<std::vector<CReceiverConfigurationRecord>>(id);
}
CKV655CalibrationObservations CKelvorRegKey::GetKV655CalibrationObservations(const CRegEntryID& id) const {
  return GetValueOf<CKV655CalibrationObservations>(id);
}
void CKelvorRegKey::SetYawExtent(const CRegEntryID& id, const CYawExtent& v, int mode) const {
  SetValueOf(id, v, mode);
}
void CKelvorRegKey::SetReceiverConfigurationRecords(const CRegEntryID& id,
                                                    const std::vector<CReceiverConfigurationRecord>& v,
                                                    int mode) const {
  SetValueOf(id, v, mode);
}
void CKelvorRegKey::SetKV655CalibrationObservations(const CRegEntryID& id, const CKV655CalibrationObservations& v,
                                                    int mode) const {
  SetValueOf(id, v, mode);
}

void CKelvorRegKey::AppendEntries(std::vector<CRegEntryBase*>* list) const {
  list->insert(list->end(), m_entries.begin(), m_entries.end());
}

void CKelvorRegKey::SetName(const char* name) {
  m_ownedName = name ? name : "";
  m_pszName = name ? m_ownedName.c_str() : nullptr;
}

std::string CKelvorRegKey::GetFullName(bool includeRoot) const {
  const std::string program = GetProgramRegistryKeyName();
  std::string name = m_pszName ? m_pszName : "";
  if (!includeRoot && (!m_pParent || name == program)) return name;
  for (const CKelvorRegKey* key = m_pParent; key; key = key->m_pParent) {
    const std::string part = key->m_pszName ? key->m_pszName : "";
    if (!includeRoot && part == program) break;
    name = part + "\\" + name;
  }
  return name;
}

std::string CKelvorRegKey::GetRegistryPath() const { return "Software\\Quenrix\\" + GetFullName(true); }

CKelvorRegKey* CKelvorRegKey::FindSubKey(const char* name) const {
  for (CKelvorRegKey* child : m_children)
    if (child->m_pszName && std::strcmp(child->m_pszName, name) == 0) return child;
  return nullptr;
}

void CKelvorRegKey::GetSubKeyNames(std::vector<std::string>* names) const {
  for (CKelvorRegKey* child : m_children)
    if (child->m_pszName) names->push_back(child->m_pszName);
}

bool CKelvorRegKey::IsMarkedForDeletion() const {
  BYTE marked = 0;
  return ReadRegistryBinary1(GetRegistryPath(), "KeyMarkedForDeletion", &marked) && marked != 0;
}

void CKelvorRegKey::ResetToDefaults() {
  for (CRegEntryBase* entry : m_entries) entry->ResetToDefault();
  for (CKelvorRegKey* child : m_children)
    if (!child->IsAnonymous()) child->ResetToDefaults();
}

void CKelvorRegKey::ResetEntryToDefault(const std::string& path, const std::string& fullEntryName) {
  for (CRegEntryBase* entry : m_entries)
    if (strcasecmp((path + "\\" + entry->GetName()).c_str(), fullEntryName.c_str()) == 0) entry->ResetToDefault();
  for (CKelvorRegKey* child : m_children)
    if (!child->IsAnonymous() && child->m_pszName)
      child->ResetEntryToDefault(path + "\\" + child->m_pszName, fullEntryName);
}

void CKelvorRegKey::DeleteEntries() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  for (CRegEntryBase* entry : m_entries) delete entry;
  m_entries.clear();
}

void CKelvorRegKey::DeleteTree() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  DeleteEntries();
  while (!m_children.empty()) {
    CKelvorRegKey* child = m_children.back();
    child->DeleteTree();
    m_children.pop_back();
    delete child;
  }
}

void CKelvorRegKey::CloseKeyHandle() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CloseHandleAndUnlock();
}

void CKelvorRegKey::ClearEntries(CRetiredRegObjects* retired) {
  if (!retired) {
    DeleteEntries();
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  for (CRegEntryBase* entry : m_entries) retired->Retire(entry);
  m_entries.clear();
}

void CKelvorRegKey::ClearKey(CRetiredRegObjects* retired) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  ClearEntries(retired);
  while (!m_children.empty()) {
    CKelvorRegKey* child = m_children.back();
    m_children.pop_back();
    if (retired) {
      child->RetireTree(retired);
    } else {
      child->DeleteTree();
      delete child;
    }
  }
}

bool CKelvorRegKey::RemoveSubKey(CKelvorRegKey* child, CRetiredRegObjects* retired) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  auto it = std::find(m_children.begin(), m_children.end(), child);
  if (it == m_children.end()) return false;
  m_children.erase(it);
  if (retired) {
    child->RetireTree(retired);
  } else {
    child->DeleteTree();
    delete child;
  }
  return true;
}

// A retired key keeps its own entries and children, so a thread that still holds it reads and
// writes as before; the retired list owns all of them from now on.
void CKelvorRegKey::RetireTree(CRetiredRegObjects* retired) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CloseHandleAndUnlock();
  for (CRegEntryBase* entry : m_entries) retired->Retire(entry);
  for (CKelvorRegKey* child : m_children) child->RetireTree(retired);
  retired->Retire(this);
}

CRetiredRegObjects::~CRetiredRegObjects() {
  for (CRegEntryBase* entry : m_entries) delete entry;
  // Only a key without parent deletes its tree; retired keys always have one.
  for (CKelvorRegKey* key : m_keys) delete key;
}

void CRetiredRegObjects::Retire(CRegEntryBase* entry) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_entries.push_back(entry);
}

void CRetiredRegObjects::Retire(CKelvorRegKey* key) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_keys.push_back(key);
}

size_t CRetiredRegObjects::GetEntryCount() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_entries.size();
}

size_t CRetiredRegObjects::GetKeyCount() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_keys.size();
}

void CKelvorRegKey::MarkEntriesNotLoaded() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  for (CRegEntryBase* entry : m_entries) entry->MarkNotLoaded();
  for (CKelvorRegKey* child : m_children) child->MarkEntriesNotLoaded();
}

int CKelvorRegKey::CreateAndValidate(bool log) {
  if (!IsNamed()) return 0;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    HKEY created = nullptr;
    if (!m_pParent &&
        RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Quenrix", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                       nullptr, &created, nullptr) == ERROR_SUCCESS)
      RegCloseKey(created);
    created = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, GetRegistryPath().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                       nullptr, &created, nullptr) == ERROR_SUCCESS)
      RegCloseKey(created);
  }
  int result = 0;
  for (CRegEntryBase* entry : m_entries) result = std::max(result, entry->Validate(log));
  for (CKelvorRegKey* child : m_children) result = std::max(result, child->CreateAndValidate(log));
  return result;
}

namespace {
void RemoveIgnoringCase(std::vector<std::string>* names, const char* name) {
  for (auto it = names->begin(); it != names->end();)
    if (strcasecmp(it->c_str(), name) == 0)
      it = names->erase(it);
    else
      ++it;
}
}  // namespace

bool CKelvorRegKey::Validate() {
  if (!Open(true)) return false;
  std::vector<std::string> subKeys, values;
  ListRegistrySubkeys(m_hKey, &subKeys);
  ListRegistryValueNames(m_hKey, &values);
  Close();

  const std::string path = GetRegistryPath();
  CKelvorRegKey* anonymous = nullptr;
  for (CKelvorRegKey* child : m_children) {
    if (child->IsAnonymous()) {
      anonymous = child;
      continue;
    }
    if (!child->m_pszName) continue;
    child->Validate();
    RemoveIgnoringCase(&subKeys, child->m_pszName);
  }
  for (const std::string& name : subKeys) {
    if (anonymous) {
      anonymous->SetName(name.c_str());
      if (anonymous->IsMarkedForDeletion()) {
        if (DeleteRegistryKey(path, name))
          WriteTraceIfEnabled(Trace(eTraceInfo), "Registry Validation - Deleted marked key \"%s\\%s\"",
                              Limit(path).c_str(), Limit(name).c_str());
      } else {
        anonymous->Validate();
      }
      anonymous->Release();
    } else if (DeleteRegistryKey(path, name)) {
      WriteTraceIfEnabled(Trace(eTraceInfo), "Registry Validation - Deleted unused key \"%s\\%s\"",
                          Limit(path).c_str(), Limit(name).c_str());
    }
  }
  for (CRegEntryBase* entry : m_entries) RemoveIgnoringCase(&values, entry->GetName());
  for (const std::string& name : values)
    if (DeleteRegistryValue(path, name))
      WriteTraceIfEnabled(Trace(eTraceInfo), "Registry Validation - Deleted unused entry \"%s\\%s\"",
                          Limit(path).c_str(), Limit(name).c_str());
  return true;
}

void CAnonymousRegKey::SetName(const char* name) {
  m_instanceLock.lock();
  MarkEntriesNotLoaded();
  CKelvorRegKey::SetName(name);
}

void CAnonymousRegKey::Release() {
  CKelvorRegKey::SetName(nullptr);
  if (m_hKey) {
    RegCloseKey(m_hKey);
    m_hKey = nullptr;
    if (m_bLockHeld) {
      m_bLockHeld = false;
      m_lock.unlock();
    }
  }
  m_instanceLock.unlock();
}
