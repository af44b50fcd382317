#include "devices/firmware/RequestHandler.h"

#include <gtest/gtest.h>

#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/framework/DeviceCommand.h"
#include "devices/testing/FirmwareUpgradeBench.h"
#include "devices/testing/ResponseLog.h"

namespace {

// A request handler whose readiness the test sets and which records its updates.
class CTestRequestHandler : public CCANRequestHandler<CCAN_Stack> {
 public:
  using CCANRequestHandler::CCANRequestHandler;
  bool ProcessPeriodic(DWORD) override { return false; }
  bool CANRespond() override { return m_bCANRespond; }
  bool OnCANFrame(const CCANFrame&, DWORD) override { return false; }
  void OnRequestUpdate(LONG value) override { m_updates.push_back(value); }
  bool m_bCANRespond = false;
  std::vector<LONG> m_updates;
};

TEST(RequestHandlerTest, AnswersOnlyItsOwnRequestAndOnlyWhenReady) {
  CDrivenTickClock clock;
  CResponseLog responses;
  auto request = std::make_shared<const CRequest>(11, 0, 10000);
  auto sameType = std::make_shared<const CRequest>(11, 0, 10000);
  CTestRequestHandler handler(request, nullptr, 5000);
  EXPECT_TRUE(handler.IsForRequest(request->GetId()));
  EXPECT_FALSE(handler.IsForRequest(sameType->GetId()));

  EXPECT_FALSE(handler.RespondIfReady(0));
  EXPECT_TRUE(responses.Get().empty());
  handler.m_bCANRespond = true;
  EXPECT_TRUE(handler.RespondIfReady(0));
  EXPECT_EQ(responses.Get(), (std::vector<CResponseLog::Entry>{{request->GetId(), 0}}));

  // A progress response is a response of the request, with its progress.
  testing_firmware::CProgressLog progress;
  PublishProgressResponse(request, 42, 13);
  EXPECT_EQ(progress.Entries(), (std::vector<std::pair<LONG, DWORD>>{{13, 42}}));
}

TEST(RequestHandlerTest, UpdateZeroCancelsAndEveryUpdateReachesTheHandler) {
  CDrivenTickClock clock;
  CTestRequestHandler handler(std::make_shared<const CRequest>(11, 0, 10000), nullptr, 5000);
  handler.ApplyRequestUpdate(1);
  EXPECT_FALSE(handler.m_bCancelRequested);
  handler.ApplyRequestUpdate(0);
  EXPECT_TRUE(handler.m_bCancelRequested);
  EXPECT_EQ(handler.m_updates, (std::vector<LONG>{1, 0}));
}

// The device command reaches every subscriber as the event and parameter given.
TEST(RequestHandlerTest, DeviceCommandsArePublishedAsGiven) {
  using Command = CSimpleMessage<EDeviceCommandEvent, unsigned int>;
  CPublishedMessages<Command> commands;
  PublishDeviceCommand(0, 0);
  PublishDeviceCommand(1, 7);
  ASSERT_NE(commands.WaitFor(2), nullptr);
  EXPECT_EQ(EventsAndParams(commands), (std::vector<std::pair<unsigned int, unsigned int>>{{0, 0}, {1, 7}}));
}

}  // namespace
