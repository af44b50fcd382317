#include "Kelvor/machine/Machine.h"

#include <atomic>

#include "Kelvor/machine/MachineDeviceList.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/trace/Trace.h"
#include "settings/schema/MachineCodes.h"

namespace {
using namespace regid;

// The published object. A reader copies the pointer under the lock and then reads without it;
// the lock is held only for the copy or the swap.
std::mutex g_machineLock;
std::shared_ptr<CMachine> g_machine;

std::shared_ptr<CMachine> Swap(std::shared_ptr<CMachine> machine) {
  std::lock_guard<std::mutex> lock(g_machineLock);
  g_machine.swap(machine);
  return machine;
}

// Module-wide state. The records and offsets are small values written by one producer; a lock
// keeps each copy whole.
std::mutex g_stateLock;
CDeviceHandlerConnectionInfo g_gnssRecords[2];
C3DCoord g_phaseCentres[2] = {{0, 0, 0}, {0, 0, 0}};
std::atomic<bool> g_bRemoteAccessConnected{false};
std::atomic<bool> g_abKWOBLFeatures[3] = {false, false, false};
std::atomic<BYTE> g_bCachedControlsMode{0};
std::atomic<bool> g_bIOManagerBuilt{false};
std::atomic<bool> g_bTransferMeasureUp{false};

bool AppBool(const CRegEntryID& id) { return ReadBool(ESection::eMachineApplication, id); }
int AppByte(const CRegEntryID& id) { return ReadByte(ESection::eMachineApplication, id); }
int DimByte(const CRegEntryID& id) { return ReadByte(ESection::eDimensions, id); }
bool In(int value, std::initializer_list<int> set) {
  for (int v : set)
    if (v == value) return true;
  return false;
}

using ConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using RASEvent = CSimpleMessage<ERASManagerEvent, unsigned int>;
}  // namespace

CMachine::CMachine() {
  m_nMachineType = ReadStoredMachineType();
  m_nMastMountingLocation = DimByte(Dimensions::MastMountingLocation);
  m_nCurrentMastMountingLocation = DimByte(Dimensions::CurrentMastMountingLocation);
  m_nQYJType = ReadByte(ESection::eQYJ, QYJ::QYJType);
  m_strMachineName = ReadString(ESection::eMachineApplication, MachineApplication::MachineName);
  m_nLightbar = AppByte(MachineApplication::Lightbar);

  BuildMachineDeviceList(m_devices);

  const int type = m_nMachineType;
  m_bladeAngleVariable.Compute([] { return IsBladeAngleVariable(); });
  m_ovalTracks.Compute([type] {
    return (type == eDozer || type == eKWOBLTTT) && ReadBool(ESection::eDimensions, Dimensions::OvalTracks);
  });
  m_bladeAttitudeKnown.Compute([] { return IsBladeAttitudeKnown(); });
  m_crossSlopeKnown.Compute([] { return IsCrossSlopeKnown(); });
  m_leftSideSensed.Compute([] { return LeftSideSensed(); });
  m_rightSideSensed.Compute([] { return RightSideSensed(); });
  m_bothSidesSensed.Compute([] { return BothSidesSensed(); });

  ComputeFlags();

  SubscribeToMessage<ConfigurationChange>(this);
  SubscribeToMessage<CDeviceHandlerConnectionInfo>(this);
  SubscribeToMessage<RASEvent>(this);
  SubscribeToMessage<CKWOBLFeatureStatus>(this);

  g_bTransferMeasureUp = false;
  for (auto& flag : g_abKWOBLFeatures) flag = false;
  std::lock_guard<std::mutex> lock(g_stateLock);
  g_phaseCentres[0] = g_phaseCentres[1] = C3DCoord{0, 0, 0};
  g_gnssRecords[0] = g_gnssRecords[1] = CDeviceHandlerConnectionInfo();
}

CMachine::~CMachine() { Unsubscribe(); }

void CMachine::Unsubscribe() {
  // Each unsubscription waits for a delivery of its type in progress.
  UnsubscribeFromMessage<ConfigurationChange>(this);
  UnsubscribeFromMessage<CDeviceHandlerConnectionInfo>(this);
  UnsubscribeFromMessage<RASEvent>(this);
  UnsubscribeFromMessage<CKWOBLFeatureStatus>(this);
}

void CMachine::ComputeFlags() {
  const int mach = m_nMachineType;
  const int mastSens = AppByte(MachineApplication::MastSensorType);
  const int sysType = AppByte(MachineApplication::SystemType);
  const int leftMast = DimByte(Dimensions::LeftMastType);
  const int rightMast = DimByte(Dimensions::RightMastType);
  const int curLeft = DimByte(Dimensions::CurrentLeftMastType);
  const int curRight = DimByte(Dimensions::CurrentRightMastType);
  const int curMount = m_nCurrentMastMountingLocation;
  const int mount = m_nMastMountingLocation;
  const bool mast3D = Is3DMastSensorType(mastSens);
  const bool blade3D = mast3D && curMount != 4;
  const bool cab3D = mast3D && curMount == 4;
  const bool laserAug = IsLaserAugmentedSystemType(sysType);
  const bool excavator = IsExcavatorFamilyType(mach);
  const bool compactor = IsCompactorFamilyType(mach);
  const bool dozerFamily = IsDozerFamilyType(mach);
  const bool controlsAllowed = QueryControlsState(0) != 0;
  const int valveModule = excavator ? 0 : ReadByte(ESection::eControls, Controls::ValveModule);
  const bool rotationByValve = !excavator && controlsAllowed && valveModule == 8;
  const bool bodySensorRoll = excavator && In(GetExcavatorBodySensor(), {0, 2, 3});
  const bool mainFallSensing = excavator || AppBool(MachineApplication::HasMainFallSensor);
  const bool usingCrossSlope = AppBool(MachineApplication::UsingBladeCrossSlopeSensor);
  const bool hasPitch = AppBool(MachineApplication::HasBladePitchSensor);
  const bool hasCrossSlope = AppBool(MachineApplication::HasBladeCrossSlopeSensor);
  const bool hasRotation = AppBool(MachineApplication::HasBladeRotationSensor);
  const bool hasOnGround = AppBool(MachineApplication::HasBladeOnGroundSensor);
  const int compaction = AppByte(MachineApplication::IntelligentCompactionSetting);
  const bool towedSingle = mach == eTowedScraper && mastSens == eSingleGNSS;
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
  m_bIsMast2DWithoutQJ655 = Is2DMastSensorType(mastSens) && curLeft != 3 && curRight != 3;
  m_bIsMast2D = Is2DMastSensorType(mastSens);
  m_bIsMast2DOrLaserAugmented = m_bIsMast2D || laserAug;
  m_bIsSingleGNSS = mastSens == eSingleGNSS;
  m_bIsSingleGNSSOrTotalStation = mastSens == eSingleGNSS || mastSens == eTotalStation;
  m_bHasBladePositionSystem = (In(mastSens, {eDualGNSS, eSingleGNSS, eTotalStation, eSingle2D, eDual2D}) || laserAug) &&
                              !compactor && !excavator;
  m_bIsBladeMachine = !compactor && !excavator;
  m_bIsDualGNSS = mastSens == eDualGNSS;
  m_bIsGNSSSystem2 = m_bIsGNSSSystem;
  m_bIs3DSystem = mast3D;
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
  m_bHasCrossSlopeSensing = excavator || blade3D || usingCrossSlope || mastSens == eDual2D || mach == eKWOBLTTT;
  m_bIs3DSystem2 = mast3D;
  m_bHasAnyBladeSensor = hasPitch || hasCrossSlope || hasRotation || rotationByValve || mainFallSensing || hasOnGround;
  m_bCurrentLeftMastFitted = curLeft != 0;
  m_bBladeRotationKnown =
      AppBool(MachineApplication::UsingBladeRotationSensor) || mastSens == eDualGNSS || !m_bladeAngleVariable.Get();
  m_bHasMainFallOr3D = AppBool(MachineApplication::UsingMainFallSensor) || mast3D;
  m_bIsSingleGNSSOrTotalStation2 = m_bIsSingleGNSSOrTotalStation;
  m_bValveModuleIs4 = !excavator && controlsAllowed && valveModule == 4;
  m_bValveModuleIs8 = rotationByValve;
  m_bIsGraderFamily3DBlade = IsGraderFamilyType(mach) && blade3D;
  m_bIsGraderFamily = IsGraderFamilyType(mach);
  m_bIsGraderWithMasts =
      mach == eGrader && (blade3D || Is2DMastSensorType(mastSens) || leftMast != 0 || rightMast != 0);
  m_bCompactionVariant1 = compactor && compaction == 1;
  m_bCompactionVariant2 = compactor && compaction == 2;
  m_bIsCompactorFamily = compactor;
  m_bIs3DSystem3 = mast3D;
  m_bAllowQYJSupport = AppBool(MachineApplication::AllowQYJSupport);
  m_bHasExternalLightbar = HasExternalLightbarOption() && m_nLightbar == 1;
  m_bHasInternalLightbar = HasInternalLightbar() && m_nLightbar == 2;
  m_bIsDozerLike = dozerFamily || towedSingle;
  m_bIsOtherBladeMachine = !excavator && !dozerFamily && !towedSingle;
  m_bIsNotScraperCompactorOrPlaner = !IsScraperCompactorOrPlanerType(mach);
  m_bIsNotScraperCompactorOrPlaner2 = m_bIsNotScraperCompactorOrPlaner;
  m_bIsDozerFamily = dozerFamily;
  m_bIsGrader = mach == eGrader;
  m_bIsMillerPlaner = mach == eMillerPlaner;
  m_bIsKWOBLTTT = mach == eKWOBLTTT;
  m_bIsScraperFamily = IsScraperFamilyType(mach);
  m_bIsDozerCabMounted = dozerFamily && mount == 4;
  m_bIsTowedScraperSingleGNSS = towedSingle;
  m_bIsTowedScraperFourValves = towedFour;
  m_bIsDozerCrossSlopeFromMast = towedFour || (dozerFamily && mastSens == eSingle2D && !usingCrossSlope);
  m_bIsExcavatorFamily2 = excavator;
  m_bExcavatorFixedBody = (bodySensorRoll && mastSens == eNoMastSensor) || mach == eBackhoeLoader;
  m_bIsExcavator3DSingle = (mastSens == eSingleGNSS || mastSens == eTotalStation) && excavator;
  m_bIsBackhoeLoader = mach == eBackhoeLoader;
  m_bIsExcavatorVABoom = mach == eExcavator && ReadStoreInt("Machine.Application.Hex.VABoomType") != 0;
  m_bHasExtendableStick = mach == eBackhoeLoader && AppBool(MachineApplication::HasExtendableStick);
  m_bIsKWOBLOrDozerValveModule3 = mach == eKWOBLTTT || (dozerFamily && valveModule == 3);
  m_bIsExcavatorOrTowedScraperGNSS = excavator || towedFour || towedSingle;
  m_bIsCompactorWithPositionOnly = compactor && mast3D && compaction != 1;
}

void CMachine::RecomputeOnChange33() {
  m_bladeAngleVariable.Compute([] { return IsBladeAngleVariable(); });
  m_crossSlopeKnown.Compute([] { return IsCrossSlopeKnown(); });
  m_bladeAttitudeKnown.Compute([] { return IsBladeAttitudeKnown(); });
}

void CMachine::ProcessMessage(std::shared_ptr<const RASEvent> payload) {
  const int event = static_cast<int>(payload->m_Event);
  if (event == 2) g_bRemoteAccessConnected = true;
  if (event == 3) g_bRemoteAccessConnected = false;
}

void CMachine::ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> payload) {
  const int kind = payload->m_nSystemDevice;
  if (kind != 1 && kind != 2) return;
  std::lock_guard<std::mutex> lock(g_stateLock);
  g_gnssRecords[kind - 1] = *payload;
}

void CMachine::ProcessMessage(std::shared_ptr<const CKWOBLFeatureStatus> payload) {
  for (int feature = 1; feature <= 3; ++feature)
    g_abKWOBLFeatures[feature - 1] = payload->m_nFeature == feature && payload->m_nState == 3;
}

void CMachine::ProcessMessage(std::shared_ptr<const ConfigurationChange> payload) {
  if (static_cast<int>(payload->m_Event) == 33) RecomputeOnChange33();
}

std::shared_ptr<const CMachine> GetMachine() {
  std::lock_guard<std::mutex> lock(g_machineLock);
  return g_machine;
}

void RecreateMachine() {
  // The new object is complete before it is published; the old one lives on in its readers
  // and unsubscribes when the last of them lets go.
  std::shared_ptr<CMachine> old = Swap(std::make_shared<CMachine>());
  if (old) old->Unsubscribe();
}

void DeleteMachine() {
  std::shared_ptr<CMachine> old = Swap(nullptr);
  if (old) old->Unsubscribe();
}

void ReadBladeSensorFlags(bool* pitch, bool* onGround) {
  if (auto machine = GetMachine()) {
    *pitch = machine->m_bHasBladePitchSensor;
    *onGround = machine->m_bHasBladeOnGroundSensor;
    return;
  }
  *pitch = HasBladePitchSensor();
  *onGround = HasBladeOnGroundSensor();
}

C3DCoord GetAntennaPhaseCentreOffset(int which) {
  if (which != 1 && which != 2) return GetInvalidCoord();
  std::lock_guard<std::mutex> lock(g_stateLock);
  return g_phaseCentres[which - 1];
}

void SetAntennaPhaseCentreOffset(int which, double x, double y, double z) {
  if (which != 1 && which != 2) return;
  double master = 0, slave = 0;
  {
    std::lock_guard<std::mutex> lock(g_stateLock);
    C3DCoord& stored = g_phaseCentres[which - 1];
    if (stored.x == x && stored.y == y && stored.z == z) return;
    stored = C3DCoord{x, y, z};
    master = g_phaseCentres[0].z;
    slave = g_phaseCentres[1].z;
  }
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                      "APCs have changed (trigger from %d) (Master = %fm, Slave = %fm): triggering recalc of machine dimensions",
                      which, master, slave);
  PublishConfigurationChange(1, 1);
}

CDeviceHandlerConnectionInfo GetGNSSConnectionRecord(int which) {
  if (which != 1 && which != 2) return CDeviceHandlerConnectionInfo();
  std::lock_guard<std::mutex> lock(g_stateLock);
  return g_gnssRecords[which - 1];
}

bool IsRemoteAccessConnected() { return g_bRemoteAccessConnected; }
bool IsKWOBLFeature1Active() { return g_abKWOBLFeatures[0]; }
bool IsAnyKWOBLFeatureActive() { return g_abKWOBLFeatures[0] || g_abKWOBLFeatures[1] || g_abKWOBLFeatures[2]; }
BYTE GetCachedControlsMode() { return g_bCachedControlsMode; }
void SetCachedControlsMode(BYTE mode) { g_bCachedControlsMode = mode; }
bool IsFirstIOManagerBuild() { return !g_bIOManagerBuilt; }
void MarkIOManagerBuilt() { g_bIOManagerBuilt = true; }
bool IsTransferMeasureUpMode() { return g_bTransferMeasureUp; }
void SetTransferMeasureUpMode(bool on) { g_bTransferMeasureUp = on; }
