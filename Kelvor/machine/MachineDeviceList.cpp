/*
 * Turns stored machine settings, a system type or the live machine object into sets of device
 * entries. BuildMachineDeviceList clears its set and adds general entries, sensors, masts and
 * valves from the settings, while BuildSystemTypeDevices copies one row of a table. Entries made
 * here get a synthetic identity, and several device codes may share one when they belong together.
 * BuildControlsDeviceSet instead starts from the used devices and then adds, replaces and removes
 * entries, so its steps must stay in order.
 */
#include "Kelvor/machine/MachineDeviceList.h"

#include "Kelvor/machine/DeviceRules.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "settings/schema/MachineCodes.h"

namespace {
using namespace regid;

// Device entry as (device code, model code, unique-id kind).
struct CEntryCodes {
  int m_nDevice;
  int m_nModel;
  int m_nKind;
};

// The tables here write device, model, kind, whereas AddDeviceEntry takes the kind first. Keeping
// the reordering in one place matters because swapped integers would still compile.
void Add(CDeviceSet& set, const CEntryCodes& codes, int identity) {
  AddDeviceEntry(set, codes.m_nKind, codes.m_nDevice, codes.m_nModel, identity);
}
// Draws a new identity on every call, so entries that must share one have to go through Add with a
// number taken beforehand.
void AddNew(CDeviceSet& set, const CEntryCodes& codes) { Add(set, codes, NextSyntheticIdentity()); }

// Valve module kinds: the model code and the unique-id kinds of the main and auxiliary module.
struct CValveModuleRow {
  int m_nModuleKind;
  int m_nModel;
  int m_nMainKind;
  int m_nAuxKind;
};
// Rows are found by module kind, not by position. Kinds 1 and 5 yield the same codes, and for
// kinds 3, 4, 6, 8 and 9 the main and auxiliary module have the same unique-id kind.
const CValveModuleRow kValveModules[] = {
    {1, 17, 15, 16},
    {5, 17, 15, 16},
    {2, 19, 21, 22},
    {3, 20, 23, 23},
    {4, 22, 24, 24},
    {6, 25, 66, 66},
    {7, 18, 17, 18},
    {8, 23, 25, 25},
    {9, 24, 71, 71},
};

// Gives null for a kind without a row, such as 0; the callers then add no valve entry for that
// module.
const CValveModuleRow* FindValveModule(int kind) {
  for (const CValveModuleRow& row : kValveModules)
    if (row.m_nModuleKind == kind) return &row;
  return nullptr;
}

// The mounting location decides which sides are fitted, and the mast type of each side decides its
// entries. Example: mounting 6 with left type 1 and right type 3 gives code 39 for the left, and
// 37 and 47 for the right.
void AddMasts(CDeviceSet& set) {
  const int mount = ReadByte(ESection::eDimensions, Dimensions::MastMountingLocation);
  const int left = ReadByte(ESection::eDimensions, Dimensions::LeftMastType);
  const int right = ReadByte(ESection::eDimensions, Dimensions::RightMastType);
  // Both identities are drawn before it is known which sides are fitted; an unfitted side just
  // leaves its number unused.
  const int leftId = NextSyntheticIdentity();
  const int rightId = NextSyntheticIdentity();
  const bool leftFitted = mount == 1 || mount == 5 || mount == 6 || mount == 7;
  const bool rightFitted = mount == 2 || mount == 5 || mount == 6 || mount == 7;
  if (mount == 4) AddNew(set, {61, 47, 95});
  // By mast type: electric, fixed, QJ655 (laser receiver plus a fixed mast of its own), manual;
  // the codes of the left, centre and right sides.
  auto side = [&](int mastType, int electric, int fixed, int qj655, int manual, int electricKind, int identity) {
    switch (mastType) {
      case 1: Add(set, {electric, 10, electricKind}, identity); break;
      case 2: Add(set, {fixed, 47, 95}, identity); break;
      case 3:
        Add(set, {qj655, 9, 48}, identity);
        // The receiver keeps the identity of the side, and the fixed mast beside it gets its own,
        // so the two count as separate devices.
        AddNew(set, {fixed, 47, 95});
        break;
      case 4: Add(set, {manual, 46, 95}, identity); break;
      default: break;
    }
  };
  if (leftFitted) side(left, 39, 45, 35, 42, 49, leftId);
  // A single centre mast has no setting of its own: it takes the left mast type and the left
  // identity, with the centre codes.
  if (mount == 3 && !leftFitted) side(left, 40, 46, 36, 43, 49, leftId);
  if (rightFitted) side(right, 41, 47, 37, 44, 50, rightId);
}

// ControlledValves is a bit mask: 4 is left, 2 auxiliary, 1 right. A value of 5 therefore gives
// left and right valves and no auxiliary one.
void AddValves(CDeviceSet& set, int machineType) {
  if (!IsBladeControlMachineType(machineType)) return;
  const int controlled = ReadByte(ESection::eControls, Controls::ControlledValves);
  const int main = ReadByte(ESection::eControls, Controls::ValveModule);
  const int aux = ReadByte(ESection::eControls, Controls::AuxValveModule);
  // Dozers and scrapers use valve codes 48 and 49 and ignore the auxiliary bit; other blade
  // machines use 50 and 51, plus 52 for the auxiliary valve.
  const bool dozerOrScraper = IsDozerFamilyType(machineType) || IsScraperFamilyType(machineType);
  const int leftCode = dozerOrScraper ? 48 : 50;
  const int rightCode = dozerOrScraper ? 49 : 51;
  const bool takeLeft = (controlled & 4) != 0;
  const bool takeRight = (controlled & 1) != 0;
  const bool takeAux = !dozerOrScraper && (controlled & 2) != 0;
  const int mainId = NextSyntheticIdentity();
  // For these four kinds, one module of the same kind serves both roles, so the auxiliary valve
  // reuses the main identity. Main 3 with auxiliary 3 gives one identity for all valves; main 2
  // with auxiliary 2 gives two.
  const bool shared = main == aux && (main == 3 || main == 4 || main == 8 || main == 9);
  const int auxId = shared ? mainId : NextSyntheticIdentity();
  if (takeLeft || takeRight || takeAux) {
    // These entries come with the main module itself, whichever valve is controlled. Without a
    // controlled valve none of them is added.
    switch (main) {
      case 3: Add(set, {54, 20, 23}, mainId); break;
      case 4:
        Add(set, {54, 22, 24}, mainId);
        Add(set, {56, 22, 24}, mainId);
        break;
      // Unlike its neighbours, this entry gets an identity of its own instead of the one the left
      // and right valves carry.
      case 5: AddNew(set, {54, 21, 16}); break;
      case 8:
        Add(set, {54, 23, 25}, mainId);
        Add(set, {57, 23, 25}, mainId);
        Add(set, {14, 23, 25}, mainId);
        break;
      case 1:
      case 2:
      case 6:
      case 7:
        if (machineType == eDozer || machineType == eGrader) Add(set, {54, 50, 23}, mainId);
        break;
      default: break;
    }
    if (const CValveModuleRow* row = FindValveModule(main)) {
      if (takeLeft) Add(set, {leftCode, row->m_nModel, row->m_nMainKind}, mainId);
      if (takeRight) Add(set, {rightCode, row->m_nModel, row->m_nMainKind}, mainId);
    }
    // Looked up apart from the main module, so an auxiliary valve can be listed even when the main
    // kind has no row.
    if (const CValveModuleRow* row = FindValveModule(aux))
      if (takeAux) Add(set, {52, row->m_nModel, row->m_nAuxKind}, auxId);
  }
  // This type gets its entries whatever the controlled valves are. The first two share an
  // identity, the third does not.
  if (machineType == eKWOBLTTT) {
    const int kwoblId = NextSyntheticIdentity();
    Add(set, {54, 20, 23}, kwoblId);
    Add(set, {48, 20, 23}, kwoblId);
    AddNew(set, {53, 37, 53});
  }
}

// The arm and body sensor settings are independent, and both switches run. With arm sensor 1 most
// entries have separate identities, while codes 9, 10 and the optional 15 share one; with arm
// sensor 2 all three entries share one.
void AddExcavatorSensors(CDeviceSet& set) {
  switch (ReadByte(ESection::eDimensions, Dimensions::ArmSensorType)) {
    case 1: {
      AddNew(set, {3, 11, 36});
      if (IsExcavatorVABoom()) AddNew(set, {5, 11, 37});
      const int shared = NextSyntheticIdentity();
      AddNew(set, {7, 11, 39});
      if (ReadStoreInt("Machine.Dimensions.Hex.LaserCatcherEnabled") != 0) Add(set, {15, 30, 39}, shared);
      Add(set, {9, 11, 41}, shared);
      Add(set, {10, 11, 42}, shared);
      break;
    }
    case 2: {
      const int shared = NextSyntheticIdentity();
      Add(set, {4, 43, 45}, shared);
      Add(set, {8, 43, 45}, shared);
      Add(set, {11, 43, 45}, shared);
      break;
    }
    default: break;
  }
  // Here 0 is a real sensor choice that adds codes 1 and 2, not a sign that nothing is fitted.
  // Values above 3 add nothing.
  switch (ReadByte(ESection::eDimensions, Dimensions::ExcavatorBodySensor)) {
    case 0: {
      const int shared = NextSyntheticIdentity();
      Add(set, {1, 29, 44}, shared);
      Add(set, {2, 29, 44}, shared);
      break;
    }
    case 1: AddNew(set, {1, 28, 26}); break;
    case 2:
      AddNew(set, {1, 28, 26});
      AddNew(set, {2, 15, 32});
      break;
    case 3: {
      const int shared = NextSyntheticIdentity();
      Add(set, {1, 49, 92}, shared);
      Add(set, {2, 49, 92}, shared);
      Add(set, {62, 49, 91}, shared);
      break;
    }
    default: break;
  }
}

// The positioning devices of each system type; E is the excavator, whose GNSS antennas and
// total-station targets have codes of their own.
struct CSystemTypeDevicesRow {
  std::vector<int> m_systemTypes;
  std::vector<CEntryCodes> m_entries;
  std::vector<CEntryCodes> m_excavatorEntries;  // empty: as m_entries
};
// Built once on the first call and then handed out by reference. Each system type must stand in
// one row only, because the lookup stops at its first match.
const std::vector<CSystemTypeDevicesRow>& SystemTypeDevices() {
  static const std::vector<CSystemTypeDevicesRow> rows = {
      {{0, 27, 28}, {{16, 2, 1}, {18, 2, 2}}, {{20, 2, 1}, {21, 2, 2}}},
      {{1, 29}, {{16, 2, 1}}, {{20, 2, 1}}},
      {{2, 30}, {{18, 2, 1}}, {{21, 2, 1}}},
      {{3, 31}, {{17, 2, 1}}, {}},
      {{4}, {{19, 2, 1}}, {}},
      {{5}, {{22, 42, 4}}, {{25, 42, 4}}},
      {{6}, {{24, 42, 4}}, {{26, 42, 4}}},
      {{7}, {{23, 42, 4}}, {}},
      {{8, 9, 10}, {{53, 37, 53}}, {}},
      {{11}, {{32, 7, 51}, {34, 7, 52}}, {}},
      {{12, 41}, {{32, 7, 51}}, {}},
      {{13, 42, 43}, {{34, 7, 52}}, {}},
      {{14, 44}, {{33, 7, 51}}, {}},
      {{22}, {{27, 27, 78}, {28, 27, 79}}, {}},
      {{23, 38, 39}, {{27, 27, 78}}, {}},
      {{24, 37}, {{28, 27, 79}}, {}},
      {{33}, {{32, 7, 51}, {28, 27, 79}}, {}},
      {{34}, {{34, 7, 52}, {27, 27, 78}}, {}},
      {{35}, {{33, 7, 52}, {27, 27, 78}}, {}},
      {{36}, {{33, 7, 51}, {28, 27, 79}}, {}},
      {{40}, {{28, 27, 78}}, {}},
  };
  return rows;
}

bool InSet(int value, std::initializer_list<int> values) {
  for (int v : values)
    if (v == value) return true;
  return false;
}

// A copy of the set's entry with code 53 (a new default entry when there is none) under
// another code.
void AddRadioCopy(CDeviceSet& set, int deviceCode) {
  CDeviceEntry copy = set.Find(53);
  // What Find returned is kept only if code 53 is really in the set. The copy then has the same
  // identity, model and kind as the original and differs in its device code alone.
  if (!set.Contains(53)) {
    copy = CDeviceEntry();
    copy.m_nIdentity = NextSyntheticIdentity();
  }
  copy.m_nDeviceCode = deviceCode;
  set.insert(copy);
}
}  // namespace

void AddDeviceEntry(CDeviceSet& set, int uniqueIdKind, int deviceCode, int modelCode, int identity) {
  set.insert(CDeviceEntry(deviceCode, modelCode, identity, uniqueIdKind));
}

void BuildMachineDeviceList(CDeviceSet& set) {
  set.clear();
  const int type = ReadStoredMachineType();
  auto app = [](const CRegEntryID& id) { return ReadBool(ESection::eMachineApplication, id); };
  AddNew(set, {60, 48, 84});
  if (ReadByte(ESection::eRadio, Radio::Radio) == 1) AddNew(set, {53, 41, 53});
  if (app(MachineApplication::HasMainFallSensor)) AddNew(set, {1, 15, 33});
  if (app(MachineApplication::HasBladeCrossSlopeSensor)) AddNew(set, {12, 15, 30});
  const bool pitch = app(MachineApplication::HasBladePitchSensor);
  if (pitch) AddNew(set, {13, 15, 31});
  // On a dozer the pitch sensor takes precedence, and the blade-on-ground sensor is left out when
  // both are configured.
  if (app(MachineApplication::HasBladeOnGroundSensor) && !(type == eDozer && pitch)) AddNew(set, {66, 15, 34});
  // Valve module 8 brings its own entry with code 14 when a valve is controlled, so blade machines
  // with that module do not get the separate rotation sensor.
  if (app(MachineApplication::HasBladeRotationSensor) &&
      !(IsBladeControlMachineType(type) && ReadByte(ESection::eControls, Controls::ValveModule) == 8))
    AddNew(set, {14, 16, 47});
  if (IsCompactorFamilyType(type)) {
    const int compaction = ReadByte(ESection::eMachineApplication, MachineApplication::IntelligentCompactionSetting);
    if (compaction == 1) {
      AddNew(set, {59, 44, 55});
      AddNew(set, {54, 44, 55});
    } else if (compaction == 2) {
      AddNew(set, {58, 45, 56});
    }
    // Added for every compactor, whatever the compaction setting is.
    AddNew(set, {67, 51, 94});
  }
  if (type == eExcavator) AddExcavatorSensors(set);
  AddMasts(set);
  AddValves(set, type);
}

// A system type without a row, such as 15, leaves the set empty, since clearing comes first.
void BuildSystemTypeDevices(CDeviceSet& set, int machineType, int systemType) {
  set.clear();
  for (const CSystemTypeDevicesRow& row : SystemTypeDevices()) {
    bool match = false;
    for (int type : row.m_systemTypes) match = match || type == systemType;
    if (!match) continue;
    // An excavator falls back to the common entries when its own list is empty. System type 0
    // gives it codes 20 and 21 instead of 16 and 18, but type 3 gives code 17 to all machines.
    const bool excavator = machineType == eExcavator && !row.m_excavatorEntries.empty();
    for (const CEntryCodes& codes : excavator ? row.m_excavatorEntries : row.m_entries) AddNew(set, codes);
    return;
  }
}

// Does not clear the set, so the sensors are added to whatever the caller already has in it.
void GetPresentPositionSensors(CDeviceSet& set) {
  for (const CDeviceEntry& entry : GetPresentDevices()) {
    const int code = entry.m_nDeviceCode;
    if (((code >= 16 && code <= 28) || code == 32 || code == 33 || code == 34) && entry.IsPresent())
      set.insert(entry);
  }
}

void GetUsedDeviceSet(CDeviceSet& set) { set = UniteDeviceSets(GetUsedDevices(), CDeviceSet()); }

// The used devices are loaded before the machine is looked up, so without a machine the caller
// gets just those.
void BuildControlsDeviceSet(CDeviceSet& set) {
  GetUsedDeviceSet(set);
  auto machine = GetMachine();
  if (!machine) return;
  const int type = ReadStoredMachineType();
  // Blade machines with active controls but neither a cross slope nor a pitch sensor configured
  // get entry 12 here, and dozers without a blade-on-ground sensor also get 13.
  if (IsBladeControlMachineType(type) && QueryControlsState(0) != 0 && !machine->m_bIsKWOBLTTT &&
      !machine->m_bHasBladeCrossSlopeSensor && !machine->m_bHasBladePitchSensor) {
    if (machine->m_bIsDozerFamily && !machine->m_bHasBladeOnGroundSensor) AddNew(set, {13, 15, 31});
    AddNew(set, {12, 15, 30});
  }
  if (machine->m_bIsTotalStationSystem && ReadByte(ESection::eQYJ, QYJ::QYJType) == 2) {
    AddNew(set, {63, 5, 8});
    AddRadioCopy(set, 65);
  }
  if (machine->m_bIsGNSSSystem) AddRadioCopy(set, 64);
  // A lone right antenna must carry unique-id kind 1, as in the table row of system type 2, while
  // beside a left one it has kind 2. The entry is copied before its removal and put back changed.
  if (IsRightSingleGNSSType(GetSystemType()) && set.Contains(18)) {
    CDeviceEntry right = set.Find(18);
    set.RemoveFirst(18);
    right.m_nUniqueIdKind = 1;
    set.insert(right);
  }
  // Walks a copy because the body removes from the set itself. Only the first entry of unique-id
  // kind 48 counts, as both exits end the loop.
  for (const CDeviceEntry& entry : CDeviceSet(set)) {
    if (entry.m_nUniqueIdKind != 48) continue;
    if (!InSet(entry.m_nDeviceCode, {35, 36, 37})) break;
    // Maps receiver mast codes 35, 36 and 37 to 32, 33 and 34. An entry with that code is dropped
    // unless it is itself of kind 48.
    const int receiver = entry.m_nDeviceCode - 3;
    set.RemoveFirstIf([receiver](const CDeviceEntry& e) { return e.m_nDeviceCode == receiver && e.m_nUniqueIdKind != 48; });
    break;
  }
}

// Positions are 1 left, 2 right, 3 centre and 4 cab, with pairs listed from left to right, so
// mounting 7 gives 3 before 2. No machine or an unknown mounting gives an empty list.
std::vector<int> GetReceiverPositions() {
  auto machine = GetMachine();
  switch (machine ? machine->m_nCurrentMastMountingLocation : 0) {
    case 1: return {1};
    case 2: return {2};
    case 3: return {3};
    case 4: return {4};
    case 5: return {1, 2};
    case 6: return {1, 3};
    case 7: return {3, 2};
    default: return {};
  }
}
