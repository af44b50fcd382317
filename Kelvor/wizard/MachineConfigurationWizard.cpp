/*
 * Walks the operator through the machine configuration pages and commits the resulting record,
 * with an optional preset of extra settings, to the registry. Pages edit one shared record; Run
 * keeps a copy of it, and each step forward is a nested call that returns when its page is left.
 * On the last page the commit runs inside one registry transaction: record, old preset keys back
 * to default, new preset keys, system type, then typed settings. If a step marks the commit as
 * failed, the transaction is rolled back and the previous machine is rebuilt. The rest parses,
 * checks and encodes preset text for that commit.
 */
#include "Kelvor/wizard/MachineConfigurationWizard.h"

#include <tinyxml2.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineDeviceList.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/SystemType.h"
#include "Kelvor/runscreen/SensorComboList.h"
#include "Kelvor/wizard/ConfigMenuServices.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/text/Utf8Conversion.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/units/Utilities.h"
#include "host/registry/Registry.h"
#include "settings/AppSettings.h"
#include "settings/KeyText.h"
#include "settings/RegKey.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/registry/Registry.h"
#include "settings/registry/RegistryHooks.h"
#include "settings/registry/ValveCalibrationData.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/ProgramFacts.h"

namespace {

constexpr UINT kUpdatingText = 2355;
// One byte short of 2048, because StoreStoredPresetText adds a terminating zero to each piece. The
// five pieces together hold 5 x 2047 = 10235 bytes of text.
constexpr size_t kStoredPieceLength = 2047;
constexpr int kStoredPieces = 5;

template <class... A>
void Log(LONG level, const char* format, A... args) {
  WriteCategoryTrace(GetDefaultTraceCategory(), level, format, args...);
}

// Gives null when the registry, its machine key or the subkey is absent, so callers must test the
// result before using it.
CKelvorRegKey* PartialSettingsKey() {
  CRegistry* registry = GetRegistry();
  CKelvorRegKey* machine = registry ? registry->GetMachineRegKey() : nullptr;
  return machine ? machine->FindSubKey("PartialSettings") : nullptr;
}

// The piece must be 0 to 4; the index is not checked. The table and kStoredPieces have to grow
// together, and the order of the ids is the order in which the text is cut and joined again.
const CRegEntryID* StoredPieceId(int piece) {
  namespace PS = regid::PartialSettings;
  static const CRegEntryID* ids[kStoredPieces] = {&PS::MachineModelSettings1, &PS::MachineModelSettings2,
                                                  &PS::MachineModelSettings3, &PS::MachineModelSettings4,
                                                  &PS::MachineModelSettings5};
  return ids[piece];
}

// The schema's entry a preset key names: path below the Machine section, value name.
CRegEntryBase* FindMachineEntry(CKelvorRegKey* key, const std::string& path, const std::string& fullName) {
  if (!key) return nullptr;
  std::vector<CRegEntryBase*> entries;
  key->AppendEntries(&entries);
  for (CRegEntryBase* entry : entries)
    if (entry->GetName() && strcasecmp((path + "\\" + entry->GetName()).c_str(), fullName.c_str()) == 0) return entry;
  for (CKelvorRegKey* child : key->GetChildren())
    if (!child->IsAnonymous() && child->GetName())
      if (CRegEntryBase* found = FindMachineEntry(child, path + "\\" + child->GetName(), fullName)) return found;
  return nullptr;
}

// Whether the schema entry takes the value: typed entries check their range.
bool IsInSchemaRange(CRegEntryBase* entry, int typeCode, const std::string& text) {
  const long long integer = std::strtoll(text.c_str(), nullptr, 10);
  const double number = StringToDouble(text, 10);
  // The width is tested before the cast, since a cast alone would wrap: 300 would become 44 as a
  // BYTE and could then pass the entry's own range.
  if (auto* e = dynamic_cast<CRegEntry<BYTE>*>(entry))
    return integer >= 0 && integer <= 255 && e->IsInRange(static_cast<BYTE>(integer));
  if (auto* e = dynamic_cast<CRegEntry<WORD>*>(entry))
    return integer >= 0 && integer <= 65535 && e->IsInRange(static_cast<WORD>(integer));
  if (auto* e = dynamic_cast<CRegEntry<LONG>*>(entry))
    return integer >= INT32_MIN && integer <= INT32_MAX && e->IsInRange(static_cast<LONG>(integer));
  if (auto* e = dynamic_cast<CRegEntry<DWORD>*>(entry))
    return integer >= 0 && integer <= UINT32_MAX && e->IsInRange(static_cast<DWORD>(integer));
  if (auto* e = dynamic_cast<CRegEntry<double>*>(entry))
    return (typeCode != 1 && typeCode != 2) || e->IsInRange(number);
  return true;
}

// Splits at the last backslash: "A\B\C" gives path "A\B" and value name "C". A name without a
// backslash gets an empty path. The date rule is applied to the value name only, so the resetting
// of old keys and the writing of new ones arrive at the same name.
void SplitKeyName(const std::string& name, std::string* path, std::string* valueName) {
  const size_t slash = name.rfind('\\');
  if (slash == std::string::npos) {
    path->clear();
    *valueName = ApplyPresetDateRule(name);
  } else {
    *path = name.substr(0, slash);
    *valueName = ApplyPresetDateRule(name.substr(slash + 1));
  }
}

// Creates the key if it does not exist yet and stores the bytes as REG_BINARY whatever the
// preset's type code was. The result is a Windows error code, ERROR_SUCCESS when the value was
// written.
LONG WriteRawValue(const std::string& keyPath, const std::string& name, const std::vector<unsigned char>& bytes) {
  HKEY key = nullptr;
  LONG result = RegCreateKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  if (result != ERROR_SUCCESS) return result;
  result = RegSetValueEx(key, name.c_str(), 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
  // Reached after a failed write as well, so the handle is released on both outcomes while the
  // write's result is still returned.
  RegCloseKey(key);
  return result;
}

}  // namespace

// ---- Facts and host -----------------------------------------------------------------------------

SMachineWizardFacts SMachineWizardFacts::FromProgram() {
  SMachineWizardFacts facts;
  // Brand code 2 is kept; whatever else the program reports counts as brand 1.
  facts.m_nBrand = GetBrandCode() == 2 ? 2 : 1;
  facts.m_nControlBoxType = static_cast<int>(GetControlBoxType());
  facts.m_nRunningMachineType = ReadStoredMachineType();
  facts.m_nRunningMastLocation = ReadByte(ESection::eDimensions, regid::Dimensions::MastMountingLocation);
  facts.m_nDistanceUnits = GetDistanceUnits();
  facts.m_bDeveloperMode = IsDeveloperMenuEnabled();
  return facts;
}

bool CMachineConfigurationPageHost::ConfirmAbandon() {
  return ShowMessage(" ", "Are you sure you want to abandon all changes?",
                     "Press OK to close without saving changes, or press Esc to cancel.") == IDOK;
}

int CMachineConfigurationPageHost::ShowMessage(const std::string& title, const std::string& text,
                                               const std::string& whatToDo) {
  return ShowMessageBoxStrings(title, text, whatToDo);
}

void CMachineConfigurationPageHost::ReportCommitFailure() {
  ShowMessage("Machine Settings Error",
              "The machine settings could not be stored. The previous settings have been kept.",
              "Press OK to continue.");
}

// ---- Wizard -------------------------------------------------------------------------------------

CMachineConfigurationWizard::CMachineConfigurationWizard(CConfigMenuServices& services, SMachineWizardFacts facts)
    : m_services(services), m_facts(facts) {
  ClearMachineConfiguration(&m_record);
  ClearMachineConfiguration(&m_backup);
  PublishSimpleUIEvent(78, 1);
  m_pages = CreateMachineConfigurationPages(*this);
  ReadMachineConfiguration(&m_record);
}

CMachineConfigurationWizard::~CMachineConfigurationWizard() {
  PublishSimpleUIEvent(78, 0);
  m_pages.clear();
}

// Reads the configuration afresh on each run and keeps a copy. The copy serves twice: it is put
// back unless the wizard finished, and the commit compares it with the record to see whether
// machine type or mast location changed.
int CMachineConfigurationWizard::Run() {
  ReadMachineConfiguration(&m_record);
  m_backup = m_record;
  m_nPreviousMachineType = m_record.m_nMachineType;
  m_nCurrentIndex = 0;
  const int result = ShowPageChain();
  if (result != eMCFinished) m_record = m_backup;
  return result;
}

// Shows the current page, or the next applicable one after it. A skipped page is a level of
// recursion of its own that raises the index and lowers it again on return. Example: from page 1
// with page 2 not applicable, page 3 is shown at index 3; when it is left with Back, the index
// falls to 2 and then to 1, so page 1 is current again.
int CMachineConfigurationWizard::ShowPageChain() {
  if (m_nCurrentIndex >= kMachineConfigurationPageCount) return eMCFinished;
  if (m_pages[m_nCurrentIndex]->IsApplicable()) {
    // Without a host there is nothing to show a page on, which ends the run as cancelled, and Run
    // then restores the record.
    if (!m_pHost) return eMCCancelled;
    return m_pHost->RunPage(*this, m_nCurrentIndex);
  }
  ++m_nCurrentIndex;
  const int result = ShowPageChain();
  --m_nCurrentIndex;
  return result;
}

int CMachineConfigurationWizard::Next() {
  // The finish page commits instead of storing a selection and moving on.
  if (m_nCurrentIndex == kFinishPageIndex) return Finish();
  GetCurrentPage().StoreSelection();
  ++m_nCurrentIndex;
  const int result = ShowPageChain();
  // The page shown from here has returned, so the index must point again at the page whose Next
  // was called; the host goes on with that page.
  --m_nCurrentIndex;
  return result;
}

// Only stores the selection and returns the code. The index is lowered by the ShowPageChain and
// Next calls that are still waiting further up the stack.
int CMachineConfigurationWizard::Back() {
  GetCurrentPage().StoreSelection();
  return eMCBack;
}

// Returns false when the operator chooses to stay, and then nothing is hidden. An unchanged record
// needs no question, and without a host the answer counts as yes.
bool CMachineConfigurationWizard::Cancel() {
  if (IsRecordChanged() && !(m_pHost ? m_pHost->ConfirmAbandon() : true)) return false;
  HideAllPages();
  return true;
}

// A failed commit is reported and returned as eMCBack, not as finished. Change event 85 is
// published only after a successful commit, when the new settings are in place.
int CMachineConfigurationWizard::Finish() {
  if (!ApplyWizardResult()) {
    if (m_pHost) m_pHost->ReportCommitFailure();
    return eMCBack;
  }
  HideAllPages();
  PublishConfigurationChange(85, 0);
  return eMCFinished;
}

int CMachineConfigurationWizard::ShowMessage(const std::string& title, const std::string& text,
                                             const std::string& whatToDo) {
  return m_pHost ? m_pHost->ShowMessage(title, text, whatToDo) : ShowMessageBoxStrings(title, text, whatToDo);
}

void CMachineConfigurationWizard::HideAllPages() {
  if (m_pHost) m_pHost->HideAllPages();
}

// The pointer leads into m_modelChoices and dies when LoadMachinePresets rebuilds that list. An
// index outside the list, such as -1 for no selection, gives null.
const CPresetListEntry* CMachineConfigurationWizard::GetSelectedModel() const {
  if (m_nSelectedModel < 0 || m_nSelectedModel >= static_cast<int>(m_modelChoices.size())) return nullptr;
  return &m_modelChoices[m_nSelectedModel];
}

void CMachineConfigurationWizard::LoadMachinePresets(int machineType) {
  const CPresetListEntry* selected = GetSelectedModel();
  // Copied as text because the entry it comes from is destroyed when the lists are cleared below.
  const std::string selectedName = selected ? selected->m_strDisplayName : std::string();
  CPartialSettingsReader reader;
  // A failed load is logged and does not stop the method: the lists are built from what the reader
  // holds, and the preset stored in the registry can still be added.
  if (!reader.Load(GetDiskFolder() + "\\psf", GetRootFolder(), m_facts.m_bDeveloperMode, "psf"))
    Log(eTraceInfo, "Partial Setting file load failed (%s)", reader.GetMessageText().c_str());
  m_presets = reader.GetMachines();
  const std::string stored = ReadStoredPresetText();
  if (!stored.empty()) {
    // The stored preset is appended to the same reader, so the machine list has to be fetched
    // again to include it.
    if (reader.AppendStoredDocument(stored))
      m_presets = reader.GetMachines();
    else
      Log(eTraceInfo, "Partial Setting registry load failed (%s)", reader.GetRefusal().c_str());
  }
  m_modelChoices.clear();
  m_optionChoices.clear();
  uint16_t next = 1;
  BuildPresetLists(m_presets, machineType, "eng", &m_modelChoices, &m_optionChoices, &next);
  // The selection points into the list: find it again by name.
  m_nSelectedModel = -1;
  // A nameless selection is not looked for. The loop does not stop at a match, so of several
  // entries with the same name the last one is selected.
  for (size_t i = 0; i < m_modelChoices.size() && !selectedName.empty(); ++i)
    if (m_modelChoices[i].m_strDisplayName == selectedName) m_nSelectedModel = static_cast<int>(i);
}

void CMachineConfigurationWizard::CollectSummaryLines(CSummaryLines* labels, CSummaryLines* values) {
  labels->clear();
  values->clear();
  // Stops before the finish page, so that page contributes no lines of its own.
  for (int i = 0; i < kFinishPageIndex; ++i)
    if (m_pages[i]->IsInSummary()) m_pages[i]->AddSummaryLines(labels, values);
}

// ---- The commit ---------------------------------------------------------------------------------

namespace {

// One preset key checked and turned into what the commit writes.
struct SPresetWrite {
  std::string m_strKeyPath;  // registry key below HKEY_CURRENT_USER
  std::string m_strValueName;
  std::string m_strValue;
  int m_nType = 0;
  std::vector<unsigned char> m_bytes;
};

// Valve calibration tables of a "valvecal" key: each "Valve" element with its module mask.
struct SValveRow {
  // Module mask, cut to one byte when read. Mask 2 stores the serial number under the auxiliary
  // valve module, other masks under the main one.
  int m_nMask = 0;
  std::string m_strSerial;
  // Result of ParseValveCalibrationTime; 0 stands for no usable time.
  long m_lTime = 0;
  CValveCalibrationData m_data;
};

// Appends a row for each leading "Valve" element and stops at the first element with another name.
// Fails when the text is not well-formed XML, when it does not start with an element, or when no
// row was found.
bool ParseValveTables(const std::string& text, const std::string& presetName, std::vector<SValveRow>* rows) {
  tinyxml2::XMLDocument document;
  // The key's text may hold several elements side by side. The added outer element gives them a
  // single root, as XML requires, and a fixed place to start from.
  const std::string wrapped = "<valvecal>" + text + "</valvecal>";
  if (document.Parse(wrapped.c_str(), wrapped.size()) != tinyxml2::XML_SUCCESS) {
    Log(eTraceInfo, "Could not parse psf file %s: %s (line %d, col %d)", presetName.c_str(),
        document.ErrorStr() ? document.ErrorStr() : "", document.ErrorLineNum(), 1);
    return false;
  }
  const tinyxml2::XMLElement* root = document.RootElement();
  const tinyxml2::XMLNode* first = root ? root->FirstChild() : nullptr;
  // The table either stands directly in the key or inside one element of its own.
  if (first && first->ToElement() && std::strcmp(first->Value(), "Valve") != 0) first = first->FirstChild();
  if (!first || !first->ToElement()) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Invalid Valve Calibration Table in %s",
                       presetName.c_str());
    return false;
  }
  for (const tinyxml2::XMLElement* valve = first->ToElement(); valve && std::strcmp(valve->Name(), "Valve") == 0;
       valve = valve->NextSiblingElement()) {
    SValveRow row;
    row.m_nMask = static_cast<BYTE>(valve->IntAttribute("Mask", 0));
    row.m_strSerial = valve->Attribute("SerialNumber") ? valve->Attribute("SerialNumber") : "";
    row.m_lTime = ParseValveCalibrationTime(valve->Attribute("Time") ? valve->Attribute("Time") : "");
    row.m_data.Clear();
    row.m_data.ReadXml(*valve);
    rows->push_back(std::move(row));
  }
  return !rows->empty();
}

// A row without a serial number still has its calibration stored. At a failed row the method
// returns at once with earlier rows already written; the commit then fails and its transaction
// takes them back.
bool StoreValveTables(const std::vector<SValveRow>& rows) {
  CRegistry* registry = GetRegistry();
  if (!registry) return false;
  for (const SValveRow& row : rows) {
    std::vector<unsigned char> serial;
    if (SerialNumberToBytes(row.m_strSerial, &serial)) {
      CRegistryBlob blob;
      blob.SetData(serial.size(), serial.data());
      if (CKelvorRegKey* controls = GetSectionKey(ESection::eControls))
        controls->SetBlob(
            row.m_nMask == 2 ? regid::Controls::AuxValveModuleSerialNumber : regid::Controls::ValveModuleSerialNumber,
            blob, eLogNever);
    }
    if (!registry->SetValveCalibration(row.m_nMask, row.m_data, row.m_lTime)) return false;
    WriteBool(ESection::eMachineApplication, regid::MachineApplication::UsingFixedValveCalibration, true, eLogNever);
  }
  return true;
}

// The typed settings of the preset as one revision of the store, then the store's values copied
// into the registry.
void ApplyTypedPresetSettings(const std::vector<std::pair<std::string, std::string>>& settings,
                              const std::string& programKey) {
  if (!settings.empty()) {
    store::CChangeSet changes;
    store::CAppSettings& store = store::GetAppSettings();
    for (const auto& [name, text] : settings) {
      const bool ok = store::SetKeyFromText(store, name, text, &changes);
      Log(eTraceInfo,
          ok ? "...Partial Settings - applying new key Ok (%s\\%s) - values (%s)"
             : "...Partial Settings - applying new key *FAILED* (%s\\%s) - values (%s)",
          programKey.c_str(), name.c_str(), text.c_str());
    }
    changes.Commit();
  }
  if (CRegistry* registry = GetRegistry()) registry->CopyAppSettingsToRegistry();
}

}  // namespace

// Takes its machine type and devices from the stored settings, not from the wizard, so the new
// record and preset keys must be written before the call.
void ReselectSystemType() {
  const CDeviceSet present = GetPresentDevices();
  CDeviceSet configured;
  BuildMachineDeviceList(configured);
  const int machineType = ReadMachineType();
  const int current = GetSystemType();
  // The nearest type that fits the configured devices decides whether a 2D or a 3D type is wanted.
  // The search below then looks for the best type of that kind for the devices actually present.
  const int candidate = FindNearestSystemType(machineType, current, configured);
  if (candidate == kNoSystemType) {
    // "No system type" would drop the used devices and leave nothing that works.
    Log(eTraceWarning, "Machine Configuration Dialog - no system type fits the new machine; system type %d kept",
        current);
    return;
  }
  const int chosen = Is3DSystemType(candidate) ? FindBest3DSystemType(machineType, present, configured)
                                               : FindBest2DSystemType(machineType, present, configured);
  if (chosen != kNoSystemType) {
    ApplySystemType(machineType, chosen, present, configured);
    return;
  }
  // No type suits the devices present, so the candidate is applied with the device set built for
  // that type instead.
  CDeviceSet own;
  BuildSystemTypeDevices(own, machineType, candidate);
  ApplySystemType(machineType, candidate, own, configured);
}

// Expects Run to have filled m_backup. The flag "stored" steers the whole sequence: once it is
// false, the remaining writing steps are skipped and the end of the method restores the old
// machine. A refused preset key is only logged and leaves the flag alone; a failed write clears
// it.
bool CMachineConfigurationWizard::ApplyWizardResult() {
  CRegistry* registry = GetRegistry();
  // The machine is reconfigured under the operator: every automatic goes to manual first, and
  // the control modules made afterwards start with nothing requested.
  m_services.PutControlsToManual();
  m_record.m_bDevice23Connected = false;
  // Connection state 3 counts as connected. Without a handler for device 23 the flag stays false.
  if (auto info = FindDeviceHandlerInfo(23)) m_record.m_bDevice23Connected = GetDeviceConnectionState(23) == 3;
  m_services.BeginReconfiguration(kUpdatingText);

  const std::string programKey = GetProgramRegistryPath();
  // Must be read before the record is applied, which may change it. It is needed for the design
  // check and for rebuilding the old sections after a failure.
  const int storedType = ReadStoredMachineType();
  // Everything the commit writes is one transaction of the settings hive: saved together at its
  // end, or rolled back together when a write fails.
  bool stored = host::BeginRegistryTransaction() == ERROR_SUCCESS;
  // Remembers that a transaction was opened, since "stored" may turn false later and the
  // transaction must be ended all the same.
  const bool inTransaction = stored;
  if (!stored) Log(eTraceError, "Machine Configuration Dialog - the settings cannot be changed now");

  // A change of machine type unloads the design in use (its settings belong to the machine
  // before); the operator is told once the new machine runs.
  const std::string designInUse = storedType != m_record.m_nMachineType ? GetDesignFolderName(false) : std::string();
  if (stored) ApplyMachineConfiguration(m_record);

  // The keys of the model applied before go back to their defaults.
  const std::string previous = ReadStoredPresetText();
  if (stored && !previous.empty()) {
    Log(eTraceInfo, "*** Partial Settings *** Defaulting previous settings");
    CPartialSettingsReader reader;
    if (!reader.ParseStoredDocument(previous)) {
      Log(eTraceInfo, "Partial Setting file load failed (%s)", reader.GetRefusal().c_str());
    } else {
      std::vector<CPresetListEntry> models;
      uint16_t next = 1;
      BuildPresetLists(reader.GetMachines(), m_record.m_nMachineType, "eng", &models, nullptr, &next);
      CKelvorRegKey* machineKey = registry ? registry->GetMachineRegKey() : nullptr;
      if (!models.empty() && machineKey)
        for (const auto& key : models.front().m_pMachine->m_registryValues) {
          std::string path, valueName;
          SplitKeyName(key.m_strName, &path, &valueName);
          machineKey->ResetEntryToDefault("Machine", path + "\\" + valueName);
        }
    }
  }

  const CPresetListEntry* model = GetSelectedModel();
  // Collected in the loop and applied only when the registry keys and the system type have been
  // dealt with, and only if nothing failed until then.
  std::vector<std::pair<std::string, std::string>> appSettings;  // (name, text), applied last
  if (stored && model && model->m_pMachine) {
    const CPartialSettingsMachine& preset = *model->m_pMachine;
    const std::string& presetName = model->m_strDisplayName;
    Log(eTraceInfo, "*** Partial Settings *** Applying new settings");
    CKelvorRegKey* machineKey = registry ? registry->GetMachineRegKey() : nullptr;
    for (const auto& key : preset.m_registryValues) {
      std::string path, valueName;
      SplitKeyName(key.m_strName, &path, &valueName);
      const std::string keyPath = programKey + "\\" + path;
      if (key.m_nType == 12) {
        // A typed setting: known to the store and in its text form, else refused.
        store::CAppSettings& store = store::GetAppSettings();
        store::CKeyAttributes attributes;
        if (store.FindKeys(valueName).empty() || !store::ReadKeyAttributes(key.m_strValue, &attributes)) {
          Log(eTraceWarning, "...Partial Settings - refused unknown or malformed setting (%s) - values (%s)",
              valueName.c_str(), key.m_strValue.c_str());
          continue;
        }
        appSettings.emplace_back(valueName, key.m_strValue);
        continue;
      }
      if (key.m_nType == 11) {
        std::vector<SValveRow> rows;
        const bool ok = ParseValveTables(key.m_strValue, presetName, &rows) && StoreValveTables(rows);
        Log(eTraceInfo,
            ok ? "...Partial Settings - applying new key Ok (%s\\%s) - values (%s)"
               : "...Partial Settings - applying new key *FAILED* (%s\\%s) - values (%s)",
            keyPath.c_str(), valueName.c_str(), "valvecal");
        // Fails the commit, yet the loop goes on, so problems with later keys still reach the log.
        if (!ok) stored = false;
        continue;
      }
      // Outside input: only what the schema declares, in its range and the type's width.
      std::vector<unsigned char> bytes;
      std::string reason;
      // The checks run in the order schema, encoding, range, each only while no reason is set, so
      // the log names the first one that failed.
      CRegEntryBase* entry = FindMachineEntry(machineKey, "Machine", path + "\\" + valueName);
      if (!entry) reason = "not a machine setting";
      if (reason.empty()) EncodePresetValue(key.m_nType, key.m_strValue, &bytes, &reason);
      if (reason.empty() && !IsInSchemaRange(entry, key.m_nType, key.m_strValue))
        reason = "outside the setting's range";
      if (!reason.empty()) {
        Log(eTraceWarning, "...Partial Settings - refused key (%s\\%s) - values (%s): %s", keyPath.c_str(),
            valueName.c_str(), key.m_strValue.c_str(), reason.c_str());
        continue;
      }
      // A write function set on the wizard takes the place of the direct registry write; both must
      // return ERROR_SUCCESS for success.
      const bool ok = m_writeValue ? m_writeValue(keyPath, valueName, bytes) == ERROR_SUCCESS
                                   : WriteRawValue(keyPath, valueName, bytes) == ERROR_SUCCESS;
      Log(eTraceInfo,
          ok ? "...Partial Settings - applying new key Ok (%s\\%s) - values (%s)"
             : "...Partial Settings - applying new key *FAILED* (%s\\%s) - values (%s)",
          keyPath.c_str(), valueName.c_str(), key.m_strValue.c_str());
      if (!ok) {
        stored = false;
        break;
      }
    }
    // The source document is kept so that the next commit knows which keys to set back to default,
    // and so that LoadMachinePresets can offer this model again.
    if (stored) stored = StoreStoredPresetText(*preset.m_pSourceDocument);
    if (stored)
      if (CKelvorRegKey* key = PartialSettingsKey())
        key->SetString(regid::PartialSettings::MachineModelPSFReference, preset.m_strReference, eLogNever);
  } else if (stored) {
    // With no model chosen the stored text is emptied, so the next commit finds no old keys to
    // reset.
    stored = StoreStoredPresetText(std::string());
    if (CKelvorRegKey* key = PartialSettingsKey())
      key->SetString(regid::PartialSettings::MachineModelPSFReference, "", eLogNever);
  }

  if (stored) ReselectSystemType();
  if (stored) ApplyTypedPresetSettings(appSettings, programKey);
  // Ends the transaction by saving or rolling back according to the flag. A save that fails is
  // itself treated as a failed commit and goes into the branch below.
  if (inTransaction && host::EndRegistryTransaction(stored) != ERROR_SUCCESS) stored = false;

  if (!stored) {
    // Nothing of the new configuration stays: the machine keeps its old record and model.
    if (registry) {
      // New key objects for the machine that stays, read again from what was restored.
      registry->BuildSections(static_cast<BYTE>(storedType), false);
      registry->ValidateEntries(false);
    }
    Log(eTraceError,
        "Machine Configuration Dialog - the new machine settings could not be stored; previous settings kept");
    // Needed after a failure too: the controls were put to manual and the reconfiguration begun
    // before the first write, so the modules must be made again for the old machine.
    m_services.ReloadMachineConfiguration();
    m_services.RecreateThreadedModules();
    return false;
  }

  Log(eTraceInfo, "Machine Configuration Dialog - finished updating system.");
  m_services.ReloadMachineConfiguration();
  // The default sensor combinations of the new machine type, judged on the machine just loaded.
  if (m_record.m_nMachineType != m_backup.m_nMachineType) {
    CSensorComboList combinations;
    ApplyDefaultSwitchedOff(combinations);
  }
  m_services.RecreateThreadedModules();
  if (!designInUse.empty()) {
    Log(eTraceWarning, "Machine Configuration Dialog - the machine type changed: design %s unloaded",
        designInUse.c_str());
    ShowMessage("Design Unloaded", "The machine type has changed, so the design " + designInUse + " was unloaded.",
                "Choose a design for this machine with the Design key. Press OK to continue.");
  }

  const int type = m_record.m_nMachineType;
  // The linked calibration offsets are cleared only when the mast location differs from the one at
  // the start of the run, and only for dozer types and the grader.
  if ((IsDozerFamilyType(type) || type == eGrader) &&
      m_record.m_nMastMountingLocation != m_backup.m_nMastMountingLocation) {
    ClearLinkedCalibrationOffsets();
    PublishConfigurationChange(50, 0);
    PublishConfigurationChange(1, 0);
  }
  return true;
}

// ---- Operations of the commit -------------------------------------------------------------------

namespace {
// The number at the start of the text (0 when there is none).
int LeadingNumber(const std::string& text) {
  // 1e308 is the value that marks text without a number. Fractions are cut off by the cast.
  const double value = StringToDoubleOrInvalid(text.c_str());
  return value == 1e308 ? 0 : static_cast<int>(value);
}
// Text without the separator gives an empty rest, which LeadingNumber then reads as 0. Missing
// trailing fields therefore become 0.
std::string After(const std::string& text, char separator) {
  const size_t at = text.find(separator);
  return at == std::string::npos ? std::string() : text.substr(at + 1);
}
}  // namespace

// Reads "year month day hour:minute" as local time. "2010 6 5 14:30" gives 2010, then 6, 5, 14 and
// 30. A missing hour or minute counts as 0, but a missing month or day is 0 too and falls outside
// its range, so the result is 0.
long ParseValveCalibrationTime(const std::string& text) {
  const int year = LeadingNumber(text);
  std::string rest = After(text, ' ');
  const int month = LeadingNumber(rest);
  rest = After(rest, ' ');
  const int day = LeadingNumber(rest);
  rest = After(rest, ' ');
  const int hour = LeadingNumber(rest);
  rest = After(rest, ':');
  const int minute = LeadingNumber(rest);
  // The first minute of 1970 means no time and must give 0 in each time zone. Passed through
  // mktime it would shift with the zone, to -3600 where local time is one hour ahead of UTC.
  if (year == 1970 && month == 1 && day == 1 && hour == 0 && minute == 0) return 0;
  if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || hour < 0 || minute > 59 ||
      minute < 0)
    return 0;
  std::tm local{};
  // The tm structure counts years from 1900 and months from 0, so June 2010 becomes 110 and 5.
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  // Lets mktime work out whether daylight saving time applies on that day.
  local.tm_isdst = -1;
  const time_t seconds = std::mktime(&local);
  return seconds == static_cast<time_t>(-1) ? 0 : static_cast<long>(seconds);
}

// Takes the characters as they are, without reading them as a number: "12" gives the bytes 0x31
// and 0x32. They are added behind what the vector already holds. Empty text returns false and adds
// nothing.
bool SerialNumberToBytes(const std::string& text, std::vector<unsigned char>* bytes) {
  if (text.empty()) return false;
  bytes->insert(bytes->end(), text.begin(), text.end());
  return true;
}

// Returns the first match in preset order, as a pointer into the preset that is valid only as long
// as its key list is unchanged.
const CPartialSettingsMachine::CRegistryValue* FindPresetKeyContaining(const CPartialSettingsMachine& preset,
                                                                       const std::string& text) {
  if (text.empty()) return nullptr;
  for (const auto& key : preset.m_registryValues) {
    // The search starts at the second character: "Mast" is found in "Machine\Mast" but not in
    // "Mast\Height".
    const size_t at = key.m_strName.find(text, 1);
    if (at != std::string::npos) return &key;
  }
  return nullptr;
}

// Cuts the name at the placeholder and adds a fixed suffix; text behind the placeholder is
// dropped. Names without it pass unchanged.
std::string ApplyPresetDateRule(const std::string& valueName) {
  const size_t at = valueName.find("%DATE%");
  return at == std::string::npos ? valueName : valueName.substr(0, at) + "_05Nov2007";
}

// Turns preset text into the bytes stored in the registry, lowest byte first. On refusal it
// returns false with a reason and leaves the bytes empty. Code 4 with "258" gives 02 01, code 7
// with "-2" gives FE FF, and code 3 with "300" is refused.
bool EncodePresetValue(int typeCode, const std::string& text, std::vector<unsigned char>* bytes, std::string* reason) {
  bytes->clear();
  auto little = [bytes](unsigned long long value, int width) {
    for (int i = 0; i < width; ++i) bytes->push_back(static_cast<unsigned char>(value >> (8 * i)));
  };
  // Integers: the signed decimal prefix of the text; a value outside the width is refused
  // rather than wrapped.
  errno = 0;
  const long long integer = std::strtoll(text.c_str(), nullptr, 10);
  auto integerIn = [&](long long low, long long high, int width) {
    if (errno == ERANGE || integer < low || integer > high) {
      *reason = "outside the range of its type";
      return false;
    }
    little(static_cast<unsigned long long>(integer), width);
    return true;
  };
  switch (typeCode) {
    case 1:
    case 2: {
      const double value = StringToDouble(text, 10);
      unsigned long long raw;
      // Copies the bit pattern of the double so that it can be written byte by byte like an
      // integer; 1.0 ends in the bytes F0 3F.
      std::memcpy(&raw, &value, sizeof raw);
      little(raw, 8);
      return true;
    }
    case 3: return integerIn(0, 255, 1);
    case 4: return integerIn(0, 65535, 2);
    case 5: return integerIn(0, 4294967295LL, 4);
    case 6: return integerIn(-128, 127, 1);
    case 7: return integerIn(-32768, 32767, 2);
    case 8: return integerIn(INT32_MIN, INT32_MAX, 4);
    // Only the word "true", in upper or lower case, gives 1; other text, "1" included, gives 0.
    case 10: bytes->push_back(strcasecmp(text.c_str(), "true") == 0 ? 1 : 0); return true;
    case 11:
    case 12: *reason = "not a registry value"; return false;
    // Other codes are text, written as 16-bit units without a terminating zero: "AB" gives 41 00
    // 42 00.
    default: {
      std::u16string wide;
      InsertUtf8AsWide(&wide, 0, text.data(), text.size());
      for (char16_t c : wide) little(c, 2);
      return true;
    }
  }
}

// Joins the pieces in order. Gives empty text when the settings key is absent, which callers treat
// as no preset applied.
std::string ReadStoredPresetText() {
  CKelvorRegKey* key = PartialSettingsKey();
  if (!key) return std::string();
  std::string text;
  for (int piece = 0; piece < kStoredPieces; ++piece) {
    const CRegistryBlob blob = key->GetBlob(*StoredPieceId(piece));
    const char* data = reinterpret_cast<const char*>(blob.GetData());
    const size_t size = blob.GetSize();
    // Stops at the terminating zero written with each piece, and at the blob's size if it has
    // none.
    text.append(data, strnlen(data ? data : "", size));
  }
  return text;
}

// Writes all five pieces even for short text, since leftovers of a longer earlier text would
// otherwise be joined on when reading. For 3000 bytes the pieces hold 2047, 953, 0, 0 and 0 bytes,
// each plus its zero. A cut may fall inside a UTF-8 character; joining the pieces makes it whole
// again.
bool StoreStoredPresetText(const std::string& text) {
  CKelvorRegKey* key = PartialSettingsKey();
  if (!key) return false;
  for (int piece = 0; piece < kStoredPieces; ++piece) {
    const size_t start = piece * kStoredPieceLength;
    std::string part = start < text.size() ? text.substr(start, kStoredPieceLength) : std::string();
    CRegistryBlob blob;
    part.push_back('\0');
    blob.SetData(part.size(), reinterpret_cast<const BYTE*>(part.data()));
    key->SetBlob(*StoredPieceId(piece), blob, eLogNever);
  }
  return true;
}
