#include <gtest/gtest.h>

#include <optional>

#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/firmware/J1939FirmwareUpgradeRequestHandler.h"
#include "devices/j1939handler/J1939DeviceHandler.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "host/file/testing/TempRoot.h"

namespace {

using Info = CDeviceHandlerConnectionInfo;
using testing_can::CJ1939DeviceHandlerTestBench;

constexpr J1939_NAME kDeviceName = 0x0000810011600005ULL;

Info MakeInfo(int32_t systemDevice) { return Info(systemDevice, {}, 0x80, "Pitch", 2, false, 0); }

// A handler of system device 30 whose device has claimed 0x80, with the firmware files' root in a
// temporary folder (the upgrade finds no file there).
class FirmwareUpgradeStateTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    bench.emplace();
    handler.emplace(MakeInfo(30), bench->m_controlBox, kDeviceName, 1u, nullptr, 5000);
    bench->ReceiveAddressClaim(0x80, kDeviceName);  // the device claims 0x80
    bench->Run(260);
    ASSERT_EQ(handler->GetCurrentStateName(), "CConfiguredState");
    bench->m_handlers.m_infos.Clear();
  }
  void TearDown() override {
    handler.reset();
    bench.reset();
    CTempRootTest::TearDown();
  }
  std::shared_ptr<const CFirmwareUpgradeRequest> PublishUpgrade(int32_t systemDevice) {
    auto request =
        std::make_shared<const CFirmwareUpgradeRequest>("\\Firmware\\none.s19", MakeInfo(systemDevice), false);
    PublishSharedRequest(request);
    CDeviceHandlerTestBench::Serve(*handler);
    return request;
  }
  void Publish(CMessageBase* message) {
    message->Publish();
    CDeviceHandlerTestBench::Serve(*handler);
  }
  std::vector<LONG> StatusesOf(const std::shared_ptr<const CRequest>& request) const {
    std::vector<LONG> statuses;
    for (const auto& [id, status] : bench->m_handlers.m_responses.Get()) {
      if (id == request->GetId()) statuses.push_back(status);
    }
    return statuses;
  }

  CTraceCapture trace;
  std::optional<CJ1939DeviceHandlerTestBench> bench;
  std::optional<CJ1939DeviceHandler> handler;
};

TEST_F(FirmwareUpgradeStateTest, AnUpgradeOfItsOwnDeviceRunsToItsEndAndRestartsTheDevice) {
  const auto other = PublishUpgrade(31);  // another system device
  EXPECT_EQ(handler->GetCurrentStateName(), "CConfiguredState");
  EXPECT_FALSE(handler->GetCurrentRequest());

  const auto request = PublishUpgrade(30);
  EXPECT_EQ(handler->GetCurrentStateName(), "CJ1939FirmwareUpgradeState");
  EXPECT_EQ(handler->GetCurrentRequest(), request);
  EXPECT_TRUE(request->GetTimeoutMessage()->IsCancelled());
  EXPECT_FALSE(other->GetTimeoutMessage()->IsCancelled());
  EXPECT_TRUE(bench->m_handlers.m_infos.Messages().empty());  // nothing shown on entry
  EXPECT_EQ(handler->GetConnectionInfo().m_nConnectionState, Info::eConnected);

  const auto second = PublishUpgrade(30);  // ignored while one is current
  using Command = CSimpleMessage<EDeviceCommandEvent, unsigned int>;
  Publish(new CMessage<Command>(std::make_shared<const Command>(Command{eDeviceCommandMute, 0})));
  EXPECT_EQ(handler->GetCurrentRequest(), request);
  EXPECT_EQ(handler->GetCurrentStateName(), "CJ1939FirmwareUpgradeState");
  EXPECT_FALSE(second->GetTimeoutMessage()->IsCancelled());

  // The request handler is ticked: it finds no file, reports it, and finishes a few ticks later.
  bench->m_handlers.Heartbeat();
  ASSERT_FALSE(StatusesOf(request).empty());
  EXPECT_NE(StatusesOf(request).back(), eResponseDone);
  int ticks = 1;
  while (handler->GetCurrentStateName() == "CJ1939FirmwareUpgradeState" && ticks < 10) {
    bench->m_handlers.Heartbeat(10);
    ++ticks;
  }
  EXPECT_EQ(handler->GetCurrentStateName(), "CInitialState");  // event 5
  EXPECT_EQ(StatusesOf(request).size(), 1u);
  EXPECT_FALSE(handler->GetCurrentRequest());
  EXPECT_EQ(handler->GetStack().GetPeerAddress(), J1939::kNullAddress);  // the claim restarted

  const auto next = PublishUpgrade(30);  // the next one is taken
  EXPECT_EQ(handler->GetCurrentRequest(), next);
}

TEST_F(FirmwareUpgradeStateTest, AManualRestartAnswersTheUpgradeWithFailureAndRestarts) {
  const auto request = PublishUpgrade(30);
  Publish(new CMessage<CManualRestart>(std::make_shared<const CManualRestart>()));
  // The handler's answer comes first; the request handler's own report of the ended upgrade follows.
  ASSERT_FALSE(StatusesOf(request).empty());
  EXPECT_EQ(StatusesOf(request).front(), eResponseFailed);
  EXPECT_FALSE(handler->GetCurrentRequest());
  EXPECT_EQ(handler->GetCurrentStateName(), "CInitialState");
}

TEST_F(FirmwareUpgradeStateTest, AnUpdateOfKind0Or1EndsTheUpgrade) {
  for (LONG kind : {0, 1}) {
    SCOPED_TRACE(kind);
    const auto request = PublishUpgrade(30);
    ASSERT_EQ(handler->GetCurrentStateName(), "CJ1939FirmwareUpgradeState");
    PublishRequestUpdate(kind, request);
    CDeviceHandlerTestBench::Serve(*handler);
    EXPECT_FALSE(handler->GetCurrentRequest());
    EXPECT_EQ(handler->GetCurrentStateName(), "CInitialState");
  }
}

// Only a cancel or stop of the upgrade itself ends it: another update kind, or an update of
// another request, leaves it running.
TEST_F(FirmwareUpgradeStateTest, OtherUpdatesLeaveTheUpgradeRunning) {
  const auto request = PublishUpgrade(30);
  ASSERT_EQ(handler->GetCurrentStateName(), "CJ1939FirmwareUpgradeState");
  PublishRequestUpdate(2, request);
  CDeviceHandlerTestBench::Serve(*handler);
  const auto other = std::make_shared<const CRequest>(11, 0, 60000);
  PublishRequestUpdate(0, other);
  CDeviceHandlerTestBench::Serve(*handler);
  EXPECT_EQ(handler->GetCurrentRequest(), request);
  EXPECT_EQ(handler->GetCurrentStateName(), "CJ1939FirmwareUpgradeState");
}

TEST_F(FirmwareUpgradeStateTest, ALostDeviceEndsTheUpgradeAnsweredOnce) {
  const auto request = PublishUpgrade(30);
  handler->OnDeviceLost();
  EXPECT_EQ(handler->GetCurrentStateName(), "CDisconnectedState");
  // The request handler reports the ended upgrade as it goes, then the disconnected state answers.
  const std::vector<LONG> answered = StatusesOf(request);
  ASSERT_FALSE(answered.empty());
  EXPECT_EQ(answered.back(), eResponseFailed);
  EXPECT_FALSE(handler->GetCurrentRequest());
  handler->OnDeviceEvent(eDeviceRestartEvent);
  handler->OnDeviceEvent(eDeviceLostEvent);
  EXPECT_EQ(StatusesOf(request), answered);  // not answered again
  const auto next = PublishUpgrade(30);      // not ignored for good
  EXPECT_EQ(handler->GetCurrentRequest(), next);
}

}  // namespace
