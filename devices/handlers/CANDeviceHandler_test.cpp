#include "devices/handlers/CANDeviceHandler.h"

#include <gtest/gtest.h>

#include <optional>

#include "SharedLib/bus/Message.h"
#include "devices/j1939/ControlBoxStack.h"
#include "devices/testing/DeviceHandlerTestBench.h"
#include "devices/testing/FirmwareUpgradeBench.h"
#include "devices/testing/SRecordFixture.h"
#include "devices/testing/TestFrames.h"

namespace {

using namespace testing_firmware;
using testing_can::MakeFrame;

constexpr uint8_t kDeviceAddress = 40;
constexpr uint32_t kDeviceDataId = 0x0CFF0028;  // what the scripted device sends while it works
constexpr J1939_NAME kDisplayName = 0xB00082001160007BULL;

// A raw-CAN handler whose device's own frames are kDeviceDataId; it takes request 6 and 7 as its
// own long requests, which complete only when the test says so.
class CScriptedHandler : public CCANDeviceHandler {
 public:
  using CCANDeviceHandler::CCANDeviceHandler;
  bool HandleFrame(DWORD, const CCANFrame& frame) override { return frame.id == kDeviceDataId; }
  int OnHandleRequest(const std::shared_ptr<const CRequest>& request) override {
    if (request->GetType() == 6 || request->GetType() == 7) return 1;
    return CCANDeviceHandler::OnHandleRequest(request);
  }
  bool IsRequestComplete(DWORD tick) override {
    return m_pRequestHandler ? CCANDeviceHandler::IsRequestComplete(tick) : false;
  }
};

// The scripted Lindove device: answers the versions request while it talks, and is a boot
// monitor for the upgrade. The control-box stack of channel 0 carries the versions requests.
class CANDeviceHandlerTest : public CFirmwareUpgradeBench {
 protected:
  void SetUp() override {
    CFirmwareUpgradeBench::SetUp();
    m_controlBox.emplace(m_bus.m_pRouter, kDisplayName, 0xF6, "SW", CSoftwareVersionRecord{});
    m_bus.Epoch();
    m_bus.Run(260);
    m_bus.TakeSent();
    m_handler.emplace(m_bus.m_pRouter, 0,
                      CDeviceHandlerConnectionInfo(30, CSoftwareVersionPair{}, kDeviceAddress, "Lindove", 2, false, 0));
    m_monitor = CEmulatedBootMonitor(kDeviceAddress);
  }
  void TearDown() override {
    m_handler.reset();
    m_controlBox.reset();
    CFirmwareUpgradeBench::TearDown();
  }
  // One I/O manager epoch `ms` later: the handler's queue, the heartbeat, then the bus.
  void Epoch(DWORD ms = 100) {
    m_bus.m_clock.Advance(ms);
    CDeviceHandlerTestBench::Serve(*m_handler);
    (new CMessage<CIOManagerHeartbeat>(std::make_shared<const CIOManagerHeartbeat>(m_bus.m_clock.Now())))
        ->PublishSynchronous();
    Answer();
  }
  void Run(DWORD ms) {
    for (DWORD done = 0; done < ms; done += 100) Epoch();
  }
  // The device's answers to what went out, and its data frame when it is working.
  void Answer() {
    std::vector<CCANFrame> answers;
    for (const CCANFrame& frame : m_bus.TakeSent()) {
      m_sent.push_back(frame);
      if (frame.id == Lindove::kVersionsId && frame.length == 1 && frame.data[0] == Lindove::kVersionsRequest) {
        ++m_versionRequests;
        if (m_bAnswersVersions)
          answers.push_back(MakeFrame(Lindove::kVersionsId, {0x21, kDeviceAddress, 2, 30, 1, 5, 0, 0}));
      } else {
        for (const CCANFrame& answer : m_monitor.OnFrame(frame)) answers.push_back(answer);
      }
    }
    if (m_bSendsData) answers.push_back(MakeFrame(kDeviceDataId, {1, 2, 3}));
    for (const CCANFrame& answer : answers) m_bus.Receive(answer);
  }

  CDeviceTexts m_texts;
  CIdleIOManagerThread m_thread;
  CConnectionInfoLog m_infos;
  std::optional<CJ1939_ControlBoxHandlerStack> m_controlBox;
  std::optional<CScriptedHandler> m_handler;
  bool m_bAnswersVersions = true;
  bool m_bSendsData = false;
  int m_versionRequests = 0;
};

TEST_F(CANDeviceHandlerTest, ConnectionStepsFindWatchAndLoseTheDevice) {
  m_bAnswersVersions = false;
  Epoch();  // step 0 -> 1, and the requester asks at once
  EXPECT_EQ(m_handler->GetConnectionStep(), CCANDeviceHandler::eStepFirstRequest);
  EXPECT_EQ(m_versionRequests, 1);
  m_bAnswersVersions = true;
  Run(1000);
  EXPECT_EQ(m_versionRequests, 2);
  EXPECT_EQ(m_handler->GetConnectionStep(), CCANDeviceHandler::eStepAnswering);
  EXPECT_EQ(m_handler->GetConnectionInfo().m_softwareVersions.m_application.Format(CSoftwareVersion::eWithPrefix),
            "V2.30");
  const int asked = m_versionRequests;
  Run(5000);
  EXPECT_EQ(m_versionRequests, asked);                        // answered: the requester is released
  EXPECT_EQ(m_infos.States(), (std::vector<int32_t>{1, 3}));  // configuring, connected

  // A device that keeps talking never leaves step 3.
  m_bSendsData = true;
  Run(20000);
  EXPECT_EQ(m_handler->GetConnectionStep(), CCANDeviceHandler::eStepAnswering);

  // Silent for more than 3 s (and 10 s since the step began): re-check, then lost 5 s later.
  m_bSendsData = false;
  m_bAnswersVersions = false;
  Run(3000);
  EXPECT_EQ(m_handler->GetConnectionStep(), CCANDeviceHandler::eStepAnswering);
  for (int i = 0; i < 20 && m_handler->GetConnectionStep() == CCANDeviceHandler::eStepAnswering; ++i) Epoch();
  EXPECT_EQ(m_handler->GetConnectionStep(), CCANDeviceHandler::eStepRecheck);
  EXPECT_EQ(m_versionRequests, asked + 1);  // asked again at once
  m_infos.Clear();
  Run(4900);
  EXPECT_EQ(m_handler->GetConnectionStep(), CCANDeviceHandler::eStepRecheck);
  Run(200);
  EXPECT_EQ(m_handler->GetConnectionStep(), CCANDeviceHandler::eStepLost);
  EXPECT_EQ(m_infos.States(), std::vector<int32_t>{0});
  EXPECT_TRUE(m_trace.Contains("Poll for device timed-out (Lindove)."));

  // Heard again: asked at once, without waiting for the 10 s re-check.
  Run(1000);
  m_bus.Receive(MakeFrame(kDeviceDataId, {1}));
  EXPECT_EQ(m_handler->GetConnectionStep(), CCANDeviceHandler::eStepFirstRequest);
}

// Only the answer of the device's own address counts; an unanswered device is lost 5 s after the
// request and asked again 10 s after that.
TEST_F(CANDeviceHandlerTest, AnswersOfOtherAddressesDoNotCountAndALostDeviceIsAskedAgainAfter10s) {
  m_bAnswersVersions = false;
  Epoch();
  ASSERT_EQ(m_handler->GetConnectionStep(), CCANDeviceHandler::eStepFirstRequest);
  m_bus.Receive(MakeFrame(Lindove::kVersionsId, {0x21, uint8_t(kDeviceAddress + 1), 2, 30, 1, 5, 0, 0}));
  m_bus.Receive(MakeFrame(Lindove::kVersionsId, {0x21, kDeviceAddress, 2, 30, 1, 5, 0}));  // seven bytes
  EXPECT_EQ(m_handler->GetConnectionStep(), CCANDeviceHandler::eStepFirstRequest);
  for (int i = 0; i < 60 && m_handler->GetConnectionStep() != CCANDeviceHandler::eStepLost; ++i) Epoch();
  ASSERT_EQ(m_handler->GetConnectionStep(), CCANDeviceHandler::eStepLost);
  Run(9900);
  EXPECT_EQ(m_handler->GetConnectionStep(), CCANDeviceHandler::eStepLost);
  Run(200);
  EXPECT_EQ(m_handler->GetConnectionStep(), CCANDeviceHandler::eStepFirstRequest);
}

TEST_F(CANDeviceHandlerTest, MutedSuspendsTheMonitorButNotTheFrames) {
  m_bAnswersVersions = false;
  m_handler->SetMuted(true);
  Run(30000);
  EXPECT_EQ(m_handler->GetConnectionStep(), CCANDeviceHandler::eStepIdle);  // no request started
  EXPECT_TRUE(m_infos.Messages().empty());
  m_bus.Receive(MakeFrame(kDeviceDataId, {1}));  // a frame for the device still starts one
  EXPECT_EQ(m_handler->GetConnectionStep(), CCANDeviceHandler::eStepFirstRequest);
  Run(30000);
  EXPECT_EQ(m_handler->GetConnectionStep(), CCANDeviceHandler::eStepFirstRequest);  // and nobody declares it lost
  m_handler->SetMuted(false);
  Run(200);
  EXPECT_EQ(m_handler->GetConnectionStep(), CCANDeviceHandler::eStepLost);
}

TEST_F(CANDeviceHandlerTest, LongRequestsAreNeverEndedByTheGenericTimeOut) {
  CResponseLog responses;
  auto six = std::make_shared<const CRequest>(6, 0, 60000);
  PublishSharedRequest(six);
  Run(10000);
  EXPECT_EQ(m_handler->GetCurrentRequest(), six);
  EXPECT_TRUE(responses.Get().empty());
  m_handler->ClearCurrentRequest();  // logged also without a request handler

  auto seven = std::make_shared<const CRequest>(7, 0, 60000);
  PublishSharedRequest(seven);
  Run(10000);
  EXPECT_EQ(m_handler->GetCurrentRequest(), nullptr);
  EXPECT_EQ(responses.Get(), (std::vector<CResponseLog::Entry>{{seven->GetId(), eResponseNoAnswerInTime}}));
  EXPECT_EQ(m_trace.Count("Lindove: Removing CANRequestHandler."), 2u);
}

TEST_F(CANDeviceHandlerTest, UpgradeEndToEndThroughTheHandler) {
  if (!HaveSrecCat()) GTEST_SKIP() << "srec_cat (Debian's srecord) is not installed";
  SRecordOptions options;
  ASSERT_TRUE(WriteSRecordFile(Host("app.s"), MakeImage(3000), options));
  Run(1000);  // found and connected
  ASSERT_EQ(m_handler->GetConnectionStep(), CCANDeviceHandler::eStepAnswering);
  m_handler->SetMuted(true);
  const CDeviceHandlerConnectionInfo target = m_handler->GetConnectionInfo();
  auto request = std::make_shared<const CFirmwareUpgradeRequest>("\\app.s", target, false);
  PublishSharedRequest(request);
  Epoch();
  EXPECT_TRUE(m_handler->HasRequestHandler());
  for (int i = 0; i < 1000 && m_handler->HasRequestHandler(); ++i) Epoch(10);
  EXPECT_FALSE(m_handler->HasRequestHandler());
  EXPECT_FALSE(m_handler->IsMuted());  // cleared when the request handler finished
  EXPECT_EQ(m_progress.LastStatus(), eUpgradeSucceeded);
  EXPECT_EQ(m_monitor.FlashFrom(options.offset), SrecCatBinary(Host("app.s"), options.offset));
  EXPECT_TRUE(m_trace.Contains("Lindove: Removing CANRequestHandler."));
}

}  // namespace
