#include "host/can/VirtualCanBusApi.h"

#include "host/can/VirtualCanBus.h"
#include "host/kernel/HostLog.h"
#include "host/kernel/Tick.h"
#include "host/kernel/Wait.h"

namespace host {
namespace {

std::shared_ptr<CVirtualCanNode> Node(HANDLE handle) { return LookupVirtualCanNode(handle); }

// Runs `action` on the node behind the handle; FALSE for a handle that is not a node.
template <class F>
BOOL WithNode(HANDLE handle, F action) {
  auto node = Node(handle);
  if (!node) return FALSE;
  action(*node);
  return TRUE;
}

HANDLE ApiOpenNode(const char* busName, const char* nodeName, uint32_t capacity, BOOL echo, BOOL active) {
  VirtualCanNodeOptions options;
  options.capacity = capacity;
  options.echo = echo != FALSE;
  options.active = active != FALSE;
  return OpenVirtualCanNode(busName ? busName : "", nodeName ? nodeName : "", options);
}

int32_t ApiSend(HANDLE handle, const VirtualCanFrame* frame) {
  auto node = Node(handle);
  if (!node) return static_cast<int32_t>(ECanSendResult::Closed);
  if (!frame) return static_cast<int32_t>(ECanSendResult::Invalid);
  return static_cast<int32_t>(node->Send(*frame));
}

BOOL ApiReceive(HANDLE handle, VirtualCanEntry* entry) {
  auto node = Node(handle);
  return node && node->Receive(entry) ? TRUE : FALSE;
}

BOOL ApiGetStatus(HANDLE handle, VirtualCanNodeStatus* status) {
  if (!status) return FALSE;
  return WithNode(handle, [&](CVirtualCanNode& node) { *status = node.GetStatus(); });
}

BOOL ApiFlush(HANDLE handle) {
  return WithNode(handle, [](CVirtualCanNode& node) { node.Flush(); });
}

BOOL ApiSetEcho(HANDLE handle, BOOL echo) {
  return WithNode(handle, [&](CVirtualCanNode& node) { node.SetEcho(echo != FALSE); });
}

BOOL ApiSetActive(HANDLE handle, BOOL active) {
  return WithNode(handle, [&](CVirtualCanNode& node) { node.SetActive(active != FALSE); });
}

BOOL ApiSetBitRate(HANDLE handle, uint32_t bitsPerSecond) {
  return WithNode(handle, [&](CVirtualCanNode& node) { node.SetBitRate(bitsPerSecond); });
}

BOOL ApiSetCapacity(HANDLE handle, uint32_t capacity) {
  return WithNode(handle, [&](CVirtualCanNode& node) { node.SetCapacity(capacity); });
}

BOOL ApiSetSignalLevel(HANDLE handle, uint32_t level) {
  return WithNode(handle, [&](CVirtualCanNode& node) { node.SetSignalLevel(level); });
}

BOOL ApiSetNotification(HANDLE handle, HANDLE eventHandle, uint32_t level) {
  std::shared_ptr<CEvent> event;
  if (eventHandle) {
    event = LookupEvent(eventHandle);
    if (!event) return FALSE;
  }
  return WithNode(handle, [&](CVirtualCanNode& node) { node.SetNotification(event, level); });
}

BOOL ApiPostStatus(HANDLE handle) {
  return WithNode(handle, [](CVirtualCanNode& node) { node.PostStatus(); });
}

HANDLE ApiCreateEvent(BOOL manualReset, BOOL initialState) {
  return ::CreateEvent(nullptr, manualReset, initialState, nullptr);
}

void ApiLog(int level, const char* text) {
  if (level < 0) level = 0;
  if (level > static_cast<int>(ELogLevel::Fatal)) level = static_cast<int>(ELogLevel::Fatal);
  Log(static_cast<ELogLevel>(level), "%s", text ? text : "");
}

const QuenrixCanBusApi kApi = {
    kQuenrixCanBusApiVersion,
    sizeof(QuenrixCanBusApi),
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

extern "C" __attribute__((visibility("default"), used)) const QuenrixCanBusApi* QuenrixVirtualCanBusApi(
    uint32_t version) {
  return version == kQuenrixCanBusApiVersion ? &host::kApi : nullptr;
}
