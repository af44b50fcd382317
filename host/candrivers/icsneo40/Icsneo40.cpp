// icsneo40 over the virtual CAN bus: an open device holds one node per wired network.

#include "host/candrivers/icsneo40/Icsneo40.h"

#include <cstring>
#include <deque>
#include <string>

#include "host/candrivers/common/DriverSupport.h"

namespace host::candrivers {
namespace {

constexpr const char* kLibrary = "icsneo40";
constexpr int kDeviceNumber = 1;
constexpr uint32_t kNetworkCapacity = ICSNEO40_MAX_MESSAGES / 2;
constexpr int kVersion = 1;

struct Network {
  CBusNode node;
  uint32_t overrunsSeen = 0;
};

struct Device {
  ~Device() {
    if (closed) BusApi()->CloseHandle(closed);
  }
  bool open = true;
  Network networks[2];    // network 1, network 2
  HANDLE closed = nullptr;  // manual-reset event, set when the device closes: ends waits
  std::deque<int> errors;
  int lastError = ICSNEO40_ERROR_NONE;
};

std::mutex g_lock;  // guards every device's fields; never held while waiting
CHandleTable<Device> g_devices;
bool g_bDeviceInUse = false;

std::string NetworkBus(int index) { return ChannelBus(kLibrary, index); }

bool AnyNetworkWired() { return BusApi() && (!NetworkBus(0).empty() || !NetworkBus(1).empty()); }

void AddError(Device& device, int error) {
  if (device.errors.size() < static_cast<size_t>(ICSNEO40_MAX_ERRORS)) device.errors.push_back(error);
}

int Fail(Device& device, int error) {
  device.lastError = error;
  AddError(device, error);
  return 0;
}

int Succeed(Device& device) {
  device.lastError = ICSNEO40_ERROR_NONE;
  return 1;
}

// The open device of a handle, under g_lock; null (with the reason recorded where there is a
// device) otherwise.
std::shared_ptr<Device> OpenDevice(Icsneo40Handle handle) {
  auto device = g_devices.Find(static_cast<int64_t>(handle));
  if (device && !device->open) {
    device->lastError = ICSNEO40_ERROR_DEVICE_CLOSED;
    return nullptr;
  }
  return device;
}

// The network of a network number that has a bus, or null.
Network* WiredNetwork(Device& device, int networkId) {
  if (networkId != ICSNEO40_NETWORK_1 && networkId != ICSNEO40_NETWORK_2) return nullptr;
  Network& network = device.networks[networkId - 1];
  return network.node.IsOpen() ? &network : nullptr;
}

void CloseDevice(Device& device) {
  if (!device.open) return;
  device.open = false;
  for (Network& network : device.networks) network.node.Close();
  BusApi()->SetEvent(device.closed);
  g_bDeviceInUse = false;
}

void ToMessage(Device& device, Network& network, int networkId, const VirtualCANEntry& entry,
               Icsneo40Message* message) {
  memset(message, 0, sizeof *message);
  message->timeStamp = entry.frame.time;
  message->networkId = static_cast<uint8_t>(networkId);
  message->protocol = ICSNEO40_PROTOCOL_CAN;
  if (entry.kind == ECANEntryKind::Frame) {
    message->arbId = entry.frame.id;
    message->numberBytesData = entry.frame.length;
    memcpy(message->data, entry.frame.data, sizeof message->data);
    if (entry.frame.extended) message->statusBits |= ICSNEO40_STATUS_EXTENDED;
    if (entry.frame.remote) message->statusBits |= ICSNEO40_STATUS_REMOTE;
    if (entry.echo) message->statusBits |= ICSNEO40_STATUS_TX;
  } else {
    message->statusBits = ICSNEO40_STATUS_ERROR;
    message->numberBytesData = 3;
    message->data[0] = static_cast<uint8_t>(entry.state);
    message->data[1] = static_cast<uint8_t>(entry.txErrors > 255 ? 255 : entry.txErrors);
    message->data[2] = static_cast<uint8_t>(entry.rxErrors);
    if (entry.kind == ECANEntryKind::Status && entry.state == ECANErrorState::BusOff)
      AddError(device, ICSNEO40_ERROR_BUS_OFF);
  }
  if (entry.overruns != network.overrunsSeen) {
    network.overrunsSeen = entry.overruns;
    message->statusBits |= ICSNEO40_STATUS_OVERRUN;
    AddError(device, ICSNEO40_ERROR_RX_OVERFLOW);
  }
}

int ErrorFromSend(ECANSendResult result) {
  switch (result) {
    case ECANSendResult::Sent: return ICSNEO40_ERROR_NONE;
    case ECANSendResult::Refused: return ICSNEO40_ERROR_TX_REFUSED;
    case ECANSendResult::BusOff: return ICSNEO40_ERROR_BUS_OFF;
    case ECANSendResult::BitRateError: return ICSNEO40_ERROR_TX_FAILED;
    case ECANSendResult::Invalid: return ICSNEO40_ERROR_INVALID_PARAMETER;
    case ECANSendResult::Closed:
    case ECANSendResult::Offline: return ICSNEO40_ERROR_NO_NETWORK;
  }
  return ICSNEO40_ERROR_INVALID_PARAMETER;
}

struct ErrorInfo {
  int number;
  const char* shortText;
  const char* text;
  int severity;
  int restart;
};

const ErrorInfo kErrors[] = {
    {ICSNEO40_ERROR_NONE, "No error", "No error.", 0, 0},
    {ICSNEO40_ERROR_RX_OVERFLOW, "Rx overflow", "The receive buffer was full: messages were lost.", 1, 0},
    {ICSNEO40_ERROR_TX_REFUSED, "Tx refused", "The device refused the message.", 1, 0},
    {ICSNEO40_ERROR_BUS_OFF, "Bus off", "The network is bus-off: nothing is sent or received.", 2, 0},
    {ICSNEO40_ERROR_TX_FAILED, "Tx failed", "The message did not get onto the bus (bit rate).", 2, 0},
    {ICSNEO40_ERROR_NO_NETWORK, "No network", "The network does not exist or has no bus.", 2, 0},
    {ICSNEO40_ERROR_INVALID_PARAMETER, "Invalid parameter", "A parameter of the call is invalid.", 2, 0},
    {ICSNEO40_ERROR_DEVICE_CLOSED, "Device closed", "The device of this handle is closed.", 2, 1},
    {ICSNEO40_ERROR_DEVICE_IN_USE, "Device in use", "The device is open through another handle.", 2, 0},
};

void CopyOut(char* target, int* room, const char* text) {
  if (!target || !room || *room <= 0) return;
  CopyText(target, static_cast<size_t>(*room), text);
  *room = static_cast<int>(strlen(target));
}

}  // namespace
}  // namespace host::candrivers

using namespace host::candrivers;
using host::VirtualCANEntry;
using host::VirtualCANFrame;

int icsneoFindNeoDevices(uint32_t deviceTypeMask, Icsneo40Device* devices, int* count) {
  if (!count || *count < 0 || (*count > 0 && !devices)) return 0;
  std::lock_guard<std::mutex> guard(g_lock);
  int room = *count;
  *count = 0;
  if (room > 0 && (deviceTypeMask & ICSNEO40_DEVICE_TYPE_DUAL_CAN) && AnyNetworkWired()) {
    devices[0] = Icsneo40Device{ICSNEO40_DEVICE_TYPE_DUAL_CAN, kDeviceNumber, 30001, 0};
    *count = 1;
  } else if (BusApi()) {
    LogLine(0, "icsneo40: no network is wired (QUENRIX_CAN_BUS_icsneo40_0, QUENRIX_CAN_BUS_icsneo40_1)");
  }
  return 1;
}

int icsneoOpenNeoDevice(const Icsneo40Device* info, Icsneo40Handle* handle, const uint8_t*, int, int) {
  if (!handle) return 0;
  *handle = 0;
  if (!info || info->handle != kDeviceNumber) return 0;
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_bDeviceInUse || !AnyNetworkWired()) return 0;
  auto device = std::make_shared<Device>();
  device->closed = BusApi()->CreateEvent(TRUE, FALSE);
  if (!device->closed) return 0;
  for (int n = 0; n < 2; ++n) {
    std::string bus = NetworkBus(n);
    if (!bus.empty())
      device->networks[n].node.Open(bus, std::string(kLibrary) + ":" + std::to_string(n), kNetworkCapacity, true,
                                    true);
  }
  g_bDeviceInUse = true;
  *handle = static_cast<Icsneo40Handle>(g_devices.Add(device));
  return 1;
}

int icsneoClosePort(Icsneo40Handle handle, int* errorCount) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto device = OpenDevice(handle);
  if (!device) return 0;
  CloseDevice(*device);
  if (errorCount) *errorCount = static_cast<int>(device->errors.size());
  return 1;
}

int icsneoFreeObject(Icsneo40Handle handle) {
  std::shared_ptr<Device> device;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    device = g_devices.Remove(static_cast<int64_t>(handle));
    if (!device) return 0;
    CloseDevice(*device);
  }
  return 1;
}

int icsneoGetMessages(Icsneo40Handle handle, Icsneo40Message* messages, int* count, int* errorCount) {
  if (count) *count = 0;
  std::lock_guard<std::mutex> guard(g_lock);
  auto device = OpenDevice(handle);
  if (!device) return 0;
  if (!messages || !count) return Fail(*device, ICSNEO40_ERROR_INVALID_PARAMETER);
  int read = 0;
  VirtualCANEntry entry;
  for (int n = 0; n < 2; ++n) {
    Network& network = device->networks[n];
    while (read < ICSNEO40_MAX_MESSAGES && network.node.Receive(&entry))
      ToMessage(*device, network, n + 1, entry, &messages[read++]);
  }
  *count = read;
  if (errorCount) *errorCount = static_cast<int>(device->errors.size());
  return Succeed(*device);
}

int icsneoTxMessages(Icsneo40Handle handle, const Icsneo40Message* messages, int networkId, int count) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto device = OpenDevice(handle);
  if (!device) return 0;
  if (!messages || count < 1) return Fail(*device, ICSNEO40_ERROR_INVALID_PARAMETER);
  Network* network = WiredNetwork(*device, networkId);
  if (!network) return Fail(*device, ICSNEO40_ERROR_NO_NETWORK);
  for (int i = 0; i < count; ++i) {
    const Icsneo40Message& message = messages[i];
    if (message.numberBytesData > 8) return Fail(*device, ICSNEO40_ERROR_INVALID_PARAMETER);
    VirtualCANFrame frame;
    frame.id = message.arbId;
    frame.extended = (message.statusBits & ICSNEO40_STATUS_EXTENDED) ? 1 : 0;
    frame.remote = (message.statusBits & ICSNEO40_STATUS_REMOTE) ? 1 : 0;
    frame.length = message.numberBytesData;
    memcpy(frame.data, message.data, sizeof frame.data);
    int error = ErrorFromSend(network->node.Send(frame));
    if (error != ICSNEO40_ERROR_NONE) return Fail(*device, error);
  }
  return Succeed(*device);
}

int icsneoWaitForRxMessagesWithTimeOut(Icsneo40Handle handle, uint32_t timeoutMs) {
  HANDLE handles[3];
  DWORD count = 0;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    auto device = OpenDevice(handle);
    if (!device) return 0;
    for (Network& network : device->networks)
      if (network.node.IsOpen()) handles[count++] = network.node.Handle();
    handles[count++] = device->closed;
  }
  DWORD result = BusApi()->WaitForMultipleObjects(count, handles, FALSE, timeoutMs);
  return result < WAIT_OBJECT_0 + count - 1 ? 1 : 0;
}

int icsneoGetTimeStampForMsg(Icsneo40Handle handle, const Icsneo40Message* message, double* seconds) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto device = OpenDevice(handle);
  if (!device) return 0;
  if (!message || !seconds) return Fail(*device, ICSNEO40_ERROR_INVALID_PARAMETER);
  *seconds = message->timeStamp / 1000.0;
  return Succeed(*device);
}

int icsneoSetBitRate(Icsneo40Handle handle, int bitRate, int networkId) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto device = OpenDevice(handle);
  if (!device) return 0;
  if (bitRate <= 0) return Fail(*device, ICSNEO40_ERROR_INVALID_PARAMETER);
  Network* network = WiredNetwork(*device, networkId);
  if (!network) return Fail(*device, ICSNEO40_ERROR_NO_NETWORK);
  BusApi()->SetBitRate(network->node.Handle(), static_cast<uint32_t>(bitRate));
  return Succeed(*device);
}

int icsneoGetLastAPIError(Icsneo40Handle handle, uint32_t* errorNumber) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto device = g_devices.Find(static_cast<int64_t>(handle));
  if (!device || !errorNumber) return 0;
  *errorNumber = static_cast<uint32_t>(device->lastError);
  return 1;
}

int icsneoGetErrorMessages(Icsneo40Handle handle, int* errors, int* count) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto device = g_devices.Find(static_cast<int64_t>(handle));
  if (!device || !count || *count < 0 || (*count > 0 && !errors)) return 0;
  int taken = 0;
  while (taken < *count && !device->errors.empty()) {
    errors[taken++] = device->errors.front();
    device->errors.pop_front();
  }
  *count = taken;
  return 1;
}

int icsneoGetErrorInfo(int errorNumber, char* description, char* shortDescription, int* maxLength,
                       int* maxShortLength, int* severity, int* restartNeeded) {
  for (const ErrorInfo& info : kErrors) {
    if (info.number != errorNumber) continue;
    CopyOut(description, maxLength, info.text);
    CopyOut(shortDescription, maxShortLength, info.shortText);
    if (severity) *severity = info.severity;
    if (restartNeeded) *restartNeeded = info.restart;
    return 1;
  }
  return 0;
}

int icsneoGetDLLVersion() { return kVersion; }
