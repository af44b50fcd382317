/*
 * Builds the device handlers that a machine's configuration calls for, appends them to the
 * caller's list and returns links to those that other code needs to reach. CreateStandardDeviceSet
 * hands the work to a builder that runs sixteen numbered steps in a fixed order, because later
 * steps depend on which main valve module an earlier one took. Position sources already in the
 * list are reused with the new callbacks instead of being built twice. The free functions below
 * make single handlers, or pick the instance number that tells devices of one kind apart by their
 * place on the machine. CCorrectionWorkers holds the threads that bring in corrections and sees to
 * their shutdown.
 */
#include "Kelvor/position/StandardDeviceSet.h"

#include <cmath>

#include "Kelvor/machine/SwitchWiring.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/trace/Trace.h"
#include "devices/corrections/KQRSerialInputWorker.h"
#include "devices/corrections/NTRIPClientWorker.h"
#include "devices/framework/IOSwitchesDeviceHandler.h"
#include "devices/handlers/CANSwitchesDeviceHandler.h"
#include "devices/handlers/GPSRadioDeviceHandler.h"
#include "devices/handlers/HarnikDeviceHandler.h"
#include "devices/handlers/KV755DeviceHandler.h"
#include "devices/handlers/MasterDessekGPSCANSensorHandler.h"
#include "devices/handlers/OB587DeviceHandler.h"
#include "devices/handlers/QJ655LindoveDeviceHandler.h"
#include "devices/handlers/QYJCANSensorHandler.h"
#include "devices/handlers/QYJDummyRadioSensorHandler.h"
#include "devices/handlers/SlaveDessekGPSCANSensorHandler.h"
#include "devices/handlers/UW755CrelvaneCANSensorHandler.h"
#include "devices/handlers/VJCrelvaneCANSensorHandler.h"
#include "devices/handlers/WQ755DeviceHandler.h"
#include "devices/j1939/ControlBoxStack.h"
#include "devices/totalstation/LurdoDeviceHandler.h"
#include "devices/totalstation/QXJOnFernCrestAgent.h"
#include "devices/totalstation/TamsoDeviceHandler.h"
#include "devices/totalstation/TamsoRadioDeviceHandler.h"
#include "devices/valves/MachineInterfaceDeviceHandler.h"
#include "devices/valves/ValveModules.h"
#include "settings/schema/MachineCodes.h"

namespace {

// -2 as a WORD is 65534; V passes it as the build number when the caller names none.
constexpr WORD kAnyBuild = static_cast<WORD>(-2);
const char* const kK7W3Name = "Brackentide K7:W3";
// The radio name for a radio whose model is not known yet.
const char* const kUnknownRadioName = "Radio";

// The value is for a %d in the format; messages without one leave it at 0.
void LogError(const char* format, int value = 0) {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError}, format, value);
}

// Takes major, minor, build, while the constructor wants the build first: V(1, 74) becomes
// CSoftwareVersion(65534, 1, 74). Keep this in mind when mixing the two forms.
CSoftwareVersion V(BYTE major, BYTE minor, WORD build = kAnyBuild) { return CSoftwareVersion(build, major, minor); }

// Takes the requirement and the demonstration flag as given. The programmable and Varnok valves
// call it directly with 2 and true; other records go through MakeDeviceRecord, which takes both
// from the configuration.
CDeviceHandlerConnectionInfo Info(int kind, CSoftwareVersion first, CSoftwareVersion second, BYTE address,
                                  const std::string& name, int requirement, bool demonstration, BYTE finalFlag) {
  return CDeviceHandlerConnectionInfo(kind, CSoftwareVersionPair{first, second}, address, name, requirement,
                                      demonstration, finalFlag);
}

// Holds references to the configuration, the callbacks and the list, so it must not outlive them.
// It is meant for a single Build, which moves the links out.
class CDeviceSetBuilder {
 public:
  // The stack must not be null, as it is dereferenced here. The shared pointer is kept beside the
  // reference because some handlers take the one and some the other.
  CDeviceSetBuilder(const CStandardDeviceSetConfig& config, const CStandardDeviceSetCallbacks& callbacks,
                    CDeviceHandlerList& list, const std::shared_ptr<CJ1939_ControlBoxHandlerStack>& stack)
      : c(config), cb(callbacks), m_list(list), m_pStack(stack), s(*stack) {}

  CStandardDeviceSetLinks Build();

 private:
  // Ownership goes to the list. The returned pointer is for links and further set-up, and holds
  // only as long as the list keeps the handler.
  template <class T>
  T* Add(std::unique_ptr<T> handler) {
    return AppendHandler(m_list, std::move(handler));
  }
  CDeviceHandlerConnectionInfo Record(int kind, CSoftwareVersion first, CSoftwareVersion second, BYTE address,
                                      const std::string& name, BYTE finalFlag) const {
    return MakeDeviceRecord(c, kind, first, second, address, name, finalFlag);
  }
  CValveModuleDeviceHandler::CChannelList Channels(unsigned requested, bool programmableMain,
                                                   bool programmableAux) const;
  void AddReceivers();
  void AddCorrectionSource();
  void AddMainValveModule();
  void AddAuxValveModule();
  void AddTotalStation();
  void AddZWJSet();
  CKV755DeviceHandler* AddKV755(unsigned instance, int kind, const std::string& name,
                                const CKV755DeviceHandler::DataCallback& callback, bool firstFlag, DWORD period,
                                bool lastFlag);
  CKV755DeviceHandler* AddBladeSlope(const std::string& name);
  CKV755DeviceHandler* AddBladePitch(const std::string& name);
  bool Laser(int side) const;

  const CStandardDeviceSetConfig& c;
  const CStandardDeviceSetCallbacks& cb;
  CDeviceHandlerList& m_list;
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> m_pStack;
  CJ1939_ControlBoxHandlerStack& s;
  CStandardDeviceSetLinks m_links;
  int m_nMainModule = 0;  // the module step 3 took (an unknown value counts as 5); 0 none
};

// Turns the bits of the requested valves into output channels, in table order: bit 4 is channel 1,
// bit 1 is channel 2, bit 2 is channel 3. The invert mask numbers the same valves 1, 2 and 4.
// Requesting 5 with an invert mask of 2 gives channel 1 as it is and channel 2 inverted.
CValveModuleDeviceHandler::CChannelList CDeviceSetBuilder::Channels(unsigned requested, bool programmableMain,
                                                                    bool programmableAux) const {
  CValveModuleDeviceHandler::CChannelList list;
  struct Valve {
    unsigned bit;
    int channel;
    int programmable;
    bool onAux;
    unsigned invertBit;
  } valves[] = {{4, 1, c.m_nLeftProgrammableValve, false, 1},
                {1, 2, c.m_nRightProgrammableValve, false, 2},
                {2, 3, c.m_nAuxProgrammableValve, true, 4}};
  for (const Valve& v : valves) {
    if (!(requested & v.bit)) continue;
    // A programmable valve uses the channel number from the configuration instead of the fixed
    // one. The main flag covers the first two rows and the aux flag the third.
    const bool programmable = v.onAux ? programmableAux : programmableMain;
    list.emplace_back(programmable ? v.programmable : v.channel, (c.m_uValvesToInvert & v.invertBit) != 0);
  }
  return list;
}

// Looks for a serial receiver first: if there is one, it replaces the CAN master and, on a dual
// system, the slave too. Both ways end with the correction source, so corrections do not depend on
// how the receiver is connected.
void CDeviceSetBuilder::AddReceivers() {
  if (!c.IsSingleGNSS() && !c.IsDualGNSS()) return;
  m_links.pSerialGNSS = ConnectSerialGNSSReceiver(m_list, cb.onGNSSData);
  if (m_links.pSerialGNSS) {
    AddCorrectionSource();
    return;
  }
  // A handler already in the list gets this sink and is kept. A new one is built only when none is
  // found, so the same receiver is not handled twice.
  m_links.pMaster = ConnectMasterGNSSReceiver(m_list, cb.onGNSSData);
  if (!m_links.pMaster)
    m_links.pMaster = Add(std::make_unique<CMasterDessekGPSCANSensorHandler>(
        s, MasterReceiverInstance(c), 1000, cb.onGNSSData, c.m_bPublishAugmentationCorrection, c.IsSingleGNSS()));
  // The slave is fixed at instance 2, whereas the master's instance follows its mounting location.
  if (c.IsDualGNSS()) {
    m_links.pSlave = ConnectSlaveGNSSReceiver(m_list, cb.onGNSSData);
    if (!m_links.pSlave)
      m_links.pSlave = Add(std::make_unique<CSlaveDessekGPSCANSensorHandler>(s, 2u, 1000, cb.onGNSSData, false));
  }
  AddCorrectionSource();
}

// Only the radio comes back as a handler for the list. The other sources run as threads owned by
// pWorkers, and the null result then means there is nothing to append.
void CDeviceSetBuilder::AddCorrectionSource() {
  if (auto radio = MakeCorrectionSource(c, s, *m_links.pWorkers, true)) Add(std::move(radio));
}

// Picks the handler for lift and tilt, and for some modules sideshift as well. Modules 3, 4, 8 and
// 9 are given all the controlled valves; 1, 2, 5, 6 and 7 are limited to the two main channels,
// and sideshift is left to the aux module.
void CDeviceSetBuilder::AddMainValveModule() {
  int module = c.m_nValveModule;
  const bool grader = c.IsGrader() || c.IsMillerPlaner();
  // A number such as 0 or 12 falls back to 5, and the guess is remembered so that the handler is
  // barred from driving below.
  if (module == 0 || module > 9) {
    LogError("Unexpected valve module number (%d) in registry, using GX735 instead", module);
    module = 5;
    m_links.bGuessedValveModule = true;
  }
  // Stored after the fallback, so the later steps see the module really built: 5, not the bad
  // number.
  m_nMainModule = module;
  // Keeps bits 4 and 1 and drops sideshift: 7 becomes 5, and 2 becomes 0, which gives an empty
  // channel list. The programmable module uses it.
  const unsigned liftTilt = c.m_uControlledValves & 5u;
  CValveModuleDeviceHandler* main = nullptr;
  switch (module) {
    case 1:
    case 5:
      main = Add(std::make_unique<CGX735DeviceHandler>(
          s, 1, Record(15, V(1, 74), CSoftwareVersion(0, 0, 0), 24, "GX735 - Lift/Tilt", 1),
          Channels(5, false, false)));
      // Modules 1 and 5 share the GX735, but 5 also needs this second handler for gear and machine
      // type. For module 1, step 5 of Build adds the indicating wrapper instead.
      if (module == 5)
        Add(std::make_unique<CSTTTK7W3DeviceHandler>(s, c.m_bForceInterlockToAutoAllowed, cb.onMachineGear,
                                                     cb.onDetectedMachineType, c.Requirement(23), c.m_bDemonstration,
                                                     kK7W3Name));
      break;
    case 2:
      main = Add(std::make_unique<CGX785DeviceHandler>(
          s, 1, Record(21, V(1, 87), CSoftwareVersion(0, 0, 0), 29, "GX785 - Lift/Tilt", 1), Channels(5, false, false),
          c.m_nValveType, c.m_nValveType));
      break;
    case 3: {
      auto* k7w3 = Add(std::make_unique<CK7W3CrelvaneCANDeviceHandler>(
          s, c.m_bForceInterlockToAutoAllowed, Channels(c.m_uControlledValves, false, false), cb.onMachineGear,
          cb.onDetectedMachineType, c.Requirement(23), c.m_bDemonstration, kK7W3Name,
          c.IsDozerLike() && c.m_nMastMountingLocation == 4, Is3DSystemType(c.m_nSystemType), true));
      // Kept under its own link as well as the valve link, because callers need more from it than
      // the valve module's interface offers.
      m_links.pK7W3 = k7w3;
      main = k7w3;
      break;
    }
    case 4:
      main = Add(std::make_unique<CHMHCUDeviceHandler>(
          s, c.m_bForceInterlockToAutoAllowed, Channels(c.m_uControlledValves, false, false), cb.onMachineGear,
          c.Requirement(24), c.m_bDemonstration, "Helmark EHC", c.m_hmThresholds));
      break;
    case 6:
      main = Add(std::make_unique<CProgrammableValveDeviceHandler>(
          Info(66, V(255, 254), V(255, 255), 201,
               grader ? "Programmable Valve Left/Right" : "Programmable Valve Lift/Tilt", 2, true, 0),
          s, Channels(liftTilt, true, false)));
      break;
    case 7:
      // The two channels written out here are what Channels(5, false, false) would return: channel
      // 1 inverted by bit 1, channel 2 by bit 2.
      main = Add(std::make_unique<CGX739DeviceHandler>(
          s, 1, Record(17, V(1, 0), CSoftwareVersion(0, 0, 0), 53, "GX739 - Lift/Tilt", 1),
          MakeValveInterfacePair(c.m_nValveInterface), MakeValveInterfacePair(c.m_nValveInterface),
          CValveModuleDeviceHandler::CChannelList{{1, (c.m_uValvesToInvert & 1) != 0},
                                                  {2, (c.m_uValvesToInvert & 2) != 0}}));
      break;
    case 8:
      main = Add(std::make_unique<CHMIGCDeviceHandler>(
          s, c.m_bForceInterlockToAutoAllowed, Channels(c.m_uControlledValves, false, false), cb.onMachineGear,
          cb.onRotationData, c.Requirement(25), c.m_bDemonstration, "HM EHC + WQ", c.m_hmmgThresholds));
      break;
    case 9:
      main = Add(std::make_unique<CVarnokDozerValveDeviceHandler>(
          Info(71, V(255, 254), V(255, 255), 203, "Varnok VD-6", 2, true, 0), s,
          Channels(c.m_uControlledValves, false, false), c.m_nTimeCriticalPriority - 2, 250, c.m_varnokThresholds));
      break;
    default: break;
  }
  // The early return leaves pMainValve unset, so nothing reaches the guessed module through that
  // link, though its handler stays in the list.
  if (m_links.bGuessedValveModule && main) {
    // Kept for the diagnostics; it drives nothing until the setting names the module.
    main->SetDriveInhibited(true);
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                        "%s: automatic control is not offered until ValveModule names the valve module",
                        main->GetName().c_str());
    return;
  }
  m_links.pMainValve = main;
}

// Must run after the main module, whose number and link it uses. Modules 3 and 8 carry sideshift
// on the main handler, so they build nothing here: the aux link points to that handler if the main
// module is the same one, and stays unset otherwise.
void CDeviceSetBuilder::AddAuxValveModule() {
  int module = c.m_nAuxValveModule;
  const bool miller = c.IsMillerPlaner();
  if (module == 3) {
    if (m_nMainModule == 3) m_links.pAuxValve = m_links.pMainValve;
    return;
  }
  if (module == 8) {
    if (m_nMainModule == 8) m_links.pAuxValve = m_links.pMainValve;
    return;
  }
  // The accepted set is narrower than for the main module: 4 and 5 are refused as well as 0 and
  // anything above 8. The fallback is 2, not 5.
  if (module == 4 || module == 5 || module == 0 || module > 8) {
    LogError("Unexpected sideshift valve module number (%d) in registry, using GX785 instead", module);
    module = 2;
    m_links.bGuessedAuxValveModule = true;
  }
  CValveModuleDeviceHandler* aux = nullptr;
  switch (module) {
    case 1:
      aux = Add(std::make_unique<CGX735DeviceHandler>(
          s, 2,
          Record(16, V(1, 74), CSoftwareVersion(0, 0, 0), 24, miller ? "GX735 - Horizontal" : "GX735 - Sideshift", 1),
          Channels(2, false, false)));
      break;
    case 2:
      aux = Add(std::make_unique<CGX785DeviceHandler>(
          s, 2,
          Record(22, V(1, 87), CSoftwareVersion(0, 0, 0), 29, miller ? "GX785 - Horizontal" : "GX785 - Sideshift", 1),
          Channels(2, false, false), c.m_nAuxValveType));
      break;
    case 6:
      aux = Add(std::make_unique<CProgrammableValveDeviceHandler>(
          Info(67, V(255, 254), V(255, 255), 201,
               miller ? "Programmable Valve Horizontal" : "Programmable Valve Sideshift", 2, true, 0),
          s, Channels(2, false, true)));
      break;
    case 7:
      aux = Add(std::make_unique<CGX739DeviceHandler>(
          s, 2,
          Record(18, V(1, 0), CSoftwareVersion(0, 0, 0), 53, miller ? "GX739 - Horizontal" : "GX739 - Sideshift", 1),
          MakeValveInterfacePair(c.m_nAuxValveInterface), CValveInterfacePair{5, 0x40804080},
          CValveModuleDeviceHandler::CChannelList{{3, (c.m_uValvesToInvert & 4) != 0}, {0, false}}));
      break;
    default: break;
  }
  // Same rule as for the main module: a guessed module stays in the list with its drive inhibited,
  // and pAuxValve is not set.
  if (m_links.bGuessedAuxValveModule && aux) {
    aux->SetDriveInhibited(true);
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                        "%s: automatic control is not offered until AuxValveModule names the valve module",
                        aux->GetName().c_str());
    return;
  }
  m_links.pAuxValve = aux;
}

// Type 1 prefers a serial instrument and otherwise builds a CAN handler with its radio. Type 2
// builds the full station set. Any other type is logged and leaves the machine without a total
// station handler.
void CDeviceSetBuilder::AddTotalStation() {
  if (!c.IsTotalStation()) return;
  if (c.m_nQYJType == 1) {
    m_links.pSerialTotalStation = ConnectSerialTotalStation(m_list, cb.onTotalStationData);
    if (m_links.pSerialTotalStation) return;
    // Added before the instrument's handler because that one is given the radio's pointer.
    auto* radio = Add(std::make_unique<CQYJDummyRadioSensorHandler>(
        Record(53, V(3, 12), CSoftwareVersion(0, 0, 0), 255, kUnknownRadioName, 1)));
    // The instrument reports no loader version (its handler reports it unknown), so none is
    // required: a known loader requirement would refuse every instrument.
    Add(std::make_unique<CQYJCANSensorHandler>(
        s, cb.onTotalStationData, Record(3, V(3, 8, 696), CSoftwareVersion::UnknownThreePart(), 255, "QYJ155", 1),
        radio, c.m_dBenchHeightAdjustment));
  } else if (c.m_nQYJType == 2) {
    AddZWJSet();
  } else {
    LogError("Device configured for QYJ but QYJ sensor type is invalid");
  }
}

void CDeviceSetBuilder::AddZWJSet() {
  const CTotalStationLinks links = AddTotalStationSet(c, m_list, s);
  m_links.pMachineTarget = links.pMachineTarget;
  m_links.pTotalStation = links.pTotalStation;
  // AddTotalStationSet takes no callback, so the data sink is attached here once the station
  // exists. Another caller of that function has to attach its own.
  if (links.pTotalStation) links.pTotalStation->SetDataCallback(cb.onTamsoData);
}

CKV755DeviceHandler* CDeviceSetBuilder::AddKV755(unsigned instance, int kind, const std::string& name,
                                                 const CKV755DeviceHandler::DataCallback& callback, bool firstFlag,
                                                 DWORD period, bool lastFlag) {
  return Add(MakeKV755DeviceHandler(c, s, instance, kind, name, callback, firstFlag, period, lastFlag));
}

// Serves both a fitted slope sensor and the valve calibration step, which differ in the name. The
// period comes from the configuration, while blade pitch reports at a fixed 100.
CKV755DeviceHandler* CDeviceSetBuilder::AddBladeSlope(const std::string& name) {
  const bool last =
      (c.IsDozerLike() && c.m_bUsingBladeCrossSlopeSensor) || (c.m_nMachineType == eTowedScraper && c.IsSingleGNSS());
  return AddKV755(BladeSlopeInstance(c), 30, name, cb.onCrossSlopeData, true, c.m_dwSlopeReportingPeriodMs, last);
}

CKV755DeviceHandler* CDeviceSetBuilder::AddBladePitch(const std::string& name) {
  return AddKV755(BladePitchInstance(c), 31, name, cb.onBladePitchData, false, 100, false);
}

// Side 0 is left and any other value right. A dual 2D system has a laser on both sides; a single
// one has it only where the current mast type is not 0. Other sensor types give false.
bool CDeviceSetBuilder::Laser(int side) const {
  const int current = side == 0 ? c.m_nCurrentLeftMastType : c.m_nCurrentRightMastType;
  return c.m_nMastSensorType == eDual2D || (c.m_nMastSensorType == eSingle2D && current != 0);
}

// The trailing numbers mark the order of the steps. Step 3 has to come before steps 4, 5 and 16,
// which all read m_nMainModule.
CStandardDeviceSetLinks CDeviceSetBuilder::Build() {
  // Mast type 3 on either side rules out the laser handlers for both sides; step 2 then builds a
  // QJ655 handler instead.
  const bool laserMasts =
      Is2DMastSensorType(c.m_nMastSensorType) && c.m_nCurrentLeftMastType != 3 && c.m_nCurrentRightMastType != 3;
  const bool qj655System = IsLaserAugmentedSystemType(c.m_nSystemType);
  const bool ob587 = c.IsCompactor() && c.m_nIntelligentCompaction == 1;
  const bool harnik = c.IsCompactor() && c.m_nIntelligentCompaction == 2;
  const bool mainfall = IsExcavatorFamilyType(c.m_nMachineType) || c.m_bHasMainFallSensor;
  const bool rotation = c.m_bHasBladeRotationSensor || (!IsExcavatorFamilyType(c.m_nMachineType) &&
                                                        c.m_uControlledValves != 0 && c.m_nValveModule == 8);
  const bool sensor3D = c.IsSingleGNSS() || c.IsDualGNSS() || c.IsTotalStation();

  AddReceivers();                                                                      // 1
  if (qj655System || c.m_nCurrentLeftMastType == 3 || c.m_nCurrentRightMastType == 3)  // 2
    Add(MakeQJ655DeviceHandler(c, s, cb.onLaserCatcherData));
  if (c.m_uControlledValves != 0) AddMainValveModule();  // 3
  if (c.IsSideshiftControlled()) AddAuxValveModule();    // 4
  const bool indicatedByModule =
      m_nMainModule == 3 || m_nMainModule == 4 || m_nMainModule == 5 || m_nMainModule == 8 || m_nMainModule == 9;
  // Without a main module, or with 1, 2, 6 or 7, no valve step has built a handler that indicates,
  // so the wrapper is added. An OB587 compactor does without it.
  if (!indicatedByModule && !ob587) {  // 5
    auto* wrapper =
        Add(std::make_unique<CK7W3IndicateWrapper>(s, c.m_bForceInterlockToAutoAllowed, cb.onMachineGear,
                                                   cb.onDetectedMachineType, c.m_bDemonstration, kK7W3Name));
    if (!m_links.pK7W3) m_links.pK7W3 = wrapper;
  }
  if (laserMasts) {  // 6
    if (Laser(0)) {
      // A single laser on a dozer-like machine is instance 1 wherever the mast is mounted. In
      // other cases the mounting location decides. The left mast sensor in step 7 follows the same
      // rule.
      const unsigned instance = c.m_nMastSensorType == eSingle2D && c.IsDozerLike() ? 1 : LeftSideInstance(c);
      Add(std::make_unique<CVJCrelvaneCANSensorHandler>(s, instance, 1500, cb.onLeftLaserData, "Machine.VJ7x5.Left.",
                                                        51, c.m_bDemonstration));
    }
    if (Laser(1))
      Add(std::make_unique<CVJCrelvaneCANSensorHandler>(s, RightSideInstance(c), 1500, cb.onRightLaserData,
                                                        "Machine.VJ7x5.Right.", 52, c.m_bDemonstration));
  }
  // 7: a mast sensor is required with a 3D sensor on that side.
  auto mastRequired = [&](int current) { return sensor3D && (c.IsDualGNSS() || current != 0); };
  if (c.m_nLeftMastType == 1) {
    const unsigned instance = c.m_nMastSensorType == eSingle2D && c.IsDozerLike() ? 1 : LeftSideInstance(c);
    m_links.pLeftMast = Add(
        std::make_unique<CUW755LeftCrelvaneCANSensorHandler>(s, instance, 1500, cb.onLeftMastData, c.m_bDemonstration));
    // A mast that is not required still gets a handler, but with its expectation set to 0. With a
    // single receiver and a current left type of 0 this applies; on a dual system both sides count
    // as required.
    if (!mastRequired(c.m_nCurrentLeftMastType)) m_links.pLeftMast->SetExpectation(0);
  }
  if (c.m_nRightMastType == 1) {
    m_links.pRightMast = Add(std::make_unique<CUW755RightCrelvaneCANSensorHandler>(
        s, RightSideInstance(c), 1500, cb.onRightMastData, c.m_bDemonstration));
    if (!mastRequired(c.m_nCurrentRightMastType)) m_links.pRightMast->SetExpectation(0);
  }
  AddTotalStation();  // 8
  if (mainfall)       // 9
    m_links.pMainfall = AddKV755(8, 33, "KV755 - Mainfall", cb.onMachinePitchData, c.m_bMainfallInverted, 100, false);
  if (ob587)  // 10
    m_links.pOB587 = Add(std::make_unique<COB587DeviceHandler>(
        m_pStack, cb.onOB587Data, Record(55, V(1, 0), CSoftwareVersion(0, 0, 0), 241, "OB587", 0),
        c.m_nCoverageTargetKZQ));
  if (harnik)  // 11
    m_links.pHarnik = Add(std::make_unique<CHarnikDeviceHandler>(
        m_pStack, cb.onHarnikData, Record(56, V(1, 1), CSoftwareVersion(0, 0, 0), 243, "PF635", 0),
        c.m_nMeasurementRangeDefault, c.m_dHarnikLowFrequencyCutoff));
  if (c.m_bHasBladeCrossSlopeSensor) m_links.pBladeSlope = AddBladeSlope("KV755 - Blade Slope");  // 12
  // Module 8's own handler takes the rotation callback, so a separate WQ755 is built only for the
  // other modules.
  if (rotation && c.m_nValveModule != 8)                                                          // 13
    Add(std::make_unique<CWQ755DeviceHandler>(s, c.IsDozerLike() ? -1 : 4,
                                              Record(47, V(1, 88), V(1, 4), 33, "WQ755", 1), cb.onRotationData,
                                              !c.m_bRotationInverted));
  if (c.m_bHasBladePitchSensor) m_links.pBladePitch = AddBladePitch("KV755 - Blade Pitch");         // 14
  // Valves are controlled but neither blade sensor is fitted, so both handlers are added for
  // calibration. For a machine that is neither a grader nor a miller they get instances 1 and 2.
  if (c.m_uControlledValves != 0 && !c.m_bHasBladeCrossSlopeSensor && !c.m_bHasBladePitchSensor) {  // 15
    m_links.pBladeSlope = AddBladeSlope("KV755 - Valve Calibration");
    m_links.pBladePitch = AddBladePitch("KV755 - Valve Calibration");
  }
  // Handlers of modules 3, 4 and 8 take the interlock flag and the gear callback themselves. The
  // test uses the module built, not the setting: with no valves controlled it is 0 and a switch
  // handler is added even if the setting says 3.
  if (m_nMainModule != 3 && m_nMainModule != 4 && m_nMainModule != 8) {  // 16
    if (c.m_bCANSwitches)
      Add(std::make_unique<CCANSwitchesDeviceHandler>(s, c.m_bForceInterlockToAutoAllowed));
    else
      Add(std::make_unique<CIOSwitchesDeviceHandler>(cb.onMachineGear, 0, GetMachineSwitchWiring()));
  }
  // A member is not moved on return by itself, hence the explicit move. The builder's links are
  // spent afterwards.
  return std::move(m_links);
}

}  // namespace

CSoftwareVersion MinimumVersion(BYTE major, BYTE minor, WORD build) { return CSoftwareVersion(build, major, minor); }

// The same kind number labels the record and looks up the requirement, so a wrong kind would also
// change whether the device is required.
CDeviceHandlerConnectionInfo MakeDeviceRecord(const CStandardDeviceSetConfig& c, int kind, CSoftwareVersion first,
                                              CSoftwareVersion second, BYTE address, const std::string& name,
                                              BYTE finalFlag) {
  return Info(kind, first, second, address, name, c.Requirement(kind), c.m_bDemonstration, finalFlag);
}

// Returns a handler for radio type 0 only. Types 1 and 3 start a thread held in workers and return
// null, as does any unknown type, so null does not signal a failure.
std::unique_ptr<CDeviceHandlerBase> MakeCorrectionSource(const CStandardDeviceSetConfig& c,
                                                         CJ1939_ControlBoxHandlerStack& s, CCorrectionWorkers& workers,
                                                         bool withNTRIP) {
  switch (c.m_nRadio) {
    case 0: {
      // The braces clear the whole set first; entries not assigned below stay at zero.
      CGPSRadioDeviceHandler::RadioSettings settings{};
      settings[0] = c.m_b900MHzNetwork;
      settings[1] = c.m_b2400MHzNetwork;
      settings[2] = c.m_b450MHzChannel;
      settings[6] = 255;
      return std::make_unique<CGPSRadioDeviceHandler>(
          MakeDeviceRecord(c, 53, V(3, 12), CSoftwareVersion(0, 0, 0), 255, kUnknownRadioName, 1), s, settings,
          c.m_bOfficeLinkOverRadio);
    }
    case 1:
      // A worker from an earlier call is kept, so a second call does not open the serial input
      // twice.
      if (workers.m_pKQR) break;
      workers.m_pKQR = std::make_unique<CKQRSerialInputWorker>(nullptr);
      if (!workers.m_pKQR->Start()) LogError("Unable to start KQRSerialInputWorker thread");
      break;
    case 3:
      // A caller that passes false gets neither a thread nor a handler for this type.
      if (!withNTRIP) break;
      workers.m_pNTRIP = std::make_unique<CNTRIPClientWorker>(nullptr);
      if (!workers.m_pNTRIP->Start()) LogError("Unable to start NTRIP Client internet thread");
      workers.m_pNTRIP->StartClient();
      break;
    default: break;
  }
  return nullptr;
}

// Appends target, station, radio and agent in that order. The agent needs the station's pointer
// when it is built and the station is given the agent afterwards, so the two are linked in two
// steps.
CTotalStationLinks AddTotalStationSet(const CStandardDeviceSetConfig& c, CDeviceHandlerList& list,
                                      CJ1939_ControlBoxHandlerStack& s, const std::string& prefix) {
  // The right side wins when it has a current mast type, even if the left has one too. At mounting
  // location 1 that means instance 2 instead of 1.
  const unsigned instance = c.m_nCurrentRightMastType != 0 ? RightSideInstance(c) : LeftSideInstance(c);
  CTotalStationLinks links;
  links.pMachineTarget =
      AppendHandler(list, std::make_unique<CLurdoDeviceHandler>(
                              s, instance, MakeDeviceRecord(c, 4, V(1, 10), V(1, 1), 242, "NK255", 1), prefix));
  links.pTotalStation = AppendHandler(list, std::make_unique<CTamsoDeviceHandler>(MakeDeviceRecord(
                                                c, 8, V(1, 92, 6), CSoftwareVersion(0, 0, 0), 255, "QWKx65", 0)));
  const CRadioDeviceHandler::RadioSettings settings =
      CTamsoRadioDeviceHandler::MakeQWKSettings(c.m_b2400MHzQWKChannel, c.m_b2400MHzQWKNetwork);
  auto* radio =
      AppendHandler(list, std::make_unique<CTamsoRadioDeviceHandler>(
                              s, CTamsoRadioDeviceHandler::MakeConnectionInfo(c.Requirement(53), kUnknownRadioName),
                              CTamsoRadioDeviceHandler::MakeNameTemplate(), 1u, settings, c.m_bOfficeLinkOverRadio));
  auto* agent = AppendHandler(
      list,
      std::make_unique<CQXJOnFernCrestAgent>(
          s, links.pTotalStation, MakeDeviceRecord(c, 7, V(255, 255), V(255, 255), 255, "QXJOnFernCrestAgent", 1)));
  // The station starts the agent it is given, and hears the radio's channel control and site
  // network: without them it waits for an agent for ever.
  CTamsoDeviceHandler* station = links.pTotalStation;
  if (station) {
    station->SetAgents(agent, nullptr);
    if (radio) ConnectTamsoRadio(*radio, *station);
  }
  return links;
}

std::unique_ptr<CKV755DeviceHandler> MakeKV755DeviceHandler(const CStandardDeviceSetConfig& c,
                                                            CJ1939_ControlBoxHandlerStack& s, unsigned instance,
                                                            int kind, const std::string& name,
                                                            const CKV755DeviceHandler::DataCallback& callback,
                                                            bool firstFlag, DWORD period, bool lastFlag) {
  // The lag gain is multiplied by 1000, and the maximum rate goes from degrees to radians and is
  // scaled by 0.1: a setting of 30 becomes about 0.0524.
  return std::make_unique<CKV755DeviceHandler>(s, instance, MakeDeviceRecord(c, kind, V(1, 90), V(1, 4), 30, name, 1),
                                               callback, firstFlag, c.m_dKV755FilterCutoff, period, c.m_dKV755LagCutoff,
                                               c.m_dKV755LagGain * 1000, c.m_dKV755MaxRateDegPerSec * kPi / 180 * 0.1,
                                               lastFlag);
}

std::unique_ptr<CQJ655LindoveDeviceHandler> MakeQJ655DeviceHandler(
    const CStandardDeviceSetConfig& c, CJ1939_ControlBoxHandlerStack& s,
    const std::function<void(const CSensorData&)>& callback) {
  // One handler serves either side. The strike height comes from the left mast if its current type
  // is 3 and otherwise from the right, so left wins when both are fitted.
  const bool qj655System = IsLaserAugmentedSystemType(c.m_nSystemType);
  return std::make_unique<CQJ655LindoveDeviceHandler>(
      s.GetRouter(), callback, MakeDeviceRecord(c, 48, V(1, 11), V(4, 31), 5, "Quenrix QJ655", 0),
      c.m_dLaserReceiverHeight, qj655System, c.m_dMinInterLaserPlanesDistance, c.m_nLaserReceiverPosition == 0,
      c.m_nCurrentLeftMastType == 3 ? c.m_dLeftQJ655StrikeHeight : c.m_dRightQJ655StrikeHeight);
}

// Maps the mounting location to an instance; a location not listed falls back to 1. It differs
// from RightSideInstance only in that fallback: location 1 gives 1 for left and 2 for right, while
// 2, 3 and 4 give 2, 3 and 8 for both.
unsigned LeftSideInstance(const CStandardDeviceSetConfig& config) {
  switch (config.m_nMastMountingLocation) {
    case 2: return 2;
    case 3: return 3;
    case 4: return 8;
    default: return 1;
  }
}

unsigned RightSideInstance(const CStandardDeviceSetConfig& config) {
  switch (config.m_nMastMountingLocation) {
    case 3: return 3;
    case 4: return 8;
    default: return 2;
  }
}

// Two locations are involved: the current one selects the side here, and the helpers then switch
// on the configured one. Current 2 with configured 1 gives 2; current 1 with configured 3 gives 3.
// A current location outside 1 to 7 gives 1.
unsigned MasterReceiverInstance(const CStandardDeviceSetConfig& config) {
  const int location = config.m_nCurrentMastMountingLocation;
  if (location < 1 || location > 7) return 1;
  if (location == 2) return RightSideInstance(config);
  if (location == 4) return 8;
  return LeftSideInstance(config);
}

// A grader is fixed at 4. A miller uses 4 with a pitch or mainfall sensor, else 7. Other machines
// get 7 only when cross slope is the sole blade sensor, and 1 with both sensors or neither.
unsigned BladeSlopeInstance(const CStandardDeviceSetConfig& config) {
  if (config.IsGrader()) return 4;
  if (config.IsMillerPlaner()) return config.m_bHasBladePitchSensor || config.m_bHasMainFallSensor ? 4 : 7;
  return config.m_bHasBladePitchSensor || !config.m_bHasBladeCrossSlopeSensor ? 1 : 7;
}

// Outside miller and grader, pitch alone gives 3, and both sensors or neither give 2, which keeps
// it apart from the slope sensor's 1. On a grader with a blade on ground sensor the configured
// function instance decides: 0 gives 2, 1 gives 1, others 3.
unsigned BladePitchInstance(const CStandardDeviceSetConfig& config) {
  if (config.IsMillerPlaner()) return 3;
  if (config.IsGrader()) {
    if (!config.m_bHasBladeOnGroundSensor) return 3;
    switch (config.m_nGraderBOGFunctionInstance) {
      case 0: return 2;
      case 1: return 1;
      default: return 3;
    }
  }
  return config.m_bHasBladeCrossSlopeSensor || !config.m_bHasBladePitchSensor ? 2 : 3;
}

CCorrectionWorkers::CCorrectionWorkers() = default;

// Destroying the object stops the threads, so this can block while they finish.
CCorrectionWorkers::~CCorrectionWorkers() { StopWorkers(); }

// May be called again: each part resets its pointer, and a null worker is skipped.
void CCorrectionWorkers::StopWorkers() {
  StopKQRWorker();
  StopNTRIPWorker();
}

void CCorrectionWorkers::StopKQRWorker() {
  if (m_pKQR && !m_pKQR->Die(1000)) {
    // Closing the port ends the worker's blocking serial wait; a thread that still does not end
    // is parked, never deleted under its feet.
    if (m_pKQR->GetPort()) m_pKQR->GetPort()->Close();
    // Second chance after the port was closed, so a stuck worker can hold the caller for about two
    // seconds.
    if (!m_pKQR->Die(1000)) {
      WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                          "KQRSerialInputWorker did not stop within 1000 ms - parking its thread");
      m_pKQR->EndThreadBeforeDestruction();
    }
  }
  m_pKQR.reset();
}

// There is no port to close here, so a single wait is followed by parking.
// EndThreadBeforeDestruction has to come before the reset, which deletes the worker object.
void CCorrectionWorkers::StopNTRIPWorker() {
  if (m_pNTRIP && !m_pNTRIP->Die(1000)) {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                        "NTRIPClientWorker did not stop within 1000 ms - parking its thread");
    m_pNTRIP->EndThreadBeforeDestruction();
  }
  m_pNTRIP.reset();
}

namespace {

// The first serial source of that kind, logged as the role's source.
CSerialPositionSource* FindSerialSource(CDeviceHandlerList& list, CSerialPositionSource::EKind kind, const char* role) {
  CSerialPositionSource* source = FindSerialPositionSource(list, kind);
  if (!source) return nullptr;
  // The source's interface gives no handler name here, so the object is cast across to its handler
  // base. If it is not one, the log shows an empty name.
  auto* handler = dynamic_cast<CDeviceHandlerBase*>(source);
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                      "Machine positions from the serial %s %s: its CAN handlers are not created", role,
                      handler ? handler->GetName().c_str() : "");
  return source;
}

// Returns the first handler in the list that is a T, or null, which tells the caller to build one.
// Further matches are left alone and do not get the sink.
template <class T>
T* ConnectCANReceiver(CDeviceHandlerList& list, const std::function<void(const CSensorData&)>& onGNSSData,
                      const char* role) {
  for (const auto& handler : list) {
    auto* receiver = dynamic_cast<T*>(handler.get());
    if (!receiver) continue;
    // New receivers get the callback in their constructor; one built earlier has to be connected
    // here or its positions would not reach this calculator.
    receiver->ConnectDataSink(onGNSSData);
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                        "Machine positions from the %s receiver's handler already built: no second one", role);
    return receiver;
  }
  return nullptr;
}

}  // namespace

CMasterDessekGPSCANSensorHandler* ConnectMasterGNSSReceiver(CDeviceHandlerList& list,
                                                            const std::function<void(const CSensorData&)>& onGNSSData) {
  return ConnectCANReceiver<CMasterDessekGPSCANSensorHandler>(list, onGNSSData, "master");
}

CSlaveDessekGPSCANSensorHandler* ConnectSlaveGNSSReceiver(CDeviceHandlerList& list,
                                                          const std::function<void(const CSensorData&)>& onGNSSData) {
  return ConnectCANReceiver<CSlaveDessekGPSCANSensorHandler>(list, onGNSSData, "slave");
}

// Null means no serial receiver is in the list, and AddReceivers then goes on to the CAN handlers.
CSerialPositionSource* ConnectSerialGNSSReceiver(CDeviceHandlerList& list,
                                                 const std::function<void(const CSensorData&)>& onGNSSData) {
  CSerialPositionSource* source = FindSerialSource(list, CSerialPositionSource::EKind::eGNSSReceiver, "GNSS receiver");
  if (source) source->ConnectGNSSSink(onGNSSData);
  return source;
}

// The counterpart for total stations, with its own data type and sink. A non-null result keeps
// AddTotalStation from building the CAN pair.
CSerialPositionSource* ConnectSerialTotalStation(CDeviceHandlerList& list,
                                                 const std::function<void(const CQYJSensorData&)>& onData) {
  CSerialPositionSource* source = FindSerialSource(list, CSerialPositionSource::EKind::eTotalStation, "total station");
  if (source) source->ConnectTotalStationSink(onData);
  return source;
}

// The list may already hold handlers, and the receivers among them are reused. It must outlive the
// returned links, which point into it, and the stack must not be null.
CStandardDeviceSetLinks CreateStandardDeviceSet(const CStandardDeviceSetConfig& config,
                                                const CStandardDeviceSetCallbacks& callbacks, CDeviceHandlerList& list,
                                                const std::shared_ptr<CJ1939_ControlBoxHandlerStack>& stack) {
  return CDeviceSetBuilder(config, callbacks, list, stack).Build();
}
