#include "devices/framework/DeviceHandlerBase.h"

#include <gtest/gtest.h>

#include "devices/testing/DeviceHandlerTestBench.h"

namespace {

class CBeatCounter : public CDeviceHandlerBase {
 public:
  using CDeviceHandlerBase::CDeviceHandlerBase;
  void DoPeriodicProcessing(DWORD tick) override { m_ticks.push_back(tick); }
  CDeviceHandlerConnectionInfo& Info() { return m_connectionInfo; }
  std::vector<DWORD> m_ticks;
};

CDeviceHandlerConnectionInfo MastInfo() {
  return CDeviceHandlerConnectionInfo(49, CSoftwareVersionPair::UnknownTwoPart(), 4, "UW755 - Left", 1, false, 0);
}

TEST(DeviceHandlerBase, BeatsOnTheHeartbeatWhileItLivesOnTheIOManagerThread) {
  CDeviceHandlerTestBench bench(2000);
  {
    CBeatCounter handler(MastInfo());
    EXPECT_GE(bench.m_thread.GetProxyWaitSet().IndexOf(&handler), 0) << "in the I/O manager's wait set";
    EXPECT_EQ(handler.GetName(), "UW755 - Left");
    EXPECT_EQ(handler.GetConnectionInfo().m_nSystemDevice, 49);
    EXPECT_EQ(handler.GetDeviceNAME(), 0u);
    EXPECT_TRUE(handler.GetDeviceBytes().empty());
    EXPECT_FALSE(handler.ProcessJ1939Message(0, CJ1939Message()));

    bench.Heartbeat(100);
    bench.Heartbeat(100);
    EXPECT_EQ(handler.m_ticks, (std::vector<DWORD>{2100, 2200}));

    handler.SetExpectation(2);
    ASSERT_EQ(bench.m_infos.Messages().size(), 1u);
    EXPECT_EQ(bench.m_infos.Messages()[0].m_nExpectation, 2);
    EXPECT_EQ(bench.m_infos.Messages()[0].m_strSystemDeviceName, "UW755 - Left");
  }
  EXPECT_EQ(bench.m_thread.GetProxyWaitSet().GetCount(), 2u) << "only the stop and queue events are left";
  bench.Heartbeat(100);  // reaches no destroyed handler
}

TEST(DeviceHandlerBase, APublishedRecordIsACopyThatLaterChangesDoNotReach) {
  CDeviceHandlerTestBench bench;
  CBeatCounter handler(MastInfo());
  handler.Info().SetConnectionState(3);
  handler.PublishDeviceHandlerConnectionInfo();
  handler.Info().SetConnectionState(2);
  handler.Info().m_strSystemDeviceName = "renamed";
  ASSERT_EQ(bench.m_infos.Count(), 1u);
  EXPECT_EQ(bench.m_infos.All()[0]->m_nConnectionState, 3);
  EXPECT_EQ(bench.m_infos.All()[0]->m_strStatusText, "Connected");
  EXPECT_EQ(bench.m_infos.All()[0]->m_strSystemDeviceName, "UW755 - Left");
}

}  // namespace
