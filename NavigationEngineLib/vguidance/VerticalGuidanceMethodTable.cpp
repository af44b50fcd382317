/*
 * Holds the texts of the vertical guidance methods in a locked, process-wide table and works out
 * from machine facts and device sets whether a method can be chosen, can run, and which picture
 * shows it. The table is filled from the machine in force on first use and keeps those answers
 * until it is rebuilt. The offered, available and picture decisions do not read it: they ask the
 * machine afresh on each call. Availability builds on the offered check, and both rest on the same
 * reading of the lift devices.
 */
#include "NavigationEngineLib/vguidance/VerticalGuidanceMethodTable.h"

#include <map>
#include <mutex>

#include "NavigationEngineLib/vguidance/VerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/units/Utilities.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/schema/MachineCodes.h"

namespace {

// With every field zero this is also the answer for a method the table does not hold, so id 0
// means no text.
struct CMethodEntry {
  unsigned int m_nName = 0;
  unsigned int m_nDescription = 0;
  int m_nOption = 0;
};

// Brand-dependent descriptions pass through the brand's variant of the text.
struct CMethodRow {
  int m_nMethod;
  unsigned int m_nName;
  unsigned int m_nDescription;
  bool m_bBrand;
  int m_nOption;
};

// clang-format off
const CMethodRow kMethods[] = {
    {0,  2647, 2657, true,  7},
    {1,  2648, 2658, true,  8},
    {2,  2649, 2659, true,  9},
    {3,  2650, 2660, false, 10},
    {4,  2651, 2661, true,  11},
    {5,  2654, 2664, false, 132},
    {6,  2655, 2665, true,  133},
    {7,  2652, 2662, true,  134},
    {8,  2653, 2663, true,  135},
    {9,  2656, 2666, true,  136},
    {10, 2713, 2783, true,  137},
    {11, 2774, 2784, false, 138},
    {12, 4275, 4278, false, 186},
    {13, 4276, 0,    false, 187},
    {14, 5297, 5299, false, 213},
    {15, 4277, 0,    false, 188},
    {16, 238,  242,  false, 223},
    {17, 239,  243,  false, 224},
    {18, 240,  244,  false, 225},
    {19, 241,  245,  false, 226},
};

// The operator option that must be on for each method to be offered.
const int kOfferedOptions[20] = {7, 8, 9, 10, 11, 132, 133, 230, 230, 230, 230, 230, 186, 187, 188, 213, 223, 224, 225, 226};
// clang-format on

std::mutex g_tableLock;
// This flag and the map below are read and written only with g_tableLock held.
bool g_bBuilt = false;
// The map is allocated once and never deleted, so it stays usable while static objects are
// destroyed at exit.
std::map<int, CMethodEntry>& Table() {
  static auto* table = new std::map<int, CMethodEntry>;
  return *table;
}

// The caller must hold g_tableLock. The lock is not recursive and stays held while the machine and
// the settings are asked, so neither may call back into the text functions here. Clearing and
// refilling under one lock keeps readers from seeing a half-built table.
void BuildLocked() {
  const CVerticalGuidanceMachine* machine = GetVerticalGuidanceMachine();
  std::map<int, CMethodEntry>& table = Table();
  table.clear();
  auto brand = [&](unsigned int id) { return machine->GetBrandStringId(id); };
  const bool excavatorMethods = CVerticalGuidanceSettings().IsExcavatorLaserCatcherEnabled();
  const bool rotationFull = machine->IsExcavatorRotationGuidanceFull();
  for (const CMethodRow& row : kMethods) {
    // Rows are dropped by method range: 16 to 19 need the 3D Lite machine, 12 to 15 the excavator
    // laser catcher, and 14 also full rotation guidance. Methods 0 to 11 always get an entry.
    if (row.m_nMethod >= 16 && !machine->Is3DLite()) continue;
    if (row.m_nMethod >= 12 && row.m_nMethod <= 15 && !excavatorMethods) continue;
    if (row.m_nMethod == 14 && !rotationFull) continue;
    CMethodEntry entry{row.m_nName, row.m_bBrand ? brand(row.m_nDescription) : row.m_nDescription, row.m_nOption};
    table[row.m_nMethod] = entry;
  }
  // Methods 6, 7 and 8 change both texts when the machine speaks of blade slope. They passed the
  // filters above, so indexing finds their entries and adds none.
  if (!machine->UsesCrossSlopeWording()) {
    table[6].m_nName = 3089;
    table[6].m_nDescription = brand(3140);
    table[7].m_nName = 3090;
    table[7].m_nDescription = brand(3143);
    table[8].m_nName = 3091;
    table[8].m_nDescription = brand(3146);
  }
  // This runs after the brand step, so these two ids replace the branded descriptions and are used
  // as they stand.
  if (machine->IsDozerStyleMachine() && machine->GetCurrentMastMountingLocation() == 5) {
    table[10].m_nDescription = 5570;
    table[9].m_nDescription = 5571;
  }
  // The rows of methods 13 and 15 carry description 0. The real id depends on rotation guidance
  // and is filled in here, for example 5293 or 4279 for method 13.
  if (excavatorMethods) {
    if (table.count(13)) table[13].m_nDescription = rotationFull ? 5293 : 4279;
    if (table.count(15)) table[15].m_nDescription = rotationFull ? 5296 : 4280;
  }
  g_bBuilt = true;
}

// Returns a copy, because a rebuild on another thread may clear the map as soon as the lock is
// released. The first caller pays for the build.
CMethodEntry Entry(int method) {
  std::lock_guard<std::mutex> guard(g_tableLock);
  if (!g_bBuilt) BuildLocked();
  const auto found = Table().find(method);
  return found == Table().end() ? CMethodEntry{} : found->second;
}

bool Has(const CDeviceSet& devices, int entry) { return devices.Contains(entry); }
bool HasAny(const CDeviceSet& devices, std::initializer_list<int> entries) {
  for (int entry : entries)
    if (devices.Contains(entry)) return true;
  return false;
}

struct CLiftDevices {
  bool m_bLeftSonic;
  bool m_bRightSonic;
  bool m_bLeftLaser;
  bool m_bRightLaser;
  bool Any() const { return m_bLeftSonic || m_bRightSonic || m_bLeftLaser || m_bRightLaser; }
};

// An entry can give a laser on its own (35 or 36 left, 37 right) or only as a pair. Entries 45 and
// 32 together make a left laser, while 45 alone makes none. The struct has no default values, so
// all four flags must be assigned here.
CLiftDevices FindLiftDevices(const CDeviceSet& d) {
  CLiftDevices lift;
  lift.m_bLeftSonic = Has(d, 27);
  lift.m_bRightSonic = Has(d, 28);
  lift.m_bLeftLaser =
      HasAny(d, {35, 36}) || (HasAny(d, {45, 42, 39}) && Has(d, 32)) || (HasAny(d, {46, 43, 40}) && Has(d, 33));
  lift.m_bRightLaser = Has(d, 37) || (HasAny(d, {47, 44, 41}) && Has(d, 34));
  return lift;
}

// Entry present with variant 9.
bool HasVariant9(const CDeviceSet& devices, int entry) { return devices.Find(entry, 9) != nullptr; }

}  // namespace

// The flag is tested under the lock, so two threads arriving together build the table once.
void BuildVerticalGuidanceMethodTable() {
  std::lock_guard<std::mutex> guard(g_tableLock);
  if (!g_bBuilt) BuildLocked();
}

// Ignores the flag and always builds. Without this call the texts stay those of the machine that
// was in force at the last build.
void RebuildVerticalGuidanceMethodTable() {
  std::lock_guard<std::mutex> guard(g_tableLock);
  BuildLocked();
}

unsigned int GetVerticalGuidanceMethodNameId(int method) { return Entry(method).m_nName; }
unsigned int GetVerticalGuidanceMethodDescriptionId(int method) { return Entry(method).m_nDescription; }

// The table lock is already released when the resource text is loaded. The text itself is not
// cached, so a changed resource module shows at once.
std::string GetVerticalGuidanceMethodName(int method) {
  const unsigned int id = GetVerticalGuidanceMethodNameId(method);
  return id == 0 ? std::string() : LoadResourceStringOrEmpty(id);
}

std::string GetVerticalGuidanceMethodDescription(int method) {
  const unsigned int id = GetVerticalGuidanceMethodDescriptionId(method);
  std::string text = id == 0 ? std::string() : LoadResourceStringOrEmpty(id);
  // Only methods 1 and 2 have the inset put in; for the others the text is returned exactly as
  // loaded.
  if (method != eVGM3DFocus && method != eVGM3DTips) return text;
  const size_t at = text.find("%1");
  if (at == std::string::npos) return text;
  const int units = GetDistanceUnits();
  // The inset is held in metres: 0.2, or for the foot units 0.6549 feet, which is about 0.1996 m.
  const double inset = units == 0 || units == 2 ? 0.6549 / 3.28083989501 : 0.2;
  CDialogDistanceValueScalerFormatter formatter;
  CDistanceUnitsDescriptor descriptor;
  MakeDistanceUnitsDescriptor(units, false, &descriptor);
  // A scale of 1e308 is taken as no scale and replaced by 1, otherwise the product would be a
  // meaningless huge number.
  const double scale = formatter.m_dScale == 1e308 ? 1 : formatter.m_dScale;
  // Replaces the two characters of the first placeholder, so 0.2 m in metric units reads "0.200
  // m".
  text.replace(at, 2, formatter.Format(inset * scale) + " " + descriptor.m_strLabel);
  return text;
}

// Answers from the fixed list, so it needs neither the lock nor a built table and does not vary
// with the machine.
int GetVerticalGuidanceMethodOption(int method) { return method >= 0 && method < 20 ? kOfferedOptions[method] : 0; }

bool IsMethodOffered(const CVerticalGuidanceMachine& machine, int m, const CDeviceSet& devices) {
  // The range test must come first because the code indexes the option list.
  if (m < 0 || m >= 20 || !machine.IsOperatorOptionEnabled(kOfferedOptions[m])) return false;
  const CLiftDevices lift = FindLiftDevices(devices);
  // The lift pair counts only together with a blade cross-slope sensor and never on an
  // excavator-style machine.
  const bool liftPair =
      machine.HasLiftPair() && machine.HasBladeCrossSlopeSensor() && !machine.IsExcavatorStyleMachine();
  const bool mast = machine.HasMast();
  switch (m) {
    case eVGM3DCentre: return mast;
    case eVGM3DFocus:
    case eVGM3DTips:
    case eVGM3DCustomOne:
    case eVGM3DCustomTwo: return machine.HasMastNotAtLocation4() || machine.GetMachineType() == eKWOBLTTT;
    case eVGMCrossSlope:
      return liftPair && !mast && machine.IsCrossSlopeControlAllowed() && machine.GetMachineType() != eMillerPlaner;
    case eVGMLiftCrossSlope:
      return (machine.IsDozerStyleMachine() || machine.IsGrader()) && lift.Any() && !mast && liftPair;
    case eVGMLiftLiftIndependent:
      return (lift.m_bLeftSonic || lift.m_bLeftLaser) && (lift.m_bRightSonic || lift.m_bRightLaser);
    case eVGMLiftLiftLinked:
      // Linking asks for more than a laser on each side: entry 41 and one of 39 or 40 must be
      // there too. With 35 and 37 alone method 9 can be offered but method 10 cannot.
      return HasAny(devices, {39, 40}) && Has(devices, 41) && lift.m_bLeftLaser && lift.m_bRightLaser;
    case eVGMLift: return lift.Any() && !mast;
    case eVGMDepth:
    case eVGMDepthSlope:
    case eVGMDepthDualSlope:
    // Read from the settings on each call, so switching the catcher takes effect here without a
    // table rebuild.
    case eVGMProfile: return CVerticalGuidanceSettings().IsExcavatorLaserCatcherEnabled();
    case eVGMLevelPlanes:
    case eVGMAlignmentProfiles:
    case eVGMPadsPits:
    case eVGMFoundations: return machine.Is3DLite();
    // Methods 5 and 6 end here, so they are not offered even with their options on.
    default: return false;
  }
}

// Judges by the devices the machine requires, while the availability check below uses those
// present. A method can therefore be offered and still not be able to run.
bool IsVerticalGuidanceMethodOffered(int method) {
  const CVerticalGuidanceMachine* machine = GetVerticalGuidanceMachine();
  return IsMethodOffered(*machine, method, machine->GetRequiredDevices());
}

bool IsMethodAvailableForDevices(const CVerticalGuidanceMachine& machine, int m, int l, int r,
                                 const CDeviceSet& devices) {
  if (!IsMethodOffered(machine, m, devices)) return false;
  const CLiftDevices lift = FindLiftDevices(devices);
  // A source counts only if the matching device sits on the same side. The slope sensor has no
  // side of its own, so one sensor serves either.
  const bool lLaser = l == eGuidanceSourceLaser && lift.m_bLeftLaser;
  const bool rLaser = r == eGuidanceSourceLaser && lift.m_bRightLaser;
  const bool lSonic = l == eGuidanceSourceSonic && lift.m_bLeftSonic;
  const bool rSonic = r == eGuidanceSourceSonic && lift.m_bRightSonic;
  const bool lSlope = l == eGuidanceSourceCrossSlope && machine.HasBladeCrossSlopeSensor();
  const bool rSlope = r == eGuidanceSourceCrossSlope && machine.HasBladeCrossSlopeSensor();
  switch (m) {
    case eVGM3DCentre:
    case eVGM3DFocus:
    case eVGM3DTips:
    case eVGM3DCustomOne:
    case eVGM3DCustomTwo: return l == eGuidanceSource3D && r == eGuidanceSource3D;
    case eVGMCrossSlope:
      // On these machines the slope source must be on the left; others accept it on either side,
      // with the opposite side empty.
      if (machine.IsDozerStyleOrFixedMastScraper()) return lSlope && r == eGuidanceSourceNone;
      return (lSlope && r == eGuidanceSourceNone) || (rSlope && l == eGuidanceSourceNone);
    case eVGMLiftCrossSlope: return (lSlope && (rSonic || rLaser)) || (rSlope && (lSonic || lLaser));
    case eVGMLiftLiftIndependent: return (lLaser || lSonic) && (rLaser || rSonic);
    case eVGMLiftLiftLinked: return lLaser && rLaser;
    case eVGMLift:
      // Exactly one side may have a source, and its device must be there.
      return (l == eGuidanceSourceNone && (rLaser || rSonic)) || (r == eGuidanceSourceNone && (lLaser || lSonic));
    case eVGMDepth:
    case eVGMDepthSlope:
    case eVGMDepthDualSlope:
    case eVGMProfile: return l == eGuidanceSourceNone && r == eGuidanceSourceNone;
    case eVGMLevelPlanes:
    case eVGMAlignmentProfiles:
    case eVGMPadsPits:
    case eVGMFoundations: return l == eGuidanceSource3D || r == eGuidanceSource3D;
    default: return false;
  }
}

bool IsVerticalGuidanceMethodAvailable(int method, int left, int right) {
  const CVerticalGuidanceMachine* machine = GetVerticalGuidanceMachine();
  return IsMethodAvailableForDevices(*machine, method, left, right, machine->GetPresentDevices());
}

// Does not check that the method is offered or that a source has its device; the caller gets a
// picture for whatever pair it passes. Variant 9 of entries 35, 36 and 37 selects alternative
// pictures.
int GetMethodPictureIndex(int m, int l, int r) {
  const CVerticalGuidanceMachine* machine = GetVerticalGuidanceMachine();
  const CDeviceSet present = machine->GetPresentDevices();
  const bool A = HasVariant9(present, 35);
  const bool B = HasVariant9(present, 36);
  const bool C = HasVariant9(present, 37);
  const int M = machine->GetMastMountingLocation();
  const bool dozer = machine->IsDozerStyleMachine();

  // The rules both machine kinds share for method 8 and the lift-and-lift pictures.
  auto method8 = [&] {
    // The order decides: lasers come before sonics and left before right, so a left laser wins
    // over anything on the right.
    if (l == eGuidanceSourceLaser) return A ? 21 : 9;
    if (r == eGuidanceSourceLaser) return C ? 23 : 24;
    if (l == eGuidanceSourceSonic) return 8;
    if (r == eGuidanceSourceSonic) return 38;
    return 0;
  };
  // Entry 35 wins when both 35 and 37 have variant 9.
  auto bothLasersAt5 = [&] { return A ? 31 : C ? 30 : 11; };

  // Dozer-style machines are fully decided in this block for methods 8 to 11. Every branch
  // returns, so a pair without a picture gives 0 and does not reach the general rules below.
  if (dozer && m >= 8 && m <= 11) {
    const bool M37 = M == 3 || M == 7;
    switch (m) {
      case eVGMLiftCrossSlope:
        // The only rule where entry 36 matters: variant 9 on either 35 or 36 gives 36, neither
        // gives 37.
        if (l == eGuidanceSourceLaser && M37) return !A && !B ? 37 : 36;
        return method8();
      case eVGMLiftLiftIndependent:
        if (l == eGuidanceSourceLaser && r == eGuidanceSourceSonic) return M37 ? (A ? 34 : 45) : (A ? 29 : 26);
        if (l == eGuidanceSourceLaser && r == eGuidanceSourceLaser) {
          if (M == 7) return A ? 32 : (C ? 39 : 17);
          if (M == 5) return bothLasersAt5();
          return 0;
        }
        if (l == eGuidanceSourceSonic && r == eGuidanceSourceSonic) return 10;
        if (l == eGuidanceSourceSonic && r == eGuidanceSourceLaser) {
          if (M == 3) return A ? 35 : 44;
          return C ? 28 : 27;
        }
        return 0;
      case eVGMLiftLiftLinked:
        if (l != eGuidanceSourceLaser || r != eGuidanceSourceLaser) return 0;
        return M == 7 ? 17 : M == 5 ? 11 : 0;
      default:  // 11
        if (l != eGuidanceSourceLaser) {
          if (r == eGuidanceSourceLaser) return C ? 43 : 19;
          if (l == eGuidanceSourceSonic) return 13;
          if (r == eGuidanceSourceSonic) return 41;
          return 0;
        }
        // Only a left laser reaches this line, whatever the right side holds.
        return M37 ? (A ? 40 : 12) : (A ? 42 : 20);
    }
  }

  // Pictures 0 to 7 carry the number of their method, and the sources play no part.
  if (m >= 0 && m <= 7) return m;
  switch (m) {
    case eVGMLiftCrossSlope: return method8();
    case eVGMLiftLiftIndependent:
      if (l == eGuidanceSourceLaser && r == eGuidanceSourceLaser) return M == 5 ? bothLasersAt5() : 0;
      if (l == eGuidanceSourceLaser && r == eGuidanceSourceSonic) return A ? 29 : 26;
      if (l == eGuidanceSourceSonic && r == eGuidanceSourceSonic) return 10;
      if (l == eGuidanceSourceSonic && r == eGuidanceSourceLaser) return C ? 28 : 27;
      return 0;
    case eVGMLiftLiftLinked: return l == eGuidanceSourceLaser && r == eGuidanceSourceLaser && M == 5 ? 11 : 0;
    case eVGMLift:
      if (l == eGuidanceSourceLaser) return A ? 42 : 20;
      if (r == eGuidanceSourceLaser) return C ? 43 : 19;
      if (l == eGuidanceSourceSonic) return 13;
      if (r == eGuidanceSourceSonic) return 41;
      // Without a laser or sonic source the lift method shares picture 14 with the depth method; a
      // dozer gets 0 instead.
      return 14;
    case eVGMDepth: return 14;
    case eVGMDepthSlope: return 16;
    case eVGMDepthDualSlope:
    case eVGMLevelPlanes:
    case eVGMAlignmentProfiles:
    case eVGMPadsPits:
    case eVGMFoundations: return 25;
    case eVGMProfile: return 15;
    default: return 0;
  }
}
