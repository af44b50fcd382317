/*
 * Sorts the devices on a CAN bus into classes by their 64-bit names and connects each to a
 * listener. Frames and ticks enter through Frame and Tick, which turn milliseconds into
 * microseconds and dispatch to the subscribers of m_port; outgoing frames return through the
 * port's Control to the router. When m_box reports a device, DeviceReady classifies it and either
 * attaches a listener or drops the device. Start hands m_port to the child objects, and Stop takes
 * them down before the port.
 */
#include "devices/detection/DeviceDetection.h"

#include "SharedLib/trace/Trace.h"
#include "devices/can/CANFrameRouter.h"

namespace {

TraceCategory* Category() {
  static TraceCategory* category = RegisterTraceCategory("DH.ControlBox", 1);
  return category;
}

struct ClassRow {
  int cls, manufacturer, industryGroup, vehicleSystem, vehicleSystemInstance, function, ecu;  // -1: any
};

// The first matching row wins. Manufacturer 139 or 69 with industry group 3 and function 129, for
// example, gives class 5.
constexpr ClassRow kClassTable[] = {
    {2, 139, 3, 0, 0, 136, -1}, {3, 139, 3, 0, 0, 160, -1}, {4, 139, 3, 0, 0, 144, -1},
    {5, 139, 3, 0, 0, 129, -1}, {5, 69, 3, 0, 0, 129, -1},  {6, 139, 3, 0, 0, 143, -1},
    {6, 69, 3, 0, 0, 143, -1},  {7, 139, 3, 0, 0, 131, -1}, {7, 69, 3, 0, 0, 131, -1},
    {8, 139, 3, 0, 0, 142, -1}, {10, 69, 0, 0, 0, 56, -1},
};

bool Matches(int column, int value) { return column == -1 || column == value; }

}  // namespace

// Cuts the name's bit fields out of its two 32-bit halves. 0x3000810011600000 gives manufacturer
// 139, function 129, industry group 3 and zeros elsewhere, hence class 5. The low 21 bits, bit 16
// of the high half and its top bit go into no field.
DH_NameFields DecodeName(uint64_t name) {
  const uint32_t lo = static_cast<uint32_t>(name);
  const uint32_t hi = static_cast<uint32_t>(name >> 32);
  DH_NameFields f{};
  f.manufacturer = (lo >> 21) & 0x7FF;
  f.ecuInstance = hi & 0x7;
  f.functionInstance = (hi >> 3) & 0x1F;
  f.function = (hi >> 8) & 0xFF;
  f.vehicleSystem = (hi >> 17) & 0x7F;
  f.vehicleSystemInstance = (hi >> 24) & 0xF;
  f.industryGroup = (hi >> 28) & 0x7;
  return f;
}

int ClassifyDevice(uint64_t name, int ecu, bool* needsEcu) {
  const DH_NameFields f = DecodeName(name);
  if (needsEcu) *needsEcu = false;
  for (const ClassRow& row : kClassTable) {
    if (!Matches(row.manufacturer, f.manufacturer) || !Matches(row.industryGroup, f.industryGroup) ||
        !Matches(row.vehicleSystem, f.vehicleSystem) || !Matches(row.vehicleSystemInstance, f.vehicleSystemInstance) ||
        !Matches(row.function, f.function))
      continue;
    if (row.ecu != -1 && ecu < 0) {
      if (needsEcu) *needsEcu = true;
      return 0;
    }
    if (Matches(row.ecu, ecu)) return row.cls;
  }
  // A device that matches no row still gets a generic listener (class 11), unless its manufacturer
  // is 8 and its other fields are unknown.
  if (f.manufacturer != 8) return 11;
  const bool known = (f.industryGroup == 2 && f.function == 129 && f.functionInstance == 0 && f.vehicleSystem == 1) ||
                     (f.industryGroup == 3 && f.function == 3 && f.functionInstance == 0 && f.vehicleSystem == 0);
  if (known) return 11;
  // Only manufacturer 8 gets this far, hence the literal in the arguments.
  WriteCategoryTrace(Category(), eTraceInfo, "Found unknown device: [MC=0x%x, IG=0x%x, VS=0x%x, F=0x%x, FI=0x%x]", 8,
                     f.industryGroup, f.vehicleSystem, f.function, f.functionInstance);
  return 0;
}

// ---- port proxy ----

void DH_ProxiedCanPort::Subscribe(int kind, ST_Subscription* node) {
  if (kind == kListTicks) m_ticks.Subscribe(kind, node);
  else if (kind == kListCANFrames)
    m_frames.Subscribe(kind, node);
}

int DH_ProxiedCanPort::Control(ST_Record& record) {
  if (record.kind == kControlSendCANFrame) {
    const auto& r = static_cast<const BB_CanFrameRecord&>(record);
    if (!m_pRouter || r.length > 8) return -1;
    CCANFrame frame;
    frame.id = r.id;
    frame.extended = r.extended;
    frame.length = static_cast<uint8_t>(r.length);
    // Record times are in microseconds and frame times in milliseconds: 1500000 becomes 1500.
    frame.time = static_cast<uint32_t>(r.time / 1000);
    for (uint32_t i = 0; i < r.length; ++i) frame.data[i] = r.data[i];
    unsigned sent = 0;
    m_pRouter->Send(&frame, 1, &sent);
    return sent == 1 ? 0 : -1;
  }
  if (record.kind == kControlLindoveVersionPoll) {
    m_lindoveRefs.Update(record.time, static_cast<const BB_GlobalRefRecord&>(record).acquire != 0, this);
    return 0;
  }
  return -1;
}

void DH_ProxiedCanPort::Stop(int64_t now) {
  if (m_lindovePoll.IsActive()) m_lindovePoll.Stop(now);
}

// ---- detection composite ----

DH_ControlBox::DH_ControlBox() : m_tracers{DH_ZB655Listener(1), DH_ZB655Listener(2), DH_ZB655Listener(0)} {
  const int identities[3] = {1, 2, 0};
  for (int i = 0; i < 3; ++i) {
    m_tracers[i].SetKind(1);
    m_tracers[i].SetIdentity(identities[i]);
  }
  m_receiver.SetKind(9);
  m_receiver.SetIdentity(0);
  m_box.SetDeviceReady(DH_J1939ControlBox::DeviceReady::Bind<DH_ControlBox, &DH_ControlBox::DeviceReady>(this));
}

DH_ControlBox::~DH_ControlBox() {
  if (IsActive()) Stop(0);
}

void DH_ControlBox::Tick(uint32_t nowMs) { m_port.m_ticks.Dispatch(static_cast<int64_t>(nowMs) * 1000); }

void DH_ControlBox::Frame(const CCANFrame& frame) {
  BB_CanFrameRecord r{};
  r.kind = kControlSendCANFrame, r.time = static_cast<int64_t>(frame.time) * 1000;
  r.extended = frame.extended, r.id = frame.id, r.data = frame.data;
  // An incoming length above 8 is cut to 8, whereas Control refuses to send such a record.
  r.length = frame.length > 8 ? 8 : frame.length;
  m_port.m_frames.Dispatch(r);
}

unsigned DH_ControlBox::Start(int64_t now, ST_State* parent, ST_Source* source) {
  Store(parent, source);
  m_box.Start(now, nullptr, &m_port);
  for (auto& t : m_tracers) {
    t.SetOwnerNotifier(m_notify);
    t.Start(now, nullptr, &m_port);
  }
  m_receiver.SetOwnerNotifier(m_notify);
  m_receiver.Start(now, nullptr, &m_port);
  return 0;
}

// Takes the children down in the reverse of the start order. m_attached holds plain pointers, some
// into m_generic, so the listeners are detached and the list emptied before the map frees them.
void DH_ControlBox::Stop(int64_t now) {
  m_receiver.Stop(now);
  for (int i = 2; i >= 0; --i) m_tracers[i].Stop(now);
  for (DH_J1939DeviceHandler* h : m_attached) h->DetachAll(now);
  m_attached.clear();
  m_generic.clear();
  m_box.Stop(now);
  m_port.Stop(now);
  ST_State::Stop(now);
}

// Only the first running tracer gets the new instance; with none running the call does nothing.
void DH_ControlBox::Readdress(int64_t now, int instance) {
  for (auto& t : m_tracers) {
    if (t.GetHandlerState() == kHandlerRunning) {
      t.Readdress(now, instance);
      return;
    }
  }
}

DH_GenericListener* DH_ControlBox::Generic(uint64_t name) {
  auto it = m_generic.find(name);
  return it == m_generic.end() ? nullptr : it->second.get();
}

DH_J1939DeviceHandler* DH_ControlBox::ChooseListener(int cls, int instance, uint64_t name) {
  switch (cls) {
    case 2: return instance < 4 ? &m_classA[instance] : nullptr;
    case 3: return instance < 4 ? &m_classB[instance] : nullptr;
    case 4:
    case 5:
    case 6:
    // Instance 0 takes the first listener of the pair and every other instance the second: class 6
    // with instance 1 gives m_pairs[2][1].
    case 7: return &m_pairs[cls - 4][instance == 0 ? 0 : 1];
    case 8: return &m_class8;
    case 10: return &m_class10;
    case 11: {
      // The first request for a name creates its listener; later ones get the same object until
      // Stop clears the map.
      auto& slot = m_generic[name];
      if (!slot) slot = std::make_shared<DH_GenericListener>();
      return slot.get();
    }
    default: return nullptr;
  }
}

void DH_ControlBox::DeviceReady(int64_t now, DH_J1939Remote* remote) {
  if (!remote || remote->GetHandler()) return;  // already with its listener
  const uint64_t name = remote->GetWonName();
  bool needsEcu = false;
  const int cls = ClassifyDevice(name, remote->GetEcuNumber(), &needsEcu);
  if (needsEcu) {
    remote->StartVersionQuery(now);  // detection runs again when it finishes
    return;
  }
  const DH_NameFields f = DecodeName(name);
  // ECU instance 1 with function instance 0 gives 256, so a class 2 or 3 device with a nonzero ECU
  // instance gets no listener and is dropped.
  const int instance = f.ecuInstance * 256 + f.functionInstance;
  DH_J1939DeviceHandler* listener = ChooseListener(cls, instance, name);
  if (!listener) {
    remote->Drop();
    return;
  }
  // ECU instance 0, function instance 1, manufacturer 139 and function 136 give 0x00018B88.
  int identity = f.ecuInstance * 256 | f.functionInstance;
  identity = identity * 256 | f.manufacturer;
  identity = identity * 256 | f.function;
  // Notifier, kind and identity are set before AttachDevice, so the listener already has them when
  // it takes the device.
  listener->SetOwnerNotifier(m_notify);
  listener->SetKind(cls);
  listener->SetIdentity(identity);
  m_attached.push_back(listener);
  remote->SetHandler(listener);
  listener->AttachDevice(now, remote);
}
