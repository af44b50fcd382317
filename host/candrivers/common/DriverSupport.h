#pragma once
// What the four CAN driver libraries share: the way to the program's virtual buses, the channel
// settings, a table of driver handles and the bit-timing arithmetic.
//
// Settings: adapter channel <n> of library <lib> is wired to the virtual bus named by the
// environment variable QUENRIX_CAN_BUS_<lib>_<n> (for example QUENRIX_CAN_BUS_vcinpl_0=can1),
// read when the library looks the channel up (vcand32: when the driver opens). Unset, channel 0 is wired to "can0" and every other
// channel is absent; an empty value or "none" makes the channel absent. An absent channel is
// answered as the library answers for a channel that has no hardware behind it.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/can/VirtualCANBusApi.h"

namespace host::candrivers {

// The program's bus interface, or null when the process exports none (then every library
// answers as a driver with no adapter attached).
const QuenrixCANBusApi* BusApi();

// Channels 0 to kMaxChannels - 1 can be configured.
constexpr int kMaxChannels = 16;

// The bus name a channel is wired to, or "" when the channel is absent. `channel` is the text
// after the library name in the variable's name ("0", "virtual1" ...); `defaultBus` is used when
// the variable is unset.
std::string ChannelBus(const char* library, const std::string& channel, const char* defaultBus);
// The same for numbered channels with the default above ("can0" for channel 0).
std::string ChannelBus(const char* library, int channel);

// Bit rate of a controller clocked at 16 MHz from its two bus-timing register bytes: prescaler
// (BTR0 bits 0-5) + 1 times 2, and a bit of 3 + TSEG1 (BTR1 bits 0-3) + TSEG2 (BTR1 bits 4-6)
// time quanta. 0x01/0x1C is 250 kbit/s, 0x00/0x1C 500 kbit/s.
uint32_t BitRateFromTimingRegisters(uint8_t btr0, uint8_t btr1);

// A line for the host log (level as host::ELogLevel: 0 debug); lost when the process has no
// bus interface.
void LogLine(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Copies a text into a fixed buffer, always terminated, cut when too long.
void CopyText(char* target, size_t size, const std::string& text);

// Driver handles: small positive numbers naming shared objects, so that a call in flight keeps
// its object alive while another thread closes the handle. Numbers are not reused until the
// counter wraps.
template <class T>
class CHandleTable {
 public:
  int32_t Add(std::shared_ptr<T> object) {
    std::lock_guard<std::mutex> guard(m_lock);
    do {
      m_next = m_next >= 0x7FFFFFFF ? 1 : m_next + 1;
    } while (m_objects.count(m_next));
    m_objects[m_next] = std::move(object);
    return m_next;
  }

  std::shared_ptr<T> Find(int64_t id) const {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_objects.find(id);
    return it == m_objects.end() ? nullptr : it->second;
  }

  std::shared_ptr<T> Remove(int64_t id) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_objects.find(id);
    if (it == m_objects.end()) return nullptr;
    auto object = std::move(it->second);
    m_objects.erase(it);
    return object;
  }

  std::vector<std::shared_ptr<T>> RemoveAll() {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::shared_ptr<T>> all;
    for (auto& entry : m_objects) all.push_back(std::move(entry.second));
    m_objects.clear();
    return all;
  }

  std::vector<std::shared_ptr<T>> GetAll() const {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::shared_ptr<T>> all;
    for (auto& entry : m_objects) all.push_back(entry.second);
    return all;
  }

 private:
  mutable std::mutex m_lock;
  std::map<int64_t, std::shared_ptr<T>> m_objects;
  int32_t m_next = 0;
};

// A virtual-bus node owned by a driver object: closed with the object.
class CBusNode {
 public:
  CBusNode() = default;
  CBusNode(const CBusNode&) = delete;
  CBusNode& operator=(const CBusNode&) = delete;
  ~CBusNode() { Close(); }

  // Opens a node on the bus; false when the process has no bus interface or the bus name is
  // empty.
  bool Open(const std::string& bus, const std::string& nodeName, uint32_t capacity, bool echo, bool active);
  void Close();
  HANDLE Handle() const { return m_node; }
  bool IsOpen() const { return m_node != nullptr; }

  ECANSendResult Send(const VirtualCANFrame& frame) const;
  bool Receive(VirtualCANEntry* entry) const;
  bool GetStatus(VirtualCANNodeStatus* status) const;

 private:
  HANDLE m_node = nullptr;
};

}  // namespace host::candrivers
