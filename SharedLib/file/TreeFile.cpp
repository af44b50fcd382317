#include "SharedLib/file/TreeFile.h"

#include <cstring>
#include <memory>

#include "SharedLib/file/FileCE.h"
#include "SharedLib/trace/Trace.h"
#include "host/file/File.h"
#include "host/registry/Registry.h"
#include "host/text/Utf.h"

namespace {

constexpr WORD kKeyMarker = 0x0101;
constexpr WORD kValueMarker = 0x0202;
constexpr WORD kEndMarker = 0xFFFF;
constexpr BYTE kPadding = 0xFE;
constexpr size_t kMaxNameChars = 255;
constexpr size_t kMaxValueBytes = 65536;

void Log(LONG level, const char* text) { WriteCategoryTrace(GetDefaultTraceCategory(), level, "%s", text); }

// ---- writing ----

class CTreeWriter {
 public:
  bool Key(HKEY key, const std::string& name);
  const std::vector<BYTE>& Bytes() const { return m_bytes; }

 private:
  void Put(const void* data, size_t size) {
    const BYTE* p = static_cast<const BYTE*>(data);
    m_bytes.insert(m_bytes.end(), p, p + size);
  }
  void Word(WORD w) { Put(&w, 2); }
  void Dword(DWORD d) { Put(&d, 4); }
  void Pad() {
    if (m_bytes.size() % 2) m_bytes.push_back(kPadding);
  }
  bool Name(const std::string& name) {
    const std::u16string wide = host::Utf8ToUtf16(name);
    if (wide.size() > kMaxNameChars) return false;
    const std::vector<uint8_t> bytes = host::Utf16ToLeBytes(wide, true);
    Put(bytes.data(), bytes.size());
    return true;
  }
  bool Fits() const { return m_bytes.size() <= kTreeFileMaxTreeBytes; }

  std::vector<BYTE> m_bytes;
};

bool CTreeWriter::Key(HKEY key, const std::string& name) {
  Word(kKeyMarker);
  if (!Name(name)) return false;
  char child[1024];
  for (DWORD i = 0;; ++i) {
    DWORD length = sizeof child;
    const LONG result = RegEnumKeyEx(key, i, child, &length, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS) return false;
    HKEY sub = nullptr;
    if (RegOpenKeyEx(key, child, 0, KEY_READ, &sub) != ERROR_SUCCESS) return false;
    const bool ok = Key(sub, child);
    RegCloseKey(sub);
    if (!ok || !Fits()) return false;
  }
  std::vector<BYTE> data(kMaxValueBytes);
  for (DWORD i = 0;; ++i) {
    char valueName[1024];
    DWORD nameLength = sizeof valueName;
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(data.size());
    const LONG result = RegEnumValue(key, i, valueName, &nameLength, nullptr, &type, data.data(), &size);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS) return false;  // includes data over 65536 bytes
    Word(kValueMarker);
    if (!Name(valueName)) return false;
    Dword(type);
    Dword(size);
    Put(data.data(), size);
    Pad();
    if (!Fits()) return false;
  }
  Word(kEndMarker);
  return Fits();
}

// ---- reading ----

struct CParsedValue {
  std::string m_strName;
  DWORD m_dwType = 0;
  std::vector<BYTE> m_data;
};

struct CParsedKey {
  std::string m_strName;
  std::vector<std::unique_ptr<CParsedKey>> m_children;
  std::vector<CParsedValue> m_values;
};

class CTreeReader {
 public:
  CTreeReader(const BYTE* data, size_t size) : m_pData(data), m_size(size) {}
  // Parses one key record at the current position; depth 0 is a top record.
  bool Key(CParsedKey* key, int depth);
  bool AtEnd() {
    SkipPadding();
    return m_at >= m_size;
  }
  size_t Consumed() const { return m_at; }

 private:
  void SkipPadding() {
    if (m_at < m_size && m_pData[m_at] == kPadding && m_at % 2) ++m_at;
  }
  bool Word(WORD* w) {
    if (m_at + 2 > m_size) return false;
    std::memcpy(w, m_pData + m_at, 2);
    m_at += 2;
    return true;
  }
  bool Dword(DWORD* d) {
    if (m_at + 4 > m_size) return false;
    std::memcpy(d, m_pData + m_at, 4);
    m_at += 4;
    return true;
  }
  bool Name(std::string* name) {
    std::u16string wide;
    for (;;) {
      WORD c = 0;
      if (!Word(&c)) return false;
      if (c == 0) break;
      wide.push_back(static_cast<char16_t>(c));
      if (wide.size() > 4096) return false;
    }
    *name = host::Utf16ToUtf8(wide);
    return true;
  }
  bool Marker(WORD* marker) {
    SkipPadding();
    return Word(marker);
  }

  const BYTE* m_pData;
  size_t m_size;
  size_t m_at = 0;
};

// Sub-key names that a restore refuses: too long, or holding characters that no key of the
// program uses and that could change what a path means.
bool IsAcceptableSubKeyName(const std::string& name) {
  if (name.size() >= 128) return false;
  return name.find_first_of("@#%^&<>[]") == std::string::npos;
}

bool CTreeReader::Key(CParsedKey* key, int depth) {
  WORD marker = 0;
  if (!Marker(&marker) || marker != kKeyMarker) return false;
  if (!Name(&key->m_strName)) return false;
  if (depth > 0 && !IsAcceptableSubKeyName(key->m_strName)) return false;
  for (;;) {
    const size_t at = m_at;
    if (!Marker(&marker)) return false;
    if (marker == kEndMarker) return true;
    if (marker == kKeyMarker) {
      m_at = at;
      auto child = std::make_unique<CParsedKey>();
      if (depth > 32 || !Key(child.get(), depth + 1)) return false;
      key->m_children.push_back(std::move(child));
    } else if (marker == kValueMarker) {
      CParsedValue value;
      DWORD size = 0;
      if (!Name(&value.m_strName) || !Dword(&value.m_dwType) || !Dword(&size) || size > m_size - m_at)
        return false;
      value.m_data.assign(m_pData + m_at, m_pData + m_at + size);
      m_at += size;
      key->m_values.push_back(std::move(value));
    } else {
      return false;
    }
  }
}

bool WriteParsedKey(HKEY parent, const std::string& path, const CParsedKey& key) {
  HKEY created = nullptr;
  if (RegCreateKeyEx(parent, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr) !=
      ERROR_SUCCESS)
    return false;
  bool ok = true;
  for (const auto& child : key.m_children) ok = ok && WriteParsedKey(created, child->m_strName, *child);
  for (const CParsedValue& value : key.m_values)
    ok = ok && RegSetValueEx(created, value.m_strName.c_str(), 0, value.m_dwType, value.m_data.data(),
                             static_cast<DWORD>(value.m_data.size())) == ERROR_SUCCESS;
  RegCloseKey(created);
  return ok;
}

// The header's length in bytes with its zero character; 0 when it cannot be read.
size_t ReadHeader(HANDLE file, std::string* header) {
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return 0;
  std::vector<BYTE> bytes((kTreeFileMaxHeaderChars + 1) * 2);
  DWORD read = 0;
  if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) return 0;
  std::u16string wide;
  for (DWORD at = 0; at + 1 < read; at += 2) {
    const char16_t c = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
    if (c == 0) {
      *header = host::Utf16ToUtf8(wide);
      return at + 2;
    }
    wide.push_back(c);
  }
  // No zero character within the first 1025: the header is what was read.
  *header = host::Utf16ToUtf8(wide);
  return read - read % 2;
}

}  // namespace

bool WriteTreeFile(CFileCE* file, const std::string& header, const std::vector<CTreeFileKey>& keys) {
  const std::u16string wideHeader = host::Utf8ToUtf16(header);
  if (wideHeader.size() > kTreeFileMaxHeaderChars) {
    Log(eTraceFatal, "Registry version string too long. Failed to backup.");
    return false;
  }
  CTreeWriter writer;
  for (const CTreeFileKey& tree : keys) {
    HKEY key = nullptr;
    bool ok = RegOpenKeyEx(HKEY_CURRENT_USER, tree.m_strKeyPath.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
    ok = ok && writer.Key(key, tree.m_strName);
    if (key) RegCloseKey(key);
    if (!ok) {
      Log(eTraceError, "Error backing up the registry keys");
      return false;
    }
  }
  const std::vector<uint8_t> headerBytes = host::Utf16ToLeBytes(wideHeader, true);
  if (!file->Write(headerBytes.data(), static_cast<UINT>(headerBytes.size())) ||
      !file->Write(writer.Bytes().data(), static_cast<UINT>(writer.Bytes().size()))) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Error writing to registry backup file, cause = %d",
                       static_cast<int>(GetLastError()));
    return false;
  }
  return true;
}

bool ReadTreeFileHeader(HANDLE file, std::string* header) {
  if (ReadHeader(file, header) == 0) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Error reading from registry backup file, cause = %d",
                       static_cast<int>(GetLastError()));
    return false;
  }
  return true;
}

bool ReadTreeFromFile(HANDLE file, const std::string& targetKeyPath, const std::string& treeName) {
  std::string header;
  const size_t start = ReadHeader(file, &header);
  std::vector<BYTE> bytes(kTreeFileMaxTreeBytes);
  DWORD read = 0;
  if (start == 0 || SetFilePointer(file, static_cast<LONG>(start), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
      !ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Error reading from registry backup file, cause = %d",
                       static_cast<int>(GetLastError()));
    return false;
  }
  CTreeReader reader(bytes.data(), read);
  std::unique_ptr<CParsedKey> wanted;
  bool parsed = true;
  while (!reader.AtEnd()) {
    auto tree = std::make_unique<CParsedKey>();
    if (!reader.Key(tree.get(), 0)) {
      parsed = false;
      break;
    }
    if (!wanted && tree->m_strName == treeName) wanted = std::move(tree);
  }
  if (!parsed || reader.Consumed() != read) {
    Log(eTraceError, "Registry failed to restore correctly");
    return false;
  }
  return wanted && WriteParsedKey(HKEY_CURRENT_USER, targetKeyPath, *wanted);
}
