#pragma once
// One CAN port with its router and frame buffer, driven the way the I/O manager drives them: frames
// go in through the port and are read and delivered; each epoch publishes the J1939 heartbeat and
// polls the port status. Time is the driven program tick.

#include <initializer_list>
#include <memory>
#include <vector>

#include "SharedLib/time/DrivenTickClock.h"
#include "devices/can/CANFrameRouter.h"
#include "devices/testing/MemoryCANPort.h"
#include "devices/testing/TestFrames.h"

namespace testing_can {

class CJ1939TestBench {
 public:
  static constexpr DWORD kEpoch = 10;  // ms between I/O epochs

  CJ1939TestBench();

  // Puts the frame on the port's receive side and runs the I/O manager's read and delivery.
  void Receive(const CCANFrame& frame);
  void Receive(uint32_t id, std::initializer_list<uint8_t> bytes) { Receive(MakeFrame(id, bytes)); }
  // One I/O epoch: heartbeat, then port status.
  void Epoch();
  // Moves time on in epoch steps, running an epoch after each.
  void Run(DWORD milliseconds);
  std::vector<CCANFrame> TakeSent() { return m_pPort->TakeSent(); }

  CDrivenTickClock m_clock;
  std::shared_ptr<CMemoryCANPort> m_pPort;
  std::shared_ptr<CCANFrameBuffer> m_pBuffer;
  std::shared_ptr<CCANFrameRouter> m_pRouter;
};

}  // namespace testing_can
