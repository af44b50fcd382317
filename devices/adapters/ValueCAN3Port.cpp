#include "devices/adapters/ValueCAN3Port.h"

#include <cstring>
#include <mutex>

#include "SharedLib/time/VirtualTick.h"
#include "host/kernel/Library.h"
#include "host/kernel/Wait.h"

namespace HW {

#define ICSNEO_ENTRY_POINTS(X)                                                                                   \
  X(icsneoFindNeoDevices) X(icsneoOpenNeoDevice) X(icsneoClosePort) X(icsneoFreeObject) X(icsneoGetMessages)     \
  X(icsneoTxMessages) X(icsneoWaitForRxMessagesWithTimeOut) X(icsneoGetTimeStampForMsg) X(icsneoSetBitRate)      \
  X(icsneoGetLastAPIError) X(icsneoGetErrorMessages) X(icsneoGetErrorInfo) X(icsneoGetDLLVersion)

struct CIcsneoEntryPoints {
#define ICSNEO_MEMBER(name) PFN_##name name = nullptr;
  ICSNEO_ENTRY_POINTS(ICSNEO_MEMBER)
#undef ICSNEO_MEMBER
};

namespace {
int NetworkOf(int channel) { return channel == 0 ? ICSNEO40_NETWORK_1 : ICSNEO40_NETWORK_2; }
std::mutex g_adapterLock;
std::weak_ptr<CValueCAN3Adapter> g_adapter;
}  // namespace

// ---- Receive thread ----------------------------------------------------------------------------

CValueCAN3RxThread::CValueCAN3RxThread(const CIcsneoEntryPoints& entries, Icsneo40Handle device,
                                       std::array<std::shared_ptr<CRxQueue>, 2> queues,
                                       std::array<CValueCAN3LineState, 2>& lines)
    : CThreadedModule(nullptr),
      m_entries(entries),
      m_hDevice(device),
      m_queues(std::move(queues)),
      m_lines(lines),
      m_messages(ICSNEO40_MAX_MESSAGES) {}

CValueCAN3RxThread::~CValueCAN3RxThread() { EndThreadBeforeDestruction(); }

void CValueCAN3RxThread::ThreadBody() {
  while (!IsStopRequested()) {
    WaitAndProcessMessages(0);
    if (!m_hDevice || m_entries.icsneoWaitForRxMessagesWithTimeOut(m_hDevice, 1000) == 0) continue;
    int count = 0, errors = 0;
    if (!m_entries.icsneoGetMessages(m_hDevice, m_messages.data(), &count, &errors)) continue;
    for (int i = 0; i < count && i < ICSNEO40_MAX_MESSAGES; ++i) {
      const Icsneo40Message& message = m_messages[static_cast<size_t>(i)];
      double seconds = 0;
      m_entries.icsneoGetTimeStampForMsg(m_hDevice, &message, &seconds);
      int channel = -1;
      if (message.networkId == ICSNEO40_NETWORK_1) channel = 0;
      if (message.networkId == ICSNEO40_NETWORK_2) channel = 1;
      if (channel < 0 || message.protocol != ICSNEO40_PROTOCOL_CAN) continue;
      CValueCAN3LineState& line = m_lines[static_cast<size_t>(channel)];
      if (message.statusBits & ICSNEO40_STATUS_ERROR) {
        // Not a frame: the controller's state and error counters, which the port's status shows.
        line.busOff = message.data[0] == 3 ? 1 : 0;
        line.txErrors = message.data[1];
        line.rxErrors = message.data[2];
        continue;
      }
      if (message.statusBits & (ICSNEO40_STATUS_TX | ICSNEO40_STATUS_REMOTE)) continue;
      CCANFrame frame;
      frame.id = message.arbId;
      frame.extended = (message.statusBits & ICSNEO40_STATUS_EXTENDED) ? 1 : 0;
      frame.time = GetCurrentTickCount();
      frame.length = message.numberBytesData > 8 ? 8 : message.numberBytesData;
      std::memcpy(frame.data, message.data, frame.length);
      m_queues[static_cast<size_t>(channel)]->Push(frame);  // bounded: drops and counts when full
    }
  }
}

// ---- Adapter -----------------------------------------------------------------------------------

std::shared_ptr<CValueCAN3Adapter> CValueCAN3Adapter::Get() {
  std::lock_guard<std::mutex> guard(g_adapterLock);
  std::shared_ptr<CValueCAN3Adapter> adapter = g_adapter.lock();
  if (!adapter) {
    adapter.reset(new CValueCAN3Adapter());
    g_adapter = adapter;
  }
  return adapter;
}

CValueCAN3Adapter::CValueCAN3Adapter() {
  m_hLibrary = LoadLibrary("icsneo40");
  if (!m_hLibrary) return;
  auto entries = std::make_unique<CIcsneoEntryPoints>();
  bool complete = true;
#define ICSNEO_RESOLVE(name)                                                    \
  entries->name = host::GetProcAddressAs<PFN_##name>(m_hLibrary, #name);        \
  complete = complete && entries->name != nullptr;
  ICSNEO_ENTRY_POINTS(ICSNEO_RESOLVE)
#undef ICSNEO_RESOLVE
  if (complete) {
    m_pEntries = std::move(entries);
  } else {
    FreeLibrary(m_hLibrary);
    m_hLibrary = nullptr;
  }
}

CValueCAN3Adapter::~CValueCAN3Adapter() {
  CloseChannel(0);
  CloseChannel(1);
  m_pEntries.reset();
  if (m_hLibrary) FreeLibrary(m_hLibrary);
}

bool CValueCAN3Adapter::SetChannelBitRateLocked(int channel, int bitRate) {
  if (!m_hDevice || !m_pEntries) return false;
  return m_pEntries->icsneoSetBitRate(m_hDevice, bitRate, NetworkOf(channel)) != 0;
}

bool CValueCAN3Adapter::OpenChannel(int channel, int bitRate) {
  std::lock_guard<CCriticalSection> guard(m_lock);
  if (channel < 0 || channel > 1 || !m_pEntries) return false;
  if (m_hDevice) {
    SetChannelBitRateLocked(channel, bitRate);
  } else {
    Icsneo40Device device{};
    int count = 1;
    if (!m_pEntries->icsneoFindNeoDevices(ICSNEO40_DEVICE_TYPE_DUAL_CAN, &device, &count) || count < 1) return false;
    Icsneo40Handle handle = 0;
    if (!m_pEntries->icsneoOpenNeoDevice(&device, &handle, nullptr, 0, 0)) return false;
    m_hDevice = handle;
    SetChannelBitRateLocked(channel, bitRate);
    for (CValueCAN3LineState& line : m_lines) {
      line.busOff = 0;
      line.txErrors = 0;
      line.rxErrors = 0;
    }
    m_pRxThread = std::make_unique<CValueCAN3RxThread>(
        *m_pEntries, m_hDevice, std::array<std::shared_ptr<CRxQueue>, 2>{std::make_shared<CRxQueue>(), std::make_shared<CRxQueue>()},
        m_lines);
    m_pRxThread->Start();
    WaitForSingleObject(m_pRxThread->GetReadyEvent(), INFINITE);
  }
  m_abOpen[channel] = true;
  return true;
}

bool CValueCAN3Adapter::SetChannelBitRate(int channel, int bitRate) {
  std::lock_guard<CCriticalSection> guard(m_lock);
  return SetChannelBitRateLocked(channel, bitRate);
}

void CValueCAN3Adapter::CloseChannel(int channel) {
  std::lock_guard<CCriticalSection> guard(m_lock);
  if (channel < 0 || channel > 1 || !m_abOpen[channel]) return;
  m_abOpen[channel] = false;
  if (m_abOpen[0] || m_abOpen[1] || !m_hDevice) return;
  if (m_pRxThread) {
    // The thread's driver wait lasts at most a second, so it ends within the limit.
    m_pRxThread->Die(2000);
    m_pRxThread.reset();
  }
  int errors = 0;
  m_pEntries->icsneoClosePort(m_hDevice, &errors);
  m_pEntries->icsneoFreeObject(m_hDevice);
  m_hDevice = 0;
}

bool CValueCAN3Adapter::IsChannelOpen(int channel) const {
  std::lock_guard<CCriticalSection> guard(m_lock);
  return channel >= 0 && channel <= 1 && m_abOpen[channel];
}

bool CValueCAN3Adapter::IsDeviceOpen() const {
  std::lock_guard<CCriticalSection> guard(m_lock);
  return m_hDevice != 0;
}

std::shared_ptr<CRxQueue> CValueCAN3Adapter::GetChannelQueue(int channel) const {
  std::lock_guard<CCriticalSection> guard(m_lock);
  if (channel < 0 || channel > 1 || !m_abOpen[channel] || !m_pRxThread) return nullptr;
  return m_pRxThread->GetQueue(channel);
}

bool CValueCAN3Adapter::Transmit(int channel, const Icsneo40Message& message) {
  std::lock_guard<CCriticalSection> guard(m_lock);
  if (channel < 0 || channel > 1 || !m_abOpen[channel] || !m_hDevice) return false;
  return m_pEntries->icsneoTxMessages(m_hDevice, &message, NetworkOf(channel), 1) != 0;
}

bool CValueCAN3Adapter::GetLineState(int channel, CCANPortStatus& status) const {
  std::lock_guard<CCriticalSection> guard(m_lock);
  if (channel < 0 || channel > 1 || !m_abOpen[channel]) return false;
  const CValueCAN3LineState& line = m_lines[static_cast<size_t>(channel)];
  status.busOff = line.busOff;
  status.txErrors = line.txErrors;
  status.rxErrors = line.rxErrors;
  return true;
}

// ---- Port --------------------------------------------------------------------------------------

CValueCAN3Port::CValueCAN3Port(int channel) : CCAN_PortBase(channel), m_nChannel(channel), m_pAdapter(CValueCAN3Adapter::Get()) {}

CValueCAN3Port::~CValueCAN3Port() { Close(); }

bool CValueCAN3Port::Open() {
  if (m_pAdapter->IsChannelOpen(m_nChannel) || !m_pAdapter->OpenChannel(m_nChannel, m_nBitRate)) return false;
  m_pQueue = m_pAdapter->GetChannelQueue(m_nChannel);
  return true;
}

bool CValueCAN3Port::Close() {
  if (m_pQueue) m_pAdapter->CloseChannel(m_nChannel);
  m_pQueue.reset();
  return true;
}

bool CValueCAN3Port::Receive(CCANFrame* frames, unsigned maxCount, unsigned* count) {
  *count = 0;
  if (!m_pQueue) return false;
  while (*count < maxCount && m_pQueue->Pop(frames[*count])) ++*count;
  return true;
}

bool CValueCAN3Port::Transmit(const CCANFrame* frames, unsigned count, unsigned* sent) {
  *sent = 0;
  if (!m_pQueue) return false;
  for (unsigned i = 0; i < count; ++i) {
    const CCANFrame& frame = frames[i];
    if (frame.length > 8) return false;
    Icsneo40Message message{};
    message.arbId = frame.id;
    message.numberBytesData = frame.length;
    message.statusBits = frame.extended ? ICSNEO40_STATUS_EXTENDED : 0;
    message.protocol = ICSNEO40_PROTOCOL_CAN;
    std::memcpy(message.data, frame.data, frame.length);
    if (!m_pAdapter->Transmit(m_nChannel, message)) return false;
    ++*sent;
  }
  return true;
}

bool CValueCAN3Port::GetStatus(CCANPortStatus& status) {
  if (!m_pQueue) return false;
  status = CCANPortStatus{};
  m_pAdapter->GetLineState(m_nChannel, status);
  status.rxLost = m_pQueue->GetOverflowCount();
  return true;
}

bool CValueCAN3Port::SetBitRate(int bitsPerSecond) {
  m_nBitRate = bitsPerSecond;
  return m_pAdapter->SetChannelBitRate(m_nChannel, bitsPerSecond);
}

}  // namespace HW
