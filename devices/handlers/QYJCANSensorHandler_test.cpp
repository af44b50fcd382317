/*
 * Drives the total station handler against an emulated radio and instrument on a simulated clock,
 * and checks what it sends, which states it passes through and which records and answers it gives.
 * The fixture takes the handler step by step: Make builds it, Configure lets the radio claim its
 * address and be set up, and Track sends the start request and waits for tracking. Tests then
 * change the emulated radio, send requests or feed in answers, and let time pass with Run. Binary
 * radio commands and text commands to the instrument are recorded separately, and the trace is
 * searched where a state is too brief to be seen from outside.
 */
#include "devices/handlers/QYJCANSensorHandler.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/framework/FirmwareUpgradeRequest.h"
#include "devices/handlers/QYJDummyRadioSensorHandler.h"
#include "devices/testing/EmulatedQYJRadio.h"
#include "devices/testing/LiftSensorTestBench.h"
#include "devices/testing/QYJInstrumentBytes.h"
#include "settings/KeyID.h"
#include "settings/registry/Registry.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/SensorSections.h"

namespace {

using H = CQYJCANSensorHandler;
using testing_can::CEmulatedQYJRadio;
using testing_can::CQYJRadioBench;

// The two numbers must differ, since a firmware upgrade request is matched to the station or the
// radio by its device number.
constexpr int kStationDevice = 38;
constexpr int kRadioDevice = 39;

CDeviceHandlerConnectionInfo StationInfo(const CSoftwareVersionPair& required) {
  return CDeviceHandlerConnectionInfo(kStationDevice, required, 0, "QYJ", 2, false, 0);
}

// Holds the emulated bus, the settings and one handler at a time. The handler is given a plain
// pointer to radioEntry and a callback that writes to records, so both must outlive it.
class QYJHandlerTest : public ::testing::Test {
 public:
  QYJHandlerTest() { settings.m_registry.ValidateEntries(false); }
  // Members are destroyed in reverse order of declaration, which would remove records before the
  // handler that writes to it. The explicit resets take the handler down first and then the radio
  // entry it points to.
  ~QYJHandlerTest() override {
    handler.reset();
    radioEntry.reset();
  }
  // The ECU number decides what radio the handler finds: 44 is a 2400 MHz radio, 35 a 900 MHz one
  // and 37 a 450 MHz one. A test that calls this again must reset the old handler first, because
  // the radio entry it points to is replaced here before the handler is.
  void Make(uint8_t ecu = 44, CSoftwareVersionPair required = CSoftwareVersionPair::NoRequirement()) {
    radio.m_bDeviceId = ecu;
    radioEntry = std::make_unique<CQYJDummyRadioSensorHandler>(
        CDeviceHandlerConnectionInfo(kRadioDevice, CSoftwareVersionPair::NoRequirement(), 0, "Radio", 2, false, 0));
    handler = std::make_unique<H>(
        bench.m_devices.m_bench.m_controlBox, [this](const CQYJSensorData& r) { records.push_back(r); },
        StationInfo(required), radioEntry.get(), 0.0);
  }
  // Made, claimed, identified and configured: the radio is ready for a start.
  void Configure(uint8_t ecu = 44) {
    // The ECU number counts only if there is no handler yet. A test that needs another version
    // requirement can therefore call Make itself beforehand.
    if (!handler) Make(ecu);
    radio.Claim();
    Run(3000);
    // A fatal assertion in a helper leaves the helper but not the test that called it, so a
    // failure here may be followed by others. The state log printed with it shows where the set-up
    // stopped.
    ASSERT_EQ(handler->GetQYJState(), eQYJ155StateReadyToStartQYJ) << StateLog();
  }
  // Hands the request to the handler directly, so its immediate effects can be checked before any
  // time passes. The request is returned because its answers are looked up by its id.
  std::shared_ptr<const CRequest> Request(LONG type, LONG argument = 0) {
    auto request = std::make_shared<const CRequest>(type, argument, 600000);
    handler->ProcessMessage(request);
    return request;
  }
  // Started and tracking.
  void Track() {
    Configure();
    start = Request(QYJRequest::kStart);
    Run(6000);
    ASSERT_EQ(handler->GetQYJState(), eQYJ155StateTrackingOK) << StateLog();
  }
  void Run(DWORD ms) { bench.Run(ms); }
  DWORD Now() const { return bench.m_devices.m_bench.m_bus.m_clock.Now(); }
  // Counts binary commands to the radio by their code; CountSent does the same for the text
  // commands that go through the radio to the instrument.
  size_t Count(uint8_t code) const {
    return std::count(radio.m_vecRadioCommands.begin(), radio.m_vecRadioCommands.end(), code);
  }
  size_t CountSent(const std::string& text) const {
    return std::count(radio.m_vecInstrumentCommands.begin(), radio.m_vecInstrumentCommands.end(), text);
  }
  // Collects the statuses given to one request, in order. Comparing with a list of one status thus
  // also shows that the request was not answered twice, and an empty list that it was not answered
  // at all.
  std::vector<LONG> AnswersTo(const std::shared_ptr<const CRequest>& request) const {
    std::vector<LONG> answers;
    for (const auto& [id, status] : bench.m_devices.m_bench.m_handlers.m_responses.Get()) {
      if (id == request->GetId()) answers.push_back(status);
    }
    return answers;
  }
  std::string StateLog() const {
    std::string text;
    for (const std::string& line : trace.Lines()) text += line + "\n";
    return text;
  }
  // A radio answer from the radio's address, the bytes as given.
  CJ1939Message RadioAnswer(std::initializer_list<uint8_t> bytes) {
    CJ1939Message message;
    message.SetHeader(6, 0xEF00, 0xF6, CEmulatedQYJRadio::kAddress);
    message.Append(bytes.begin(), static_cast<uint32_t>(bytes.size()));
    return message;
  }

  CTraceCapture trace;
  testing_can::CLiftSensorTestBench settings;
  CEmulatedQYJRadio radio{44};
  // Built on the emulated radio, which must therefore be declared before it.
  CQYJRadioBench bench{radio};
  std::unique_ptr<CQYJDummyRadioSensorHandler> radioEntry;
  std::unique_ptr<H> handler;
  std::vector<CQYJSensorData> records;
  std::shared_ptr<const CRequest> start;
};

TEST_F(QYJHandlerTest, A2400MHzRadioIsConfiguredStartedAndTracksTheTarget) {
  Configure();
  // The set-up reads the radio type (0x54), the base mode (0x26), the network number (0x35) and
  // the station id (0x50). With the wanted values already in the radio nothing is written, and the
  // radio is switched off (0x24) until a start.
  EXPECT_EQ((std::vector<uint8_t>{0x54, 0x26, 0x35, 0x50, 0x24}), radio.m_vecRadioCommands);
  EXPECT_EQ(handler->GetConnectionInfo().m_nConnectionState, CDeviceHandlerConnectionInfo::eWaitingForStart);
  EXPECT_EQ(handler->GetRadioInfo().m_nBand, CRadioInfo::e2400MHz);
  radio.m_vecRadioCommands.clear();

  start = Request(QYJRequest::kStart);
  Run(6000);
  ASSERT_EQ(handler->GetQYJState(), eQYJ155StateTrackingOK) << StateLog();
  // Radio on, the sync poll, hang-up, break and connect.
  EXPECT_EQ((std::vector<uint8_t>{0x25, 0x51, 0x48, 0x46, 0x47}), radio.m_vecRadioCommands);
  // The first seven commands are compared, since others may follow once the instrument is
  // tracking.
  const std::vector<std::string> started(radio.m_vecInstrumentCommands.begin(),
                                         radio.m_vecInstrumentCommands.begin() + 7);
  EXPECT_EQ((std::vector<std::string>{"PV,17=4", "RG,201", "PV,20=0", "PV,20=4", "PV,8=2", "PV,1=0", "PV,15=G"}),
            started);
  EXPECT_EQ(AnswersTo(start), std::vector<LONG>{eResponseDone});
  EXPECT_EQ(handler->GetConnectionInfo().m_nConnectionState, CDeviceHandlerConnectionInfo::eConnected);
  EXPECT_EQ(handler->GetInfo().m_station.m_nLevelStatus, 2) << "PV,20=4 answered with the line 1";
  EXPECT_NEAR(handler->GetInfo().m_station.m_dX, 1000.0, 1e-9);

  ASSERT_FALSE(records.empty());
  const CQYJSensorData& last = records.back();
  EXPECT_EQ(last.GetStatus(), H::kLive);
  EXPECT_EQ(last.m_nStatusCode, 13);
  // 25 m at 45 degrees on the horizontal from the station at 1000 / 2000 / 100, height 1.5.
  EXPECT_NEAR(last.m_target.x, 1000.0 + 25.002 * std::sin(0.785398), 0.01);
  EXPECT_NEAR(last.m_target.y, 2000.0 + 25.002 * std::cos(0.785398), 0.01);
  EXPECT_NEAR(last.m_target.z, 101.5, 0.01);
}

// 120 m at a zenith angle of 1.4 rad and 45 degrees from the station at 1000 / 2000 / 100 with
// instrument height 1.5 and the default prism constant 0.002: the slope distance with its
// curvature and refraction terms, to a tenth of a millimetre.
TEST_F(QYJHandlerTest, TargetPositionFromAnglesAndDistance) {
  Track();
  // The emulated radio takes angles in microradians and distances in millimetres, so these are 1.4
  // rad and 120 m.
  radio.m_dwZenith = 1400000;
  radio.m_dwDistance = 120000;
  Run(1000);
  ASSERT_FALSE(records.empty());
  const CQYJSensorData& last = records.back();
  ASSERT_EQ(last.GetStatus(), H::kLive);
  // Plain trigonometry with 120.002 m gives offsets of about 83.6196 and a height of 121.8964. The
  // expected values differ from that by about 0.2 mm and 1.8 mm, so a tolerance of 0.1 mm fails if
  // the correction terms are lost. Y is a little larger than X because 785398 microradians lie
  // just below 45 degrees.
  EXPECT_NEAR(last.m_target.x, 1083.619384553426, 1e-4);
  EXPECT_NEAR(last.m_target.y, 2083.6194118798185, 1e-4);
  EXPECT_NEAR(last.m_target.z, 121.89822134894767, 1e-4);
}

TEST_F(QYJHandlerTest, AnUnknownStationXOrYGivesNoPositionUntilTheInstrumentReportsIt) {
  // Height known, so tracking is not a bench case; X and Y unknown.
  radio.m_strStation = "2=STN1\r\n3=1.500\r\n39=100.000";
  Track();
  ASSERT_FALSE(records.empty());
  // Every record since the handler was made is checked, so not even a single early one may carry a
  // position worked out from a missing station.
  for (const CQYJSensorData& record : records) {
    EXPECT_EQ(record.m_target.x, H::kNoValue) << "no position without the station";
    EXPECT_EQ(record.m_target.y, H::kNoValue);
  }
  EXPECT_EQ(records.back().GetStatus(), H::kNoDataWhileTracking);
  EXPECT_EQ(handler->GetInfo().m_dTargetX, H::kNoValue);
  records.clear();
  // The missing lines arrive later, unasked. Tracking goes on meanwhile, and the next measurements
  // give a live position without a new start.
  radio.SendText("37=2000.000\r\n38=1000.000\r\n");
  Run(500);
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().GetStatus(), H::kLive);
  EXPECT_NEAR(records.back().m_target.x, 1000.0 + 25.002 * std::sin(0.785398), 0.01);
}

TEST_F(QYJHandlerTest, RadioAnswersTooShortForTheirRowMatchNoRow) {
  Configure();
  // An empty answer list keeps the radio silent on this command, so the handler stays in the
  // waiting state and the test can supply the answers by hand.
  radio.SetRadioAnswers(0x25, {});  // the radio-on answer never comes by itself
  start = Request(QYJRequest::kStart);
  Run(100);
  ASSERT_EQ(handler->GetQYJState(), eQYJ155StateSetRadioOnResponse);
  // Each answer first held the full acknowledge, then was cut short: the bytes past its end
  // must not be read.
  for (uint32_t length : {2u, 3u, 4u}) {
    CJ1939Message message = RadioAnswer({0xE1, 0x77, 0x02, 0x25, 0xA2, 0xFF, 0xFF, 0xFF});
    // The start of the message is copied out before Clear, because the same message is then filled
    // again from it.
    const std::vector<uint8_t> bytes(message.GetData(), message.GetData() + length);
    message.Clear();
    message.Append(bytes.data(), length);
    // A short answer is still taken as the radio's, since E1 77 marks it as such, but it must not
    // move the state.
    EXPECT_TRUE(handler->ProcessRadioResponse(Now(), message)) << length;
    EXPECT_EQ(handler->GetQYJState(), eQYJ155StateSetRadioOnResponse) << length;
  }
  EXPECT_TRUE(handler->ProcessRadioResponse(Now(), RadioAnswer({0xE1, 0x77, 0x02, 0x25, 0xA2})));
  EXPECT_EQ(handler->GetQYJState(), eQYJ155StateWaitingForRadioSync);
  EXPECT_FALSE(handler->ProcessRadioResponse(Now(), RadioAnswer({0xE1, 0x76, 0x02, 0x25, 0xA2}))) << "not the radio's";
}

// Each row: a configured radio of the band (ECU 44: 2400 MHz, 35: 900 MHz) put in the state that
// awaits an answer, the answer (E1 77, count, code, A0 ack with data / A1 nak / A2 ack, data),
// whether the handler takes it as the radio's and the state it leaves.
TEST_F(QYJHandlerTest, TheRadioAnswerRows) {
  // In the base mode rows the data byte holds the mode in its low bits and the QYJ capability in
  // 0x40: 0x43 is capable in mode 3, 0x41 capable in mode 1, and 0x03 is mode 3 without the
  // capability.
  struct Row {
    uint8_t ecu;
    int state;
    // Begins with the count of the bytes that follow it, then the command code: in E1 77 02 25 A2
    // the count 02 covers 25 and A2.
    std::vector<uint8_t> answer;  // after E1 77
    bool consumed;
    // The state right after the answer. No time runs between the answer and the check, so it is
    // the direct result of the row and not of a later step.
    int expected;
  } rows[] = {
      {44, eQYJ155StateSetChannelResponse, {0x02, 0x0E, 0xA2}, true, eQYJ155StateResetRadio},
      {44, eQYJ155StateSetRadioOffResponse, {0x02, 0x24, 0xA2}, true, eQYJ155StateReadyToStartQYJ},
      {44, eQYJ155StateSetRadioOnResponse, {0x02, 0x25, 0xA2}, true, eQYJ155StateWaitingForRadioSync},
      // A wrong count, or the answer to a command that is not awaited, changes nothing.
      {44, eQYJ155StateSetRadioOnResponse, {0x03, 0x25, 0xA2}, true, eQYJ155StateSetRadioOnResponse},
      {44, eQYJ155StateSetRadioOffResponse, {0x02, 0x25, 0xA2}, true, eQYJ155StateSetRadioOffResponse},
      // Base mode: QYJ capable in mode 3, capable in another mode, not capable.
      {44, eQYJ155StateGetBaseRadioModeResponse, {0x05, 0x26, 0xA0, 0x43, 0, 0}, true, eQYJ155StateGetNetworkNumber},
      {44, eQYJ155StateGetBaseRadioModeResponse, {0x05, 0x26, 0xA0, 0x41, 0, 0}, true, eQYJ155StateSetBaseRadioMode},
      {44, eQYJ155StateGetBaseRadioModeResponse, {0x05, 0x26, 0xA0, 0x03, 0, 0}, true, eQYJ155StateRadioNotSupported},
      {44, eQYJ155StateSetBaseRadioModeResponse, {0x02, 0x27, 0xA2}, true, eQYJ155StateGetNetworkNumber},
      {44, eQYJ155StateSetNetworkNumberResponse, {0x02, 0x34, 0xA2}, true, eQYJ155StateSetStationId},
      {35, eQYJ155StateSetNetworkNumberResponse, {0x02, 0x34, 0xA2}, true, eQYJ155StateSetQYJMode},
      // Network number 1 is the one wanted.
      {44, eQYJ155StateGetNetworkNumberResponse, {0x03, 0x35, 0xA0, 1}, true, eQYJ155StateGetStationId},
      {44, eQYJ155StateGetNetworkNumberResponse, {0x03, 0x35, 0xA0, 9}, true, eQYJ155StateSetNetworkNumber},
      {35, eQYJ155StateGetNetworkNumberResponse, {0x03, 0x35, 0xA0, 1}, true, eQYJ155StateGetQYJMode},
      // QYJ mode 4 is the one wanted.
      {35, eQYJ155StateGetQYJModeResponse, {0x04, 0x44, 0xA0, 0, 4}, true, eQYJ155StateSetRadioOff},
      {35, eQYJ155StateGetQYJModeResponse, {0x04, 0x44, 0xA0, 0, 2}, true, eQYJ155StateSetQYJMode},
      {35, eQYJ155StateSetQYJModeResponse, {0x02, 0x45, 0xA2}, true, eQYJ155StateResetRadio},
      {44,
       eQYJ155StateSendRemoteBreakResponseLocal,
       {0x02, 0x46, 0xA2},
       true,
       eQYJ155StateSendRemoteBreakResponseRemote},
      {35, eQYJ155StateSendRemoteBreakResponseLocal, {0x02, 0x46, 0xA2}, true, eQYJ155StateStartQYJSetup},
      {44, eQYJ155StateSendRemoteBreakResponseRemote, {0x03, 0x46, 0xA2, 1}, true, eQYJ155StateSendRemoteConnect},
      {44,
       eQYJ155StateSendRemoteBreakResponseRemote,
       {0x03, 0x46, 0xA2, 0},
       true,
       eQYJ155StateSendRemoteBreakResponseRemote},
      {44,
       eQYJ155StateSendRemoteConnectResponseLocal,
       {0x02, 0x47, 0xA2},
       true,
       eQYJ155StateSendRemoteConnectResponseRemote},
      {35,
       eQYJ155StateSendRemoteConnectResponseLocal,
       {0x02, 0x47, 0xA2},
       true,
       eQYJ155StateSendRemoteConnectResponseLocal},
      {44,
       eQYJ155StateSendRemoteHangupResponseLocal,
       {0x02, 0x48, 0xA2},
       true,
       eQYJ155StateSendRemoteHangupResponseRemote},
      {44, eQYJ155StateSendRemoteHangupResponseRemote, {0x03, 0x48, 0xA2, 1}, true, eQYJ155StateSendRemoteBreak},
      {44, eQYJ155StateSetStationIdResponse, {0x02, 0x49, 0xA2}, true, eQYJ155StateResetRadio},
      {35, eQYJ155StateSetStationIdResponse, {0x02, 0x49, 0xA2}, true, eQYJ155StateSetStationIdResponse},
      // Station id 1 is the one wanted.
      {44, eQYJ155StateGetStationIdResponse, {0x03, 0x50, 0xA0, 1}, true, eQYJ155StateSetRadioOff},
      {44, eQYJ155StateGetStationIdResponse, {0x03, 0x50, 0xA0, 2}, true, eQYJ155StateSetStationId},
      {44, eQYJ155StateWaitingForRadioSync, {0x02, 0x51, 0xA2}, true, eQYJ155StateSendRemoteHangup},
      {44, eQYJ155StateGetRadioTypeResponse, {0x05, 0x54, 0xA0, 1, 2}, true, eQYJ155StateGetBaseRadioMode},
      {44, eQYJ155StateSetRadioTypeResponse, {0x02, 0x55, 0xA2}, true, eQYJ155StateResetRadio},
      // Refusals: the radio-type query goes on to the base mode, any other fails the radio, and a
      // refused sync poll only ends that poll.
      {44, eQYJ155StateGetRadioTypeResponse, {0x03, 0x54, 0xA1, 7}, true, eQYJ155StateGetBaseRadioMode},
      {44, eQYJ155StateSetRadioOnResponse, {0x03, 0x25, 0xA1, 7}, true, eQYJ155StateRadioNotSupported},
      {44, eQYJ155StateWaitingForRadioSync, {0x03, 0x51, 0xA1, 7}, true, eQYJ155StateWaitingForRadioSync},
      // Channel number and frequency are taken without effect; a code without a row is not the radio's.
      {44, eQYJ155StateSetRadioOnResponse, {0x03, 0x0D, 0xA0, 5}, true, eQYJ155StateSetRadioOnResponse},
      {44, eQYJ155StateSetRadioOnResponse, {0x02, 0x0F, 0xA2}, true, eQYJ155StateSetRadioOnResponse},
      {44, eQYJ155StateSetRadioOnResponse, {0x02, 0x09, 0xA2}, false, eQYJ155StateSetRadioOnResponse},
  };
  for (const Row& row : rows) {
    // Each row gets a new handler, so that nothing is carried over from the row before. The
    // handler goes first because it points to the radio entry.
    handler.reset();
    radioEntry.reset();
    Configure(row.ecu);
    // The waiting state is set directly and no command is sent for it, so the answer below is the
    // first thing the handler sees in this state.
    handler->ChangeState(Now(), row.state, 1);
    ASSERT_EQ(handler->GetQYJState(), row.state);
    std::vector<uint8_t> bytes{0xE1, 0x77};
    bytes.insert(bytes.end(), row.answer.begin(), row.answer.end());
    // The bytes come from a vector, which can't become an initializer list, so the header is built
    // alone and the data appended.
    CJ1939Message message = RadioAnswer({});
    message.Append(bytes.data(), static_cast<uint32_t>(bytes.size()));
    const std::string label = H::GetStateName(row.state) + " code " + std::to_string(row.answer[1]);
    EXPECT_EQ(handler->ProcessRadioResponse(Now(), message), row.consumed) << label;
    EXPECT_EQ(handler->GetQYJState(), row.expected) << label << " left " << H::GetStateName(handler->GetQYJState());
  }
}

TEST_F(QYJHandlerTest, AMissedPacketIsLoggedAndNoDiagnosticFrameGoesOnTheBus) {
  Track();
  // A second capture with the debug lines on; the one in the fixture is made without that option.
  CTraceCapture debug(ETraceCaptureDebug::DebugLinesOn);
  // Frames from the set-up and the start are dropped, so the loop below judges the traffic around
  // the gap.
  bench.m_devices.m_vecSent.clear();
  radio.m_bTracking = false;
  Run(400);  // a gap shorter than the tracking time-out
  radio.m_bTracking = true;
  Run(400);
  EXPECT_EQ(handler->GetQYJState(), eQYJ155StateTrackingOK);
  EXPECT_TRUE(debug.Contains("QYJ missed pkt")) << "the diagnostic goes to the log";
  for (const CCANFrame& frame : bench.m_devices.m_vecSent) {
    // The mask keeps the 29 bits of an extended CAN identifier. Its lowest byte is the J1939
    // source address, which for 0x123456 would be 0x56.
    EXPECT_NE(frame.id & 0x1FFFFFFF, 0x123456u);
    EXPECT_NE(frame.id & 0xFF, 0x56u) << "nothing from another node's source address";
  }
}

TEST_F(QYJHandlerTest, WithoutStationHeightOrBenchTrackingIsABenchCaseUntilABenchHeightComes) {
  // The station height is sent as 0.000 and no bench height is set, so there is no height to work
  // from and tracking ends in the bench state.
  radio.m_strStation = "2=STN1\r\n3=1.500\r\n37=2000.000\r\n38=1000.000\r\n39=0.000";
  Configure();
  start = Request(QYJRequest::kStart);
  Run(6000);
  ASSERT_EQ(handler->GetQYJState(), eQYJ155StateBench) << StateLog();
  EXPECT_FALSE(handler->GetConnectionInfo().m_bDataValid);
  EXPECT_EQ(records.back().m_nStatusCode, 12);
  handler->ProcessMessage(std::make_shared<const H::CBenchHeightMessage>(H::CBenchHeightMessage{1e-10, 0}));
  EXPECT_FALSE(trace.Contains("Bench height changed")) << "a change below 1e-9 is none";
  handler->ProcessMessage(std::make_shared<const H::CBenchHeightMessage>(H::CBenchHeightMessage{0.25, 0}));
  EXPECT_TRUE(trace.Contains("Bench height changed from 0.0000 to 0.2500"));
  // The data becomes valid as soon as the message is handled, while the state follows with later
  // measurements, hence the Run after this line.
  EXPECT_TRUE(handler->GetConnectionInfo().m_bDataValid);
  Run(500);
  EXPECT_EQ(handler->GetQYJState(), eQYJ155StateTrackingOK);
  // The station height of 0 plus the instrument height of 1.5 plus the bench height of 0.25 gives
  // 1.75 for a horizontal sight.
  EXPECT_NEAR(records.back().m_target.z, 1.5 + 0.25, 0.01);
}

TEST_F(QYJHandlerTest, StatusIsPublishedAtMostEveryHalfSecondAndSilenceGivesANoDataRecord) {
  Track();
  CPublishedMessages<CQYJInfo> infos;
  Run(3000);
  // Half a second between messages allows six in 3000 ms. Five also pass, because the first one
  // depends on where in the interval the count begins.
  EXPECT_GE(infos.Count(), 5u);
  EXPECT_LE(infos.Count(), 6u);
  EXPECT_TRUE(infos.Last() && infos.Last()->m_bInFullSearchWindow) << "the target lies in the full window";
  radio.m_bTracking = false;
  // After 60 ms of silence the last record is still the live one; 400 ms later a record without a
  // position has followed. The status then tells a gap in tracking from a live measurement.
  Run(60);
  EXPECT_EQ(records.back().GetStatus(), H::kLive);
  Run(400);
  EXPECT_EQ(records.back().GetStatus(), H::kNoDataWhileTracking);
  EXPECT_EQ(records.back().m_target.x, H::kNoValue);
  EXPECT_EQ(records.back().m_nStatusCode, 0);
}

TEST_F(QYJHandlerTest, StateChangesFollowTheirRefusalRules) {
  Make();
  const DWORD now = Now();
  // The steps build on each other: each request is made from the state the step before left
  // behind, so their order can't be changed.
  struct Step {
    int requested;
    int expected;
  } steps[] = {
      {eQYJ155StateGetNetworkNumber, eQYJ155StateGetNetworkNumber},
      {eQYJ155StateTrackingOK, eQYJ155StateGetNetworkNumber},  // refused from 10
      {eQYJ155StateReadyToStartQYJ, eQYJ155StateReadyToStartQYJ},
      {eQYJ155StateTrackingOK, eQYJ155StateTrackingOK},  // accepted from 47
      {eQYJ155StateHandlingRequest, eQYJ155StateHandlingRequest},
      {eQYJ155StateUnknown, eQYJ155StateHandlingRequest},  // a handler in 0 never changes
  };
  for (const Step& step : steps) {
    handler->ChangeState(now, step.requested, 1);
    EXPECT_EQ(handler->GetQYJState(), step.expected) << step.requested;
  }
  EXPECT_TRUE(
      trace.Contains("Don't change state - Current=eQYJ155StateGetNetworkNumber(10) "
                     "Requested=eQYJ155StateTrackingOK(56) (@ 1)"));
  // 57 is a state with a name, while 58 has none and falls back to its plain number.
  EXPECT_EQ(H::GetStateName(57), "eQYJ155StateBench(57)");
  EXPECT_EQ(H::GetStateName(58), "State(58)");
}

// A lost or unfound target forgets its angles, distance and position; a return to set-up (47 or
// below) also forgets the station, all but the prism constant and the level status.
TEST_F(QYJHandlerTest, LeavingTrackingForgetsTheMeasurementAndSetUpForgetsTheStation) {
  Track();
  ASSERT_NE(handler->GetInfo().m_dTargetX, H::kNoValue);
  for (int state : {eQYJ155StateTargetNotFound, eQYJ155StateTargetNotTracking, eQYJ155StateAutoSearch}) {
    // Each pass goes back to tracking and lets new packets arrive, so there is a measurement for
    // the next state to forget.
    handler->ChangeState(Now(), eQYJ155StateTrackingOK, 1);
    Run(300);
    ASSERT_NE(handler->GetInfo().m_dTargetX, H::kNoValue) << state;
    handler->ChangeState(Now(), state, 1);
    const CQYJInfo& info = handler->GetInfo();
    EXPECT_EQ(info.m_dHorizontal, H::kNoValue) << state;
    EXPECT_EQ(info.m_dZenith, H::kNoValue) << state;
    EXPECT_EQ(info.m_dDistance, H::kNoValue) << state;
    EXPECT_EQ(info.m_dTargetX, H::kNoValue) << state;
    EXPECT_EQ(info.m_dTargetY, H::kNoValue) << state;
    EXPECT_EQ(info.m_dTargetZ, H::kNoValue) << state;
    EXPECT_NE(info.m_station.m_dX, H::kNoValue) << "the station stays while the instrument runs";
  }
  // Taken before the change of state, to show below that the level status survives it.
  const int level = handler->GetInfo().m_station.m_nLevelStatus;
  handler->ChangeState(Now(), eQYJ155StateReadyToStartQYJ, 1);
  const CQYJInfo& info = handler->GetInfo();
  EXPECT_EQ(info.m_station.m_dX, H::kNoValue);
  EXPECT_EQ(info.m_station.m_dZ, H::kNoValue);
  EXPECT_EQ(info.m_station.m_dInstrumentHeight, H::kNoValue);
  EXPECT_TRUE(info.m_station.m_strId.empty());
  EXPECT_DOUBLE_EQ(info.m_station.m_dPrismConstant, 0.002);
  EXPECT_EQ(info.m_station.m_nLevelStatus, level);
}

// Lets the set-up run from the address claim for radios of different bands and stored values. Only
// the first commands are compared, as a radio that was changed is reset and read again.
TEST_F(QYJHandlerTest, RadioSetUpPerBand) {
  struct Case {
    uint8_t ecu;
    uint8_t baseMode;
    uint8_t qyjMode;
    int finalState;
    // In the 900 MHz row the mode read with 0x44 is 2 where 4 is wanted, so 0x45 writes it, 0x09
    // resets the radio and the reading starts over. In the last row the reset waits until the
    // network number and station id have been read too.
    std::vector<uint8_t> commands;  // the first ones sent, in order
  } cases[] = {
      // 900 MHz: a QYJ mode that differs is written, then the radio is reset and read again.
      {35, 0x43, 2, eQYJ155StateReadyToStartQYJ, {0x54, 0x26, 0x35, 0x44, 0x45, 0x09, 0x54, 0x26, 0x35, 0x44}},
      // 450 MHz radios are not supported.
      {37, 0x43, 4, eQYJ155StateRadioNotSupported, {0x54}},
      // No QYJ capability.
      {44, 0x03, 4, eQYJ155StateRadioNotSupported, {0x54, 0x26}},
      // Capable but in another base mode: set to 3, which counts as a change.
      {44, 0x41, 4, eQYJ155StateReadyToStartQYJ, {0x54, 0x26, 0x27, 0x35, 0x50, 0x09}},
  };
  for (const Case& c : cases) {
    handler.reset();
    radioEntry.reset();
    radio.m_vecRadioCommands.clear();
    // The emulated radio outlives the handlers and keeps what was written to it, so its modes are
    // set anew for each case.
    radio.m_bBaseRadioMode = c.baseMode;
    radio.m_bQYJMode = c.qyjMode;
    Make(c.ecu);
    radio.Claim();
    Run(5000);
    EXPECT_EQ(handler->GetQYJState(), c.finalState) << int(c.ecu);
    // A fatal check, because the comparison below takes as many commands from the list as the case
    // expects.
    ASSERT_GE(radio.m_vecRadioCommands.size(), c.commands.size()) << int(c.ecu);
    EXPECT_EQ(std::vector<uint8_t>(radio.m_vecRadioCommands.begin(),
                                   radio.m_vecRadioCommands.begin() + static_cast<long>(c.commands.size())),
              c.commands)
        << int(c.ecu);
  }
  EXPECT_EQ(handler->GetConnectionInfo().m_nConnectionState, CDeviceHandlerConnectionInfo::eWaitingForStart);
}

TEST_F(QYJHandlerTest, AFailedCommandTurnsTheRadioOffAndFailsTheStart) {
  // An empty script leaves the instrument silent on this one command, while it goes on answering
  // the others.
  radio.Script("PV,8=2", {});
  Configure();
  start = Request(QYJRequest::kStart);
  Run(15000);
  EXPECT_TRUE(trace.Contains("Restarting due to failed command PV,8=2"));
  EXPECT_EQ(CountSent("PV,8=2"), 2u) << "sent until its retries are used up";
  EXPECT_EQ(AnswersTo(start), std::vector<LONG>{eResponseFailed});
  // The failed command makes CompleteStartRequest end the start, and outside the auto search it
  // asks for this state.
  EXPECT_EQ(handler->GetQYJState(), eQYJ155StateNoQYJRadio) << StateLog();
  EXPECT_TRUE(handler->GetCommands().IsEmpty());
}

TEST_F(QYJHandlerTest, StartUpRetriesEndAfterTheThird) {
  struct Case {
    // The first case leaves the hang-up without an answer. The second gives the local
    // acknowledgement but not the one from the remote radio, so the start gets one step further
    // before it waits in vain.
    std::vector<std::vector<uint8_t>> hangupAnswers;
    int exhausted;
  } cases[] = {
      {{}, eQYJ155StateNoMachineRadio},                              // no local answer: state 5
      {{{0xE1, 0x77, 2, 0x48, 0xA2}}, eQYJ155StateReadyToStartQYJ},  // no remote answer: 6, then 44
  };
  for (const Case& c : cases) {
    handler.reset();
    radioEntry.reset();
    radio.SetRadioAnswers(0x48, c.hangupAnswers);
    Configure();
    // The set-up lines are removed, so that the retries counted below belong to this start.
    trace.Clear();
    start = Request(QYJRequest::kStart);
    Run(25000);
    EXPECT_EQ(trace.Count("Retry startup"), 3u);
    // The requested state is looked for in the trace and not in the handler, because the radio-off
    // state of the second case is soon left again for the ready state.
    EXPECT_TRUE(trace.Contains(std::string("Requested=") + H::GetStateName(c.exhausted == eQYJ155StateNoMachineRadio
                                                                               ? eQYJ155StateNoMachineRadio
                                                                               : eQYJ155StateSetRadioOff)))
        << c.exhausted;
  }
}

TEST_F(QYJHandlerTest, ANegativeAnswerToTheSyncPollOnlyEndsThatPoll) {
  // A refusal, A1, in place of the acknowledgement A2. For most commands that ends the set-up, but
  // here the handler must keep on polling.
  radio.SetRadioAnswers(0x51, {{0xE1, 0x77, 3, 0x51, 0xA1, 1}});
  Configure();
  start = Request(QYJRequest::kStart);
  Run(3500);
  EXPECT_EQ(handler->GetQYJState(), eQYJ155StateWaitingForRadioSync);
  EXPECT_EQ(Count(0x51), 4u) << "a poll on entry, then every 1000 ms and a little";
}

TEST_F(QYJHandlerTest, ASendTheStackRefusesGoesToNoMachineRadio) {
  Make();  // no radio has claimed: nothing can be sent to it
  // The state is one that sends a command to the radio, which shows the refused send within a few
  // milliseconds.
  handler->ChangeState(Now(), eQYJ155StateGetNetworkNumber, 1);
  Run(20);
  EXPECT_EQ(handler->GetQYJState(), eQYJ155StateNoMachineRadio);
  EXPECT_EQ(handler->GetConnectionInfo().m_strStatusText, "Check Radio");
}

TEST_F(QYJHandlerTest, RequestsOfTheOperator) {
  Configure();
  auto battery = Request(QYJRequest::kBatteryLevel);
  EXPECT_EQ(AnswersTo(battery), std::vector<LONG>{eResponseFailed}) << "below state 53 it fails at once";
  Run(10);
  start = Request(QYJRequest::kStart);
  Run(6000);
  ASSERT_EQ(handler->GetQYJState(), eQYJ155StateTrackingOK);

  radio.m_vecInstrumentCommands.clear();
  auto search = Request(QYJRequest::kQuickSearch);
  // A quick search gives the search state 1, where a full search gives 2.
  EXPECT_EQ(handler->GetInfo().m_nSearchState, 1) << "a target 25 m away centres a modified window";
  Run(3000);
  EXPECT_EQ(AnswersTo(search), std::vector<LONG>{eResponseDone});
  ASSERT_GE(radio.m_vecInstrumentCommands.size(), 5u);
  EXPECT_EQ(radio.m_vecInstrumentCommands[0], "PV,0");
  // Only the beginning is compared, since the rest of the command depends on the search window.
  EXPECT_EQ(radio.m_vecInstrumentCommands[1].rfind("PV,15=L", 0), 0u);
  EXPECT_EQ(radio.m_vecInstrumentCommands[2], "RG,13");
  EXPECT_EQ(radio.m_vecInstrumentCommands[3], "PV,13=#1");
  EXPECT_EQ(handler->GetInfo().m_station.m_bBatteryLevel, 7);

  radio.m_vecInstrumentCommands.clear();
  auto aim = Request(QYJRequest::kLastTrackingPosition);
  Run(2000);
  EXPECT_EQ(AnswersTo(aim), std::vector<LONG>{eResponseDone});
  EXPECT_EQ(handler->GetQYJState(), eQYJ155StateTargetNotFound);
  ASSERT_EQ(radio.m_vecInstrumentCommands.size(), 2u);
  // The angles go out in gon: 45 degrees are 50 gon and the horizontal sight at 90 degrees is 100
  // gon. The command sent before this one is the stop.
  EXPECT_EQ(radio.m_vecInstrumentCommands[1], "PV,7=50.00#100.00");

  auto stop = Request(QYJRequest::kStop);
  Run(2000);
  EXPECT_EQ(AnswersTo(stop), std::vector<LONG>{eResponseDone});
  EXPECT_EQ(radio.m_vecInstrumentCommands.back(), "PV,21=1");
  // The stop ends with the radio off, from where the handler is ready for another start without a
  // new set-up.
  EXPECT_EQ(handler->GetQYJState(), eQYJ155StateReadyToStartQYJ);
}

TEST_F(QYJHandlerTest, TheIvraModuleIsQueriedAndSelected) {
  radio.m_bIvra = true;
  radio.m_bModule = 0;
  // With this value module 2 is available and module 0 is not, as the two requests below show.
  radio.m_bAvailableModules = 0x06;
  Configure();
  EXPECT_TRUE(radioEntry->IsIvraModulePresent());
  auto get = Request(QYJRequest::kGetIvraModule);
  Run(100);
  EXPECT_EQ(AnswersTo(get), std::vector<LONG>{eResponseDone});
  EXPECT_EQ(handler->GetQYJState(), eQYJ155StateReadyToStartQYJ) << "back to the state it was in";

  auto refused = Request(QYJRequest::kSetIvraModule, 0);
  EXPECT_TRUE(trace.Contains("Requested module (0) doesn't match Available module"));
  auto set = Request(QYJRequest::kSetIvraModule, 2);
  Run(100);
  EXPECT_EQ(AnswersTo(set), std::vector<LONG>{eResponseDone});
  // After the module is set the radio is reset, so 0x55 need not be the last command; having been
  // sent exactly once is enough.
  EXPECT_EQ(radio.m_vecRadioCommands.back() == 0x55 || Count(0x55) == 1u, true);
  (void)refused;
}

// Sends single lines as the instrument or the radio would, and checks the state that each leads to
// from tracking. The auto search setting decides between a new search and giving the target up.
TEST_F(QYJHandlerTest, InstrumentAndRadioStatusLinesWhileTracking) {
  struct Case {
    const char* text;
    bool autoSearch;
    int expected;  // the state the line leads to (-1: none)
  } cases[] = {
      {"158\r\n", true, eQYJ155StateAutoSearch},       // target not found, auto search on
      {"158\r\n", false, eQYJ155StateTargetNotFound},  // and off
      {"161\r\n", true, eQYJ155StateAutoSearch},       // target lost
      {"161\r\n", false, eQYJ155StateTargetNotFound},
      {"8\r\n", true, eQYJ155StateQYJBatteryLow},
      {"21=0.5\r\nV,10=1\r\n", true, eQYJ155StateQYJBatteryLow},  // read as the battery-low code
      {"3.6\r\n", true, eQYJ155StateSetRadioOff},                 // radio: no carrier
      {"233\r\n", true, eQYJ155StateSetRadioOff},                 // compensator: shut down
      {"3\r\n", true, -1},                                        // instrument code 3: only logged
  };
  for (const Case& c : cases) {
    handler.reset();
    radioEntry.reset();
    // The emulated radio is shared by all passes, so the tracking left on by the one before is
    // ended before a new handler is made.
    radio.m_bTracking = false;
    Track();
    // The value of the message, 1 or 0, switches the auto search on or off; the assertion below
    // confirms that it was taken.
    handler->ProcessMessage(std::make_shared<const H::CConfigurationChangeMessage>(
        H::CConfigurationChangeMessage{static_cast<EDeviceConfigurationChangeEvent>(0), c.autoSearch ? 1u : 0u}));
    ASSERT_EQ(handler->IsAutoSearchDisabled(), !c.autoSearch);
    // No tracking packets arrive from here on, so none can lead the handler back to tracking
    // before the state is checked.
    radio.m_bTracking = false;
    trace.Clear();
    radio.SendText(c.text);
    Run(30);
    if (c.expected < 0) {
      EXPECT_EQ(handler->GetQYJState(), eQYJ155StateTrackingOK) << c.text;
      EXPECT_TRUE(trace.Contains("VQZ status: 3")) << c.text;
    } else {
      // The requested change is looked for in the trace, because a state such as radio off may
      // already have led to the next one after 30 ms.
      EXPECT_TRUE(trace.Contains("Current=eQYJ155StateTrackingOK(56) Requested=" + H::GetStateName(c.expected)))
          << c.text << StateLog();
    }
  }
  EXPECT_EQ(handler->GetInfo().m_station.m_nLevelStatus, 2);
}

TEST_F(QYJHandlerTest, TheSyncCommandRepeatsOnlyWithAnInterval) {
  // An interval of 2000 ms gives two commands in 4500 ms, and 0 turns the repetition off. The
  // battery interval is 0 in both passes, so no level is ever read.
  for (DWORD interval : {2000u, 0u}) {
    handler.reset();
    radioEntry.reset();
    settings.m_registry.GetGPSRegKey()->SetULong(regid::GPS::SyncTimeInterval, interval, eLogNever);
    settings.m_registry.GetGPSRegKey()->SetULong(regid::GPS::BatteryLevelTimeInterval, 0, eLogNever);
    radio.m_bTracking = false;
    Track();
    // The command may already have been sent during the start, so only the increase is compared.
    const size_t before = CountSent("PV,30=6#CD");
    Run(4500);
    EXPECT_EQ(CountSent("PV,30=6#CD") - before, interval == 0 ? 0u : 2u) << interval;
    EXPECT_EQ(handler->GetInfo().m_station.m_bBatteryLevel, 255) << "no battery level stays valid";
  }
}

TEST_F(QYJHandlerTest, AnInstrumentVersionBelowTheRequiredOneIsRefused) {
  // Made before Configure, which would otherwise build a handler that requires no version.
  Make(44, {CSoftwareVersion(1, 9, 0), CSoftwareVersion::UnknownThreePart()});
  Configure();
  start = Request(QYJRequest::kStart);
  Run(3000);
  EXPECT_EQ(handler->GetQYJState(), eQYJ155StateInvalidQYJFirmwareVersion) << StateLog();
  EXPECT_EQ(handler->GetConnectionInfo().m_nConnectionState, CDeviceHandlerConnectionInfo::eVersionNotAcceptable);
  // The start waits in CompleteStartRequest until this state is reached, and is then answered as
  // failed without waiting for a time-out.
  EXPECT_EQ(AnswersTo(start), std::vector<LONG>{eResponseFailed});
}

TEST_F(QYJHandlerTest, ANewStationIsStoredInTheSettingsAndClearsTheBench) {
  // The two keys have to be registered before they can be set. The wide limits keep the values
  // from being restricted, and the default of 0 is what a new station must bring back.
  for (const char* name :
       {"Operation.VGSettings.General.BenchHeight", "Operation.VGSettings.General.BenchHeightAdjustment"})
    store::CKeyID<double>().Initialise(store::GetAppSettings(), name,
                                       store::MakeKeyAttributes(0, -1e308, 1e308, -1e308, 1e308));
  settings.SetDouble("Operation.VGSettings.General.BenchHeight", 0.75);
  settings.SetDouble("Operation.VGSettings.General.BenchHeightAdjustment", 0.02);
  Track();
  EXPECT_EQ(settings.GetDouble("Operation.VGSettings.General.BenchHeight"), 0.0) << "back to its default";
  EXPECT_EQ(settings.GetDouble("Operation.VGSettings.General.BenchHeightAdjustment"), 0.0);
  CKelvorRegKey* gps = settings.m_registry.GetGPSRegKey();
  // The values are those the emulated instrument reports for its station, kept so that the last
  // station is known from the settings.
  EXPECT_NEAR(gps->GetDouble(regid::GPS::LastQYJStationInstHeight), 1.5, 1e-9);
  EXPECT_NEAR(gps->GetCoord(regid::GPS::LastQYJStationCoord).x, 1000.0, 1e-9);
  EXPECT_NEAR(gps->GetCoord(regid::GPS::LastQYJStationCoord).y, 2000.0, 1e-9);
}

TEST_F(QYJHandlerTest, PositionAveragingGivesAnAveragedRecordWithoutTheBenchHeight) {
  Track();
  handler->ProcessMessage(std::make_shared<const H::CBenchHeightMessage>(H::CBenchHeightMessage{0.5, 0}));
  // Two seconds of averaging, so the 2100 ms below pass the end but not the command time-out of
  // three seconds.
  auto average = Request(QYJRequest::kPositionAveraging, 2);
  Run(2100);
  ASSERT_EQ(records.back().GetStatus(), H::kAveraged);
  // An averaged record carries its position in the averager and leaves the usual target field
  // empty.
  EXPECT_EQ(records.back().m_target.x, H::kNoValue);
  EXPECT_GE(records.back().m_averager.GetCount(), 10u);
  // The height is 100 plus 1.5. Had the bench height of 0.5 been added, the mean would be 102.0.
  EXPECT_NEAR(records.back().m_averager.GetMean().z, 101.5, 0.01) << "the bench height is left out";
  EXPECT_EQ(records.back().m_averager.GetName(), "QYJ ave");
  EXPECT_TRUE(AnswersTo(average).empty()) << "the averaged record is the answer";
}

TEST_F(QYJHandlerTest, CancelledRequestsEndWithTwo) {
  Track();
  auto search = Request(QYJRequest::kSearch);
  EXPECT_EQ(handler->GetInfo().m_nSearchState, 2);
  // Update kind 0 cancels. No time runs between the request and the update, so the commands queued
  // by the cancel can be looked at before they are sent.
  handler->ProcessMessage(std::make_shared<const CRequestUpdate>(0, search));
  EXPECT_EQ(AnswersTo(search), std::vector<LONG>{2});
  EXPECT_EQ(handler->GetQYJState(), eQYJ155StateTargetNotTracking);
  EXPECT_TRUE(handler->IsAutoSearchDisabled());
  EXPECT_EQ(handler->GetCommands().Front().GetText(), "PV,0");

  auto stop = Request(QYJRequest::kStop);
  handler->ProcessMessage(std::make_shared<const CRequestUpdate>(0, stop));
  EXPECT_EQ(AnswersTo(stop), std::vector<LONG>{2});
  // Cancelling a stop does not bring the tracking back; the radio is switched off all the same.
  EXPECT_EQ(handler->GetQYJState(), eQYJ155StateSetRadioOff);
}

TEST_F(QYJHandlerTest, ARadioFirmwareUpgradeNeedsTheIvraModule) {
  Configure();
  // The target is the radio's device number, which the handler accepts as its own through its
  // radio entry. The request is refused afterwards because no Ivra module is present.
  auto upgrade = std::make_shared<const CFirmwareUpgradeRequest>("radio.s19", radioEntry->GetConnectionInfo(), false);
  handler->ProcessMessage(upgrade);
  EXPECT_TRUE(trace.Contains("Failed to upgrade Radio Firmware, Radio is not Ivra"));
  EXPECT_EQ(handler->GetCurrentRequest(), nullptr);
}

TEST_F(QYJHandlerTest, StoppingTheHandlerSwitchesA2400MHzRadioOff) {
  Configure();
  radio.m_vecRadioCommands.clear();
  handler->Stop();
  Run(20);
  // The list is emptied after the set-up, so this is the only command that stopping sends.
  EXPECT_EQ(radio.m_vecRadioCommands, std::vector<uint8_t>{0x24});
}

TEST_F(QYJHandlerTest, AfterAFailedCommandTheRadioIsAskedForItsAddressAndIsNotLost) {
  Track();
  // The instrument is silent but the radio still answers, which lets the handler tell a failed
  // instrument from a lost radio.
  radio.m_bInstrumentSilent = true;
  auto battery = Request(QYJRequest::kBatteryLevel);
  Run(40000);
  // The stop queued ahead of the battery reading is the first command to go unanswered, so it is
  // the one named here.
  EXPECT_TRUE(trace.Contains("Restarting due to failed command PV,0"));
  EXPECT_EQ(AnswersTo(battery), std::vector<LONG>{eResponseFailed});
  EXPECT_EQ(handler->GetQYJState(), eQYJ155StateReadyToStartQYJ) << StateLog();
  EXPECT_EQ(handler->GetConnectionInfo().m_nConnectionState, CDeviceHandlerConnectionInfo::eWaitingForStart);
}

TEST_F(QYJHandlerTest, TheSensorStatusCodeFollowsTheState) {
  radio.m_bSilent = true;  // no radio on the bus: the states stay where they are put
  Make();
  const struct {
    int state;
    int code;
  } cases[] = {
      // (The instrument states time out at once without a radio, so the table stops short of them.)
      {eQYJ155StateUnknown, 1},
      {eQYJ155StateNoQYJRadio, 2},
      {eQYJ155StateReadyToStartQYJ, 6},
      {eQYJ155StateInvalidQYJFirmwareVersion, 0},
  };
  for (const auto& c : cases) {
    handler->ChangeState(Now(), c.state, 1);
    // No packets arrive, so the record checked below comes from the handler's own timing and
    // carries the status code of the state just set.
    Run(260);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().m_nStatusCode, c.code) << c.state;
    EXPECT_EQ(records.back().GetStatus(), H::kLive) << "a no-data record outside tracking";
    EXPECT_EQ(records.back().m_target.x, H::kNoValue);
  }
}

TEST_F(QYJHandlerTest, AnEarlyModelRadioIsAnnounced) {
  Make(40);
  radio.Claim();
  Run(500);
  EXPECT_TRUE(
      trace.Contains("WARNING: An early model radio (Machine Radio (40)) has been detected on crelvane harness."));
  EXPECT_EQ(handler->GetRadioInfo().m_nBand, CRadioInfo::e900MHz);
  // The preferred address is taken from the ECU number of the radio that was found, not from the
  // connection info the entry was made with.
  EXPECT_EQ(radioEntry->GetConnectionInfo().m_bPreferredAddress, 40);
}

TEST_F(QYJHandlerTest, ATrackingPacketWhileTheInstrumentStartsUpdatesThePositionOnly) {
  Configure();
  // The state is set by hand to the wait for the instrument, where a packet may already arrive
  // although the start is not finished.
  handler->ChangeState(Now(), eQYJ155StateWaitingForQYJ, 1);
  records.clear();
  const std::vector<uint8_t> packet = qyj_testing::TrackingPacket(69, 785398, 1570796, 25000);
  EXPECT_TRUE(handler->ProcessTrackingPacket(packet.data(), static_cast<int>(packet.size()), Now()));
  EXPECT_EQ(handler->GetQYJState(), eQYJ155StateWaitingForQYJ);
  // 25000 mm are stored as 25 m. The prism constant is not part of this value; it comes in when
  // the position is worked out.
  EXPECT_NEAR(handler->GetInfo().m_dDistance, 25.0, 1e-9);
  EXPECT_TRUE(records.empty()) << "no record before the instrument has started";
}

TEST_F(QYJHandlerTest, ChangedRadioSettingsAreWrittenAndTheRadioReset) {
  Configure();
  // The new number is written before the request, because the set-up it begins must find it there.
  settings.m_registry.GetRadioRegKey()->SetByte(regid::Radio::X2400MHzQYJNetworkNumber, 7, eLogNever);
  radio.m_vecRadioCommands.clear();
  auto changed = Request(QYJRequest::kRadioSettingsChanged);
  Run(3000);
  EXPECT_EQ(AnswersTo(changed), std::vector<LONG>{eResponseDone});
  EXPECT_EQ(radio.m_bNetworkNumber, 7);
  ASSERT_GE(radio.m_vecRadioCommands.size(), 3u);
  // A 2400 MHz radio begins at the network number (0x34), goes on to the station id (0x49) and is
  // then reset (0x09) so that the new values take effect.
  EXPECT_EQ((std::vector<uint8_t>(radio.m_vecRadioCommands.begin(), radio.m_vecRadioCommands.begin() + 3)),
            (std::vector<uint8_t>{0x34, 0x49, 0x09}));
  EXPECT_EQ(handler->GetQYJState(), eQYJ155StateReadyToStartQYJ) << "identified anew after the reset";
}

TEST_F(QYJHandlerTest, SilenceWhileTrackingForARequestIsALostTarget) {
  Track();
  // The averaging lasts far longer than the silence below, so the request is still current when
  // the data stops.
  auto average = Request(QYJRequest::kPositionAveraging, 60);
  radio.m_bInstrumentSilent = true;
  Run(1600);  // the tracking time-out is the no-data time-out
  EXPECT_TRUE(trace.Contains("No data timeout"));
  EXPECT_TRUE(trace.Contains("QYJ lost tracking"));
  EXPECT_EQ(handler->GetQYJState(), eQYJ155StateTargetNotTracking);
}

TEST_F(QYJHandlerTest, ACancelledStartTurnsTheRadioOff) {
  Configure();
  // Without an answer to the sync poll the start stays in its waiting state, which gives the test
  // time to cancel it.
  radio.SetRadioAnswers(0x51, {});  // the radio never comes into sync
  start = Request(QYJRequest::kStart);
  Run(500);
  ASSERT_EQ(handler->GetQYJState(), eQYJ155StateWaitingForRadioSync);
  handler->ProcessMessage(std::make_shared<const CRequestUpdate>(0, start));
  EXPECT_EQ(AnswersTo(start), std::vector<LONG>{2});
  EXPECT_TRUE(trace.Contains("Cancelling Start request"));
  Run(100);
  // The cancel asks for the radio to be switched off, and its acknowledgement brings the handler
  // back to the ready state within the 100 ms.
  EXPECT_EQ(handler->GetQYJState(), eQYJ155StateReadyToStartQYJ);
}

}  // namespace
