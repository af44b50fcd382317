// vcinpl over the virtual CAN bus: each open channel is one node on its bus number's bus; the
// controller's settings (mode, bit timing, filters, started) belong to the bus number and apply
// to every channel on it.

#include "host/candrivers/vcinpl/Vcinpl.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/candrivers/common/DriverSupport.h"

namespace host::candrivers {
namespace {

constexpr const char* kLibrary = "vcinpl";
constexpr VcinplDeviceId kDeviceId = 1;
constexpr uint32_t kVersion = 0x00010000;  // 1.0
constexpr uint32_t kPollSliceMs = 10;      // longest wait of a read between looks at the FIFO

struct Object {
  virtual ~Object() = default;
};

struct Enumerator : Object {
  bool done = false;
};

struct Device : Object {};

struct Channel : Object {
  ~Channel() override {
    node.Close();
    if (closed) BusApi()->CloseHandle(closed);
  }
  int busNumber = 0;
  bool exclusive = false;
  bool initialized = false;
  bool activated = false;
  CBusNode node;
  HANDLE closed = nullptr;  // manual-reset event, set when the channel closes: ends waits on it
  uint32_t overrunsSeen = 0;
};

struct Controller : Object {
  int busNumber = 0;
};

// The controller state of one bus number.
struct Line {
  bool controllerOpen = false;
  bool initialized = false;
  bool started = false;
  uint8_t mode = 0;
  uint8_t btr0 = 0;
  uint8_t btr1 = 0;
  uint32_t standardCode = 0, standardMask = 0;
  uint32_t extendedCode = 0, extendedMask = 0;
  int openChannels = 0;
  bool exclusiveOpen = false;
};

std::mutex g_lock;  // guards everything below and every object's fields; never held while waiting
CHandleTable<Object> g_handles;
Line g_lines[kMaxChannels];

// Back to a fresh controller state; the channel bookkeeping stays.
void ResetController(Line& line, bool open) {
  Line fresh;
  fresh.controllerOpen = open;
  fresh.openChannels = line.openChannels;
  fresh.exclusiveOpen = line.exclusiveOpen;
  line = fresh;
}

HANDLE ToHandle(int32_t id) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(id)); }

template <class T>
std::shared_ptr<T> Find(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(g_handles.Find(reinterpret_cast<intptr_t>(handle)));
}

bool AnyChannelWired(uint32_t* busCount) {
  if (!BusApi()) return false;
  bool any = false;
  for (int n = 0; n < kMaxChannels; ++n) {
    if (ChannelBus(kLibrary, n).empty()) continue;
    any = true;
    if (busCount) *busCount = static_cast<uint32_t>(n + 1);
  }
  return any;
}

// The node of every channel of a bus number takes part in traffic only while the channel is
// activated and the bus number's controller is started; it runs at the controller's bit rate.
void ApplyLine(int busNumber) {
  const Line& line = g_lines[busNumber];
  for (auto& object : g_handles.GetAll()) {
    auto channel = std::dynamic_pointer_cast<Channel>(object);
    if (!channel || channel->busNumber != busNumber || !channel->node.IsOpen()) continue;
    HANDLE node = channel->node.Handle();
    if (line.initialized) BusApi()->SetBitRate(node, BitRateFromTimingRegisters(line.btr0, line.btr1));
    BusApi()->SetActive(node, channel->initialized && channel->activated && line.started);
  }
}

uint32_t StatusFlags(ECANErrorState state, bool started) {
  uint32_t flags = started ? 0 : VCINPL_STATUS_INIT;
  switch (state) {
    case ECANErrorState::Active: break;
    case ECANErrorState::Warning: flags |= VCINPL_STATUS_ERROR_WARNING; break;
    case ECANErrorState::Passive: flags |= VCINPL_STATUS_ERROR_WARNING | VCINPL_STATUS_ERROR_PASSIVE; break;
    case ECANErrorState::BusOff: flags |= VCINPL_STATUS_BUS_OFF; break;
  }
  return flags;
}

uint8_t Counter(uint32_t value) { return static_cast<uint8_t>(value > 255 ? 255 : value); }

void FillLineStatus(const Line& line, const VirtualCANNodeStatus* node, VcinplLineStatus* status) {
  memset(status, 0, sizeof *status);
  status->mode = line.mode;
  status->btr0 = line.btr0;
  status->btr1 = line.btr1;
  status->bitRate = line.initialized ? BitRateFromTimingRegisters(line.btr0, line.btr1) : 0;
  status->status = StatusFlags(node ? node->state : ECANErrorState::Active, line.started);
  if (node) {
    status->txErrors = Counter(node->txErrors);
    status->rxErrors = Counter(node->rxErrors);
    if (node->overruns) status->status |= VCINPL_STATUS_OVERRUN;
  }
}

bool Passes(const Line& line, const VirtualCANFrame& frame) {
  if (frame.extended) {
    if (!(line.mode & VCINPL_MODE_EXTENDED)) return false;
    return ((frame.id ^ line.extendedCode) & line.extendedMask & kCANMaxExtendedId) == 0;
  }
  if (!(line.mode & VCINPL_MODE_STANDARD)) return false;
  return ((frame.id ^ line.standardCode) & line.standardMask & kCANMaxStandardId) == 0;
}

// Takes the next message the channel delivers; false when none waits. Under g_lock.
bool NextMessage(Channel& channel, VcinplMessage* message) {
  const Line& line = g_lines[channel.busNumber];
  VirtualCANEntry entry;
  for (;;) {
    if (!channel.node.Receive(&entry)) return false;
    if (entry.kind == ECANEntryKind::Frame && !Passes(line, entry.frame)) continue;
    if (entry.kind == ECANEntryKind::ErrorFrame && !(line.mode & VCINPL_MODE_ERRFRAME)) continue;
    break;
  }
  memset(message, 0, sizeof *message);
  message->time = entry.frame.time;
  if (entry.kind == ECANEntryKind::Frame) {
    message->id = entry.frame.id;
    message->info = VCINPL_MSGTYPE_DATA | (static_cast<uint32_t>(entry.frame.length) << 16);
    if (entry.frame.extended) message->info |= VCINPL_INFO_EXT;
    if (entry.frame.remote) message->info |= VCINPL_INFO_RTR;
    memcpy(message->data, entry.frame.data, sizeof message->data);
  } else {
    bool error = entry.kind == ECANEntryKind::ErrorFrame;
    uint32_t flags = StatusFlags(entry.state, line.started);
    message->info = (error ? VCINPL_MSGTYPE_ERROR : VCINPL_MSGTYPE_STATUS) | (4u << 16);
    message->data[0] = error ? VCINPL_ERROR_FRAME : static_cast<uint8_t>(flags);
    message->data[1] = error ? static_cast<uint8_t>(flags) : 0;
    message->data[2] = Counter(entry.txErrors);
    message->data[3] = Counter(entry.rxErrors);
  }
  if (entry.overruns != channel.overrunsSeen) {
    channel.overrunsSeen = entry.overruns;
    message->info |= VCINPL_INFO_OVERRUN;
  }
  return true;
}

VcinplResult ResultFromSend(ECANSendResult result) {
  switch (result) {
    case ECANSendResult::Sent: return VCINPL_OK;
    case ECANSendResult::Refused: return VCINPL_E_TX_FULL;
    case ECANSendResult::BusOff: return VCINPL_E_BUS_OFF;
    case ECANSendResult::BitRateError: return VCINPL_E_TX_FAILED;
    case ECANSendResult::Invalid: return VCINPL_E_INVALID_ARG;
    case ECANSendResult::Closed: return VCINPL_E_INVALID_HANDLE;
    case ECANSendResult::Offline: return VCINPL_E_NOT_READY;
  }
  return VCINPL_E_UNEXPECTED;
}

VcinplResult Send(HANDLE handle, const VcinplMessage* message) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto channel = Find<Channel>(handle);
  if (!channel) return VCINPL_E_INVALID_HANDLE;
  if (!message) return VCINPL_E_INVALID_ARG;
  const Line& line = g_lines[channel->busNumber];
  if (!channel->initialized || !channel->activated || !line.started) return VCINPL_E_NOT_READY;
  uint32_t length = VcinplInfoLength(message->info);
  bool extended = (message->info & VCINPL_INFO_EXT) != 0;
  if (VcinplInfoType(message->info) != VCINPL_MSGTYPE_DATA || length > 8) return VCINPL_E_INVALID_ARG;
  if (!(line.mode & (extended ? VCINPL_MODE_EXTENDED : VCINPL_MODE_STANDARD))) return VCINPL_E_INVALID_ARG;
  VirtualCANFrame frame;
  frame.id = message->id;
  frame.extended = extended ? 1 : 0;
  frame.remote = (message->info & VCINPL_INFO_RTR) ? 1 : 0;
  frame.length = static_cast<uint8_t>(length);
  memcpy(frame.data, message->data, sizeof frame.data);
  return ResultFromSend(channel->node.Send(frame));
}

// Waits until the channel's node is signalled or the channel closes. Without the lock.
VcinplResult WaitOnChannel(HANDLE handle, uint32_t timeoutMs) {
  HANDLE handles[2];
  {
    std::lock_guard<std::mutex> guard(g_lock);
    auto channel = Find<Channel>(handle);
    if (!channel) return VCINPL_E_INVALID_HANDLE;
    if (!channel->initialized) return VCINPL_E_NOT_READY;
    handles[0] = channel->node.Handle();
    handles[1] = channel->closed;
  }
  switch (BusApi()->WaitForMultipleObjects(2, handles, FALSE, timeoutMs)) {
    case WAIT_OBJECT_0: return VCINPL_OK;
    case WAIT_TIMEOUT: return VCINPL_E_TIMEOUT;
    default: return VCINPL_E_INVALID_HANDLE;  // closed meanwhile
  }
}

const char* ResultText(VcinplResult result) {
  switch (result) {
    case VCINPL_OK: return "success";
    case VCINPL_E_UNEXPECTED: return "unexpected error";
    case VCINPL_E_INVALID_HANDLE: return "invalid handle";
    case VCINPL_E_INVALID_ARG: return "invalid argument";
    case VCINPL_E_ACCESS_DENIED: return "access denied";
    case VCINPL_E_NO_MORE_ITEMS: return "no more items";
    case VCINPL_E_TIMEOUT: return "time-out";
    case VCINPL_E_RX_EMPTY: return "receive FIFO is empty";
    case VCINPL_E_TX_FULL: return "transmit refused";
    case VCINPL_E_BUS_OFF: return "controller is bus-off";
    case VCINPL_E_TX_FAILED: return "transmit failed on the bus";
    case VCINPL_E_NOT_READY: return "channel or controller not ready";
    case VCINPL_E_NO_DEVICE: return "no such device or bus";
  }
  return "unknown error";
}

}  // namespace
}  // namespace host::candrivers

using namespace host::candrivers;
using host::VirtualCANNodeStatus;

VcinplResult vciInitialize() { return VCINPL_OK; }

VcinplResult vciFormatError(VcinplResult error, char* text, uint32_t size) {
  if (!text || size == 0) return VCINPL_E_INVALID_ARG;
  snprintf(text, size, "error 0x%08X: %s", error, ResultText(error));
  return VCINPL_OK;
}

VcinplResult vciEnumDeviceOpen(HANDLE* enumerator) {
  if (!enumerator) return VCINPL_E_INVALID_ARG;
  std::lock_guard<std::mutex> guard(g_lock);
  *enumerator = ToHandle(g_handles.Add(std::make_shared<Enumerator>()));
  return VCINPL_OK;
}

VcinplResult vciEnumDeviceNext(HANDLE handle, VcinplDeviceInfo* info) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto enumerator = Find<Enumerator>(handle);
  if (!enumerator) return VCINPL_E_INVALID_HANDLE;
  if (!info) return VCINPL_E_INVALID_ARG;
  uint32_t busCount = 0;
  if (enumerator->done || !AnyChannelWired(&busCount)) return VCINPL_E_NO_MORE_ITEMS;
  enumerator->done = true;
  memset(info, 0, sizeof *info);
  info->deviceId = kDeviceId;
  info->busCount = busCount;
  info->version = kVersion;
  CopyText(info->description, sizeof info->description, "vcinpl over the virtual CAN bus");
  CopyText(info->serial, sizeof info->serial, "VB0001");
  return VCINPL_OK;
}

VcinplResult vciEnumDeviceClose(HANDLE handle) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!Find<Enumerator>(handle)) return VCINPL_E_INVALID_HANDLE;
  g_handles.Remove(reinterpret_cast<intptr_t>(handle));
  return VCINPL_OK;
}

VcinplResult vciDeviceOpen(VcinplDeviceId deviceId, HANDLE* device) {
  if (!device) return VCINPL_E_INVALID_ARG;
  *device = nullptr;
  std::lock_guard<std::mutex> guard(g_lock);
  if (deviceId != kDeviceId || !AnyChannelWired(nullptr)) return VCINPL_E_NO_DEVICE;
  *device = ToHandle(g_handles.Add(std::make_shared<Device>()));
  return VCINPL_OK;
}

VcinplResult vciDeviceClose(HANDLE handle) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!Find<Device>(handle)) return VCINPL_E_INVALID_HANDLE;
  g_handles.Remove(reinterpret_cast<intptr_t>(handle));
  return VCINPL_OK;
}

VcinplResult canChannelOpen(HANDLE device, uint32_t busNumber, BOOL exclusive, HANDLE* channelHandle) {
  if (!channelHandle) return VCINPL_E_INVALID_ARG;
  *channelHandle = nullptr;
  std::lock_guard<std::mutex> guard(g_lock);
  if (!Find<Device>(device)) return VCINPL_E_INVALID_HANDLE;
  if (busNumber >= static_cast<uint32_t>(kMaxChannels)) return VCINPL_E_NO_DEVICE;
  std::string bus = ChannelBus(kLibrary, static_cast<int>(busNumber));
  if (bus.empty()) {
    LogLine(0, "vcinpl: bus number %u is not wired (QUENRIX_CAN_BUS_vcinpl_%u)", busNumber, busNumber);
    return VCINPL_E_NO_DEVICE;
  }
  Line& line = g_lines[busNumber];
  if (line.exclusiveOpen || (exclusive && line.openChannels > 0)) return VCINPL_E_ACCESS_DENIED;

  auto channel = std::make_shared<Channel>();
  channel->busNumber = static_cast<int>(busNumber);
  channel->exclusive = exclusive != FALSE;
  channel->closed = BusApi()->CreateEvent(TRUE, FALSE);
  if (!channel->closed) return VCINPL_E_UNEXPECTED;
  if (!channel->node.Open(bus, std::string(kLibrary) + ":" + std::to_string(busNumber), 1, false, false))
    return VCINPL_E_NO_DEVICE;
  ++line.openChannels;
  line.exclusiveOpen = channel->exclusive;
  *channelHandle = ToHandle(g_handles.Add(channel));
  return VCINPL_OK;
}

VcinplResult canChannelInitialize(HANDLE handle, uint16_t rxFifoSize, uint16_t rxThreshold, uint16_t txFifoSize,
                                  uint16_t txThreshold) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto channel = Find<Channel>(handle);
  if (!channel) return VCINPL_E_INVALID_HANDLE;
  if (rxFifoSize == 0 || rxThreshold == 0 || rxThreshold > rxFifoSize) return VCINPL_E_INVALID_ARG;
  if (txFifoSize == 0 || txThreshold == 0 || txThreshold > txFifoSize) return VCINPL_E_INVALID_ARG;
  HANDLE node = channel->node.Handle();
  BusApi()->Flush(node);
  BusApi()->SetCapacity(node, rxFifoSize);
  BusApi()->SetSignalLevel(node, rxThreshold);
  channel->initialized = true;
  channel->activated = false;
  ApplyLine(channel->busNumber);
  return VCINPL_OK;
}

VcinplResult canChannelActivate(HANDLE handle, BOOL enable) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto channel = Find<Channel>(handle);
  if (!channel) return VCINPL_E_INVALID_HANDLE;
  if (!channel->initialized) return VCINPL_E_NOT_READY;
  channel->activated = enable != FALSE;
  ApplyLine(channel->busNumber);
  return VCINPL_OK;
}

VcinplResult canChannelGetStatus(HANDLE handle, VcinplChannelStatus* status) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto channel = Find<Channel>(handle);
  if (!channel) return VCINPL_E_INVALID_HANDLE;
  if (!status) return VCINPL_E_INVALID_ARG;
  VirtualCANNodeStatus node;
  if (!channel->node.GetStatus(&node)) return VCINPL_E_INVALID_HANDLE;
  memset(status, 0, sizeof *status);
  FillLineStatus(g_lines[channel->busNumber], &node, &status->line);
  status->activated = channel->activated ? TRUE : FALSE;
  status->rxOverrun = node.overruns ? TRUE : FALSE;
  status->rxFifoLoad = static_cast<uint8_t>(node.capacity ? node.queued * 100 / node.capacity : 0);
  return VCINPL_OK;
}

VcinplResult canChannelWaitRxEvent(HANDLE handle, uint32_t timeoutMs) { return WaitOnChannel(handle, timeoutMs); }

VcinplResult canChannelReadMessage(HANDLE handle, uint32_t timeoutMs, VcinplMessage* message) {
  if (!message) return VCINPL_E_INVALID_ARG;
  const DWORD start = BusApi() ? BusApi()->GetTickCount() : 0;
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(g_lock);
      auto channel = Find<Channel>(handle);
      if (!channel) return VCINPL_E_INVALID_HANDLE;
      if (NextMessage(*channel, message)) return VCINPL_OK;
    }
    if (timeoutMs == 0) return VCINPL_E_RX_EMPTY;
    uint32_t slice = kPollSliceMs;
    if (timeoutMs != INFINITE) {
      uint32_t elapsed = BusApi()->GetTickCount() - start;
      if (elapsed >= timeoutMs) return VCINPL_E_TIMEOUT;
      if (timeoutMs - elapsed < slice) slice = timeoutMs - elapsed;
    }
    // Slices, because the node signals only from the channel's threshold on.
    VcinplResult waited = WaitOnChannel(handle, slice);
    if (waited != VCINPL_OK && waited != VCINPL_E_TIMEOUT) return waited;
  }
}

VcinplResult canChannelPostMessage(HANDLE handle, const VcinplMessage* message) { return Send(handle, message); }

VcinplResult canChannelSendMessage(HANDLE handle, uint32_t, const VcinplMessage* message) {
  return Send(handle, message);
}

VcinplResult canChannelClose(HANDLE handle) {
  std::shared_ptr<Channel> channel;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    channel = Find<Channel>(handle);
    if (!channel) return VCINPL_E_INVALID_HANDLE;
    g_handles.Remove(reinterpret_cast<intptr_t>(handle));
    Line& line = g_lines[channel->busNumber];
    --line.openChannels;
    if (channel->exclusive) line.exclusiveOpen = false;
    BusApi()->SetEvent(channel->closed);
    channel->node.Close();
  }
  return VCINPL_OK;
}

VcinplResult canControlOpen(HANDLE device, uint32_t busNumber, HANDLE* controlHandle) {
  if (!controlHandle) return VCINPL_E_INVALID_ARG;
  *controlHandle = nullptr;
  std::lock_guard<std::mutex> guard(g_lock);
  if (!Find<Device>(device)) return VCINPL_E_INVALID_HANDLE;
  if (busNumber >= static_cast<uint32_t>(kMaxChannels) || ChannelBus(kLibrary, static_cast<int>(busNumber)).empty())
    return VCINPL_E_NO_DEVICE;
  Line& line = g_lines[busNumber];
  if (line.controllerOpen) return VCINPL_E_ACCESS_DENIED;
  auto controller = std::make_shared<Controller>();
  controller->busNumber = static_cast<int>(busNumber);
  ResetController(line, true);
  *controlHandle = ToHandle(g_handles.Add(controller));
  return VCINPL_OK;
}

VcinplResult canControlInitialize(HANDLE handle, uint8_t mode, uint8_t btr0, uint8_t btr1) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto controller = Find<Controller>(handle);
  if (!controller) return VCINPL_E_INVALID_HANDLE;
  if (!(mode & (VCINPL_MODE_STANDARD | VCINPL_MODE_EXTENDED))) return VCINPL_E_INVALID_ARG;
  Line& line = g_lines[controller->busNumber];
  line.mode = mode;
  line.btr0 = btr0;
  line.btr1 = btr1;
  line.initialized = true;
  line.started = false;
  ApplyLine(controller->busNumber);
  return VCINPL_OK;
}

VcinplResult canControlSetAccFilter(HANDLE handle, BOOL extended, uint32_t code, uint32_t mask) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto controller = Find<Controller>(handle);
  if (!controller) return VCINPL_E_INVALID_HANDLE;
  Line& line = g_lines[controller->busNumber];
  if (extended) {
    line.extendedCode = code;
    line.extendedMask = mask;
  } else {
    line.standardCode = code;
    line.standardMask = mask;
  }
  return VCINPL_OK;
}

VcinplResult canControlStart(HANDLE handle, BOOL start) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto controller = Find<Controller>(handle);
  if (!controller) return VCINPL_E_INVALID_HANDLE;
  Line& line = g_lines[controller->busNumber];
  if (!line.initialized) return VCINPL_E_NOT_READY;
  line.started = start != FALSE;
  ApplyLine(controller->busNumber);
  return VCINPL_OK;
}

VcinplResult canControlGetStatus(HANDLE handle, VcinplLineStatus* status) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto controller = Find<Controller>(handle);
  if (!controller) return VCINPL_E_INVALID_HANDLE;
  if (!status) return VCINPL_E_INVALID_ARG;
  // The controller's counters are those of a channel on its bus number (all see the same bus).
  VirtualCANNodeStatus node;
  bool haveNode = false;
  for (auto& object : g_handles.GetAll()) {
    auto channel = std::dynamic_pointer_cast<Channel>(object);
    if (channel && channel->busNumber == controller->busNumber && channel->node.GetStatus(&node)) {
      haveNode = true;
      break;
    }
  }
  FillLineStatus(g_lines[controller->busNumber], haveNode ? &node : nullptr, status);
  return VCINPL_OK;
}

VcinplResult canControlClose(HANDLE handle) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto controller = Find<Controller>(handle);
  if (!controller) return VCINPL_E_INVALID_HANDLE;
  g_handles.Remove(reinterpret_cast<intptr_t>(handle));
  Line& line = g_lines[controller->busNumber];
  ResetController(line, false);
  ApplyLine(controller->busNumber);
  return VCINPL_OK;
}
