/*
 * Tests the instrument handler in three settings: sharing requests with a radio handler, on its
 * own, and during scratchpad transfers. An agent that opens and closes inside the call stands in
 * for a real connection, so PollAgents is enough to reach the connected mode. Requests and updates
 * go out over the message bus and take effect when the bench serves the handler. The transfer
 * tests keep the fetch's callback and call it themselves, which lets them choose when, and whether
 * in time, the instrument answers.
 */
#include "devices/totalstation/TamsoDeviceHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devices/heading/YF735DeviceHandler.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/RadioUnitName.h"
#include "devices/testing/ResponseLog.h"
#include "devices/testing/ScriptedJ1939Peer.h"
#include "devices/testing/SiteNetworkStations.h"
#include "devices/totalstation/TamsoRadioDeviceHandler.h"
#include "devices/totalstation/TamsoScratchpadMessage.h"

namespace {

using testing_can::CJ1939DeviceHandlerTestBench;
using testing_can::CScriptedJ1939Peer;
using testing_can::kRadioUnitAddress;
using testing_can::RadioUnitName;
using Info = CDeviceHandlerConnectionInfo;

// An agent that is always ready and opens and closes at once.
class CInstantAgent : public CQXJAgent {
 public:
  // Both callbacks run inside Start and Stop, so this agent also checks that the handler has set
  // its own state before it calls the agent.
  explicit CInstantAgent(CTamsoDeviceHandler& owner) : m_owner(owner) {}
  void Detach() override {}
  void SendQXJData(uint32_t, const uint8_t*) override {}
  bool IsReadyToStart() override { return true; }
  void Start() override { m_owner.OnAgentStarted(); }
  void Stop() override {
    ++m_nStops;
    m_owner.OnAgentStopped();
  }
  // Counts the stops, so a test can tell one closing of the connection from none or two.
  int m_nStops = 0;

 private:
  CTamsoDeviceHandler& m_owner;
};

// The instrument handler and the radio unit's handler that share requests 18 and 19, the radio
// configured and running the site network's link.
class TamsoRequestsTest : public ::testing::Test {
 protected:
  // Polling opens the instrument connection first. The radio is then put into its
  // mode-configuration state directly and one success event carries it on; the first test asserts
  // the state it ends in.
  TamsoRequestsTest() {
    tamso.SetAgents(&agent, nullptr);
    tamso.PollAgents();
    unit.Claim();
    radio.TakeIdentity(',');
    radio.TransitionTo<CRadioGetModeConfigState>();
    radio.SetUnitModes(0x80, tamso_radio::kDirectProtocol);
    radio.OnDeviceEvent(eDeviceSucceededEvent);
  }
  // The steps of a manual restart alternate between the two handlers: 1 instrument, 2 radio, 3
  // instrument. A single pass would end before the third, so both are served in turn several
  // times.
  void Serve() {
    for (int i = 0; i < 3; ++i) {
      CDeviceHandlerTestBench::Serve(tamso);
      CDeviceHandlerTestBench::Serve(radio);
    }
  }
  std::vector<CResponseLog::Entry> Responses() const { return bench.m_handlers.m_responses.Get(); }

  // Declaration order matters: the bench comes before the peer and the radio, which are built on
  // it, and the instrument handler before the agent, which holds a reference to it.
  CJ1939DeviceHandlerTestBench bench;
  CScriptedJ1939Peer unit{bench, kRadioUnitAddress, RadioUnitName(2989)};  // a special radio
  CTamsoDeviceHandler tamso;
  CInstantAgent agent{tamso};
  CTamsoRadioDeviceHandler radio{
      bench.m_controlBox,
      Info(CTamsoRadioDeviceHandler::kSystemDevice, {}, kRadioUnitAddress, "ZWJ Radio", 2, false, 0),
      RadioUnitName(0),
      1,
      CRadioDeviceHandler::RadioSettings{0, 0, 0, 0, 4, 17, 0},
      false};
};

// Exactly one response may come back. The instrument handler only takes the request, and the
// radio, having applied channel 9 and network 33, answers it.
TEST_F(TamsoRequestsTest, RadioSettingsAreTakenByTheInstrumentHandlerAndCarriedOutByTheRadio) {
  ASSERT_EQ(radio.GetCurrentStateName(), "CTamsoRadioConfiguredState");
  auto request = std::make_shared<const CRadioSettingsRequest>(0, 5000, 9, 33);
  PublishSharedRequest(request);
  Serve();
  EXPECT_EQ(Responses(), (std::vector<CResponseLog::Entry>{{request->GetId(), eResponseDone}}));
  EXPECT_EQ(radio.GetChannel(), 9);
  EXPECT_EQ(radio.GetNetworkNumber(), 33);
  EXPECT_EQ(tamso.GetMode(), CTamsoDeviceHandler::eWaitingForInstrumentStart);  // the connection stays
}

// Here the radio's side starts the manual restart; the test publishes no request itself. One
// message from the unit has to lead through all three steps.
TEST_F(TamsoRequestsTest, WrongControlLinesRestartTheRadioAndThenTheInstrumentConnection) {
  ASSERT_EQ(tamso.GetMode(), CTamsoDeviceHandler::eWaitingForInstrumentStart);
  unit.TakeMessages();
  unit.Run(1000);  // the control lines are asked for
  unit.Send(tamso_radio::kPgn, {0xE4, 0x05, 0xA0, 0x00, 0x02});
  Serve();
  EXPECT_EQ(radio.GetCurrentStateName(), "CInitialState");  // step 2
  // An assertion that ends the test, since the next line reads the first entry.
  ASSERT_EQ(Responses().size(), 1u);
  EXPECT_EQ(Responses()[0].second, eResponseDone);
  EXPECT_EQ(agent.m_nStops, 1);  // step 3
  EXPECT_EQ(tamso.GetMode(), CTamsoDeviceHandler::eWaitingForAgent);
  // The taken request is released with its third step.
  EXPECT_EQ(tamso.GetSharedRequest(), nullptr);

  // A third step of a request the instrument handler did not take changes nothing.
  tamso.PollAgents();
  // The agent was polled again so that there is an open connection to lose. The request is a new
  // object the handler never took, and the handler holds no shared request, so the stop count
  // stays at 1.
  PublishRequestUpdate(radio_request::kPerformThirdStep,
                       std::make_shared<const CRequest>(radio_request::kManualRestart, 0, 10000));
  CDeviceHandlerTestBench::Serve(tamso);
  EXPECT_EQ(agent.m_nStops, 1);
  EXPECT_EQ(tamso.GetMode(), CTamsoDeviceHandler::eWaitingForInstrumentStart);
}

// Compares the connection records made by three handlers field by field with literal values, so a
// changed constant in a handler shows up here.
TEST(TamsoDeviceHandler, DeviceSetsRecordsOfTheInstrumentTheRadioAndTheHeadingSensor) {
  struct Row {
    CDeviceHandlerConnectionInfo info;
    int32_t kind;
    CSoftwareVersionPair versions;
    BYTE address;
    const char* name;
    int32_t requirement;
    BYTE finalFlag;
  };
  // The 255 of the first row is what kNoPreferredAddress has to come out as.
  const Row rows[] = {
      {CTamsoDeviceHandler::MakeConnectionInfo(1), 8, {{6, 1, 92}, {0, 0, 0}}, 255, "QWKx65", 1, 0},
      {CTamsoRadioDeviceHandler::MakeConnectionInfo(2, "Radio"), 53, {{0xFFFE, 1, 5}, {0, 0, 0}}, 44, "Radio", 2, 1},
      {CYF735DeviceHandler::MakeConnectionInfo(), 91, CSoftwareVersionPair::NoRequirement(), 78, "YF735", 2, 1},
  };
  for (const Row& row : rows) {
    // The kind is checked first; most later checks print it, to show which row failed.
    EXPECT_EQ(row.info.m_nSystemDevice, row.kind);
    EXPECT_EQ(row.info.m_requiredVersions, row.versions) << row.kind;
    EXPECT_EQ(row.info.m_bPreferredAddress, row.address) << row.kind;
    EXPECT_EQ(row.info.m_strSystemDeviceName, row.name);
    EXPECT_EQ(row.info.m_nExpectation, row.requirement) << row.kind;
    EXPECT_EQ(row.info.m_bOptionFlag, row.finalFlag) << row.kind;
    EXPECT_FALSE(row.info.m_bAssumedPresent) << row.kind;
  }
}

TEST(TamsoDeviceHandler, KeepsTheMastDirectionAndHearsTheRadio) {
  CJ1939DeviceHandlerTestBench bench;
  CTamsoDeviceHandler tamso;
  EXPECT_EQ(tamso.GetConnectionInfo().m_nSystemDevice, CTamsoDeviceHandler::kSystemDevice);
  EXPECT_EQ(tamso.GetMastUnitVector(), (C3DCoord{0, 0, 1}));
  // Still a unit vector, now tilted: 0.36 + 0.64 = 1.
  tamso.SetMastUnitVector({0.6, 0, 0.8});
  EXPECT_EQ(tamso.GetMastUnitVector(), (C3DCoord{0.6, 0, 0.8}));
  CTamsoRadioDeviceHandler radio(
      bench.m_controlBox,
      Info(CTamsoRadioDeviceHandler::kSystemDevice, {}, kRadioUnitAddress, "ZWJ Radio", 2, false, 0), RadioUnitName(0),
      1, CRadioDeviceHandler::RadioSettings{}, false);
  // Without this connection the radio's reports would not reach the instrument handler; the checks
  // below go through it.
  ConnectTamsoRadio(radio, tamso);
  radio.ReportChannelControl(true);
  EXPECT_TRUE(tamso.HasRadioChannelControl());
  // Channel control and the network are separate reports: the first has arrived, the second has
  // not.
  EXPECT_FALSE(tamso.IsRadioNetworkAvailable());
  // The site network is there once two stations are on it.
  CSiteNetworkStations stations(radio.GetSlaveManager());
  // The second station is the one that counts, as the network needs two.
  stations.Join();
  stations.Join();
  EXPECT_TRUE(tamso.IsRadioNetworkAvailable());
}

}  // namespace

namespace {

// Every response and published scratchpad, in the order they went out.
class CTransferLog : public CMessageTrigger {
 public:
  // Both message types go into one list, because the tests compare the order of a scratchpad and
  // its response, which two separate logs could not show.
  CTransferLog() {
    SubscribeToMessage<CResponse>(this);
    SubscribeToMessage<CTamsoScratchpadMessage>(this);
  }
  ~CTransferLog() override {
    UnsubscribeFromMessage<CTamsoScratchpadMessage>(this);
    UnsubscribeFromMessage<CResponse>(this);
  }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override {
    // The handlers and Events take the same mutex, so a message delivered on another thread cannot
    // change the list while it is read.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back("response " + std::to_string(response->m_lStatus));
  }
  void ProcessMessage(std::shared_ptr<const CTamsoScratchpadMessage> message) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back("scratchpad " + message->m_pScratchPad->m_strId);
  }
  // Returns a copy, so the caller can compare it after the lock is released.
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_events;
};

// The scratchpad transfer (request 22) against an instrument session whose fetch the test holds
// and answers.
class TamsoScratchpadTransferTest : public ::testing::Test {
 protected:
  // The connection is left closed, so a test decides by PollAgents whether the instrument is
  // there. The fetch answers nothing by itself: it counts the call and keeps the callback,
  // replacing an earlier one.
  TamsoScratchpadTransferTest() {
    tamso.SetAgents(&agent, nullptr);
    tamso.SetScratchpadFetch([this](CTamsoDeviceHandler::ScratchpadDone done) {
      ++m_nFetches;
      m_done = std::move(done);
    });
  }
  // Returns the request object itself, which a test needs to cancel the transfer, since the
  // handler compares pointers.
  std::shared_ptr<const CRequest> Ask() {
    auto request = std::make_shared<const CRequest>(22, 0, 10000);
    PublishSharedRequest(request);
    CDeviceHandlerTestBench::Serve(tamso);
    return request;
  }
  // The ID is what the log shows, so it tells one test's scratchpads apart. The record is a mould
  // measure-up with five observations left at zero.
  static std::shared_ptr<const CScratchPad> Pad(const char* id) {
    auto pad = std::make_shared<CScratchPad>(id, 1, 0, 0, SYSTEMTIME{});
    auto measureup = std::make_shared<CScratchPad::CKavrenMeasureup>(CScratchPad::CKavrenMeasureup::eMold);
    measureup->m_observations.resize(5);
    pad->Append(measureup);
    return pad;
  }

  CDeviceHandlerTestBench bench;
  CTamsoDeviceHandler tamso;
  CInstantAgent agent{tamso};
  CTransferLog log;
  int m_nFetches = 0;
  CTamsoDeviceHandler::ScratchpadDone m_done;
};

// With the connection open the fetched scratchpad goes out before the response 0; a failed fetch
// answers 1 and publishes nothing.
TEST_F(TamsoScratchpadTransferTest, TheFetchedScratchpadGoesOutBeforeTheResponse) {
  tamso.PollAgents();
  Ask();
  // The fetch has been asked but has not answered: the transfer is pending and nothing has gone
  // out yet.
  ASSERT_EQ(m_nFetches, 1);
  EXPECT_TRUE(tamso.IsScratchpadTransferPending());
  EXPECT_TRUE(log.Events().empty());
  m_done(Pad("Dravin"));
  // Accepted only because the first transfer has ended; it also puts a new callback into m_done,
  // which then reports the failure.
  Ask();
  m_done(nullptr);
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"scratchpad Dravin", "response 0", "response 1"}));
  EXPECT_FALSE(tamso.IsScratchpadTransferPending());
}

// Without an open connection (or without a session that can fetch) the answer is 4 at once.
TEST_F(TamsoScratchpadTransferTest, WithoutAConnectionTheAnswerIsNotConnected) {
  // The two requests fail for different reasons: the first finds no open connection, the second an
  // open one but no fetch. The count of 0 shows that neither reached the instrument session.
  Ask();
  tamso.PollAgents();
  tamso.SetScratchpadFetch({});
  Ask();
  EXPECT_EQ(m_nFetches, 0);
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"response 4", "response 4"}));
}

// One transfer at a time; a cancelled transfer answers 2, and neither a late fetch of it nor one
// that ends after the request's time-out is applied.
TEST_F(TamsoScratchpadTransferTest, OneTransferAtATimeAndLateFetchesAreDropped) {
  tamso.PollAgents();
  const std::shared_ptr<const CRequest> first = Ask();
  // The second request is refused with 1 before any fetch, so m_done still belongs to the first.
  Ask();
  EXPECT_EQ(m_nFetches, 1);
  PublishRequestUpdate(0, first);
  CDeviceHandlerTestBench::Serve(tamso);
  // The cancel has emptied the pending slot, so this scratchpad is neither published nor answered.
  m_done(Pad("late"));
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"response 1", "response 2"}));

  Ask();
  // Exactly the request's interval: an age of 10000 against a limit of 10000 already counts as
  // late.
  bench.m_clock.Advance(10000);
  m_done(Pad("too late"));
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"response 1", "response 2"}));
  // Even a dropped fetch ends the transfer, so a later request would not be refused as a second
  // one.
  EXPECT_FALSE(tamso.IsScratchpadTransferPending());
}

}  // namespace
