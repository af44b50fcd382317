/*
 * Checks request ids, the publishing helpers, the time-out of untaken requests, waiting for a
 * response and the calibration error mapping. Most tests that depend on time run on a driven
 * clock, which moves only when the test advances it, so expiry can be checked to the millisecond.
 * The time-out tests also run a real timeout thread, and therefore wait for it to hold a time-out
 * before they advance the clock. A small handler plays the device side, taking one kind of request
 * and answering it or staying silent.
 */
#include "devices/framework/Request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TestModule.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/toolkit/TimeoutThread.h"
#include "devices/framework/FirmwareUpgradeRequest.h"
#include "devices/framework/WaitForResponse.h"
#include "devices/testing/ResponseLog.h"

namespace {

// A handler of one request kind on the publishing thread: it takes each request of its kind
// (cancelling the request's time-out) and answers with `answer`, or keeps it unanswered when
// `answer` is negative.
class CTakingHandler : public CMessageTrigger {
 public:
  CTakingHandler(LONG type, LONG answer) : m_lType(type), m_lAnswer(answer) { SubscribeToMessage<CRequest>(this); }
  ~CTakingHandler() override { UnsubscribeFromMessage<CRequest>(this); }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRequest> request) override {
    if (request->GetType() != m_lType) return;
    // A cancelled time-out still comes due on the timeout thread and counts as fired there; it
    // just publishes no response.
    request->GetTimeoutMessage()->Cancel();
    // Counted and signalled before the answer goes out, so that whoever the response wakes already
    // sees the request as taken.
    m_nTaken.fetch_add(1);
    m_taken.Set();
    if (m_lAnswer >= 0) RespondToRequest(request, m_lAnswer);
  }
  std::atomic<int> m_nTaken{0};
  CTestEvent m_taken;

 private:
  const LONG m_lType;
  const LONG m_lAnswer;
};

// The counter is shared by the whole process, so this holds only while no other thread creates
// requests. With first at n, second has n + 1 and the threads share n + 2 to n + 2001.
TEST(Request, IdsAreConsecutiveAcrossThreads) {
  const CRequest first(1, 0, 10000), second(1, 0, 10000);
  EXPECT_EQ(second.GetId(), first.GetId() + 1);

  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::vector<DWORD>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&ids, t] {
      // Each thread appends to its own inner vector, and the outer one was sized before the
      // threads started, so no lock is needed.
      for (int i = 0; i < kEach; ++i) ids[t].push_back(CRequest(1, 0, 10000).GetId());
    });
  for (std::thread& thread : threads) thread.join();
  std::vector<DWORD> all;
  for (const auto& some : ids) all.insert(all.end(), some.begin(), some.end());
  std::sort(all.begin(), all.end());
  ASSERT_EQ(all.size(), size_t{kThreads * kEach});
  EXPECT_EQ(all.front(), second.GetId() + 1);
  // Sorted neighbours that differ by exactly 1 rule out both a duplicate (difference 0) and a gap
  // (2 or more).
  for (size_t i = 1; i < all.size(); ++i) ASSERT_EQ(all[i], all[i - 1] + 1) << "no id twice, none skipped";
}

TEST(Request, CarriesItsCreationTickKindAndArgument) {
  // Must exist before the request, which stamps the tick in its constructor.
  CDrivenTickClock clock(5000);
  const CRequest request(25, 7, 10000);
  EXPECT_EQ(request.GetCreatedTick(), 5000u);
  EXPECT_EQ(request.GetType(), 25);
  EXPECT_EQ(request.GetArgument(), 7);
  EXPECT_EQ(request.GetTimeoutMessage()->GetInterval(), 10000u);
  EXPECT_TRUE(request.GetTimeoutMessage()->IsOneShot());
}

TEST(Request, AResponseAnswersOnlyThePresentRequestOfItsId) {
  // Both requests have the same kind and argument, so only the id can tell them apart.
  const auto request = std::make_shared<const CRequest>(25, 0, 10000);
  const auto other = std::make_shared<const CRequest>(25, 0, 10000);
  const CResponse response(request->GetId(), 0);
  EXPECT_TRUE(response.IsResponseTo(request));
  EXPECT_FALSE(response.IsResponseTo(other));
  EXPECT_FALSE(response.IsResponseTo(nullptr));
  // No request, and a response whose id happens to be 0.
  EXPECT_FALSE(CResponse(0, 0).IsResponseTo(nullptr));
}

TEST(Request, PublishedRequestsAndUpdatesCarryTheSharedRequest) {
  CPublishedMessages<CRequest> requests;
  CPublishedMessages<CRequestUpdate> updates;
  auto request = std::make_shared<const CRequest>(3, 0, 1000);
  PublishSharedRequest(request);
  PublishRequestUpdate(5, request);  // reverse the running search
  PublishRequestUpdate(0, request);  // stop it
  ASSERT_NE(requests.WaitFor(1), nullptr);
  // Compares addresses: subscribers get the very object that was published, not a copy.
  EXPECT_EQ(requests.WaitFor(1).get(), request.get());
  ASSERT_NE(updates.WaitFor(2), nullptr);
  EXPECT_EQ(updates.WaitFor(1)->m_lUpdateKind, 5);
  EXPECT_EQ(updates.WaitFor(2)->m_lUpdateKind, 0);
  EXPECT_EQ(updates.WaitFor(1)->m_pRequest, request);
}

TEST(Request, FirmwareUpgradeRequestIsKind11WithNoArgumentAndTenSeconds) {
  CDeviceHandlerConnectionInfo target(30, {}, 0x80, "Pitch", 2, false, 0);
  const CFirmwareUpgradeRequest request("\\_Storage Card\\fw.s19", target, true);
  EXPECT_EQ(request.GetType(), 11);
  EXPECT_EQ(request.GetArgument(), 0);
  EXPECT_EQ(request.GetTimeoutMessage()->GetInterval(), 10000u);
  EXPECT_TRUE(request.m_bLoadAsLoader);
  EXPECT_EQ(request.m_target.m_bPreferredAddress, 0x80);
}

class RequestTimeoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_thread.Start());
    ASSERT_TRUE(IsSignalled(m_thread.GetReadyEvent(), 10000));
  }
  // Stops the thread while the clock and the log it works with still exist.
  void TearDown() override { EXPECT_TRUE(m_thread.Die(1000)); }

  // Publishes the request and waits until the timeout thread holds its time-out.
  void Publish(const std::shared_ptr<const CRequest>& request) {
    // Taken before publishing, so that the wait can look for exactly one more. The clock stands
    // still meanwhile, so no pending time-out can expire and upset the count.
    const size_t before = m_thread.GetPendingCount();
    PublishSharedRequest(request);
    ASSERT_TRUE(Eventually([&] { return m_thread.GetPendingCount() == before + 1; }));
  }
  // Here fired is the total since the thread started, not the number this step adds: after one
  // expiry, a step that brings a second passes 2.
  void AdvanceUntilFired(DWORD ms, DWORD fired) {
    m_clock.Advance(ms);
    ASSERT_TRUE(Eventually([&] { return m_thread.GetFiredCount() >= fired; }));
    // A moment for a time-out that should not fire yet to show itself: the absence is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_EQ(m_thread.GetFiredCount(), fired);
  }

  // Declared first, so that it is there before the thread starts and is destroyed after it.
  CDrivenTickClock m_clock;
  CQM_TimeoutThread m_thread;
  CResponseLog m_log;
};

TEST_F(RequestTimeoutTest, ARequestNobodyTakesIsAnsweredOnceWithStatus4AfterItsDuration) {
  // Takes kind 7 and never answers, so a response to that request could only come from a time-out
  // that was not cancelled.
  CTakingHandler handler(7, -1);
  auto untaken = std::make_shared<const CRequest>(5, 0, 200);
  auto taken = std::make_shared<const CRequest>(7, 0, 200);
  Publish(untaken);
  Publish(taken);
  EXPECT_EQ(handler.m_nTaken.load(), 1);

  // At exactly 200 ms nothing is due yet; the untaken request's time-out fires at 201.
  AdvanceUntilFired(200, 0);
  EXPECT_TRUE(m_log.Get().empty()) << "not before the duration has passed";
  AdvanceUntilFired(1, 1);
  EXPECT_EQ(m_log.Get(), (std::vector<CResponseLog::Entry>{{untaken->GetId(), 4}}));
  AdvanceUntilFired(1, 2);  // the taken one's, due on the same millisecond, comes 1 ms later: cancelled
  // A long stretch with the total still at 2 shows that neither one-shot time-out fires again.
  AdvanceUntilFired(10000, 2);
  EXPECT_EQ(m_log.Get(), (std::vector<CResponseLog::Entry>{{untaken->GetId(), 4}}));
}

// A request published through the raw-pointer form starts its own time-out too.
TEST_F(RequestTimeoutTest, ARawPublishedRequestNobodyTakesIsAnsweredWithStatus4) {
  auto* request = new CRequest(5, 0, 100);
  const DWORD id = request->GetId();
  const size_t before = m_thread.GetPendingCount();
  PublishRequest(request);
  ASSERT_TRUE(Eventually([&] { return m_thread.GetPendingCount() == before + 1; }));
  AdvanceUntilFired(101, 1);
  EXPECT_EQ(m_log.Get(), (std::vector<CResponseLog::Entry>{{id, 4}}));
}

TEST(WaitForResponse, AnsweredRequestReturnsItsResponse) {
  CDrivenTickClock clock;
  CTakingHandler handler(9, 0);
  auto request = std::make_shared<const CRequest>(9, 1, 10000);
  // The handler answers on the publishing thread, so the wait ends although nobody moves the
  // clock.
  const auto response = SendRequestAndWait(request, 1000);
  EXPECT_EQ(response->m_dwRequestId, request->GetId());
  EXPECT_EQ(response->m_lStatus, 0);
}

TEST(WaitForResponse, AHandlerSlowerThanTheWaitGivesStatus3WithTheId) {
  CDrivenTickClock clock;
  // Takes the request, which cancels its own time-out, but never answers: the waiter's 100 ms are
  // all that can end the wait.
  CTakingHandler handler(9, -1);
  auto request = std::make_shared<const CRequest>(9, 1, 10000);
  std::shared_ptr<const CResponse> response;
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    response = SendRequestAndWait(request, 100);
    done = true;
  });
  ASSERT_TRUE(handler.m_taken.Wait());
  // The waiter counts its 100 ms from when it starts to wait, just after the publication.
  ASSERT_TRUE(Eventually([&] {
    // Repeated small steps, because a single jump of 100 ms could come before the waiter has noted
    // its start, and the wait would then never end.
    clock.Advance(10);
    return done.load();
  }));
  // The join also makes the response, written by the other thread, readable here.
  waiter.join();
  EXPECT_EQ(response->m_dwRequestId, request->GetId());
  EXPECT_EQ(response->m_lStatus, 3);
}

TEST(WaitForResponse, AnotherRequestsResponseWakesNobody) {
  CDrivenTickClock clock;
  auto awaited = std::make_shared<const CRequest>(9, 0, 10000);
  auto other = std::make_shared<const CRequest>(9, 0, 10000);
  // Listens from its construction on, so a response published before Wait is called is not lost.
  CWaitForResponse waiter(awaited);
  PublishResponseFor(other->GetId(), 0);
  // A wait of 0 returns at once: with status 3 under the awaited id when no answer has come,
  // otherwise with that answer. The same waiter can be asked again afterwards.
  auto response = waiter.Wait(0);
  EXPECT_EQ(response->m_dwRequestId, awaited->GetId());
  EXPECT_EQ(response->m_lStatus, 3);

  PublishResponseFor(awaited->GetId(), 17);
  PublishResponseFor(awaited->GetId(), 4);  // a later one does not replace the first
  response = waiter.Wait(0);
  EXPECT_EQ(response->m_dwRequestId, awaited->GetId());
  EXPECT_EQ(response->m_lStatus, 17);
}

TEST(WaitForResponse, WaitersComeAndGoWhileAnotherThreadPublishesResponses) {
  CDrivenTickClock clock;
  constexpr int kRequests = 64;
  std::vector<std::shared_ptr<const CRequest>> requests;
  for (int i = 0; i < kRequests; ++i) requests.push_back(std::make_shared<const CRequest>(9, 0, 10000));
  std::atomic<bool> stop{false};
  // Both threads only read the vector of requests, which is complete before this one starts.
  std::thread publisher([&] {
    while (!stop)
      for (const auto& request : requests) RespondToRequest(request, 0);
  });
  int answered = 0;
  for (int round = 0; round < 20000; ++round) {
    const auto& request = requests[round % kRequests];
    CWaitForResponse waiter(request);
    const auto response = waiter.Wait(0);
    // Holds in either outcome, as a wait that runs out also returns the awaited id.
    EXPECT_EQ(response->m_dwRequestId, request->GetId());
    answered += response->m_lStatus == 0;
  }
  stop = true;
  publisher.join();
  // Whether a given round meets a response is a matter of thread timing, so only some success is
  // required, not a number.
  EXPECT_GT(answered, 0);
}

TEST(Request, YF735CalibrationErrorsMapToStatuses) {
  CTraceCapture trace(ETraceCaptureDebug::DebugLinesOn);
  // Pairs of error code and expected status. 1 and 16 lie just outside the range 2 to 15 and give
  // the plain failure; 2 to 5, 7 and 9 lie inside it without a status of their own and give 49.
  const std::pair<LONG, LONG> cases[] = {
      {1, 1},  {16, 1}, {0, 1},  {-3, 1},  {2, 49},  {3, 49},  {4, 49},  {5, 49},  {7, 49},
      {9, 49}, {6, 51}, {8, 53}, {10, 54}, {11, 57}, {12, 57}, {13, 50}, {14, 56}, {15, 58},
  };
  for (const auto& [code, status] : cases) EXPECT_EQ(MapYF735CalibrationError(code), status) << code;
  EXPECT_TRUE(trace.Contains("YF735 Calibration Error code: 11, Response Status = 57"));
}

}  // namespace
