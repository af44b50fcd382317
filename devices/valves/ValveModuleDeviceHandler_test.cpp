/*
 * Drives one module, owning valve 3 only, through the message bus and a simulated clock, then
 * checks its drives, command history, trace and connection record. The bench starts at tick 1000,
 * which is why expected commands carry 1000 plus the heartbeats run so far.
 */
#include "devices/valves/ValveModuleDeviceHandler.h"

#include <gtest/gtest.h>

#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/testing/DeviceHandlerTestBench.h"

namespace {

using CCommand = CValveModuleDeviceHandler::CCommand;

// Publishing is synchronous, so a test can check the module straight after the call.
void Send(std::initializer_list<CValveDriveEntry> entries, DWORD timeoutMs) {
  auto container = std::make_shared<CValveDriveContainer>();
  for (const CValveDriveEntry& entry : entries) container->Append(entry);
  container->m_dwDriveTimeoutMs = timeoutMs;
  (new CMessage<CValveDriveContainer>(std::shared_ptr<const CValveDriveContainer>(container)))->PublishSynchronous();
}

// Member order matters: the trace capture and the bench exist before the module and are destroyed
// after it.
class ValveModuleTest : public ::testing::Test {
 protected:
  CTraceCapture m_log;
  CDeviceHandlerTestBench m_bench{1000};
  CValveModuleDeviceHandler m_module{CDeviceHandlerConnectionInfo(16, {}, 24, "GX735 - Sideshift", 2, false, 1),
                                     {{3, false}}};
};

TEST_F(ValveModuleTest, ActsOnItsOwnValvesOnly) {
  // Valve 1 belongs to no one here and is ignored silently, while 16 is out of range and is
  // logged.
  Send({{1, 1, 50, 0}, {3, 2, 70, 0}, {16, 1, 10, 0}}, 300);
  EXPECT_EQ(m_module.GetDrive(3), 70);
  EXPECT_EQ(m_module.GetCommands(), (std::vector<CCommand>{{1000, 3, 2, 70}}));
  EXPECT_TRUE(m_log.Contains("Invalid valve specified 16"));
}

TEST_F(ValveModuleTest, StopsAValveWhoseCommandIsNotRenewed) {
  Send({{3, 1, 70, 0}}, 300);
  // At 299 ms the drive still holds; one more millisecond reaches the 300 ms limit, and the stop
  // is recorded at tick 1300 with direction 1.
  m_bench.Heartbeat(299);
  EXPECT_EQ(m_module.GetDrive(3), 70);
  m_bench.Heartbeat(1);
  EXPECT_EQ(m_module.GetDrive(3), 0);
  EXPECT_EQ(m_module.GetCommands().back(), (CCommand{1300, 3, 1, 0}));
}

TEST_F(ValveModuleTest, StopEndsEveryDrive) {
  // With time-out 0 the drive outlasts a 5000 ms heartbeat, so only Stop can account for the final
  // 0.
  Send({{3, 1, 70, 0}}, 0);
  m_bench.Heartbeat(5000);
  EXPECT_EQ(m_module.GetDrive(3), 70);
  m_module.Stop();
  EXPECT_EQ(m_module.GetDrive(3), 0);
}

TEST_F(ValveModuleTest, ItsRecordSaysTheModulesProtocolIsNotBuilt) {
  const CDeviceHandlerConnectionInfo& info = m_module.GetConnectionInfo();
  EXPECT_EQ(info.m_nConnectionState, CDeviceHandlerConnectionInfo::eNotFound) << "never connected";
  EXPECT_EQ(info.m_strStatusText, CValveModuleDeviceHandler::kProtocolNotBuiltText);
  std::vector<std::vector<std::string>> table;
  info.AppendDiagnosticsRow(&table);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0][1], CValveModuleDeviceHandler::kProtocolNotBuiltText) << "the diagnostics' device list";
}

}  // namespace
