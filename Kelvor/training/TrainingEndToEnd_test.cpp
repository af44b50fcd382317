// End to end on the driven tick: the CAN generator worker's frames go through the training-mode
// CAN port into the CAN input, and the real CAN GNSS receiver handlers (master and slave) decode
// them as if two receivers were on the bus.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Kelvor/training/CANGeneratorWorker.h"
#include "Kelvor/training/TrainingCANFrames.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "ShellLib/TrainingModeCANPort.h"
#include "devices/handlers/MasterDessekGPSCANSensorHandler.h"
#include "devices/handlers/SlaveDessekGPSCANSensorHandler.h"
#include "devices/sensors/GPSPositionData.h"
#include "devices/sensors/GPSPositionDiagnosticsData.h"
#include "devices/sensors/SatelliteData.h"
#include "devices/testing/GNSSReceiverTestBench.h"
#include "devices/testing/J1939TestBench.h"

namespace training {
namespace {

constexpr J1939_NAME kDisplayName = 0xB00082001160007BULL;
constexpr uint8_t kDisplay = 0xF6;

class TrainingEndToEnd : public ::testing::Test {
 protected:
  TrainingEndToEnd() {
    gnss.m_facts.m_bTwoGNSSReceivers = true;
    gnss.m_facts.m_bAssumedPresent = true;  // training mode: no receiver to identify
    bench.Epoch();
    bench.Run(260);  // the display holds its address
    port.Open();
    master = std::make_unique<CMasterDessekGPSCANSensorHandler>(
        controlBox, 1, 1000, [this](const CSensorData& r) { Keep(r); }, true, true);
    slave = std::make_unique<CSlaveDessekGPSCANSensorHandler>(
        controlBox, 2, 1000, [this](const CSensorData& r) { Keep(r); }, true);
  }
  void Keep(const CSensorData& record) {
    if (const auto* position = dynamic_cast<const CGPSPositionData*>(&record))
      if (position->GetStatus() == eSensorDataValid) positions.push_back(*position);
    if (const auto* info = dynamic_cast<const CGPSPositionDiagnosticsData*>(&record))
      if (info->GetStatus() == eSensorDataValid) diagnostics.push_back(*info);
  }
  // A two-receiver dozer's worker sending into the training-mode port, the machine on a point.
  std::unique_ptr<CCANGeneratorWorker> MakeWorker() {
    CTrainingGeometrySettings dozer;
    dozer.m_adLeftMastTopHeight[0] = 2.0;
    auto worker = std::make_unique<CCANGeneratorWorker>(CTrainingSteps{}, dozer, true, [this](const CCANFrame& frame) {
      unsigned sent = 0;
      return port.Transmit(&frame, 1, &sent);
    });
    worker->OnJumpPosition(0, {480123.456, 6123456.789, 48.25});
    return worker;
  }
  // The I/O manager's side: what waits in the training-mode port goes to the CAN input.
  void DrainPort() {
    CCANFrame frames[255];
    unsigned count = 0;
    port.Receive(frames, 255, &count);
    for (unsigned i = 0; i < count; ++i) bench.Receive(frames[i]);
  }

  testing_can::CGNSSReceiverTestBench gnss;
  testing_can::CJ1939TestBench bench;
  CJ1939_ControlBoxHandlerStack controlBox{bench.m_pRouter, kDisplayName, kDisplay, "SW", {}};
  CTrainingModeCANPort port;
  std::unique_ptr<CMasterDessekGPSCANSensorHandler> master;
  std::unique_ptr<CSlaveDessekGPSCANSensorHandler> slave;
  std::vector<CGPSPositionData> positions;
  std::vector<CGPSPositionDiagnosticsData> diagnostics;
};

TEST_F(TrainingEndToEnd, TheHandlersPublishTheGeneratorsTwoPointsToTheMillimetre) {
  std::unique_ptr<CCANGeneratorWorker> made = MakeWorker();
  CCANGeneratorWorker& worker = *made;
  worker.OnTrainingKey(CPositionGenerator::eFaster);
  worker.OnTrainingKey(CPositionGenerator::eTurnLeft);
  // The simulated receivers claim 80 and 81 as the worker starts; the handlers follow them.
  worker.RunDueStep(GetCurrentTickCount());
  DrainPort();
  bench.Run(260);
  for (int step = 0; step < 5; ++step) {
    bench.Run(100);
    ASSERT_TRUE(worker.RunDueStep(GetCurrentTickCount()));
    DrainPort();
  }
  const CPositionGenerator generator = worker.GetGenerator();
  ASSERT_GE(positions.size(), 2u);
  const CGPSPositionData* first = nullptr;
  const CGPSPositionData* second = nullptr;
  for (const auto& p : positions) (p.GetKind() == 1 ? first : second) = &p;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NEAR(first->m_position.x, generator.GetPoint1().x, 0.001);
  EXPECT_NEAR(first->m_position.y, generator.GetPoint1().y, 0.001);
  EXPECT_NEAR(first->m_position.z, generator.GetPoint1().z, 0.001);
  EXPECT_NEAR(second->m_position.x, generator.GetPoint2().x, 0.001);
  EXPECT_NEAR(second->m_position.y, generator.GetPoint2().y, 0.001);
  EXPECT_NEAR(second->m_position.z, generator.GetPoint2().z, 0.001);
  // At the fifth step both receivers told their position information: the satellites they use.
  ASSERT_FALSE(diagnostics.empty()) << "no position information from the simulated receivers";
  for (const auto& info : diagnostics) {
    EXPECT_EQ(info.m_bSatellitesUsed, kTrainingSatellitesUsed);
    EXPECT_EQ(info.m_bPDOPTimes10, kTrainingPDOPTimes10);
    EXPECT_EQ(info.SatellitesOnSignal(1), kTrainingSatellitesUsed);
    EXPECT_EQ(info.SatellitesOnSignal(2), kTrainingSatellitesUsed);
  }
}

// The sky plot's poll: the master asks its receiver for satellite records, the simulated first
// receiver answers at the next step with a broadcast record, and the handler publishes its
// satellites.
TEST_F(TrainingEndToEnd, TheFirstReceiverAnswersTheSatellitePollWithItsSky) {
  CPublishedMessages<CSatelliteDataArray> skies;
  std::unique_ptr<CCANGeneratorWorker> made = MakeWorker();
  CCANGeneratorWorker& worker = *made;
  worker.RunDueStep(GetCurrentTickCount());
  DrainPort();
  bench.Run(260);
  // What the display sends reaches the simulated receivers, as the port's observer hands it on.
  auto step = [&] {
    for (const CCANFrame& frame : bench.TakeSent()) worker.OnBusFrame(frame);
    bench.Run(100);
    worker.RunDueStep(GetCurrentTickCount());
    DrainPort();
  };
  step();
  EXPECT_EQ(skies.Count(), 0u) << "nothing until asked";
  master->ProcessMessage(
      std::make_shared<const CRequest>(CMasterDessekGPSCANSensorHandler::eStartSatellitePolling, 1, 10000));
  step();
  ASSERT_TRUE(skies.WaitFor(1));
  const std::shared_ptr<const CSatelliteDataArray> sky = skies.Last();
  ASSERT_EQ(sky->m_vecSatellites.size(), kTrainingSatellitesUsed);
  for (const CSatelliteData& satellite : sky->m_vecSatellites) {
    EXPECT_EQ(satellite.m_eSatType, CSatelliteData::eGPS);
    EXPECT_GE(satellite.m_dElevation, 10);
    EXPECT_LT(satellite.m_dAzimuth, 360);
    EXPECT_GT(satellite.m_SNRL1, 30.0);
  }
  // Once: the next record waits for the next poll.
  step();
  EXPECT_EQ(skies.Count(), 1u);
}

}  // namespace
}  // namespace training
