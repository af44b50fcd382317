// canusbdrv over the virtual CAN bus: an open adapter is one node on its bus.

#include "host/candrivers/canusbdrv/Canusbdrv.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/candrivers/common/DriverSupport.h"

namespace host::candrivers {
namespace {

constexpr const char* kLibrary = "canusbdrv";

struct Adapter {
  int number = 0;
  std::string bus;
  CBusNode node;
  bool timestamps = false;
  uint32_t code = 0;
  uint32_t mask = 0xFFFFFFFF;
  uint32_t overrunsReported = 0;
};

std::mutex g_lock;
CHandleTable<Adapter> g_adapters;

std::string AdapterName(int number) { return std::string(kLibrary) + std::to_string(number); }

// The bit rate a text names, or 0.
uint32_t ParseBitRate(const char* text) {
  if (!text) return 0;
  static const char* const kRates[] = {"10", "20", "50", "100", "125", "250", "500", "800", "1000"};
  for (const char* rate : kRates)
    if (strcmp(text, rate) == 0) return static_cast<uint32_t>(atoi(rate)) * 1000;
  if (strlen(text) == 6 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    char* end = nullptr;
    unsigned long registers = strtoul(text + 2, &end, 16);
    if (end && *end == '\0')
      return BitRateFromTimingRegisters(static_cast<uint8_t>(registers >> 8), static_cast<uint8_t>(registers));
  }
  return 0;
}

bool IsOpen(int number) {
  for (auto& adapter : g_adapters.GetAll())
    if (adapter->number == number) return true;
  return false;
}

// The adapter a name picks (the lowest wired for none), or -1.
int PickAdapter(const char* name, std::string* bus) {
  for (int n = 0; n < kMaxChannels; ++n) {
    std::string wired = ChannelBus(kLibrary, n);
    if (wired.empty()) continue;
    if (name && *name && AdapterName(n) != name) continue;
    *bus = wired;
    return n;
  }
  return -1;
}

bool Passes(const Adapter& adapter, const VirtualCANFrame& frame) {
  uint32_t bits = frame.extended ? kCANMaxExtendedId : kCANMaxStandardId;
  return ((frame.id ^ adapter.code) & ~adapter.mask & bits) == 0;
}

CanusbdrvResult ResultFromSend(ECANSendResult result) {
  switch (result) {
    case ECANSendResult::Sent: return CANUSBDRV_OK;
    case ECANSendResult::Refused: return CANUSBDRV_ERROR_TX_FULL;
    case ECANSendResult::BusOff: return CANUSBDRV_ERROR_BUS_OFF;
    case ECANSendResult::BitRateError: return CANUSBDRV_ERROR_TX_FAILED;
    case ECANSendResult::Invalid: return CANUSBDRV_ERROR_INVALID_PARAMETER;
    case ECANSendResult::Closed:
    case ECANSendResult::Offline: return CANUSBDRV_ERROR_INVALID_HANDLE;
  }
  return CANUSBDRV_ERROR_GENERAL;
}

}  // namespace
}  // namespace host::candrivers

using namespace host::candrivers;
using host::ECANEntryKind;
using host::ECANErrorState;
using host::VirtualCANEntry;
using host::VirtualCANFrame;
using host::VirtualCANNodeStatus;

CanusbdrvHandle canusb_Open(const char* adapterName, const char* bitRate, uint32_t acceptanceCode,
                            uint32_t acceptanceMask, uint32_t flags) {
  uint32_t rate = ParseBitRate(bitRate);
  if (rate == 0 || (flags & ~CANUSBDRV_FLAG_TIMESTAMP) != 0) return CANUSBDRV_ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> guard(g_lock);
  if (!BusApi()) return CANUSBDRV_ERROR_NO_ADAPTER;
  std::string bus;
  int number = PickAdapter(adapterName, &bus);
  if (number < 0) {
    LogLine(0, "canusbdrv: no adapter %s is wired (QUENRIX_CAN_BUS_canusbdrv_<n>)",
            adapterName && *adapterName ? adapterName : "at all");
    return CANUSBDRV_ERROR_NO_ADAPTER;
  }
  if (IsOpen(number)) return CANUSBDRV_ERROR_IN_USE;
  auto adapter = std::make_shared<Adapter>();
  adapter->number = number;
  adapter->bus = bus;
  adapter->timestamps = (flags & CANUSBDRV_FLAG_TIMESTAMP) != 0;
  adapter->code = acceptanceCode;
  adapter->mask = acceptanceMask;
  if (!adapter->node.Open(bus, AdapterName(number), CANUSBDRV_RX_QUEUE, false, true)) return CANUSBDRV_ERROR_NO_ADAPTER;
  BusApi()->SetBitRate(adapter->node.Handle(), rate);
  return g_adapters.Add(adapter);
}

CanusbdrvResult canusb_Close(CanusbdrvHandle handle) {
  std::shared_ptr<Adapter> adapter;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    adapter = g_adapters.Remove(handle);
  }
  return adapter ? CANUSBDRV_OK : CANUSBDRV_ERROR_INVALID_HANDLE;
}

CanusbdrvResult canusb_Read(CanusbdrvHandle handle, CanusbdrvMessage* message) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto adapter = g_adapters.Find(handle);
  if (!adapter) return CANUSBDRV_ERROR_INVALID_HANDLE;
  if (!message) return CANUSBDRV_ERROR_INVALID_PARAMETER;
  VirtualCANEntry entry;
  while (adapter->node.Receive(&entry)) {
    if (entry.kind != ECANEntryKind::Frame || !Passes(*adapter, entry.frame)) continue;
    memset(message, 0, sizeof *message);
    message->id = entry.frame.id;
    message->timestamp = adapter->timestamps ? entry.frame.time : 0;
    message->flags = static_cast<uint8_t>((entry.frame.extended ? CANUSBDRV_MSG_EXTENDED : 0) |
                                          (entry.frame.remote ? CANUSBDRV_MSG_RTR : 0));
    message->len = entry.frame.length;
    memcpy(message->data, entry.frame.data, sizeof message->data);
    return CANUSBDRV_OK;
  }
  return CANUSBDRV_ERROR_NO_MESSAGE;
}

CanusbdrvResult canusb_Write(CanusbdrvHandle handle, const CanusbdrvMessage* message) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto adapter = g_adapters.Find(handle);
  if (!adapter) return CANUSBDRV_ERROR_INVALID_HANDLE;
  if (!message || message->len > 8) return CANUSBDRV_ERROR_INVALID_PARAMETER;
  VirtualCANFrame frame;
  frame.id = message->id;
  frame.extended = (message->flags & CANUSBDRV_MSG_EXTENDED) ? 1 : 0;
  frame.remote = (message->flags & CANUSBDRV_MSG_RTR) ? 1 : 0;
  frame.length = message->len;
  memcpy(frame.data, message->data, sizeof frame.data);
  return ResultFromSend(adapter->node.Send(frame));
}

CanusbdrvResult canusb_Status(CanusbdrvHandle handle) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto adapter = g_adapters.Find(handle);
  if (!adapter) return CANUSBDRV_ERROR_INVALID_HANDLE;
  VirtualCANNodeStatus status;
  if (!adapter->node.GetStatus(&status)) return CANUSBDRV_ERROR_INVALID_HANDLE;
  CanusbdrvResult flags = 0;
  switch (status.state) {
    case ECANErrorState::Active: break;
    case ECANErrorState::Warning: flags |= CANUSBDRV_STATUS_ERROR_WARNING; break;
    case ECANErrorState::Passive: flags |= CANUSBDRV_STATUS_ERROR_WARNING | CANUSBDRV_STATUS_ERROR_PASSIVE; break;
    case ECANErrorState::BusOff: flags |= CANUSBDRV_STATUS_BUS_ERROR; break;
  }
  if (status.overruns != adapter->overrunsReported) {
    adapter->overrunsReported = status.overruns;
    flags |= CANUSBDRV_STATUS_DATA_OVERRUN;
  }
  return flags;
}

CanusbdrvResult canusb_VersionInfo(CanusbdrvHandle handle, char* text) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto adapter = g_adapters.Find(handle);
  if (!adapter) return CANUSBDRV_ERROR_INVALID_HANDLE;
  if (!text) return CANUSBDRV_ERROR_INVALID_PARAMETER;
  CopyText(text, CANUSBDRV_VERSION_TEXT, "V0100 " + AdapterName(adapter->number) + " on " + adapter->bus);
  return CANUSBDRV_OK;
}

CanusbdrvResult canusb_Flush(CanusbdrvHandle handle, uint8_t flags) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto adapter = g_adapters.Find(handle);
  if (!adapter) return CANUSBDRV_ERROR_INVALID_HANDLE;
  if (flags & 0x01) BusApi()->Flush(adapter->node.Handle());
  return CANUSBDRV_OK;
}
