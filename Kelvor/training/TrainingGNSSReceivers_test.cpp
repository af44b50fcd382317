// Training mode on the guidance-only inner manager, as the program runs it: the device set-up adds
// the GNSS receiver handlers, the worker's simulated receivers claim their addresses and tell
// their versions when asked, and their positions arrive, all on the driven tick with the test
// playing the I/O manager thread.
#include "Kelvor/training/TrainingGNSSReceivers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Kelvor/training/CANGeneratorWorker.h"
#include "Kelvor/training/TrainingCANFrames.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "ShellLib/TrainingModeCANPort.h"
#include "devices/iomanager/IOManager.h"
#include "devices/iomanager/KelvorIOManager.h"
#include "devices/testing/GNSSReceiverTestBench.h"
#include "devices/testing/TestEpochModule.h"

namespace training {
namespace {

// The receivers of a machine: one or two, the first on the blade's side or in the cab (whose
// handler takes function instance 3 and wants the newer loader, as on an alternative set-up).
struct SReceivers {
  const char* m_pszName;
  bool m_bTwo;
  uint8_t m_nFirstInstance;
};

class TrainingGNSSReceiversTest : public ::testing::TestWithParam<SReceivers> {
 protected:
  TrainingGNSSReceiversTest() {
    gnss.m_facts.m_bTwoGNSSReceivers = GetParam().m_bTwo;
    gnss.m_facts.m_bAlternativeReceiverSetup = GetParam().m_nFirstInstance == kCabReceiverInstance;
    gnss.m_facts.m_bAssumedPresent = true;
    port->Open();
    inner_manager::ResetFirstBuildForTesting();
  }
  ~TrainingGNSSReceiversTest() override { inner_manager::ResetFirstBuildForTesting(); }

  // Epochs of the inner manager with the worker's steps between them, for `ms` of the tick.
  void Run(CKelvorIOManager& manager, CCANGeneratorWorker& worker, DWORD ms) {
    const DWORD end = clock.Now() + ms;
    while (static_cast<int32_t>(end - clock.Now()) > 0) {
      manager.RunEpoch(module);
      worker.RunDueStep(clock.Now());
      CCANFrame frames[255];
      unsigned count = 0;
      port->Receive(frames, 255, &count);
      for (unsigned i = 0; i < count; ++i) {
        if (frames[i].id == 0x18FFD250u) ++positionFrames;  // the first receiver's position parts
        manager.OnFrameReceived(frames[i]);
      }
    }
  }

  CTraceCapture trace;
  CDrivenTickClock clock{50000};
  testing_can::CGNSSReceiverTestBench gnss;
  CIOManager ioManager;  // the wait set's thread, never started
  CTestEpochModule module{clock};
  std::shared_ptr<CTrainingModeCANPort> port = std::make_shared<CTrainingModeCANPort>();
  unsigned positionFrames = 0;
};

TEST_P(TrainingGNSSReceiversTest, TheSimulatedReceiversConnectAndTheirPositionsArrive) {
  const bool two = GetParam().m_bTwo;
  const uint8_t instance = GetParam().m_nFirstInstance;
  CKelvorIOManager manager(port, false, 64);
  manager.SetDeviceSetUp(
      [two, instance](CInnerManager& inner) { AddTrainingGNSSReceivers(inner, two, 1u << instance); });
  CTrainingGeometrySettings dozer;
  dozer.m_adLeftMastTopHeight[0] = 2.0;
  CCANGeneratorWorker worker(CTrainingSteps{}, dozer, two, [this](const CCANFrame& frame) {
    unsigned sent = 0;
    return port->Transmit(&frame, 1, &sent);
  });
  worker.SetFirstReceiverInstance(instance);
  worker.ObservePort(port);
  manager.Start();
  ASSERT_EQ(manager.GetDeviceHandlerCount(), two ? 3u : 2u);  // the link handler and the receivers
  worker.OnJumpPosition(0, {480000, 6100000, 50});
  Run(manager, worker, 3000);

  // (The handlers' names are string resources, which this test program does not carry.)
  EXPECT_EQ(trace.Count("Changing address from 0xfe to 0x50"), 1u);
  EXPECT_EQ(trace.Count("Changing address from 0xfe to 0x51"), two ? 1u : 0u);
  EXPECT_TRUE(trace.Contains("functionInst=0x" + std::to_string(instance) + " "));  // the place claimed
  EXPECT_EQ(trace.Count("1.50 loader="), two ? 2u : 1u);  // "Received s/w versions response from: ..."
  EXPECT_EQ(trace.Count("Training mode: master GNSS receiver position 480000.000 6100000.000 52.000"), 1u);
  EXPECT_EQ(trace.Count("Training mode: slave GNSS receiver position 480001.500 6100000.000 52.000"), two ? 1u : 0u);
  EXPECT_FALSE(trace.Contains("Poll for device timed-out"));
  for (size_t i = 1; i < manager.GetDeviceHandlerCount(); ++i)
    EXPECT_EQ(manager.GetDeviceHandlerInfo(i)->m_nConnectionState, CDeviceHandlerConnectionInfo::eConnected) << i;

  // Later positions are counted into one line per 10 s.
  Run(manager, worker, 10000);
  EXPECT_TRUE(trace.Contains("times in 100"));
  EXPECT_TRUE(trace.Contains("ms] Training mode: master GNSS receiver position 480000.000 6100000.000 52.000"));

  // While a name is entered the receivers fall silent; configuration change 6 restarts the
  // machine positions and the receivers go on.
  using Change = CSimpleMessage<EConfigurationChange, unsigned int>;
  worker.OnNameMessage(true, "D6");
  positionFrames = 0;
  Run(manager, worker, 1000);
  EXPECT_EQ(positionFrames, 0u);
  manager.ProcessConfigurationChange(6);
  worker.ProcessMessage(std::make_shared<const Change>(Change{static_cast<EConfigurationChange>(6), 0}));
  Run(manager, worker, 1000);
  EXPECT_TRUE(trace.Contains("IOManager: Restarting machine positions"));
  EXPECT_GE(positionFrames, 9u);
  manager.Stop();
}

INSTANTIATE_TEST_SUITE_P(OneAndTwoReceivers, TrainingGNSSReceiversTest,
                         ::testing::Values(SReceivers{"OneOnTheSide", false, kSideReceiverInstance},
                                           SReceivers{"TwoOnTheSides", true, kSideReceiverInstance},
                                           SReceivers{"OneInTheCab", false, kCabReceiverInstance}),
                         [](const ::testing::TestParamInfo<SReceivers>& info) { return info.param.m_pszName; });

}  // namespace
}  // namespace training
