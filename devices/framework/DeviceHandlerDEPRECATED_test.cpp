/*
 * Drives the request/poll handler through a subclass whose protocol answers are plain fields the
 * test sets. The bench supplies the clock and the heartbeats and records the published connection
 * records and the request answers; a trace capture holds the log lines. Typically a test reports
 * versions, lets one heartbeat finish the configuration, then compares the published states with
 * the walk it expects. Requests are published and then served explicitly, so their effects are in
 * place before the next expectation. Logs that publish or collect something are cleared between
 * steps where only the next step's output matters.
 */
#include "devices/framework/DeviceHandlerDEPRECATED.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/testing/DeviceHandlerTestBench.h"

namespace {

using Info = CDeviceHandlerConnectionInfo;
using Pair = CSoftwareVersionPair;
using Entries = std::vector<CResponseLog::Entry>;

// Leaves the build out, so only major and minor count; the trace shows 2, 30 as V2.30.
constexpr CSoftwareVersion TwoPart(BYTE major, BYTE minor) {
  return CSoftwareVersion(CSoftwareVersion::kNoBuild, major, minor);
}
// The requirement is main version 2.29: 2.30 and 2.31 are accepted and 2.28 is not. The loader
// version is the same in all four pairs, so only the main version decides.
const Pair kRequired{TwoPart(2, 29), TwoPart(1, 0)};
const Pair kGood{TwoPart(2, 30), TwoPart(1, 0)};
const Pair kBetter{TwoPart(2, 31), TwoPart(1, 0)};
const Pair kOld{TwoPart(2, 28), TwoPart(1, 0)};

// A request/poll handler whose protocol steps the test sets.
class CTestHandler : public CDeviceHandlerDEPRECATED {
 public:
  CTestHandler(DWORD noDataTimeoutMs, const Info& info) : CDeviceHandlerDEPRECATED(noDataTimeoutMs, info) {}
  using CDeviceHandlerDEPRECATED::OnSoftwareVersionsReceived;

  // A type missing from the map answers 0 (not taken), the same as a type entered with 0.
  int OnHandleRequest(const std::shared_ptr<const CRequest>& request) override {
    auto it = m_takeByType.find(request->GetType());
    return it == m_takeByType.end() ? 0 : it->second;
  }
  bool IsRequestComplete(DWORD) override { return m_bComplete; }
  // Notes every update that gets this far, then ends the request for kind 9 alone. Other kinds
  // return 0 and leave the request current.
  int ProcessRequestUpdate(const std::shared_ptr<const CRequest>&, LONG updateKind) override {
    m_updates.push_back(updateKind);
    return updateKind == 9 ? 2 : 0;
  }
  // The flag is recorded before the answer is given, so an attempt that is refused counts too:
  // with m_bConfigurationStarts false the list still grows by one.
  bool OnInitiateDeviceConfiguration(DWORD, bool restart) override {
    m_restarts.push_back(restart);
    return m_bConfigurationStarts;
  }
  // The base step is what ends a started configuration, so clearing m_configurationResult keeps
  // the configuration pending over any number of heartbeats.
  void CheckConfiguration(DWORD tick) override {
    if (m_configurationResult) CDeviceHandlerDEPRECATED::CheckConfiguration(tick);
  }
  // Replaces the logging default so that a test can compare the exact ticks at which a silence was
  // reported.
  void OnNoDataTimeout(DWORD tick) override { m_noData.push_back(tick); }
  void OnManualRestart(DWORD tick) override { m_manualRestarts.push_back(tick); }

  // These accessors open protected state of the base to the tests; MutableInfo lets a test alter
  // the record without going through the handler.
  bool IsIdentified() const { return m_bIdentified; }
  CDeviceHandlerConnectionInfo& MutableInfo() { return m_connectionInfo; }
  bool IsConfigured() const { return m_bConfigured; }

  std::map<LONG, int> m_takeByType;
  bool m_bComplete = false;
  bool m_bConfigurationStarts = true;
  bool m_configurationResult = true;  // the configuration ends (successfully) on the next heartbeat
  std::vector<bool> m_restarts;       // one per configuration started: whether it was a restart
  std::vector<LONG> m_updates;
  std::vector<DWORD> m_noData;
  std::vector<DWORD> m_manualRestarts;
};

// The defaults describe a device that has to identify itself. Expectation 1 stands for only
// available, and assumedPresent skips the identification walk.
Info MakeInfo(int32_t expectation = 2, bool assumedPresent = false) {
  return Info(30, kRequired, 255, "KV755 - Blade Slope", expectation, assumedPresent, 0);
}

// The shared handler has a no-data time-out of 0, so long heartbeats in a test never bring in a
// silence report.
class RequestPollHandlerTest : public ::testing::Test {
 protected:
  // The request's own time-out of 10000 ms is longer than the handler's 5000 ms, so the handler's
  // is the one that ends a taken request. Serving before the return means the handler has already
  // decided about the request when the caller looks.
  std::shared_ptr<const CRequest> Publish(LONG type) {
    auto request = std::make_shared<const CRequest>(type, 0, 10000);
    PublishSharedRequest(request);
    CDeviceHandlerTestBench::Serve(m_handler);
    return request;
  }

  // Members are built in this order and destroyed in reverse, so the bench and the trace exist
  // before the handler and outlive it.
  CDeviceHandlerTestBench m_bench;
  CTraceCapture m_trace{ETraceCaptureDebug::DebugLinesOn};
  CTestHandler m_handler{0, MakeInfo()};
};

// Each row makes one version report to a fresh handler, followed by one heartbeat, and checks the
// states published by the two together.
TEST_F(RequestPollHandlerTest, VersionReportsWalkTheDeviceToItsState) {
  struct Case {
    const char* what;
    std::optional<int32_t> stateBefore;  // set on the handler first (and published)
    bool configuredBefore;               // a first walk with kGood has configured it
    Pair reported;
    bool configurationStarts;
    std::vector<int32_t> published;  // states published by the report and the next heartbeat
    size_t configurations;
  };
  // In the row that starts from state 2, the report publishes 2 again instead of 1, and the
  // finished configuration then gives 3. In the last two rows the first walk used kGood, so
  // repeating kGood changes nothing while kBetter starts over.
  const Case cases[] = {
      {"acceptable: configuring, then connected", {}, false, kGood, true, {1, 3}, 1},
      {"not acceptable: no configuration", {}, false, kOld, true, {4}, 0},
      {"state 2 stays 2 but configures", 2, false, kGood, true, {2, 3}, 1},
      {"configuration that does not start fails", {}, false, kGood, false, {1, 2}, 1},
      {"identical repeat while configured starts nothing", {}, true, kGood, true, {}, 0},
      {"a new version while configured walks again", {}, true, kBetter, true, {1, 3}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTestHandler handler(0, MakeInfo());
    // The first walk leaves one entry in m_restarts. It is cleared so that the count below covers
    // only the report under test.
    if (c.configuredBefore) {
      handler.OnSoftwareVersionsReceived(kGood, m_bench.m_clock.Now(), true);
      m_bench.Heartbeat(100);
      ASSERT_TRUE(handler.IsConfigured());
      handler.m_restarts.clear();
    }
    // SetState publishes, so it has to come before the clear, or its state would show up among the
    // expected ones.
    if (c.stateBefore) handler.SetState(*c.stateBefore);
    m_bench.m_infos.Clear();
    handler.m_bConfigurationStarts = c.configurationStarts;

    // With acceptable versions the report gives 1 and the heartbeat gives 3; with kOld the report
    // gives 4 and the heartbeat adds nothing.
    handler.OnSoftwareVersionsReceived(c.reported, m_bench.m_clock.Now(), true);
    m_bench.Heartbeat(100);
    EXPECT_EQ(m_bench.m_infos.States(), c.published);
    EXPECT_EQ(handler.m_restarts.size(), c.configurations);
    EXPECT_TRUE(handler.IsIdentified());
    EXPECT_EQ(handler.GetConnectionInfo().m_softwareVersions, c.reported);
  }
  // The fixture's trace gathers the lines of all rows, so one check after the loop covers the
  // successful and the failed configurations.
  EXPECT_TRUE(m_trace.Contains("Received s/w versions response from: KV755 - Blade Slope version=V2.30 loader=V1.00"));
  EXPECT_TRUE(m_trace.Contains("Configuration Successful - (KV755 - Blade Slope)."));
  EXPECT_TRUE(m_trace.Contains("Configuration Failed - (KV755 - Blade Slope)."));
}

// The counter counts configurations finished since the device was last found: 1 after the first, 2
// after a restart, and back to 0 on a loss.
TEST_F(RequestPollHandlerTest, RestartCounterReadsOneAfterALossThenTwo) {
  // Clears the log as it reads it, so each call returns only what was published since the previous
  // one.
  const auto counters = [this] {
    std::vector<std::pair<int32_t, int32_t>> seen;  // (state, restart counter)
    for (const auto& record : m_bench.m_infos.Messages())
      seen.emplace_back(record.m_nConnectionState, record.m_nRestartCounter);
    m_bench.m_infos.Clear();
    return seen;
  };
  using Seen = std::vector<std::pair<int32_t, int32_t>>;
  m_handler.OnSoftwareVersionsReceived(kGood, m_bench.m_clock.Now(), true);
  m_bench.Heartbeat(100);
  EXPECT_EQ(counters(), (Seen{{1, 0}, {3, 1}}));
  // Restarting the configuration publishes no state 1: only the finish is seen, as state 3 with
  // counter 2, and the handler was told that this one is a restart.
  m_handler.RestartConfiguration(m_bench.m_clock.Now());
  m_bench.Heartbeat(100);
  EXPECT_EQ(counters(), (Seen{{3, 2}}));
  EXPECT_EQ(m_handler.m_restarts, (std::vector<bool>{false, true}));

  m_handler.OnPollTimeout();
  EXPECT_EQ(counters(), (Seen{{0, 0}}));
  EXPECT_FALSE(m_handler.IsIdentified());
  EXPECT_EQ(m_handler.GetConnectionInfo().m_bCurrentAddress, 254);
  EXPECT_TRUE(m_trace.Contains("Poll for device timed-out (KV755 - Blade Slope)."));
  m_handler.OnPollTimeout();
  EXPECT_TRUE(counters().empty()) << "a device already lost is not lost again";

  // The loss dropped the identification, so the same versions walk through 1 and 3 again and the
  // counter reads 1, not 3.
  m_handler.OnSoftwareVersionsReceived(kGood, m_bench.m_clock.Now(), true);
  m_bench.Heartbeat(100);
  EXPECT_EQ(counters(), (Seen{{1, 0}, {3, 1}}));
}

// Created at 0 and served at 4000, the request is still held at 5000 and is answered with 3 at
// 5001. Counting from the moment it was taken would have kept it until 9001.
TEST_F(RequestPollHandlerTest, ATakenRequestTimesOutCountedFromItsCreation) {
  m_handler.m_takeByType = {{20, 1}};
  auto request = std::make_shared<const CRequest>(20, 0, 10000);
  m_bench.m_clock.Advance(4000);  // waiting in queues
  PublishSharedRequest(request);
  CDeviceHandlerTestBench::Serve(m_handler);
  EXPECT_EQ(m_handler.GetCurrentRequest(), request);
  EXPECT_TRUE(request->GetTimeoutMessage()->IsCancelled()) << "taken: its own time-out will not answer it";

  m_bench.Heartbeat(1000);
  EXPECT_TRUE(m_bench.m_responses.Get().empty()) << "5000 ms after creation is not yet over";
  m_bench.Heartbeat(1);
  EXPECT_EQ(m_bench.m_responses.Get(), (Entries{{request->GetId(), 3}}));
  EXPECT_EQ(m_handler.GetCurrentRequest(), nullptr);
  EXPECT_TRUE(m_trace.Contains("Request (Type = 20, ID = " + std::to_string(request->GetId()) + ") timed out."));

  // A subclass that completes the request answers it itself: the base drops it unanswered.
  auto completed = Publish(20);
  m_handler.m_bComplete = true;
  m_bench.Heartbeat(100);
  EXPECT_EQ(m_handler.GetCurrentRequest(), nullptr);
  // The single entry is the earlier time-out answer; completing the second request added none.
  EXPECT_EQ(m_bench.m_responses.Get().size(), 1u);
}

// Type 20 is taken, 21 is dealt with at once and 22 is refused, one type for each answer
// OnHandleRequest can give.
TEST_F(RequestPollHandlerTest, ARequestDisplacedOrDroppedIsAnsweredWithOne) {
  m_handler.m_takeByType = {{20, 1}, {21, 2}, {22, 0}};
  auto first = Publish(20);
  auto second = Publish(20);
  EXPECT_EQ(m_bench.m_responses.Get(), (Entries{{first->GetId(), 1}})) << "replaced by a new current request";
  EXPECT_EQ(m_handler.GetCurrentRequest(), second);

  // A refused request must leave the current one alone, so second is still held and gets no answer
  // here.
  auto ignored = Publish(22);
  EXPECT_FALSE(ignored->GetTimeoutMessage()->IsCancelled()) << "not taken: its own time-out answers it";
  EXPECT_EQ(m_handler.GetCurrentRequest(), second);

  // Dealing with a request at once also clears the current one, which is answered with 1. The new
  // request gets no answer from the framework, since its handler has dealt with it.
  auto atOnce = Publish(21);
  EXPECT_TRUE(atOnce->GetTimeoutMessage()->IsCancelled());
  EXPECT_EQ(m_bench.m_responses.Get(), (Entries{{first->GetId(), 1}, {second->GetId(), 1}}))
      << "dropped by a request dealt with at once";
  EXPECT_EQ(m_handler.GetCurrentRequest(), nullptr);
}

// The two requests have the same type, so the update has to be matched to the request itself and
// not to its type.
TEST_F(RequestPollHandlerTest, UpdatesReachOnlyTheCurrentRequest) {
  m_handler.m_takeByType = {{20, 1}};
  auto current = Publish(20);
  auto other = std::make_shared<const CRequest>(20, 0, 10000);
  PublishRequestUpdate(5, other);
  PublishRequestUpdate(5, current);
  CDeviceHandlerTestBench::Serve(m_handler);
  EXPECT_EQ(m_handler.m_updates, (std::vector<LONG>{5}));
  EXPECT_EQ(m_handler.GetCurrentRequest(), current);
  PublishRequestUpdate(9, current);  // the subclass is done with it
  CDeviceHandlerTestBench::Serve(m_handler);
  EXPECT_EQ(m_handler.GetCurrentRequest(), nullptr);
}

TEST_F(RequestPollHandlerTest, ManualRestartAbandonsTheRequestAndStartsAgainUnpublished) {
  m_handler.m_takeByType = {{20, 1}};
  m_handler.OnSoftwareVersionsReceived(kGood, m_bench.m_clock.Now(), true);
  m_bench.Heartbeat(100);
  auto pending = Publish(20);
  m_bench.m_infos.Clear();

  // Called directly and not served through a queue, so the answer, the state reset and
  // OnManualRestart must all have happened when it returns.
  m_handler.StartManualRestart();
  EXPECT_EQ(m_bench.m_responses.Get(), (Entries{{pending->GetId(), 1}}));
  EXPECT_EQ(m_handler.GetCurrentRequest(), nullptr);
  EXPECT_TRUE(m_trace.Contains("KV755 - Blade Slope: Starting Manual restart procedure 1 1"));
  EXPECT_EQ(m_handler.GetConnectionInfo().m_nConnectionState, 0);
  EXPECT_EQ(m_handler.GetConnectionInfo().m_strStatusText, "Not Found");
  EXPECT_TRUE(m_bench.m_infos.Messages().empty()) << "the restart itself publishes nothing";
  EXPECT_EQ(m_handler.m_manualRestarts, (std::vector<DWORD>{m_bench.m_clock.Now()}));
  EXPECT_FALSE(m_handler.IsDeviceReady());

  // While configured, an identical report starts nothing. The restart has cleared that, so kGood
  // gives 1 and 3 once more.
  m_handler.OnSoftwareVersionsReceived(kGood, m_bench.m_clock.Now(), true);
  m_bench.Heartbeat(100);
  EXPECT_EQ(m_bench.m_infos.States(), (std::vector<int32_t>{1, 3})) << "the same report walks again after a restart";
  EXPECT_TRUE(m_handler.IsDeviceReady());
}

// Also for a device assumed present (the simulated sensors of training mode): once it has sent
// data, its silence is reported, so nothing goes on using its last reading.
TEST_F(RequestPollHandlerTest, SilenceIsReportedOncePerSilenceAndNeverBeforeTheFirstData) {
  for (const bool assumedPresent : {false, true}) {
    SCOPED_TRACE(assumedPresent ? "assumed present" : "identified");
    // The two handlers get the same data and heartbeats and differ only in the time-out, 1000 ms
    // against 0.
    CTestHandler handler(1000, MakeInfo(2, assumedPresent));
    CTestHandler never(0, MakeInfo(2, assumedPresent));
    m_bench.Heartbeat(60000);
    EXPECT_TRUE(handler.m_noData.empty()) << "no data yet: nothing to miss";

    const DWORD data = m_bench.m_clock.Now();
    handler.NoteDataReceived(data);
    never.NoteDataReceived(data);
    m_bench.Heartbeat(1000);
    EXPECT_TRUE(handler.m_noData.empty()) << "exactly the time-out is not over it";
    m_bench.Heartbeat(1);
    // The first of these beats reports at data + 1001. The second, 5000 ms later, must not report
    // the same silence again.
    m_bench.Heartbeat(5000);
    EXPECT_EQ(handler.m_noData, (std::vector<DWORD>{data + 1001}));

    // New data arms the report again, so a further 1001 ms gives a second entry.
    handler.NoteDataReceived(m_bench.m_clock.Now());
    m_bench.Heartbeat(1001);
    EXPECT_EQ(handler.m_noData.size(), 2u) << "a new silence after new data";
    EXPECT_TRUE(never.m_noData.empty()) << "a time-out of 0 never reports";
  }
}

TEST_F(RequestPollHandlerTest, AnAssumedPresentDeviceIsConnectedAtItsFirstHeartbeatUnlessOnlyAvailable) {
  struct Case {
    int32_t expectation;
    std::vector<int32_t> published;
  };
  // Expectations 2 and 0 publish state 3 once; expectation 1 publishes nothing, yet the device
  // still counts as ready.
  const Case cases[] = {{2, {3}}, {0, {3}}, {1, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectation);
    CTestHandler handler(1000, MakeInfo(c.expectation, true));
    m_bench.m_infos.Clear();
    m_bench.Heartbeat(100);
    // The second beat shows that connecting is not repeated: the list still holds a single 3. At
    // 5000 ms it also passes the no-data time-out, which has no effect before the first data.
    m_bench.Heartbeat(5000);
    EXPECT_EQ(m_bench.m_infos.States(), c.published);
    EXPECT_TRUE(handler.IsDeviceReady());
    EXPECT_TRUE(handler.m_restarts.empty()) << "no configuration is started";
  }
}

TEST_F(RequestPollHandlerTest, AnAssumedPresentDeviceThatReportsItsVersionsIsConnectedWithoutAConfiguration) {
  CTestHandler handler(1000, MakeInfo(2, true));
  m_bench.Heartbeat(100);
  m_bench.m_infos.Clear();
  // Both states appear before any further heartbeat: the report itself goes through 1 to 3, as
  // there is no configuration to wait for.
  handler.OnSoftwareVersionsReceived(kGood, GetCurrentTickCount(), true);
  EXPECT_EQ(m_bench.m_infos.States(), (std::vector<int32_t>{1, 3}));
  EXPECT_TRUE(handler.m_restarts.empty()) << "no configuration is started";
  EXPECT_TRUE(handler.IsConfigured());
  m_bench.Heartbeat(5000);
  EXPECT_EQ(handler.GetConnectionInfo().m_nConnectionState, CDeviceHandlerConnectionInfo::eConnected);
}

// Setting the same conflict twice publishes once, so the two entries are one for the conflict
// appearing and one for it going. Clearing it does not bring the device straight back to
// connected.
TEST_F(RequestPollHandlerTest, AConflictChangeSendsTheDeviceBackToConfiguring) {
  m_handler.OnSoftwareVersionsReceived(kGood, m_bench.m_clock.Now(), true);
  m_bench.Heartbeat(100);
  m_bench.m_infos.Clear();
  m_handler.SetConflict(true);
  m_handler.SetConflict(true);
  EXPECT_FALSE(m_handler.IsDeviceReady());
  m_handler.SetConflict(false);
  EXPECT_EQ(m_bench.m_infos.States(), (std::vector<int32_t>{1, 1}));
  EXPECT_TRUE(m_trace.Contains("KV755 - Blade Slope: Has a device conflict"));
  EXPECT_TRUE(m_trace.Contains("KV755 - Blade Slope: No longer has a device conflict"));
}

// A silent report (no announcement) publishes no state of its own but still configures.
TEST_F(RequestPollHandlerTest, AnUnannouncedReportConfiguresWithoutItsOwnState) {
  m_bench.m_infos.Clear();
  m_handler.OnSoftwareVersionsReceived(kGood, m_bench.m_clock.Now(), false);
  EXPECT_TRUE(m_bench.m_infos.Messages().empty());
  EXPECT_FALSE(m_trace.Contains("Received s/w versions response from"));
  m_bench.Heartbeat(100);
  // Only the end of the configuration is published; the 1 that an announced report would give
  // first is absent.
  EXPECT_EQ(m_bench.m_infos.States(), std::vector<int32_t>{3});
  EXPECT_EQ(m_handler.m_restarts, std::vector<bool>{false});
}

// Both refusals show in m_restarts staying empty, which means OnInitiateDeviceConfiguration was
// never asked.
TEST_F(RequestPollHandlerTest, RestartConfigurationNeedsAnIdentifiedAcceptableDevice) {
  m_handler.RestartConfiguration(m_bench.m_clock.Now());
  EXPECT_TRUE(m_handler.m_restarts.empty()) << "not identified";
  m_handler.OnSoftwareVersionsReceived(kOld, m_bench.m_clock.Now(), true);
  m_handler.RestartConfiguration(m_bench.m_clock.Now());
  EXPECT_TRUE(m_handler.m_restarts.empty()) << "versions not acceptable";
  EXPECT_FALSE(m_handler.IsDeviceReady());
}

TEST_F(RequestPollHandlerTest, AFirmwareMismatchMakesTheDeviceNotReady) {
  m_handler.OnSoftwareVersionsReceived(kGood, m_bench.m_clock.Now(), true);
  m_bench.Heartbeat(100);
  ASSERT_TRUE(m_handler.IsDeviceReady());
  // The flag is changed in the record with no message or heartbeat after it, so IsDeviceReady has
  // to read it at the moment of the call.
  m_handler.MutableInfo().m_bFirmwareNotMatched = true;
  EXPECT_FALSE(m_handler.IsDeviceReady());
}

// CTestHandler replaces OnNoDataTimeout, so the default needs a subclass that overrides nothing.
TEST_F(RequestPollHandlerTest, TheDefaultSilenceReportOnlyLogs) {
  class CPlainHandler : public CDeviceHandlerDEPRECATED {
   public:
    using CDeviceHandlerDEPRECATED::CDeviceHandlerDEPRECATED;
  };
  CPlainHandler handler(1000, MakeInfo());
  handler.NoteDataReceived(m_bench.m_clock.Now());
  m_bench.Heartbeat(1001);
  EXPECT_TRUE(m_trace.Contains("OnNoDataTimeout not implemented - SystemDeviceName=KV755 - Blade Slope"));
}

}  // namespace
