// Requests and responses: the request kinds' fixed values and the publishing helpers.
#include <gtest/gtest.h>

#include <thread>

#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TestModule.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/toolkit/TimeoutThread.h"
#include "devices/framework/FirmwareUpgradeRequest.h"
#include "devices/framework/Request.h"
#include "devices/testing/ResponseLog.h"
#include "host/testing/Eventually.h"

namespace {

TEST(RequestWords, FirmwareUpgradeRequestIsKind11WithNoArgumentAndTenSeconds) {
  CDeviceHandlerConnectionInfo target(30, {}, 0x80, "Pitch", 2, false, 0);
  const CFirmwareUpgradeRequest request("\\_Storage Card\\fw.s19", target, true);
  EXPECT_EQ(request.GetType(), 11);
  EXPECT_EQ(request.GetArgument(), 0);
  EXPECT_EQ(request.GetTimeoutMessage()->GetInterval(), 10000u);
  EXPECT_TRUE(request.m_bLoadAsLoader);
  // The preferred address is the third argument of the target built above, carried into the
  // request.
  EXPECT_EQ(request.m_target.m_bPreferredAddress, 0x80);
}

// A request published through the raw-pointer form also starts its own time-out.
TEST(RequestWords, ARawPublishedRequestNobodyTakesGetsStatus4) {
  CDrivenTickClock clock;
  CQM_TimeoutThread thread;
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(IsSignalled(thread.GetReadyEvent(), 10000));
  CResponseLog log;
  // No handler is subscribed in this test, so only the request's own time-out can answer it.
  auto* request = new CRequest(5, 0, 100);
  // Read before publishing, since PublishRequest takes over the pointer and may have freed the
  // request on return.
  const DWORD id = request->GetId();
  PublishRequest(request);
  // The time-out reaches its thread asynchronously; moving the clock before it is held there would
  // make the expiry depend on thread timing.
  ASSERT_TRUE(Eventually([&] { return thread.GetPendingCount() == 1; }));
  // One past the 100 ms duration, as a time-out is not yet due when exactly its duration has
  // passed.
  clock.Advance(101);
  ASSERT_TRUE(Eventually([&] { return thread.GetFiredCount() >= 1; }));
  ASSERT_NE(log.WaitFor(1), nullptr);
  EXPECT_EQ(log.Get(), (std::vector<CResponseLog::Entry>{{id, 4}}));
  EXPECT_TRUE(thread.Die(1000));
}

}  // namespace
