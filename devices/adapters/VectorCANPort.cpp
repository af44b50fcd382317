#include "devices/adapters/VectorCANPort.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/HalTrace.h"
#include "SharedLib/trace/Trace.h"
#include "host/kernel/Event.h"
#include "host/kernel/Handle.h"
#include "host/kernel/Library.h"

namespace HW {

namespace {

#define VECTOR_ENTRY_POINTS(X)                                                                                     \
  X(ncdOpenDriver) X(ncdCloseDriver) X(ncdOpenPort) X(ncdActivateChannel) X(ncdSetNotification) X(ncdGetErrorString) \
  X(ncdTransmit) X(ncdReceive1) X(ncdReceive) X(ncdSetChannelAcceptance) X(ncdDeactivateChannel) X(ncdClosePort)   \
  X(ncdGetChannelMask) X(ncdSetChannelBitrate) X(ncdSetChannelMode) X(ncdGetApplConfig) X(ncdResetClock)           \
  X(ncdFlushReceiveQueue) X(ncdGetEventString) X(ncdSetApplConfig) X(ncdSetChannelParamsC200)                      \
  X(ncdGetReceiveQueueLevel) X(ncdSetTimerRate) X(ncdGetDriverConfig) X(ncdGetChannelIndex) X(ncdSetChannelOutput) \
  X(ncdSetChannelTransceiver) X(ncdSetChannelParams) X(ncdRequestChipState) X(ncdFlushTransmitQueue) X(ncdGetState) \
  X(ncdGetChannelVersion) X(ncdSetReceiveMode) X(ncdAddAcceptanceRange) X(ncdRemoveAcceptanceRange)                 \
  X(ncdResetAcceptance)

struct CDriver {
#define VECTOR_MEMBER(name) PFN_##name name = nullptr;
  VECTOR_ENTRY_POINTS(VECTOR_MEMBER)
#undef VECTOR_MEMBER
  HMODULE library = nullptr;
  bool open = false;
  int ports = 0;
};

// The driver is shared by every Vector port; ports are built and used on the I/O manager thread,
// the lock only keeps a stray construction elsewhere from tearing the table.
std::mutex g_driverLock;
CDriver g_driver;

void ForgetDriver() {
  if (g_driver.library) FreeLibrary(g_driver.library);
  const int ports = g_driver.ports;
  g_driver = CDriver{};
  g_driver.ports = ports;
}

void LoadDriver() {
  if (!g_driver.library) g_driver.library = LoadLibrary("vcand32");
  if (!g_driver.library) return;
  bool complete = true;
#define VECTOR_RESOLVE(name)                                                         \
  g_driver.name = host::GetProcAddressAs<PFN_##name>(g_driver.library, #name);       \
  complete = complete && g_driver.name != nullptr;
  VECTOR_ENTRY_POINTS(VECTOR_RESOLVE)
#undef VECTOR_RESOLVE
  if (!complete) {
    WriteCategoryTrace(GetHalTraceCategory(), 3, "CAN port: the vcand32 library lacks driver entry points");
    ForgetDriver();
    return;
  }
  g_driver.open = g_driver.ncdOpenDriver() == VCAND32_SUCCESS;
}

}  // namespace

bool CVectorCANPort::IsDriverOpen() {
  std::lock_guard<std::mutex> guard(g_driverLock);
  return g_driver.open;
}

CVectorCANPort::CVectorCANPort(int channelIndex, bool useVirtualChannel)
    : CCAN_PortBase(channelIndex), m_nChannelIndex(channelIndex), m_bUseVirtualChannel(useVirtualChannel) {
  std::lock_guard<std::mutex> guard(g_driverLock);
  ++g_driver.ports;
  if (!g_driver.open) LoadDriver();
}

CVectorCANPort::~CVectorCANPort() {
  Close();
  std::lock_guard<std::mutex> guard(g_driverLock);
  if (--g_driver.ports == 0 && g_driver.open) {
    g_driver.ncdCloseDriver();
    ForgetDriver();
  }
}

bool CVectorCANPort::Open() {
  if (IsOpen() || !g_driver.open) return false;
  CDriver& d = g_driver;
  Vcand32Access mask = 0;
  int index = -1;
  if (!m_bUseVirtualChannel) {
    mask = d.ncdGetChannelMask(VCAND32_HWTYPE_ANY, -1, m_nChannelIndex);
    index = d.ncdGetChannelIndex(VCAND32_HWTYPE_ANY, -1, m_nChannelIndex);
  }
  if (mask == 0) {
    mask = d.ncdGetChannelMask(VCAND32_HWTYPE_VIRTUAL, -1, m_nChannelIndex);
    index = d.ncdGetChannelIndex(VCAND32_HWTYPE_VIRTUAL, -1, m_nChannelIndex);
  }
  if (mask == 0) return false;

  Vcand32Access permission = mask;
  Vcand32Port port = VCAND32_INVALID_PORT_HANDLE;
  if (d.ncdOpenPort(&port, "Kavren", mask, mask, &permission, 1028) != VCAND32_SUCCESS ||
      port == VCAND32_INVALID_PORT_HANDLE)
    return false;
  m_port = port;
  m_mask = mask;

  const Vcand32Acceptance standard{0, 0};
  const Vcand32Acceptance extended{0x80000000u, 0x80000000u};
  bool ok = d.ncdSetChannelMode(m_port, mask, 0, 0) == VCAND32_SUCCESS &&
            d.ncdSetReceiveMode(m_port, 0, 0) == VCAND32_SUCCESS &&
            d.ncdSetChannelAcceptance(m_port, mask, &standard) == VCAND32_SUCCESS &&
            d.ncdSetChannelAcceptance(m_port, mask, &extended) == VCAND32_SUCCESS &&
            (permission == 0 ||
             d.ncdSetChannelBitrate(m_port, permission, static_cast<uint32_t>(m_nBitRate)) == VCAND32_SUCCESS) &&
            d.ncdFlushReceiveQueue(m_port) == VCAND32_SUCCESS && d.ncdFlushTransmitQueue(m_port, mask) == VCAND32_SUCCESS;
  if (ok) {
    m_hNotification = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ok = m_hNotification && d.ncdSetNotification(m_port, m_hNotification, 1) == VCAND32_SUCCESS &&
         d.ncdActivateChannel(m_port, mask) == VCAND32_SUCCESS;
  }
  if (!ok) {
    Close();
    return false;
  }

  int channels = 0;
  if (d.ncdGetDriverConfig(&channels, nullptr) == VCAND32_SUCCESS && index >= 0 && index < channels) {
    std::vector<uint8_t> buffer(static_cast<size_t>(channels) * sizeof(Vcand32ChannelConfig) + sizeof(Vcand32DriverConfig));
    auto* config = reinterpret_cast<Vcand32DriverConfig*>(buffer.data());
    if (d.ncdGetDriverConfig(&channels, config) == VCAND32_SUCCESS) {
      // Packed records: copy the fields out rather than binding references to them.
      Vcand32ChannelConfig channel;
      std::memcpy(&channel, buffer.data() + sizeof(Vcand32DriverConfig) + static_cast<size_t>(index) * sizeof channel,
                  sizeof channel);
      char driverName[sizeof config->driverName + 1] = {};
      std::memcpy(driverName, config->driverName, sizeof config->driverName);
      char channelName[sizeof channel.name + 1] = {};
      std::memcpy(channelName, channel.name, sizeof channel.name);
      const uint16_t version = config->version;
      WriteCategoryTrace(GetHalTraceCategory(), 1,
                         "CONNECTED TO CAN PORT: Driver Config, hwtype:%s name:%s  version:%d.%d", channelName,
                         driverName, version >> 8, version & 0xFF);
    }
  }
  return true;
}

bool CVectorCANPort::Close() {
  if (!IsOpen()) return false;
  if (g_driver.open) {
    g_driver.ncdDeactivateChannel(m_port, m_mask);
    g_driver.ncdClosePort(m_port);
  }
  m_port = VCAND32_INVALID_PORT_HANDLE;
  if (m_hNotification) CloseHandle(m_hNotification);
  m_hNotification = nullptr;
  return true;
}

bool CVectorCANPort::Receive(CCANFrame* frames, unsigned maxCount, unsigned* count) {
  *count = 0;
  if (!IsOpen()) return false;
  bool result = true;
  while (*count < maxCount) {
    Vcand32Event event{};
    const Vcand32Status status = g_driver.ncdReceive1(m_port, &event);
    if (status == VCAND32_QUEUE_EMPTY) break;
    if (status != VCAND32_SUCCESS) {
      result = false;
      break;
    }
    const Vcand32Message message = event.tagData.msg;
    if (event.tag != VCAND32_EVENT_RECEIVE_MSG || message.flags != 0 || message.dlc > 8) {
      // Consumed; the frames before it still count.
      result = *count > 0;
      break;
    }
    CCANFrame& frame = frames[(*count)++];
    frame = CCANFrame{};
    frame.extended = (message.id & VCAND32_EXT_ID) ? 1 : 0;
    frame.id = message.id & ~VCAND32_EXT_ID;
    frame.time = GetCurrentTickCount();
    frame.length = message.dlc;
    std::memcpy(frame.data, message.data, message.dlc);
  }
  // The event is reset before the level is read: a frame that arrives in between sets it again
  // instead of waiting unseen until the next one.
  ResetEvent(m_hNotification);
  int level = 0;
  if (g_driver.ncdGetReceiveQueueLevel(m_port, &level) != VCAND32_SUCCESS || level > 0) SetEvent(m_hNotification);
  return result;
}

bool CVectorCANPort::Transmit(const CCANFrame* frames, unsigned count, unsigned* sent) {
  *sent = 0;
  if (!IsOpen()) return false;
  for (unsigned i = 0; i < count; ++i) {
    const CCANFrame& frame = frames[i];
    if (frame.length > 8) return false;
    if (!frame.extended && frame.id > 0x7FF)
      WriteCategoryTrace(GetHalTraceCategory(), 3,
                         "CAN port: Standard CAN ArbID Specified but Extended CAN ArbID (of %x) given!", frame.id);
    if (frame.extended && frame.id > 0x1FFFFFFF)
      WriteCategoryTrace(GetHalTraceCategory(), 3, "CAN port: Extended CAN ArbId of %x greater than 29 bits!",
                         frame.id);
    Vcand32Event event{};
    event.tag = VCAND32_EVENT_TRANSMIT_MSG;
    event.tagData.msg.id = frame.extended ? (frame.id | VCAND32_EXT_ID) : frame.id;
    event.tagData.msg.flags = 0;
    event.tagData.msg.dlc = frame.length;
    std::memcpy(event.tagData.msg.data, frame.data, frame.length);
    if (g_driver.ncdTransmit(m_port, m_mask, &event) != VCAND32_SUCCESS) return false;
    ++*sent;
  }
  return true;
}

bool CVectorCANPort::GetStatus(CCANPortStatus& status) {
  if (!IsOpen()) return false;
  status = CCANPortStatus{};
  const int16_t state = static_cast<int16_t>(g_driver.ncdGetState(m_port));
  status.busOff = (state == 118 || state > 128) ? 1 : 0;
  int level = 0;
  if (g_driver.ncdGetReceiveQueueLevel(m_port, &level) == VCAND32_SUCCESS) status.rxFrames = static_cast<uint8_t>(level);
  return true;
}

void CVectorCANPort::FlushReceiveQueue() {
  if (IsOpen()) g_driver.ncdFlushReceiveQueue(m_port);
}

bool CVectorCANPort::SetBitRate(int bitsPerSecond) {
  if (bitsPerSecond < 1) return false;
  m_nBitRate = bitsPerSecond;
  return true;
}

}  // namespace HW
