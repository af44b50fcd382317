/*
 * Drives the radio handler through identification, configuration and requests over a simulated
 * J1939 bus, on ticks that the tests advance themselves. The fixture pairs the handler with a
 * scripted peer playing the radio unit. Tests place the handler in a state, feed it events or raw
 * replies, let time pass with the peer's Run, then compare the state name, the bytes sent, the
 * published records and the trace. Make must come first, and it can be called again for a fresh
 * pair. Reading the sent bytes also drains them, so each comparison covers only the traffic since
 * the previous one.
 */
#include "devices/totalstation/TamsoRadioDeviceHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/handlers/QYJInfo.h"
#include "devices/j1939handler/IdentificationStates.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/RadioUnitName.h"
#include "devices/testing/ResponseLog.h"
#include "devices/testing/ScriptedJ1939Peer.h"

namespace {

using testing_can::CJ1939DeviceHandlerTestBench;
using testing_can::CScriptedJ1939Peer;
using testing_can::kRadioUnitAddress;
using testing_can::RadioUnitName;
using Bytes = std::vector<uint8_t>;
using Info = CDeviceHandlerConnectionInfo;

// The starting channel and network differ from those the tests request later (9 and 33, 1 and 2),
// so an applied change can be told from an ignored one.
constexpr BYTE kChannel = 4;
constexpr BYTE kNetwork = 17;

// A comparable copy of the published fields. The order is kind, network, channel, so network 33 on
// channel 9 reads {5, 33, 9}.
struct SRadioInfo {
  int kind;
  BYTE network;
  BYTE channel;
  bool operator==(const SRadioInfo&) const = default;
};

// The radio information records published so far.
std::vector<SRadioInfo> RadioInfos(const CPublishedMessages<CRadioInfo>& published) {
  return published.Collect([](const CRadioInfo& info) {
    return SRadioInfo{info.m_nBand, info.m_bNetworkNumber, info.m_bChannel};
  });
}

class TamsoRadioTest : public ::testing::Test {
 protected:
  // Threshold 0 lets the category's lines reach the trace capture that several tests search; the
  // destructor sets it to 1 again.
  TamsoRadioTest() { SetTraceThreshold(RegisterTraceCategory("DH.Tamso", 1), 0); }
  ~TamsoRadioTest() override { SetTraceThreshold(RegisterTraceCategory("DH.Tamso", 1), 1); }
  // The old handler goes before the unit it talked to is replaced. The identity is put only into
  // the unit's name; the handler is built with identity 0.
  void Make(uint32_t identity) {
    handler.reset();
    unit = std::make_unique<CScriptedJ1939Peer>(bench, kRadioUnitAddress, RadioUnitName(identity));
    handler = std::make_unique<CTamsoRadioDeviceHandler>(
        bench.m_controlBox,
        Info(CTamsoRadioDeviceHandler::kSystemDevice, {}, kRadioUnitAddress, "ZWJ Radio", 2, false, 0),
        RadioUnitName(0), 1, CRadioDeviceHandler::RadioSettings{0, 0, 0, 0, kChannel, kNetwork, 0}, false);
    // The claim makes the unit known to the handler. The traffic it causes is thrown away, so a
    // test starts with an empty log.
    unit->Claim();
    Sent();
  }
  // Takes everything the unit has received and returns the payloads of the radio's own PGN.
  // Messages with other PGNs are dropped and cannot be read by a later call.
  std::vector<Bytes> Sent() {
    std::vector<Bytes> sent;
    for (const CJ1939Message& m : unit->TakeMessages()) {
      if (m.GetPGN() == tamso_radio::kPgn) sent.push_back(Bytes(m.GetData(), m.GetData() + m.GetLength()));
    }
    return sent;
  }
  // The unit answers the mode query; event 2 decides what follows.
  void ModeQuery(BYTE capability, BYTE mode) {
    handler->SetModelCode(',');
    handler->TakeIdentity(',');
    // The event is handled by the current state, so the transition and the unit's modes must be in
    // place before it is raised.
    handler->TransitionTo<CRadioGetModeConfigState>();
    handler->SetUnitModes(capability, mode);
    handler->OnDeviceEvent(eDeviceSucceededEvent);
  }
  // A unit running protocol 6, through reset and wake to the baud-rate step.
  void ToBaudRate() {
    ModeQuery(0x80, 6);
    Sent();
    // Reset ends by 110 ms and wake by 200 ms after that, so 310 ms covers both.
    unit->Run(310);
    // A failing ASSERT in a helper leaves only the helper; the calling test runs on.
    ASSERT_EQ(handler->GetCurrentStateName(), "CTamsoRadioGetBaudRateState");
    // Discards the first baud-rate query; tests that follow see only the repeats.
    Sent();
  }
  void Update(LONG value, std::shared_ptr<const CRequest> request) {
    PublishRequestUpdate(value, std::move(request));
    CDeviceHandlerTestBench::Serve(*handler);
  }
  std::string State() const { return handler->GetCurrentStateName(); }

  // Members are destroyed in reverse order, so the handler goes before the unit and the bench it
  // was built with.
  CTraceCapture trace{ETraceCaptureDebug::DebugLinesOn};
  CJ1939DeviceHandlerTestBench bench;
  std::unique_ptr<CScriptedJ1939Peer> unit;
  CPublishedMessages<CRadioInfo> infos;
  std::unique_ptr<CTamsoRadioDeviceHandler> handler;
};

TEST(TamsoRadio, BaudRateCodesAndControlLines) {
  // The index is the code: 4 gives 38400 and 6 gives 57600, while 5 and 9 have no rate and give
  // -1, as does a code past the table.
  const int rates[] = {2400, 4800, 9600, 19200, 38400, -1, 57600, 115200, 230400, -1};
  for (int code = 0; code < 10; ++code) EXPECT_EQ(tamso_radio::BaudRateOfCode(code), rates[code]) << code;
  EXPECT_EQ(tamso_radio::BaudRateOfCode(255), -1);
  // Bits 0x0008 and 0x0400 may be set or clear. Either of 0x0020 and 0x0200 makes the lines wrong,
  // also together with 0x0008.
  for (uint16_t good : {0x0000, 0x0008, 0x0400, 0x0408}) EXPECT_TRUE(tamso_radio::AreControlLinesCorrect(good));
  for (uint16_t bad : {0x0020, 0x0200, 0x0208, 0x0028}) EXPECT_FALSE(tamso_radio::AreControlLinesCorrect(bad));
}

// The midpoint of request and reply less the unit's stamp, also once the ticks are past 2^31 ms
// (24.8 days), where adding the two ticks would overflow.
TEST(TamsoRadio, TimeStampAdjustmentTakesTheMidpointWithoutOverflow) {
  // Half of the 40 ms round trip is added to the request: 1000 + 20 - 900 = 120.
  EXPECT_EQ(tamso_radio::TimeStampAdjustment(1000, 1040, 900), 120u);
  EXPECT_EQ(tamso_radio::TimeStampAdjustment(0x90000000u, 0x90000028u, 0), 0x90000014u);
  // The difference is 0x20 despite the wrap; half of it takes 0xFFFFFFF0 to 0, and less the stamp
  // 0x10 that is 0xFFFFFFF0 again.
  EXPECT_EQ(tamso_radio::TimeStampAdjustment(0xFFFFFFF0u, 0x00000010u, 0x10), 0xFFFFFFF0u);  // across the wrap
}

TEST_F(TamsoRadioTest, TheUnitMustBeA2400MHzRadioAbleToRunProtocol6) {
  struct Row {
    uint32_t identity;
    BYTE capability;
    BYTE mode;
    const char* next;
  };
  // Capability 0x80 admits protocol 6 and 0x00 does not. Identities 2989 and 2990 go straight to
  // configured whatever their mode: 2989 runs mode 2 and is still not switched.
  const Row rows[] = {
      {100, 0x00, 6, "CRadioIncompatibleState"},        // protocol 6 refused
      {100, 0x80, 6, "CTamsoRadioResetCirronetState"},  // running it already
      {100, 0x80, 0x12, "CRadioSetModeConfigState"},    // to be switched
      {2989, 0x80, 2, "CTamsoRadioConfiguredState"},    // a special radio needs no set-up
      {2990, 0x80, 6, "CTamsoRadioConfiguredState"},
  };
  for (const Row& row : rows) {
    Make(row.identity);
    ModeQuery(row.capability, row.mode);
    EXPECT_EQ(State(), row.next) << row.identity << "/" << int(row.capability) << "/" << int(row.mode);
  }
  // The handler here is the one from the last row, while the trace has gathered lines from all
  // rows.
  EXPECT_EQ(handler->GetWantedProtocol(), 6);
  EXPECT_TRUE(trace.Contains("Radio is unable to do wanted protocol:6"));
  EXPECT_TRUE(trace.Contains("ZWJ Radio: Direct Cirronet wanted (6)"));

  // These model codes are turned away as soon as the PC friend step succeeds, before a software
  // version is asked for; '0' below goes on.
  for (BYTE model : {BYTE('#'), BYTE('%'), BYTE('A')}) {
    Make(100);
    handler->SetModelCode(model);
    handler->TransitionTo<CGetPCFriendState>();
    handler->OnDeviceEvent(eDeviceSucceededEvent);
    EXPECT_EQ(State(), "CRadioIncompatibleState") << model;
    EXPECT_EQ(handler->GetConnectionInfo().m_strStatusText, "ZWJ incompatible");
  }
  Make(100);
  handler->SetModelCode('0');
  handler->TransitionTo<CGetPCFriendState>();
  handler->OnDeviceEvent(eDeviceSucceededEvent);
  EXPECT_EQ(State(), "CGetSoftwareVersionState");
}

// A unit switched to protocol 6 restarts and claims again; its identification then starts at PC
// friend, past the other radio family's check.
TEST_F(TamsoRadioTest, AfterAModeChangeTheSameUnitIsIdentifiedFromPCFriend) {
  Make(100);
  ModeQuery(0x80, 2);
  ASSERT_EQ(State(), "CRadioSetModeConfigState");
  // Success of the mode change leads back to the initial state, because the unit restarts.
  handler->OnDeviceEvent(eDeviceSucceededEvent);
  EXPECT_EQ(State(), "CInitialState");
  handler->OnDeviceEvent(eDeviceConfiguringStateEvent);
  EXPECT_EQ(State(), "CGetPCFriendState");
  // A second configuring event enters the other family's check, which returns to PC friend within
  // the next 10 ms.
  handler->OnDeviceEvent(eDeviceConfiguringStateEvent);
  EXPECT_EQ(State(), "CRadioCheckIfIvraState");
  unit->Run(10);
  EXPECT_EQ(State(), "CGetPCFriendState");
}

TEST_F(TamsoRadioTest, ResetAndWakeEndByRunningOutOfTimeWithOneLineCommandEach) {
  Make(100);
  ModeQuery(0x80, 6);
  // The line commands share the start E3 06 and the closing pair 28 02. The pair between them
  // tells them apart: 00 02 for reset, 08 00 for wake, 28 00 at rest.
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xE3, 0x06, 0x00, 0x02, 0x28, 0x02}}));
  // The two runs bracket the time-out: reset still holds at 90 ms and is over at 110 ms.
  unit->Run(90);
  EXPECT_EQ(State(), "CTamsoRadioResetCirronetState");
  unit->Run(20);
  EXPECT_EQ(State(), "CTamsoRadioWakeCirronetState");
  // Running out of time is the normal way out of this step, so the trace calls it expected.
  EXPECT_TRUE(trace.Contains("expected for Reset"));
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xE3, 0x06, 0x08, 0x00, 0x28, 0x02}}));
  // Wake is bracketed the same way, between 290 and 310 ms after reset began.
  unit->Run(180);
  EXPECT_EQ(State(), "CTamsoRadioWakeCirronetState");
  unit->Run(20);
  EXPECT_EQ(State(), "CTamsoRadioGetBaudRateState");
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xE3, 0x03}}));
}

TEST_F(TamsoRadioTest, ARefusedLineChangeFailsTheConfiguration) {
  for (bool wake : {false, true}) {
    Make(100);
    ModeQuery(0x80, 6);
    // 110 ms carries the second round past reset, so the same replies meet the wake state.
    if (wake) unit->Run(110);
    unit->Send(tamso_radio::kPgn, {0xE4, 0x06, 0xA2});  // done: not awaited
    EXPECT_NE(State(), "CConfigFailedState");
    // A reply repeats the command byte after E4 and has its result in the third byte. A2 leaves
    // the step waiting for its time-out, A1 ends the configuration at once.
    unit->Send(tamso_radio::kPgn, {0xE4, 0x06, 0xA1});
    EXPECT_EQ(State(), "CConfigFailedState") << wake;
  }
  EXPECT_TRUE(trace.Contains("CDHS_TamsoRadio_ResetCirronet: NACK"));
  EXPECT_TRUE(trace.Contains("CDHS_TamsoRadio_WakeCirronet: NACK"));
}

TEST_F(TamsoRadioTest, BaudRateIsAskedThreeTimesAndOnlyAFiveByteValueReplyCounts) {
  Make(100);
  ToBaudRate();
  unit->Send(tamso_radio::kPgn, {0xE4, 0x03, 0xA0, 0x00, 0x07, 0x00});  // 6 bytes
  // Unlike in the line commands, A1 does not fail this step; the reply is ignored and the question
  // is repeated.
  unit->Send(tamso_radio::kPgn, {0xE4, 0x03, 0xA1, 0x00, 0x07});        // refused
  EXPECT_EQ(State(), "CTamsoRadioGetBaudRateState");
  // The first query was drained by ToBaudRate, so the two repeats seen here make three in all. The
  // third time-out sends nothing and fails the configuration.
  unit->Run(1000);
  unit->Run(1000);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xE3, 0x03}, {0xE3, 0x03}}));
  EXPECT_EQ(State(), "CTamsoRadioGetBaudRateState");
  unit->Run(1000);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(State(), "CConfigFailedState");
  EXPECT_TRUE(trace.Contains("(configuration step timed-out) Retry event"));
  EXPECT_TRUE(trace.Contains("ZWJ Radio/CTamsoRadioGetBaudRateState: Configuration step timed-out and out of retries"));

  Make(100);
  ToBaudRate();
  // The value is the last byte. A valid reply ends the step at once, without waiting for the
  // time-out, and the time stamp query follows.
  unit->Send(tamso_radio::kPgn, {0xE4, 0x03, 0xA0, 0x00, 0x05});
  EXPECT_EQ(handler->GetMaxBaudRateCode(), 5);
  EXPECT_EQ(State(), "CTamsoRadioCalcTimeStampOffsetState");
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xE3, 0x02}}));
  EXPECT_TRUE(trace.Contains("ZWJ Radio: MaxBaudRateCode = 5"));
}

TEST_F(TamsoRadioTest, TimeStampIsAskedThreeTimesTooAndWrongRepliesAreIgnored) {
  Make(100);
  ToBaudRate();
  unit->Send(tamso_radio::kPgn, {0xE4, 0x03, 0xA0, 0x00, 0x06});
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xE3, 0x02}}));
  unit->Send(tamso_radio::kPgn, {0xE4, 0x02, 0xA0, 0x10});        // 4 bytes
  unit->Send(tamso_radio::kPgn, {0xE4, 0x03, 0xA0, 0x10, 0x27});  // another command's reply
  // Two time-outs of 1000 ms bring two repeats after the query taken above, and the third fails
  // the step.
  unit->Run(2000);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xE3, 0x02}, {0xE3, 0x02}}));
  EXPECT_EQ(State(), "CTamsoRadioCalcTimeStampOffsetState");
  unit->Run(1000);
  EXPECT_EQ(State(), "CConfigFailedState");
}

TEST_F(TamsoRadioTest, TimeStampReplyGivesTheAdjustmentAndTheModuleIsConfigured) {
  Make(100);
  ToBaudRate();
  unit->Send(tamso_radio::kPgn, {0xE4, 0x03, 0xA0, 0x00, 0x06});
  Sent();
  // Ticks move only in Run, so this is still the tick at which the query went out.
  const DWORD requested = GetCurrentTickCount();
  unit->Run(40);
  const DWORD received = GetCurrentTickCount();
  // The unit's clock runs 120 ms behind the midpoint of request and reply.
  const uint16_t stamp = static_cast<uint16_t>(requested + (received - requested) / 2 - 120);
  unit->Send(tamso_radio::kPgn, {0xE4, 0x02, 0xA0, static_cast<uint8_t>(stamp), static_cast<uint8_t>(stamp >> 8)});
  // Only the low 16 bits can be compared, since the stamp holds no more.
  EXPECT_EQ(handler->GetTimeStampAdjustment() & 0xFFFF, 120u);
  EXPECT_TRUE(trace.Contains("ZWJ Radio: Radio time stamp adjustment =   120"));
  EXPECT_EQ(State(), "CTamsoCirronetConfiguringState");
  EXPECT_FALSE(Sent().empty());  // the module's configuration has begun
}

TEST_F(TamsoRadioTest, WrongControlLinesAskForOneManualRestartPerCheck) {
  struct Row {
    uint16_t lines;
    size_t requests;
  };
  // A special radio reaches the configured state without set-up, so the periodic checks can be
  // tested directly.
  Make(2989);
  ModeQuery(0x80, 6);
  ASSERT_EQ(State(), "CTamsoRadioConfiguredState");
  EXPECT_EQ(RadioInfos(infos), (std::vector<SRadioInfo>{{5, kNetwork, kChannel}}));
  CPublishedMessages<CRequest> requests;
  // Each round drains old traffic, waits 1000 ms for one lines query and answers it. Clearing the
  // requests makes the count belong to this row alone.
  for (const Row& row : {Row{0x0008, 0}, Row{0x0000, 0}, Row{0x0020, 1}, Row{0x0200, 1}, Row{0x0208, 1}}) {
    Sent();
    unit->Run(1000);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xE3, 0x05}})) << row.lines;
    requests.Clear();
    unit->Send(tamso_radio::kPgn,
               {0xE4, 0x05, 0xA0, static_cast<uint8_t>(row.lines), static_cast<uint8_t>(row.lines >> 8)});
    ASSERT_EQ(requests.Count(), row.requests) << row.lines;
    if (row.requests) {
      EXPECT_EQ(requests.All()[0]->GetType(), radio_request::kManualRestart);
      EXPECT_EQ(requests.All()[0]->GetArgument(), 0);
    }
  }
  EXPECT_TRUE(trace.Contains("TamsoRadioConfiguredState: radio has wrong control lines, resetting"));
  // The five rounds took 5 s, so these 8 s pass the 10 s mark.
  unit->Run(8000);  // 10 s after entry the time stamp is measured again
  bool timeStamp = false;
  // The query is searched for, because other periodic queries may lie around it.
  for (const Bytes& b : Sent()) timeStamp |= b == Bytes{0xE3, 0x02};
  EXPECT_TRUE(timeStamp);
}

TEST_F(TamsoRadioTest, RadioSettingsOnASpecialRadioAreAnsweredAtOnceWithoutTraffic) {
  Make(2990);
  ModeQuery(0x80, 6);
  Sent();
  infos.Clear();
  // The last two arguments are channel 9 and network 33; the published record has them the other
  // way round.
  auto request = std::make_shared<const CRadioSettingsRequest>(0, 5000, 9, 33);
  Update(radio_request::kPerformSecondStep, request);
  EXPECT_EQ(bench.m_handlers.m_responses.Get().back(), (CResponseLog::Entry{request->GetId(), eResponseDone}));
  EXPECT_EQ(RadioInfos(infos), (std::vector<SRadioInfo>{{5, 33, 9}}));
  EXPECT_TRUE(Sent().empty());
  Update(1, request);  // other updates are ignored
  EXPECT_EQ(bench.m_handlers.m_responses.Get().size(), 1u);
}

TEST_F(TamsoRadioTest, RadioSettingsChangeTheNetworkOnceConfiguredAndAreRefusedWhileConfiguring) {
  Make(100);
  ModeQuery(0x80, 6);
  // Configuring: the request is refused and the configuration runs on.
  auto early = std::make_shared<const CRadioSettingsRequest>(0, 5000, 9, 33);
  Update(radio_request::kPerformSecondStep, early);
  EXPECT_EQ(bench.m_handlers.m_responses.Get().back(), (CResponseLog::Entry{early->GetId(), eResponseFailed}));
  EXPECT_EQ(State(), "CTamsoRadioResetCirronetState");
  // The reset step still ends on time, so the refused request did not disturb it.
  unit->Run(110);
  EXPECT_EQ(State(), "CTamsoRadioWakeCirronetState");

  // Jumps over the rest of the set-up to a state that accepts the change.
  handler->TransitionTo<CTamsoRadioConfiguredState>();
  infos.Clear();
  auto change = std::make_shared<const CRadioSettingsRequest>(0, 5000, 9, 33);
  Update(radio_request::kPerformSecondStep, change);
  EXPECT_EQ(State(), "CTamsoCirronetChangeNetworkState");
  // The event stands for the module finishing the change; the handler then holds the new channel
  // and network.
  handler->OnDeviceEvent(eDeviceSucceededEvent);
  EXPECT_EQ(bench.m_handlers.m_responses.Get().back(), (CResponseLog::Entry{change->GetId(), eResponseDone}));
  EXPECT_EQ(State(), "CTamsoWaitingForChannelControlState");
  EXPECT_EQ(handler->GetChannel(), 9);
  EXPECT_EQ(handler->GetNetworkNumber(), 33);
  ASSERT_NE(infos.Count(), 0u);
  // Already the first record published after the request carries the new values.
  EXPECT_EQ(RadioInfos(infos).front(), (SRadioInfo{5, 33, 9}));

  // A failed change answers 1 and keeps the parameters.
  auto failed = std::make_shared<const CRadioSettingsRequest>(0, 5000, 1, 2);
  // This request arrives while the handler waits for channel control, a state that accepts changes
  // too.
  Update(radio_request::kPerformSecondStep, failed);
  EXPECT_EQ(State(), "CTamsoCirronetChangeNetworkState");
  handler->OnDeviceEvent(eDeviceFailedEvent);
  EXPECT_EQ(bench.m_handlers.m_responses.Get().back(), (CResponseLog::Entry{failed->GetId(), eResponseFailed}));
  EXPECT_EQ(handler->GetChannel(), 9);
  EXPECT_EQ(handler->GetNetworkNumber(), 33);
}

TEST_F(TamsoRadioTest, ManualRestartSecondStepRestartsTheRadioAndHandsBackTheThirdStep) {
  Make(100);
  ModeQuery(0x80, 6);
  // Collecting starts before the update is published, so the second step may be among the
  // messages; the loop below picks out the third.
  CPublishedMessages<CRequestUpdate> updates;
  auto restart = std::make_shared<const CRequest>(radio_request::kManualRestart, 0, 10000);
  // The reset step is still running here: a restart is carried out during configuration, where new
  // radio settings are refused.
  Update(radio_request::kPerformSecondStep, restart);
  EXPECT_EQ(State(), "CInitialState");
  EXPECT_TRUE(trace.Contains("Tamso Radio DH - Step2 ManualRestart"));
  EXPECT_EQ(bench.m_handlers.m_responses.Get().back(), (CResponseLog::Entry{restart->GetId(), eResponseDone}));
  bool third = false;
  for (const CRequestUpdate& u : updates.Messages()) {
    // Comparing the pointers proves that the same request object is handed on, not an equal one.
    third |= u.m_lUpdateKind == radio_request::kPerformThirdStep && u.m_pRequest == restart;
  }
  EXPECT_TRUE(third);
}

TEST_F(TamsoRadioTest, StopSetsTheLinesToRest) {
  Make(100);
  // Stop sends the lines command even before any mode query has been answered.
  handler->Stop();
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xE3, 0x06, 0x28, 0x00, 0x28, 0x02}}));
}

}  // namespace
