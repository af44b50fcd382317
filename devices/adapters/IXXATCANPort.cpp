#include "devices/adapters/IXXATCANPort.h"

#include <cstring>

#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/HalTrace.h"
#include "SharedLib/trace/Trace.h"
#include "host/kernel/Event.h"
#include "host/kernel/Handle.h"
#include "host/kernel/Library.h"
#include "host/kernel/Wait.h"

namespace HW {

#define IXXAT_ENTRY_POINTS(X)                                                                                   \
  X(vciInitialize) X(vciFormatError) X(canControlStart) X(canControlSetAccFilter) X(canControlInitialize)       \
  X(canControlOpen) X(canControlGetStatus) X(canChannelActivate) X(canChannelInitialize) X(canChannelOpen)      \
  X(canChannelGetStatus) X(vciDeviceOpen) X(vciEnumDeviceClose) X(vciEnumDeviceNext) X(vciEnumDeviceOpen)       \
  X(canChannelWaitRxEvent) X(vciDeviceClose) X(canControlClose) X(canChannelClose) X(canChannelReadMessage)     \
  X(canChannelPostMessage) X(canChannelSendMessage)

struct CVcinplEntryPoints {
#define IXXAT_MEMBER(name) PFN_##name name = nullptr;
  IXXAT_ENTRY_POINTS(IXXAT_MEMBER)
#undef IXXAT_MEMBER
};

CIXXATRxThread::CIXXATRxThread(PFN_canChannelWaitRxEvent wait, HANDLE channel, HANDLE receiveEvent,
                               HANDLE consumedEvent)
    : CThreadedModule(nullptr),
      m_pfnWait(wait),
      m_hChannel(channel),
      m_hReceiveEvent(receiveEvent),
      m_hConsumedEvent(consumedEvent) {}

CIXXATRxThread::~CIXXATRxThread() { EndThreadBeforeDestruction(); }

void CIXXATRxThread::ThreadBody() {
  const HANDLE waits[2] = {GetStopEvent(), m_hConsumedEvent};
  while (!IsStopRequested()) {
    WaitAndProcessMessages(0);
    if (IsStopRequested()) break;
    if (m_pfnWait(m_hChannel, INFINITE) == VCINPL_OK) {
      SetEvent(m_hReceiveEvent);
      WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    } else {
      // The channel went away under the wait: only a stop request is left to wait for.
      WaitForSingleObject(GetStopEvent(), 100);
    }
  }
}

CIXXATCANPort::CIXXATCANPort(int channelIndex)
    : CCAN_PortBase(channelIndex),
      m_nChannelIndex(channelIndex),
      m_hConsumedEvent(CreateEvent(nullptr, FALSE, FALSE, nullptr)),
      m_hReceiveEvent(CreateEvent(nullptr, FALSE, FALSE, nullptr)) {
  m_hLibrary = LoadLibrary("vcinpl");
  if (!m_hLibrary) return;
  auto entries = std::make_unique<CVcinplEntryPoints>();
  bool complete = true;
#define IXXAT_RESOLVE(name)                                                      \
  entries->name = host::GetProcAddressAs<PFN_##name>(m_hLibrary, #name);         \
  complete = complete && entries->name != nullptr;
  IXXAT_ENTRY_POINTS(IXXAT_RESOLVE)
#undef IXXAT_RESOLVE
  if (complete) m_pEntries = std::move(entries);
}

CIXXATCANPort::~CIXXATCANPort() {
  if (m_pEntries) Close();
  CloseHandle(m_hConsumedEvent);
  CloseHandle(m_hReceiveEvent);
  // The library stays loaded: a later port loads it again and the handle count keeps it once.
  if (m_hLibrary) FreeLibrary(m_hLibrary);
}

bool CIXXATCANPort::Open() {
  if (!m_pEntries || m_hChannel) return false;
  CVcinplEntryPoints& e = *m_pEntries;
  if (!m_hDevice) {
    HANDLE enumerator = nullptr;
    VcinplDeviceInfo info{};
    VcinplResult result = e.vciEnumDeviceOpen(&enumerator);
    if (result == VCINPL_OK) {
      result = e.vciEnumDeviceNext(enumerator, &info);
      e.vciEnumDeviceClose(enumerator);
    }
    if (result == VCINPL_OK) e.vciDeviceOpen(info.deviceId, &m_hDevice);
    if (!m_hDevice) return false;
  }
  const uint32_t bus = static_cast<uint32_t>(m_nChannelIndex);
  HANDLE channel = nullptr;
  if (e.canChannelOpen(m_hDevice, bus, FALSE, &channel) != VCINPL_OK) return false;
  m_hChannel = channel;
  if (e.canChannelInitialize(m_hChannel, 1024, 1, 128, 1) != VCINPL_OK) return false;
  if (e.canChannelActivate(m_hChannel, TRUE) != VCINPL_OK) return false;
  if (e.canControlOpen(m_hDevice, bus, &m_hControl) != VCINPL_OK) return false;
  if (e.canControlInitialize(m_hControl, VCINPL_MODE_STANDARD | VCINPL_MODE_EXTENDED, 0x01, 0x1C) != VCINPL_OK)
    return false;
  if (e.canControlSetAccFilter(m_hControl, FALSE, 0, 0) != VCINPL_OK) return false;
  if (e.canControlSetAccFilter(m_hControl, TRUE, 0, 0) != VCINPL_OK) return false;
  if (e.canControlStart(m_hControl, TRUE) != VCINPL_OK) return false;

  m_pRxThread = std::make_unique<CIXXATRxThread>(e.canChannelWaitRxEvent, m_hChannel, m_hReceiveEvent, m_hConsumedEvent);
  m_pRxThread->Start();
  WaitForSingleObject(m_pRxThread->GetReadyEvent(), INFINITE);
  return true;
}

bool CIXXATCANPort::Close() {
  if (m_pRxThread) m_pRxThread->Die(0);  // asks it to stop; it leaves the driver's wait below
  SetEvent(m_hConsumedEvent);
  if (m_pEntries) {
    CVcinplEntryPoints& e = *m_pEntries;
    if (m_hChannel) e.canChannelClose(m_hChannel);
    if (m_hControl) e.canControlClose(m_hControl);
    if (m_hDevice) e.vciDeviceClose(m_hDevice);
  }
  m_hChannel = m_hControl = m_hDevice = nullptr;
  if (m_pRxThread) {
    // Closing the channel ended the driver's wait, so the thread is on its way out: join it.
    m_pRxThread->Die(INFINITE);
    m_pRxThread.reset();
  }
  ResetEvent(m_hReceiveEvent);
  return true;
}

bool CIXXATCANPort::Receive(CCANFrame* frames, unsigned maxCount, unsigned* count) {
  *count = 0;
  if (!m_hChannel) return false;
  while (*count < maxCount) {
    VcinplMessage message{};
    if (m_pEntries->canChannelReadMessage(m_hChannel, 0, &message) != VCINPL_OK) break;
    // Error, status and remote-request messages are consumed and end the batch.
    if (VcinplInfoType(message.info) != VCINPL_MSGTYPE_DATA || (message.info & VCINPL_INFO_RTR)) break;
    CCANFrame& frame = frames[(*count)++];
    frame = CCANFrame{};
    frame.id = message.id;
    frame.length = static_cast<uint8_t>(VcinplInfoLength(message.info) > 8 ? 8 : VcinplInfoLength(message.info));
    frame.extended = (message.info & VCINPL_INFO_EXT) ? 1 : 0;
    frame.time = GetCurrentTickCount();
    std::memcpy(frame.data, message.data, frame.length);
  }
  SetEvent(m_hConsumedEvent);
  return true;
}

bool CIXXATCANPort::Transmit(const CCANFrame* frames, unsigned count, unsigned* sent) {
  *sent = 0;
  if (!m_hChannel) return false;
  for (unsigned i = 0; i < count; ++i) {
    const CCANFrame& frame = frames[i];
    if (frame.length > 8) return false;
    VcinplMessage message{};
    message.time = 0;
    message.id = frame.id;
    message.info = static_cast<uint32_t>((frame.extended ? 0x80u : 0u) | frame.length) << 16;
    std::memcpy(message.data, frame.data, frame.length);
    const VcinplResult result = m_pEntries->canChannelSendMessage(m_hChannel, kSendTimeoutMs, &message);
    if (result != VCINPL_OK) {
      char text[256] = {};
      m_pEntries->vciFormatError(result, text, sizeof text);
      WriteCategoryTrace(GetHalTraceCategory(), 0, "CAN port: send refused: %s", text);
      return false;
    }
    ++*sent;
  }
  return true;
}

bool CIXXATCANPort::GetStatus(CCANPortStatus& status) {
  if (!m_hChannel) return false;
  status = CCANPortStatus{};
  // The controller's line status is read so that a bus-off shows: reported as good, the stacks
  // would go on sending and the display would never claim its address again on a bus that
  // carries nothing.
  VcinplLineStatus line{};
  if (m_hControl && m_pEntries->canControlGetStatus(m_hControl, &line) == VCINPL_OK) {
    status.globalStatus = static_cast<uint16_t>(line.status);
    status.busOff = (line.status & VCINPL_STATUS_BUS_OFF) ? 1 : 0;
    status.txErrors = line.txErrors;
    status.rxErrors = line.rxErrors;
  }
  return true;
}

}  // namespace HW
