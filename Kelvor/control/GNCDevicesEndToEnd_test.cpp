// The device assembly over the test's CAN bus: a configured laser receiver record becomes a
// handler that talks to a simulated receiver, and its readings reach a consumer wired by name.

#include <gtest/gtest.h>

#include <vector>

#include "Kelvor/control/GNCDevices.h"
#include "Kelvor/control/testing/FixedSwitchInputs.h"
#include "devices/iomanager/IOManager.h"
#include "devices/testing/EmulatedLaserReceiver.h"
#include "devices/testing/LiftSensorTestBench.h"
#include "devices/testing/MemoryCANPort.h"
#include "devices/testing/SimulatedJ1939Sensor.h"

namespace {

TEST(GNCDevicesEndToEnd, ALaserReceiverOnTheBusFeedsTheWiredLeftLaserSink) {
  // The sinks' owner, made before the test's bus and services so that those are the ones in
  // force; its own control-box stack stays off this bus.
  CIOManagerGNC manager{std::make_shared<testing_can::CMemoryCANPort>(), false, 64, nullptr};
  testing_can::CLiftSensorTestBench lift;
  testing_can::CCrelvaneDeviceBench bench;
  // The left receiver: function instance 1, as the assembly's left side expects.
  testing_can::CEmulatedLaserReceiver receiver{0x91,
                                               testing_can::MakeJ1939Name(139, 3, 0, 0, 129, 1, 0, 9) | 1ULL << 63, 6};
  bench.Add(receiver);
  CGNCDeviceFacts facts;
  facts.m_config.m_requirement = [](int) { return 2; };
  facts.m_pSwitchInputs = std::make_shared<CFixedSwitchInputs>(false);
  CGNCDeviceHandlerList handlers;
  for (int build = 0; build < 3; ++build) {
    SCOPED_TRACE(build);
    auto devices =
        std::make_unique<CGNCDevices>(bench.m_bench.m_controlBox, manager, handlers, CDeviceSet{{32, 7, 1, 51}}, facts);
    ASSERT_NE(devices->Roles().pLeftLaser, nullptr);
    std::vector<double> strikes;
    devices->UnwireAllSinks();
    // Not benched, the receiver's strikes still arrive with their value (status 11).
    devices->Sinks().LeftLaser.Wire([&strikes](const CLiftSensorData& r) {
      if (r.m_dValue != CLiftSensorData::kNoValue) strikes.push_back(r.m_dValue);
    });
    receiver.SetStrike(0.05, 0.05);
    receiver.Claim();
    bench.Run(3000);
    ASSERT_FALSE(strikes.empty());
    EXPECT_NEAR(strikes.back(), 0.05, 0.002);
    // The handlers go first, then the assembly, as at the I/O manager's device rebuild.
    handlers.clear();
    devices.reset();
  }
}

}  // namespace
