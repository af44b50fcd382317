#include "devices/handlers/QYJCANSensorHandler.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/handlers/QYJDummyRadioSensorHandler.h"
#include "devices/testing/EmulatedQYJRadio.h"
#include "devices/testing/LiftSensorTestBench.h"
#include "devices/testing/QYJInstrumentBytes.h"
#include "settings/schema/SensorSections.h"

namespace {

using H = CQYJCANSensorHandler;
using testing_can::CEmulatedQYJRadio;
using testing_can::CQYJRadioBench;

constexpr int kStationDevice = 38;
constexpr int kRadioDevice = 39;

CDeviceHandlerConnectionInfo StationInfo(const CSoftwareVersionPair& required) {
  return CDeviceHandlerConnectionInfo(kStationDevice, required, 0, "QYJ", 2, false, 0);
}

class QYJHandlerTest : public ::testing::Test {
 public:
  QYJHandlerTest() { settings.m_registry.ValidateEntries(false); }
  ~QYJHandlerTest() override {
    handler.reset();
    radioEntry.reset();
  }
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
    if (!handler) Make(ecu);
    radio.Claim();
    Run(3000);
    ASSERT_EQ(handler->GetQYJState(), eQYJ155StateReadyToStartQYJ) << StateLog();
  }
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
  CQYJRadioBench bench{radio};
  std::unique_ptr<CQYJDummyRadioSensorHandler> radioEntry;
  std::unique_ptr<H> handler;
  std::vector<CQYJSensorData> records;
  std::shared_ptr<const CRequest> start;
};

TEST_F(QYJHandlerTest, A2400MHzRadioIsConfiguredStartedAndTracksTheTarget) {
  Configure();
  EXPECT_EQ((std::vector<uint8_t>{0x54, 0x26, 0x35, 0x50, 0x24}), radio.m_vecRadioCommands);
  EXPECT_EQ(handler->GetConnectionInfo().m_nConnectionState, CDeviceHandlerConnectionInfo::eWaitingForStart);
  EXPECT_EQ(handler->GetRadioInfo().m_nBand, CRadioInfo::e2400MHz);
  radio.m_vecRadioCommands.clear();

  start = Request(QYJRequest::kStart);
  Run(6000);
  ASSERT_EQ(handler->GetQYJState(), eQYJ155StateTrackingOK) << StateLog();
  // Radio on, the sync poll, hang-up, break and connect.
  EXPECT_EQ((std::vector<uint8_t>{0x25, 0x51, 0x48, 0x46, 0x47}), radio.m_vecRadioCommands);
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

}  // namespace
