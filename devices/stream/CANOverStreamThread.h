#pragma once
// The thread behind a CAN-over-stream port: keeps the link open (reopening it about once a second
// after any failure), writes queued frames as encoded records and decodes the received byte
// stream back into frames. A transport (TCP, serial line, CANUSB adapter) derives from it and
// supplies the five transport operations.
//
// Both queues are bounded: a full receive queue drops new frames (counted), a full transmit queue
// refuses them, so a stalled link or a stalled consumer cannot grow memory without end.

#include <atomic>
#include <cstdint>
#include <deque>

#include "SharedLib/threads/ThreadedModule.h"
#include "devices/can/CANFrame.h"
#include "devices/stream/CANStreamCodec.h"
#include "host/kernel/Event.h"
#include "host/kernel/Sync.h"

namespace HW {

class CCANOverStreamThread : public CThreadedModule {
 public:
  static constexpr size_t kQueueCapacity = 8192;

  explicit CCANOverStreamThread(const CScrambleTable& table = CScrambleTable::BuiltIn());
  ~CCANOverStreamThread() override;

  // I/O manager side.
  bool IsDisconnected() const { return m_bDisconnected.load(); }
  // False while disconnected or when the transmit queue is full.
  bool QueueTransmit(const CCANFrame& frame);
  // False when nothing is queued or the link is disconnected (then nothing is popped).
  bool PopReceived(CCANFrame& frame);
  // Resets the receive event when the queue is empty.
  void ResetReceiveEventIfEmpty();
  size_t GetReceiveCount() const;
  size_t GetTransmitCount() const;
  uint32_t GetReceiveOverflows() const { return m_dwRxOverflows.load(); }
  HANDLE GetReceiveEvent() const { return m_hReceiveEvent; }
  HANDLE GetConnectedEvent() const { return m_hConnectedEvent; }

  void ThreadBody() override;

 protected:
  // The transport operations, all on this thread.
  virtual bool OpenTransport() = 0;
  virtual bool CloseTransport() = 0;
  // Signalled while bytes can be read; null when the transport feeds the receive queue itself.
  virtual HANDLE GetTransportEvent() = 0;
  // Bytes read; 0 is a failure of the link; negative means nothing could be read just now.
  virtual int ReadTransport(uint8_t* buffer, size_t space) = 0;
  // Bytes written; fewer than asked is a failure of the link.
  virtual size_t WriteTransport(const uint8_t* bytes, size_t count) = 0;
  // Runs once per loop and after each send request; for transports that send frames themselves.
  virtual void TransmitStep() {}
  // True for transports that send queued frames in TransmitStep instead of as encoded records.
  virtual bool SendsFramesItself() const { return false; }

  // For transports: the link failed, reopen it without waiting out the period.
  void SetDisconnected();
  // For transports that receive frames themselves (another thread may call it).
  void PushReceived(const CCANFrame& frame);
  // For transports that send frames themselves: takes the queued frames in order, and removes
  // each one only after `send` accepted it; stops at the first refusal.
  template <typename Send>
  void DrainTransmitQueue(Send send) {
    std::lock_guard<CCriticalSection> guard(m_txLock);
    while (!m_txQueue.empty() && send(m_txQueue.front())) m_txQueue.pop_front();
    ResetEvent(m_hTransmitEvent);
  }
  // Called on stop and on a reopen; transports that own a reader thread use the receive lock.
  CCriticalSection& ReceiveLock() { return m_rxLock; }

  unsigned NextRandom();

 private:
  void SendPass();
  void ReadPass();
  void Reconnect();

  CScrambleTable m_table;
  CStreamFrameDecoder m_decoder;
  std::atomic<bool> m_bDisconnected{true};
  mutable CCriticalSection m_rxLock;
  mutable CCriticalSection m_txLock;
  std::deque<CCANFrame> m_rxQueue;
  std::deque<CCANFrame> m_txQueue;
  std::atomic<uint32_t> m_dwRxOverflows{0};
  HANDLE m_hReceiveEvent;    // manual-reset: decoded frames wait
  HANDLE m_hTransmitEvent;   // manual-reset: frames wait to be sent
  HANDLE m_hConnectedEvent;  // auto-reset: set after each successful open
  uint32_t m_dwRandomState;
  CCallbackEvent* m_pReadCallback = nullptr;
};

}  // namespace HW
