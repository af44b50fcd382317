// The creation routines of the device assembly: sensors, valve modules and machine controllers,
// the total station with its agents and target, and the radios. Each selects its role from the
// record, builds the handler with an unset data output, fills the role (refusing a role that is
// already filled), attaches the role's sink and returns the handler for the list.

#include <cmath>

#include "Kelvor/control/GNCDevices.h"
#include "SharedLib/trace/Trace.h"
#include "devices/handlers/GPSRadioDeviceHandler.h"
#include "devices/handlers/HarnikDeviceHandler.h"
#include "devices/handlers/KV755DeviceHandler.h"
#include "devices/handlers/MasterDessekGPSCANSensorHandler.h"
#include "devices/handlers/OB587DeviceHandler.h"
#include "devices/handlers/OZ538DeviceHandler.h"
#include "devices/handlers/QJ655LindoveDeviceHandler.h"
#include "devices/handlers/SlaveDessekGPSCANSensorHandler.h"
#include "devices/handlers/UW755CrelvaneCANSensorHandler.h"
#include "devices/handlers/VJCrelvaneCANSensorHandler.h"
#include "devices/handlers/WQ755DeviceHandler.h"
#include "devices/handlers/ZB655CANDeviceHandler.h"
#include "devices/handlers/ZB755CrelvaneCANSensorHandler.h"
#include "devices/totalstation/LurdoDeviceHandler.h"
#include "devices/totalstation/QXJOnFernCrestAgent.h"
#include "devices/totalstation/TamsoBabbleAgent.h"
#include "devices/totalstation/TamsoDeviceHandler.h"
#include "devices/totalstation/TamsoRadioDeviceHandler.h"
#include "devices/valves/MachineInterfaceDeviceHandler.h"
#include "devices/valves/ValveModules.h"
#include "settings/schema/MachineCodes.h"

namespace {

// Used once, to turn the configured KV755 rate limit from degrees to radians.
constexpr double kPiRad = 3.14159265358979323846;
// The device code that turns a valve record into its auxiliary variant. Any other code reaching
// CreateValveModule is handled as the main valve module.
constexpr int kAuxiliaryCapability = 52;
constexpr const char* kTotalStationPrefix = "Machine.ZWJ.DeviceHandler.";

using CReadingOutput = OptionalFunction<const CSensorData&>;
using CTypicalOutput = OptionalFunction<const CTypicalSensorData&>;

// The left side answers to two device codes and the right side to a third, which callers compare
// themselves. A false result therefore means "right or unknown", and a caller must rule out the
// unknown code before it treats false as right.
bool IsLeft(int capability, int a, int b) { return capability == a || capability == b; }

}  // namespace

// --- Sensors ---

CDeviceHandlerBase* CGNCDevices::CreateGNSSReceiver(const CDeviceEntry& record) {
  const CStandardDeviceSetConfig& c = m_facts.m_config;
  // The handler needs a place to send readings before the sink is attached. Both ends share this
  // one output object: the handler gets a forwarder to it now, and Attach points it at the sink
  // later.
  auto output = MakeSharedOutput<const CSensorData&>();
  switch (record.m_nUniqueIdKind) {  // the fourth word: 1 master, 2 slave
    case 1:
      if (!ClaimRole(m_roles.pMasterGNSS, "MasterGPSPositionData")) return nullptr;
      // The shift makes a one-bit mask from the instance number, so instance 3 becomes 8. The sink
      // is attached only after Fill succeeds; a refused handler leaves it unattached, and a later
      // handler can take it without a conflict.
      if (!Fill(m_roles.pMasterGNSS,
                std::make_unique<CMasterDessekGPSCANSensorHandler>(m_stack, 1u << MasterReceiverInstance(c), 1000,
                                                                   ForwardTo(output), false, false)))
        return nullptr;
      m_sinks.MasterGPSPositionData.Attach(*output, 1);
      return m_roles.pMasterGNSS;
    case 2:
      // Master and slave have separate roles and sinks, so one record of each kind can coexist. A
      // second record of the same kind stops here, before a handler is built.
      if (!ClaimRole(m_roles.pSlaveGNSS, "SlaveGPSPositionData")) return nullptr;
      if (!Fill(m_roles.pSlaveGNSS,
                std::make_unique<CSlaveDessekGPSCANSensorHandler>(m_stack, 1u << 2, 1000, ForwardTo(output), false)))
        return nullptr;
      m_sinks.SlaveGPSPositionData.Attach(*output, 1);
      return m_roles.pSlaveGNSS;
    default: return nullptr;
  }
}

// Adds the receivers that are still lacking, without device records. A role filled earlier is left
// alone and not counted, so the result runs from 0 to 2, and a second call with the same arguments
// adds nothing once the roles are filled.
int CGNCDevices::AddTrainingGNSSReceivers(bool twoReceivers, unsigned masterInstanceBits, unsigned slaveInstanceBits,
                                          DWORD noDataTimeoutMs, CReceiverTap tap) {
  // The role's sink first, then the tap.
  const auto forward = [&tap](int instance, const std::shared_ptr<CReadingOutput>& output) {
    // Output, tap and instance are captured by value because the handler keeps this function after
    // the call returns, when the tap parameter no longer exists. Only the outer lambda may hold
    // the tap by reference, as it runs only inside this method.
    return [output, tap, instance](const CSensorData& record) {
      (*output)(record);
      // An empty tap is allowed. The tap runs second, so it sees a reading only after the sink has
      // handled it.
      if (tap) tap(instance, record);
    };
  };
  // Instance 1 in the tap stands for the master and 2 for the slave, matching the record kinds in
  // CreateGNSSReceiver.
  int added = 0;
  if (!m_roles.pMasterGNSS) {
    auto output = MakeSharedOutput<const CSensorData&>();
    Fill(m_roles.pMasterGNSS, std::make_unique<CMasterDessekGPSCANSensorHandler>(
                                  m_stack, masterInstanceBits, noDataTimeoutMs, forward(1, output), true, true));
    m_sinks.MasterGPSPositionData.Attach(*output, 1);
    ++added;
  }
  // The slave depends only on the flag and its own empty role. With a master already present and
  // twoReceivers true, just the slave is added and the result is 1.
  if (twoReceivers && !m_roles.pSlaveGNSS) {
    auto output = MakeSharedOutput<const CSensorData&>();
    Fill(m_roles.pSlaveGNSS, std::make_unique<CSlaveDessekGPSCANSensorHandler>(
                                 m_stack, slaveInstanceBits, noDataTimeoutMs, forward(2, output), true));
    m_sinks.SlaveGPSPositionData.Attach(*output, 1);
    ++added;
  }
  // No handler is returned to a caller for listing here, so the pending ones are moved into
  // m_handlers directly. Clearing afterwards drops the moved-from entries, which would otherwise
  // be appended again by a later pass.
  for (auto& handler : m_pending) m_handlers.push_back(std::move(handler));
  m_pending.clear();
  return added;
}

// Codes 32 and 33 build the left laser, 34 the right one. Each side has its own role, so both can
// exist together.
CDeviceHandlerBase* CGNCDevices::CreateVJLaser(const CDeviceEntry& record) {
  const CStandardDeviceSetConfig& c = m_facts.m_config;
  const int capability = record.m_nDeviceCode;
  if (!IsLeft(capability, 32, 33) && capability != 34) return nullptr;
  const bool left = capability != 34;
  // A reference to the role pointer, not a copy: ClaimRole and Fill must act on the member itself,
  // or the role would still look empty to the next record.
  CVJCrelvaneCANSensorHandler*& role = left ? m_roles.pLeftLaser : m_roles.pRightLaser;
  if (!ClaimRole(role, left ? "LeftLaser" : "RightLaser")) return nullptr;
  auto output = MakeSharedOutput<const CSensorData&>();
  // The side instance comes from the configuration and is used as a bit number below, so a left
  // side at instance 2 gives the mask 4.
  const unsigned instance = left ? LeftSideInstance(c) : RightSideInstance(c);
  if (!Fill(role, std::make_unique<CVJCrelvaneCANSensorHandler>(m_stack, 1u << instance, 1500, ForwardTo(output),
                                                                left ? "Machine.VJ7x5.Left." : "Machine.VJ7x5.Right.",
                                                                left ? 51 : 52, c.m_bDemonstration)))
    return nullptr;
  (left ? m_sinks.LeftLaser : m_sinks.RightLaser).Attach(*output, left ? 8 : 9);
  return role;
}

// Codes 35 and 36 mean left, 37 right. Unlike the VJ lasers there is one role for both sides, so a
// right record is refused once a left one has been built. The laser sinks are shared with
// CreateVJLaser: if both kinds attach on the same side, that sink enters its conflict state and
// passes on neither device's readings.
CDeviceHandlerBase* CGNCDevices::CreateQJ655(const CDeviceEntry& record) {
  const CStandardDeviceSetConfig& c = m_facts.m_config;
  const int capability = record.m_nDeviceCode;
  if (!IsLeft(capability, 35, 36) && capability != 37) return nullptr;
  const bool left = capability != 37;
  if (!ClaimRole(m_roles.pQJ655, "QJ655")) return nullptr;
  static constexpr BYTE kVersion[8] = {0xfe, 0xff, 0x01, 0x0b, 0xfe, 0xff, 0x04, 0x1f};
  auto output = MakeSharedOutput<const CSensorData&>();
  // The side picks the strike height here, the lift offset below and the sink at the end. All
  // three follow the same flag and must stay in step, or readings of one side would be corrected
  // with the geometry of the other.
  if (!Fill(m_roles.pQJ655,
            std::make_unique<CQJ655LindoveDeviceHandler>(
                m_stack.GetRouter(), ForwardTo(output), Record(48, kVersion, 5, GetDeviceText(20398), false),
                c.m_dLaserReceiverHeight, m_facts.IsSystemTypeQJ655(), c.m_dMinInterLaserPlanesDistance, left,
                left ? c.m_dLeftQJ655StrikeHeight : c.m_dRightQJ655StrikeHeight)))
    return nullptr;
  // Set through the role pointer, so this has to follow the check on Fill; after a refusal there
  // may be no handler to write to.
  m_roles.pQJ655->m_dLaserLiftVerticalOffset =
      left ? m_facts.m_dLeftLaserLiftVerticalOffset : m_facts.m_dRightLaserLiftVerticalOffset;
  // The new offset starts out marked as not yet applied.
  m_roles.pQJ655->m_bLaserLiftVerticalOffsetApplied = false;
  (left ? m_sinks.LeftLaser : m_sinks.RightLaser).Attach(*output, left ? 8 : 9);
  return m_roles.pQJ655;
}

// Codes 39 and 40 build the left mast, 41 the right. The two sides use different handler classes,
// which is why there are two branches instead of one role reference as for the lasers.
CDeviceHandlerBase* CGNCDevices::CreateElectricMast(const CDeviceEntry& record) {
  const CStandardDeviceSetConfig& c = m_facts.m_config;
  const int capability = record.m_nDeviceCode;
  // Created before the code is checked. For an unknown code it is simply released on return, as
  // nothing else holds it.
  auto output = MakeSharedOutput<const CSensorData&>();
  if (IsLeft(capability, 39, 40)) {
    if (!ClaimRole(m_roles.pLeftMast, "LeftEM")) return nullptr;
    if (!Fill(m_roles.pLeftMast, std::make_unique<CUW755LeftCrelvaneCANSensorHandler>(
                                     m_stack, 1u << LeftSideInstance(c), 1500, ForwardTo(output), c.m_bDemonstration)))
      return nullptr;
    m_sinks.LeftEM.Attach(*output, 12);
    return m_roles.pLeftMast;
  }
  if (capability == 41) {
    if (!ClaimRole(m_roles.pRightMast, "RightEM")) return nullptr;
    if (!Fill(m_roles.pRightMast,
              std::make_unique<CUW755RightCrelvaneCANSensorHandler>(m_stack, 1u << RightSideInstance(c), 1500,
                                                                    ForwardTo(output), c.m_bDemonstration)))
      return nullptr;
    m_sinks.RightEM.Attach(*output, 13);
    return m_roles.pRightMast;
  }
  return nullptr;
}

// One sensor type serves four roles. The switch only collects what differs between them (role,
// sink, instance, name, feature, status slot), and the shared tail claims, builds and attaches
// once. A new role needs a case that sets at least role, sink, name and featureId, because the
// tail dereferences the first two without a check.
CDeviceHandlerBase* CGNCDevices::CreateKV755(const CDeviceEntry& record) {
  const CStandardDeviceSetConfig& c = m_facts.m_config;
  static constexpr BYTE kVersion[8] = {0xfe, 0xff, 0x01, 0x5a, 0xfe, 0xff, 0x01, 0x04};
  const bool dozerLike = IsDozerFamilyType(c.m_nMachineType);
  // The configured limit is per second and the handler gets it per 100 ms step, in radians. At 10
  // degrees per second this is 10 * pi / 180 * 0.1, about 0.01745.
  const double maximumChange = c.m_dKV755MaxRateDegPerSec * kPiRad / 180 * 0.1;  // rad per 100 ms
  // A pointer to the role pointer, since the case chooses which member is filled; a reference
  // could not be set later.
  CKV755DeviceHandler** role = nullptr;
  CGNCDevicesDataSink<CTypicalSensorData>* sink = nullptr;
  unsigned instance = 0;
  bool orientation = false;
  bool last = false;
  int featureId = 0;
  // The default of 26 means no slot. A case that leaves it so gives a sink that never writes a
  // sensor status while unwired.
  int slot = kNoStatusSlot;
  std::string name;
  switch (record.m_nDeviceCode) {
    case 1:
      role = &m_roles.pMainfall;
      sink = &m_sinks.MachinePitch;
      instance = 8;
      orientation = c.m_bMainfallInverted;
      name = GetDeviceText(2795);
      featureId = 33;
      slot = 4;
      break;
    case 12:
      // The slope sensor can be present for machine control alone, without a configured
      // cross-slope sensor. It then gets the name text 2014 and no status slot, so its state is
      // not shown under slot 2.
      role = &m_roles.pBladeSlope;
      sink = &m_sinks.BladeSlope;
      instance = BladeSlopeInstance(c);
      orientation = true;
      name = m_facts.m_bMachineControlAvailable && !c.m_bHasBladeCrossSlopeSensor ? GetDeviceText(2014)
                                                                                  : GetMappedDeviceText(3050);
      featureId = 30;
      // True in two separate situations: a dozer-family machine that uses the cross-slope sensor,
      // or a towed scraper with a single GNSS mast. Every other role leaves it false.
      last = (dozerLike && c.m_bUsingBladeCrossSlopeSensor) ||
             (c.m_nMachineType == eTowedScraper && c.m_nMastSensorType == eSingleGNSS);
      slot = c.m_bHasBladeCrossSlopeSensor ? 2 : kNoStatusSlot;
      break;
    case 13:
      // Follows the blade slope pattern with the pitch sensor's flag: without a configured pitch
      // sensor there is no slot 3 status, and the name becomes text 2014 if machine control is
      // available.
      role = &m_roles.pBladePitch;
      sink = &m_sinks.BladePitch;
      instance = BladePitchInstance(c);
      name = m_facts.m_bMachineControlAvailable && !c.m_bHasBladePitchSensor ? GetDeviceText(2014)
                                                                             : GetMappedDeviceText(3048);
      featureId = 31;
      slot = c.m_bHasBladePitchSensor ? 3 : kNoStatusSlot;
      break;
    case 66:
      role = &m_roles.pBladeOnGround;
      sink = &m_sinks.BladeOnGround;
      // Dozer-family machines take the same instance value as the blade pitch sensor. Others use
      // the grader setting as a bit number, so a setting of 3 gives 8.
      instance = dozerLike ? BladePitchInstance(c) : 1u << c.m_nGraderBOGFunctionInstance;
      name = GetMappedDeviceText(4260);
      featureId = 34;
      slot = 7;
      break;
    default: return nullptr;
  }
  // The sink's name doubles as the role name, so claims and sink warnings for one role carry the
  // same text.
  if (!ClaimRole(*role, sink->GetName().c_str())) return nullptr;
  auto output = MakeSharedOutput<const CTypicalSensorData&>();
  if (!Fill(*role, std::make_unique<CKV755DeviceHandler>(m_stack, instance, Record(featureId, kVersion, 30, name, true),
                                                         ForwardTo(output), orientation, 0.9, 100, 0.0, 0.0,
                                                         maximumChange, last)))
    return nullptr;
  sink->Attach(*output, slot);
  return *role;
}

// The record is not read: there is one rotation role and nothing in the entry changes the build.
// The Helmark IGC controller in CreateValveModule attaches to the same BladeRotation sink with
// slot 5, so the two meet there if both are present.
CDeviceHandlerBase* CGNCDevices::CreateWQ755(const CDeviceEntry&) {
  static constexpr BYTE kVersion[8] = {0xfe, 0xff, 0x01, 0x58, 0xfe, 0xff, 0x01, 0x04};
  if (!ClaimRole(m_roles.pRotation, "BladeRotation")) return nullptr;
  auto output = MakeSharedOutput<const CTypicalSensorData&>();
  if (!Fill(m_roles.pRotation,
            std::make_unique<CWQ755DeviceHandler>(m_stack, -1, Record(47, kVersion, 33, GetDeviceText(20389), true),
                                                  ForwardTo(output), !m_facts.m_config.m_bRotationInverted)))
    return nullptr;
  m_sinks.BladeRotation.Attach(*output, 5);
  return m_roles.pRotation;
}

// Code 27 is the left sonic and 28 the right. CreateZB755 takes the same codes for the other
// tracer kind but fills its own roles, so both kinds can exist on one side and only the sink has
// to be shared out.
CDeviceHandlerBase* CGNCDevices::CreateZB655(const CDeviceEntry& record) {
  const int capability = record.m_nDeviceCode;
  if (capability != 27 && capability != 28) return nullptr;
  const bool left = capability == 27;
  CZB655CANDeviceHandler*& role = left ? m_roles.pLeftZB655 : m_roles.pRightZB655;
  if (!ClaimRole(role, left ? "LeftSonic" : "RightSonic")) return nullptr;
  static constexpr BYTE kVersion[8] = {0xfe, 0xff, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00};
  auto output = MakeSharedOutput<const CSensorData&>();
  if (!Fill(role, std::make_unique<CZB655CANDeviceHandler>(
                      m_stack.GetRouter(), 1500, ForwardTo(output),
                      Record(left ? 76 : 77, kVersion, 11, GetDeviceText(left ? 2936 : 2999), false))))
    return nullptr;
  // One sonic sink a side: the tracer of the other kind, when made first, keeps it.
  if (!(left ? static_cast<void*>(m_roles.pLeftZB755) : static_cast<void*>(m_roles.pRightZB755)))
    (left ? m_sinks.LeftSonic : m_sinks.RightSonic).Attach(*output, left ? 10 : 11);
  return role;
}

CDeviceHandlerBase* CGNCDevices::CreateZB755(const CDeviceEntry& record) {
  const int capability = record.m_nDeviceCode;
  auto output = MakeSharedOutput<const CSensorData&>();
  if (capability == 27) {
    if (!ClaimRole(m_roles.pLeftZB755, "LeftSonic")) return nullptr;
    if (!Fill(m_roles.pLeftZB755,
              std::make_unique<CZB755LeftCrelvaneCANSensorHandler>(m_stack, 1500, ForwardTo(output))))
      return nullptr;
    // The mirror of the test in CreateZB655. The two belong together: whichever kind is built
    // first keeps the sink, in either order of records.
    if (!m_roles.pLeftZB655) m_sinks.LeftSonic.Attach(*output, 10);
    return m_roles.pLeftZB755;
  }
  if (capability == 28) {
    if (!ClaimRole(m_roles.pRightZB755, "RightSonic")) return nullptr;
    if (!Fill(m_roles.pRightZB755,
              std::make_unique<CZB755RightCrelvaneCANSensorHandler>(m_stack, 1500, ForwardTo(output))))
      return nullptr;
    // Decided per side, so the left sink may belong to one tracer kind while the right belongs to
    // the other.
    if (!m_roles.pRightZB655) m_sinks.RightSonic.Attach(*output, 11);
    return m_roles.pRightZB755;
  }
  return nullptr;
}

CDeviceHandlerBase* CGNCDevices::CreateOB587(const CDeviceEntry&) {
  static constexpr BYTE kVersion[8] = {0xfe, 0xff, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
  if (!ClaimRole(m_roles.pOB587, "OB587")) return nullptr;
  auto output = MakeSharedOutput<const COB587SensorData&>();
  if (!Fill(m_roles.pOB587, std::make_unique<COB587DeviceHandler>(m_pSharedStack, ForwardTo(output),
                                                                  Record(55, kVersion, 241, "OB587", false),
                                                                  m_facts.m_config.m_nCoverageTargetKZQ)))
    return nullptr;
  // OB587, Harnik and OZ538 have separate sinks but share status slot 23. While one of them is
  // wired it claims the slot, and the unwired ones then leave that status alone.
  m_sinks.OB587.Attach(*output, 23);
  return m_roles.pOB587;
}

CDeviceHandlerBase* CGNCDevices::CreateHarnik(const CDeviceEntry&) {
  static constexpr BYTE kVersion[8] = {0xfe, 0xff, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00};
  if (!ClaimRole(m_roles.pHarnik, "Harnik")) return nullptr;
  auto output = MakeSharedOutput<const CHarnikSensorData&>();
  if (!Fill(m_roles.pHarnik, std::make_unique<CHarnikDeviceHandler>(m_pSharedStack, ForwardTo(output),
                                                                    Record(56, kVersion, 243, GetDeviceText(90), false),
                                                                    m_facts.m_config.m_nMeasurementRangeDefault,
                                                                    m_facts.m_config.m_dHarnikLowFrequencyCutoff)))
    return nullptr;
  m_sinks.Harnik.Attach(*output, 23);
  return m_roles.pHarnik;
}

// Built like OB587 and Harnik, with a role of its own, so its presence does not stop either of
// them from being created.
CDeviceHandlerBase* CGNCDevices::CreateOZ538(const CDeviceEntry&) {
  static constexpr BYTE kVersion[8] = {0xfe, 0xff, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
  if (!ClaimRole(m_roles.pOZ538, "OZ538")) return nullptr;
  auto output = MakeSharedOutput<const COZ538SensorData&>();
  if (!Fill(m_roles.pOZ538, std::make_unique<COZ538DeviceHandler>(m_pSharedStack, ForwardTo(output),
                                                                  Record(94, kVersion, 246, "OZ538", false),
                                                                  "Machine.OZ538.DeviceHandler.")))
    return nullptr;
  m_sinks.OZ538.Attach(*output, 23);
  return m_roles.pOZ538;
}

// --- Valve modules and machine controllers ---

namespace {

// (valve number, inverted) of the programmable valves: list 0 the main valves (left, right),
// list 2 the auxiliary valve. The mask has bit 2 left, bit 0 right, bit 1 auxiliary.
CValveModuleDeviceHandler::CChannelList ProgrammableValveList(const CStandardDeviceSetConfig& c, int list,
                                                              unsigned mask) {
  // With mask 5 (binary 101) both main valves come out inverted and the auxiliary one does not;
  // with mask 2 only the auxiliary valve is inverted. Any list number other than 2 gives the main
  // pair.
  if (list == 2) return {{c.m_nAuxProgrammableValve, (mask & 2) != 0}};
  return {{c.m_nLeftProgrammableValve, (mask & 4) != 0}, {c.m_nRightProgrammableValve, (mask & 1) != 0}};
}

}  // namespace

// The model code selects the device class. Models 17 to 19 come in a main and an auxiliary form
// and claim one common output per form, so a GX735 and a GX785 cannot both be the main valve
// output. Controllers 20, 22 and 23 claim the main output too and thus exclude those main modules.
CDeviceHandlerBase* CGNCDevices::CreateValveModule(const CDeviceEntry& record, CControlsStateInterface*) {
  const CStandardDeviceSetConfig& c = m_facts.m_config;
  const int type = c.m_nMachineType;
  const bool inversionPath = IsBladeControlMachineType(type);
  // Blade-control machines carry the configured inversion mask and an empty main list. Other
  // machines carry mask 0 and a main list of the left and right programmable valves, neither
  // inverted.
  const unsigned mask = inversionPath ? c.m_uValvesToInvert : 0;
  const CValveModuleDeviceHandler::CChannelList list =
      inversionPath ? CValveModuleDeviceHandler::CChannelList{} : ProgrammableValveList(c, 0, 0);
  const bool aux = record.m_nDeviceCode == kAuxiliaryCapability;
  // For the auxiliary valve modules this changes only the name text.
  const bool horizontal = type == eMillerPlaner;
  const bool force = c.m_bForceInterlockToAutoAllowed;
  const bool demo = c.m_bDemonstration;
  static constexpr BYTE kGX735[8] = {0xfe, 0xff, 0x01, 0x4a, 0x00, 0x00, 0x00, 0x00};
  static constexpr BYTE kGX739[8] = {0xfe, 0xff, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
  static constexpr BYTE kGX785[8] = {0xfe, 0xff, 0x01, 0x57, 0x00, 0x00, 0x00, 0x00};
  // A valve output that another record already took: the second device would share its lists.
  CValveModuleDeviceHandler*& output = aux ? m_roles.pAuxValveOutput : m_roles.pMainValveOutput;
  const char* outputName = aux ? "auxiliary valve output" : "main valve output";
  // The Varnok and programmable valves are always available (expectation 2); they take the
  // application's demonstration state like every other record, so a missing valve interface is
  // never taken as present.
  auto fixedRecord = [&](int featureId, const std::string& name) {
    // Version bytes fe ff ff fe fe ff ff ff.
    const CSoftwareVersionPair versions{CSoftwareVersion(0xFFFE, 0xff, 0xfe), CSoftwareVersion(0xFFFE, 0xff, 0xff)};
    // Feature 71 is the Varnok record and gets 203; both programmable valve records get 201.
    return CDeviceHandlerConnectionInfo(featureId, versions, featureId == 71 ? 203 : 201, name, 2, demo, 0);
  };
  // Made for every model but used only by the machine controllers. For the other models both
  // outputs are released unused on return.
  auto gear = MakeSharedOutput<int>();
  auto detected = MakeSharedOutput<int>();
  switch (record.m_nModelCode) {
    case 17: {
      CGX735DeviceHandler*& role = aux ? m_roles.pAuxGX735 : m_roles.pMainGX735;
      // Both claims must succeed before anything is built: the first guards the device's own role,
      // the second the output shared with the other valve models.
      if (!ClaimRole(role, aux ? "auxiliary GX735" : "main GX735") || !ClaimRole(output, outputName)) return nullptr;
      const std::string name = aux ? GetDeviceText(horizontal ? 2056 : 2010) : GetMappedDeviceText(2011);
      // Fill's result is also stored in the shared output, which is what makes ClaimRole refuse a
      // later record of another model for the same output.
      output = Fill(role, std::make_unique<CGX735DeviceHandler>(m_stack, aux ? 2 : 1,
                                                                Record(aux ? 16 : 15, kGX735, 24, name, true),
                                                                aux ? ProgrammableValveList(c, 2, mask) : list));
      return role;
    }
    case 18: {
      CGX739DeviceHandler*& role = aux ? m_roles.pAuxGX739 : m_roles.pMainGX739;
      if (!ClaimRole(role, aux ? "auxiliary GX739" : "main GX739") || !ClaimRole(output, outputName)) return nullptr;
      const std::string name = aux ? GetDeviceText(horizontal ? 2057 : 4103) : GetMappedDeviceText(4101);
      const CValveInterfacePair first = MakeValveInterfacePair(aux ? c.m_nAuxValveInterface : c.m_nValveInterface);
      // The main module passes its configured interface pair twice. The auxiliary module takes
      // only the first pair from the configuration and a fixed second one.
      const CValveInterfacePair second = aux ? CValveInterfacePair{5, 0x40804080} : first;
      // Masking with 2 gives the same list as the whole mask would, since list 2 tests only that
      // bit.
      output = Fill(role, std::make_unique<CGX739DeviceHandler>(
                              m_stack, aux ? 2 : 1, Record(aux ? 18 : 17, kGX739, 53, name, true), first, second,
                              aux ? ProgrammableValveList(c, 2, mask & 2) : list));
      return role;
    }
    case 19: {
      CGX785DeviceHandler*& role = aux ? m_roles.pAuxGX785 : m_roles.pMainGX785;
      if (!ClaimRole(role, aux ? "auxiliary GX785" : "main GX785") || !ClaimRole(output, outputName)) return nullptr;
      const std::string name = aux ? GetDeviceText(horizontal ? 1869 : 1861) : GetMappedDeviceText(2013);
      const CDeviceHandlerConnectionInfo info = Record(aux ? 22 : 21, kGX785, 29, name, true);
      // Main and auxiliary use different constructors: the main one takes a valve type twice, the
      // auxiliary one a single type of its own.
      output = Fill(
          role, aux ? std::make_unique<CGX785DeviceHandler>(m_stack, 2, info, ProgrammableValveList(c, 2, mask),
                                                            c.m_nAuxValveType)
                    : std::make_unique<CGX785DeviceHandler>(m_stack, 1, info, list, c.m_nValveType, c.m_nValveType));
      return role;
    }
    case 20: {
      // The auxiliary flag plays no part for this controller: it always claims the main valve
      // output.
      if (!ClaimRole(m_roles.pK7W3, "K7W3 controller") || !ClaimRole(m_roles.pMainValveOutput, "main valve output"))
        return nullptr;
      // True only when both hold: a dozer-family machine and mast mounting location 4.
      const bool cabMast = IsDozerFamilyType(type) && c.m_nMastMountingLocation == 4;
      m_roles.pMainValveOutput =
          Fill(m_roles.pK7W3, std::make_unique<CK7W3CrelvaneCANDeviceHandler>(
                                  m_stack, force, list, ForwardTo(gear), ForwardTo(detected), c.Requirement(23), demo,
                                  GetDeviceText(2790), cabMast, m_facts.IsSystemType3D(), true));
      // The sinks must not be marked attached for a controller that was not built, so the role is
      // tested before the first Attach.
      if (!m_roles.pK7W3) return nullptr;
      // The gear sink accepts several sources: a second attachment is logged, but both keep
      // delivering. The handler's int is converted to the sink's own type on delivery. No status
      // slot is given, as a gear has no sensor state to show.
      m_sinks.MachineGear.Attach(*gear, kNoStatusSlot);
      m_sinks.MachineType.Attach(*detected, kNoStatusSlot);
      // The controller's dynamic offsets and parameter-edit broadcasts: attached for the
      // managers, which ask IsAttached; the handler does not decode them in this build.
      OptionalFunction<const CVZQDynamicOffsets&> offsets;
      OptionalFunction<const CParInfoEditData&> broadcasts;
      m_sinks.VZQDynamicOffset.Attach(offsets, kNoStatusSlot);
      m_sinks.ParameterEditBroadcast.Attach(broadcasts, kNoStatusSlot);
      // Set for controllers 20, 22 and 23 only; models 21 and 50 leave the flag as it was.
      m_bSwitchesFromMachineController = true;
      return m_roles.pK7W3;
    }
    case 21: {
      // Unlike model 20, this one does not claim the main valve output, so it can stand beside a
      // valve module. It feeds the same gear and machine type sinks.
      if (!ClaimRole(m_roles.pSTTTK7W3, "STTT K7W3 controller")) return nullptr;
      if (!Fill(m_roles.pSTTTK7W3,
                std::make_unique<CSTTTK7W3DeviceHandler>(m_stack, force, ForwardTo(gear), ForwardTo(detected),
                                                         c.Requirement(23), demo, GetDeviceText(2790))))
        return nullptr;
      m_sinks.MachineGear.Attach(*gear, kNoStatusSlot);
      m_sinks.MachineType.Attach(*detected, kNoStatusSlot);
      return m_roles.pSTTTK7W3;
    }
    case 22: {
      if (!ClaimRole(m_roles.pHMHCU, "Helmark HCU") || !ClaimRole(m_roles.pMainValveOutput, "main valve output"))
        return nullptr;
      // This controller supplies a gear but no detected machine type, so the MachineType sink is
      // left untouched.
      m_roles.pMainValveOutput = Fill(m_roles.pHMHCU, std::make_unique<CHMHCUDeviceHandler>(
                                                          m_stack, force, list, ForwardTo(gear), c.Requirement(24),
                                                          demo, GetDeviceText(3101), c.m_hmThresholds));
      if (!m_roles.pHMHCU) return nullptr;
      m_sinks.MachineGear.Attach(*gear, kNoStatusSlot);
      m_bSwitchesFromMachineController = true;
      return m_roles.pHMHCU;
    }
    case 23: {
      if (!ClaimRole(m_roles.pHMIGC, "Helmark IGC") || !ClaimRole(m_roles.pMainValveOutput, "main valve output"))
        return nullptr;
      // Besides the gear, this controller supplies a blade rotation, which needs an output of its
      // own because its readings have another type.
      auto rotation = MakeSharedOutput<const CTypicalSensorData&>();
      m_roles.pMainValveOutput =
          Fill(m_roles.pHMIGC,
               std::make_unique<CHMIGCDeviceHandler>(m_stack, force, list, ForwardTo(gear), ForwardTo(rotation),
                                                     c.Requirement(25), demo, GetDeviceText(4452), c.m_hmmgThresholds));
      if (!m_roles.pHMIGC) return nullptr;
      m_sinks.MachineGear.Attach(*gear, kNoStatusSlot);
      m_sinks.BladeRotation.Attach(*rotation, 5);
      m_bSwitchesFromMachineController = true;
      return m_roles.pHMIGC;
    }
    case 24: {
      if (!ClaimRole(m_roles.pVarnok, "Varnok valves")) return nullptr;
      // No sink is attached, and Fill's result goes straight back: null if the handler was
      // refused. The priority passed is two below the configured one, so 15 would give 13.
      return Fill(m_roles.pVarnok, std::make_unique<CVarnokDozerValveDeviceHandler>(
                                       fixedRecord(71, GetDeviceText(4456)), m_stack, list,
                                       c.m_nTimeCriticalPriority - 2, 250, c.m_varnokThresholds));
    }
    case 25: {
      // Main and auxiliary have separate roles, and neither claims the shared valve output that
      // models 17 to 19 use.
      CProgrammableValveDeviceHandler*& role = aux ? m_roles.pAuxProgrammableValve : m_roles.pMainProgrammableValve;
      if (!ClaimRole(role, aux ? "auxiliary programmable valve" : "main programmable valve")) return nullptr;
      const int text = aux ? (horizontal ? 4085 : 4080) : (IsGraderFamilyType(type) ? 4077 : 4078);
      return Fill(role, std::make_unique<CProgrammableValveDeviceHandler>(
                            fixedRecord(aux ? 67 : 66, GetDeviceText(text)), m_stack, list));
    }
    case 50: {
      if (!ClaimRole(m_roles.pK7W3Indicate, "K7W3 indicate-only wrapper")) return nullptr;
      // Null stands where model 21 passes its gear and machine type forwarders, so this wrapper
      // attaches to no sink.
      return Fill(m_roles.pK7W3Indicate,
                  std::make_unique<CK7W3IndicateWrapper>(m_stack, force, nullptr, nullptr, demo, GetDeviceText(2790)));
    }
    default: return nullptr;
  }
}

// --- Total station, target and radios ---

CDeviceHandlerBase* CGNCDevices::CreateTotalStation(const CDeviceEntry&) {
  static constexpr BYTE kVersion[8] = {0x06, 0x00, 0x01, 0x5c, 0x00, 0x00, 0x00, 0x00};
  static constexpr BYTE kAgentVersion[8] = {0xfe, 0xff, 0xff, 0xff, 0xfe, 0xff, 0xff, 0xff};
  if (!ClaimRole(m_roles.pTotalStation, "ZWJ/QYJ")) return nullptr;
  if (!Fill(m_roles.pTotalStation,
            std::make_unique<CTamsoDeviceHandler>(Record(8, kVersion, 255, GetDeviceText(20316), false))))
    return nullptr;
  // The readings the station's modes decode go to the "ZWJ/QYJ" sink, which the managers wire.
  OptionalFunction<const CQYJSensorData&> positions;
  // Attach precedes the callback because the lambda takes its own copy of the output, and that
  // copy must already carry the forwarding to the sink.
  m_sinks.TotalStation.Attach(positions, 1);
  m_roles.pTotalStation->SetDataCallback([positions](const CQYJSensorData& reading) { positions(reading); });
  Append(m_roles.pTotalStation);
  // Held by m_pBabbleAgent rather than in the handler list; everyone else sees only a raw pointer
  // to it. It works on the station, which therefore has to be filled first.
  m_pBabbleAgent = std::make_unique<CTamsoBabbleAgent>(m_roles.pTotalStation);
  // An existing agent is kept. If the agent cannot be filled, the station still stands and goes on
  // without one.
  if (!m_roles.pInstrumentAgent &&
      Fill(m_roles.pInstrumentAgent,
           std::make_unique<CQXJOnFernCrestAgent>(m_stack, m_roles.pTotalStation,
                                                  Record(7, kAgentVersion, 255, "QXJOnFernCrestAgent", true))))
    Append(m_roles.pInstrumentAgent);
  // Comes after both agents have been settled, since the station receives the pointers as they are
  // at this moment.
  m_roles.pTotalStation->SetAgents(m_roles.pInstrumentAgent, m_pBabbleAgent.get());
  // Station and radio may arrive in either order. Whichever is created second finds the other role
  // filled and makes the link, so it is made once.
  if (m_roles.pTotalStationRadio) LinkTotalStationRadio();
  return nullptr;
}

CDeviceHandlerBase* CGNCDevices::CreateActiveTarget(const CDeviceEntry& record) {
  static constexpr BYTE kVersion[8] = {0xfe, 0xff, 0x01, 0x0a, 0xfe, 0xff, 0x01, 0x01};
  const CStandardDeviceSetConfig& c = m_facts.m_config;
  if (!ClaimRole(m_roles.pActiveTarget, "active target")) return nullptr;
  // Code 22 means the left side, and any other code falls to the right. There is a single target
  // role, so a second target is refused whichever side it names.
  const unsigned instance = record.m_nDeviceCode == 22 ? LeftSideInstance(c) : RightSideInstance(c);
  return Fill(m_roles.pActiveTarget,
              std::make_unique<CLurdoDeviceHandler>(
                  m_stack, 1u << instance, Record(4, kVersion, 242, GetDeviceText(20313), true), kTotalStationPrefix));
}

CDeviceHandlerBase* CGNCDevices::CreateRadio(const CDeviceEntry& record) {
  const CStandardDeviceSetConfig& c = m_facts.m_config;
  // The radio name for a radio whose model is not known yet.
  const std::string name = "Radio";
  if (record.m_nDeviceCode == 64) {
    static constexpr BYTE kVersion[8] = {0xfe, 0xff, 0x03, 0x0c, 0x00, 0x00, 0x00, 0x00};
    if (!ClaimRole(m_roles.pGNSSRadio, "GNSS data radio")) return nullptr;
    // The braces give every entry a default value; only entries 0, 1, 2 and 6 are set here.
    CGPSRadioDeviceHandler::RadioSettings settings{};
    settings[0] = c.m_b900MHzNetwork;
    settings[1] = c.m_b2400MHzNetwork;
    settings[2] = c.m_b450MHzChannel;
    settings[6] = 255;
    return Fill(m_roles.pGNSSRadio,
                std::make_unique<CGPSRadioDeviceHandler>(Record(53, kVersion, 255, name, true), m_stack, settings,
                                                         c.m_bOfficeLinkOverRadio));
  }
  // Code 65 is the total station's radio, with its own role beside the GNSS data radio of code 64,
  // so both may exist. Other codes yield null.
  if (record.m_nDeviceCode == 65) {
    if (!ClaimRole(m_roles.pTotalStationRadio, "total-station radio")) return nullptr;
    const CRadioDeviceHandler::RadioSettings settings =
        CTamsoRadioDeviceHandler::MakeQWKSettings(c.m_b2400MHzQWKChannel, c.m_b2400MHzQWKNetwork);
    if (!Fill(m_roles.pTotalStationRadio,
              std::make_unique<CTamsoRadioDeviceHandler>(
                  m_stack, CTamsoRadioDeviceHandler::MakeConnectionInfo(c.Requirement(53), name),
                  CTamsoRadioDeviceHandler::MakeNameTemplate(), 1u, settings, c.m_bOfficeLinkOverRadio)))
      return nullptr;
    // The hook captures this assembly by raw pointer, so the assembly must outlive any call the
    // radio makes through it. It is installed before the link below, so data arriving once the two
    // are joined already has a receiver.
    m_roles.pTotalStationRadio->SetBabbleLinkHook(
        [this](int a, int b, void* link) { OnTotalStationRadioData(a, b, link); });
    if (m_roles.pTotalStation) LinkTotalStationRadio();
    return m_roles.pTotalStationRadio;
  }
  return nullptr;
}

// Dereferences both roles unchecked. Each caller has just filled one and tested the other, and a
// new caller must do the same.
void CGNCDevices::LinkTotalStationRadio() { ConnectTamsoRadio(*m_roles.pTotalStationRadio, *m_roles.pTotalStation); }
