/*
 * Puts a display's J1939 node and a device-handler bench on one simulated bus. Each step moves the
 * clock, runs the bus epoch and only then beats the handlers.
 */
#include "devices/testing/J1939DeviceHandlerTestBench.h"

#include <algorithm>

namespace testing_can {

CJ1939DeviceHandlerTestBench::CJ1939DeviceHandlerTestBench()
    : m_controlBox(m_bus.m_pRouter, kDisplayName, kDisplayAddress, "SW", {}) {
  Run(260);
  m_bus.TakeSent();
}

void CJ1939DeviceHandlerTestBench::Run(DWORD milliseconds) {
  // Run(25) makes three epochs, at 10, 20 and 25 ms: the last step is shorter but still runs a
  // whole epoch.
  for (DWORD done = 0; done < milliseconds; done += CJ1939TestBench::kEpoch) {
    m_bus.m_clock.Advance(std::min(CJ1939TestBench::kEpoch, milliseconds - done));
    m_bus.Epoch();
    m_handlers.Heartbeat();
  }
}

void CJ1939DeviceHandlerTestBench::ReceiveAddressClaim(uint8_t source, J1939_NAME name) {
  m_bus.Receive(MakeAddressClaimFrame(source, name));
}

std::vector<CCANFrame> CJ1939DeviceHandlerTestBench::TakeSentWithPgn(uint32_t pgn) {
  std::vector<CCANFrame> result;
  for (const CCANFrame& frame : m_bus.TakeSent()) {
    if (J1939::PgnOf(frame.id) == pgn) result.push_back(frame);
  }
  return result;
}

}  // namespace testing_can
