#include <gtest/gtest.h>

#include "SharedLib/time/DrivenTickClock.h"
#include "devices/j1939/ControlBoxStack.h"
#include "devices/j1939/J1939Heartbeat.h"
#include "devices/testing/VirtualCANPort.h"
#include "host/kernel/Wait.h"

namespace {

using testing_can::CVirtualCANPort;

void ReadAndDeliver(CVirtualCANPort& port, CCANFrameRouter& router) {
  CCANFrame frames[255];
  unsigned count = 0;
  while (WaitForSingleObject(port.GetReceiveEvent(), 0) == WAIT_OBJECT_0 && port.Receive(frames, 255, &count) && count > 0) {
    for (unsigned i = 0; i < count; ++i) router.DeliverReceivedFrame(frames[i]);
  }
}

// Two displays with the same preferred address on one virtual bus: the lower NAME keeps 0xF6,
// the other moves; a bus-off of the bus sends both back to a new claim.
TEST(J1939VirtualBus, TwoDisplaysSettleTheirAddressesAndReclaimAfterBusOff) {
  CDrivenTickClock clock;
  auto portA = std::make_shared<CVirtualCANPort>("j1939-test", "a");
  auto portB = std::make_shared<CVirtualCANPort>("j1939-test", "b");
  ASSERT_TRUE(portA->Open());
  ASSERT_TRUE(portB->Open());
  auto routerA = std::make_shared<CCANFrameRouter>(portA, nullptr);
  auto routerB = std::make_shared<CCANFrameRouter>(portB, nullptr);
  CJ1939_ControlBoxHandlerStack a(routerA, 0xB00082001160007BULL, 0xF6, "", {});
  CJ1939_ControlBoxHandlerStack b(routerB, 0xB00082001160007CULL, 0xF6, "", {});
  auto run = [&](int epochs) {
    for (int i = 0; i < epochs; ++i) {
      clock.Advance(10);
      PublishJ1939Heartbeat();
      routerA->PollPortStatus();
      routerB->PollPortStatus();
      ReadAndDeliver(*portA, *routerA);
      ReadAndDeliver(*portB, *routerB);
    }
  };
  run(60);
  EXPECT_EQ(a.GetOwnAddress(), 0xF6);
  EXPECT_EQ(b.GetOwnAddress(), 0xF3);  // 128 + the C library's first draw seeded with 246, modulo 125
  J1939_NAME name;
  ASSERT_TRUE(a.LookupName(0xF3, &name));
  EXPECT_EQ(name, 0xB00082001160007CULL);

  portA->GetNode()->GetBus()->SetBusOff(true);
  run(2);
  EXPECT_EQ(a.GetConnectionState(), CJ1939_ControlBoxHandlerStack::eConnectionStateIdle);
  EXPECT_EQ(b.GetConnectionState(), CJ1939_ControlBoxHandlerStack::eConnectionStateIdle);
  portA->GetNode()->GetBus()->SetBusOff(false);
  run(60);
  EXPECT_EQ(a.GetOwnAddress(), 0xF6);
  EXPECT_EQ(b.GetOwnAddress(), 0xF3);
}

}  // namespace
