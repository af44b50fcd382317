#pragma once
// A J1939 device handler's surroundings in a test: the display's own J1939 node holding 0xF6 on a
// memory bus, the device-handler bench (driven tick, idle I/O manager thread, device texts, logs of
// published records and responses) and I/O epochs of 10 ms that run the J1939 stacks, poll the
// port and beat the handlers, as the I/O manager does.

#include <initializer_list>
#include <vector>

#include "devices/j1939/ControlBoxStack.h"
#include "devices/testing/DeviceHandlerTestBench.h"
#include "devices/testing/J1939TestBench.h"

namespace testing_can {

class CJ1939DeviceHandlerTestBench {
 public:
  static constexpr uint8_t kDisplayAddress = 0xF6;
  static constexpr J1939_NAME kDisplayName = 0xB00082001160007BULL;

  // The display has claimed 0xF6 when this returns; what it sent is taken.
  CJ1939DeviceHandlerTestBench();

  // Epochs of 10 ms over the given time.
  void Run(DWORD milliseconds);
  void Receive(uint32_t id, std::initializer_list<uint8_t> bytes) { m_bus.Receive(id, bytes); }
  void Receive(const CCANFrame& frame) { m_bus.Receive(frame); }
  // The device at `source` claims it with `name` (PGN 0xEE00 to everyone).
  void ReceiveAddressClaim(uint8_t source, J1939_NAME name);
  std::vector<CCANFrame> TakeSent() { return m_bus.TakeSent(); }
  // What went out with this PGN since the last take; the rest is dropped.
  std::vector<CCANFrame> TakeSentWithPgn(uint32_t pgn);

  CDeviceHandlerTestBench m_handlers;
  CJ1939TestBench m_bus;
  CJ1939_ControlBoxHandlerStack m_controlBox;
};

}  // namespace testing_can
