#include "Kelvor/training/TrainingTotalStation.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "devices/framework/Request.h"
#include "devices/handlers/QYJCANSensorHandler.h"
#include "devices/handlers/QYJDummyRadioSensorHandler.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/LiftSensorTestBench.h"

namespace training {
namespace {

// The training station on a bus with the handler of a real one: every frame the display sends is
// shown to the station, the station's frames are received by the display, and the station steps
// every 100 ms as the CAN generator worker does.
class TrainingTotalStationTest : public ::testing::Test {
 protected:
  TrainingTotalStationTest() {
    settings.m_registry.ValidateEntries(false);
    radio = std::make_unique<CQYJDummyRadioSensorHandler>(
        CDeviceHandlerConnectionInfo(53, CSoftwareVersionPair::NoRequirement(), 255, "Radio", 2, false, 1));
    handler = std::make_unique<CQYJCANSensorHandler>(
        bench.m_controlBox, [this](const CQYJSensorData& r) { records.push_back(r); },
        CDeviceHandlerConnectionInfo(3, CSoftwareVersionPair::NoRequirement(), 255, "QYJ155", 2, false, 1), radio.get(),
        0.0);
  }
  ~TrainingTotalStationTest() override {
    handler.reset();
    radio.reset();
  }

  void Run(DWORD milliseconds, double speed = 0) {
    for (DWORD done = 0; done < milliseconds; done += 10) {
      bench.Run(10);
      for (const CCANFrame& frame : bench.TakeSent()) station.OnBusFrame(frame);
      if (++epochs % 10 == 0) station.Step(bench.m_bus.m_clock.Now(), target, true, speed);
    }
  }

  testing_can::CLiftSensorTestBench settings;
  testing_can::CJ1939DeviceHandlerTestBench bench;
  std::unique_ptr<CQYJDummyRadioSensorHandler> radio;
  std::unique_ptr<CQYJCANSensorHandler> handler;
  std::vector<CQYJSensorData> records;
  std::vector<bool> directions;
  int starts = 0;
  unsigned epochs = 0;
  C3DCoord target{480000.0, 6100000.0, 106.7};
  CTrainingTotalStation station{
      [this](const CCANFrame& frame) {
        bench.Receive(frame);
        return true;
      },
      [this] {
        ++starts;
        handler->ProcessMessage(std::make_shared<const CRequest>(QYJRequest::kStart, 0, 600000));
      },
      [this](bool forward) { directions.push_back(forward); }, 0.002};
};

TEST_F(TrainingTotalStationTest, TheHandlerConfiguresStartsAndTracksTheTargetWhereItStands) {
  station.SendClaim(bench.m_bus.m_clock.Now());
  Run(20000);
  ASSERT_EQ(handler->GetQYJState(), eQYJ155StateTrackingOK);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(handler->GetConnectionInfo().m_nConnectionState, CDeviceHandlerConnectionInfo::eConnected);
  // The radio's firmware is one the handler accepts for its type: a radio whose version is not
  // acceptable stays a required device in fault, and the program reports it at every start.
  EXPECT_TRUE(radio->GetConnectionInfo().IsSoftwareVersionAcceptable());
  EXPECT_EQ(radio->GetConnectionInfo().m_nConnectionState, CDeviceHandlerConnectionInfo::eConnected);
  // The instrument stands beside the place where the machine first stood.
  EXPECT_NEAR(handler->GetInfo().m_station.m_dX, target.x + kTrainingStationOffset[0], 1e-6);
  EXPECT_NEAR(handler->GetInfo().m_station.m_dY, target.y + kTrainingStationOffset[1], 1e-6);

  // The target far and near, above and below the instrument: the handler's reduction gives it
  // back to the instrument's resolution (a millimetre).
  const C3DCoord places[] = {{480000.0, 6100000.0, 106.7},
                             {480123.4, 6100321.0, 120.0},
                             {479969.0, 6099961.5, 104.0},
                             {479900.0, 6099900.0, 90.0}};
  for (const C3DCoord& place : places) {
    target = place;
    records.clear();
    Run(1000);
    ASSERT_FALSE(records.empty());
    const CQYJSensorData& last = records.back();
    EXPECT_EQ(last.GetStatus(), CQYJCANSensorHandler::kLive);
    EXPECT_NEAR(last.m_target.x, place.x, 0.002) << place.x;
    EXPECT_NEAR(last.m_target.y, place.y, 0.002) << place.y;
    EXPECT_NEAR(last.m_target.z, place.z, 0.002) << place.z;
  }
}

TEST_F(TrainingTotalStationTest, EachSettingOffInTheOtherDirectionIsTold) {
  for (const double speed : {0.0, 0.3, 0.6, 0.0, 0.3, -0.2, -0.4, 0.0, 0.1}) Run(100, speed);
  EXPECT_EQ(directions, (std::vector<bool>{true, false, true}));
}

}  // namespace
}  // namespace training
