#pragma once
// Sits between one CAN port and everything that speaks on its bus: sends through the port, hands
// every received frame to each receive client in registration order, records what went out and
// came in, and once per I/O epoch hands the port status to every client. Everything runs on the
// I/O manager thread; clients register and unregister between deliveries, never during one.

#include <memory>
#include <vector>

#include "devices/can/CANFrame.h"
#include "devices/can/CANFrameBuffer.h"
#include "devices/can/CANPortBase.h"

class CCANFrameRouter {
 public:
  // Either may be null: without a port nothing can be sent, without a buffer nothing is recorded.
  CCANFrameRouter(std::shared_ptr<HW::CCAN_PortBase> port, std::shared_ptr<CCANFrameBuffer> buffer);

  // The result of the port's Transmit (false without a port). Every frame the port accepted is
  // recorded as transmitted, also when it refused a later one of the batch.
  bool Send(const CCANFrame* frames, unsigned count, unsigned* sent);
  void DeliverReceivedFrame(const CCANFrame& frame);
  // Reads the port status and gives it to every client; nothing when the port cannot say.
  void PollPortStatus();

  void AddClient(CCANPortRxClient* client);
  void RemoveClient(CCANPortRxClient* client);

  void ClearFrameBuffer();
  void SetFrameBufferCapacity(size_t count);
  // -1 without a port.
  int GetPortNumber() const;
  // The port is training mode's simulated bus; false without a port.
  bool IsTrainingMode() const { return m_pPort && m_pPort->IsTrainingMode(); }

 private:
  std::shared_ptr<HW::CCAN_PortBase> m_pPort;
  std::shared_ptr<CCANFrameBuffer> m_pBuffer;
  int m_nChannel = 0;
  std::vector<CCANPortRxClient*> m_clients;
};
