#include "settings/ArbitraryEntriesRegKey.h"

#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceText.h"
#include "settings/KeyText.h"
#include "settings/RegistryHelpers.h"
#include "settings/SecretNames.h"

namespace {
constexpr size_t kPartCharacters = 1000;
constexpr DWORD kFullPartBytes = (kPartCharacters + 1) * 2;  // 2002
}  // namespace

// The key objects' makers of this kind of child (declared in RegKey.h), here with the class they make.
CKelvorRegKey* CKelvorRegKey::CreateArbitraryEntriesSubKey(const char* name) {
  auto* child = new CArbitraryEntriesRegKey(name, this);
  m_children.push_back(child);
  return child;
}

CArbitraryEntriesRegKey* CKelvorRegKey::AddArbitraryEntriesSubKey(const char* name) {
  auto* child = new CArbitraryEntriesRegKey(name, this);
  m_children.push_back(child);
  return child;
}

void CArbitraryEntriesRegKey::DeleteValueChain(HKEY key, const std::string& name) {
  std::string part = name;
  while (RegDeleteValue(key, part.c_str()) == ERROR_SUCCESS) part += "+";
}

void CArbitraryEntriesRegKey::WriteStoreKeyValue(HKEY key, const store::CKeyIDBase& storeKey, LONG revision) {
  const std::string text = store::FormatKeyText(storeKey, revision);
  std::string name = ByteTextToRegistryName(storeKey.GetName());
  const size_t n = text.size() + 1;  // with the terminating zero
  size_t start = 0;
  if (n > kPartCharacters) {
    const size_t full = (n - 1001) / 1000 + 1;
    for (size_t i = 0; i < full; ++i, start += kPartCharacters) {
      const std::vector<BYTE> data = ByteTextToWideData(text, start, kPartCharacters);
      RegSetValueEx(key, name.c_str(), 0, REG_SZ, data.data(), static_cast<DWORD>(data.size()));
      name += "+";
    }
  }
  const std::vector<BYTE> data = ByteTextToWideData(text, start, text.size() - start);
  RegSetValueEx(key, name.c_str(), 0, REG_SZ, data.data(), static_cast<DWORD>(data.size()));
  // Remove the continuation values of an earlier, longer text.
  DeleteValueChain(key, name + "+");
}

void CArbitraryEntriesRegKey::Sync(store::CAppSettings& store, LONG revision, const std::string& pattern) {
  if (revision <= m_lLastWritten) return;
  if (m_knownNames.empty() && Open(true)) {
    ListRegistryValueNames(m_hKey, &m_knownNames);
    Close();
  }
  const std::vector<store::CKeyIDBase> keys = store.FindKeys(pattern);
  if (!Open(false)) return;
  std::vector<std::string> names;
  for (const store::CKeyIDBase& key : keys) {
    names.push_back(ByteTextToRegistryName(key.GetName()));
    if (key.GetValueRevision(revision) > m_lLastWritten) WriteStoreKeyValue(m_hKey, key, revision);
  }
  if (names != m_knownNames) {
    for (const std::string& known : m_knownNames) {
      if (!known.empty() && known.back() == '+') continue;
      bool found = false;
      for (const std::string& name : names) found = found || name == known;
      if (!found) DeleteValueChain(m_hKey, known);
    }
    m_knownNames = names;
  }
  Close();
  m_lLastWritten = revision;
}

namespace {
bool ReadPart(HKEY key, const std::string& name, std::vector<BYTE>* data) {
  DWORD type = 0, size = 0;
  if (RegQueryValueEx(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  data->assign(size ? size : 1, 0);
  if (RegQueryValueEx(key, name.c_str(), nullptr, &type, data->data(), &size) != ERROR_SUCCESS) return false;
  data->resize(size);
  return true;
}
}  // namespace

void CArbitraryEntriesRegKey::Load(store::CAppSettings& store, store::CChangeSet* changeSet) {
  if (!Open(true)) return;
  std::vector<std::string> names;
  ListRegistryValueNames(m_hKey, &names);
  for (const std::string& name : names) {
    if (name.empty() || name.back() == '+') continue;
    std::string text;
    std::string part = name;
    std::vector<BYTE> data;
    while (ReadPart(m_hKey, part, &data)) {
      text += WideDataToByteText(data.data(), static_cast<DWORD>(data.size()));
      part += "+";
      if (data.size() != kFullPartBytes) break;
    }
    const std::string keyName = RegistryNameToByteText(name);
    if (!store::SetKeyFromText(store, keyName, text, changeSet))
      WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceFatal},
                          "AppSettings - Error in parsing data for key %s", keyName.substr(0, 255).c_str());
  }
  Close();
}

void CArbitraryEntriesRegKey::DumpToTrace(TraceText& text) {
  if (!Open(true)) return;
  AppendTraceText(text, "%s", "\r\n                   --App Settings");
  std::vector<std::string> names;
  ListRegistryValueNames(m_hKey, &names);
  for (const std::string& name : names) {
    std::vector<BYTE> data;
    if (!ReadPart(m_hKey, name, &data)) continue;
    const std::string keyName = RegistryNameToByteText(name);
    const std::string value = IsSecretRegistryName(keyName)
                                  ? std::string("***")
                                  : WideDataToByteText(data.data(), static_cast<DWORD>(data.size()));
    AppendTraceLine(text, "%s = %s", keyName.substr(0, 255).c_str(), value.substr(0, 255).c_str());
  }
  Close();
}
