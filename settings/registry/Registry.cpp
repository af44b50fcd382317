#include "settings/registry/Registry.h"

#include <strings.h>

#include <algorithm>
#include <iterator>

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "settings/AppSettings.h"
#include "settings/ArbitraryEntriesRegKey.h"
#include "settings/KeyID.h"
#include "settings/RegistryHelpers.h"
#include "settings/registry/RegistryHooks.h"
#include "settings/registry/SchemaDeclarers.h"
#include "settings/schema/RootSections.h"

namespace {

// Makes the registry key of a key object when it is missing (a fresh registry), so that a value
// can be written into it ahead of the tree's own creation.
void CreateRegistryKeyOf(const CKelvorRegKey* key) {
  HKEY created = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, key->GetRegistryPath().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                     nullptr, &created, nullptr) == ERROR_SUCCESS)
    RegCloseKey(created);
}

TraceHandle InfoTrace() { return TraceHandle{GetDefaultTraceCategory(), eTraceInfo}; }

// Module type texts by Machine\Controls\ValveModule; 0 and values above 9 are "Unknown".
const char* const kValveModuleTypeTexts[] = {
    "Unknown",            // 0
    "GX735",              // 1
    "GX785",              // 2
    "K7W3",               // 3
    "HCU",                // 4
    "GX735",              // 5
    "ProgrammableValve",  // 6
    "GX739",              // 7
    "IGC",                // 8
    "Varnok VD-6",        // 9
};

constexpr double kUnknownMeasurement = 1e308;

bool Known(double value) { return value != kUnknownMeasurement; }

template <class T>
CRegEntry<T>* FindTyped(CKelvorRegKey* key, const CRegEntryID& id) {
  return key ? dynamic_cast<CRegEntry<T>*>(key->FindEntry(id)) : nullptr;
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// Reads one stored byte value of key without touching its entry.
bool ReadStoredByte(CKelvorRegKey* key, const char* name, BYTE* value) {
  std::vector<BYTE> bytes;
  if (!key || !ReadEntryBytes(key, name, 1, &bytes)) return false;
  *value = bytes.empty() ? 0 : bytes[0];
  return true;
}

std::string ValveModuleTypeText(BYTE module) {
  return module < std::size(kValveModuleTypeTexts) ? kValveModuleTypeTexts[module] : "Unknown";
}

// Reads a byte entry without the missing-entry log line: the facts are asked also of machines
// whose sections do not declare these entries.
bool ReadByte(CKelvorRegKey* key, const CRegEntryID& id, BYTE* value) {
  if (!key) return false;
  auto* entry = dynamic_cast<CRegEntry<BYTE>*>(key->FindEntry(id));
  if (!entry) return false;
  *value = entry->GetValue();
  return true;
}

BYTE MastSensorType(const CRegistry& registry) {
  BYTE type = 0;
  ReadByte(registry.GetMachineApplicationRegKey(), regid::MachineApplication::MastSensorType, &type);
  return type;
}

bool MastFitted(const CRegistry& registry, const CRegEntryID& currentMastType) {
  const BYTE sensor = MastSensorType(registry);
  if (sensor == 5) return true;
  BYTE type = 0;
  return sensor == 4 && ReadByte(registry.GetDimensionsRegKey(), currentMastType, &type) && type != 0;
}

}  // namespace

// The default machine facts read the registry object's own entries (RegistryHooks.h declares them).
bool CRegistryMachineFacts::HasElectricMasts(const CRegistry& registry) const {
  const BYTE sensor = MastSensorType(registry);
  return sensor == 4 || sensor == 5;
}

bool CRegistryMachineFacts::HasSingleMastAtLocation4(const CRegistry& registry) const {
  BYTE location = 0;
  return ReadByte(registry.GetDimensionsRegKey(), regid::Dimensions::MastMountingLocation, &location) && location == 4;
}

bool CRegistryMachineFacts::IsLeftMastFitted(const CRegistry& registry) const {
  return MastFitted(registry, regid::Dimensions::CurrentLeftMastType);
}

bool CRegistryMachineFacts::IsRightMastFitted(const CRegistry& registry) const {
  return MastFitted(registry, regid::Dimensions::CurrentRightMastType);
}

int CRegistryMachineFacts::GetMastSideCode(const CRegistry& registry) const {
  return IsRightMastFitted(registry) && !IsLeftMastFitted(registry) ? 2 : 1;
}

bool CRegistryMachineFacts::HasLiftAndTiltValves(const CRegistry&) const { return false; }
bool CRegistryMachineFacts::HasTwoLiftValves(const CRegistry&) const { return false; }

bool CRegistryMachineFacts::HasLightbar(const CRegistry& registry) const {
  BYTE lightbar = 0;
  return ReadByte(registry.GetMachineApplicationRegKey(), regid::MachineApplication::Lightbar, &lightbar) &&
         lightbar != 0;
}

CRegistry::CRegistry(CKelvorRegKey* root) : m_pRoot(root) {
  m_pCommon = root->AddSubKey("Common");
  m_pCommonApplication = m_pCommon->AddSubKey("Application");
  m_pCrossSection = m_pCommon->AddSubKey("CrossSection");
  m_pCoverage = m_pCommon->AddSubKey("Coverage");
  m_pProduction = m_pCommon->AddSubKey("Production");
  m_pNMEAInterface = m_pCommon->AddSubKey("NMEAInterface");
  m_pLastDesign = m_pCommon->AddSubKey("LastDesign");
  m_pLightbars = m_pCommon->AddSubKey("Lightbars");
  m_pGradeTolerance = m_pCommon->AddSubKey("GradeTolerance");
  m_pLasers = m_pCommon->AddSubKey("Lasers");
  m_pColourScheme = m_pCommon->AddSubKey("ColourScheme");
  m_pNavigation = m_pCommon->AddSubKey("Navigation");
  m_pPlanView = m_pCommon->AddSubKey("PlanView");
  m_pTrainingMode = m_pCommon->AddSubKey("TrainingMode");
  m_pOptions = m_pCommon->AddSubKey("Options");
  m_pRoadingEngine = m_pOptions->AddSubKey("RoadingEngine");
  m_pOnlineGuidance = m_pOptions->AddSubKey("OnlineGuidance");
  m_pMachine = root->AddSubKey("Machine");
  m_pOperation = root->AddSubKey("Operation");
  m_pValveCal = m_pOperation->AddSubKey("ValveCal");
  m_pPersistent = root->AddSubKey("Persistent");
  m_pMachineSerials = m_pPersistent->AddSubKey("MachineSerials");
  m_pMachineSerial = static_cast<CAnonymousRegKey*>(m_pMachineSerials->AddAnonymousChild());
}

CRegistry::~CRegistry() {
  ForgetUnitsNavigationKey(m_pNavigation);  // a later commit of units must not reach the deleted key
  for (CKelvorRegKey* key : {m_pCommon, m_pMachine, m_pOperation, m_pPersistent}) m_pRoot->RemoveSubKey(key);
}

void CRegistry::SetProductTexts(DWORD number, const std::string& product, const std::string& manufacturer) {
  m_dwProductNumber = number;
  m_product = product;
  m_manufacturer = manufacturer;
}

// ---- Building ----

BYTE CRegistry::ReadStoredMachineType() {
  // A value that is missing or out of range reads as the entry's default: that is what the
  // validation after the build will store, so the sections match it.
  CRegEntry<BYTE>* entry = FindTyped<BYTE>(m_pMachine, regid::Machine::MachineType);
  BYTE stored = 0;
  const bool read = ReadStoredByte(m_pMachine, regid::Machine::MachineType.m_pszName, &stored);
  if (!entry) return read ? stored : 0;
  return read && entry->IsInRange(stored) ? stored : entry->GetDefault();
}

BYTE CRegistry::ReadStoredMastMountingLocation() {
  CKelvorRegKey* dimensions = m_pDimensions;
  CRegEntry<BYTE>* entry = FindTyped<BYTE>(dimensions, regid::Dimensions::MastMountingLocation);
  BYTE stored = 0;
  const bool read = ReadStoredByte(dimensions, regid::Dimensions::MastMountingLocation.m_pszName, &stored);
  if (!entry) return read ? stored : 0;
  return read && entry->IsInRange(stored) ? stored : entry->GetDefault();
}

void CRegistry::BuildSections(BYTE machineType, bool rebuildValveCalibration) {
  // 1. Throw away the declared entries. Nothing is deleted: other threads may still hold the
  //    old key objects and entries, which stay usable until the registry object goes, and the
  //    section slots keep pointing at the old keys until their new ones exist.
  for (CKelvorRegKey* key :
       {m_pCommonApplication, m_pCrossSection, m_pCoverage, m_pProduction, m_pNMEAInterface, m_pLastDesign,
        m_pLightbars, m_pNavigation, m_pPlanView, m_pTrainingMode, m_pGradeTolerance, m_pLasers, m_pColourScheme,
        m_pRoadingEngine, m_pOnlineGuidance})
    key->ClearKey(&m_retired);
  m_pCommon->ClearEntries(&m_retired);
  m_pMachine->ClearKey(&m_retired);
  if (rebuildValveCalibration) m_pValveCal->ClearKey(&m_retired);

  // 2. The declarations refill the reset groups.
  m_resetGroups.Clear();

  // 3. The machine type.
  {
    CSectionBuildContext context(MakeRunFacts(nullptr, nullptr), nullptr);
    DeclareMachineTypeEntry(m_pMachine, context);
  }
  if (machineType != kNoMachineTypeGiven) {
    // The key may not exist yet (a fresh registry): the given type must be stored all the same,
    // since the declarations below read it back.
    CreateRegistryKeyOf(m_pMachine);
    m_pMachine->SetByte(regid::Machine::MachineType, machineType, eLogNever);
  }

  // 4. The sections below Machine, in their fixed order, then Operation\AppSettings.
  m_pMachineApplication = m_pMachine->AddSubKey("Application");
  m_pDimensions = m_pMachine->AddSubKey("Dimensions");
  m_pGPS = m_pMachine->AddSubKey("GPS");
  m_pQYJ = m_pMachine->AddSubKey("QYJ");
  m_pControls = m_pMachine->AddSubKey("Controls");
  m_pMachineAppSettings = m_pMachine->AddArbitraryEntriesSubKey("AppSettings");
  m_pPartialSettings = m_pMachine->AddSubKey("PartialSettings");
  m_pKV83 = m_pMachine->AddSubKey("KV83");
  m_pKV655 = m_pMachine->AddSubKey("KV655");
  m_pKV635 = m_pMachine->AddSubKey("KV635");
  m_pKV755Tilt = m_pMachine->AddSubKey("KV755Tilt");
  m_pWQ755 = m_pMachine->AddSubKey("WQ755");
  m_pQJ655 = m_pMachine->AddSubKey("QJ655");
  m_pUW755 = m_pMachine->AddSubKey("UW755");
  m_pPB83 = m_pMachine->AddSubKey("PB83");
  m_pAvoidanceZone = m_pMachine->AddSubKey("AvoidanceZone");
  m_pLaserReceiver = m_pMachine->AddSubKey("LaserReceiver");
  m_pRadio = m_pMachine->AddSubKey("Radio");
  m_pPower = m_pMachine->AddSubKey("Power");

  CArbitraryEntriesRegKey* oldOperationAppSettings = m_pOperationAppSettings;
  m_pOperationAppSettings = m_pOperation->AddArbitraryEntriesSubKey("AppSettings");
  if (oldOperationAppSettings) m_pOperation->RemoveSubKey(oldOperationAppSettings, &m_retired);
  if (rebuildValveCalibration) m_pValveModule = static_cast<CAnonymousRegKey*>(m_pValveCal->AddAnonymousChild());

  // 5. The declarations, in their fixed order.
  CSectionBuildContext context(MakeRunFacts([this] { return ReadStoredMachineType(); },
                                            [this] { return ReadStoredMastMountingLocation(); }),
                               &m_resetGroups);
  DeclareMachineApplicationSection(m_pMachineApplication, context);
  CArbitraryEntriesRegKey* oldCommonAppSettings = m_pCommonAppSettings;
  m_pCommonAppSettings = m_pCommon->AddArbitraryEntriesSubKey("AppSettings");
  if (oldCommonAppSettings) m_pCommon->RemoveSubKey(oldCommonAppSettings, &m_retired);

  DeclareDimensionsSection(m_pDimensions, context);
  DeclareCircleFitStoreKeys();

  DeclareGPSSection(m_pGPS, context);
  DeclareQYJSection(m_pQYJ, context);
  DeclareTrainingModeSection(m_pTrainingMode, context);
  DeclareControlsSection(m_pControls, context);
  DeclarePartialSettingsSection(m_pPartialSettings, context);
  DeclareKV83Section(m_pKV83, context);
  DeclareKV655Section(m_pKV655, context);
  DeclareKV635Section(m_pKV635, context);
  DeclareKV755TiltSection(m_pKV755Tilt, context);
  DeclareWQ755Section(m_pWQ755, context);
  DeclareUW755Section(m_pUW755, context);
  DeclareQJ655Section(m_pQJ655, context);
  DeclarePB83Section(m_pPB83, context);
  DeclareAvoidanceZoneSection(m_pAvoidanceZone, context);
  DeclareLaserReceiverSection(m_pLaserReceiver, context);
  DeclareRadioSection(m_pRadio, context);

  DeclarePowerSection(m_pPower, context);

  DeclareYF735StoreKeys(context);
  DeclareKWOBLDimensionStoreKeys();
  DeclareVerticalGuidanceStoreKeys();
  DeclareLaserReceiverStoreKeys();
  DeclareGNSSReceiverStoreKeys();
  DeclareTotalStationStoreKeys();

  DeclareCommonProductEntries(m_pCommon, m_product, m_manufacturer);

  DeclareCommonApplicationSection(m_pCommonApplication, context);
  DeclareCrossSectionSection(m_pCrossSection, context);
  DeclareCoverageSection(m_pCoverage, context);
  DeclareProductionSection(m_pProduction, context);
  DeclareNMEAInterfaceSection(m_pNMEAInterface, context);

  DeclareInfoScreenKeys(context);

  DeclareLightbarsSection(m_pLightbars, context);
  DeclareGradeToleranceSection(m_pGradeTolerance, context);
  DeclareNavigationSection(m_pNavigation, context);
  DeclarePlanViewSection(m_pPlanView, context);

  DeclareUnitsStoreKeys();

  DeclareLasersSection(m_pLasers, context);
  DeclareColourSchemeSection(m_pColourScheme, context);
  DeclareRoadingEngineSection(m_pRoadingEngine, context);
  DeclareOnlineGuidanceSection(m_pOnlineGuidance, context);

  if (rebuildValveCalibration && m_pValveModule) DeclareValveModuleSection(m_pValveModule, context);

  DeclareGradeControlMethodStoreKey();

  DeclareLastDesignSection(m_pLastDesign, context);

  // 6. The units reaction to commits; the key store keeps one registration per tag.
  SetUnitsNavigationKey(m_pNavigation);
  RegisterUnitsCommitCallback();
}

int CRegistry::ValidateEntries(bool log) {
  // The machine type first, so that every later machine-type query sees a valid value. Its
  // result counts too: a repaired machine type is a repair like any other.
  int result = 0;
  if (CRegEntry<BYTE>* machineType = FindTyped<BYTE>(m_pMachine, regid::Machine::MachineType)) {
    // On a fresh registry the Machine key is made here, ahead of the tree, so that the default
    // can be written.
    CreateRegistryKeyOf(m_pMachine);
    result = machineType->Validate(false);
  }

  result = std::max(result, m_pRoot->CreateAndValidate(log));

  std::vector<std::string> modules;
  CAnonymousRegKey* visitor = m_pValveModule;
  if (visitor && ListValveCalibrationModules(&modules)) {
    for (const std::string& module : modules) {
      visitor->Bind(module.c_str());
      result = std::max(result, visitor->CreateAndValidate(log));
      visitor->Unbind();
    }
  }
  return result;
}

bool CRegistry::ListValveCalibrationModules(std::vector<std::string>* names) {
  if (!m_pValveCal->OpenKey(true)) return false;
  ListRegistrySubkeys(m_pValveCal->GetHandle(), names);
  m_pValveCal->ReleaseKey();
  return true;
}

void CRegistry::ResetControlsToDefaults() {
  WriteTraceIfEnabled(InfoTrace(), "Resetting controls section to defaults");
  CKelvorRegKey* controls = m_pControls;

  // The valve configuration survives the reset. Entries this machine type does not declare are
  // left out (excavators have none of them).
  CRegEntryID* const byteIDs[] = {
      &regid::Controls::ControlledValves,  &regid::Controls::ValveModule,
      &regid::Controls::ValveType,         &regid::Controls::AuxValveType,
      &regid::Controls::ValveInterface,    &regid::Controls::AuxValveInterface,
      &regid::Controls::LeftProgrammableValveNumber, &regid::Controls::RightProgrammableValveNumber,
      &regid::Controls::AuxProgrammableValveNumber,
  };
  struct CSavedByte {
    CRegEntry<BYTE>* m_pEntry;
    BYTE m_bValue;
  };
  std::vector<CSavedByte> bytes;
  for (CRegEntryID* id : byteIDs)
    if (CRegEntry<BYTE>* entry = FindTyped<BYTE>(controls, *id)) bytes.push_back({entry, entry->GetValue()});
  CRegEntry<double>* pivot = FindTyped<double>(controls, regid::Controls::ValvePivotDistance);
  const double pivotValue = pivot ? pivot->GetValue() : 0;
  CRegEntry<CRegistryBlob>* serial = FindTyped<CRegistryBlob>(controls, regid::Controls::ValveModuleSerialNumber);
  const CRegistryBlob serialValue = serial ? serial->GetValue() : CRegistryBlob();

  if (controls) {
    // An open handle would go on naming the deleted key.
    controls->CloseKeyHandle();
    DeleteRegistryKey(m_pMachine->GetRegistryPath(), controls->GetName());
  }

  ValidateEntries(true);

  for (const CSavedByte& saved : bytes) saved.m_pEntry->SetValue(saved.m_bValue, eLogAlways);
  if (pivot) pivot->SetValue(pivotValue, eLogAlways);
  if (serial) serial->SetValue(serialValue, eLogAlways);
}

// ---- Resets and clean-up ----

void CRegistry::ResetGroup(const std::vector<CRegEntryBase*>& group) {
  for (CRegEntryBase* entry : group) entry->ResetToDefault();
}

void CRegistry::ResetTransientSettings(bool partial) {
  if (!partial) ResetGroup(m_resetGroups.m_groupB);
  ResetGroup(m_resetGroups.m_groupA);
  ResetTransientVerticalGuidanceKeys(partial);
  if (!partial) {
    ResetGroup(m_resetGroups.m_groupC);
    ResetDesignVerticalGuidanceKeys();
  }
}

void CRegistry::ResetLastDesignSettings(int reason) {
  if (reason != 1) return;
  ResetGroup(m_resetGroups.m_groupC);
  ResetDesignVerticalGuidanceKeys();
}

void CRegistry::RemoveUnusedRegistryItems() {
  m_pCommon->Validate();
  m_pMachine->Validate();
  m_pOperation->Validate();
}

// ---- Machine facts ----

bool CRegistry::IsBoltHoleDefined(int n) const {
  // Every branch is false for a hole outside 1 to 7.
  if (n < 1 || n > 7) return false;
  const int i = n - 1;
  const CRegistryMachineFacts& facts = GetRegistryMachineFacts();
  CKelvorRegKey* dimensions = m_pDimensions;
  if (!dimensions) return false;
  namespace d = regid::Dimensions;

  // A machine declares only the holes it uses: a hole whose entries are not declared is not
  // defined (and asking for them would log a missing entry).
  auto known = [&](const CRegEntryID& id) { return dimensions->FindEntry(id) && Known(dimensions->GetDouble(id)); };
  auto flagged = [&](const CRegEntryID& id) { return dimensions->FindEntry(id) && dimensions->GetBool(id); };
  auto leftKnown = [&](int hole) {
    return known(d::LeftMastTopHeightAboveBolts_n[hole]) && known(d::LeftAntennaBackFromCuttingEdgeBolts_n[hole]) &&
           known(d::LeftAntennaInFromBladeTip_n[hole]);
  };
  auto rightKnown = [&](int hole) {
    return known(d::RightMastTopHeightAboveBolts_n[hole]) && known(d::RightAntennaBackFromCuttingEdgeBolts_n[hole]) &&
           known(d::RightAntennaInFromBladeTip_n[hole]);
  };

  if (facts.HasElectricMasts(*this)) {
    // Electric masts measure their own heights: only the antenna offset from the blade tip is
    // needed for each fitted mast.
    bool ok = true;
    if (facts.IsLeftMastFitted(*this)) ok = known(d::LeftAntennaInFromBladeTip_n[i]);
    if (facts.IsRightMastFitted(*this)) ok = ok && known(d::RightAntennaInFromBladeTip_n[i]);
    return ok && flagged(d::BoltHoleDefined_n[i]);
  }

  if (facts.HasSingleMastAtLocation4(*this)) {
    // One mast at location 4 has a single position.
    if (n != 1) return false;
    const int side = facts.GetMastSideCode(*this);
    return side == 1 || side == 3 || side == 4 ? leftKnown(0) : rightKnown(0);
  }

  if (!flagged(d::BoltHoleDefined_n[i])) return false;
  const BYTE left = dimensions->GetByte(d::LeftMastType);
  const BYTE right = dimensions->GetByte(d::RightMastType);
  if (left == 0 && right == 0) return false;
  // Mast types above 4 need no measurements.
  bool ok = true;
  if (left >= 1 && left <= 4) ok = leftKnown(i);
  if (right >= 1 && right <= 4) return ok && rightKnown(i);
  return ok;
}

bool CRegistry::GetValveCalibrationName(int function, CRegEntryID** id) const {
  const CRegistryMachineFacts& facts = GetRegistryMachineFacts();
  const bool liftTilt = facts.HasLiftAndTiltValves(*this);
  const bool twoLift = facts.HasTwoLiftValves(*this);
  CRegEntryID* name = nullptr;
  switch (function) {
    case 1:
      name = liftTilt ? &regid::ValveCal::LiftTilt_Tilt : twoLift ? &regid::ValveCal::LiftLift_Right : nullptr;
      break;
    case 2:
      name = &regid::ValveCal::LiftLift_SideShift;
      break;
    case 4:
      name = liftTilt ? &regid::ValveCal::LiftTilt_Lift : twoLift ? &regid::ValveCal::LiftLift_Left : nullptr;
      break;
    default:
      break;
  }
  if (id) *id = name;
  return name != nullptr;
}

std::string CRegistry::GetValveModuleKeyName() const {
  CKelvorRegKey* controls = m_pControls;
  if (!controls) return "Unknown_";
  return ValveModuleTypeText(controls->GetByte(regid::Controls::ValveModule)) + "_" +
         controls->GetBlob(regid::Controls::ValveModuleSerialNumber).ToDisplayText();
}

// ---- Valve calibration store ----

std::string CRegistry::FindValveCalibrationModule(const std::string& moduleName) {
  std::vector<std::string> modules;
  if (!ListValveCalibrationModules(&modules)) return std::string();
  for (const std::string& module : modules)
    if (strcasecmp(module.c_str(), moduleName.c_str()) == 0) return module;

  // With the developer switch a unit may use the calibration of its module after the module's
  // serial number changed: only a sub-key of the same module type qualifies, and only when it
  // is the only one, so another module's table is never applied.
  if (!m_pCommonApplication->GetBool(regid::CommonApplication::AllowAnyValveSerialNumber) ||
      !IsDeveloperMenuEnabled())
    return std::string();
  const std::string prefix = moduleName.substr(0, moduleName.find('_') + 1);
  std::string candidate;
  int count = 0;
  for (const std::string& module : modules)
    if (StartsWithIgnoringCase(module, prefix)) {
      candidate = module;
      ++count;
    }
  return count == 1 ? candidate : std::string();
}

bool CRegistry::GetValveCalibration(int function, CValveCalibrationData* record, LONG* timestamp) {
  record->Clear();
  *timestamp = 0;
  CRegEntryID* name = nullptr;
  CAnonymousRegKey* visitor = m_pValveModule;
  if (!GetValveCalibrationName(function, &name) || !visitor) return false;
  const std::string module = FindValveCalibrationModule(GetValveModuleKeyName());
  if (module.empty()) return false;

  visitor->Bind(module.c_str());
  visitor->CreateAndValidate(false);
  const CRegistryTimestampedBlob blob = visitor->GetTimestampedBlob(*name);
  visitor->Unbind();

  // A blob of a size no release wrote holds no table: not found, so that no caller takes the
  // cleared record for a stored calibration.
  LONG stamp = 0;
  if (!ConvertValveCalibrationBlob(blob.GetData(), static_cast<size_t>(blob.GetSize()), blob.GetTimestamp(), record,
                                   &stamp))
    return false;
  *timestamp = stamp;
  return true;
}

bool CRegistry::SetValveCalibration(int function, const CValveCalibrationData& record, LONG timestamp) {
  CRegEntryID* name = nullptr;
  CAnonymousRegKey* visitor = m_pValveModule;
  if (!GetValveCalibrationName(function, &name) || !visitor) return false;
  const std::string module = GetValveModuleKeyName();

  visitor->Bind(module.c_str());
  visitor->CreateAndValidate(false);
  visitor->SetTimestampedBlob(*name, MakeValveCalibrationBlob(record, timestamp), eLogAlways);
  visitor->Unbind();
  return true;
}

// ---- Store keys ----

void CRegistry::CopyAppSettingsToRegistry() {
  store::CAppSettings& store = store::GetAppSettings();
  const DWORD start = GetCurrentTickCount();
  const LONG revision = store.GetRevision();
  if (CArbitraryEntriesRegKey* key = m_pMachineAppSettings) key->Sync(store, revision, "Machine.*");
  if (CArbitraryEntriesRegKey* key = m_pCommonAppSettings) key->Sync(store, revision, "Display.*");
  if (CArbitraryEntriesRegKey* key = m_pOperationAppSettings) key->Sync(store, revision, "Operation.*");
  WriteTraceIfEnabled(InfoTrace(), "Copying the App Settings to the Registry took: %u ms",
                      static_cast<unsigned>(GetCurrentTickCount() - start));
}

void CRegistry::RetireMachineAndDisplayStoreKeys() {
  store::CAppSettings& store = store::GetAppSettings();
  for (const char* pattern : {"Machine.*", "Display.*"})
    for (const store::CKeyIDBase& key : store.FindKeys(pattern)) key.SetName("Deleted." + key.GetName());
}

// ---- Operator settings kept across a configuration switch ----

void CPreservedOperatorSettings::Save() {
  CRegistry* registry = GetRegistry();
  if (!registry) return;
  m_bValid = true;
  CKelvorRegKey* application = registry->GetCommonApplicationRegKey();
  m_bDemonstrationModeOn = application->GetBool(regid::CommonApplication::DemonstrationModeOn);
  m_bAllowAnyValveSerialNumber = application->GetBool(regid::CommonApplication::AllowAnyValveSerialNumber);
  if (GetRegistryMachineFacts().HasLightbar(*registry))
    m_bIntensity = registry->GetLightbarsRegKey()->GetByte(regid::Lightbars::Intensity);
  m_bDisplayIntensity = application->GetByte(regid::CommonApplication::DisplayIntensity);
  m_csibConfigurationRecords =
      registry->GetNavigationRegKey()->GetReceiverConfigurationRecords(regid::Navigation::CSIBConfigurationRecords);
  m_userConfigurationRecords =
      application->GetReceiverConfigurationRecords(regid::CommonApplication::UserConfigurationRecords);
  m_extraUserConfigurationRecords =
      application->GetReceiverConfigurationRecords(regid::CommonApplication::ExtraUserConfigurationRecords);
}

void CPreservedOperatorSettings::Restore() {
  if (!m_bValid) return;
  m_bValid = false;
  CRegistry* registry = GetRegistry();
  if (!registry) return;
  CKelvorRegKey* application = registry->GetCommonApplicationRegKey();
  application->SetBool(regid::CommonApplication::DemonstrationModeOn, m_bDemonstrationModeOn, eLogIfChanged);
  application->SetBool(regid::CommonApplication::AllowAnyValveSerialNumber, m_bAllowAnyValveSerialNumber,
                       eLogIfChanged);
  if (GetRegistryMachineFacts().HasLightbar(*registry))
    registry->GetLightbarsRegKey()->SetByte(regid::Lightbars::Intensity, m_bIntensity, eLogIfChanged);
  application->SetByte(regid::CommonApplication::DisplayIntensity, m_bDisplayIntensity, eLogIfChanged);
  registry->GetNavigationRegKey()->SetReceiverConfigurationRecords(regid::Navigation::CSIBConfigurationRecords,
                                                                   m_csibConfigurationRecords, eLogIfChanged);
  application->SetReceiverConfigurationRecords(regid::CommonApplication::UserConfigurationRecords,
                                               m_userConfigurationRecords, eLogIfChanged);
  application->SetReceiverConfigurationRecords(regid::CommonApplication::ExtraUserConfigurationRecords,
                                               m_extraUserConfigurationRecords, eLogIfChanged);
}

CKelvorRegKey* GetRadioSettingsKey() {
  CRegistry* registry = GetRegistry();
  return registry ? registry->GetRadioRegKey() : nullptr;
}
