/*
 * Works out which system type a machine can run with its devices, and stores that choice with the
 * settings derived from it. The searches walk fixed preference tables and take the first type that
 * the devices support and IsSystemTypeAllowed permits. A guidance change enters at SetSystemType,
 * which picks a type through Choose2DSystemType, has ApplySystemType write it and then lets
 * FinishSystemTypeChange rebuild the machine and notify listeners. The rebuild has to follow the
 * writes. Other subsystems take part through a shared set of hooks, any of which may be empty.
 */
#include "Kelvor/machine/SystemType.h"

#include <mutex>

#include "Kelvor/machine/DeviceRules.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineDeviceList.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/trace/Trace.h"
#include "settings/RegistryHelpers.h"
#include "settings/schema/MachineCodes.h"

namespace {
using namespace regid;

// Guards both g_hooks and the fallback guidance values. No hook is called while it is held, so a
// hook may itself use the functions that take this lock, which is not recursive.
std::mutex g_hooksLock;
CSystemTypeChangeHooks g_hooks;
// The guidance settings while no guidance subsystem keeps them.
int g_anGuidance[3] = {0, 0, 0};

// Returns a copy so that callers can test and call a hook without the lock. A hook that has just
// been replaced can therefore still run once from an older copy.
CSystemTypeChangeHooks Hooks() {
  std::lock_guard<std::mutex> lock(g_hooksLock);
  return g_hooks;
}

TraceHandle Info() { return TraceHandle{GetDefaultTraceCategory(), eTraceInfo}; }

// Position is preference: the first usable type wins. Types 5 to 7 stand before the single-GPS
// types 29 to 31 and 1 to 4 here but after them in kNearest3DOrder, so the two tables cannot be
// merged.
const int k3DOrder[] = {27, 28, 0, 5, 6, 7, 29, 30, 31, 1, 2, 3, 4, 8, 9, 10};
// The types with a laser on both sides (11 and 41 to 44) lead, then laser with sonic (33 to 40),
// then a single laser. Type 25 stands last, so it is chosen only when nothing else is usable.
const int k2DOrder[] = {11, 42, 43, 41, 44, 33, 34, 35, 36, 37, 38, 39, 40, 12, 13, 14, 15, 16, 17, 22, 23, 24, 32, 25};
// The orders of the nearest-type search; without the sonic-only types 22 to 24.
const int kNearest3DOrder[] = {27, 28, 0, 29, 30, 31, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const int kNearest2DOrder[] = {11, 42, 43, 41, 44, 33, 34, 35, 36, 37, 38, 39, 40, 12, 13, 14, 15, 16, 17, 32, 25};

// As the texts show, sensor code 0 is no sensor, 1 cross slope, 3 laser and 4 sonic. All three
// numbers form the key: 3 and 3 means independent lasers under method 9 but linked ones under
// method 10.
struct CCombinationText {
  int m_nMethod;
  int m_nLeft;
  int m_nRight;
  const char* m_pszText;
};
const CCombinationText kCombinationTexts[] = {
    {7, 0, 1, "Cross Slope Right"},
    {7, 1, 0, "Cross Slope Left"},
    {8, 3, 1, "Laser Left, Cross Slope Right"},
    {8, 1, 3, "Cross Slope Left, Laser Right"},
    {8, 1, 4, "Cross Slope Left, Sonic Right"},
    {8, 4, 1, "Sonic Left, Cross Slope Right"},
    {9, 3, 3, "Laser Left, Laser Right Independent"},
    {9, 3, 4, "Laser Left, Sonic Right"},
    {9, 4, 4, "Sonic Left, Sonic Right"},
    {9, 4, 3, "Sonic Left, Laser Right"},
    {10, 3, 3, "Laser Left, Laser Right Linked"},
    {11, 0, 3, "Laser Right"},
    {11, 0, 4, "Sonic Right"},
    {11, 3, 0, "Laser Left"},
    {11, 4, 0, "Sonic Left"},
};

// Current mounting location, mast sensor type and total-station kind of a system type.
int CurrentMountingFor(int systemType, int configured) {
  switch (systemType) {
    // These types keep the configured location; the others override it with a fixed one. Type 12,
    // for example, gives 1, or 3 when the configured location is 7. Types 18 to 26 and 32 end at
    // 0.
    case 0: case 11: case 27: case 28: case 41: case 42: case 43: case 44: return configured;
    case 1: case 5: case 8: case 12: case 15: case 29: case 33: case 37: return configured == 7 ? 3 : 1;
    case 2: case 6: case 9: case 13: case 16: case 30: case 34: case 38: return 2;
    case 3: case 7: case 10: case 14: case 17: case 31: case 35: case 36: case 39: case 40: return 3;
    case 4: return 4;
    default: return 0;
  }
}
// The ranges match those of GetSystemTypeShortText, so a new system type has to be placed in both.
int MastSensorTypeFor(int s) {
  if (s == 0 || s == 27 || s == 28) return 1;
  if ((s >= 1 && s <= 4) || (s >= 29 && s <= 31)) return 2;
  if (s >= 5 && s <= 10) return 3;
  if (s == 11 || (s >= 41 && s <= 44)) return 5;
  if ((s >= 12 && s <= 17) || (s >= 33 && s <= 40)) return 4;
  return 0;
}
// Separates types 5 to 7 from 8 to 10, which MastSensorTypeFor joins under the one value 3.
int QYJTypeFor(int s) {
  if (s >= 5 && s <= 7) return 2;
  if (s >= 8 && s <= 10) return 1;
  return 0;
}

// The current mast type of a side from the used devices: (QJ655, electric, manual, fixed) codes.
int MastTypeFromUsed(const CDeviceSet& used, int qj655, int electric, int manual, int fixed) {
  // The order of the tests decides when a set holds several of the codes: with both the qj655 and
  // the electric code present the result is 3, not 1.
  if (used.Contains(qj655)) return 3;
  if (used.Contains(electric)) return 1;
  if (used.Contains(manual)) return 4;
  if (used.Contains(fixed)) return 2;
  return 0;
}

void ReadGuidanceSensors(int* left, int* right) {
  CSystemTypeChangeHooks hooks = Hooks();
  // The read and write hooks belong together: with only one installed, reads and writes would go
  // to different places.
  if (hooks.m_readVerticalGuidanceSensors) return hooks.m_readVerticalGuidanceSensors(left, right);
  std::lock_guard<std::mutex> lock(g_hooksLock);
  *left = g_anGuidance[1];
  *right = g_anGuidance[2];
}

void WriteGuidance(int method, int left, int right) {
  CSystemTypeChangeHooks hooks = Hooks();
  if (hooks.m_writeVerticalGuidance) return hooks.m_writeVerticalGuidance(method, left, right);
  std::lock_guard<std::mutex> lock(g_hooksLock);
  g_anGuidance[0] = method;
  g_anGuidance[1] = left;
  g_anGuidance[2] = right;
}
}  // namespace

std::string GetSystemTypeShortText(int s) {
  // These numbers must be sorted out first, or they would fall through to the final "2D".
  if ((s >= 18 && s <= 21) || s == 26 || s > 44 || s < 0) return "";
  if (s == 0 || s == 27 || s == 28) return "3D\n2 x GPS";
  if ((s >= 1 && s <= 4) || (s >= 29 && s <= 31)) return "3D\n1 x GPS";
  if (s >= 5 && s <= 7) return "3D\nZWJ";
  if (s >= 8 && s <= 10) return "3D\nQYJ";
  return "2D";
}

std::string GetSystemTypeModeText(int systemType) { return "Mode: " + GetSystemTypeShortText(systemType); }

// Only an exact row counts: (left 0, right 3) is "Laser Right" under method 11 but gives an empty
// text under method 9.
std::string GetSensorCombinationText(int left, int right, int method) {
  for (const CCombinationText& row : kCombinationTexts)
    if (row.m_nMethod == method && row.m_nLeft == left && row.m_nRight == right) return row.m_pszText;
  return "";
}

// The machine type is unnamed because the answer does not depend on it.
bool IsSystemTypeAllowed(int, int systemType) {
  if (systemType == kNoSystemType) return false;
  // The QYJ types 8 to 10 depend on the control box as well as on the support setting: box types 2
  // and 3 rule them out whatever the setting says.
  if (systemType >= 8 && systemType <= 10) {
    const LONG box = GetControlBoxType();
    return box != 2 && box != 3 && IsQYJSupportAllowed();
  }
  return true;
}

bool IsSystemTypeUsable(int machineType, int systemType, const CDeviceSet& present, const CDeviceSet& machine) {
  return IsSystemTypeSupported(machineType, systemType, present, machine) &&
         IsSystemTypeAllowed(machineType, systemType);
}

int FindBest3DSystemType(int machineType, const CDeviceSet& present, const CDeviceSet& machine) {
  for (int type : k3DOrder)
    if (IsSystemTypeUsable(machineType, type, present, machine)) return type;
  return kNoSystemType;
}

int FindBest2DSystemType(int machineType, const CDeviceSet& present, const CDeviceSet& machine) {
  for (int type : k2DOrder)
    if (IsSystemTypeUsable(machineType, type, present, machine)) return type;
  return kNoSystemType;
}

// The list keeps preference order, so its first element is what FindBest3DSystemType returns for
// the same arguments; it is empty when nothing is usable.
std::vector<int> ListUsable3DSystemTypes(int machineType, const CDeviceSet& present, const CDeviceSet& machine) {
  std::vector<int> types;
  for (int type : k3DOrder)
    if (IsSystemTypeUsable(machineType, type, present, machine)) types.push_back(type);
  return types;
}

// Tests the type against the devices it would itself bring, not those connected now, and so tells
// whether it could work on this machine at all.
bool IsSystemTypePossibleWithItsDevices(int machineType, int systemType, const CDeviceSet& machine) {
  CDeviceSet own;
  BuildSystemTypeDevices(own, machineType, systemType);
  return IsSystemTypeSupported(machineType, systemType, own, machine) && IsSystemTypeAllowed(machineType, systemType);
}

// Nearest means first in preference order, not closest in number: if 9 is refused, the search
// starts at 27.
int FindNearestSystemType(int machineType, int wanted, const CDeviceSet& machine) {
  if (IsSystemTypePossibleWithItsDevices(machineType, wanted, machine)) return wanted;
  // The order is taken as a generic reference because the two tables are arrays of different
  // length.
  auto first = [&](const auto& order) {
    for (int type : order)
      if (IsSystemTypePossibleWithItsDevices(machineType, type, machine)) return type;
    return kNoSystemType;
  };
  const bool wanted3D = Is3DSystemType(wanted);
  int found = wanted3D ? first(kNearest3DOrder) : first(kNearest2DOrder);
  // The other dimension is tried only after the wanted one has no possible type, so kNoSystemType
  // means that both tables failed.
  if (found == kNoSystemType) found = wanted3D ? first(kNearest2DOrder) : first(kNearest3DOrder);
  return found;
}

// Maps a guidance method and its sensor codes, as listed in kCombinationTexts, to a 2D system
// type. The laser cases look for a fitting device and fail without one; the sonic cases, method 7
// and method 10 answer without that check, so callers test the result for usability themselves.
int Choose2DSystemType(int machineType, const CDeviceSet& p, int method, int left, int right) {
  auto has = [&](int code) { return p.Contains(code); };
  // Laser on the right (or alone on the right): 34, 33, 36, 37.
  auto laserRight = [&]() -> int {
    if (has(34)) return 13;
    if (has(33)) return 14;
    if (has(36)) return 17;
    if (has(37)) return 16;
    return kNoSystemType;
  };
  // Codes 33 and 36 appear in both helpers, so either one gives 14 or 17 whichever side asks for
  // the laser.
  auto laserLeft = [&]() -> int {
    if (has(32)) return 12;
    if (has(33)) return 14;
    if (has(36)) return 17;
    if (has(35)) return 15;
    return kNoSystemType;
  };
  switch (method) {
    // The sensor arguments are ignored here. Type 32 needs a grader with devices 12, 14 and 1;
    // anything else gets 25, so this method always finds a type.
    case 7: return machineType == eGrader && has(12) && has(14) && has(1) ? 32 : 25;
    case 8:
      if (left == 3 && right == 1) return laserLeft();
      if (left == 1 && right == 3) return laserRight();
      if (left == 1 && right == 4) return 24;
      if (left == 4 && right == 1) return 23;
      return kNoSystemType;
    case 9:
      if (left == 3 && right == 3) {
        // The first matching pair wins: devices 32, 34 and 37 give 11, although 32 with 37 alone
        // would give 41. Devices 36 and 37 match no pair and give kNoSystemType.
        if ((has(33) || has(32)) && has(34)) return 11;
        if (has(32) && has(37)) return 41;
        if (has(35) && has(34)) return 42;
        if (has(36) && has(34)) return 43;
        if (has(33) && has(37)) return 44;
        return kNoSystemType;
      }
      if (left == 3 && right == 4) {
        // The order differs from laserLeft, so that helper cannot be used here: with devices 33
        // and 35 this gives 37, while laserLeft would settle on 33 and give 14.
        if (has(32)) return 33;
        if (has(35)) return 37;
        if (has(33)) return 36;
        if (has(36)) return 40;
        return kNoSystemType;
      }
      if (left == 4 && right == 4) return 22;
      if (left == 4 && right == 3) {
        if (has(34)) return 34;
        if (has(37)) return 38;
        if (has(33)) return 35;
        if (has(36)) return 39;
        return kNoSystemType;
      }
      return kNoSystemType;
    case 10: return 11;
    // A single sensor gives the same types as method 8 with cross slope on the other side, so the
    // system type alone does not tell the two methods apart.
    case 11:
      if (left == 3 && right == 0) return laserLeft();
      if (left == 4 && right == 0) return 23;
      if (left == 0 && right == 3) return laserRight();
      if (left == 0 && right == 4) return 24;
      return kNoSystemType;
    default: return kNoSystemType;
  }
}

void SetSystemTypeChangeHooks(CSystemTypeChangeHooks hooks) {
  std::lock_guard<std::mutex> lock(g_hooksLock);
  // The whole set is replaced, so a hook left empty in the new set removes the one installed
  // before.
  g_hooks = std::move(hooks);
}

CSystemTypeChangeHooks GetSystemTypeChangeHooks() {
  std::lock_guard<std::mutex> lock(g_hooksLock);
  return g_hooks;
}

void SetSystemType(int method, int left, int right) {
  // A local copy, because it may be filled below with devices that are not connected.
  CDeviceSet present = GetPresentDevices();
  const CDeviceSet stored = GetUsedDevices();
  const CDeviceSet machineSet;
  auto machine = GetMachine();
  // The live machine decides; the stored type serves only while no machine object exists.
  const int type = machine ? machine->m_nMachineType : ReadMachineType();
  const int oldType = GetSystemType();

  const int chosen = Choose2DSystemType(type, present, method, left, right);
  if (chosen == kNoSystemType) {
    // Writing "no system type" would drop the used devices and leave the machine without a
    // working configuration because one sensor was missing or the keys named no combination.
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
                        "SetSystemType: no system type for VGSettings: %s (method %d, left %d, right %d) - "
                        "configuration unchanged",
                        GetSensorCombinationText(left, right, method).c_str(), method, left, right);
    return;
  }
  // This is the best type for the connected devices and may differ from the chosen one. If there
  // is none, the chosen type is taken and its own devices stand in for the connected ones.
  int current = FindBest2DSystemType(type, present, machineSet);
  if (current == kNoSystemType) {
    BuildSystemTypeDevices(present, type, chosen);
    current = chosen;
  }
  CDeviceSet used = BuildUsedDevices(type, current, present, machineSet);
  if (!(machine && machine->m_bIsExcavatorFamily)) AddPresentAlternativeSensors(present, machineSet, used);
  // The better type stays if its used devices can also run the chosen one. With current 11 and
  // chosen 12, for instance, 11 is kept as long as its device set supports 12; otherwise both the
  // set and the type switch to 12.
  if (!IsSystemTypeUsable(type, chosen, used, machineSet)) {
    used = BuildUsedDevices(type, chosen, present, machineSet);
    current = chosen;
  }

  const bool changed = current != oldType;
  // The same type with another set of used devices also needs a reconfiguration.
  if (changed || !(used == stored)) {
    WriteTraceIfEnabled(Info(), "SetSystemType: New System %s,  VGSettings: %s", GetSystemTypeName(current),
                        GetSensorCombinationText(left, right, method).c_str());
    CSystemTypeChangeHooks hooks = Hooks();
    if (hooks.m_beginReconfiguration) {
      if (changed)
        hooks.m_beginReconfiguration(0, 0);
      else
        hooks.m_beginReconfiguration(6068, 2355);
    }
    // If the connected devices cannot run the chosen type, it is applied with the devices it would
    // itself bring, so that the stored set still describes a complete system.
    if (IsSystemTypeUsable(type, chosen, present, machineSet)) {
      ApplySystemType(type, current, present, machineSet);
    } else {
      CDeviceSet own;
      BuildSystemTypeDevices(own, type, chosen);
      ApplySystemType(type, chosen, own, machineSet);
    }
    // The old type was read at the top, before ApplySystemType stored the new one.
    FinishSystemTypeChange(oldType);
  }

  // Written even when the system type stays as it was, since several guidance settings can share
  // one type.
  WriteGuidance(method, left, right);
  int storedLeft = left, storedRight = right;
  // Read back because a hook may keep other values than those passed; the starting values cover a
  // hook that leaves them untouched.
  ReadGuidanceSensors(&storedLeft, &storedRight);
  int focus = ReadByte(ESection::eNavigation, Navigation::BladeFocus);
  if (AdjustBladeFocus(&focus, storedLeft, storedRight)) {
    // AdjustBladeFocus does not store the focus when only one side has a sensor, so this write is
    // needed for those cases.
    WriteByte(ESection::eNavigation, Navigation::BladeFocus, static_cast<BYTE>(focus));
    PublishConfigurationChange(0, 0);
  }
  PublishSimpleUIEvent(98, 0);
}

void ApplySystemType(int machineType, int systemType, const CDeviceSet& present, const CDeviceSet& machine) {
  // Taken before the new type is written, so the comparison further down sees the type being
  // replaced.
  const int oldType = GetSystemType();
  WriteByte(ESection::eMachineApplication, MachineApplication::SystemType, static_cast<BYTE>(systemType));

  CDeviceSet used = BuildUsedDevices(machineType, systemType, present, machine);
  if (Is2DSystemType(systemType) && !IsExcavatorFamilyType(ReadMachineType()))
    AddPresentAlternativeSensors(present, machine, used);
  WriteDeviceSet(ESection::eMachineApplication, MachineApplication::UsedDevices, used);

  // The configured location is only read. The current one is derived from it and the system type,
  // and is written again with each change.
  const int configured = ReadByte(ESection::eDimensions, Dimensions::MastMountingLocation);
  const int currentMount = CurrentMountingFor(systemType, configured);
  const int mastSensor = MastSensorTypeFor(systemType);
  WriteByte(ESection::eDimensions, Dimensions::CurrentMastMountingLocation, static_cast<BYTE>(currentMount));
  WriteByte(ESection::eMachineApplication, MachineApplication::MastSensorType, static_cast<BYTE>(mastSensor));
  WriteByte(ESection::eQYJ, QYJ::QYJType, static_cast<BYTE>(QYJTypeFor(systemType)));

  // With a configured location of 3 the left mast is looked up under other device codes: 40 in the
  // used set then gives mast type 1, where 39 would give it for other locations.
  const int left = configured == 3 ? MastTypeFromUsed(used, 36, 40, 43, 46) : MastTypeFromUsed(used, 35, 39, 42, 45);
  const int right = MastTypeFromUsed(used, 37, 41, 44, 47);
  WriteByte(ESection::eDimensions, Dimensions::CurrentLeftMastType, static_cast<BYTE>(left));
  WriteByte(ESection::eDimensions, Dimensions::CurrentRightMastType, static_cast<BYTE>(right));

  // The four flags repeat what the used set holds, so they have to be written whenever that set
  // is.
  WriteBool(ESection::eMachineApplication, MachineApplication::UsingBladePitchSensor, used.Contains(13));
  WriteBool(ESection::eMachineApplication, MachineApplication::UsingBladeCrossSlopeSensor, used.Contains(12));
  WriteBool(ESection::eMachineApplication, MachineApplication::UsingMainFallSensor, used.Contains(1));
  WriteBool(ESection::eMachineApplication, MachineApplication::UsingBladeRotationSensor, used.Contains(14));

  if (systemType != oldType) {
    const std::string gps = GetProgramRegistryPath() + "\\Machine\\GPS";
    if (RegistryValueExists(gps, "OrientationBuffer")) {
      DeleteRegistryValue(gps, "OrientationBuffer");
      DeleteRegistryValue(gps, "DirectionIsForwards");
      DeleteRegistryValue(gps, "LowAccPositionIndex");
    }
    // Deleted whether or not an orientation buffer was stored, unlike the three values above.
    DeleteRegistryValue(gps, "PitchBuffer");
    // The heading and pitch history of the old sensors must not come back from the entries'
    // cached copies.
    MarkSettingsEntriesNotLoaded(ESection::eGPS,
                                 {"OrientationBuffer", "DirectionIsForwards", "LowAccPositionIndex", "PitchBuffer"});
  }

  bool allowsAutos = true;
  // Automatic control is refused on a blade machine whose 3D mast sits at location 1 to 3 without
  // device 12, the blade cross slope sensor. A towed scraper with a single GNSS receiver is
  // exempt. System type 4 has location 4 and so is not affected.
  if (IsBladeControlMachineType(machineType) && currentMount >= 1 && currentMount <= 3 &&
      Is3DMastSensorType(mastSensor) && !used.Contains(12) &&
      !(machineType == eTowedScraper && mastSensor == eSingleGNSS))
    allowsAutos = false;
  WriteBool(ESection::eMachineApplication, MachineApplication::ConfigAllowsAutos, allowsAutos);
}

void FinishSystemTypeChange(int oldSystemType) {
  // Fetched before the rebuild, which may change the stored file name; it is put back below if the
  // old type was 3D.
  const std::string design = GetCurrentDesignFile();
  CSystemTypeChangeHooks hooks = Hooks();
  // The hook replaces RecreateMachine and does not run in addition to it, so it has to rebuild the
  // machine itself.
  if (hooks.m_reloadMachineConfiguration)
    hooks.m_reloadMachineConfiguration();
  else
    RecreateMachine();
  if (!design.empty() && Is3DSystemType(oldSystemType)) WriteString(ESection::eLastDesign, LastDesign::File, design);
  if (hooks.m_recreateThreadedModules) hooks.m_recreateThreadedModules();

  const CDeviceSet present = GetPresentDevices();
  const bool bladeMachineWithLaser =
      (IsGrader() || IsDozerFamily()) && (HasLeftLaser(present) || HasRightLaser(present));
  // The linked offsets survive only on a grader or dozer with a laser present; any other machine
  // has them cleared before the guidance methods are rebuilt.
  if (!bladeMachineWithLaser) {
    if (hooks.m_clearLinkedCalibrationOffsets) hooks.m_clearLinkedCalibrationOffsets();
    PublishConfigurationChange(50, 0);
  }
  if (hooks.m_rebuildVerticalGuidanceMethods) hooks.m_rebuildVerticalGuidanceMethods();
  // Published after the rebuilding, so that listeners who query the machine find the new
  // configuration.
  PublishConfigurationChange(1, 1);
  PublishRASManagerEvent(0, 0);
}

// Focus 0 is the left side and 1 the right. If only one side has a sensor, the focus goes there
// and the result is true even when it was there already.
bool AdjustBladeFocus(int* focus, int left, int right) {
  if (left != 0 && right == 0) {
    *focus = 0;
    return true;
  }
  if (right != 0 && left == 0) {
    *focus = 1;
    return true;
  }
  int storedLeft = 0, storedRight = 0;
  ReadGuidanceSensors(&storedLeft, &storedRight);
  int adjusted = -1;
  // Moves the focus to a side that had no stored sensor and now gets a laser or sonic one: focus
  // 1, stored left 0 and new left 3 give 0. At most one of the two tests can hold, as they need
  // different focus values.
  if (*focus == 1 && storedLeft == 0 && (left == 3 || left == 4)) adjusted = 0;
  if (*focus == 0 && storedRight == 0 && (right == 3 || right == 4)) adjusted = 1;
  if (adjusted < 0) return false;
  *focus = adjusted;
  WriteByte(ESection::eNavigation, Navigation::BladeFocus, static_cast<BYTE>(adjusted));
  PublishConfigurationChange(0, 0);
  return true;
}

std::string GetCurrentDesignFile() {
  // The loaded file takes precedence; an empty name there falls through to the last design.
  if (HasSettingsEntry(ESection::eNavigation, Navigation::LoadedFile)) {
    const std::string loaded = ReadString(ESection::eNavigation, Navigation::LoadedFile);
    if (!loaded.empty()) return loaded;
  }
  if (HasSettingsEntry(ESection::eLastDesign, LastDesign::File)) return ReadString(ESection::eLastDesign, LastDesign::File);
  return "";
}

void OfferDesignSelection(int systemType) {
  CSystemTypeChangeHooks hooks = Hooks();
  if (hooks.m_isShutdownStarted && hooks.m_isShutdownStarted()) return;
  // Nothing is offered unless a last design is stored and the system type is 3D.
  if (ReadString(ESection::eLastDesign, LastDesign::File).empty() || !Is3DSystemType(systemType)) return;
  if (hooks.m_openDesignSelection) hooks.m_openDesignSelection();
}

int GetSensorCombination(int machineType, const CDeviceSet& used, int method, int left, int right) {
  return Choose2DSystemType(machineType, used, method, left, right);
}

// Fills the optional named set with the missing devices. It is cleared first, so it is valid on
// the early return as well.
bool IsSensorCombinationSatisfied(int machineType, int combination, const CDeviceSet& present, CDeviceSet* named) {
  if (named) *named = CDeviceSet();
  if (combination == kNoSystemType) return false;
  // What the combination uses when every configured device is there, less what is present.
  const CDeviceSet machine = GetUsedDevices();
  const CDeviceSet wanted = BuildUsedDevices(machineType, combination, machine, machine);
  bool satisfied = IsSystemTypeSupported(machineType, combination, present, machine);
  // The loop goes on after the first gap to collect them all: with 12 and 34 wanted and only 12
  // present, the result is false and named holds 34.
  for (const CDeviceEntry& entry : wanted) {
    if (present.Contains(entry.m_nDeviceCode)) continue;
    satisfied = false;
    if (named) named->Insert(entry);
  }
  return satisfied;
}

// Adds the devices found missing by IsSensorCombinationSatisfied to those the combination uses
// from the present set; without a combination only the missing ones remain.
CDeviceSet GetRequiredDevices(int machineType, int combination, const CDeviceSet& present, const CDeviceSet& named) {
  if (combination == kNoSystemType) return named;
  return UniteDeviceSets(BuildUsedDevices(machineType, combination, present, GetUsedDevices()), named);
}
