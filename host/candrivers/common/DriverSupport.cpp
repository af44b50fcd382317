#include "host/candrivers/common/DriverSupport.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host::candrivers {

const QuenrixCANBusApi* BusApi() {
  static const QuenrixCANBusApi* api = [] {
    using Entry = const QuenrixCANBusApi* (*)(uint32_t);
    auto entry = reinterpret_cast<Entry>(dlsym(RTLD_DEFAULT, QUENRIX_CAN_BUS_API_SYMBOL));
    const QuenrixCANBusApi* table = entry ? entry(kQuenrixCANBusApiVersion) : nullptr;
    if (table && table->size < sizeof(QuenrixCANBusApi)) table = nullptr;
    return table;
  }();
  return api;
}

std::string ChannelBus(const char* library, const std::string& channel, const char* defaultBus) {
  std::string name = std::string("QUENRIX_CAN_BUS_") + library + "_" + channel;
  const char* value = getenv(name.c_str());
  std::string bus = value ? value : (defaultBus ? defaultBus : "");
  if (bus == "none") bus.clear();
  return bus;
}

std::string ChannelBus(const char* library, int channel) {
  if (channel < 0 || channel >= kMaxChannels) return std::string();
  return ChannelBus(library, std::to_string(channel), channel == 0 ? "can0" : nullptr);
}

uint32_t BitRateFromTimingRegisters(uint8_t btr0, uint8_t btr1) {
  constexpr uint32_t kClock = 16000000;
  uint32_t prescaler = 2u * ((btr0 & 0x3Fu) + 1u);
  uint32_t quanta = 3u + (btr1 & 0x0Fu) + ((btr1 >> 4) & 0x07u);
  return kClock / (prescaler * quanta);
}

void LogLine(int level, const char* format, ...) {
  const QuenrixCANBusApi* api = BusApi();
  if (!api) return;
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  api->Log(level, text);
}

void CopyText(char* target, size_t size, const std::string& text) {
  if (!target || size == 0) return;
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  memcpy(target, text.data(), n);
  target[n] = '\0';
}

bool CBusNode::Open(const std::string& bus, const std::string& nodeName, uint32_t capacity, bool echo, bool active) {
  Close();
  const QuenrixCANBusApi* api = BusApi();
  if (!api || bus.empty()) return false;
  m_node = api->OpenNode(bus.c_str(), nodeName.c_str(), capacity, echo ? TRUE : FALSE, active ? TRUE : FALSE);
  return m_node != nullptr;
}

void CBusNode::Close() {
  if (!m_node) return;
  BusApi()->CloseHandle(m_node);
  m_node = nullptr;
}

ECANSendResult CBusNode::Send(const VirtualCANFrame& frame) const {
  if (!m_node) return ECANSendResult::Closed;
  return static_cast<ECANSendResult>(BusApi()->Send(m_node, &frame));
}

bool CBusNode::Receive(VirtualCANEntry* entry) const { return m_node && BusApi()->Receive(m_node, entry); }

bool CBusNode::GetStatus(VirtualCANNodeStatus* status) const { return m_node && BusApi()->GetStatus(m_node, status); }

}  // namespace host::candrivers
