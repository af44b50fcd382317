#pragma once
// The CAN port of training mode: no adapter, the bus is the training-mode CAN frame queue.
// Transmitting adds each frame to the queue and signals the receive event, so what the program
// sends (the simulated receivers of the CAN generator worker among it) comes back as received
// frames; a full queue refuses the send. Receiving takes frames out of the queue.
//
// Transmit may run on any thread (the CAN generator worker sends from its own); Receive runs on
// the I/O manager thread. One lock orders the queue and the receive event between them.

#include <memory>
#include <mutex>

#include "Kelvor/training/TrainingModeQueue.h"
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

 private:
  mutable std::mutex m_lock;
  CTrainingModeCANFrameQueue m_queue;
  HANDLE m_hReceiveEvent = nullptr;  // manual reset, set while frames wait; null while closed
};

}  // namespace training
