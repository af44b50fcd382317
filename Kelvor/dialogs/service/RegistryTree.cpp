/*
 * Reads registry keys in two ways: into a tree of branches and entries whose values are edited as
 * copies, and into text for the program log. Both walks take a key's named sub-keys before its own
 * entries, and each has its own list of names to leave out. A branch builds its whole subtree on
 * construction, and each entry fetches its value through WithTyped, which turns a type code into a
 * typed entry object. Range tests, defaults and writing back go the same way, so a type WithTyped
 * doesn't know has an empty copy and is never written.
 */
#include "Kelvor/dialogs/service/RegistryTree.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceText.h"
#include "settings/ArbitraryEntriesRegKey.h"
#include "settings/RegKey.h"
#include "settings/registry/Registry.h"

namespace service {

namespace {

// Null when the object isn't an entry of exactly this value type, which WithTyped uses to confirm
// what the type code claims.
template <class T>
CRegEntry<T>* Typed(CRegEntryBase* entry) {
  return dynamic_cast<CRegEntry<T>*>(entry);
}

// The attribute lets the compiler check the arguments against the format. It stands on a
// declaration of its own because GCC doesn't accept it after the declarator of a definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // Enough for the numbers formatted here: the longest text is three doubles of at most 22
  // characters and two tabs, 68 in all. Longer output would be cut at 127 characters, so string
  // values are returned directly and don't pass through here.
  char buffer[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// Calls f with the typed entry object of the code (types 1 to 7 and 11); false for the rest.
template <class F>
bool WithTyped(CRegEntryBase* entry, F&& f) {
  // A null entry, an unlisted code, or an object that doesn't match its code gives false without f
  // having run. The comma expressions drop the result of f, so f may return nothing.
  if (!entry) return false;
  switch (entry->GetTypeCode()) {
    case 1:
      if (auto* e = Typed<bool>(entry)) return f(*e), true;
      break;
    case 2:
      if (auto* e = Typed<BYTE>(entry)) return f(*e), true;
      break;
    case 3:
      if (auto* e = Typed<LONG>(entry)) return f(*e), true;
      break;
    case 4:
      if (auto* e = Typed<DWORD>(entry)) return f(*e), true;
      break;
    case 5:
      if (auto* e = Typed<WORD>(entry)) return f(*e), true;
      break;
    case 6:
      if (auto* e = Typed<double>(entry)) return f(*e), true;
      break;
    case 7:
      if (auto* e = Typed<std::string>(entry)) return f(*e), true;
      break;
    case 11:
      if (auto* e = Typed<C3DCoord>(entry)) return f(*e), true;
      break;
    default: break;
  }
  return false;
}

// The codes left out have no case in WithTyped. Code 11, the coordinate, lies between them and
// stays in, which is why the range starts at 12.
bool IsLeftOutOfTree(DWORD code, const std::string& name) {
  if (code == 9 || code == 10 || (code >= 12 && code <= 18)) return true;
  return name == "Version" || name == "Manufacturer" || name == "Product" || name == "LowAccPositionIndex";
}

// Shorter than the tree's list: "LowAccPositionIndex" does appear in the log, and no type is left
// out by its code.
bool IsLeftOutOfDump(const std::string& name) {
  return name == "Version" || name == "Manufacturer" || name == "Product";
}

// Narrowed to 8-bit characters and cut to 255 characters, as the log takes them.
std::string ForLog(const std::string& text) { return text.substr(0, 255); }

}  // namespace

void AppendRegistryKeyValues(CKelvorRegKey* key, const std::string& prefix, TraceText& text) {
  for (CKelvorRegKey* child : key->GetChildren()) {
    // An anonymous key is skipped here, so its values reach the log only when a caller binds it
    // and passes it in directly, as LogAllRegistryValues does.
    if (child->IsAnonymous() || !child->IsNamed()) continue;
    AppendRegistryKeyValues(child, prefix + child->GetName() + "\\", text);
  }
  std::vector<CRegEntryBase*> entries;
  key->AppendEntries(&entries);
  for (CRegEntryBase* entry : entries) {
    const std::string name = entry->GetName() ? entry->GetName() : "";
    if (IsLeftOutOfDump(name)) continue;
    std::string value = entry->GetValueText();
    // Tested before the masking, so a secret that is empty gets no line, and "***" in the log
    // means that a value is set.
    if (value.empty()) continue;
    // Must come before the line is built, and looks at the full name, not at the one shortened for
    // the log.
    if (IsSecretRegistryName(name)) value = "***";
    AppendTraceLine(text, "%s%s = %s", ForLog(prefix).c_str(), ForLog(name).c_str(), ForLog(value).c_str());
  }
}

// ---- CRegistryEntry ----

CRegistryEntry::CRegistryEntry(CRegEntryBase* entry, std::string name)
    : CRegistryItem(true), m_strName(std::move(name)), m_pEntry(entry) {
  // For a type WithTyped doesn't handle, or a null entry, the copy stays std::monostate; its text
  // is then empty and WriteBack does nothing.
  WithTyped(entry, [&](auto& typed) { m_copy = typed.GetValue(); });
}

// Code 0 stands for no entry object. It matches no case in the switches below, so the type reads
// "Unknown Type" and no character is allowed.
DWORD CRegistryEntry::GetTypeCode() const { return m_pEntry ? m_pEntry->GetTypeCode() : 0; }

std::string CRegistryEntry::GetValueText() const {
  // Formats the copy and not the entry, so an edit shows before it is written back. The last
  // branch takes the coordinate, as three numbers with tabs between them; a further alternative in
  // CCopy would land there too and fail to compile without x, y and z.
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          return std::string();
        else if constexpr (std::is_same_v<T, bool>)
          return Format("%d", v ? 1 : 0);
        else if constexpr (std::is_same_v<T, BYTE> || std::is_same_v<T, WORD>)
          return Format("%d", int(v));
        else if constexpr (std::is_same_v<T, LONG>)
          return Format("%d", int(v));
        // An unsigned value shows as a signed one, as the editor has always shown it.
        else if constexpr (std::is_same_v<T, DWORD>)
          return Format("%d", static_cast<int>(v));
        else if constexpr (std::is_same_v<T, double>)
          return Format("%.15lg", v);
        else if constexpr (std::is_same_v<T, std::string>)
          return v;
        else
          return Format("%.15lg\t%.15lg\t%.15lg", v.x, v.y, v.z);
      },
      m_copy);
}

// A bool has the fixed range 0 to 1, whether or not its entry has limits. Strings, coordinates and
// entries without limits give an empty text, which GetInfoText takes as "leave this part out".
std::string CRegistryEntry::GetMinimumText() const {
  const DWORD code = GetTypeCode();
  if (code == 1) return "0";
  if (!m_pEntry || !m_pEntry->HasLimits()) return std::string();
  switch (code) {
    case 2: return Format("%d", int(Typed<BYTE>(m_pEntry)->GetMin()));
    case 3: return Format("%d", int(Typed<LONG>(m_pEntry)->GetMin()));
    case 4: return Format("%d", static_cast<int>(Typed<DWORD>(m_pEntry)->GetMin()));
    case 5: return Format("%d", int(Typed<WORD>(m_pEntry)->GetMin()));
    case 6: return Format("%.15lg", Typed<double>(m_pEntry)->GetMin());
    default: return std::string();
  }
}

std::string CRegistryEntry::GetMaximumText() const {
  const DWORD code = GetTypeCode();
  if (code == 1) return "1";
  if (!m_pEntry || !m_pEntry->HasLimits()) return std::string();
  switch (code) {
    case 2: return Format("%d", int(Typed<BYTE>(m_pEntry)->GetMax()));
    case 3: return Format("%d", int(Typed<LONG>(m_pEntry)->GetMax()));
    // Printed unsigned, so a limit of 4294967295 reads in full, while GetValueText shows a value
    // with the same bits as -1.
    case 4: return Format("%u", unsigned(Typed<DWORD>(m_pEntry)->GetMax()));
    case 5: return Format("%u", unsigned(Typed<WORD>(m_pEntry)->GetMax()));
    case 6: return Format("%.15lg", Typed<double>(m_pEntry)->GetMax());
    default: return std::string();
  }
}

std::string CRegistryEntry::GetTypeText() const {
  switch (GetTypeCode()) {
    case 1: return "Bool";
    case 2: return "Unsigned Byte";
    case 3: return "Integer";
    case 4: return "Unsigned Integer";
    case 5: return "Unsigned Short";
    case 6: return "Double";
    case 7: return "String";
    case 11: return "3D Coord";
    case 8:
    case 9:
    case 16:
    case 18: return "Unexpected Type";
    default: return "Unknown Type";
  }
}

std::string CRegistryEntry::GetInfoText() const {
  std::string info;
  if (const std::string minimum = GetMinimumText(); !minimum.empty()) info += "Minimum: " + minimum + ", ";
  if (const std::string maximum = GetMaximumText(); !maximum.empty()) info += "Maximum: " + maximum + ", ";
  return info + "Type: " + GetTypeText();
}

unsigned CRegistryEntry::GetCharacterClasses() const {
  // Judged by the first character of the minimum's text: "-20" makes the range signed, "0"
  // doesn't. Without limits the range counts as signed, so an Integer gets 40 instead of 8 and a
  // Double 104 instead of 72.
  const bool unsignedRange =
      m_pEntry && m_pEntry->HasLimits() && !GetMinimumText().empty() && GetMinimumText()[0] != '-';
  switch (GetTypeCode()) {
    case 1:
    case 2:
    case 4:
    case 5: return 8;
    case 3: return unsignedRange ? 8 : 40;
    case 6: return unsignedRange ? 72 : 104;
    case 7: return 511;
    case 11: return 104;
    default: return 0;
  }
}

bool CRegistryEntry::IsInRange(const CCopy& candidate) const {
  const DWORD code = GetTypeCode();
  if (code == 1 || code == 7) return true;
  bool inRange = false;
  // The entry's own value type decides which alternative the candidate must hold. LONG{5} for a
  // byte entry therefore fails although 5 lies within its limits; nothing is converted.
  WithTyped(m_pEntry, [&](auto& typed) {
    using T = std::decay_t<decltype(typed.GetDefault())>;
    if (const T* value = std::get_if<T>(&candidate)) inRange = typed.IsInRange(*value);
  });
  return inRange;
}

// Changes the copy alone; the entry keeps its value until WriteBack.
void CRegistryEntry::CopyDefault() {
  WithTyped(m_pEntry, [&](auto& typed) { m_copy = typed.GetDefault(); });
}

void CRegistryEntry::WriteBack() const {
  // Const because it changes the entry object and not this snapshot. A copy holding another type
  // than the entry's is not written.
  WithTyped(m_pEntry, [&](auto& typed) {
    using T = std::decay_t<decltype(typed.GetDefault())>;
    if (const T* value = std::get_if<T>(&m_copy)) typed.SetValue(*value, eLogAlways);
  });
}

// ---- CRegistryBranch ----

CRegistryBranch::CRegistryBranch(CKelvorRegKey* key, const std::string& parentPath, bool root)
    : CRegistryItem(false), m_pKey(key) {
  // Has to be complete before the loops below, which hand it on: "Common\" makes the sub-key's
  // path "Common\Empty\" and an entry's name "Common\Byte". The root adds nothing, so no path
  // starts with its name.
  if (!root) m_strPath = parentPath + (key->GetName() ? key->GetName() : "") + "\\";
  // An anonymous key stands for one sub-key at a time and has none while unbound: not listed.
  for (CKelvorRegKey* child : key->GetChildren())
    if (!child->IsAnonymous() && child->IsNamed())
      m_branches.push_back(std::make_unique<CRegistryBranch>(child, m_strPath));
  std::vector<CRegEntryBase*> entries;
  key->AppendEntries(&entries);
  for (CRegEntryBase* entry : entries) {
    const std::string name = entry->GetName() ? entry->GetName() : "";
    if (IsLeftOutOfTree(entry->GetTypeCode(), name)) continue;
    m_entries.push_back(std::make_unique<CRegistryEntry>(entry, m_strPath + name));
  }
}

CRegistryBranch::~CRegistryBranch() = default;

// ---- The dump ----

void LogAllRegistryValues(CRegistry& registry) {
  TraceText text(GetDefaultTraceCategory(), eTraceInfo);
  AppendTraceText(text, "%s", "Registry: *** All registry values follow ***");
  AppendRegistryKeyValues(registry.GetRootRegKey(), std::string(), text);
  std::vector<std::string> modules;
  // Without the module key or a list of modules this part is left out and the dump goes on.
  if (CAnonymousRegKey* module = registry.GetValveModuleRegKey();
      module && registry.ListValveCalibrationModules(&modules)) {
    for (const std::string& name : modules) {
      // One key object serves all modules: it is bound to each in turn, read under that module's
      // name as prefix, and unbound again before the next.
      module->Bind(name.c_str());
      AppendRegistryKeyValues(module, name + "\\", text);
      module->Unbind();
    }
  }
  // These sections write their own lines into the same text; one that doesn't exist is null and is
  // passed over.
  for (CArbitraryEntriesRegKey* key : {registry.GetCommonAppSettingsRegKey(), registry.GetMachineAppSettingsRegKey(),
                                       registry.GetOperationAppSettingsRegKey()})
    if (key) key->DumpToTrace(text);
  FlushTraceText(text);
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Registry: ***   End of registry values   ***");
}

}  // namespace service
