/*
 * Drives one port and its router in simulated time: received frames pass through the port's queue
 * to the router, and each epoch publishes the heartbeat before it polls the port status.
 */
#include "devices/testing/J1939TestBench.h"

#include <algorithm>

#include "devices/j1939/J1939Heartbeat.h"

namespace testing_can {

CJ1939TestBench::CJ1939TestBench()
    : m_pPort(std::make_shared<CMemoryCANPort>()),
      m_pBuffer(std::make_shared<CCANFrameBuffer>(1000)),
      m_pRouter(std::make_shared<CCANFrameRouter>(m_pPort, m_pBuffer)) {
  m_pPort->Open();
}

void CJ1939TestBench::Receive(const CCANFrame& frame) {
  CCANFrame stamped = frame;
  stamped.time = m_clock.Now();
  m_pPort->Inject(stamped);
  CCANFrame frames[255];
  unsigned count = 0;
  // Takes up to 255 frames, so those queued earlier are delivered too; with the port closed
  // nothing is delivered and the frame stays queued.
  if (!m_pPort->Receive(frames, 255, &count)) return;
  for (unsigned i = 0; i < count; ++i) m_pRouter->DeliverReceivedFrame(frames[i]);
}

void CJ1939TestBench::Epoch() {
  PublishJ1939Heartbeat();
  m_pRouter->PollPortStatus();
}

void CJ1939TestBench::Run(DWORD milliseconds) {
  for (DWORD done = 0; done < milliseconds; done += kEpoch) {
    m_clock.Advance(std::min(kEpoch, milliseconds - done));
    Epoch();
  }
}

}  // namespace testing_can
