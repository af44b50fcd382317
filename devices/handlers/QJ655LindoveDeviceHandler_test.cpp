/*
 * Runs the handler against an emulated receiver on a simulated bus and checks its readings,
 * responses, bench commands and device state. Time moves only through Epoch, which advances the
 * clock, serves the handler and then lets Flush carry frames both ways. A test usually calls
 * Connect, publishes a request or puts strike frames on the bus, and compares what the logs
 * collected. A connected handler gives its receiver up after 1 s without frames, so longer runs
 * switch on strikes or status frames unless the loss is the point.
 */
#include "devices/handlers/QJ655LindoveDeviceHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "devices/framework/1DBenchResponse.h"
#include "devices/framework/FirmwareUpgradeRequest.h"
#include "devices/framework/ReceiverVerticalOffsetRequest.h"
#include "devices/handlers/LiftRequests.h"
#include "devices/j1939/ControlBoxStack.h"
#include "devices/sensors/QJ655BenchInfo.h"
#include "devices/sensors/RawLaserStrike.h"
#include "devices/testing/DeviceHandlerTestBench.h"
#include "devices/testing/EmulatedQJ655.h"
#include "devices/testing/FirmwareUpgradeBench.h"
#include "devices/testing/LiftReadingLog.h"
#include "devices/testing/SRecordFixture.h"

namespace {

using namespace testing_firmware;
using testing_qj655::CEmulatedQJ655;

// Shared by the emulated receiver, its boot monitor and the handler's record; the handler ignores
// versions answers that carry another address.
constexpr uint8_t kAddress = 5;
// Has to equal the handler's own marker, as the tests compare with it exactly.
constexpr double kNone = 1e308;
constexpr J1939_NAME kDisplayName = 0xB00082001160007BULL;

// A QJ655 handler as the blade control assembly creates it (receiver 0.3 m long, planes at least
// 0.05 m apart, a bench strike height of 1500 stored), the emulated receiver on the far side of
// the bus, and the control-box stack of channel 0 that carries the versions requests. The
// receiver is also a boot monitor for the upgrade.
class QJ655LindoveDeviceHandlerTest : public CFirmwareUpgradeBench {
 protected:
  // The control box runs for 260 ms first and what it sent is thrown away, so that the receiver
  // later sees only traffic from the time of the handler.
  void SetUp() override {
    CFirmwareUpgradeBench::SetUp();
    m_controlBox.emplace(m_bus.m_pRouter, kDisplayName, 0xF6, "SW", CSoftwareVersionRecord{});
    m_bus.Epoch();
    m_bus.Run(260);
    m_bus.TakeSent();
    m_monitor = CEmulatedBootMonitor(kAddress);
    Create(false, 1500);
  }
  // The handler goes first, while the control box that carries its versions requests still exists.
  void TearDown() override {
    m_handler.reset();
    m_controlBox.reset();
    CFirmwareUpgradeBench::TearDown();
  }
  // Also called in the middle of a test to change the settings; the old handler is gone before the
  // new one is built. The required versions are 1.11 and 4.31, and the true before the height
  // selects the first offset.
  void Create(bool augmentation, double benchStrikeHeight) {
    m_handler.reset();
    const CSoftwareVersionPair required{CSoftwareVersion(CSoftwareVersion::kNoBuild, 1, 11),
                                        CSoftwareVersion(CSoftwareVersion::kNoBuild, 4, 31)};
    m_handler.emplace(m_bus.m_pRouter, m_log.Sink(),
                      CDeviceHandlerConnectionInfo(QJ655::kSystemDevice, required, kAddress, "QJ655", 2, false, 0), 0.3,
                      augmentation, 0.05, true, benchStrikeHeight);
  }
  // The first Serve handles what was already waiting at the new time, the second what the
  // heartbeat brought. Frames move last, so an answer from the receiver is seen by the handler at
  // the end of the same step.
  void Epoch(DWORD ms = 100) {
    m_bus.m_clock.Advance(ms);
    CDeviceHandlerTestBench::Serve(*m_handler);
    CDeviceHandlerTestBench::PublishHeartbeat(m_bus.m_clock.Now());
    CDeviceHandlerTestBench::Serve(*m_handler);
    Flush(m_bStrikes);
  }
  // Gives the receiver (and its boot monitor) what went out, then puts their answers on the bus.
  void Flush(bool strike = false) {
    // The answers are gathered first and delivered afterwards, because delivering one can make the
    // handler send again. Such a frame waits for the next Flush.
    std::vector<CCANFrame> answers;
    for (const CCANFrame& frame : m_bus.TakeSent()) {
      for (const CCANFrame& answer : m_receiver.OnFrame(frame)) answers.push_back(answer);
      for (const CCANFrame& answer : m_monitor.OnFrame(frame)) answers.push_back(answer);
    }
    if (strike) answers.push_back(m_receiver.Strike(m_wStrike, m_wPosition));
    // With strikes switched on, a plain Flush adds no status frame; only the one in Epoch does.
    if (m_bStatusFrames && strike == m_bStrikes) answers.push_back(m_receiver.Status());
    for (const CCANFrame& answer : answers) m_bus.Receive(answer);
  }
  // Rounds up to whole steps: 1100 ms at the default step is eleven epochs, 250 ms would be three.
  void Run(DWORD ms, DWORD step = 100) {
    for (DWORD done = 0; done < ms; done += step) Epoch(step);
  }
  void Connect() {
    // Gives up after 30 epochs, 3 s of simulated time, so a handler that never connects fails the
    // assertion instead of hanging the test.
    for (int i = 0; i < 30 && m_handler->GetDeviceState() != CQJ655LindoveDeviceHandler::eConnected; ++i) Epoch();
    ASSERT_EQ(m_handler->GetDeviceState(), CQJ655LindoveDeviceHandler::eConnected);
    // The bench command sent on the versions answer is still waiting; this hands it to the
    // receiver.
    Flush();
  }
  // Does not advance the clock, so an answer seen right after it was given at once. The request is
  // returned for comparing its id.
  std::shared_ptr<const CRequest> Request(LONG type, LONG argument) {
    auto request = std::make_shared<const CRequest>(type, argument, 60000);
    PublishSharedRequest(request);
    CDeviceHandlerTestBench::Serve(*m_handler);
    Flush();
    return request;
  }
  // The Flush passes on whatever the handler sent because of the frame.
  void Receive(const CCANFrame& frame) {
    m_bus.Receive(frame);
    Flush();
  }

  CIdleIOManagerThread m_thread;
  CConnectionInfoLog m_infos;
  CResponseLog m_responses;
  // Keeps the response objects themselves, which the search tests need to get at the clusters;
  // m_responses is compared by id and status.
  CPublishedMessages<CResponse> m_sharedResponses;
  CPublishedMessages<CQJ655BenchInfo> m_benchInfos;
  CPublishedMessages<CRawLaserStrike> m_rawStrikes;
  std::optional<CJ1939_ControlBoxHandlerStack> m_controlBox;
  CEmulatedQJ655 m_receiver{kAddress};
  std::optional<CQJ655LindoveDeviceHandler> m_handler;
  CLiftReadingLog m_log;
  bool m_bStrikes = false;
  bool m_bStatusFrames = false;  // the receiver talks without strikes
  uint16_t m_wStrike = 32000;
  uint16_t m_wPosition = 1500;
};

// The stored 1500 is announced as 150 mm at construction, before any receiver answers, and sent
// once it does. The limit follows from the 0.3 m length: 3000 - 500 = 2500.
TEST_F(QJ655LindoveDeviceHandlerTest, FoundByItsVersionsAndGivenItsBench) {
  ASSERT_FALSE(m_benchInfos.All().empty());
  EXPECT_DOUBLE_EQ(m_benchInfos.All().front()->m_dBenchStrikeHeight, 150.0);  // mm
  EXPECT_EQ(m_handler->GetMaximumBenchCode(), 2500);
  Connect();
  EXPECT_EQ(m_handler->GetConnectionInfo().m_nConnectionState, CDeviceHandlerConnectionInfo::eConnected);
  EXPECT_EQ(m_receiver.m_benchCodes, std::vector<uint16_t>{1500});  // the stored bench, resent
  EXPECT_TRUE(m_handler->GetConnectionInfo().m_bDataValid);
  EXPECT_TRUE(m_trace.Contains("Received s/w versions response from: QJ655 version=V1.11 loader=V4.31"));
  const int asked = m_receiver.m_nVersionRequests;
  // The strikes keep the receiver from being lost during the 3 s; a loss would start the versions
  // requests again and spoil the count.
  m_bStrikes = true;
  Run(3000);
  EXPECT_EQ(m_receiver.m_nVersionRequests, asked);  // the requester was released
}

// The value is (e - 32000) / 10000 and the position d / 10000, both in metres, so 31500 at 500
// reads -0.05 at 0.05.
TEST_F(QJ655LindoveDeviceHandlerTest, StrikesBecomeReadings) {
  Connect();
  struct Case {
    uint16_t e, d;
    int status;
    double value, position;
  } const cases[] = {
      {32000, 1500, 0, 0.0, 0.15},   // on the bench
      {33000, 2000, 0, 0.1, 0.2},    // 100 mm above
      {31500, 500, 0, -0.05, 0.05},  // below
  };
  for (const Case& c : cases) {
    m_log.Clear();
    Epoch();
    Receive(m_receiver.Strike(c.e, c.d));
    ASSERT_EQ(m_log.m_readings.size(), 1u) << c.e;
    EXPECT_EQ(m_log.m_readings[0].GetStatus(), c.status);
    EXPECT_NEAR(m_log.m_readings[0].m_dValue, c.value, 1e-9);
    EXPECT_NEAR(m_log.m_readings[0].m_dSecondValue, c.position, 1e-9);
    EXPECT_EQ(m_log.m_readings[0].GetKind(), 48);
  }
  // Beyond the receiver's 0.3 m: no reading and no raw strike.
  m_log.Clear();
  m_rawStrikes.Clear();
  // 3100 is 0.31 m, just past the end. The frame after it shows that the raw strikes do arrive for
  // a position inside.
  Receive(m_receiver.Strike(32000, 3100));
  EXPECT_TRUE(m_log.m_readings.empty());
  EXPECT_TRUE(m_rawStrikes.All().empty());
  Receive(m_receiver.Strike(32000, 1000));
  ASSERT_EQ(m_rawStrikes.All().size(), 1u);
  EXPECT_DOUBLE_EQ(m_rawStrikes.All()[0]->m_dAbsoluteStrikeHeight, 0.1);
  EXPECT_EQ(m_rawStrikes.All()[0]->m_nSystemDevice, 48);
}

// All the gaps are counted from the last good strike, which conditions do not renew; only the
// status frame case counts from the last strike frame of any value.
TEST_F(QJ655LindoveDeviceHandlerTest, ConditionsWaitFor150MsAndLossesFor500Ms) {
  Connect();
  Receive(m_receiver.Strike(32000, 1500));
  m_log.Clear();
  Epoch(100);
  Receive(m_receiver.Strike(64250, 1500));  // 100 ms after the good strike: held back
  EXPECT_TRUE(m_log.m_readings.empty());
  // Now 200 ms after the good strike, so both codes are reported: 64250 as 18 and any other
  // condition as 1.
  Epoch(100);
  Receive(m_receiver.Strike(64250, 1500));
  Receive(m_receiver.Strike(64100, 1500));
  EXPECT_EQ(m_log.Statuses(), (std::vector<int>{18, 1}));
  EXPECT_EQ(m_log.m_readings[0].m_dValue, kNone);

  // Beam loss: only once the last good strike is more than 500 ms old.
  Receive(m_receiver.Strike(32000, 1500));
  m_log.Clear();
  // 400 ms is within the limit; the next 200 ms make 600 and the loss is reported.
  Epoch(400);
  Receive(m_receiver.BeamLoss());
  EXPECT_TRUE(m_log.m_readings.empty());
  Epoch(200);
  Receive(m_receiver.BeamLoss());
  EXPECT_EQ(m_log.Statuses(), std::vector<int>{1});

  // A status frame with no strike frame for 500 ms: no strike, no position.
  Receive(m_receiver.Strike(64100, 1500));
  m_log.Clear();
  Receive(m_receiver.Status());
  EXPECT_TRUE(m_log.m_readings.empty());
  Epoch(600);
  Receive(m_receiver.Status());
  ASSERT_EQ(m_log.Statuses(), std::vector<int>{1});
  EXPECT_EQ(m_log.m_readings[0].m_dSecondValue, kNone);

  // On an augmentation system a condition is reported at once.
  Create(true, 1500);
  Connect();
  Receive(m_receiver.Strike(32000, 1500));
  m_log.Clear();
  Receive(m_receiver.Strike(64250, 1500));
  EXPECT_EQ(m_log.Statuses(), std::vector<int>{18});
}

// Both ends of the range are accepted, 500 and 2500. A refused code is answered with 33 and makes
// the following strike read 11, while a code in range brings back status 0.
TEST_F(QJ655LindoveDeviceHandlerTest, SetBenchStrikeHeightKeepsToTheReceiversRange) {
  Connect();
  struct Case {
    LONG code;
    LONG status;
    bool valid;
  } const cases[] = {{2600, 33, false}, {400, 33, false}, {2500, 0, true}, {500, 0, true}, {1234, 0, true}};
  // Refused, the bench is not valid: readings say there is none.
  for (const Case& c : cases) {
    auto request = Request(CQJ655LindoveDeviceHandler::kSetBenchStrikeHeightRequest, c.code);
    EXPECT_EQ(m_responses.Get().back(), (CResponseLog::Entry{request->GetId(), c.status})) << c.code;
    EXPECT_EQ(m_handler->GetConnectionInfo().m_bDataValid, c.valid) << c.code;
    m_log.Clear();
    Receive(m_receiver.Strike(32000, 1500));
    EXPECT_EQ(m_log.Statuses(), std::vector<int>{c.valid ? 0 : 11}) << c.code;
  }
  // 2600 and 400 never reached the receiver; the leading 1500 is the stored bench sent on
  // connecting.
  EXPECT_EQ(m_receiver.m_benchCodes, (std::vector<uint16_t>{1500, 2500, 500, 1234}));
  EXPECT_DOUBLE_EQ(m_benchInfos.All().back()->m_dBenchStrikeHeight, 123.4);
}

TEST_F(QJ655LindoveDeviceHandlerTest, ABenchTheReceiverNeverGotIsNotValid) {
  Connect();
  // One send fails and the next goes through, so the same height can be tried twice with different
  // outcomes.
  m_bus.m_pPort->RefuseNext(1);
  auto request = Request(CQJ655LindoveDeviceHandler::kSetBenchStrikeHeightRequest, 2000);
  EXPECT_EQ(m_responses.Get().back(), (CResponseLog::Entry{request->GetId(), eResponseFailed}));
  EXPECT_FALSE(m_handler->GetConnectionInfo().m_bDataValid);
  m_log.Clear();
  // 32000 would be a strike on the bench, but the receiver may not hold that bench, so no value is
  // given.
  Receive(m_receiver.Strike(32000, 1500));
  EXPECT_EQ(m_log.Statuses(), std::vector<int>{11});  // no valid bench
  request = Request(CQJ655LindoveDeviceHandler::kSetBenchStrikeHeightRequest, 2000);
  EXPECT_EQ(m_responses.Get().back(), (CResponseLog::Entry{request->GetId(), eResponseDone}));
  EXPECT_TRUE(m_handler->GetConnectionInfo().m_bDataValid);
}

// The search comes first because its argument, 20 mm, is what the offset is later subtracted from.
TEST_F(QJ655LindoveDeviceHandlerTest, AnOffsetShiftsTheBenchByTheSearchArgument) {
  Connect();
  // Without frames the receiver would be lost after 1 s, and the loss would clear the argument.
  m_bStrikes = true;
  Request(CQJ655LindoveDeviceHandler::kBenchSearchLeftRequest, 20);  // bench argument 20 mm
  Run(5100);
  ASSERT_EQ(m_handler->GetCurrentRequest(), nullptr);
  m_bStrikes = false;
  m_receiver.m_benchCodes.clear();
  // The second offset is far off on purpose of telling them apart: using it would give 1500 + 10 *
  // (20 - 500) = -3300, which is not sent at all.
  auto offset = std::make_shared<const CReceiverVerticalOffsetRequest>(0.005, 0.5);
  PublishSharedRequest(offset);
  CDeviceHandlerTestBench::Serve(*m_handler);
  Flush();
  // 1500 + 10 x (20 - 5): the first offset, as the receiver position setting is 0.
  EXPECT_EQ(m_receiver.m_benchCodes, std::vector<uint16_t>{1650});
  EXPECT_DOUBLE_EQ(m_handler->GetBenchStrikeHeight(), 1500);  // the stored bench is kept
  // The one-offset form of the request: 1500 + 10 x (20 - 10).
  m_receiver.m_benchCodes.clear();
  // 1600 rather than 1750 shows that the shift starts from the stored 1500 and not from the 1650
  // sent before.
  PublishSharedRequest(std::make_shared<const CVerticalOffsetRequest>(62, 0.01, 10000));
  CDeviceHandlerTestBench::Serve(*m_handler);
  Flush();
  EXPECT_EQ(m_receiver.m_benchCodes, std::vector<uint16_t>{1600});
}

// An offset that would put the bench outside the receiver is not sent; the strikes then carry
// status 9 and no value until a bench in range is sent.
TEST_F(QJ655LindoveDeviceHandlerTest, AnOffsetBeyondTheReceiverGivesBenchOutOfRangeReadings) {
  Connect();
  m_receiver.m_benchCodes.clear();
  // 1500 + 10 x (0 - 200) = -500: below the least code, 500.
  PublishSharedRequest(std::make_shared<const CVerticalOffsetRequest>(62, 0.2, 10000));
  CDeviceHandlerTestBench::Serve(*m_handler);
  Flush();
  EXPECT_TRUE(m_receiver.m_benchCodes.empty());
  EXPECT_TRUE(m_handler->IsBenchOutOfRange());
  m_log.Clear();
  Receive(m_receiver.Strike(32500, 1500));
  ASSERT_EQ(m_log.m_readings.size(), 1u);
  EXPECT_EQ(m_log.m_readings[0].GetStatus(), 9);
  EXPECT_EQ(m_log.m_readings[0].m_dValue, kNone);

  // No offset and no search argument leave the stored 1500, which is in range and ends status 9.
  PublishSharedRequest(std::make_shared<const CVerticalOffsetRequest>(62, 0.0, 10000));
  CDeviceHandlerTestBench::Serve(*m_handler);
  Flush();
  EXPECT_EQ(m_receiver.m_benchCodes, std::vector<uint16_t>{1500});
  m_log.Clear();
  Receive(m_receiver.Strike(32500, 1500));
  EXPECT_EQ(m_log.Statuses(), std::vector<int>{0});
}

TEST_F(QJ655LindoveDeviceHandlerTest, ABenchSearchAnswersWithTheClusters) {
  Connect();
  // Keeps the receiver alive while no strikes come, both after the loop and in the second search.
  m_bStatusFrames = true;
  auto search = Request(CQJ655LindoveDeviceHandler::kBenchSearchRightRequest, 0);
  EXPECT_EQ(m_handler->GetCurrentRequest(), search);
  for (int i = 0; i < 10; ++i) {
    Epoch();
    // Even rounds strike at 2000 and 1998, odd ones at 1000 and 1002. The two planes are 0.1 m
    // apart, more than the 0.05 m limit, so they form two bins with means 0.1999 and 0.1001.
    Receive(m_receiver.Strike(32000, i % 2 ? 1000 : 2000));  // two laser planes
    Receive(m_receiver.Strike(32000, i % 2 ? 1002 : 1998));
  }
  // One second passed in the loop, so the 5 s of the search run out during this call.
  Run(5000);
  EXPECT_EQ(m_handler->GetCurrentRequest(), nullptr);
  std::shared_ptr<const C1DBenchResponse> answer;
  for (const auto& response : m_sharedResponses.All()) {
    if (response->m_dwRequestId == search->GetId())
      answer = std::dynamic_pointer_cast<const C1DBenchResponse>(response);
  }
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->m_lStatus, 32);
  ASSERT_EQ(answer->m_vecClusters.size(), 2u);
  EXPECT_NEAR(answer->m_vecClusters[0].first, 0.1999, 1e-9);
  EXPECT_NEAR(answer->m_vecClusters[1].first, 0.1001, 1e-9);
  EXPECT_TRUE(answer->m_vecClusters[0].second);

  // No strike at all: status 32 and no entries.
  search = Request(CQJ655LindoveDeviceHandler::kBenchSearchLeftRequest, 0);
  Run(5100);
  answer = std::dynamic_pointer_cast<const C1DBenchResponse>(m_sharedResponses.All().back());
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->m_dwRequestId, search->GetId());
  EXPECT_TRUE(answer->m_vecClusters.empty());
}

// A search cannot outlive its receiver: the loss answers it as failed and frees the handler for
// the next request.
TEST_F(QJ655LindoveDeviceHandlerTest, ABenchSearchEndsWhenTheReceiverIsLost) {
  Connect();
  auto search = Request(CQJ655LindoveDeviceHandler::kBenchSearchLeftRequest, 0);
  // Otherwise the versions requests that start on the loss would be answered and the receiver
  // found again.
  m_receiver.m_bAnswersVersions = false;
  Run(1100);  // silent: lost
  EXPECT_EQ(m_handler->GetDeviceState(), CQJ655LindoveDeviceHandler::eNotFound);
  EXPECT_EQ(m_handler->GetCurrentRequest(), nullptr);
  EXPECT_EQ(m_responses.Get().back(), (CResponseLog::Entry{search->GetId(), eResponseFailed}));
  auto average = Request(CQJ655LindoveDeviceHandler::kAverageRequest, 1);
  EXPECT_EQ(m_handler->GetCurrentRequest(), average);  // later requests are taken again
}

TEST_F(QJ655LindoveDeviceHandlerTest, ACancelledBenchSearchEndsWithoutAnAnswer) {
  Connect();
  m_bStrikes = true;
  auto search = Request(CQJ655LindoveDeviceHandler::kBenchSearchLeftRequest, 0);
  Run(1000);
  // Kind 0 is the cancel. It is handed to the handler directly, so it takes effect without an
  // epoch.
  m_handler->ProcessMessage(std::make_shared<const CRequestUpdate>(0, search));
  EXPECT_EQ(m_handler->GetCurrentRequest(), nullptr);
  // Responses up to here are left out of the check below, which looks for a late answer to the
  // cancelled search.
  const size_t answered = m_sharedResponses.All().size();
  Run(5000);  // past the search's own end
  for (size_t i = answered; i < m_sharedResponses.All().size(); ++i)
    EXPECT_NE(m_sharedResponses.All()[i]->m_dwRequestId, search->GetId()) << "no clusters after the cancel";
  for (const auto& response : m_sharedResponses.All())
    EXPECT_EQ(std::dynamic_pointer_cast<const C1DBenchResponse>(response), nullptr);
  auto next = Request(CQJ655LindoveDeviceHandler::kBenchSearchRightRequest, 0);
  EXPECT_EQ(m_handler->GetCurrentRequest(), next) << "the next bench is taken";
}

// The strikes all sit at 1500, so they share one bin with mean 0.15. One second in steps of 100 ms
// leaves room for at least nine of them.
TEST_F(QJ655LindoveDeviceHandlerTest, AnAverageCarriesTheStrikeBins) {
  Connect();
  auto average = Request(CQJ655LindoveDeviceHandler::kAverageRequest, 1);
  m_bStrikes = true;
  m_log.Clear();
  Run(1100);
  EXPECT_EQ(m_responses.Get().back(), (CResponseLog::Entry{average->GetId(), eResponseDone}));
  const std::vector<int> statuses = m_log.Statuses();
  // The average comes once, among the ordinary strike readings, which go on during the collection.
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 2), 1);
  ASSERT_EQ(m_log.m_averages.size(), 1u);
  EXPECT_EQ(m_log.m_averages[0].m_binnedAverage.GetBinCount(), 1u);
  EXPECT_GE(m_log.m_averages[0].m_binnedAverage.m_dwTotalCount, 9u);
  EXPECT_NEAR(m_log.m_averages[0].m_binnedAverage.GetBinMean(0), 0.15, 1e-9);
  EXPECT_TRUE(m_trace.Contains("QJ655 ave"));
}

TEST_F(QJ655LindoveDeviceHandlerTest, ALostReceiverForgetsItsBench) {
  Connect();
  m_bStrikes = true;
  Run(500);
  m_bStrikes = false;
  m_receiver.m_bAnswersVersions = false;
  m_log.Clear();
  m_infos.Clear();
  // Still 100 ms short of the data timeout, so nothing may be reported yet; the next epoch
  // completes the 1000 ms.
  Run(900);
  EXPECT_TRUE(m_log.m_readings.empty());
  Run(100);
  EXPECT_EQ(m_log.Statuses(), std::vector<int>{4});  // at once
  EXPECT_EQ(m_handler->GetDeviceState(), CQJ655LindoveDeviceHandler::eNotFound);
  EXPECT_EQ(m_handler->GetBenchStrikeHeight(), kNone);
  EXPECT_DOUBLE_EQ(m_benchInfos.All().back()->m_dBenchStrikeHeight, 0.0);
  ASSERT_FALSE(m_infos.Messages().empty());
  EXPECT_EQ(m_infos.Messages().back().m_nConnectionState, CDeviceHandlerConnectionInfo::eNotFound);
  EXPECT_FALSE(m_infos.Messages().back().m_bDataValid);

  // Back again: connected, but with no bench to give the receiver, its readings have none.
  m_receiver.m_bAnswersVersions = true;
  // Versions are still being asked for while the receiver is lost, so it is found without a manual
  // restart.
  Run(1500);
  EXPECT_EQ(m_handler->GetDeviceState(), CQJ655LindoveDeviceHandler::eConnected);
  m_log.Clear();
  Receive(m_receiver.Strike(32000, 1500));
  EXPECT_EQ(m_log.Statuses(), std::vector<int>{11});
}

// A benching request that comes too early is neither answered nor kept. An average is taken, but
// with no receiver it ends at the next epoch instead of after its second.
TEST_F(QJ655LindoveDeviceHandlerTest, RequestsNeedAConnectedReceiverExceptUpgradeAndAverage) {
  auto set = Request(CQJ655LindoveDeviceHandler::kSetBenchStrikeHeightRequest, 2000);  // not yet connected
  EXPECT_TRUE(m_responses.Get().empty());
  auto average = Request(CQJ655LindoveDeviceHandler::kAverageRequest, 1);
  EXPECT_EQ(m_handler->GetCurrentRequest(), average);
  Epoch();
  EXPECT_EQ(m_responses.Get().back(), (CResponseLog::Entry{average->GetId(), eResponseDone}));  // at once

  Create(true, 1500);  // augmentation: no benching requests
  Connect();
  set = Request(CQJ655LindoveDeviceHandler::kSetBenchStrikeHeightRequest, 2000);
  Request(CQJ655LindoveDeviceHandler::kBenchSearchLeftRequest, 0);
  // Neither request was taken on the augmentation system, although the receiver is connected.
  EXPECT_EQ(m_handler->GetCurrentRequest(), nullptr);
  EXPECT_EQ(m_receiver.m_benchCodes, (std::vector<uint16_t>{1500, 1500}));  // each handler's resend
}

TEST_F(QJ655LindoveDeviceHandlerTest, UpgradeThroughTheLindoveUpgradeHandler) {
  // The expected image is produced with this external tool, so the test is skipped where it is
  // missing.
  if (!HaveSrecCat()) GTEST_SKIP() << "srec_cat (Debian's srecord) is not installed";
  SRecordOptions options;
  ASSERT_TRUE(WriteSRecordFile(Host("qj.s"), MakeImage(3000), options));
  Connect();
  // The handler's own record is the target; a record of another system device would be ignored.
  auto request = std::make_shared<const CFirmwareUpgradeRequest>("\\qj.s", m_handler->GetConnectionInfo(), false);
  PublishSharedRequest(request);
  Epoch();
  EXPECT_TRUE(m_handler->HasUpgradeHandler());
  EXPECT_EQ(m_handler->GetDeviceState(), CQJ655LindoveDeviceHandler::eSilenced);
  // Steps of 10 ms, at most 2000 of them, so a stuck upgrade ends in a failed check after 20 s of
  // simulated time.
  for (int i = 0; i < 2000 && m_handler->HasUpgradeHandler(); ++i) Epoch(10);
  EXPECT_FALSE(m_handler->HasUpgradeHandler());
  EXPECT_EQ(m_progress.LastStatus(), eUpgradeSucceeded);
  // What the boot monitor holds must match the bytes the external tool makes from the same file.
  EXPECT_EQ(m_monitor.FlashFrom(options.offset), SrecCatBinary(Host("qj.s"), options.offset));
  // The end of the upgrade restarts the versions requests, and an acceptable answer takes the
  // handler from eSilenced back to connected.
  Run(300);  // asked for its versions again
  EXPECT_EQ(m_handler->GetDeviceState(), CQJ655LindoveDeviceHandler::eConnected);
}

}  // namespace
