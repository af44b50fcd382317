#include "devices/stream/CANOverStreamThread.h"

#include <memory>
#include <mutex>

#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/HalTrace.h"
#include "SharedLib/trace/Trace.h"
#include "host/kernel/Event.h"
#include "host/kernel/Handle.h"

namespace HW {

CCANOverStreamThread::CCANOverStreamThread(const CScrambleTable& table)
    : CThreadedModule(nullptr),
      m_table(table),
      m_decoder(table),
      m_hReceiveEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr)),
      m_hTransmitEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr)),
      m_hConnectedEvent(CreateEvent(nullptr, FALSE, FALSE, nullptr)),
      m_dwRandomState(GetCurrentTickCount() | 1) {}

CCANOverStreamThread::~CCANOverStreamThread() {
  EndThreadBeforeDestruction();
  CloseHandle(m_hReceiveEvent);
  CloseHandle(m_hTransmitEvent);
  CloseHandle(m_hConnectedEvent);
}

unsigned CCANOverStreamThread::NextRandom() {
  m_dwRandomState = m_dwRandomState * 1103515245u + 12345u;
  return m_dwRandomState >> 16;
}

bool CCANOverStreamThread::QueueTransmit(const CCANFrame& frame) {
  if (m_bDisconnected.load()) return false;
  {
    std::lock_guard<CCriticalSection> guard(m_txLock);
    if (m_txQueue.size() >= kQueueCapacity) return false;
    m_txQueue.push_back(frame);
  }
  SetEvent(m_hTransmitEvent);
  return true;
}

bool CCANOverStreamThread::PopReceived(CCANFrame& frame) {
  if (m_bDisconnected.load()) return false;
  std::lock_guard<CCriticalSection> guard(m_rxLock);
  if (m_rxQueue.empty()) return false;
  frame = m_rxQueue.front();
  m_rxQueue.pop_front();
  return true;
}

void CCANOverStreamThread::ResetReceiveEventIfEmpty() {
  std::lock_guard<CCriticalSection> guard(m_rxLock);
  if (m_rxQueue.empty()) ResetEvent(m_hReceiveEvent);
}

size_t CCANOverStreamThread::GetReceiveCount() const {
  std::lock_guard<CCriticalSection> guard(m_rxLock);
  return m_rxQueue.size();
}

size_t CCANOverStreamThread::GetTransmitCount() const {
  std::lock_guard<CCriticalSection> guard(m_txLock);
  return m_txQueue.size();
}

void CCANOverStreamThread::SetDisconnected() {
  m_bDisconnected.store(true);
  RequestEndWait();
}

void CCANOverStreamThread::PushReceived(const CCANFrame& frame) {
  {
    std::lock_guard<CCriticalSection> guard(m_rxLock);
    if (m_rxQueue.size() >= kQueueCapacity) {
      if (m_dwRxOverflows.fetch_add(1) == 0)
        WriteCategoryTrace(GetHalTraceCategory(), 2, "CAN over stream: receive queue full, frames dropped");
      return;
    }
    m_rxQueue.push_back(frame);
  }
  SetEvent(m_hReceiveEvent);
}

void CCANOverStreamThread::SendPass() {
  if (!SendsFramesItself()) {
    std::lock_guard<CCriticalSection> guard(m_txLock);
    while (!m_txQueue.empty()) {
      uint8_t record[kStreamRecordSize];
      EncodeStreamRecord(m_txQueue.front(), m_table, [this] { return NextRandom(); }, record);
      if (WriteTransport(record, sizeof record) < sizeof record) {
        SetDisconnected();
        break;
      }
      m_txQueue.pop_front();
    }
    ResetEvent(m_hTransmitEvent);
  } else {
    // Reset before the step drains the queue, so a frame queued meanwhile is still taken and a
    // step that sends nothing (link down) does not leave the event set to spin on.
    std::lock_guard<CCriticalSection> guard(m_txLock);
    ResetEvent(m_hTransmitEvent);
  }
  TransmitStep();
}

void CCANOverStreamThread::ReadPass() {
  const int read = ReadTransport(m_decoder.FreeSpace(), m_decoder.FreeSize());
  if (read < 0) return;
  if (read == 0) {
    WriteCategoryTrace(GetHalTraceCategory(), 1, "CANoverIP: Transport failed");
    SetDisconnected();
    return;
  }
  size_t queued = 0;
  {
    std::lock_guard<CCriticalSection> guard(m_rxLock);
    m_decoder.Commit(static_cast<size_t>(read), [&](const CCANFrame& decoded) {
      if (m_rxQueue.size() >= kQueueCapacity) {
        if (m_dwRxOverflows.fetch_add(1) == 0)
          WriteCategoryTrace(GetHalTraceCategory(), 2, "CAN over stream: receive queue full, frames dropped");
        return;
      }
      CCANFrame frame = decoded;
      frame.time = GetCurrentTickCount();
      m_rxQueue.push_back(frame);
      ++queued;
    });
  }
  if (queued > 0) SetEvent(m_hReceiveEvent);
}

void CCANOverStreamThread::Reconnect() {
  if (m_pReadCallback) {
    RemoveWaitObject(m_pReadCallback);
    delete m_pReadCallback;
    m_pReadCallback = nullptr;
  }
  CloseTransport();
  {
    std::lock_guard<CCriticalSection> rxGuard(m_rxLock);
    std::lock_guard<CCriticalSection> txGuard(m_txLock);
    m_rxQueue.clear();
    m_txQueue.clear();
    m_decoder.Reset();
    ResetEvent(m_hReceiveEvent);  // nothing waits any more: the reader must not keep waking
  }
  if (!OpenTransport()) return;
  m_bDisconnected.store(false);
  SetEvent(m_hConnectedEvent);
  if (HANDLE event = GetTransportEvent()) {
    m_pReadCallback = new CCallbackEvent(event, [this](CCallbackEvent&) { ReadPass(); });
    AddWaitObject(m_pReadCallback);
  }
}

void CCANOverStreamThread::ThreadBody() {
  CCallbackEvent sendCallback(m_hTransmitEvent, [this](CCallbackEvent&) { SendPass(); });
  AddWaitObject(&sendCallback);
  while (!IsStopRequested()) {
    if (m_bDisconnected.load()) Reconnect();
    if (!m_bDisconnected.load()) TransmitStep();
    WaitAndProcessMessages(1000);
  }
  RemoveWaitObject(&sendCallback);
  if (m_pReadCallback) {
    RemoveWaitObject(m_pReadCallback);
    delete m_pReadCallback;
    m_pReadCallback = nullptr;
  }
  if (!m_bDisconnected.load()) SendPass();
  CloseTransport();
  m_bDisconnected.store(true);
}

}  // namespace HW
