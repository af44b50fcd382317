#pragma once
// The settings file "Settings.persist": every "Machine.*" and "Display.*" key of the store with
// its value and attributes, as nested elements named after the dotted components, for example
//
//     <ZVKR.Settings>
//         <Data>
//             <Display>
//                 <Units>
//                     <Distance  min='0' max='5' defaultnum='0' type='int' value='0'/>
//
// Lines end in CR LF; there is no XML declaration. A component that begins with "_" or a digit is
// written with one more "_" in front; one that is no element name at all (a blank or "<" in a
// mould name) is written "_Q" followed by the component with every character but a letter or a
// digit as "_" and two hex digits, and read back as it was.
//
// Loading starts from the defaults, reads the file's keys into the store, declares the program's
// keys over them and carries the values of the older node-tree form (LegacyNodeTree.h) across.
// Saving goes to a synced temporary that then takes the file's place, the previous file kept as
// ".old"; a save that fails leaves the file as it was.

#include <functional>
#include <mutex>
#include <string>

#include "settings/AppSettings.h"

namespace tinyxml2 {
class XMLElement;
}

namespace kavren {

class CSettingsTree;

// The persist folder's file for a prefix ("" the settings, "Old" the previous copy).
std::string GetSettingsPersistPath(const std::string& prefix);

// False when the file could not be written whole; the old file then stays.
bool SavePersistentSettings(store::CAppSettings& store, const std::string& path);
// True when the store holds the file's settings; the keys are declared either way.
bool LoadPersistentSettings(store::CAppSettings& store, const std::string& path);

// The file's text as of the store's current revision.
std::string FormatSettingsFile(store::CAppSettings& store, LONG revision);

// The element name of a dotted component, and back.
std::string EncodeElementName(const std::string& component);
std::string DecodeElementName(const std::string& element);

// The keys below a "Data" element (or a group inside it) into the store.
void ReadSettingsData(store::CAppSettings& store, const tinyxml2::XMLElement& element, const std::string& prefix);
// The node-tree values into the store keys of the same names that exist.
void UpgradeLegacySettings(store::CAppSettings& store, const CSettingsTree& tree);

// Every store value to the program log, a developer access code masked.
void LogAllValues(store::CAppSettings& store);

// The maker the program's resources name: 1 for "Brackentide", 0 for "Quenrix" (and, with a
// warning, for any other text); read once, then kept.
class CManufacturer {
 public:
  explicit CManufacturer(std::function<std::string()> loadName) : m_loadName(std::move(loadName)) {}
  int Get();
  std::string GetManufacturerName() { return Get() == 1 ? "Brackentide" : "Quenrix Systems"; }
  std::string GetProductName() { return Get() == 1 ? "Velmantic" : "Quillo"; }

 private:
  std::mutex m_lock;
  std::function<std::string()> m_loadName;
  int m_nManufacturer = -1;
};

// The program's maker, from its string resource 20187.
CManufacturer& GetProgramManufacturer();

}  // namespace kavren
