#pragma once
// A snapshot of the program's registry sections for the registry settings editor: a tree of
// branches (one per key object) holding entries (one per editable value) with a private copy of
// each value. Edits change only the copies; WriteBack writes a copy through its entry object.
// Also the registry value dump that writes every value to the program log at start-up and after
// a configuration restore, with secrets (passwords, access codes, keys) shown as "***".
// UI thread; the key and entry objects must outlive the tree.

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "SharedLib/numeric/Coord.h"
#include "host/win/WinTypes.h"
#include "settings/SecretNames.h"

class CKelvorRegKey;
class CRegEntryBase;
class CRegistry;
struct TraceText;

namespace service {

class CRegistryItem {
 public:
  explicit CRegistryItem(bool isEntry) : m_bIsEntry(isEntry) {}
  virtual ~CRegistryItem() = default;
  bool IsEntry() const { return m_bIsEntry; }

 private:
  bool m_bIsEntry;
};

class CRegistryEntry : public CRegistryItem {
 public:
  using CCopy = std::variant<std::monostate, bool, BYTE, LONG, DWORD, WORD, double, std::string, C3DCoord>;

  // Copies the entry's current value.
  CRegistryEntry(CRegEntryBase* entry, std::string name);

  const std::string& GetName() const { return m_strName; }
  CRegEntryBase* GetEntryObject() const { return m_pEntry; }
  DWORD GetTypeCode() const;
  const CCopy& GetCopy() const { return m_copy; }

  std::string GetValueText() const;
  std::string GetMinimumText() const;
  std::string GetMaximumText() const;
  std::string GetTypeText() const;
  // "Minimum: a, Maximum: b, Type: t", the range parts only when there is a text for them.
  std::string GetInfoText() const;
  // The CQM_Edit character classes of the value's edit.
  unsigned GetCharacterClasses() const;
  // Types 1 and 7 always pass; 2 to 6 and 11 ask the entry object; the rest fail.
  bool IsInRange(const CCopy& candidate) const;
  void SetCopy(const CCopy& candidate) { m_copy = candidate; }
  // The copy := the entry's default.
  void CopyDefault();
  // The entry := the copy (the entry's SetValue logs the change).
  void WriteBack() const;

 private:
  std::string m_strName;
  CRegEntryBase* m_pEntry;
  CCopy m_copy;
};

class CRegistryBranch : public CRegistryItem {
 public:
  // Builds the whole subtree of the key; root: the path stays empty.
  CRegistryBranch(CKelvorRegKey* key, const std::string& parentPath, bool root = false);
  ~CRegistryBranch() override;

  const std::string& GetPath() const { return m_strPath; }
  CKelvorRegKey* GetKey() const { return m_pKey; }
  const std::vector<std::unique_ptr<CRegistryEntry>>& GetEntries() const { return m_entries; }
  const std::vector<std::unique_ptr<CRegistryBranch>>& GetBranches() const { return m_branches; }
  bool HasContent() const { return !m_entries.empty() || !m_branches.empty(); }

 private:
  std::vector<std::unique_ptr<CRegistryEntry>> m_entries;
  std::vector<std::unique_ptr<CRegistryBranch>> m_branches;
  CKelvorRegKey* m_pKey;
  std::string m_strPath;
};

// Adds a continuation line "<prefix><name> = <value>" per value of the key and its named
// sub-keys (sub-keys first), leaving out empty texts and "Version", "Manufacturer", "Product".
void AppendRegistryKeyValues(CKelvorRegKey* key, const std::string& prefix, TraceText& text);

// Writes every registry value of the registry object to the program log as one entry.
void LogAllRegistryValues(CRegistry& registry);

}  // namespace service
