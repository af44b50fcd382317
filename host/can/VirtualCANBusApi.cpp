#include "host/can/VirtualCANBusApi.h"

#include "host/can/VirtualCANBus.h"
#include "host/kernel/HostLog.h"
#include "host/kernel/Tick.h"
#include "host/kernel/Wait.h"

namespace host {
namespace {

std::shared_ptr<CVirtualCANNode> Node(HANDLE handle) { return LookupVirtualCANNode(handle); }

// Runs `action` on the node behind the handle; FALSE for a handle that is not a node.
template <class F>
BOOL WithNode(HANDLE handle, F action) {
  auto node = Node(handle);
  if (!node) return FALSE;
  action(*node);
  return TRUE;
}

HANDLE ApiOpenNode(const char* busName, const char* nodeName, uint32_t capacity, BOOL echo, BOOL active) {
  VirtualCANNodeOptions options;
  options.capacity = capacity;
  options.echo = echo != FALSE;
  options.active = active != FALSE;
  return OpenVirtualCANNode(busName ? busName : "", nodeName ? nodeName : "", options);
}

int32_t ApiSend(HANDLE handle, const VirtualCANFrame* frame) {
  auto node = Node(handle);
  if (!node) return static_cast<int32_t>(ECANSendResult::Closed);
  if (!frame) return static_cast<int32_t>(ECANSendResult::Invalid);
  return static_cast<int32_t>(node->Send(*frame));
}

BOOL ApiReceive(HANDLE handle, VirtualCANEntry* entry) {
  auto node = Node(handle);
  return node && node->Receive(entry) ? TRUE : FALSE;
}

BOOL ApiGetStatus(HANDLE handle, VirtualCANNodeStatus* status) {
  if (!status) return FALSE;
  return WithNode(handle, [&](CVirtualCANNode& node) { *status = node.GetStatus(); });
}

BOOL ApiFlush(HANDLE handle) {
  return WithNode(handle, [](CVirtualCANNode& node) { node.Flush(); });
}

BOOL ApiSetEcho(HANDLE handle, BOOL echo) {
  return WithNode(handle, [&](CVirtualCANNode& node) { node.SetEcho(echo != FALSE); });
}

BOOL ApiSetActive(HANDLE handle, BOOL active) {
  return WithNode(handle, [&](CVirtualCANNode& node) { node.SetActive(active != FALSE); });
}

BOOL ApiSetBitRate(HANDLE handle, uint32_t bitsPerSecond) {
  return WithNode(handle, [&](CVirtualCANNode& node) { node.SetBitRate(bitsPerSecond); });
}

BOOL ApiSetCapacity(HANDLE handle, uint32_t capacity) {
  return WithNode(handle, [&](CVirtualCANNode& node) { node.SetCapacity(capacity); });
}

BOOL ApiSetSignalLevel(HANDLE handle, uint32_t level) {
  return WithNode(handle, [&](CVirtualCANNode& node) { node.SetSignalLevel(level); });
}

BOOL ApiSetNotification(HANDLE handle, HANDLE eventHandle, uint32_t level) {
  std::shared_ptr<CEvent> event;
  if (eventHandle) {
    event = LookupEvent(eventHandle);
    if (!event) return FALSE;
  }
  return WithNode(handle, [&](CVirtualCANNode& node) { node.SetNotification(event, level); });
}

BOOL ApiPostStatus(HANDLE handle) {
  return WithNode(handle, [](CVirtualCANNode& node) { node.PostStatus(); });
}

HANDLE ApiCreateEvent(BOOL manualReset, BOOL initialState) {
  return ::CreateEvent(nullptr, manualReset, initialState, nullptr);
}

void ApiLog(int level, const char* text) {
  if (level < 0) level = 0;
  if (level > static_cast<int>(ELogLevel::Fatal)) level = static_cast<int>(ELogLevel::Fatal);
  Log(static_cast<ELogLevel>(level), "%s", text ? text : "");
}

const QuenrixCANBusApi kApi = {
    kQuenrixCANBusApiVersion,
    sizeof(QuenrixCANBusApi),
    ApiOpenNode,
    ApiSend,
    ApiReceive,
    ApiGetStatus,
    ApiFlush,
    ApiSetEcho,
    ApiSetActive,
    ApiSetBitRate,
    ApiSetCapacity,
    ApiSetSignalLevel,
    ApiSetNotification,
    ApiPostStatus,
    ApiCreateEvent,
    ::SetEvent,
    ::ResetEvent,
    ::CloseHandle,
    ::WaitForMultipleObjects,
    ::GetTickCount,
    ApiLog,
};

}  // namespace
}  // namespace host

extern "C" __attribute__((visibility("default"), used)) const QuenrixCANBusApi* QuenrixVirtualCANBusApi(
    uint32_t version) {
  return version == kQuenrixCANBusApiVersion ? &host::kApi : nullptr;
}
