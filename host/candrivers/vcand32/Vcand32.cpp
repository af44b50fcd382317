// vcand32 over the virtual CAN bus: each open port is one node on its channel's bus.

#include "host/candrivers/vcand32/Vcand32.h"

#include <bitset>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/candrivers/common/DriverSupport.h"

namespace host::candrivers {
namespace {

// Serves the ncd calls by mapping each open port to one node on a virtual CAN bus. Opening the
// driver turns the wiring into a numbered channel list, and ports then refer to channels by
// position in that list. Calls on a port go through OnPort, which takes the single driver lock,
// checks driver, handle and (where given) channel mask, and then runs the body. Sent frames go
// straight to the node; received entries stay in the node's queue until NextEvent filters and
// converts them. All state is global, so ncdOpenDriver must succeed before ports can be opened.
constexpr const char* kLibrary = "vcand32";
constexpr uint16_t kVersion = 0x0100;  // 1.0
constexpr int kVirtualChannels = 2;
// Largest receive queue, in entries, that ncdOpenPort accepts.
constexpr int kMaxQueueSize = 65536;

// One wired channel. Its position in g_channels is its channel index, which is not the same as
// hwChannel: if only adapter channels 0 and 3 are wired, channel 3 has index 1 and mask 2.
struct Channel {
  int hwType;
  int hwChannel;
  std::string bus;
  std::string nodeName;
};

// State of one open port, reached only under g_lock. The defaults leave the extended filter open,
// but standardAccepted starts with no bit set, so ncdOpenPort has to fill it.
struct Port {
  int channelIndex = 0;
  // Exactly one bit, 1 << channelIndex; Lookup compares callers' masks with it.
  Vcand32Access mask = 0;
  bool initAccess = false;
  CBusNode node;
  bool active = false;
  bool silent = false;
  bool suppressErrorFrames = false;
  bool suppressChipStates = false;
  // Tick count subtracted from entry times, so that event time stamps count from the opening of
  // the port or the last ncdResetClock.
  uint32_t clockBase = 0;
  // The node's overrun count as last reported to the caller. A different count in a later entry
  // means that messages were lost in between.
  uint32_t overrunsSeen = 0;
  std::bitset<kCANMaxStandardId + 1> standardAccepted;  // all set: the filter is open
  uint32_t extendedCode = 0;
  // Only bits set here are compared with extendedCode, so 0 lets every extended identifier pass.
  uint32_t extendedMask = 0;
};

// One lock for the whole driver: every call is short and none waits.
std::mutex g_lock;
bool g_bOpen = false;
// Filled by ReadWiring and unchanged until the next one, because ports and callers' masks hold
// positions in it.
std::vector<Channel> g_channels;
// Uses 0 for "nobody", so 0 must not be a valid port handle.
std::vector<int32_t> g_initHolder;  // per channel index: the port with init access, or 0
CHandleTable<Port> g_ports;

// Adapter channels come first, then virtual ones, and a channel without a bus takes no index. With
// adapters 0 and 3 and both virtual channels wired, the indexes are 0 to 3 and the masks 1, 2, 4
// and 8. Callers rely on this order, and the total must stay within the 32 bits of Vcand32Access.
void ReadWiring() {
  g_channels.clear();
  for (int n = 0; n < kMaxChannels; ++n) {
    std::string bus = ChannelBus(kLibrary, n);
    if (!bus.empty()) g_channels.push_back({VCAND32_HWTYPE_ADAPTER, n, bus, std::string(kLibrary) + ":" + std::to_string(n)});
  }
  for (int n = 0; n < kVirtualChannels; ++n) {
    std::string name = "virtual" + std::to_string(n);
    std::string bus = ChannelBus(kLibrary, name, "vcand32-virtual");
    if (!bus.empty()) g_channels.push_back({VCAND32_HWTYPE_VIRTUAL, n, bus, std::string(kLibrary) + ":" + name});
  }
  // Sized to match g_channels, which also drops any holder left from before the driver was last
  // closed.
  g_initHolder.assign(g_channels.size(), 0);
  for (size_t i = 0; i < g_channels.size(); ++i)
    LogLine(0, "vcand32: channel index %zu is %s channel %d on bus %s", i,
            g_channels[i].hwType == VCAND32_HWTYPE_VIRTUAL ? "virtual" : "adapter", g_channels[i].hwChannel,
            g_channels[i].bus.c_str());
}

// Returns the first match. With VCAND32_HWTYPE_ANY and channel 0, a wired adapter channel 0
// therefore wins over virtual channel 0. Every channel has hardware index 0, so only 0 and the
// wildcard -1 can match. The caller holds the lock.
int FindChannel(int hwType, int hwIndex, int hwChannel) {
  if (hwIndex != -1 && hwIndex != 0) return -1;
  for (size_t i = 0; i < g_channels.size(); ++i) {
    const Channel& channel = g_channels[i];
    if ((hwType == VCAND32_HWTYPE_ANY || hwType == channel.hwType) && channel.hwChannel == hwChannel)
      return static_cast<int>(i);
  }
  return -1;
}

// The port behind a handle and a check that `mask` names its channel.
Vcand32Status Lookup(Vcand32Port handle, Vcand32Access mask, bool needMask, std::shared_ptr<Port>* port) {
  // The order of the checks decides which error is seen: a closed driver is reported before a bad
  // handle, and a bad handle before a wrong mask.
  if (!g_bOpen) return VCAND32_DRIVER_NOT_OPEN;
  *port = g_ports.Find(handle);
  if (!*port) return VCAND32_INVALID_PORT;
  // One shared bit is enough. A port on index 2 has mask 4, so a caller's mask of 6 passes while 3
  // gives VCAND32_NO_ACCESS.
  if (needMask && (mask & (*port)->mask) == 0) return VCAND32_NO_ACCESS;
  return VCAND32_SUCCESS;
}

Vcand32Status StatusFromSend(ECANSendResult result) {
  switch (result) {
    case ECANSendResult::Sent: return VCAND32_SUCCESS;
    case ECANSendResult::Refused: return VCAND32_TX_REFUSED;
    case ECANSendResult::BusOff: return VCAND32_BUS_OFF;
    case ECANSendResult::BitRateError: return VCAND32_TX_FAILED;
    case ECANSendResult::Invalid: return VCAND32_WRONG_PARAMETER;
    case ECANSendResult::Closed: return VCAND32_INVALID_PORT;
    case ECANSendResult::Offline: return VCAND32_PORT_OFFLINE;
  }
  // Reached only for a value outside the listed enumerators; the switch has no default, so
  // compilers can warn when an enumerator is added without a case.
  return VCAND32_WRONG_PARAMETER;
}

uint8_t ChipStatus(ECANErrorState state) {
  switch (state) {
    case ECANErrorState::Active: return VCAND32_CHIP_ERROR_ACTIVE;
    case ECANErrorState::Warning: return VCAND32_CHIP_WARNING;
    case ECANErrorState::Passive: return VCAND32_CHIP_ERROR_PASSIVE;
    case ECANErrorState::BusOff: return VCAND32_CHIP_BUS_OFF;
  }
  return VCAND32_CHIP_BUS_OFF;
}

// Runs when an entry is read, not when it arrives, so a filter change also applies to frames
// already queued. For extended frames the XOR leaves the differing bits and the mask keeps those
// that matter: code 0x18FF0000 with mask 0x1FFF0000 accepts 0x18FF1234, since the difference
// 0x1234 lies outside the mask.
bool Accepted(const Port& port, const VirtualCANFrame& frame) {
  if (!frame.extended) return port.standardAccepted.test(frame.id);
  return ((frame.id ^ port.extendedCode) & port.extendedMask & kCANMaxExtendedId) == 0;
}

// Takes the next entry the port delivers (skipping what its filters and receive mode drop) and
// turns it into an event; false when none waits.
bool NextEvent(Port& port, Vcand32Event* event) {
  VirtualCANEntry entry;
  for (;;) {
    // Receive takes the entry out of the node's queue, so whatever the tests below skip is gone
    // for good.
    if (!port.node.Receive(&entry)) return false;
    if (entry.kind == ECANEntryKind::Frame && !Accepted(port, entry.frame)) continue;
    if (entry.kind == ECANEntryKind::ErrorFrame && port.suppressErrorFrames) continue;
    if (entry.kind == ECANEntryKind::Status && port.suppressChipStates) continue;
    break;
  }
  // Clearing first gives an error frame its id 0 and length 0, and lets the flags below be added
  // with |=.
  memset(event, 0, sizeof *event);
  event->channelIndex = static_cast<uint8_t>(port.channelIndex);
  // The result is kept in 32 bits, so it stays right when the tick count wraps: a base of
  // 0xFFFFFFF0 and a time of 0x10 give 32 ms.
  event->timeStamp = entry.frame.time - port.clockBase;
  if (entry.kind == ECANEntryKind::Status) {
    event->tag = VCAND32_EVENT_CHIP_STATE;
    event->tagData.chipState.busStatus = ChipStatus(entry.state);
    // Clamped because the field has 8 bits: a count of 256 is reported as 255, where a plain cast
    // would give 0.
    event->tagData.chipState.txErrors = static_cast<uint8_t>(entry.txErrors > 255 ? 255 : entry.txErrors);
    event->tagData.chipState.rxErrors = static_cast<uint8_t>(entry.rxErrors);
    return true;
  }
  event->tag = VCAND32_EVENT_RECEIVE_MSG;
  Vcand32Message& msg = event->tagData.msg;
  if (entry.kind == ECANEntryKind::ErrorFrame) {
    msg.flags = VCAND32_MSG_ERROR_FRAME;
  } else {
    msg.id = entry.frame.id | (entry.frame.extended ? VCAND32_EXT_ID : 0);
    msg.dlc = entry.frame.length;
    memcpy(msg.data, entry.frame.data, sizeof msg.data);
    if (entry.frame.remote) msg.flags |= VCAND32_MSG_REMOTE;
    if (entry.echo) msg.flags |= VCAND32_MSG_TX_CONFIRM;
  }
  // Chip-state events have returned above and cannot carry the mark, so overrunsSeen stays as it
  // was and the next message gets it. Losses noted in a skipped entry show up the same way. If the
  // count goes from 0 to 3, one message is marked, not three.
  if (entry.overruns != port.overrunsSeen) {
    port.overrunsSeen = entry.overruns;
    msg.flags |= VCAND32_MSG_OVERRUN;
  }
  return true;
}

// The caller must hold g_lock. Removing the handle first means that no later lookup can find the
// port; init access is then released so that a port opened afterwards can obtain it.
void ClosePortLocked(int32_t handle) {
  auto port = g_ports.Remove(handle);
  if (!port) return;
  if (port->initAccess && g_initHolder[port->channelIndex] == handle) g_initHolder[port->channelIndex] = 0;
  port->node.Close();
}

const char* StatusText(Vcand32Status status) {
  switch (status) {
    case VCAND32_SUCCESS: return "success";
    case VCAND32_QUEUE_EMPTY: return "receive queue is empty";
    case VCAND32_TX_REFUSED: return "transmit refused";
    case VCAND32_TX_FAILED: return "transmit failed on the bus";
    case VCAND32_WRONG_PARAMETER: return "wrong parameter";
    case VCAND32_NOT_SUPPORTED: return "not supported";
    case VCAND32_NO_ACCESS: return "no access to the channel";
    case VCAND32_INVALID_PORT: return "invalid port";
    case VCAND32_PORT_OFFLINE: return "channel is not activated";
    case VCAND32_BUS_OFF: return "channel is bus-off";
    case VCAND32_NO_CHANNEL: return "no such channel";
    case VCAND32_DRIVER_NOT_OPEN: return "driver is not open";
  }
  return "unknown status";
}

// Runs `body` under the driver lock.
template <class F>
auto Locked(F body) {
  // std::mutex is not recursive: a body that called one of the exported ncd functions would lock
  // g_lock again on the same thread.
  std::lock_guard<std::mutex> guard(g_lock);
  return body();
}

// Runs `body` on a port whose channel `mask` names, under the driver lock.
template <class F>
Vcand32Status OnPort(Vcand32Port handle, Vcand32Access mask, F body) {
  std::lock_guard<std::mutex> guard(g_lock);
  std::shared_ptr<Port> port;
  // A failed lookup leaves the body unrun, so bodies can take a valid port for granted and check
  // only their own arguments.
  Vcand32Status status = Lookup(handle, mask, true, &port);
  return status != VCAND32_SUCCESS ? status : body(*port);
}

// The same for calls that take no channel mask.
template <class F>
Vcand32Status OnPort(Vcand32Port handle, F body) {
  std::lock_guard<std::mutex> guard(g_lock);
  std::shared_ptr<Port> port;
  Vcand32Status status = Lookup(handle, 0, false, &port);
  return status != VCAND32_SUCCESS ? status : body(*port);
}

// Shared by the three calls that set a bit rate, so that all of them demand init access and refuse
// a rate of 0.
Vcand32Status SetBitRateOf(Port& port, uint32_t bitRate) {
  if (!port.initAccess) return VCAND32_NO_ACCESS;
  if (bitRate == 0) return VCAND32_WRONG_PARAMETER;
  BusApi()->SetBitRate(port.node.Handle(), bitRate);
  return VCAND32_SUCCESS;
}

Vcand32Status SetStandardRange(Port& port, uint32_t first, uint32_t last, bool accept) {
  // Checked before anything changes, so a refused range leaves the filter as it was. The upper
  // bound also keeps bitset::set from throwing out_of_range.
  if (first > last || last > kCANMaxStandardId) return VCAND32_WRONG_PARAMETER;
  for (uint32_t id = first; id <= last; ++id) port.standardAccepted.set(id, accept);
  return VCAND32_SUCCESS;
}

}  // namespace
}  // namespace host::candrivers

using namespace host::candrivers;
using host::ECANErrorState;
using host::VirtualCANFrame;
using host::VirtualCANNodeStatus;

Vcand32Status ncdOpenDriver() {
  return Locked([] {
    // A repeated open must not read the wiring again, since that would renumber channels and clear
    // init holders under open ports.
    if (g_bOpen) return VCAND32_SUCCESS;
    // The other calls use BusApi() without a null check; they rely on this test through g_bOpen.
    if (!BusApi()) return VCAND32_DRIVER_NOT_OPEN;
    ReadWiring();
    g_bOpen = true;
    return VCAND32_SUCCESS;
  });
}

Vcand32Status ncdCloseDriver() {
  return Locked([] {
    if (!g_bOpen) return VCAND32_DRIVER_NOT_OPEN;
    // The channel list and init holders stay behind, but g_bOpen bars their use and ReadWiring
    // rebuilds both at the next open.
    for (auto& port : g_ports.RemoveAll()) port->node.Close();
    g_bOpen = false;
    return VCAND32_SUCCESS;
  });
}

Vcand32Status ncdGetDriverConfig(int* channelCount, Vcand32DriverConfig* config) {
  return Locked([&] {
    if (!g_bOpen) return VCAND32_DRIVER_NOT_OPEN;
    if (!channelCount) return VCAND32_WRONG_PARAMETER;
    int count = static_cast<int>(g_channels.size());
    // Size query: without a config the incoming *channelCount is not read, so it may be
    // uninitialized.
    if (!config) {
      *channelCount = count;
      return VCAND32_SUCCESS;
    }
    // On entry *channelCount is the caller's capacity. With 4 channels and a capacity of 2, two
    // records are filled and 2 is returned; with a capacity of 10, four are filled.
    int room = *channelCount < count ? *channelCount : count;
    if (room < 0) return VCAND32_WRONG_PARAMETER;
    // sizeof leaves out the trailing channel array, so the records are added: 91 + 2 × 52 = 195
    // bytes for two. Only this much of the caller's buffer is touched.
    memset(config, 0, sizeof(Vcand32DriverConfig) + static_cast<size_t>(room) * sizeof(Vcand32ChannelConfig));
    CopyText(config->driverName, sizeof config->driverName, "vcand32 over the virtual CAN bus");
    config->version = kVersion;
    config->channelCount = static_cast<uint32_t>(room);
    for (int i = 0; i < room; ++i) {
      const Channel& channel = g_channels[i];
      Vcand32ChannelConfig& record = config->channel[i];
      std::string kind = channel.hwType == VCAND32_HWTYPE_VIRTUAL ? "Virtual" : "Adapter";
      CopyText(record.name, sizeof record.name,
               kind + " channel " + std::to_string(channel.hwChannel) + " (" + channel.bus + ")");
      record.hwType = static_cast<uint8_t>(channel.hwType);
      record.hwIndex = 0;
      record.hwChannel = static_cast<uint8_t>(channel.hwChannel);
      record.channelIndex = static_cast<uint8_t>(i);
      record.channelMask = 1u << i;
    }
    *channelCount = room;
    return VCAND32_SUCCESS;
  });
}

Vcand32Access ncdGetChannelMask(int hwType, int hwIndex, int hwChannel) {
  // The return type is spelled out because the plain 0 and 1u << index would deduce different
  // types.
  return Locked([&]() -> Vcand32Access {
    if (!g_bOpen) return 0;
    int index = FindChannel(hwType, hwIndex, hwChannel);
    return index < 0 ? 0 : 1u << index;
  });
}

int ncdGetChannelIndex(int hwType, int hwIndex, int hwChannel) {
  return Locked([&] { return g_bOpen ? FindChannel(hwType, hwIndex, hwChannel) : -1; });
}

// The application name is ignored, so every application gets the same mapping. The outputs are
// written only when the adapter channel is wired.
Vcand32Status ncdGetApplConfig(const char*, int appChannel, int* hwType, int* hwIndex, int* hwChannel) {
  return Locked([&] {
    if (!g_bOpen) return VCAND32_DRIVER_NOT_OPEN;
    if (!hwType || !hwIndex || !hwChannel) return VCAND32_WRONG_PARAMETER;
    if (FindChannel(VCAND32_HWTYPE_ADAPTER, 0, appChannel) < 0) return VCAND32_NO_CHANNEL;
    *hwType = VCAND32_HWTYPE_ADAPTER;
    *hwIndex = 0;
    *hwChannel = appChannel;
    return VCAND32_SUCCESS;
  });
}

Vcand32Status ncdSetApplConfig(const char*, int, int, int, int) {
  return Locked([] { return g_bOpen ? VCAND32_NOT_SUPPORTED : VCAND32_DRIVER_NOT_OPEN; });
}

Vcand32Status ncdGetChannelVersion(int channelIndex, uint32_t* firmwareVersion, uint32_t* hardwareVersion,
                                   uint32_t* serialNumber) {
  return Locked([&] {
    if (!g_bOpen) return VCAND32_DRIVER_NOT_OPEN;
    if (channelIndex < 0 || channelIndex >= static_cast<int>(g_channels.size())) return VCAND32_NO_CHANNEL;
    // Each output is optional. The serial number is the index plus 1, so it is distinct per
    // channel and never 0.
    if (firmwareVersion) *firmwareVersion = kVersion;
    if (hardwareVersion) *hardwareVersion = kVersion;
    if (serialNumber) *serialNumber = static_cast<uint32_t>(channelIndex + 1);
    return VCAND32_SUCCESS;
  });
}

Vcand32Status ncdOpenPort(Vcand32Port* portHandle, const char*, Vcand32Access accessMask, Vcand32Access initMask,
                          Vcand32Access* permissionMask, int rxQueueSize) {
  // Set before any check, so that a failed open leaves the caller with a handle that is
  // recognizably invalid.
  if (portHandle) *portHandle = VCAND32_INVALID_PORT_HANDLE;
  return Locked([&] {
    if (!g_bOpen) return VCAND32_DRIVER_NOT_OPEN;
    // Clearing the lowest set bit must leave 0, which proves that just one channel is named: 4 & 3
    // is 0 and passes, 6 & 5 is 4 and is refused.
    if (!portHandle || accessMask == 0 || (accessMask & (accessMask - 1)) != 0) return VCAND32_WRONG_PARAMETER;
    if (rxQueueSize < 1 || rxQueueSize > kMaxQueueSize) return VCAND32_WRONG_PARAMETER;
    // Turns the mask back into an index, 4 into 2. The builtin is undefined for 0, which the check
    // above has excluded.
    int index = __builtin_ctz(accessMask);
    if (index >= static_cast<int>(g_channels.size())) return VCAND32_NO_CHANNEL;
    const Channel& channel = g_channels[index];

    auto port = std::make_shared<Port>();
    port->channelIndex = index;
    port->mask = accessMask;
    port->standardAccepted.set();
    port->clockBase = BusApi()->GetTickCount();
    // Opened before the port enters g_ports, so a failure here leaves neither a handle nor an init
    // holder behind.
    if (!port->node.Open(channel.bus, channel.nodeName, static_cast<uint32_t>(rxQueueSize), false, false))
      return VCAND32_NO_CHANNEL;
    bool wantsInit = (initMask & accessMask) != 0;
    // Asking for init access that another port holds is no error: the port opens without it and
    // permissionMask comes back 0. This is decided only here, so a port already open does not gain
    // the right when the holder closes.
    port->initAccess = wantsInit && g_initHolder[index] == 0;
    int32_t handle = g_ports.Add(port);
    if (port->initAccess) g_initHolder[index] = handle;
    if (permissionMask) *permissionMask = port->initAccess ? accessMask : 0;
    *portHandle = handle;
    return VCAND32_SUCCESS;
  });
}

Vcand32Status ncdClosePort(Vcand32Port port) {
  return Locked([&] {
    if (!g_bOpen) return VCAND32_DRIVER_NOT_OPEN;
    // ClosePortLocked ignores unknown handles silently, so the error for a port closed twice has
    // to come from here.
    if (!g_ports.Find(port)) return VCAND32_INVALID_PORT;
    ClosePortLocked(port);
    return VCAND32_SUCCESS;
  });
}

Vcand32Status ncdActivateChannel(Vcand32Port handle, Vcand32Access mask) {
  return OnPort(handle, mask, [](Port& port) {
    port.active = true;
    BusApi()->SetActive(port.node.Handle(), TRUE);
    return VCAND32_SUCCESS;
  });
}

Vcand32Status ncdDeactivateChannel(Vcand32Port handle, Vcand32Access mask) {
  return OnPort(handle, mask, [](Port& port) {
    port.active = false;
    BusApi()->SetActive(port.node.Handle(), FALSE);
    return VCAND32_SUCCESS;
  });
}

Vcand32Status ncdSetChannelMode(Vcand32Port handle, Vcand32Access mask, int tx, int txrq) {
  return OnPort(handle, mask, [&](Port& port) {
    // Refused before SetEcho, so an unsupported request does not change the confirmation setting.
    if (txrq != 0) return VCAND32_NOT_SUPPORTED;
    BusApi()->SetEcho(port.node.Handle(), tx != 0);
    return VCAND32_SUCCESS;
  });
}

Vcand32Status ncdSetReceiveMode(Vcand32Port handle, uint8_t suppressErrorFrames, uint8_t suppressChipStates) {
  return OnPort(handle, [&](Port& port) {
    // Both flags act in NextEvent, so they also drop entries that were queued before this call.
    port.suppressErrorFrames = suppressErrorFrames != 0;
    port.suppressChipStates = suppressChipStates != 0;
    return VCAND32_SUCCESS;
  });
}

Vcand32Status ncdSetChannelAcceptance(Vcand32Port handle, Vcand32Access mask, const Vcand32Acceptance* filter) {
  return OnPort(handle, mask, [&](Port& port) {
    if (!filter) return VCAND32_WRONG_PARAMETER;
    // Bit 31 of the code selects the format; the other format's filter stays untouched.
    if (filter->code & VCAND32_EXT_ID) {
      port.extendedCode = filter->code & host::kCANMaxExtendedId;
      port.extendedMask = filter->mask & host::kCANMaxExtendedId;
      return VCAND32_SUCCESS;
    }
    // Works the code and mask out for all 2048 standard identifiers and replaces the whole set,
    // including ranges added or removed earlier. Code 0x120 with mask 0x7F0 leaves 0x120 to 0x12F
    // accepted.
    for (uint32_t id = 0; id <= host::kCANMaxStandardId; ++id)
      port.standardAccepted.set(id, ((id ^ filter->code) & filter->mask & host::kCANMaxStandardId) == 0);
    return VCAND32_SUCCESS;
  });
}

// Only widens the set, so on a freshly opened port, which accepts everything, it has no effect. To
// receive just 0x100 to 0x1FF, first remove 0 to 0x7FF and then add that range.
Vcand32Status ncdAddAcceptanceRange(Vcand32Port handle, Vcand32Access mask, uint32_t first, uint32_t last) {
  return OnPort(handle, mask, [&](Port& port) { return SetStandardRange(port, first, last, true); });
}

Vcand32Status ncdRemoveAcceptanceRange(Vcand32Port handle, Vcand32Access mask, uint32_t first, uint32_t last) {
  return OnPort(handle, mask, [&](Port& port) { return SetStandardRange(port, first, last, false); });
}

Vcand32Status ncdResetAcceptance(Vcand32Port handle, Vcand32Access mask, int extended) {
  return OnPort(handle, mask, [&](Port& port) {
    if (extended)
      port.extendedCode = port.extendedMask = 0;
    else
      port.standardAccepted.set();
    return VCAND32_SUCCESS;
  });
}

Vcand32Status ncdSetChannelBitrate(Vcand32Port handle, Vcand32Access mask, uint32_t bitRate) {
  return OnPort(handle, mask, [&](Port& port) { return SetBitRateOf(port, bitRate); });
}

Vcand32Status ncdSetChannelParams(Vcand32Port handle, Vcand32Access mask, const Vcand32ChipParams* params) {
  return OnPort(handle, mask, [&](Port& port) {
    if (!params) return VCAND32_WRONG_PARAMETER;
    // Only the bit rate counts; the other timing fields of the structure are ignored.
    return SetBitRateOf(port, params->bitRate);
  });
}

Vcand32Status ncdSetChannelParamsC200(Vcand32Port handle, Vcand32Access mask, uint8_t btr0, uint8_t btr1) {
  // The registers are reduced to a bit rate first, and a result of 0 is refused by SetBitRateOf.
  return OnPort(handle, mask, [&](Port& port) { return SetBitRateOf(port, BitRateFromTimingRegisters(btr0, btr1)); });
}

Vcand32Status ncdSetChannelOutput(Vcand32Port handle, Vcand32Access mask, int mode) {
  return OnPort(handle, mask, [&](Port& port) {
    if (mode != VCAND32_OUTPUT_SILENT && mode != VCAND32_OUTPUT_NORMAL) return VCAND32_WRONG_PARAMETER;
    // Only ncdTransmit looks at this flag, so a silent port goes on receiving.
    port.silent = mode == VCAND32_OUTPUT_SILENT;
    return VCAND32_SUCCESS;
  });
}

Vcand32Status ncdSetChannelTransceiver(Vcand32Port handle, Vcand32Access mask, int, int, int) {
  // The empty body still goes through OnPort, so a bad handle or mask is reported.
  return OnPort(handle, mask, [](Port&) { return VCAND32_SUCCESS; });
}

Vcand32Status ncdSetTimerRate(Vcand32Port handle, uint32_t rate) {
  return OnPort(handle, [&](Port&) { return rate == 0 ? VCAND32_SUCCESS : VCAND32_NOT_SUPPORTED; });
}

Vcand32Status ncdResetClock(Vcand32Port handle) {
  return OnPort(handle, [](Port& port) {
    port.clockBase = BusApi()->GetTickCount();
    return VCAND32_SUCCESS;
  });
}

Vcand32Status ncdSetNotification(Vcand32Port handle, HANDLE event, int queueLevel) {
  return OnPort(handle, [&](Port& port) {
    // Checked before the cast below, which would turn a negative level into a huge unsigned one.
    if (queueLevel < 1) return VCAND32_WRONG_PARAMETER;
    if (!BusApi()->SetNotification(port.node.Handle(), event, static_cast<uint32_t>(queueLevel)))
      return VCAND32_WRONG_PARAMETER;
    return VCAND32_SUCCESS;
  });
}

Vcand32Status ncdFlushReceiveQueue(Vcand32Port handle) {
  return OnPort(handle, [](Port& port) {
    BusApi()->Flush(port.node.Handle());
    return VCAND32_SUCCESS;
  });
}

Vcand32Status ncdFlushTransmitQueue(Vcand32Port handle, Vcand32Access mask) {
  return OnPort(handle, mask, [](Port&) { return VCAND32_SUCCESS; });
}

Vcand32Status ncdGetReceiveQueueLevel(Vcand32Port handle, int* level) {
  // Cleared first, so the caller reads 0 after any failure.
  if (level) *level = 0;
  return OnPort(handle, [&](Port& port) {
    if (!level) return VCAND32_WRONG_PARAMETER;
    // Counts what the node has queued, before filters and receive mode apply. A level of 3 can
    // therefore be followed by VCAND32_QUEUE_EMPTY when NextEvent drops all three.
    VirtualCANNodeStatus status;
    if (!port.node.GetStatus(&status)) return VCAND32_INVALID_PORT;
    *level = static_cast<int>(status.queued);
    return VCAND32_SUCCESS;
  });
}

Vcand32Status ncdTransmit(Vcand32Port handle, Vcand32Access mask, const Vcand32Event* event) {
  return OnPort(handle, mask, [&](Port& port) {
    // The tag is tested first because it tells which member of the union is in use; a received
    // event cannot be sent on without changing its tag.
    if (!event || event->tag != VCAND32_EVENT_TRANSMIT_MSG || event->tagData.msg.dlc > 8)
      return VCAND32_WRONG_PARAMETER;
    if (port.silent) return VCAND32_TX_REFUSED;
    const Vcand32Message& msg = event->tagData.msg;
    VirtualCANFrame frame;
    // Bit 31 moves from the identifier into its own field: 0x80000123 becomes extended with id
    // 0x123.
    frame.extended = (msg.id & VCAND32_EXT_ID) ? 1 : 0;
    frame.id = msg.id & ~VCAND32_EXT_ID;
    frame.remote = (msg.flags & VCAND32_MSG_REMOTE) ? 1 : 0;
    frame.length = msg.dlc;
    memcpy(frame.data, msg.data, sizeof frame.data);
    return StatusFromSend(port.node.Send(frame));
  });
}

Vcand32Status ncdReceive1(Vcand32Port handle, Vcand32Event* event) {
  return OnPort(handle, [&](Port& port) {
    if (!event) return VCAND32_WRONG_PARAMETER;
    return NextEvent(port, event) ? VCAND32_SUCCESS : VCAND32_QUEUE_EMPTY;
  });
}

Vcand32Status ncdReceive(Vcand32Port handle, int mode, HANDLE, int* count, Vcand32Event* events) {
  return OnPort(handle, [&](Port& port) {
    // A null events pointer is allowed only with a count of 0.
    if (mode != 0 || !count || *count < 0 || (*count > 0 && !events)) return VCAND32_WRONG_PARAMETER;
    // The loop tests the room before calling NextEvent, since that call removes an entry and
    // writes to the slot. With a count of 10 and 3 events waiting, *count comes back as 3.
    int read = 0;
    while (read < *count && NextEvent(port, &events[read])) ++read;
    *count = read;
    return read > 0 ? VCAND32_SUCCESS : VCAND32_QUEUE_EMPTY;
  });
}

Vcand32Status ncdRequestChipState(Vcand32Port handle, Vcand32Access mask) {
  return OnPort(handle, mask, [](Port& port) {
    // The answer arrives through the receive queue, behind what already waits there, and NextEvent
    // drops it if chip states are suppressed.
    BusApi()->PostStatus(port.node.Handle());
    return VCAND32_SUCCESS;
  });
}

Vcand32Status ncdGetState(Vcand32Port handle) {
  return OnPort(handle, [](Port& port) {
    VirtualCANNodeStatus status;
    if (!port.node.GetStatus(&status)) return VCAND32_INVALID_PORT;
    // Tested before the active flag, so a channel that is both bus-off and deactivated reports
    // VCAND32_BUS_OFF.
    if (status.state == ECANErrorState::BusOff) return VCAND32_BUS_OFF;
    if (!status.active) return VCAND32_PORT_OFFLINE;
    return VCAND32_SUCCESS;
  });
}

const char* ncdGetErrorString(Vcand32Status status) { return StatusText(status); }

const char* ncdGetEventString(const Vcand32Event* event) {
  // One buffer per thread, so threads do not overwrite each other's text and no lock is needed; a
  // caller that wants to keep a text must copy it before its next call.
  thread_local char text[128];
  if (!event) return "no event";
  const Vcand32Message& msg = event->tagData.msg;
  switch (event->tag) {
    case VCAND32_EVENT_RECEIVE_MSG:
    case VCAND32_EVENT_TRANSMIT_MSG: {
      int n = snprintf(text, sizeof text, "%s c=%u t=%u id=%X%s l=%u flags=%X", event->tag == VCAND32_EVENT_RECEIVE_MSG ? "RX" : "TX",
                       event->channelIndex, event->timeStamp, msg.id & ~VCAND32_EXT_ID, (msg.id & VCAND32_EXT_ID) ? "x" : "",
                       msg.dlc, msg.flags);
      // Each byte adds three characters, so the loop stops while they and the terminator still
      // fit. The limit of 8 keeps a larger dlc in the caller's event from reading past data.
      for (int i = 0; i < msg.dlc && i < 8 && n > 0 && n < static_cast<int>(sizeof text) - 4; ++i)
        n += snprintf(text + n, sizeof text - n, " %02X", msg.data[i]);
      break;
    }
    case VCAND32_EVENT_CHIP_STATE:
      snprintf(text, sizeof text, "CHIP STATE c=%u t=%u status=%u tx=%u rx=%u", event->channelIndex, event->timeStamp,
               event->tagData.chipState.busStatus, event->tagData.chipState.txErrors,
               event->tagData.chipState.rxErrors);
      break;
    default:
      snprintf(text, sizeof text, "event of kind %u", event->tag);
  }
  return text;
}
