#pragma once
// The CAN port of training mode: no adapter, the bus is the training-mode CAN frame queue.
// Transmitting adds each frame to the queue and signals the receive event, so what the program
// sends (the simulated receivers of the CAN generator worker among it) comes back as received
// frames; a full queue refuses the send. Receiving takes frames out of the queue.
//
// Transmit may run on any thread (the CAN generator worker sends from its own); Receive runs on
// the I/O manager thread. One lock orders the queue, the receive event and the transmit
// observer between them: the observer is called under it, so once SetTransmitObserver has
// returned the old observer is called no more.

#include <functional>
#include <memory>
#include <mutex>

#include "ShellLib/TrainingModeQueue.h"
#include "devices/can/CANPortBase.h"

namespace training {

class CTrainingModeCANPort final : public HW::CCAN_PortBase {
 public:
  explicit CTrainingModeCANPort(size_t entries = kTrainingCANQueueEntries);
  ~CTrainingModeCANPort() override;

  bool Open() override;
  bool Close() override;
  bool Receive(CCANFrame* frames, unsigned maxCount, unsigned* count) override;
  bool Transmit(const CCANFrame* frames, unsigned count, unsigned* sent) override;
  bool GetStatus(CCANPortStatus& status) override;
  void FlushReceiveQueue() override;
  HANDLE GetReceiveEvent() override;
  bool IsTrainingMode() const override { return true; }

  bool IsOpen() const;

  // Sees every frame the port takes for transmission (the simulated devices on this bus learn of
  // the program's requests this way). Called under the port's lock: it must not use the port.
  using TransmitObserver = std::function<void(const CCANFrame& frame)>;
  void SetTransmitObserver(TransmitObserver observer);

 private:
  mutable std::mutex m_lock;
  CTrainingModeCANFrameQueue m_queue;
  HANDLE m_hReceiveEvent = nullptr;  // manual reset, set while frames wait; null while closed
  TransmitObserver m_observer;
};

}  // namespace training
