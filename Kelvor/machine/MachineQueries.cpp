/*
 * Answers questions about the machine's setup, its sensors, valves, ports and devices. The answers
 * come from the settings store, read through short section helpers, and from the current machine
 * object, whose flags count as false while there is none. Device and control questions go to a
 * services object installed at run time and fall back to defaults without it. Many answers are
 * built from other answers here, so changing a basic test also changes those that call it. The
 * services pointer and the held bucket each have their own lock, and the machine status bytes are
 * one atomic word.
 */
#include "Kelvor/machine/MachineQueries.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "Kelvor/machine/DeviceRules.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/UniqueIdKinds.h"
#include "SharedLib/trace/Trace.h"
#include "settings/KeySet.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/ProgramFacts.h"

namespace {
using namespace regid;

std::mutex g_servicesLock;
std::shared_ptr<CMachineDeviceServices> g_pServices;

// Hands out a copy of the pointer, so the lock is held only for the copy and the object lives
// through the caller's call even if SetMachineDeviceServices replaces it meanwhile.
std::shared_ptr<CMachineDeviceServices> Services() {
  std::lock_guard<std::mutex> lock(g_servicesLock);
  return g_pServices;
}

bool App(const CRegEntryID& id) { return ReadBool(ESection::eMachineApplication, id); }
int AppByte(const CRegEntryID& id) { return ReadByte(ESection::eMachineApplication, id); }
int Dim(const CRegEntryID& id) { return ReadByte(ESection::eDimensions, id); }
int Ctl(const CRegEntryID& id) { return ReadByte(ESection::eControls, id); }
int MastSens() { return GetMastSensorType(); }
int CurLeft() { return Dim(Dimensions::CurrentLeftMastType); }
int CurRight() { return Dim(Dimensions::CurrentRightMastType); }
bool Mast3D() { return Is3DMastSensorType(MastSens()); }
bool In(int value, std::initializer_list<int> set) {
  for (int v : set)
    if (v == value) return true;
  return false;
}

// The machine object's flag, false while there is none.
template <class Member>
bool Flag(Member member) {
  // Each call fetches the machine anew, so two flags in one expression come from two fetches.
  // Where several flags must belong to the same object, take the pointer once, as
  // IsTindrellMachine does.
  auto machine = GetMachine();
  return machine && (*machine).*member;
}
// 0 stands for no machine; the location code functions then take their default branch and
// GetMastSideSensorKind answers 0.
int MachineMount() {
  auto machine = GetMachine();
  return machine ? machine->m_nMastMountingLocation : 0;
}
int MachineCurrentMount() {
  auto machine = GetMachine();
  return machine ? machine->m_nCurrentMastMountingLocation : 0;
}

TraceHandle ErrorTrace() { return TraceHandle{GetDefaultTraceCategory(), eTraceError}; }

// The result of the last bucket lookup. g_bBucketHeld tells a lookup that found nothing from no
// lookup at all. The bucket, the flag and the name are used under g_bucketLock and must change
// together.
CExcavatorBucket g_cachedBucket;
bool g_bBucketHeld = false;
std::string g_strHeldBucketName;  // the store's bucket name when the held bucket was looked up
std::mutex g_bucketLock;
}  // namespace

// Null withdraws the services, and later questions get their defaults. The old object may be
// destroyed here while the lock is held, so its destructor must not call back into the device
// queries.
void SetMachineDeviceServices(std::shared_ptr<CMachineDeviceServices> services) {
  std::lock_guard<std::mutex> lock(g_servicesLock);
  g_pServices = std::move(services);
}

int ReadMachineType() { return ReadStoredMachineType(); }
int GetSystemType() { return AppByte(MachineApplication::SystemType); }
int GetMastSensorType() { return AppByte(MachineApplication::MastSensorType); }
int GetCurrentMastMountingLocation() { return Dim(Dimensions::CurrentMastMountingLocation); }
// The stored entry on every machine; the questions that only mean something on an excavator
// (body roll, fixed body, the excavator's devices) test the family themselves.
int GetExcavatorBodySensor() { return Dim(Dimensions::ExcavatorBodySensor); }
int GetWirelessCommsRadioType() { return AppByte(MachineApplication::WirelessCommsRadioType); }
double GetHorizontalThreshold() { return ReadDouble(ESection::eLightbars, Lightbars::HorizontalThreshold); }
CDeviceSet GetUsedDevices() { return ReadDeviceSet(ESection::eMachineApplication, MachineApplication::UsedDevices); }
CDeviceSet GetPresentDevices() {
  return ReadDeviceSet(ESection::eMachineApplication, MachineApplication::PresentDevices);
}
void SetPresentDevices(const CDeviceSet& set) {
  WriteDeviceSet(ESection::eMachineApplication, MachineApplication::PresentDevices, set);
}
// The same text is returned when there is no registry and when there is no machine.
std::string GetMachineSubClassName() {
  auto machine = GetMachine();
  if (!GetRegistry() || !machine) return "Unknown machine sub class";
  return GetMachineTypeName(machine->m_nMachineType);
}
bool IsNotForemansTruck() { return ReadMachineType() != eForemansTruck; }
bool IsGrader() { return ReadMachineType() == eGrader; }
bool IsKWOBLTTT() { return ReadMachineType() == eKWOBLTTT; }
bool IsDozerFamily() { return IsDozerFamilyType(ReadMachineType()); }
bool IsScraperFamily() { return IsScraperFamilyType(ReadMachineType()); }
bool IsCompactorFamily() { return IsCompactorFamilyType(ReadMachineType()); }
bool IsExcavatorFamily() { return IsExcavatorFamilyType(ReadMachineType()); }
bool IsGraderFamily() { return IsGraderFamilyType(ReadMachineType()); }
bool IsNotCompactor() { return !IsCompactorFamily(); }
bool IsBladeControlMachine() { return IsBladeControlMachineType(ReadMachineType()); }
bool IsDozerOrGrader() { return IsDozerOrGraderType(ReadMachineType()); }
bool IsNotScraperCompactorOrPlaner() { return !IsScraperCompactorOrPlanerType(ReadMachineType()); }
bool IsTowedScraperFourValves() {
  return ReadMachineType() == eTowedScraper && MastSens() == eSingleGNSS && Ctl(Controls::ControlledValves) == 4;
}
bool IsKWOBLOrDozerValveModule3() {
  const int type = ReadMachineType();
  return type == eKWOBLTTT || (IsDozerFamilyType(type) && Ctl(Controls::ValveModule) == 3);
}
bool IsCompactionVariant1() {
  return IsCompactorFamily() && AppByte(MachineApplication::IntelligentCompactionSetting) == 1;
}
bool IsCompactionVariant2() {
  return IsCompactorFamily() && AppByte(MachineApplication::IntelligentCompactionSetting) == 2;
}
// A setting of 0 or 2 both pass, so on a compactor with a 3D mast this can be true together with
// IsCompactionVariant2.
bool IsCompactorWithPositionOnly() {
  return IsCompactorFamily() && Mast3D() && AppByte(MachineApplication::IntelligentCompactionSetting) != 1;
}
// Reads the machine object's flag, not the stored type as IsCompactorFamily does, so it is false
// while there is no machine.
bool IsCompactorFeatureAvailable() { return Flag(&CMachine::m_bIsCompactorFamily); }
bool IsExcavatorOrTowedScraperGNSS() {
  const int type = ReadMachineType();
  return IsExcavatorFamilyType(type) || (type == eTowedScraper && MastSens() == eSingleGNSS);
}
bool IsExcavatorVABoom() {
  return ReadMachineType() == eExcavator && ReadStoreInt("Machine.Application.Hex.VABoomType") != 0;
}
bool HasExtendableStick() { return ReadMachineType() == eBackhoeLoader && App(MachineApplication::HasExtendableStick); }
bool HasOvalTracks() {
  const int type = ReadMachineType();
  return (type == eDozer || type == eKWOBLTTT) && ReadBool(ESection::eDimensions, Dimensions::OvalTracks);
}
bool IsQYJSupportAllowed() { return App(MachineApplication::AllowQYJSupport); }
bool IsControlAllowedByConfiguration() { return App(MachineApplication::ConfigAllowsAutos); }
bool Is3DLite() { return App(MachineApplication::Is3DLite); }
bool IsUsingBladeCrossSlopeSensor() { return App(MachineApplication::UsingBladeCrossSlopeSensor); }
bool IsUsingMainFallSensor() { return App(MachineApplication::UsingMainFallSensor); }
bool IsUsingBladePitchSensor() { return App(MachineApplication::UsingBladePitchSensor); }
bool IsUsingBladeRotationSensor() { return App(MachineApplication::UsingBladeRotationSensor); }
bool HasBladePitchSensor() { return App(MachineApplication::HasBladePitchSensor); }
bool HasBladeOnGroundSensor() { return App(MachineApplication::HasBladeOnGroundSensor); }
bool HasBladeCrossSlopeSensor() { return App(MachineApplication::HasBladeCrossSlopeSensor); }
bool HasBladeRotationSensor() { return App(MachineApplication::HasBladeRotationSensor); }
bool HasMainFallSensor() { return App(MachineApplication::HasMainFallSensor); }
// The stored switch turns the function off, so a false entry leaves it on for every machine that
// qualifies.
bool IsTindrellEnabled() { return !App(MachineApplication::DisableTindrell) && IsTindrellMachine(); }
bool IsTindrellMachine() {
  auto m = GetMachine();
  // The flags below are read through this one pointer, so they describe the same machine object.
  if (!m) return false;
  const bool machine = m->m_bIsGrader || m->m_bIsDozerFamily || m->m_bIsCompactorFamily || m->m_bIsMillerPlaner ||
                       m->m_bIsScraperFamily || m->m_bIsTowedScraperSingleGNSS || m->m_bIsTowedScraperFourValves ||
                       m->m_bIsDozerCrossSlopeFromMast || m->m_bIsBackhoeLoader;
  // This combination overrides the machine list: a grader with a total station and a QYJType of 1
  // gives false.
  const bool trackingStation = m->m_bIsTotalStationSystem && ReadByte(ESection::eQYJ, QYJ::QYJType) == 1;
  return machine && !trackingStation;
}
bool IsGradeToleranceMachine() {
  auto m = GetMachine();
  // Mount 4 is excluded except on a KWOBLTTT; without a machine the answer is false.
  return m && (m->m_nCurrentMastMountingLocation != 4 || m->m_bIsKWOBLTTT);
}
// GetVerticalOnGradeDeadband scales this value by the same test, so a change to which key is read
// here must be matched by the factor there.
double GetVerticalOnGradeThreshold() {
  return IsGradeToleranceMachine() ? ReadDouble(ESection::eLightbars, Lightbars::VerticalThreshold)
                                   : ReadDouble(ESection::eGradeTolerance, GradeTolerance::GradeToleranceThreshold);
}
unsigned int GetBladeFocusTextId() {
  switch (ReadByte(ESection::eNavigation, Navigation::BladeFocus)) {
    case 1: return 20309;
    case 2: return 4295;
    default: return 20308;
  }
}
// Reorders the three low bits into the order BuildValveChannelList tests: stored 1 becomes 4, 2
// becomes 1 and 4 becomes 2. The high byte passes unchanged and bits 3 to 7 are dropped. A stored
// 0x0105 gives 0x0106.
WORD GetValvesToInvertMask() {
  const WORD stored = ReadUShort(ESection::eControls, Controls::ValvesToInvert);
  WORD mask = stored & 0xFF00;
  if (stored & 1) mask |= 4;
  if (stored & 2) mask |= 1;
  if (stored & 4) mask |= 2;
  return mask;
}
// Keeps the stored bit order, unlike GetValvesToInvertMask: bit 0 belongs to valve 1, which is how
// MakeValveCommand shifts it. The two masks are not interchangeable.
WORD GetInvertedValveNumberMask() {
  return IsTindrellEnabled() ? ReadUShort(ESection::eControls, Controls::ValvesToInvert) : 0;
}
unsigned int GetKV755SlopeReportingRate(int guidanceMethod) {
  // Without a machine the compactor flag is false, so methods 0 to 6 still use the stored rate.
  // Only its low 16 bits count; other methods and compactors get 100.
  if (guidanceMethod >= 0 && guidanceMethod <= 6 && !Flag(&CMachine::m_bIsCompactorFamily))
    return ReadULong(ESection::eKV755Tilt, KV755Tilt::KV755BladeSlopeReportingRateMs) & 0xFFFF;
  return 100;
}
bool IsWirelessCommsAvailable() {
  return App(MachineApplication::WirelessCommsEnabled) && GetWirelessCommsRadioType() != 0;
}
// The match is case-sensitive, and every letter but these four gives 2.
int GetSideIndexFromLetter(char letter) {
  if (letter == 'L' || letter == 'N') return 0;
  if (letter == 'M' || letter == 'O') return 1;
  return 2;
}
bool IsWirelessCommsRadioType1() { return IsWirelessCommsAvailable() && GetWirelessCommsRadioType() == 1; }
bool IsWirelessCommsRadioType2Or3() {
  return IsWirelessCommsAvailable() && In(GetWirelessCommsRadioType(), {2, 3});
}

bool IsDualGNSS() { return MastSens() == eDualGNSS; }
bool IsSingleGNSS() { return MastSens() == eSingleGNSS; }
bool IsGNSSSystem() { return IsGNSSMastSensorType(MastSens()); }
bool IsSingleGNSSOrTotalStation() { return MastSens() == eSingleGNSS || MastSens() == eTotalStation; }
bool Is3DMastSensor() { return Mast3D(); }
// Mount 4 alone separates this from Is3DCabMounted, so with a 3D mast sensor and an unchanged
// mount exactly one of the two is true.
bool Is3DBladeMounted() { return Mast3D() && GetCurrentMastMountingLocation() != 4; }
bool Is3DCabMounted() { return Mast3D() && GetCurrentMastMountingLocation() == 4; }
// Dual GNSS covers both sides without looking at the mast types; any other 3D sensor needs a
// nonzero current type on the side asked about.
bool Has3DLeftSensor() { return Mast3D() && (MastSens() == eDualGNSS || CurLeft() != 0); }
bool Has3DRightSensor() { return Mast3D() && (MastSens() == eDualGNSS || CurRight() != 0); }
bool IsLaserAugmentedSystem() { return IsLaserAugmentedSystemType(GetSystemType()); }
bool IsMast2DOrLaserAugmented() { return Is2DMastSensorType(MastSens()) || IsLaserAugmentedSystem(); }
bool IsMast2DWithoutQJ655() { return Is2DMastSensorType(MastSens()) && CurLeft() != 3 && CurRight() != 3; }
bool Is3DSystem() { return Is3DSystemType(GetSystemType()); }
// With a single 2D mast the nonzero current type tells which side it is on; a dual setup counts as
// fitted on both sides whatever the types say.
bool IsLeftMastFitted() { return MastSens() == eDual2D || (MastSens() == eSingle2D && CurLeft() != 0); }
bool IsRightMastFitted() { return MastSens() == eDual2D || (MastSens() == eSingle2D && CurRight() != 0); }
bool IsRightMastConfigured() { return Dim(Dimensions::RightMastType) != 0; }
bool IsLeftMastUW755Configured() { return Dim(Dimensions::LeftMastType) == 1; }
bool IsRightMastUW755Configured() { return Dim(Dimensions::RightMastType) == 1; }
bool IsLeftCurrentMastSet() { return CurLeft() != 0; }
bool IsRightCurrentMastSet() { return CurRight() != 0; }
bool IsLeftMastUW755() { return CurLeft() == 1; }
bool IsRightMastUW755() { return CurRight() == 1; }
bool HasUW755Mast() { return IsLeftMastUW755() || IsRightMastUW755(); }
bool IsQJ655MastFitted(int side) {
  switch (side) {
    case 1: return CurLeft() == 3;
    case 2: return CurRight() == 3;
    // Side 3 means whichever mast is present, the left one first. With left type 1 and right type
    // 3 the answer is false, because the right is looked at only when the left is 0.
    case 3: return CurLeft() != 0 ? CurLeft() == 3 : CurRight() == 3;
    default: return false;
  }
}
// Differs from HasQJ655Mast when the left mast has another type: left 1 and right 3 give true here
// and false there.
bool HasAnyQJ655Mast() { return CurLeft() == 3 || CurRight() == 3; }
bool HasQJ655Mast() { return CurLeft() == 3 || (CurLeft() == 0 && CurRight() == 3); }
bool IsRightMastQJ655() { return CurRight() == 3; }
bool IsDozerWith2DMastOnly() {
  return Flag(&CMachine::m_bIsDozerFamily) && (IsLeftMastFitted() || IsRightMastFitted()) &&
         !Flag(&CMachine::m_bIs3DSystem);
}
bool IsRadioMissingFor3D() {
  return (Flag(&CMachine::m_bIsTotalStationSystem) || Flag(&CMachine::m_bIsGNSSSystem)) &&
         ReadByte(ESection::eRadio, Radio::Radio) == 0;
}
// A blade-mounted total station is enough by itself; a GNSS mast also needs a laser augmented
// system type and the laser setting turned on.
bool IsLaserUsedWith3D() {
  if (!Is3DBladeMounted()) return false;
  if (MastSens() == eTotalStation) return true;
  return IsGNSSMastSensorType(MastSens()) && IsLaserAugmentedSystem() &&
         ReadBool(ESection::eLasers, Lasers::UsedForGuidance);
}
// Takes the mount from the machine object, whereas GetCurrentMastMountingLocation reads the stored
// entry.
bool IsDualMountLocation() { return In(MachineCurrentMount(), {5, 6, 7}); }

bool UsesLeftSonicTracer() { return GetUsedDevices().Contains(27); }
bool UsesRightSonicTracer() { return GetUsedDevices().Contains(28); }
// HasQJ655Mast also accepts a right mast of type 3 when the left type is 0. That one mast then
// satisfies this test and RightSideSensed, so BothSidesSensed is true.
bool LeftSideSensed() { return IsLeftMastFitted() || HasQJ655Mast() || UsesLeftSonicTracer(); }
bool RightSideSensed() { return IsRightMastFitted() || CurRight() == 3 || UsesRightSonicTracer(); }
bool BothSidesSensed() { return LeftSideSensed() && RightSideSensed(); }
// Graders always count, excavators go by the current bucket, dozers by a setting, and other
// machines never count. The excavator branch takes g_bucketLock, so do not call this with that
// lock held.
bool IsBladeAngleVariable() {
  const int type = ReadMachineType();
  if (IsGraderFamilyType(type)) return true;
  if (IsExcavatorFamilyType(type)) return IsCurrentExcavatorBucketTiltBucket();
  return IsDozerFamilyType(type) && ReadBool(ESection::eDimensions, Dimensions::VariableBladeAngle);
}
bool IsBladeRotationKnown() {
  // A blade whose angle cannot vary needs no sensor for its rotation to be known.
  return IsUsingBladeRotationSensor() || MastSens() == eDualGNSS || !IsBladeAngleVariable();
}
bool IsBladeAttitudeKnown() {
  const int type = ReadMachineType();
  // This block must stay ahead of the excavator shortcut below. An excavator whose bucket does not
  // tilt leaves here with false if it has dual GNSS or no blade rotation sensor, while one with a
  // tilt bucket goes straight to true.
  if (!IsBladeAngleVariable()) {
    if (MastSens() == eDualGNSS) return false;
    // The stored module number counts only while the controls report a nonzero state, so a
    // leftover 8 on a machine without permitted controls has no effect.
    const bool valveModule8 = !IsExcavatorFamilyType(type) && QueryControlsState(0) != 0 && Ctl(Controls::ValveModule) == 8;
    if (!HasBladeRotationSensor() && !valveModule8) return false;
  }
  if (IsExcavatorFamilyType(type)) return true;
  return IsCrossSlopeKnown() && IsBladeRotationKnown() && HasMainFallOr3D();
}
bool IsCrossSlopeKnown() {
  const int type = ReadMachineType();
  return MastSens() == eDualGNSS || type == eKWOBLTTT || IsUsingBladeCrossSlopeSensor() || IsExcavatorFamilyType(type);
}
bool HasMainFallOr3D() { return IsUsingMainFallSensor() || Mast3D(); }
// A stored 0 is one of the accepted values, so the family test is what keeps out other machines
// whose entry reads 0.
bool HasExcavatorBodyRoll() { return IsExcavatorFamily() && In(GetExcavatorBodySensor(), {0, 2, 3}); }
bool IsExcavatorFixedBody() {
  // A backhoe loader counts whatever its mast or body sensor; other excavators need body roll and
  // no mast sensor.
  return (HasExcavatorBodyRoll() && MastSens() == eNoMastSensor) || ReadMachineType() == eBackhoeLoader;
}
bool HasExcavatorRotationSensor() {
  return IsExcavatorFixedBody() && Dim(Dimensions::ExcavatorRotationSensor) < 3;
}
// The rotation tests form a chain. This one adds the machine's own switch to
// HasExcavatorRotationSensor, and IsExcavatorRotationGuidanceFull adds the display switch, so a
// false lower down makes all those above it false.
bool IsExcavatorRotationGuidanceOn() {
  return HasExcavatorRotationSensor() && ReadStoreInt("Machine.Dimensions.Hex.CabRotationEnabled") != 0;
}
bool IsExcavatorRotationGuidanceFull() {
  return IsExcavatorRotationGuidanceOn() && ReadStoreInt("Display.VGSettings.Hex.CabRotationEnabled") != 0;
}

// Groups receiver codes into kinds, with 0 for any code not listed: 42 gives 1, 50 gives 2, 20
// gives 3 and 53 gives 0.
int GetGNSSReceiverKind(int code) {
  if (code == 20) return 3;
  if (In(code, {25, 26, 42, 43})) return 1;
  if (code >= 49 && code <= 52) return 2;
  return 0;
}
namespace {
// Connection record 1 is the master and record 2 the slave; the code that is classified is the
// record's preferred address.
int MasterKind() { return GetGNSSReceiverKind(GetGNSSConnectionRecord(1).m_bPreferredAddress); }
int SlaveKind() { return GetGNSSReceiverKind(GetGNSSConnectionRecord(2).m_bPreferredAddress); }
}  // namespace
bool IsGNSSMasterKind2() { return MasterKind() == 2; }
// An unlisted code has kind 0 and so also counts as not kind 3.
bool IsGNSSSlaveNotKind3() { return SlaveKind() != 3; }
bool IsGNSSMasterKind1Or2() { return MasterKind() == 1 || MasterKind() == 2; }
bool HasGNSSFeatureBits() {
  // The two words are merged first, so either of the two bits in either record is enough: 0x10 in
  // the slave's alone gives true.
  const WORD bits = GetGNSSConnectionRecord(1).m_awFurtherValues[2] | GetGNSSConnectionRecord(2).m_awFurtherValues[2];
  return (bits & 0x30) != 0;
}
bool IsGNSSMasterFlag2() { return (GetGNSSConnectionRecord(1).m_awFurtherValues[1] & 4) != 0; }
bool IsGNSSSlaveFlag2() { return (GetGNSSConnectionRecord(2).m_awFurtherValues[1] & 4) != 0; }
double GetMastTopToQYJOffset() { return ReadDouble(ESection::eGPS, GPS::MastTopToQYJOffset); }
double GetMastTopToLurdoOffset() { return ReadDouble(ESection::eGPS, GPS::MastTopToLurdoOffset); }
double GetMastTopToTargetOffset() {
  auto machine = GetMachine();
  // No machine counts as type 0 and gives an offset of 0, the same as a type other than 1 or 2.
  switch (machine ? machine->m_nQYJType : 0) {
    case 1: return GetMastTopToQYJOffset();
    case 2: return GetMastTopToLurdoOffset();
    default: return 0;
  }
}
// The mount offset is purely vertical, and the master's receiver kind decides which housing height
// is read. The slave's kind plays no part.
C3DCoord GetGNSSAntennaMountOffset() {
  const double z = MasterKind() == 3 ? ReadDouble(ESection::eGPS, GPS::MastTopToQWKHousingOffset)
                                     : ReadDouble(ESection::eGPS, GPS::MastTopToDessekOffset);
  return C3DCoord{0, 0, z};
}
// For a kind 3 master the offset is restated relative to the mount point, so that the mount
// cancels when GetMastTopToPhaseCentre adds it back. With a phase centre height of 0.05, a bottom
// offset of 0.10 and a mount of 0.30, z becomes -0.15 here and the sum there is 0.15.
C3DCoord GetAntennaReferenceOffset(int which) {
  if (which == 1 && MasterKind() == 3) {
    C3DCoord offset = GetAntennaPhaseCentreOffset(1);
    const C3DCoord mount = GetGNSSAntennaMountOffset();
    offset.x -= mount.x;
    offset.y -= mount.y;
    offset.z += ReadDouble(ESection::eGPS, GPS::MastTopToQWKBottomOffset) - mount.z;
    return offset;
  }
  return GetAntennaPhaseCentreOffset(which);
}
C3DCoord GetMastTopToPhaseCentre(int which) {
  const C3DCoord mount = GetGNSSAntennaMountOffset();
  const C3DCoord reference = GetAntennaReferenceOffset(which);
  // The parts are tested before they are added, because a sum containing kNoValue need no longer
  // equal it. One unset part makes the whole coordinate invalid.
  for (double v : {mount.x, mount.y, mount.z, reference.x, reference.y, reference.z})
    if (v == kNoValue) return GetInvalidCoord();
  return C3DCoord{mount.x + reference.x, mount.y + reference.y, mount.z + reference.z};
}

int GetLocationCodeA() {
  switch (MachineMount()) {
    case 2: return 2;
    case 3: return 3;
    case 4: return 8;
    default: return 1;
  }
}
// Differs from GetLocationCodeA only in the default: a mount other than 2, 3 or 4 gives 2 here and
// 1 there.
int GetLocationCodeB() {
  switch (MachineMount()) {
    case 3: return 3;
    case 4: return 8;
    default: return 2;
  }
}
// The current mount chooses the rule and the configured mount then gives the code. Current 5 with
// configured 3 gives 3; current 2 with configured 1 gives 2. A current mount outside 1 to 7,
// including 0 for no machine, gives 1.
int GetCurrentLocationCode() {
  const int mount = MachineCurrentMount();
  if (mount < 1 || mount > 7) return 1;
  if (mount == 2) return GetLocationCodeB();
  if (mount == 4) return 8;
  return GetLocationCodeA();
}
int GetLocationCodeFixed2() { return 2; }
int GetLocationCodeDozerMast() {
  // A dozer with a single 2D mast gets 1 whatever its mount; everything else follows the
  // configured mount.
  return Flag(&CMachine::m_bIsSingleMast2D) && Flag(&CMachine::m_bIsDozerFamily) ? 1 : GetLocationCodeA();
}
int GetBladeSlopeSensorLocation() {
  if (Flag(&CMachine::m_bIsGrader)) return 4;
  if (Flag(&CMachine::m_bIsMillerPlaner))
    return Flag(&CMachine::m_bHasBladePitchSensor) || Flag(&CMachine::m_bHasMainFallSensing) ? 4 : 7;
  // 7 is given only when the cross slope sensor is fitted without the pitch sensor; both, neither
  // or pitch alone give 1.
  return Flag(&CMachine::m_bHasBladePitchSensor) || !Flag(&CMachine::m_bHasBladeCrossSlopeSensor) ? 1 : 7;
}
int GetBladeOnGroundLocation() {
  if (Flag(&CMachine::m_bIsMillerPlaner)) return 3;
  if (Flag(&CMachine::m_bIsGrader)) {
    // The stored instance is read only when the sensor is fitted; without one, a grader gets 3
    // whatever the entry says.
    if (!Flag(&CMachine::m_bHasBladeOnGroundSensor)) return 3;
    switch (ReadByte(ESection::eKV755Tilt, KV755Tilt::GraderBOGFunctionInstance)) {
      case 0: return 2;
      case 1: return 1;
      default: return 3;
    }
  }
  // With both sensors or neither the answer is 2; the pitch sensor alone gives 3.
  return Flag(&CMachine::m_bHasBladeCrossSlopeSensor) || !Flag(&CMachine::m_bHasBladePitchSensor) ? 2 : 3;
}
// Sides 0 and 1 each have one mount that changes only their own answer: mount 7 gives 3 for side 0
// but 2 for side 1, and mount 6 the reverse pattern, 1 and 3. Side 2, unknown sides and a missing
// machine give 0.
int GetMastSideSensorKind(int side) {
  const int mount = MachineMount();
  if (mount == 0) return 0;
  switch (side) {
    case 0: return mount == 3 || mount == 7 ? 3 : 1;
    case 1: return mount == 3 || mount == 6 ? 3 : 2;
    case 3: return mount == 4 || !Flag(&CMachine::m_bIsExcavatorFamily) ? 4 : 2;
    default: return 0;
  }
}

// Null means either no services or no record for the kind. The device queries below turn it into
// false or 0, and other callers must test for it too.
std::shared_ptr<const CDeviceHandlerConnectionInfo> FindDeviceHandlerInfo(int kind) {
  auto services = Services();
  return services ? services->FindConnectionRecord(kind) : nullptr;
}
// Builds a free-standing record that is not entered into the services; the caller owns the
// returned copy.
CDeviceHandlerConnectionInfo MakeMissingDeviceInfo(int uniqueIdKind, bool missing) {
  CDeviceHandlerConnectionInfo info;
  info.m_nSystemDevice = uniqueIdKind;
  info.m_nExpectation = 1;
  info.m_strSystemDeviceName = GetUniqueIdName(uniqueIdKind, 0);
  info.SetConnectionState(missing ? CDeviceHandlerConnectionInfo::eNotFound : CDeviceHandlerConnectionInfo::eConnected);
  return info;
}

bool IsDeviceOk(int kind) {
  auto record = FindDeviceHandlerInfo(kind);
  return record && record->IsStateSet();
}
bool IsDeviceConnected(int kind) {
  auto record = FindDeviceHandlerInfo(kind);
  return record && record->m_nConnectionState == CDeviceHandlerConnectionInfo::eConnected;
}
// 0 is also the answer when there is no record, so it does not prove that a record exists.
int GetDeviceConnectionState(int kind) {
  auto record = FindDeviceHandlerInfo(kind);
  return record ? record->m_nConnectionState : 0;
}
int GetDeviceExpectation(int kind) {
  auto record = FindDeviceHandlerInfo(kind);
  return record ? record->m_nExpectation : 0;
}
bool IsDeviceSoftwareAcceptable(int kind) {
  auto record = FindDeviceHandlerInfo(kind);
  return record && record->IsSoftwareVersionAcceptable();
}
void CollectConnectionRecords(std::vector<CDeviceHandlerConnectionInfo>* records) {
  // Without services the caller's vector is left as it was, not cleared.
  if (auto services = Services()) services->CollectConnectionRecords(records);
}
void SetControlsInhibitFlags(unsigned int mask, bool set, int source) {
  if (auto services = Services()) services->SetControlsInhibitFlags(mask, set, source);
}
void ReportDeviceStatusToControls(int status) {
  if (auto services = Services()) services->ReportDeviceStatusToControls(status);
}
void SelectControlMode(int mode, unsigned int parameter, const std::vector<BYTE>& data) {
  if (auto services = Services()) services->SelectControlMode(mode, parameter, data);
}
void ResumeNormalControl() {
  if (auto services = Services()) services->ResumeNormalControl();
}
// The configuration's permission comes first and overrides the services. Without services only
// kind 0 has an answer, the stored valve setting of a blade control machine. Callers test it as a
// bit mask, so a stored 3 passes a test for bit value 2 and a stored 4 does not.
unsigned int QueryControlsState(int kind) {
  if (!IsControlAllowedByConfiguration()) return 0;
  if (auto services = Services()) return services->GetControlsState(kind);
  if (kind == 0 && IsBladeControlMachineType(ReadMachineType())) return Ctl(Controls::ControlledValves);
  return 0;
}
bool IsControlsEngaged() {
  auto services = Services();
  // Going through QueryControlsState makes this false whenever the configuration forbids controls,
  // even if the services report them engaged.
  return services && QueryControlsState(3) != 0 && services->IsControlsEngaged();
}
bool IsAutoControlActive() {
  return (Flag(&CMachine::m_bIsGrader) || Flag(&CMachine::m_bIsMillerPlaner)) && (QueryControlsState(0) & 2) != 0;
}
// Kind 0 must carry bit value 2 and kind 2 must lack it.
bool IsAutoControlActiveOnOneSideOnly() { return IsAutoControlActive() && (QueryControlsState(2) & 2) == 0; }
bool IsStandardValveArrangement() {
  if (Flag(&CMachine::m_bIsTowedScraperFourValves)) return false;
  // A stored valve module of 3 matters only while the controls state is nonzero; otherwise the
  // dozer counts as standard.
  if (Flag(&CMachine::m_bIsDozerFamily) && QueryControlsState(0) != 0 && Ctl(Controls::ValveModule) == 3) return false;
  return true;
}

// Checks the device behind the main valve module and then, only if the controls state has bit
// value 2, the one behind the auxiliary module. An unknown main number gives false, while an
// unknown auxiliary number leaves the main result standing. Both are traced as errors.
bool AreValveModulesConnected() {
  bool connected = false;
  const int main = Ctl(Controls::ValveModule);
  switch (main) {
    // Module 0 consists of two devices, and both must be connected.
    case 0: connected = IsDeviceConnected(13) && IsDeviceConnected(14); break;
    case 1:
    case 5: connected = IsDeviceConnected(15); break;
    case 2: connected = IsDeviceConnected(21); break;
    case 3: connected = IsDeviceConnected(23); break;
    case 4: connected = IsDeviceConnected(24); break;
    case 6: connected = IsDeviceConnected(66); break;
    case 7: connected = IsDeviceConnected(17); break;
    case 8: connected = IsDeviceConnected(25); break;
    case 9: connected = IsDeviceConnected(71); break;
    default:
      WriteTraceIfEnabled(ErrorTrace(), "Unexpected valve module number (%d) in registry", main);
      return false;
  }
  // Past this line the main module is known to be connected, so returning connected below means
  // true.
  if (!connected || (QueryControlsState(0) & 2) == 0) return connected;
  const int aux = Ctl(Controls::AuxValveModule);
  switch (aux) {
    case 0: return connected;
    case 1: return IsDeviceConnected(16);
    case 2: return IsDeviceConnected(22);
    case 3: return IsDeviceConnected(23);
    case 6: return IsDeviceConnected(67);
    case 7: return IsDeviceConnected(18);
    case 8: return IsDeviceConnected(25);
    default:
      WriteTraceIfEnabled(ErrorTrace(), "Unexpected sideshift valve module number (%d) in registry", aux);
      return connected;
  }
}

// Lists the channels in the fixed order left, right, auxiliary, each with its invert flag. Both
// masks use 4 for left, 1 for right and 2 for auxiliary. With no programmable modules, mask 5 and
// invert 4 give channel 1 inverted, then channel 2 not inverted.
std::vector<std::pair<int, bool>> BuildValveChannelList(unsigned int mask, unsigned int invert) {
  std::vector<std::pair<int, bool>> list;
  const bool programmable = Ctl(Controls::ValveModule) == 6;
  if (mask & 4)
    list.emplace_back(programmable ? Ctl(Controls::LeftProgrammableValveNumber) : 1, (invert & 4) != 0);
  if (mask & 1)
    list.emplace_back(programmable ? Ctl(Controls::RightProgrammableValveNumber) : 2, (invert & 1) != 0);
  if (mask & 2)
    list.emplace_back(Ctl(Controls::AuxValveModule) == 6 ? Ctl(Controls::AuxProgrammableValveNumber) : 3,
                      (invert & 2) != 0);
  return list;
}

CValveCommand MakeValveCommand(int valveNumber, int direction, BYTE value) {
  // The keys ask for 1 to raise and 2 to lower; the valve modules raise on code 2, lower on 1.
  BYTE code = direction == 1 ? 2 : 1;
  // The range test keeps the shift within the 16-bit mask and must come before it. For valve 3 the
  // bit is 0x0004: with it set, a raise starts as code 2 and is sent as 1.
  const bool inverted =
      valveNumber >= 1 && valveNumber <= 16 && ((GetInvertedValveNumberMask() >> (valveNumber - 1)) & 1) != 0;
  if (inverted) code = code == 1 ? 2 : 1;
  return CValveCommand{static_cast<BYTE>(valveNumber), code, value};
}

// Mode 1 ignores the radio's claim on a port, mode 0 ignores the wireless claim on port 1, and
// other modes respect both. With six ports, the radio on port 3 and wireless configured, mode 2
// gives 4, 5, 6 and mode 1 gives 3, 4, 5, 6. Port 2 is never listed.
std::vector<int> ListAvailableSerialPorts(int mode) {
  std::vector<int> ports;
  const int last = GetSystemTypeFlag() ? 3 : 6;
  const bool radioUsesPort = ReadByte(ESection::eRadio, Radio::Radio) == 1;
  const int radioPort = ReadByte(ESection::eRadio, Radio::CommPort);
  const bool wireless = GetWirelessCommsRadioType() != 0;
  for (int port = 1; port <= last; ++port) {
    if (port == 2) continue;
    if (mode != 1 && radioUsesPort && port == radioPort) continue;
    if (mode != 0 && wireless && port == 1) continue;
    ports.push_back(port);
  }
  return ports;
}
bool IsSerialPortAvailable(int port, int mode) {
  for (int p : ListAvailableSerialPorts(mode))
    if (p == port) return true;
  return false;
}

int GetMachineFeatureState(int id) {
  // These ids are answered before the switch, and ids without a case fall to 2, so a new id that
  // needs another answer must be given its own case.
  if (id == 7 || (id >= 58 && id <= 64) || (id >= 82 && id <= 84)) return 0;
  switch (id) {
    case 30: return Flag(&CMachine::m_bHasBladeCrossSlopeSensor) ? 2 : 1;
    case 31: return Flag(&CMachine::m_bHasBladePitchSensor) ? 2 : 1;
    case 32: return GetExcavatorBodySensor() == 2 ? 2 : 0;
    case 33:
      if (Flag(&CMachine::m_bIsExcavatorFamily)) return 0;
      return Flag(&CMachine::m_bHasMainFallSensing) ? 2 : 1;
    case 34:
      // Both exclusions must come before the sensor test: without a 3D system, or on a dozer with
      // a blade pitch sensor, the answer is 0 even if the sensor is fitted.
      if (!Is3DSystem()) return 0;
      if (Flag(&CMachine::m_bIsDozerFamily) && Flag(&CMachine::m_bHasBladePitchSensor)) return 0;
      return Flag(&CMachine::m_bHasBladeOnGroundSensor) ? 2 : 1;
    case 42: {
      // The copy is taken in its own scope so that the lock is released before
      // GetCurrentExcavatorBucket, which takes the same non-recursive mutex and would otherwise
      // deadlock.
      CExcavatorBucket cached;
      {
        std::lock_guard<std::mutex> lock(g_bucketLock);
        cached = g_cachedBucket;
      }
      // The held bucket is judged first, so 1 is returned without a lookup. Only a held tilt
      // bucket leads to the fresh query, which gives 0 if the current bucket no longer tilts.
      if (cached.GetName().empty() || !cached.HasTiltMechanism()) return 1;
      return GetCurrentExcavatorBucket().HasTiltMechanism() ? 2 : 0;
    }
    case 49: return IsLeftMastUW755() ? 2 : 1;
    case 50: return IsRightMastUW755() ? 2 : 1;
    case 72: return Flag(&CMachine::m_bHasExtendableStick) ? 2 : 0;
    case 80:
    case 81: return 1;
    default: return 2;
  }
}

// Returns a copy of the bucket named in the store and searches the bucket lists only when that
// name has changed since the last lookup. The lock covers the whole call, including the static key
// handle.
CExcavatorBucket GetCurrentExcavatorBucket() {
  static constexpr const char* kNameKey = "Machine.Dimensions.Hex.ExcavatorBucketName";
  std::lock_guard<std::mutex> lock(g_bucketLock);
  // The name key is found once and then read through its handle: each computation cycle reads
  // the current bucket, and a search by name walks the whole store.
  static store::CKeyID<std::string> nameKey;
  store::CAppSettings& settings = store::GetAppSettings();
  // The handle is checked on each call, because its index is only good while that entry still
  // carries the key's name. The count test must precede Entry, which is then given an index within
  // the store.
  if (!nameKey.IsBound() || nameKey.GetIndex() >= settings.GetEntryCount() ||
      std::strcmp(settings.Entry(nameKey.GetIndex())->name.load(std::memory_order_acquire), kNameKey) != 0)
    nameKey = store::CKeyID<std::string>();
  // While the key is missing, the search is repeated on each call and the wanted name is empty.
  if (!nameKey.IsBound()) nameKey.Find(settings, kNameKey);
  const std::string wanted = nameKey.IsBound() ? nameKey.GetValue() : std::string();
  if (g_bBucketHeld && wanted == g_strHeldBucketName) return g_cachedBucket;
  // The name is recorded before the search, so a failed search is held as well and is not repeated
  // until the name changes.
  g_bBucketHeld = true;
  g_strHeldBucketName = wanted;
  if (!wanted.empty()) {
    // The order decides duplicates: a name present under both paths is taken from kBucketsPath.
    for (const char* prefix : {CExcavatorBucket::kBucketsPath, CExcavatorBucket::kSetupBucketsPath}) {
      for (const std::string& name : store::ListChildKeyNames(store::GetAppSettings(), prefix)) {
        if (name != wanted) continue;
        g_cachedBucket = CExcavatorBucket(std::string(prefix) + "." + name, name);
        return g_cachedBucket;
      }
    }
  }
  // An empty or unknown name replaces the earlier bucket with a default one, so the old bucket is
  // not returned under a new name.
  g_cachedBucket = CExcavatorBucket();
  return g_cachedBucket;
}

bool IsCurrentExcavatorBucketTiltBucket() { return GetCurrentExcavatorBucket().HasTiltMechanism(); }

namespace {
// Both bytes share one atomic word, so a reader never sees the first byte of one update with the
// second of another.
std::atomic<unsigned int> g_machineStatusBytes{0};
}  // namespace

void SetMachineStatusBytes(BYTE first, BYTE second) {
  // The first byte takes the low half: 0x10 and 0x20 are stored as 0x2010.
  g_machineStatusBytes.store(static_cast<unsigned int>(first) | static_cast<unsigned int>(second) << 8);
}

// Tests bits 4 and 5 of both bytes at once, and any one of the four is enough. 0x2010 gives true,
// 0x000F gives false, and so does the initial 0.
bool IsPrecisionFlagSet() { return (g_machineStatusBytes.load() & 0x3030u) != 0; }
