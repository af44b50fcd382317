#include "Kelvor/control/GNCValveDriveOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "devices/testing/DeviceHandlerTestBench.h"
#include "gnc/ActuatorCommandNotification.h"
#include "gnc/Engine.h"

namespace {

using CCommand = CValveModuleDeviceHandler::CCommand;
constexpr int kLift = 41, kTilt = 42;

void Engine(std::initializer_list<GNC::CActuatorCommand> commands) {
  GNC::CActuatorCommandNotification::Publish(GNC::CEngine::kActuatorCommandKey, commands);
}

class ValveDriveOutputTest : public ::testing::Test {
 protected:
  CDeviceHandlerTestBench m_bench{5000};
  CValveModuleDeviceHandler m_module{CDeviceHandlerConnectionInfo(17, {}, 24, "GX735", 2, false, 1),
                                     {{1, false}, {2, false}}};
  std::optional<CGNCValveDriveOutput> m_output{std::in_place};

  void SetUp() override { m_output->SetChannels({{1, kLift, 0, 0}, {2, kTilt, 0, 0}}); }
};

TEST_F(ValveDriveOutputTest, EachCommandDrivesTheValveOfItsChannel) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Valid entries only; an actuator the channels do not name, and a command that is not finite,
  // drive nothing. A positive command raises (code 2), a negative one lowers (code 1), and a
  // stop goes out with code 1. A command is in the engine's curve units, 0.4 drive steps, so the
  // valve gets the drive its calibration table was measured at, at most 255.
  Engine({{kLift, 35.1, true}, {kTilt, -16, true}, {99, 50, true}});
  Engine({{kLift, 20, false}, {kTilt, nan, true}});
  EXPECT_EQ(m_module.GetCommands(), (std::vector<CCommand>{{5000, 1, 2, 88}, {5000, 2, 1, 40}, {5000, 2, 1, 0}}));
  EXPECT_EQ(m_module.GetDrive(1), 88);
  Engine({{kLift, 140, true}});
  EXPECT_EQ(m_module.GetDrive(1), 255);
}

TEST_F(ValveDriveOutputTest, AValveWhoseCommandsCeaseStopsAfterTheDriveTimeOut) {
  Engine({{kLift, 24, true}});
  m_bench.Heartbeat(CGNCValveDriveOutput::kDriveTimeoutMs - 1);
  EXPECT_EQ(m_module.GetDrive(1), 60);
  m_bench.Heartbeat(1);
  EXPECT_EQ(m_module.GetDrive(1), 0);
}

TEST_F(ValveDriveOutputTest, WhatItDroveStopsWhenItGoesOrItsChannelsChange) {
  Engine({{kLift, 24, true}, {kTilt, -12, true}});
  m_output->SetChannels({{1, kTilt, 0, 0}});
  EXPECT_EQ(m_module.GetDrive(1), 0);
  EXPECT_EQ(m_module.GetDrive(2), 0);
  // The tilt actuator now drives valve 1.
  Engine({{kTilt, -12, true}});
  EXPECT_EQ(m_module.GetDrive(1), 30);
  const size_t before = m_module.GetCommands().size();
  m_output.reset();
  EXPECT_EQ(m_module.GetDrive(1), 0);
  EXPECT_EQ(m_module.GetCommands().size(), before + 1);
  EXPECT_EQ(m_module.GetCommands().back().m_nDirection, CGNCValveDriveOutput::kLower);
  // Gone, it moves nothing.
  Engine({{kTilt, -12, true}});
  EXPECT_EQ(m_module.GetDrive(1), 0);
}

}  // namespace
