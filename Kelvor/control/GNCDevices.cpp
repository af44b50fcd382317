/*
 * Turns the configured device records into handlers in one pass, inside the constructor. Each
 * record goes through CreateDeviceHandler and Dispatch to a creation routine; what that makes
 * waits in m_pending until it is moved into the I/O manager's list, while m_roles keeps a plain
 * pointer to the same object. The target link, the switch choice and the mast expectations read
 * what the records produced, so they follow the loop. After construction the valve setters and the
 * switch refresh reach the handlers through their roles.
 */
#include "Kelvor/control/GNCDevices.h"

#include "Kelvor/machine/MachineDeviceList.h"
#include "Kelvor/machine/SwitchWiring.h"
#include "SharedLib/trace/Trace.h"
#include "devices/controlbox/FerncrestDeviceHandler.h"
#include "devices/framework/IOSwitchesDeviceHandler.h"
#include "devices/handlers/CANSwitchesDeviceHandler.h"
#include "devices/handlers/UW755CrelvaneCANSensorHandler.h"
#include "devices/iomanager/ControlsStateInterface.h"
#include "devices/totalstation/LurdoDeviceHandler.h"
#include "devices/totalstation/TamsoBabbleAgent.h"
#include "devices/totalstation/TamsoDeviceHandler.h"
#include "devices/valves/MachineInterfaceDeviceHandler.h"
#include "devices/valves/ValveModules.h"
#include "settings/schema/MachineCodes.h"

namespace {

TraceHandle Info() { return TraceHandle{GetDefaultTraceCategory(), eTraceInfo}; }

}  // namespace

CGNCDeviceSinks::CGNCDeviceSinks(CIOManagerGNC& owner)
    : BladeRotation(owner, "BladeRotation"),
      MachinePitch(owner, "MachinePitch"),
      BladeSlope(owner, "BladeSlope"),
      BladePitch(owner, "BladePitch"),
      BladeOnGround(owner, "BladeOnGround"),
      LeftLaser(owner, "LeftLaser"),
      RightLaser(owner, "RightLaser"),
      LeftSonic(owner, "LeftSonic"),
      RightSonic(owner, "RightSonic"),
      LeftEM(owner, "LeftEM"),
      RightEM(owner, "RightEM"),
      MachineGear(owner, "MachineGear"),
      MachineType(owner, "MachineType"),
      VZQDynamicOffset(owner, "VZQDynamicOffset"),
      ParameterEditBroadcast(owner, "ParameterEditBroadcast"),
      MasterGPSPositionData(owner, "MasterGPSPositionData"),
      SlaveGPSPositionData(owner, "SlaveGPSPositionData"),
      TotalStation(owner, "ZWJ/QYJ"),
      Harnik(owner, "Harnik"),
      OB587(owner, "OB587"),
      OZ538(owner, "OZ538") {}

// The list is kept by hand: a sink added to the struct must be added here too, or it stays wired
// after this call.
void CGNCDeviceSinks::UnwireAll() {
  BladeRotation.Unwire();
  MachinePitch.Unwire();
  BladeSlope.Unwire();
  BladePitch.Unwire();
  BladeOnGround.Unwire();
  LeftLaser.Unwire();
  RightLaser.Unwire();
  LeftSonic.Unwire();
  RightSonic.Unwire();
  LeftEM.Unwire();
  RightEM.Unwire();
  MachineGear.Unwire();
  MachineType.Unwire();
  VZQDynamicOffset.Unwire();
  ParameterEditBroadcast.Unwire();
  MasterGPSPositionData.Unwire();
  SlaveGPSPositionData.Unwire();
  TotalStation.Unwire();
  Harnik.Unwire();
  OB587.Unwire();
  OZ538.Unwire();
}

CGNCDevices::CGNCDevices(CJ1939_ControlBoxHandlerStack& stack, CIOManagerGNC& manager, CGNCDeviceHandlerList& handlers,
                         const CDeviceSet& records, CGNCDeviceFacts facts)
    : m_sinks(manager),
      m_handlers(handlers),
      m_stack(stack),
      m_pSharedStack(manager.GetControlBoxStack()),
      m_facts(std::move(facts)) {
  CControlsStateInterface* controls = manager.GetControls();
  // Handlers still listed from an earlier build are destroyed here, before the first new one is
  // made.
  m_handlers.clear();
  // Record order matters: it sets the order of the handler list, and where two records name one
  // role the earlier one gets it.
  for (const CDeviceEntry& record : records)
    if (CDeviceHandlerBase* handler = CreateDeviceHandler(record, controls)) Append(handler);
  // A routine that made a handler and returned null has appended it itself; none is left behind.
  for (auto& handler : m_pending) m_handlers.push_back(std::move(handler));
  // The moves leave null entries behind; clearing them means m_pending holds only what
  // CreateSwitchHandler makes next.
  m_pending.clear();
  // The active target's identity setting is what the total station tracks, whichever came first.
  if (m_roles.pTotalStation && m_roles.pActiveTarget)
    m_roles.pTotalStation->SetTargetIdKey(&m_roles.pActiveTarget->GetTargetIdKey());
  // Both starters test the same radio setting, 1 for the serial input and 3 for NTRIP, so at most
  // one of them starts a worker.
  StartKQRSerialInput();
  StartNTRIPClient();
  // The flag starts false, so it can only be judged once every record has been dispatched.
  if (!m_bSwitchesFromMachineController) CreateSwitchHandler();
  SetMastExpectations(records);
}

// Stops the correction workers before any member is destroyed. Handlers are not touched here,
// because the list owns them.
CGNCDevices::~CGNCDevices() {
  m_workers.StopNTRIPWorker();
  m_workers.StopKQRWorker();
}

// Finds the handler by address and transfers ownership to the list. A pointer that m_pending does
// not hold is ignored, so a handler has to pass through Fill first.
void CGNCDevices::Append(CDeviceHandlerBase* handler) {
  // Every handler a creation routine makes is held by m_pending until the list takes it.
  for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
    if (it->get() != handler) continue;
    m_handlers.push_back(std::move(*it));
    m_pending.erase(it);
    // The erase has invalidated the iterator, so the loop must not go on.
    return;
  }
}

bool CGNCDevices::RoleIsFree(bool filled, const char* name) const {
  if (!filled) return true;
  WriteTraceIfEnabled(Info(), "System warning -- device handlers not correctly setup. (%s) is already created", name);
  return false;
}

CDeviceHandlerConnectionInfo CGNCDevices::Record(int featureId, const BYTE (&v)[8], BYTE address,
                                                 const std::string& name, bool finalFlag) const {
  // Each half of the array is one version: a 16-bit number, low byte first, then two single bytes.
  // With v[0] = 0x34, v[1] = 0x12, v[2] = 5 and v[3] = 6, the first version is built from 0x1234,
  // 5 and 6.
  const CSoftwareVersionPair versions{CSoftwareVersion(static_cast<WORD>(v[0] | v[1] << 8), v[2], v[3]),
                                      CSoftwareVersion(static_cast<WORD>(v[4] | v[5] << 8), v[6], v[7])};
  return CDeviceHandlerConnectionInfo(featureId, versions, address, name, m_facts.m_config.Requirement(featureId),
                                      m_facts.m_config.m_bDemonstration, finalFlag ? 1 : 0);
}

CDeviceHandlerBase* CGNCDevices::CreateDeviceHandler(const CDeviceEntry& record, CControlsStateInterface* controls) {
  WriteTraceIfEnabled(Info(), "Device Manager is about to create a device handler. Capability %d, Model %d",
                      record.m_nDeviceCode, record.m_nModelCode);
  // A handler that cannot be allocated leaves its role empty; nothing of it is attached, linked
  // or listed, and the build goes on with the next record.
  try {
    // Only an allocation failure is absorbed here; any other exception passes through and ends the
    // construction.
    return Dispatch(record, controls);
  } catch (const std::bad_alloc&) {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                        "Device Manager could not create a device handler. Capability %d, Model %d",
                        record.m_nDeviceCode, record.m_nModelCode);
    return nullptr;
  }
}

// Null is a normal result, not an error: the model code may be unknown, the role already filled,
// or the routine may have appended its handlers itself. Grouped codes share a routine, which
// receives the whole record and can still tell them apart.
CDeviceHandlerBase* CGNCDevices::Dispatch(const CDeviceEntry& record, CControlsStateInterface* controls) {
  switch (record.m_nModelCode) {
    case 1:
    case 2:
    case 3: return CreateGNSSReceiver(record);
    case 4:
    case 5: return CreateTotalStation(record);
    case 7:
    case 8: return CreateVJLaser(record);
    case 9: return CreateQJ655(record);
    case 10: return CreateElectricMast(record);
    case 15: return CreateKV755(record);
    case 16: return CreateWQ755(record);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 50: return CreateValveModule(record, controls);
    case 26: return m_facts.m_bFirstTargetPlatform ? CreateZB655(record) : nullptr;
    case 27: return CreateZB755(record);
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
    case 40: return CreateRadio(record);
    case 42: return CreateActiveTarget(record);
    case 44: return CreateOB587(record);
    case 45: return CreateHarnik(record);
    case 48: return CreateControlBoxLink(record);
    case 51: return CreateOZ538(record);
    default: return nullptr;
  }
}

CDeviceHandlerBase* CGNCDevices::CreateControlBoxLink(const CDeviceEntry&) {
  // The claim comes before Fill, which overwrites the role without looking. A second record with
  // model code 48 stops here, and the first handler keeps its role.
  if (!ClaimRole(m_roles.pControlBoxLink, "control-box link")) return nullptr;
  return Fill(m_roles.pControlBoxLink, std::make_unique<CKelvorFerncrestDeviceHandler>(m_stack));
}

void CGNCDevices::CreateSwitchHandler() {
  const bool keyboard = m_facts.m_pSwitchInputs && m_facts.m_pSwitchInputs->Exist();
  CDeviceHandlerBase* handler = nullptr;
  // CAN switches win when configured, and are also the fallback when there are no keyboard inputs;
  // the keyboard handler needs both m_bCANSwitches false and inputs that exist.
  if (m_facts.m_config.m_bCANSwitches || !keyboard) {
    handler = Fill(m_roles.pCANSwitches, std::make_unique<CCANSwitchesDeviceHandler>(
                                             m_stack, m_facts.m_config.m_bForceInterlockToAutoAllowed));
  } else {
    // The gear output must exist before the handler, which is given a forwarder to it; the sink is
    // attached to the same output afterwards.
    m_pKeyboardGear = MakeSharedOutput<int>();
    handler = Fill(m_roles.pKeyboardSwitches,
                   std::make_unique<CIOSwitchesDeviceHandler>(ForwardTo(m_pKeyboardGear), 0, GetMachineSwitchWiring(),
                                                              m_facts.m_pSwitchInputs));
    if (handler) m_sinks.MachineGear.Attach(*m_pKeyboardGear, kNoStatusSlot);
  }
  // This runs after the record loop has emptied m_pending, so the handler has to be appended here
  // or it would never reach the list.
  if (handler) Append(handler);
}

// Does nothing unless the keyboard handler was the one chosen, as its role is otherwise null.
void CGNCDevices::RefreshSwitchInputs() {
  if (m_roles.pKeyboardSwitches) m_roles.pKeyboardSwitches->DetectInitialStates();
}

// Sets the expectation of an unneeded mast to 0, each side on its own. A type that is neither 2D
// nor 3D leaves both masts as they were created.
void CGNCDevices::SetMastExpectations(const CDeviceSet& records) {
  const int type = m_facts.m_config.m_nSystemType;
  if (Is2DSystemType(type)) {
    // The 2D case asks which laser handlers were really built, so a laser whose creation failed
    // counts as absent.
    if (m_roles.pRightMast && !m_roles.pRightLaser) m_roles.pRightMast->SetExpectation(0);
    if (m_roles.pLeftMast && !m_roles.pLeftLaser) m_roles.pLeftMast->SetExpectation(0);
  } else if (Is3DSystemType(type)) {
    // The 3D case asks the configured records instead. With 18 present but neither 16 nor 22, the
    // left mast drops to 0 and the right one keeps its expectation.
    if (m_roles.pLeftMast && !records.Contains(16) && !records.Contains(22)) m_roles.pLeftMast->SetExpectation(0);
    if (m_roles.pRightMast && !records.Contains(18) && !records.Contains(24)) m_roles.pRightMast->SetExpectation(0);
  }
}

// The list goes to one output only, the first filled role in this order: main valve output,
// Varnok, main programmable valve. With none of them filled it is dropped.
void CGNCDevices::SetValveChannels(const CValveChannelList& list) {
  CValveModuleDeviceHandler* target = m_roles.pMainValveOutput;
  if (!target) target = m_roles.pVarnok;
  if (!target) target = m_roles.pMainProgrammableValve;
  if (target) target->SetValveChannelSequence(list);
}

void CGNCDevices::SetAuxValveChannels(const CValveChannelList& list) {
  if (m_roles.pAuxValveOutput) {
    m_roles.pAuxValveOutput->SetValveChannelSequence(list);
  } else if (m_roles.pK7W3) {
    // The K7W3 serves the auxiliary valve as a further channel of its own list.
    if (list.empty() || !m_roles.pMainValveOutput) return;
    // Works on a copy of the main list and writes it back with only the first auxiliary entry
    // added: main [a, b] and auxiliary [c, d] give [a, b, c]. SetValveChannels has to run first,
    // since it hands the same output a list without that entry.
    std::vector<CValveChannelEntry> sequence = m_roles.pMainValveOutput->GetValveChannelSequence();
    sequence.push_back(list.front());
    m_roles.pMainValveOutput->SetValveChannelSequence(std::move(sequence));
  } else if (m_roles.pAuxProgrammableValve) {
    m_roles.pAuxProgrammableValve->SetValveChannelSequence(list);
  }
}

// A notification that arrives without an agent, or once the agent has a link, is dropped.
void CGNCDevices::OnTotalStationRadioData(int a, int b, void* link) {
  if (m_pBabbleAgent && !m_pBabbleAgent->HasLink()) m_pBabbleAgent->Connect(a, b, link);
}

void RegisterGNCDevices() {
  SetGNCDeviceManagerFactory([](CJ1939_ControlBoxHandlerStack& stack, CIOManagerGNC& manager,
                                CGNCDeviceHandlerList& handlers) -> std::unique_ptr<CGNCDeviceManager> {
    CDeviceSet records;
    BuildMachineDeviceList(records);
    // Records and facts are both read inside the factory call, so a settings change takes effect
    // at the next rebuild, not in an assembly already built.
    return std::make_unique<CGNCDevices>(stack, manager, handlers, records, ReadGNCDeviceFacts());
  });
}

void UnregisterGNCDevices() { SetGNCDeviceManagerFactory(nullptr); }
