// The machine's device list and the flags that follow from its configuration, made when the
// machine object is made and again (the blade attitude ones) after configuration change 33, and
// the blade sensor flags read without a machine. They read the settings and the machine queries,
// which themselves read the published machine, so they sit apart from the machine object and its
// publication.

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineDeviceList.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/platform/ControlBox.h"
#include "settings/schema/MachineCodes.h"

namespace {
using namespace regid;

bool AppBool(const CRegEntryID& id) { return ReadBool(ESection::eMachineApplication, id); }
int AppByte(const CRegEntryID& id) { return ReadByte(ESection::eMachineApplication, id); }
int DimByte(const CRegEntryID& id) { return ReadByte(ESection::eDimensions, id); }
// Linear search over a short literal list; an empty list gives false.
bool In(int value, std::initializer_list<int> set) {
  for (int v : set)
    if (v == value) return true;
  return false;
}
}  // namespace

// Fills the device list, then the computed answers, then the plain flags. The machine type, both
// mast mounting locations and the lightbar value must already be set in the object, since they are
// read from members here. Many flags reuse locals or flags assigned above them, so moving an
// assignment upwards can make it read an old value.
void CMachine::ComputeFlags() {
  BuildMachineDeviceList(m_devices);

  const int type = m_nMachineType;
  m_bladeAngleVariable.Compute([] { return IsBladeAngleVariable(); });
  // The oval track setting is read only for the two types named here; for others the answer is
  // false whatever is stored.
  m_ovalTracks.Compute([type] {
    return (type == eDozer || type == eKWOBLTTT) && ReadBool(ESection::eDimensions, Dimensions::OvalTracks);
  });
  m_bladeAttitudeKnown.Compute([] { return IsBladeAttitudeKnown(); });
  m_crossSlopeKnown.Compute([] { return IsCrossSlopeKnown(); });
  m_leftSideSensed.Compute([] { return LeftSideSensed(); });
  m_rightSideSensed.Compute([] { return RightSideSensed(); });
  m_bothSidesSensed.Compute([] { return BothSidesSensed(); });

  const int mach = m_nMachineType;
  const int mastSens = AppByte(MachineApplication::MastSensorType);
  const int sysType = AppByte(MachineApplication::SystemType);
  const int leftMast = DimByte(Dimensions::LeftMastType);
  const int rightMast = DimByte(Dimensions::RightMastType);
  const int curLeft = DimByte(Dimensions::CurrentLeftMastType);
  const int curRight = DimByte(Dimensions::CurrentRightMastType);
  const int curMount = m_nCurrentMastMountingLocation;
  const int mount = m_nMastMountingLocation;
  // A 3D sensor is either on the blade or on the cab, decided by the current mounting location,
  // where 4 means the cab. With a 3D sensor exactly one of the next two values is true; without
  // one both are false.
  const bool mast3D = Is3DMastSensorType(mastSens);
  const bool blade3D = mast3D && curMount != 4;
  const bool cab3D = mast3D && curMount == 4;
  const bool laserAug = IsLaserAugmentedSystemType(sysType);
  const bool excavator = IsExcavatorFamilyType(mach);
  const bool compactor = IsCompactorFamilyType(mach);
  const bool dozerFamily = IsDozerFamilyType(mach);
  const bool controlsAllowed = QueryControlsState(0) != 0;
  // Excavators get 0 here whatever the setting holds, so no later test for module 3, 4 or 8 can
  // succeed for them.
  const int valveModule = excavator ? 0 : ReadByte(ESection::eControls, Controls::ValveModule);
  // Valve module 8 counts as rotation sensing even with no rotation sensor configured, but only
  // while controls are allowed.
  const bool rotationByValve = !excavator && controlsAllowed && valveModule == 8;
  // Body sensor values 0, 2 and 3 give roll and 1 does not. The query runs only for the excavator
  // family.
  const bool bodySensorRoll = excavator && In(GetExcavatorBodySensor(), {0, 2, 3});
  // Excavators count as sensing main fall without the setting, which also makes
  // m_bHasAnyBladeSensor true for them.
  const bool mainFallSensing = excavator || AppBool(MachineApplication::HasMainFallSensor);
  const bool usingCrossSlope = AppBool(MachineApplication::UsingBladeCrossSlopeSensor);
  const bool hasPitch = AppBool(MachineApplication::HasBladePitchSensor);
  const bool hasCrossSlope = AppBool(MachineApplication::HasBladeCrossSlopeSensor);
  const bool hasRotation = AppBool(MachineApplication::HasBladeRotationSensor);
  const bool hasOnGround = AppBool(MachineApplication::HasBladeOnGroundSensor);
  const int compaction = AppByte(MachineApplication::IntelligentCompactionSetting);
  const bool towedSingle = mach == eTowedScraper && mastSens == eSingleGNSS;
  // Implies towedSingle, so a towed scraper with four valves but another mast sensor does not
  // qualify.
  const bool towedFour = towedSingle && ReadByte(ESection::eControls, Controls::ControlledValves) == 4;

  m_bUW755MastConfigured = leftMast == 1 || rightMast == 1;
  m_bNotForemansTruck = mach != eForemansTruck;
  m_bIsDozerOrGrader = IsDozerOrGraderType(mach);
  m_bIsLaserAugmented = laserAug;
  m_bIsGNSSSystem = IsGNSSMastSensorType(mastSens);
  m_bIsTotalStationSystem = mastSens == eTotalStation;
  m_bLeftMastConfigured = leftMast != 0;
  m_bRightMastConfigured = rightMast != 0;
  m_bLeftMastIsUW755 = leftMast == 1;
  m_bRightMastIsUW755 = rightMast == 1;
  m_bIsDualMast2D = mastSens == eDual2D;
  m_bIsSingleMast2D = mastSens == eSingle2D;
  // Looks at the current mast types, not the configured ones; a QJ655, type 3, on either side
  // clears the flag.
  m_bIsMast2DWithoutQJ655 = Is2DMastSensorType(mastSens) && curLeft != 3 && curRight != 3;
  m_bIsMast2D = Is2DMastSensorType(mastSens);
  m_bIsMast2DOrLaserAugmented = m_bIsMast2D || laserAug;
  m_bIsSingleGNSS = mastSens == eSingleGNSS;
  m_bIsSingleGNSSOrTotalStation = mastSens == eSingleGNSS || mastSens == eTotalStation;
  // A laser augmented system counts even with no mast sensor. A grader with no mast sensor and
  // system type 29 gets true, while an excavator with the same settings gets false.
  m_bHasBladePositionSystem = (In(mastSens, {eDualGNSS, eSingleGNSS, eTotalStation, eSingle2D, eDual2D}) || laserAug) &&
                              !compactor && !excavator;
  m_bIsBladeMachine = !compactor && !excavator;
  m_bIsDualGNSS = mastSens == eDualGNSS;
  m_bIsGNSSSystem2 = m_bIsGNSSSystem;
  m_bIs3DSystem = mast3D;
  // Dual GNSS covers both sides by itself; other 3D sensors count only on a side with a current
  // mast. Single GNSS with current types 0 on the left and 1 on the right gives false here and
  // true for the right.
  m_bHas3DLeftSensor = mast3D && (mastSens == eDualGNSS || curLeft != 0);
  m_bHas3DRightSensor = mast3D && (mastSens == eDualGNSS || curRight != 0);
  m_bHasNoMastSensor = mastSens == eNoMastSensor;
  m_bIs3DCabMounted = cab3D;
  m_bIs3DBladeMounted = blade3D;
  m_bExcavatorBodyHasRoll = bodySensorRoll;
  m_bIsExcavatorFamily = excavator;
  m_bHasBladeCrossSlopeSensor = hasCrossSlope;
  m_bHasMainFallSensing = mainFallSensing;
  m_bExcavatorBodyHasRoll2 = bodySensorRoll;
  m_bHasBladePitchSensor = hasPitch;
  m_bHasBladeRotationSensing = hasRotation || rotationByValve;
  m_bHasBladeOnGroundSensor = hasOnGround;
  m_bUsesPitchAndMainFall = AppBool(MachineApplication::UsingBladePitchSensor) &&
                            AppBool(MachineApplication::UsingMainFallSensor) && IsBladeControlMachineType(mach) &&
                            IsDozerOrGraderType(mach);
  m_bHasLightbar = m_nLightbar != 0;
  m_bExternalLightbarPossible = HasExternalLightbarOption();
  // A 3D sensor on the cab does not count by itself: a dozer with single GNSS at current location
  // 4 and no cross slope sensor in use gets false.
  m_bHasCrossSlopeSensing = excavator || blade3D || usingCrossSlope || mastSens == eDual2D || mach == eKWOBLTTT;
  m_bIs3DSystem2 = mast3D;
  m_bHasAnyBladeSensor = hasPitch || hasCrossSlope || hasRotation || rotationByValve || mainFallSensing || hasOnGround;
  m_bCurrentLeftMastFitted = curLeft != 0;
  // A blade whose angle cannot vary has a known rotation without any sensor. This reads
  // m_bladeAngleVariable, so its Compute call has to come first.
  m_bBladeRotationKnown =
      AppBool(MachineApplication::UsingBladeRotationSensor) || mastSens == eDualGNSS || !m_bladeAngleVariable.Get();
  m_bHasMainFallOr3D = AppBool(MachineApplication::UsingMainFallSensor) || mast3D;
  m_bIsSingleGNSSOrTotalStation2 = m_bIsSingleGNSSOrTotalStation;
  m_bValveModuleIs4 = !excavator && controlsAllowed && valveModule == 4;
  m_bValveModuleIs8 = rotationByValve;
  m_bIsGraderFamily3DBlade = IsGraderFamilyType(mach) && blade3D;
  m_bIsGraderFamily = IsGraderFamilyType(mach);
  // Only eGrader qualifies, not the whole grader family. A configured mast on either side is
  // enough, even with no mast sensor.
  m_bIsGraderWithMasts =
      mach == eGrader && (blade3D || Is2DMastSensorType(mastSens) || leftMast != 0 || rightMast != 0);
  m_bCompactionVariant1 = compactor && compaction == 1;
  m_bCompactionVariant2 = compactor && compaction == 2;
  m_bIsCompactorFamily = compactor;
  m_bIs3DSystem3 = mast3D;
  m_bAllowQYJSupport = AppBool(MachineApplication::AllowQYJSupport);
  // The stored choice counts only if the matching option exists, so m_bHasLightbar can be true
  // while this flag and the internal one are both false.
  m_bHasExternalLightbar = HasExternalLightbarOption() && m_nLightbar == 1;
  m_bHasInternalLightbar = HasInternalLightbar() && m_nLightbar == 2;
  m_bIsDozerLike = dozerFamily || towedSingle;
  // Takes what neither the excavator nor the dozer-like flag covers: compactors, for example, and
  // a towed scraper without single GNSS.
  m_bIsOtherBladeMachine = !excavator && !dozerFamily && !towedSingle;
  m_bIsNotScraperCompactorOrPlaner = !IsScraperCompactorOrPlanerType(mach);
  m_bIsNotScraperCompactorOrPlaner2 = m_bIsNotScraperCompactorOrPlaner;
  m_bIsDozerFamily = dozerFamily;
  m_bIsGrader = mach == eGrader;
  m_bIsMillerPlaner = mach == eMillerPlaner;
  m_bIsKWOBLTTT = mach == eKWOBLTTT;
  m_bIsScraperFamily = IsScraperFamilyType(mach);
  // Uses the configured mounting location, unlike the 3D cab flag, which uses the current one, and
  // needs no 3D sensor. The two can differ.
  m_bIsDozerCabMounted = dozerFamily && mount == 4;
  m_bIsTowedScraperSingleGNSS = towedSingle;
  m_bIsTowedScraperFourValves = towedFour;
  m_bIsDozerCrossSlopeFromMast = towedFour || (dozerFamily && mastSens == eSingle2D && !usingCrossSlope);
  m_bIsExcavatorFamily2 = excavator;
  // A backhoe loader is always included; another excavator needs a body sensor with roll and no
  // mast sensor.
  m_bExcavatorFixedBody = (bodySensorRoll && mastSens == eNoMastSensor) || mach == eBackhoeLoader;
  m_bIsExcavator3DSingle = (mastSens == eSingleGNSS || mastSens == eTotalStation) && excavator;
  m_bIsBackhoeLoader = mach == eBackhoeLoader;
  m_bIsExcavatorVABoom = mach == eExcavator && ReadStoreInt("Machine.Application.Hex.VABoomType") != 0;
  m_bHasExtendableStick = mach == eBackhoeLoader && AppBool(MachineApplication::HasExtendableStick);
  // Unlike the flags for modules 4 and 8, the module 3 test does not ask whether controls are
  // allowed.
  m_bIsKWOBLOrDozerValveModule3 = mach == eKWOBLTTT || (dozerFamily && valveModule == 3);
  m_bIsExcavatorOrTowedScraperGNSS = excavator || towedFour || towedSingle;
  m_bIsCompactorWithPositionOnly = compactor && mast3D && compaction != 1;
}

// Refreshes three answers in the existing object. The device list, the side answers and the plain
// flags keep the values ComputeFlags gave them.
void CMachine::RecomputeOnChange33() {
  m_bladeAngleVariable.Compute([] { return IsBladeAngleVariable(); });
  m_crossSlopeKnown.Compute([] { return IsCrossSlopeKnown(); });
  m_bladeAttitudeKnown.Compute([] { return IsBladeAttitudeKnown(); });
}

// Both pointers must be valid, as they are written without a check. With a machine present, both
// values come from the same object, so they belong to one configuration; otherwise the queries
// answer.
void ReadBladeSensorFlags(bool* pitch, bool* onGround) {
  if (auto machine = GetMachine()) {
    *pitch = machine->m_bHasBladePitchSensor;
    *onGround = machine->m_bHasBladeOnGroundSensor;
    return;
  }
  *pitch = HasBladePitchSensor();
  *onGround = HasBladeOnGroundSensor();
}
