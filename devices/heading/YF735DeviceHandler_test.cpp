#include "devices/heading/YF735DeviceHandler.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/ResponseLog.h"
#include "devices/testing/ScriptedJ1939Peer.h"

namespace {

using Info = CDeviceHandlerConnectionInfo;
using testing_can::CJ1939DeviceHandlerTestBench;
using testing_can::CScriptedJ1939Peer;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kSensorAddress = 0x3A;
constexpr int kKind = 33;
constexpr double kRadian = std::numbers::pi / 180.0;

J1939_NAME SensorName() {
  J1939::NameFields fields;
  fields.identityNumber = 99;
  fields.manufacturerCode = 300;
  fields.industryGroup = 2;
  fields.function = 0x86;
  fields.arbitraryAddressCapable = true;
  return J1939::MakeName(fields);
}

TEST(YF735Offsets, AreTruncatedHundredthsOfADegreeAbout32000AndRefusedWhenTheWordCannotHoldThem) {
  EXPECT_EQ(yf735::OffsetWord(1.2345 * kRadian), std::optional<uint16_t>(32123));
  EXPECT_EQ(yf735::OffsetWord(-0.5 * kRadian), std::optional<uint16_t>(31950));
  EXPECT_EQ(yf735::OffsetWord(-0.009 * kRadian), std::optional<uint16_t>(32000));  // towards zero
  EXPECT_EQ(yf735::OffsetWord(1e308), std::nullopt);
  EXPECT_EQ(yf735::OffsetWord(400.0 * kRadian), std::nullopt);
  EXPECT_EQ(yf735::OffsetWord(-321.0 * kRadian), std::nullopt);
}

class YF735Test : public ::testing::Test {
 protected:
  ~YF735Test() override {
    keys.m_filterCutoff.SetToDefault(nullptr);
    keys.m_filterPoles.SetToDefault(nullptr);
  }

  std::vector<Bytes> Sent() {
    std::vector<Bytes> sent;
    for (const CJ1939Message& m : sensor.TakeMessages()) {
      if (m.GetPGN() == 0xEF00) sent.push_back(Bytes(m.GetData(), m.GetData() + m.GetLength()));
    }
    return sent;
  }
  void Status(uint8_t state) { sensor.Send(0xEF00, {0xDF, 0x5F, 128, state, 0, 0, 0, 0}); }
  // Claims and answers the version poll: the start-up's status request is taken.
  void Find() {
    sensor.Claim();
    sensor.Send(0xFFCA, {0x21, 0x01, 0x02, 0x1E, 0x01, 0x00, 0xFF, 0xFF});
    ASSERT_EQ(handler->GetCurrentStateName(), "CYF735StartupState");
    ASSERT_EQ(Sent(), (std::vector<Bytes>{{0xDF, 0x5F, 3}}));
  }
  // Answers the reporting rate and confirms each write; the writes seen.
  std::vector<Bytes> ConfirmWrites() {
    std::vector<Bytes> writes;
    sensor.Send(0xEF00, {0xDD, 1, 0});  // any message moves on from the reporting rate
    for (int i = 0; i < 8; ++i) {
      const std::vector<Bytes> sent = Sent();
      if (sent.size() != 1) return writes;
      const Bytes& w = sent[0];
      writes.push_back(w);
      Bytes answer{0xD2, w[1], w[2], 0x00};
      answer.insert(answer.end(), w.begin() + 3, w.end());
      sensor.Send(0xEF00, answer);
    }
    return writes;
  }
  void Connect() {
    Find();
    Status(0);
    Sent();
    ASSERT_EQ(ConfirmWrites().size(), 8u);
    ASSERT_EQ(handler->GetCurrentStateName(), "CYF735ConnectedState");
  }
  size_t NoData() const {
    size_t n = 0;
    for (const CTypicalSensorData& h : headings) n += h.GetStatus() == eSensorDataNoData;
    return n;
  }

  CTraceCapture trace{ETraceCaptureDebug::DebugLinesOn};
  CJ1939DeviceHandlerTestBench bench;
  CScriptedJ1939Peer sensor{bench, kSensorAddress, SensorName()};
  CGrunoSettingsKeys keys = [] {
    CGrunoSettingsKeys k;
    k.Initialise("Test.YF735.", CYF735DeviceHandler::kDefaultReportingRateMs);
    return k;
  }();
  std::vector<CTypicalSensorData> headings;
  std::vector<CGrunoGyroData> rates;
  std::vector<CGrunoDualChannelData> slopes;
  std::unique_ptr<CYF735DeviceHandler> handler = std::make_unique<CYF735DeviceHandler>(
      Info(kKind, CSoftwareVersionPair::UnknownTwoPart(), kSensorAddress, "YF735", 2, false, 0), bench.m_controlBox,
      SensorName(), 1, keys,
      [this](const CSensorData& r) { headings.push_back(static_cast<const CTypicalSensorData&>(r)); },
      [this](const CGrunoGyroData& r) { rates.push_back(r); },
      [this](const CGrunoDualChannelData& r) { slopes.push_back(r); });
};

TEST_F(YF735Test, StartupReadsTheCalibrationStateSendsTheRateAndWritesEightParameters) {
  Find();
  EXPECT_DOUBLE_EQ(keys.m_filterCutoff.GetValue(), 1.5);
  EXPECT_EQ(keys.m_filterPoles.Get(), 2);
  Status(0);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xDD, 1, 100, 0}}));
  EXPECT_EQ(ConfirmWrites(), (std::vector<Bytes>{{0xD2, 0x40, 0x08, 0x90, 0x01},
                                                 {0xD2, 0x42, 0x08, 2},
                                                 {0xD2, 0x44, 0x08, 0x90, 0x01},
                                                 {0xD2, 0x46, 0x08, 2},
                                                 {0xD2, 0x48, 0x08, 0x26, 0x02},
                                                 {0xD2, 0x4A, 0x08, 3},
                                                 {0xD2, 0x4C, 0x08, 0x8A, 0x02},
                                                 {0xD2, 0x4E, 0x08, 4}}));
  EXPECT_EQ(handler->GetCurrentStateName(), "CYF735ConnectedState");
  EXPECT_EQ(handler->GetConnectionInfo().m_nConnectionState, Info::eConnected);
  EXPECT_TRUE(trace.Contains("YF735 - Configuration succeeded"));
  EXPECT_TRUE(trace.Contains("CYF735StartupState: YF735 calibration state - 0"));
}

TEST_F(YF735Test, ARunningCalibrationIsAbortedButState1CountsAsIdle) {
  Find();
  Status(4);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xDF, 0x5F, 2}, {0xDF, 0x5F, 3}}));
  Status(1);  // idle, as the calibration requests take it
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xDD, 1, 100, 0}}));
}

TEST_F(YF735Test, AStalledStartupFailsAfter4000ms) {
  Find();
  sensor.Run(3900);
  EXPECT_EQ(handler->GetCurrentStateName(), "CYF735StartupState");
  sensor.Run(200);
  EXPECT_EQ(handler->GetCurrentStateName(), "CConfigFailedState");
  EXPECT_TRUE(trace.Contains("YF735 - Configuration timed-out"));
}

TEST_F(YF735Test, ConnectedItRepeatsNoDataEvery250msWhileSilentUnlessCalibrating) {
  Connect();
  sensor.Send(0x1F112, {0xFF, 0x10, 0x27, 0, 0, 0, 0xFF, 0xFC});  // heading 1.0000 rad
  ASSERT_EQ(headings.size(), 1u);
  EXPECT_DOUBLE_EQ(headings[0].m_dValue, 1.0);
  sensor.Run(1100);
  EXPECT_EQ(NoData(), 4u);
  EXPECT_EQ(rates.size(), 4u);
  EXPECT_EQ(handler->GetCurrentStateName(), "CYF735ConnectedState");
  sensor.Run(15000);  // no data time-out
  EXPECT_EQ(handler->GetCurrentStateName(), "CYF735ConnectedState");

  handler->SetCalibrationRunning(true);
  const size_t before = NoData();
  sensor.Run(1000);
  EXPECT_EQ(NoData(), before);
}

TEST_F(YF735Test, FaultFlagsReportTheLowestSetBitAndZeroClears) {
  CPublishedMessages<CDeviceError> errors;
  Connect();
  sensor.Send(0xFFE3, {3, 0, 0, 0x06});
  sensor.Send(0xFFE3, {3, 0, 0, 0x80});
  sensor.Send(0xFFE3, {3, 0, 0, 0x00});
  sensor.Send(0xFFE3, {2, 0, 0, 0x01});  // not a fault message
  const std::vector<CDeviceError> published = errors.Messages();
  ASSERT_EQ(published.size(), 3u);
  EXPECT_EQ(published[0].m_bFaultCode, 2);
  EXPECT_EQ(published[0].m_strText, "YF735 - Machine compass calibration table is invalid");
  EXPECT_EQ(published[0].m_lLevel, eTraceError);
  EXPECT_EQ(published[1].m_bFaultCode, 255);
  EXPECT_EQ(published[1].m_strText, "YF735 - Unknown sensor status");
  EXPECT_EQ(published[2].m_bFaultCode, 0);
  EXPECT_EQ(published[2].m_lLevel, eTraceInfo);
  EXPECT_EQ(published[2].m_strText, "");
}

TEST_F(YF735Test, OffsetsAreSentAsWordsAndAbsentOnesAreRefused) {
  Connect();
  EXPECT_TRUE(handler->SendOffsets(1.2345 * kRadian, -0.5 * kRadian));
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xDF, 0x5F, 4, 0x7B, 0x7D, 0xCE, 0x7C}}));
  EXPECT_FALSE(handler->SendOffsets(1e308, 0.0));
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(trace.Contains("pitch/roll calibration offsets not sent"));
}

}  // namespace

namespace {

class YF735RequestTest : public YF735Test {
 protected:
  std::shared_ptr<const CRequest> Ask(LONG kind, LONG argument = 0) {
    auto request = std::make_shared<const CRequest>(kind, argument, 60000);
    PublishSharedRequest(request);
    CDeviceHandlerTestBench::Serve(*handler);
    return request;
  }
  void Update(LONG action, const std::shared_ptr<const CRequest>& request) {
    PublishRequestUpdate(action, request);
    CDeviceHandlerTestBench::Serve(*handler);
  }
  void WriteOffsets(const std::shared_ptr<const CRequest>& request, double pitch, double roll) {
    PublishRequestUpdate(yf735::kWriteOffsetsUpdate, request, pitch, roll);
    CDeviceHandlerTestBench::Serve(*handler);
  }
  void Flash(uint8_t type, uint8_t byte3 = 0) { sensor.Send(0xEF00, {0xDF, 0x5F, type, byte3, 1, 2, 3, 4}); }
  CResponseLog::Entry Last() const { return bench.m_handlers.m_responses.Get().back(); }
};

// A complete or an aborted dump leaves a copy of its records for the dump file; a dump with
// another end leaves the copy before it.
TEST_F(YF735RequestTest, AFinishedFlashDownloadKeepsItsRecordsForTheDump) {
  Connect();
  for (const auto& [records, end, kept] : {std::tuple{3, 1, 3u}, std::tuple{2, 5, 3u}, std::tuple{1, 2, 1u}}) {
    Ask(yf735::kFlashDownloadRequest);
    for (int i = 0; i < records; ++i) Flash(129);
    Flash(132, static_cast<uint8_t>(end));
    EXPECT_EQ(GetLastYF735FlashData().size(), kept) << end;
  }
}

TEST_F(YF735RequestTest, FlashDownloadCollectsRecordsUntilItsEndCode) {
  struct Row {
    uint8_t end;
    LONG code;
  };
  Connect();
  for (const Row& row : {Row{1, 0}, Row{2, 2}, Row{5, 1}}) {
    auto request = Ask(yf735::kFlashDownloadRequest);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xDF, 0x5F, 6, 1}}));
    Flash(129);
    Flash(130);
    Flash(131);
    EXPECT_EQ(handler->GetFlashBuffer()->size(), 3u);
    Flash(132, row.end);
    EXPECT_EQ(Last(), (CResponseLog::Entry{request->GetId(), row.code})) << int(row.end);
    EXPECT_EQ(handler->GetCurrentRequest(), nullptr);
  }
  EXPECT_TRUE(trace.Contains("Unknown flash dump status: 5"));
}

TEST_F(YF735RequestTest, FlashDownloadStopsAtTheRecordCap) {
  Connect();
  auto request = Ask(yf735::kFlashDownloadRequest);
  Sent();
  for (size_t i = 0; i < CYF735DeviceHandler::kFlashRecordCap; ++i) Flash(129);
  EXPECT_EQ(handler->GetCurrentRequest(), request);
  Flash(130);
  EXPECT_EQ(handler->GetFlashBuffer()->size(), CYF735DeviceHandler::kFlashRecordCap);
  EXPECT_EQ(Last(), (CResponseLog::Entry{request->GetId(), eResponseFailed}));
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xDF, 0x5F, 6, 2}}));
  Flash(131);
  EXPECT_EQ(handler->GetFlashBuffer()->size(), CYF735DeviceHandler::kFlashRecordCap);
}

TEST_F(YF735RequestTest, FlashDownloadIsRefusedUnconfiguredAndCancelledByAnUpdate) {
  auto refused = Ask(yf735::kFlashDownloadRequest);
  EXPECT_EQ(Last(), (CResponseLog::Entry{refused->GetId(), eResponseFailed}));
  EXPECT_TRUE(trace.Contains("YF735 not configured, so publishing 'eFailed' response."));
  Connect();
  auto request = Ask(yf735::kFlashDownloadRequest);
  Sent();
  Update(1, request);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xDF, 0x5F, 6, 2}}));
  EXPECT_EQ(Last(), (CResponseLog::Entry{request->GetId(), yf735::kCancelled}));
}

TEST_F(YF735RequestTest, HeadingAveragingEndsAfterTheRequestedSecondsOrAtOnceUnconnected) {
  auto early = Ask(yf735::kAverageHeadingRequest, 1);
  EXPECT_EQ(Last(), (CResponseLog::Entry{early->GetId(), eResponseDone}));
  Connect();
  auto request = Ask(yf735::kAverageHeadingRequest, 1);
  for (int i = 0; i < 5; ++i) {
    sensor.Send(0x1F112, {0xFF, 0x10, 0x27, 0, 0, 0, 0xFF, 0xFC});
    sensor.Run(100);
  }
  EXPECT_EQ(handler->GetCurrentRequest(), request);
  sensor.Run(600);
  EXPECT_EQ(Last(), (CResponseLog::Entry{request->GetId(), eResponseDone}));
  ASSERT_FALSE(headings.empty());
  bool averaged = false;
  for (const CTypicalSensorData& h : headings) averaged |= h.GetStatus() == eSensorDataAveraged;
  EXPECT_TRUE(averaged);

  auto cancelled = Ask(yf735::kAverageHeadingRequest, 10);
  Update(0, cancelled);
  EXPECT_EQ(Last(), (CResponseLog::Entry{cancelled->GetId(), yf735::kCancelled}));
  EXPECT_EQ(handler->GetCurrentRequest(), nullptr);
}

}  // namespace

namespace {

TEST_F(YF735RequestTest, PitchRollAveragingPublishesTheAveragesAtTheRequestsTimeOut) {
  Connect();
  auto other = std::make_shared<const CRequest>(yf735::kAveragePitchRollRequest, kKind + 1, 1000);
  PublishSharedRequest(other);
  CDeviceHandlerTestBench::Serve(*handler);
  EXPECT_EQ(handler->GetCurrentRequest(), nullptr);  // another sensor's

  auto request = std::make_shared<const CRequest>(yf735::kAveragePitchRollRequest, kKind, 1000);
  PublishSharedRequest(request);
  CDeviceHandlerTestBench::Serve(*handler);
  for (int i = 0; i < 5; ++i) {
    sensor.Send(gruno::kSlopePgn, {0x00, 0x00, 0x7D, 0x00, 0x00, 0x7D});
    sensor.Run(100);
  }
  sensor.Run(600);
  EXPECT_EQ(Last(), (CResponseLog::Entry{request->GetId(), eResponseDone}));
  EXPECT_EQ(handler->GetCurrentRequest(), nullptr);
  EXPECT_EQ(slopes.back().GetStatus(), eSensorDataAveraged);
  EXPECT_EQ(slopes.back().m_averageA.m_dwCount, 5u);
  EXPECT_FALSE(handler->IsAveraging());
}

TEST_F(YF735RequestTest, PitchRollAveragingOnALostSensorFails) {
  Connect();
  auto request = std::make_shared<const CRequest>(yf735::kAverageThenOffsetsRequest, kKind, 5000);
  PublishSharedRequest(request);
  CDeviceHandlerTestBench::Serve(*handler);
  handler->OnDeviceEvent(eDeviceRestartEvent);  // not connected, the request still held
  sensor.Run(20);
  EXPECT_EQ(Last(), (CResponseLog::Entry{request->GetId(), eResponseFailed}));
  EXPECT_FALSE(handler->IsAveraging());
}

TEST_F(YF735RequestTest, OffsetsUpdateWritesTheOffsetsAndClosesAveragingThenOffsets) {
  const Bytes offsets{0xDF, 0x5F, 4, 0x7B, 0x7D, 0xCE, 0x7C};  // words 32123 and 31950
  Connect();
  auto request = std::make_shared<const CRequest>(yf735::kAverageThenOffsetsRequest, kKind, 500);
  PublishSharedRequest(request);
  CDeviceHandlerTestBench::Serve(*handler);
  sensor.Run(600);
  const size_t answers = bench.m_handlers.m_responses.Get().size();
  WriteOffsets(request, 1.2345 * kRadian, -0.5 * kRadian);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{offsets}));
  EXPECT_EQ(handler->GetCurrentRequest(), nullptr);
  EXPECT_EQ(bench.m_handlers.m_responses.Get().size(), answers);  // answered once, by the averages

  // Offsets sent while still averaging end the run; offsets the sensor cannot hold are answered 1.
  auto early = std::make_shared<const CRequest>(yf735::kAverageThenOffsetsRequest, kKind, 5000);
  PublishSharedRequest(early);
  CDeviceHandlerTestBench::Serve(*handler);
  WriteOffsets(early, 1e308, 0.0);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Last(), (CResponseLog::Entry{early->GetId(), eResponseFailed}));
  EXPECT_EQ(handler->GetCurrentRequest(), nullptr);
  EXPECT_FALSE(handler->IsAveraging());
}

TEST_F(YF735RequestTest, OffsetsUpdateOnACalibrationCheckLeavesItOpen) {
  Connect();
  auto check = Ask(yf735::kCanStartCalibrationRequest);
  Sent();
  WriteOffsets(check, 1.2345 * kRadian, -0.5 * kRadian);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xDF, 0x5F, 4, 0x7B, 0x7D, 0xCE, 0x7C}}));
  EXPECT_EQ(handler->GetCurrentRequest(), check);
  EXPECT_FALSE(trace.Contains("Unknown request update action: 7"));
  WriteOffsets(check, 0.0, 400.0 * kRadian);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Last(), (CResponseLog::Entry{check->GetId(), eResponseFailed}));
  EXPECT_EQ(handler->GetCurrentRequest(), check);
}

TEST_F(YF735RequestTest, AveragingThenOffsetsStaysOpenUntilCancelled) {
  Connect();
  auto request = std::make_shared<const CRequest>(yf735::kAverageThenOffsetsRequest, kKind, 500);
  PublishSharedRequest(request);
  CDeviceHandlerTestBench::Serve(*handler);
  sensor.Run(600);
  EXPECT_EQ(Last(), (CResponseLog::Entry{request->GetId(), eResponseDone}));
  EXPECT_EQ(handler->GetCurrentRequest(), request);
  Update(1, request);
  EXPECT_EQ(handler->GetCurrentRequest(), nullptr);
}

}  // namespace

namespace {

// Every calibration status response published while it exists.
class CStatusResponses : public CMessageTrigger {
 public:
  CStatusResponses() { SubscribeToMessage<CResponse>(this); }
  ~CStatusResponses() override { UnsubscribeFromMessage<CResponse>(this); }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override {
    if (auto status = std::dynamic_pointer_cast<const CYF735CalibrationStatusResponse>(response)) {
      m_codes.push_back(status->m_lStatus);
      m_last = status;
    }
  }
  // The codes published since the last call.
  std::vector<LONG> Take() { return std::exchange(m_codes, {}); }
  std::shared_ptr<const CYF735CalibrationStatusResponse> m_last;

 private:
  std::vector<LONG> m_codes;
};

class YF735CalibrationTest : public YF735RequestTest {
 protected:
  void Status(uint8_t state, uint8_t error = 0) { sensor.Send(0xEF00, {0xDF, 0x5F, 128, state, error, 7, 0x39, 0x30}); }
  // Connected, a status check answered idle, and calibration step 1 sent.
  std::shared_ptr<const CRequest> StartCalibration() {
    Connect();
    Ask(yf735::kCanStartCalibrationRequest);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xDF, 0x5F, 3}}));
    Status(0);
    EXPECT_EQ(responses.Take(), (std::vector<LONG>{eResponseDone}));
    EXPECT_EQ(handler->GetCurrentRequest(), nullptr);
    EXPECT_TRUE(trace.Contains("Published CResponse::eSuccess for eCanStartYF735Calibration"));
    auto request = Ask(yf735::kCalibrationRequest);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xDF, 0x5F, 1, 1}}));
    return request;
  }
  CStatusResponses responses;
};

TEST_F(YF735CalibrationTest, EachCalibrationStatePublishesItsCodeUntilState12EndsIt) {
  struct Row {
    uint8_t state;
    uint8_t error;
    std::vector<LONG> codes;
    bool running;
  };
  auto request = StartCalibration();
  const Row rows[] = {
      {2, 0, {59}, true},
      {4, 0, {59}, true},
      {5, 0, {59}, true},
      {6, 0, {48}, true},
      {6, 0, {59}, true},
      {7, 0, {55}, true},
      {7, 3, {49}, true},
      {9, 0, {55}, true},
      {3, 0, {59}, false},
      {10, 0, {55}, true},
      {11, 0, {59}, true},
      {13, 0, {}, true},
      {12, 0, {eResponseDone}, false},
  };
  for (const Row& row : rows) {
    Status(row.state, row.error);
    EXPECT_EQ(responses.Take(), row.codes) << int(row.state) << "/" << int(row.error);
    EXPECT_EQ(handler->IsCalibrationRunning(), row.running) << int(row.state);
  }
  EXPECT_TRUE(trace.Contains("Wrong calibration state: 13"));
  EXPECT_EQ(handler->GetCurrentRequest(), nullptr);
  EXPECT_EQ(handler->GetLastCalibrationState(), 12);
  ASSERT_NE(responses.m_last, nullptr);
  EXPECT_EQ(responses.m_last->m_dwRequestId, request->GetId());
  EXPECT_EQ(responses.m_last->m_dwCalibrationState, 12u);
  EXPECT_EQ(responses.m_last->m_bStatus, 7);
  EXPECT_DOUBLE_EQ(responses.m_last->m_dValue, 1.2345);
}

TEST_F(YF735CalibrationTest, CalibrationErrorsAreMappedAndKeepTheRequestOpen) {
  struct Row {
    uint8_t error;
    LONG code;
  };
  auto request = StartCalibration();
  for (const Row& row : {Row{6, 51}, Row{8, 53}, Row{10, 54}, Row{11, 57}, Row{12, 57}, Row{13, 50}, Row{14, 56},
                         Row{15, 58}, Row{2, 49}, Row{9, 49}, Row{20, 1}}) {
    Status(8, row.error);
    EXPECT_EQ(responses.Take(), (std::vector<LONG>{59, row.code})) << int(row.error);
    EXPECT_EQ(handler->GetCurrentRequest(), request);
  }
  EXPECT_TRUE(trace.Contains("YF735 Calibration Error code: 14, Response Status = 56"));
}

TEST_F(YF735CalibrationTest, ASensorNotReadyAnswers60AndStep1IsRefusedOutsideStates0And1) {
  Connect();
  auto check = Ask(yf735::kCanStartCalibrationRequest);
  Sent();
  Status(4);
  EXPECT_EQ(responses.Take(), (std::vector<LONG>{yf735::kNotReady}));
  EXPECT_EQ(handler->GetCurrentRequest(), check);
  Update(0, check);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xDF, 0x5F, 2}}));
  EXPECT_EQ(Last(), (CResponseLog::Entry{check->GetId(), yf735::kCancelled}));
  EXPECT_EQ(handler->GetLastCalibrationState(), yf735::kNoCalibrationState);

  auto request = Ask(yf735::kCalibrationRequest);
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(trace.Contains("Wrong state to issue start calibration message!\nCurrent State: 255"));
  EXPECT_EQ(handler->GetCurrentRequest(), request);
}

TEST_F(YF735CalibrationTest, UpdatesSendStepsAndUnknownActionsAreLogged) {
  auto request = StartCalibration();
  Update(yf735::kCalibrationStep2Update, request);
  Update(yf735::kCalibrationStep3Update, request);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xDF, 0x5F, 1, 2}, {0xDF, 0x5F, 1, 3}}));
  Update(1, request);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xDF, 0x5F, 2}}));

  auto check = Ask(yf735::kCanStartCalibrationRequest);
  Sent();
  Update(5, check);
  EXPECT_TRUE(trace.Contains("Unknown request update action: 5"));
  EXPECT_EQ(handler->GetCurrentRequest(), check);
}

TEST_F(YF735CalibrationTest, CalibrationRequestsFailWhileTheSensorIsNotConnected) {
  auto early = Ask(yf735::kCanStartCalibrationRequest);
  EXPECT_EQ(Last(), (CResponseLog::Entry{early->GetId(), eResponseFailed}));
  EXPECT_TRUE(trace.Contains("YF735 config status: "));
  EXPECT_TRUE(Sent().empty());
}

// Whichever way a calibration ends, the no-data records of a silent sensor resume.
TEST_F(YF735CalibrationTest, CalibrationRunningIsClearedWhenTheCalibrationIsCancelledOrTheSensorLost) {
  auto cancelled = StartCalibration();
  Status(2);
  ASSERT_TRUE(handler->IsCalibrationRunning());
  Status(4, 13);  // a fatal error: the dialog cancels
  Update(1, cancelled);
  EXPECT_EQ(Last(), (CResponseLog::Entry{cancelled->GetId(), yf735::kCancelled}));
  EXPECT_FALSE(handler->IsCalibrationRunning());
  const size_t before = NoData();
  sensor.Run(600);
  EXPECT_GT(NoData(), before);

  Ask(yf735::kCanStartCalibrationRequest);
  Status(0);
  auto lost = Ask(yf735::kCalibrationRequest);
  Status(2);
  ASSERT_TRUE(handler->IsCalibrationRunning());
  handler->OnDeviceEvent(eDeviceRestartEvent);
  sensor.Run(20);
  EXPECT_EQ(Last(), (CResponseLog::Entry{lost->GetId(), eResponseFailed}));
  EXPECT_FALSE(handler->IsCalibrationRunning());
  EXPECT_EQ(handler->GetCurrentRequest(), nullptr);
}

}  // namespace
