/*
 * Writes the settings store to an XML text and reads it back, and carries values from an older
 * node-tree form into keys of the store. Saving stamps the time, formats the Machine and Display
 * keys and hands the text to a document class that keeps a backup. Loading resets the store to
 * defaults, parses the file or its backup, fills the store from the Data element, declares the
 * program's keys and then upgrades any node tree it found. Element names pass through one encoder
 * on the way out and its inverse on the way in, so the two must change together.
 */
#include "Kavren/settings/SettingsFile.h"

#include <tinyxml2.h>

#include <strings.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

#include <mutex>

#include "Kavren/settings/KeyAttributes.h"
#include "Kavren/settings/LegacyNodeTree.h"
#include "Kavren/settings/Mold.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/settings/XmlFaultPosition.h"
#include "SharedLib/file/SafeFileHandler.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceText.h"
#include "SharedLib/xml/BackedUpXmlDocument.h"
#include "host/file/FileSystem.h"
#include "host/text/Utf.h"
#include "settings/KeyText.h"

namespace kavren {

namespace {

// One limit serves three measures: characters of the file path, characters of a single name
// component, and UTF-16 units of an upgraded text value.
constexpr size_t kMaxPath = 1023;
constexpr UINT kManufacturerStringId = 20187;
const char kRootName[] = "ZVKR.Settings";
const char kDeveloperMenuKey[] = "Display.Application.EnableDeveloperMenu";
const char kDeveloperAccessCodeKey[] = "Display.Application.DeveloperAccessCode";

TraceHandle Level(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

// Saves from the UI thread and from the threaded worker take turns: each writes one whole file.
std::mutex g_saveLock;

// Whether the parsed document has a root element of either form; what the load refuses further
// in (a broken node tree) is not looked at.
bool HasSettingsRoot(const tinyxml2::XMLDocument& document) {
  const tinyxml2::XMLElement* root = document.RootElement();
  return root && (std::string(root->Name()) == kRootName || std::string(root->Name()) == "_");
}

// Compares against ASCII ranges rather than calling isalnum, so the result does not depend on the
// locale and a byte of a multi-byte UTF-8 letter counts as not plain.
bool IsPlainNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Gives UTC without a year, for example "05Mar 14:07:09.042". gmtime_r fills a local struct, where
// gmtime would share a static one between threads.
std::string SaveTimeText() {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const long milliseconds =
      static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%02d%s %02d:%02d:%02d.%03ld", utc.tm_mday, kMonths[utc.tm_mon], utc.tm_hour,
                utc.tm_min, utc.tm_sec, milliseconds);
  return buffer;
}

// A missing attribute and an empty one both give kNoValue, so a key without a min differs from one
// whose min is 0.
double NumberAttribute(const tinyxml2::XMLElement& element, const char* name) {
  const char* text = element.Attribute(name);
  return text && *text ? std::strtod(text, nullptr) : kNoValue;
}

std::string TextAttribute(const tinyxml2::XMLElement& element, const char* name) {
  const char* text = element.Attribute(name);
  return text ? text : "";
}

// Writes to keys that Find locates and never creates one, so the keys must be declared before an
// upgrade. All flag and integer node types go through an int key, a flag as 1 or 0. False means
// that no key of that name was found or that the node type has no counterpart here.
bool UpgradeKey(store::CAppSettings& store, const CNodeBase& node, const std::string& name) {
  switch (node.GetType()) {
    case eNodeFlag:
    case eNodeByte:
    case eNodeInt32:
    case eNodeUInt32:
    case eNodeUInt16: {
      store::CKeyID<int> key;
      if (!key.Find(store, name)) return false;
      int value = 0;
      if (node.GetType() == eNodeFlag) value = static_cast<const CFlagNode&>(node).GetValue() ? 1 : 0;
      if (node.GetType() == eNodeByte) value = static_cast<const CByteNode&>(node).GetValue();
      if (node.GetType() == eNodeInt32) value = static_cast<const CInt32Node&>(node).GetValue();
      if (node.GetType() == eNodeUInt32) value = static_cast<int>(static_cast<const CUInt32Node&>(node).GetValue());
      if (node.GetType() == eNodeUInt16) value = static_cast<const CUInt16Node&>(node).GetValue();
      key.SetValue(value, nullptr);
      return true;
    }
    case eNodeDouble: {
      store::CKeyID<double> key;
      if (!key.Find(store, name)) return false;
      key.SetValue(static_cast<const CNodeWithMinMaxNullDefault&>(node).GetValue(), nullptr);
      return true;
    }
    case eNodeText: {
      store::CKeyID<std::string> key;
      if (!key.Find(store, name)) return false;
      // The store's texts are UTF-8: narrowing each unit to its low byte would turn every
      // letter beyond Latin-1 into another one and leave bytes no UTF-8 reader takes.
      std::u16string wide = static_cast<const CTextNode&>(node).GetValue();
      // The cut is made before the conversion, so it counts UTF-16 units; the UTF-8 text may hold
      // more than 1023 bytes.
      if (wide.size() > kMaxPath) wide.resize(kMaxPath);
      const std::string text = host::Utf16ToUtf8(wide);
      key.SetValue(text, nullptr);
      return true;
    }
    case eNodeCoord: {
      store::CKeyID<C3DCoord> key;
      if (!key.Find(store, name)) return false;
      key.SetValue(static_cast<const CCoordNode&>(node).GetValue(), nullptr);
      return true;
    }
    default: return false;
  }
}

// Returns how many keys took a value.
int UpgradeSubtree(store::CAppSettings& store, const CSettingsTree& level, const std::string& prefix) {
  int upgraded = 0;
  for (const auto& [name, child] : level.GetChildren()) {
    std::string narrow = NarrowName(name);
    if (narrow.size() > kMaxPath) narrow.resize(kMaxPath);
    // The name of the level passed in is not part of the path; its children's names are. With
    // prefix "Machine", a group "Paver" holding "Width" yields "Machine.Paver.Width". A group is
    // descended into and never tried as a key itself.
    const std::string full = prefix + "." + narrow;
    if (child->GetNode().GetType() == eNodeGroup) {
      upgraded += UpgradeSubtree(store, *child, full);
    } else if (UpgradeKey(store, child->GetNode(), full)) {
      WriteTraceIfEnabled(Level(eTraceInfo), "Upgrading settings key <%s>", full.c_str());
      ++upgraded;
    }
  }
  return upgraded;
}

// True when the node was there and carried over.
bool UpgradeTargetId(store::CAppSettings& store, const CSettingsTree& tree, const char* path, const char* key,
                     int defaultValue) {
  const CSettingsTree* found = FindLegacyNode(tree, path);
  if (!found) return false;
  const CNodeBase& node = found->GetNode();
  unsigned char value = 0;
  if (node.GetType() == eNodeByte)
    value = static_cast<const CByteNode&>(node).GetValue();
  else if (node.GetType() == eNodeFlag)
    value = static_cast<const CFlagNode&>(node).GetValue() ? 1 : 0;
  else
    return false;  // not an 8-bit node: nothing of use to carry over
  // These nodes have another path than their key, so the name matching of UpgradeSubtree cannot
  // carry them. The key is initialised here with its own default instead of being looked up.
  store::CKeyIDint<unsigned char> target;
  target.Initialise(store, key, NumberKey(defaultValue, 1, 16));
  target.Set(value, nullptr);
  return true;
}

}  // namespace

// An empty prefix gives "Settings.persist" and "Old" gives "OldSettings.persist", which is a
// different file from the ".old" backup that loading falls back on.
std::string GetSettingsPersistPath(const std::string& prefix) {
  return GetDiskFolder() + "\\Persist\\" + prefix + "Settings.persist";
}

std::string EncodeElementName(const std::string& component) {
  // An empty component is not plain, which also keeps component[0] below from being read on an
  // empty string. A leading "-" is refused because an XML name cannot begin with it.
  bool plain = !component.empty();
  for (char c : component)
    if (!IsPlainNameCharacter(c)) plain = false;
  if (plain && component[0] != '-') {
    // The extra "_" keeps the escape prefix unambiguous: "3D" becomes "_3D" and "_Q" becomes
    // "__Q", so a name starting with "_Q" can come from the escaped form alone.
    const bool marked = component[0] == '_' || (component[0] >= '0' && component[0] <= '9');
    return marked ? "_" + component : component;
  }
  // Here "_" is escaped too, as "_5F", so every underscore after the prefix starts an escape. "A
  // b" becomes "_QA_20b", and an empty component becomes just "_Q".
  std::string out = "_Q";
  for (char c : component) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out += c;
    } else {
      char hex[4];
      // The cast matters where char is signed: byte C3 would otherwise widen to FFFFFFC3 and be
      // cut to "_FF" by the four-byte buffer. UTF-8 letters are escaped byte by byte.
      std::snprintf(hex, sizeof hex, "_%02X", static_cast<unsigned char>(c));
      out += hex;
    }
  }
  return out;
}

std::string DecodeElementName(const std::string& element) {
  // Without the escape prefix at most one leading "_" is dropped, so "__x" gives "_x" and "_3D"
  // gives "3D".
  if (element.compare(0, 2, "_Q") != 0) return element.empty() || element[0] != '_' ? element : element.substr(1);
  std::string out;
  for (size_t i = 2; i < element.size(); ++i) {
    // An underscore not followed by two hex digits is kept as it stands, so a malformed escape is
    // neither an error nor a read past the end.
    if (element[i] == '_' && i + 2 < element.size() && IsHexDigit(element[i + 1]) && IsHexDigit(element[i + 2])) {
      out += static_cast<char>(std::strtol(element.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += element[i];
    }
  }
  return out;
}

std::string FormatSettingsFile(store::CAppSettings& store, LONG revision) {
  store::CXmlKeyFormat format;
  format.elementName = &EncodeElementName;
  format.lineEnd = "\r\n";
  std::string text = std::string("<") + kRootName + ">\r\n    <Data>\r\n";
  // Keys outside these two patterns are not saved, and neither is a node tree: a file loaded from
  // the older form is written in the new form at the next save.
  for (const char* pattern : {"Machine.*", "Display.*"}) {
    std::vector<store::CKeyIDBase> keys = store.FindKeys(pattern);
    text += store::FormatKeysAsXml(revision, &keys, 3, format);
  }
  text += std::string("    </Data>\r\n</") + kRootName + ">\r\n";
  return text;
}

bool SavePersistentSettings(store::CAppSettings& store, const std::string& path) {
  // Held from reading the previous time to putting it back, so that one save cannot take another's
  // unfinished stamp for the previous time.
  std::lock_guard<std::mutex> lock(g_saveLock);
  const DWORD start = GetCurrentTickCount();
  store::CKeyID<std::string> saveTime;
  saveTime.Initialise(store, "Display.Application.LastSettingsSaveTime", DefaultKeyAttributes());
  const std::string previousTime = saveTime.GetValue();
  // Set before formatting and before the revision is fetched, because this key lies under
  // "Display." and the file is meant to carry its own save time.
  saveTime.SetValue(SaveTimeText(), nullptr);
  CBackedUpXmlDocument file(path);
  const bool saved = file.SaveTextWithBackup(FormatSettingsFile(store, store.GetRevision()));
  // The save time records saves that reached the disk only.
  if (!saved) saveTime.SetValue(previousTime, nullptr);
  WriteTraceIfEnabled(Level(eTraceInfo), "Saved persistent settings in %dms",
                      static_cast<int>(GetCurrentTickCount() - start));
  if (!saved) WriteTraceIfEnabled(Level(eTraceError), "Could not save settings file %s", path.c_str());
  return saved;
}

void ReadSettingsData(store::CAppSettings& store, const tinyxml2::XMLElement& element, const std::string& prefix) {
  for (const tinyxml2::XMLElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
    std::string type = TextAttribute(*child, "type");
    std::string value = TextAttribute(*child, "value");
    // The second spelling is tried when both attributes are empty; a key with a type but an empty
    // value keeps its first reading.
    if (type.empty() && value.empty()) {
      type = TextAttribute(*child, "__type__");
      value = TextAttribute(*child, "__value__");
    }
    const std::string name = DecodeElementName(child->Name());
    const std::string full = prefix.empty() ? name : prefix + "." + name;
    // An element without a type is a group: its name extends the prefix, so Distance inside Units
    // inside Display becomes "Display.Units.Distance". An element with a type is a key, and its
    // children are not visited.
    if (type.empty()) {
      ReadSettingsData(store, *child, full);
      continue;
    }
    store::CKeyAttributes attributes;
    attributes.nullable = !TextAttribute(*child, "nullable").empty();
    attributes.defaultnum = NumberAttribute(*child, "defaultnum");
    attributes.min = NumberAttribute(*child, "min");
    attributes.max = NumberAttribute(*child, "max");
    attributes.minwarning = NumberAttribute(*child, "minwarning");
    attributes.maxwarning = NumberAttribute(*child, "maxwarning");
    attributes.defaultstr = TextAttribute(*child, "defaultstr");
    // Committed at once, without a log line of its own: the values are logged together (the
    // developer access code masked) once the load is done.
    store::CChangeSet quiet(true);
    store::LoadKeyFromText(store, full, attributes, type, value, &quiet);
  }
}

void UpgradeLegacySettings(store::CAppSettings& store, const CSettingsTree& tree) {
  // Every top-level node is tried under both roots, one top-level level at a time, so that a
  // group that gives no key at all can be named in the log.
  std::map<std::u16string, int> upgraded;
  for (const char* prefix : {"Machine", "Display"}) {
    for (const auto& [name, child] : tree.GetChildren()) {
      // UpgradeSubtree names keys from children, so the node is put under an empty parent to make
      // its own name part of the path. It is a copy because the source tree is const and keeps its
      // nodes.
      CSettingsTree single;
      single.InsertChild(std::make_unique<CSettingsTree>(*child));
      upgraded[name] += UpgradeSubtree(store, single, prefix);
    }
  }
  // Passed directly, without the wrapper, so "Common" drops out of the path: a node "Units" in it
  // is tried as "Display.Units" and "Machine.Units".
  const CSettingsTree* common = FindLegacyNode(tree, "Common");
  if (common && common->GetNode().GetType() == eNodeGroup) {
    upgraded[common->GetNode().GetName()] +=
        UpgradeSubtree(store, *common, "Display") + UpgradeSubtree(store, *common, "Machine");
  }
  // The bool adds 1 or 0 to the count, so a carried target ID alone is enough to spare the Paver
  // group the warning below.
  upgraded[u"Paver"] +=
      UpgradeTargetId(store, tree, "Paver.ZWJ.TargetIdLeft", "Machine.Paver.ZWJ.DeviceHandler.LeftNK255.TargetID", 9);
  upgraded[u"Paver"] += UpgradeTargetId(store, tree, "Paver.ZWJ.TargetIdRight",
                                        "Machine.Paver.ZWJ.DeviceHandler.RightNK255.TargetID", 10);
  for (const auto& [name, child] : tree.GetChildren())
    if (child->GetNode().GetType() == eNodeGroup && upgraded[name] == 0)
      WriteTraceIfEnabled(Level(eTraceWarning), "Settings node group <%s> holds no key of this program: not upgraded",
                          NarrowName(name).c_str());
}

void LogAllValues(store::CAppSettings& store) {
  TraceText text(GetDefaultTraceCategory(), eTraceInfo);
  AppendTraceLine(text, "All settings values follow");
  std::vector<store::CKeyIDBase> keys = store.FindKeys("*");
  for (const store::CKeyIDBase& key : keys) {
    const std::string name = key.GetName();
    if (name.compare(0, 8, "Deleted.") == 0) continue;
    // Once the developer menu is enabled this key holds its access code.
    if (name == kDeveloperMenuKey || name == kDeveloperAccessCodeKey) {
      AppendTraceLine(text, "%s = (masked)", name.c_str());
      continue;
    }
    AppendTraceLine(text, "%s =%s", name.c_str(), store::FormatKeyText(key, store::LATEST_REVISION).c_str());
  }
  FlushTraceText(text);
}

bool LoadPersistentSettings(store::CAppSettings& store, const std::string& givenPath) {
  const std::string path = givenPath.substr(0, kMaxPath);
  const std::string workingCopy = GetMoldWorkingCopy().GetKeyPath();
  if (HasKeysBelow(store, workingCopy)) RemoveKeysBelow(store, workingCopy);
  {
    // The block ends this change set before any value from the file is read, keeping the reset
    // apart from the loaded values.
    store::CChangeSet defaults(true);
    for (const store::CKeyIDBase& key : store.FindKeys("*")) key.SetToDefault(&defaults);
  }

  CSettingsTree tree;
  bool result = true;
  const bool present = IsExistingFile(path);
  tinyxml2::XMLDocument document;
  std::string text;
  bool read = present && ReadXmlFileText(path, &text);
  // Parse works on its own copy of the characters, so the text stays intact for the fault search
  // further down.
  bool parsed = read && document.Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS;
  // A file that is there but does not load is put back from the backup that the saves keep.
  if (present && !(parsed && HasSettingsRoot(document))) {
    const std::string backup = path + ".old";
    std::string backupText;
    tinyxml2::XMLDocument backupDocument;
    if (ReadXmlFileText(backup, &backupText) &&
        backupDocument.Parse(backupText.data(), backupText.size()) == tinyxml2::XML_SUCCESS &&
        HasSettingsRoot(backupDocument)) {
      // FALSE lets the copy overwrite the broken file. If the copy fails, loading still goes on
      // from the backup's content in memory, and the log says "read" instead of "restored".
      const bool restored = CopyFile(backup.c_str(), path.c_str(), FALSE) != FALSE;
      WriteTraceIfEnabled(Level(eTraceWarning), "Settings file %s does not load: %s from %s", path.c_str(),
                          restored ? "restored" : "read", backup.c_str());
      // From here on the backup stands in for the file. When the backup does not load either, the
      // document keeps the first file's parse error, which is the one reported.
      backupDocument.DeepCopy(&document);
      text = std::move(backupText);
      read = parsed = true;
    }
  }
  if (!present) {
    // A new data root has no settings file yet.
    WriteTraceIfEnabled(Level(eTraceInfo), "No settings file %s: the settings keep their defaults", path.c_str());
    result = false;
  } else if (!parsed) {
    // The parser knows the line of a fault but not its column: both come from our own look at the
    // text where it finds the fault, else the parser's line with column 0.
    int line = read ? document.ErrorLineNum() : 0;
    int column = 0;
    if (read) FindXmlFaultPosition(text, &line, &column);
    WriteTraceIfEnabled(Level(eTraceError), "Could not load settings file %s: %s (line %d, col %d)", path.c_str(),
                        read ? document.ErrorStr() : "the file cannot be read", line, column);
    result = false;
  } else {
    const tinyxml2::XMLElement* root = document.RootElement();
    if (root && std::string(root->Name()) == kRootName) {
      if (const tinyxml2::XMLElement* data = root->FirstChildElement("Data")) ReadSettingsData(store, *data, "");
    }
    // The older tree may be the whole document, with "_" as root, or a "_" element beside Data
    // under the newer root.
    const tinyxml2::XMLElement* legacy = nullptr;
    if (root && std::string(root->Name()) == "_") {
      legacy = root;
    } else if (!root || std::string(root->Name()) != kRootName) {
      WriteTraceIfEnabled(Level(eTraceError), "Could not load settings file %s: Invalid XML structure", path.c_str());
      result = false;
    } else {
      legacy = root->FirstChildElement("_");
    }
    // Data keys read above stay in the store when this fails; the false result skips the upgrade
    // and the value log.
    if (legacy && !ReadLegacyTree(*legacy, &tree)) {
      WriteTraceIfEnabled(Level(eTraceError), "Error deserializing persistent settings from %s...", path.c_str());
      result = false;
    }
  }

  // Must come after the file's keys are read and before the upgrade, which finds declared keys. An
  // upgraded value therefore replaces one that Data gave for the same key.
  DeclareKeys(store);
  if (result) {
    UpgradeLegacySettings(store, tree);
    for (const CInfoLineList& list : GetPavingKeys().InfoLines) CompactInfoLineList(list);
    LogAllValues(store);
  }
  // Runs after a failed load as well, with whatever model value the store then holds.
  if (GetCurrentMold().IsBound()) SelectKerbControllerKeys(GetPavingKeys().KerbMachineModel.GetValue());
  return result;
}

// A negative member means not read yet. The lock is held while the name loads, so simultaneous
// first callers load it once and an unsupported name is warned about once. Without a loader the
// name is empty and the result is 0.
int CManufacturer::Get() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_nManufacturer >= 0) return m_nManufacturer;
  const std::string name = m_loadName ? m_loadName() : std::string();
  if (strcasecmp(name.c_str(), "Brackentide") == 0) {
    m_nManufacturer = 1;
  } else {
    m_nManufacturer = 0;
    if (strcasecmp(name.c_str(), "Quenrix") != 0)
      WriteTraceIfEnabled(Level(eTraceWarning), "Manufacturer string '%s' unsupported. Defaulting to Quenrix product",
                          name.c_str());
  }
  return m_nManufacturer;
}

CManufacturer& GetProgramManufacturer() {
  // Built on the first call, which C++ makes thread-safe for a local static; the resource string
  // itself is loaded at the first Get.
  static CManufacturer manufacturer([] { return LoadResourceString(kManufacturerStringId); });
  return manufacturer;
}

}  // namespace kavren
