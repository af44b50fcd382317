#pragma once
// The machine object: what kind of machine the program runs on, read from the machine settings
// once when the object is built, with the capability flags every subsystem asks about and the
// machine device list.
//
// The object is published as a shared immutable value: RecreateMachine builds a new object and
// swaps it in atomically; a reader that holds the previous one (GetMachine) keeps it, whole and
// consistent, until it lets go. The replaced object stops handling messages at the swap. Only the three locked answers that configuration change 33
// refreshes change after construction, each under its own lock.
//
// Beside the object the module keeps process-wide state that outlives it (GNSS connection
// records and antenna phase centres, remote-access and KWOBL feature flags, a few mode flags).

#include <memory>
#include <mutex>
#include <string>

#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/numeric/Coord.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/handlers/KWOBLFeatureStatus.h"
#include "settings/DeviceSet.h"

// One bool computed under its own lock.
class CLockedAnswer {
 public:
  bool Get() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bValue;
  }
  template <class Rule>
  void Compute(Rule rule) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bValue = rule();
  }

 private:
  mutable std::mutex m_lock;
  bool m_bValue = false;
};

class CMachine : public CMessageTrigger {
 public:
  // Reads the settings, builds the device list and computes every answer; subscribes to its
  // four message types.
  CMachine();
  ~CMachine() override;
  CMachine(const CMachine&) = delete;
  CMachine& operator=(const CMachine&) = delete;

  using CMessageInterface::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ERASManagerEvent, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> payload) override;
  void ProcessMessage(std::shared_ptr<const CKWOBLFeatureStatus> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;
  std::string GetName() const override { return "CMachine"; }
  // Stops the message handlers; the object is being replaced or dropped.
  void Unsubscribe();
  // Coverage recording, mapping and point recording need a positioning mast (GNSS or total
  // station).
  bool IsQJ655MastConfigured() const { return m_bIs3DSystem; }

  // Cached codes.
  int m_nMachineType = 0;
  int m_nMastMountingLocation = 0;
  int m_nCurrentMastMountingLocation = 0;
  int m_nQYJType = 0;
  std::string m_strMachineName;
  int m_nLightbar = 0;
  CDeviceSet m_devices;

  // Locked answers; the first, third and fourth are recomputed on configuration change 33.
  CLockedAnswer m_bladeAngleVariable;
  CLockedAnswer m_ovalTracks;
  CLockedAnswer m_bladeAttitudeKnown;
  CLockedAnswer m_crossSlopeKnown;
  CLockedAnswer m_leftSideSensed;
  CLockedAnswer m_rightSideSensed;
  CLockedAnswer m_bothSidesSensed;

  // Capability flags, fixed at construction. Flags that repeat another's rule are read by
  // their own names elsewhere.
  bool m_bUW755MastConfigured = false;
  bool m_bNotForemansTruck = false;
  bool m_bIsDozerOrGrader = false;
  bool m_bIsLaserAugmented = false;
  bool m_bIsGNSSSystem = false;
  bool m_bIsTotalStationSystem = false;
  bool m_bLeftMastConfigured = false;
  bool m_bRightMastConfigured = false;
  bool m_bLeftMastIsUW755 = false;
  bool m_bRightMastIsUW755 = false;
  bool m_bIsDualMast2D = false;
  bool m_bIsSingleMast2D = false;
  bool m_bIsMast2DWithoutQJ655 = false;
  bool m_bIsMast2D = false;
  bool m_bIsMast2DOrLaserAugmented = false;
  bool m_bIsSingleGNSS = false;
  bool m_bIsSingleGNSSOrTotalStation = false;
  bool m_bHasBladePositionSystem = false;
  bool m_bIsBladeMachine = false;
  bool m_bIsDualGNSS = false;
  bool m_bIsGNSSSystem2 = false;
  bool m_bIs3DSystem = false;
  bool m_bHas3DLeftSensor = false;
  bool m_bHas3DRightSensor = false;
  bool m_bHasNoMastSensor = false;
  bool m_bIs3DCabMounted = false;
  bool m_bIs3DBladeMounted = false;
  bool m_bExcavatorBodyHasRoll = false;
  bool m_bIsExcavatorFamily = false;
  bool m_bHasBladeCrossSlopeSensor = false;
  bool m_bHasMainFallSensing = false;
  bool m_bExcavatorBodyHasRoll2 = false;
  bool m_bHasBladePitchSensor = false;
  bool m_bHasBladeRotationSensing = false;
  bool m_bHasBladeOnGroundSensor = false;
  bool m_bUsesPitchAndMainFall = false;
  bool m_bHasLightbar = false;
  bool m_bExternalLightbarPossible = false;
  bool m_bHasCrossSlopeSensing = false;
  bool m_bIs3DSystem2 = false;
  bool m_bHasAnyBladeSensor = false;
  bool m_bCurrentLeftMastFitted = false;
  bool m_bBladeRotationKnown = false;
  bool m_bHasMainFallOr3D = false;
  bool m_bIsSingleGNSSOrTotalStation2 = false;
  bool m_bValveModuleIs4 = false;
  bool m_bValveModuleIs8 = false;
  bool m_bIsGraderFamily3DBlade = false;
  bool m_bIsGraderFamily = false;
  bool m_bIsGraderWithMasts = false;
  bool m_bCompactionVariant1 = false;
  bool m_bCompactionVariant2 = false;
  bool m_bIsCompactorFamily = false;
  bool m_bIs3DSystem3 = false;
  bool m_bAllowQYJSupport = false;
  bool m_bHasExternalLightbar = false;
  bool m_bHasInternalLightbar = false;
  bool m_bIsDozerLike = false;
  bool m_bIsOtherBladeMachine = false;
  bool m_bIsNotScraperCompactorOrPlaner = false;
  bool m_bIsNotScraperCompactorOrPlaner2 = false;
  bool m_bIsDozerFamily = false;
  bool m_bIsGrader = false;
  bool m_bIsMillerPlaner = false;
  bool m_bIsKWOBLTTT = false;
  bool m_bIsScraperFamily = false;
  bool m_bIsDozerCabMounted = false;
  bool m_bIsTowedScraperSingleGNSS = false;
  bool m_bIsTowedScraperFourValves = false;
  bool m_bIsDozerCrossSlopeFromMast = false;
  bool m_bIsExcavatorFamily2 = false;
  bool m_bExcavatorFixedBody = false;
  bool m_bIsExcavator3DSingle = false;
  bool m_bIsBackhoeLoader = false;
  bool m_bIsExcavatorVABoom = false;
  bool m_bHasExtendableStick = false;
  bool m_bIsKWOBLOrDozerValveModule3 = false;
  bool m_bIsExcavatorOrTowedScraperGNSS = false;
  bool m_bIsCompactorWithPositionOnly = false;

 private:
  void ComputeFlags();
  void RecomputeOnChange33();
};

// The current machine object (null before the first RecreateMachine and after DeleteMachine).
std::shared_ptr<const CMachine> GetMachine();
// Builds a new machine object from the settings as they are now and publishes it.
void RecreateMachine();
// Drops the published object at shutdown; readers that hold it keep it until they let go.
void DeleteMachine();

// The machine object's blade pitch and blade-on-ground sensor flags (the settings when there is
// no object yet).
void ReadBladeSensorFlags(bool* pitch, bool* onGround);

// Process-wide state beside the object.
// which: 1 master, 2 slave; anything else gives the null coordinate.
C3DCoord GetAntennaPhaseCentreOffset(int which);
void SetAntennaPhaseCentreOffset(int which, double x, double y, double z);
// The latest connection records of the GNSS master (which 1) and slave (2) receivers.
CDeviceHandlerConnectionInfo GetGNSSConnectionRecord(int which);
bool IsRemoteAccessConnected();
bool IsKWOBLFeature1Active();
bool IsAnyKWOBLFeatureActive();
BYTE GetCachedControlsMode();
void SetCachedControlsMode(BYTE mode);
bool IsFirstIOManagerBuild();
void MarkIOManagerBuilt();
bool IsTransferMeasureUpMode();
void SetTransferMeasureUpMode(bool on);
