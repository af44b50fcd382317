#pragma once
// A CAN port double for tests: frames written to it are kept (and handed to the other ports of the
// same memory bus), frames to receive are queued by the test or by another port. It can refuse a
// frame at a given position of the next transmit, report bus-off, and be closed.

#include <initializer_list>
#include <memory>
#include <vector>

#include "devices/can/CANPortBase.h"
#include "devices/can/RxQueue.h"

namespace testing_can {

class CMemoryCANBus;

class CMemoryCANPort : public HW::CCAN_PortBase {
 public:
  explicit CMemoryCANPort(int portNumber = 0, CMemoryCANBus* bus = nullptr);
  ~CMemoryCANPort() override;

  bool Open() override;
  bool Close() override;
  bool Receive(CCANFrame* frames, unsigned maxCount, unsigned* count) override;
  bool Transmit(const CCANFrame* frames, unsigned count, unsigned* sent) override;
  bool GetStatus(CCANPortStatus& status) override;
  void FlushReceiveQueue() override { m_rx.Clear(); }
  HANDLE GetReceiveEvent() override { return m_bOpen ? m_rx.GetEvent() : nullptr; }

  // Test side.
  void Inject(const CCANFrame& frame) { m_rx.Push(frame); }
  std::vector<CCANFrame> TakeSent();
  // The same into a vector the caller keeps: the two swap, so that both keep their room and a
  // loop that takes every cycle allocates nothing once warm.
  void TakeSent(std::vector<CCANFrame>& into);
  const std::vector<CCANFrame>& Sent() const { return m_sent; }
  void ClearSent() { m_sent.clear(); }
  // The frame at this index of each later batch is refused (-1: none).
  void RefuseAt(int index) { m_nRefuseAt = index; }
  // The next `count` frames are refused, whichever batches they come in.
  void RefuseNext(unsigned count) { m_uRefuseNext = count; }
  void SetBusOff(bool busOff) { m_bBusOff = busOff; }
  void SetStatusFails(bool fails) { m_bStatusFails = fails; }
  void SetTrainingMode(bool training) { m_bTrainingMode = training; }
  bool IsTrainingMode() const override { return m_bTrainingMode; }

 private:
  CMemoryCANBus* m_pBus;
  HW::CRxQueue m_rx;
  std::vector<CCANFrame> m_sent;
  bool m_bOpen = false;
  bool m_bBusOff = false;
  bool m_bStatusFails = false;
  bool m_bTrainingMode = false;
  int m_nRefuseAt = -1;
  unsigned m_uRefuseNext = 0;
};

// Joins ports: what one port transmits, the others receive.
class CMemoryCANBus {
 public:
  void Attach(CMemoryCANPort* port) { m_ports.push_back(port); }
  void Detach(CMemoryCANPort* port);
  void Carry(const CMemoryCANPort* from, const CCANFrame& frame);

 private:
  std::vector<CMemoryCANPort*> m_ports;
};

}  // namespace testing_can
