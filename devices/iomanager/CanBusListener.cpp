/*
 * Forwards router frames and heartbeat ticks to the control box, whose state reports come back
 * through OnDeviceState and add or erase entries in the map of detected devices. After a change
 * there, the whole set is rebuilt from the map by the rules in FindCodes and written to the
 * settings. Connect reads the earlier set and starts the start-up timer; the heartbeat notices its
 * expiry and compares the two sets. Until then changes are stored but not announced, and with no
 * stack connected the timer stays disarmed.
 */
#include "devices/iomanager/CanBusListener.h"

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/j1939/ControlBoxStack.h"
#include "settings/registry/Registry.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/RootSections.h"

namespace {

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

constexpr int kSonicTracerType = 1;
constexpr int kLaserReceiverType = 9;
constexpr int kPresentState = kHandlerRunning;  // 3

TraceHandle Trace(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

void PublishUIEvent(unsigned event) {
  (new CMessage<CUIEvent>(MakePooled<CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(event), 0})))->Publish();
}

// Widened before the multiplication: in 32 bits the product would overflow after about 71 minutes
// of ticks.
int64_t NowUs() { return static_cast<int64_t>(GetCurrentTickCount()) * 1000; }

// One row's codes; kind = the unique-id kind (the rule's device code).
struct CCodes {
  int kind, device, model;
};

// The codes of a detected device by the present-device rules; false when none applies.
bool FindCodes(const CDetectedDevice& d, const CPresentDeviceFacts& f, CCodes* codes) {
  const int code = d.m_nInstanceCode;
  const bool mml3 = f.m_nMastMountingLocation == 3;
  const bool excavator = f.IsExcavator();
  switch (d.m_nType) {
    case 1: {
      static constexpr CCodes kTracers[3] = {{75, 31, 26}, {76, 27, 26}, {77, 28, 26}};
      // The identity indexes the table directly, so this check also keeps the access in bounds.
      if (d.m_nIdentity < 0 || d.m_nIdentity > 2) return false;
      *codes = kTracers[d.m_nIdentity];
      return true;
    }
    case 2: {
      // The remainder keeps the shift below 32. Instance code 33 gives 33 % 32 = 1, the same bit
      // as code 1, and so matches the default mask A.
      const uint32_t bit = 1u << (static_cast<unsigned>(code) % 32);
      // Mask A is tried before mask B, and main fall last: code 3 is a main-fall sensor only while
      // neither mask has bit 3 set. The two direct comparisons use the full code, so 32 does not
      // count as 0 here.
      if (excavator && code == 0)
        *codes = {32, 2, 15};
      else if (f.m_uInstanceMaskA & bit)
        *codes = {30, 12, 15};
      else if (f.m_uInstanceMaskB & bit)
        *codes = {31, 13, 15};
      else if (f.HasMainFall() && code == 3)
        *codes = {33, 1, 15};
      else
        return false;
      return true;
    }
    case 3:
      // The excavator rows must precede the general rows for codes 0 and 1, which would otherwise
      // catch them. Code 3 has one row for every machine.
      if (code == 0 && excavator)
        *codes = {1, 20, 2};
      else if (code == 1 && excavator)
        *codes = {2, 21, 2};
      else if (code == 0)
        *codes = {1, mml3 ? 17 : 16, 2};
      else if (code == 1)
        *codes = {f.m_nMastMountingLocation == 2 ? 1 : 2, 18, 2};
      else if (code == 3)
        *codes = {1, 19, 2};
      else
        return false;
      return true;
    case 4:
      if (code == 0 && excavator)
        *codes = {4, 25, 42};
      else if (code == 1 && excavator)
        *codes = {4, 26, 42};
      else if (code == 0)
        *codes = {4, mml3 ? 23 : 22, 42};
      else if (code == 1)
        *codes = {4, 24, 42};
      else
        return false;
      return true;
    case 5:
      if (code == 0)
        *codes = {51, mml3 ? 33 : 32, 8};
      else if (code == 1)
        *codes = {52, 34, 8};
      else
        return false;
      return true;
    case 6:
      if (code == 0)
        *codes = {78, 27, 27};
      else if (code == 1)
        *codes = {79, 28, 27};
      else
        return false;
      return true;
    case 7:
      if (code == 0)
        *codes = {49, mml3 ? 40 : 39, 10};
      else if (code == 1)
        *codes = {50, 41, 10};
      else
        return false;
      return true;
    case 8: *codes = {47, 14, 16}; return true;
    case 9: {
      // A left mast type of 3 settles the choice even when the mounting location is not 3: the
      // device stays 35, and the right mast is not looked at.
      int device = 35;
      if (f.m_nLeftMastType == 3)
        device = mml3 ? 36 : 35;
      else if (f.m_nRightMastType == 3)
        device = 37;
      *codes = {48, device, 9};
      return true;
    }
    case 10: *codes = {53, 53, 40}; return true;
    // The model code of an unrecognised J1939 device is not derived here: its kind stays "not known".
    case 11: *codes = {95, 68, 52}; return true;
    default: return false;
  }
}

}  // namespace

CPresentDeviceFacts ReadPresentDeviceFacts(int machineType) {
  CPresentDeviceFacts facts;
  facts.m_nMachineType = machineType;
  CRegistry* registry = GetRegistry();
  // Without a registry the defaults of the other facts stand, with the machine type already filled
  // in.
  if (!registry) return facts;
  CKelvorRegKey* dimensions = registry->GetDimensionsRegKey();
  facts.m_nMastMountingLocation = dimensions->GetByte(regid::Dimensions::MastMountingLocation);
  facts.m_nLeftMastType = dimensions->GetByte(regid::Dimensions::LeftMastType);
  facts.m_nRightMastType = dimensions->GetByte(regid::Dimensions::RightMastType);
  facts.m_bHasMainFallSensor =
      registry->GetMachineApplicationRegKey()->GetBool(regid::MachineApplication::HasMainFallSensor);
  return facts;
}

bool MakePresentDeviceEntry(const CDetectedDevice& device, const CPresentDeviceFacts& facts, CDeviceEntry* entry) {
  CCodes codes{};
  // The entry is written only after a rule has matched, so on false the caller's entry keeps its
  // old content.
  if (!FindCodes(device, facts, &codes)) return false;
  *entry = CDeviceEntry(codes.device, codes.model, device.m_nType * 256 + device.m_nInstanceCode, codes.kind);
  // The tracers and the receiver speak plain CAN: no address, no NAME.
  if (device.m_nType == kSonicTracerType || device.m_nType == kLaserReceiverType) return true;
  // Split through unsigned types, so the shift brings in zeros and no sign bits. A device without
  // a NAME holds -1, which gives -1 in both words.
  const uint64_t name = static_cast<uint64_t>(device.m_llName);
  entry->m_anIdentityWords[0] = static_cast<int32_t>(static_cast<uint32_t>(name));
  entry->m_anIdentityWords[1] = static_cast<int32_t>(static_cast<uint32_t>(name >> 32));
  entry->m_anIdentityWords[2] = device.m_nAddress;
  return true;
}

CCanBusListener::CCanBusListener(CFactsSource facts) : m_facts(std::move(facts)) {
  if (!m_facts) {
    m_facts = [] {
      CRegistry* registry = GetRegistry();
      return ReadPresentDeviceFacts(registry ? registry->GetMachineRegKey()->GetByte(regid::Machine::MachineType) : 23);
    };
  }
  // The period begins in Connect, not here; heartbeats that arrive before then must not trigger
  // the comparison.
  m_startupTimeout.Disarm();
  WriteTraceIfEnabled(Trace(eTraceInfo), "CanBusListener: Startup period initiated.");
  SubscribeToMessage<CIOManagerHeartbeat>(this);
  SubscribeToMessage<CRequest>(this);
  // The notification and the address source are installed before Start, so the box has both from
  // the outset.
  m_box.SetNotification(DH_NotifyDelegate::Bind<CCanBusListener, &CCanBusListener::OnDeviceState>(this));
  m_box.SetOwnAddress(DH_J1939ControlBox::OwnAddress(
      this, [](void* self) { return static_cast<const CCanBusListener*>(self)->GetOwnAddress(); }));
  m_box.Start(NowUs(), nullptr, nullptr);
}

CCanBusListener::~CCanBusListener() {
  // The control box reports every device idle as it stops: that is no absence, and the set
  // stored for the next run stays the last one seen.
  m_bShuttingDown = true;
  m_box.Stop(NowUs());
  UnsubscribeFromMessage<CRequest>(this);
  UnsubscribeFromMessage<CIOManagerHeartbeat>(this);
  // The router is shared with the stack and can outlive this object, so the raw pointer registered
  // with it has to be withdrawn.
  if (m_pRouter) m_pRouter->RemoveClient(this);
  m_box.SetRouter(nullptr);
  m_pRouter.reset();
  m_pStack.reset();
}

// Translates both "no stack" and the J1939 null address into -1, so the control box sees a single
// value for no address.
int CCanBusListener::GetOwnAddress() const {
  if (!m_pStack) return -1;
  const uint8_t address = m_pStack->GetOwnAddress();
  return address == J1939::kNullAddress ? -1 : address;
}

void CCanBusListener::Connect(std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack) {
  // Must come before the members are replaced, while m_pRouter still refers to the router this
  // object is registered with.
  if (m_pRouter) m_pRouter->RemoveClient(this);
  m_pStack = std::move(stack);
  m_pRouter = m_pStack ? m_pStack->GetRouter() : nullptr;
  m_box.SetRouter(m_pRouter.get());
  if (!m_pStack) {
    m_startupTimeout.Disarm();
    return;
  }
  if (m_pRouter) m_pRouter->AddClient(this);
  m_startupTimeout.Start(GetCurrentTickCount(), kStartupPeriodMs);
  // A stored value is outside input: one that does not decode reads as the empty set.
  CRegistry* registry = GetRegistry();
  // Has to be read before StorePresentDevices below, which overwrites the same setting. The
  // detected map is not cleared by Connect, so devices found on an earlier connection are part of
  // what is stored.
  m_previousSet = registry
                      ? registry->GetMachineApplicationRegKey()->GetDeviceSet(regid::MachineApplication::PresentDevices)
                      : CDeviceSet();
  StorePresentDevices();
}

void CCanBusListener::OnFrameReceived(const CCANFrame& frame) { m_box.Frame(frame); }

void CCanBusListener::ProcessMessage(std::shared_ptr<const CIOManagerHeartbeat> payload) {
  // Expiry leaves the timer disarmed, so the comparison runs once per period. It comes before the
  // tick, so a change reported by the tick itself is announced separately.
  if (m_startupTimeout.HasExpired(GetCurrentTickCount())) CompareWithPreviousRun();
  m_box.Tick(payload->m_dwTick);
}

void CCanBusListener::ProcessMessage(std::shared_ptr<const CRequest> payload) {
  const LONG kind = payload->GetType();
  if (kind < kTracerModeRequestFirst || kind > kTracerModeRequestLast) return;
  bool connected = false;
  for (int member = 0; member < 3; ++member)
    connected = connected || m_box.Tracer(member).GetHandlerState() == kPresentState;
  // The answer is final: the request's own time-out must not answer it again. Without a
  // connected tracer the mode cannot be given, and the request has failed.
  payload->GetTimeoutMessage()->Cancel();
  // The response goes out before the readdressing starts: done means that a tracer was connected,
  // not that it already has the mode.
  RespondToRequest(payload, connected ? eResponseDone : eResponseFailed);
  // Indexed by the distance from the first request: 55 - 54 = 1 gives mode 2. The range check at
  // the top keeps the index within 0 to 2.
  static constexpr int kModes[3] = {1, 2, 0};
  if (connected) m_box.Readdress(NowUs(), kModes[kind - kTracerModeRequestFirst]);
}

void CCanBusListener::OnDeviceState(const DH_StateNotification& notification) {
  if (m_bShuttingDown) return;
  const int type = notification.handlerKind;
  const bool present = notification.state == kPresentState;
  // Sent for each present report of a tracer, even during the start-up period and for one already
  // in the map.
  if (present && type == kSonicTracerType) PublishUIEvent(kSonicTracerPresentEvent);

  CDetectedDevice device;
  device.m_nType = type;
  device.m_nIdentity = notification.identity;
  const bool plainCan = type == kSonicTracerType || type == kLaserReceiverType;
  // The upper 16 bits of a J1939 identity are the instance code: 0x00010005 gives 1. The mask
  // removes the sign bits that shifting a negative identity would bring in.
  device.m_nInstanceCode = plainCan ? notification.identity : (notification.identity >> 16) & 0xFFFF;
  const CDeviceKey key{type, device.m_nInstanceCode, notification.identity};
  if (present) {
    if (!plainCan) {
      // A handler of another type leaves the address and NAME at -1.
      if (const auto* j1939 = dynamic_cast<const DH_J1939DeviceHandler*>(notification.handler)) {
        device.m_nAddress = j1939->GetDeviceAddress();
        device.m_llName = static_cast<int64_t>(j1939->GetDeviceName());
      }
    }
    m_detected.emplace(key, device);  // a device already in the map keeps its first report
  } else if (m_detected.erase(key) == 0) {
    // An absent report for a device that was not in the map changes nothing, so it neither stores
    // nor announces.
    return;
  }
  StorePresentDevices();
  if (!m_startupTimeout.IsArmed()) PublishUIEvent(kPresentDevicesChangedEvent);
}

CDeviceSet CCanBusListener::BuildPresentDevices() const {
  // The facts are fetched anew for each build, so a changed setting takes effect the next time the
  // set is built, without a new detection.
  const CPresentDeviceFacts facts = m_facts();
  CDeviceSet set;
  // One entry can serve the whole loop because a successful call assigns it afresh, so no identity
  // words carry over from the device before. Devices that match no rule are left out of the set
  // and so never make it differ.
  CDeviceEntry entry;
  for (const auto& [key, device] : m_detected)
    if (MakePresentDeviceEntry(device, facts, &entry)) set.insert(entry);
  return set;
}

void CCanBusListener::StorePresentDevices() const {
  CRegistry* registry = GetRegistry();
  if (!registry) return;
  registry->GetMachineApplicationRegKey()->SetDeviceSet(regid::MachineApplication::PresentDevices,
                                                        BuildPresentDevices(), eLogNever);
}

// Both sets are traced even when they are equal; only the event depends on a difference. The
// previous set is kept unchanged until the next Connect with a stack.
void CCanBusListener::CompareWithPreviousRun() {
  const CDeviceSet current = BuildPresentDevices();
  const bool differ = !(current == m_previousSet);
  WriteTraceIfEnabled(Trace(eTraceInfo), "Detect Sensors: Startup period over, Old %s, New %s",
                      m_previousSet.ToText().c_str(), current.ToText().c_str());
  if (differ) PublishUIEvent(kPresentDevicesChangedEvent);
}
