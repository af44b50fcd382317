#include "devices/handlers/DessekGPSCANSensorHandler.h"

#include <gtest/gtest.h>

#include <memory>

#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "devices/testing/GNSSReceiverTestBench.h"
#include "devices/testing/J1939TestBench.h"
#include "devices/testing/ScriptedGNSSReceiver.h"
#include "devices/testing/SimulatedJ1939Sensor.h"
#include "devices/testing/TestFrames.h"
#include "settings/schema/SensorSections.h"

namespace {

using Bytes = std::vector<uint8_t>;
using H = CDessekGPSCANSensorHandler;
using testing_can::MakeJ1939Name;

constexpr J1939_NAME kDisplayName = 0xB00082001160007BULL;
constexpr uint8_t kDisplay = 0xF6;
constexpr uint8_t kReceiver = 0x80;
constexpr BYTE kFamilyB = 49;
constexpr BYTE kFamilyA = 43;
constexpr BYTE kApplicationFileType = 100;
// The receiver's NAMEs: its own (industry group 3) and the alternative one (industry group 0).
const J1939_NAME kOwnName = MakeJ1939Name(139, 3, 0, 0, 160, 0, 0, 5);
const J1939_NAME kAlternativeName = MakeJ1939Name(139, 0, 0, 0, 160, 0, 0, 5);

// The receiver family names and mount suffixes as the program's strings.
class CReceiverTexts {
 public:
  CReceiverTexts() {
    host::SetCurrentResourceModule(ui::testing::MakeStringModule({
        {118, " - Left"},
        {119, " - Right"},
        {120, " - Cab"},
        {4139, "QWK09x"},
        {4148, " - Center"},
        {20380, "KJ205"},
        {20382, "KJ225"},
    }));
  }
  ~CReceiverTexts() { host::SetCurrentResourceModule(nullptr); }
  CReceiverTexts(const CReceiverTexts&) = delete;
  CReceiverTexts& operator=(const CReceiverTexts&) = delete;
};

class CTestGPSHandler : public CDessekGPSCANSensorHandler {
 public:
  CTestGPSHandler(CJ1939_ControlBoxHandlerStack& port, bool master, bool acceptAlternative)
      : CDessekGPSCANSensorHandler(port, 1, 1000, nullptr, acceptAlternative,
                                   CDeviceHandlerConnectionInfo(master ? 1 : 2, CSoftwareVersionPair::UnknownTwoPart(),
                                                                255, "GNSS", 2, false, 0)),
        m_bMaster(master) {
    m_expectedNAME = Crelvane::MakeNAMETemplate(0xB000A000) | J1939_NAME{3} << 60;
  }
  bool IsMaster() const override { return m_bMaster; }
  void SetMount(int32_t mount) { m_nMount = mount; }
  using CDessekGPSCANSensorHandler::m_bIdentified;
  using CDessekGPSCANSensorHandler::m_connectionInfo;
  const bool m_bMaster;
};

class GNSSReceiverHandlerTest : public ::testing::Test {
 protected:
  GNSSReceiverHandlerTest() {
    bench.Epoch();
    bench.Run(260);  // the display holds 0xF6
  }
  void Make(bool master = true, bool acceptAlternative = true) {
    handler = std::make_unique<CTestGPSHandler>(controlBox, master, acceptAlternative);
  }
  // Made, and the receiver claimed its address with that NAME and reported that type.
  void Connect(J1939_NAME name, BYTE type, bool master = true) {
    Make(master);
    bench.Receive(testing_can::MakeAddressClaimFrame(kReceiver, name));
    bench.Run(260);
    Pump();
    handler->ChangePreferredId(type);
  }
  // Hands the display's frames to the receiver and its answers back; keeps the broadcasts on
  // the receiver's PGN.
  void Pump() {
    for (int round = 0; round < 100; ++round) {
      const std::vector<CCANFrame> sent = bench.TakeSent();
      if (sent.empty()) return;
      for (const CCANFrame& frame : sent) {
        if (J1939::PgnOf(frame.id) == H::kReceiverPgn) parts.emplace_back(frame.data, frame.data + frame.length);
        for (const CCANFrame& reply : receiver.OnFrame(frame)) bench.Receive(reply);
      }
    }
  }
  void Deliver(const CCANFrame& frame) {
    bench.Receive(frame);
    Pump();
  }
  // One configuration step after `ms` more of virtual time, through which the receiver keeps
  // talking (a part the handler ignores), as it does with its positions.
  void Check(DWORD ms = 10) {
    for (DWORD done = 0; done < ms;) {
      const DWORD step = ms - done < 200 ? ms - done : 200;
      bench.Run(step);
      done += step;
      Deliver(receiver.Part(10, {0, 0, 0, 0, 0, 0}));
    }
    Pump();
    handler->CheckConfiguration(GetCurrentTickCount());
    Pump();
  }
  // The receiver takes and applies the transfer under way of packets of that type.
  void AnswerTransfer(BYTE type) {
    Deliver(receiver.Response(0, type, 0x01));  // clear to send
    for (int i = 0;
         i < 20 && handler->GetTransferHelper().GetTransferState() != CDCOnCANHelper::eWaitingForAMATransferStatus; ++i)
      Check();
    ASSERT_EQ(handler->GetTransferHelper().GetTransferState(), CDCOnCANHelper::eWaitingForAMATransferStatus);
    Deliver(receiver.Response(0, type, 3 << 1));  // took the data
    Deliver(receiver.Response(1, type, 0));       // applied
  }
  // Starts a configuration of a one-receiver master and takes it to the offset or tracking state.
  void ConfigureToAcknowledgements() {
    ASSERT_TRUE(handler->OnInitiateDeviceConfiguration(GetCurrentTickCount(), false));
    Pump();
    ASSERT_EQ(handler->GetConfigurationState(), H::eConfigApplicationFile);
    AnswerTransfer(kApplicationFileType);
    Check();
    ASSERT_EQ(handler->GetConfigurationState(), H::eConfigApply);
    AnswerTransfer(H::kApplyType);
    Check();
  }
  size_t OffsetRequests() const {
    size_t count = 0;
    for (const Bytes& part : parts) count += part == Bytes{0xD2, 0x81, kFamilyB};
    return count;
  }

  CTraceCapture trace{ETraceCaptureDebug::DebugLinesOn};
  testing_can::CGNSSReceiverTestBench gnss;
  CReceiverTexts texts;
  testing_can::CJ1939TestBench bench;
  CJ1939_ControlBoxHandlerStack controlBox{bench.m_pRouter, kDisplayName, kDisplay, "SW", {}};
  testing_can::CScriptedGNSSReceiver receiver{kReceiver, kDisplay};
  std::vector<Bytes> parts;  // the display's messages on the receiver PGN
  std::unique_ptr<CTestGPSHandler> handler;
};

TEST_F(GNSSReceiverHandlerTest, AlternativeNAMEAcceptedOnlyWhenAllowedAndFieldsMatch) {
  struct Case {
    J1939_NAME name;
    bool acceptAlternative;
    bool accepted;
    bool alternativeSeen;
  } cases[] = {
      {kAlternativeName, true, true, true},                             // manufacturer, group 0, system 0, function 160
      {kAlternativeName, false, false, false},                          // not offered: the own rule (group 3) refuses
      {MakeJ1939Name(139, 0, 0, 0, 160, 1, 0, 5), true, false, false},  // function instance 1 not allowed
      {MakeJ1939Name(139, 0, 3, 0, 160, 0, 0, 5), true, false, false},  // vehicle system 3
      {MakeJ1939Name(139, 0, 0, 0, 161, 0, 0, 5), true, false, false},  // function 161
      {MakeJ1939Name(69, 0, 0, 0, 160, 0, 0, 5), true, false, false},   // secondary manufacturer code
      {kOwnName, true, true, false},                                    // the own NAME: the base's rule
  };
  for (const Case& c : cases) {
    Make(true, c.acceptAlternative);
    EXPECT_EQ(handler->IsOurDevice(c.name), c.accepted) << std::hex << c.name;
    EXPECT_EQ(handler->IsAlternativeNAMESeen(), c.alternativeSeen) << std::hex << c.name;
  }
}

TEST_F(GNSSReceiverHandlerTest, ReceiverTypeSetsNameWithMountSuffixAndRequiredVersions) {
  struct Case {
    BYTE type;
    int32_t mount;
    bool alternativeSetup;
    const char* name;
    CSoftwareVersionPair required;
  } cases[] = {
      {20,
       H::eMountLeft,
       false,
       "QWK09x - Left",
       {{CSoftwareVersion::kNoBuild, 3, 80}, {CSoftwareVersion::kNoBuild, 0, 42}}},
      {25,
       H::eMountRight,
       false,
       "KJ205 - Right",
       {{CSoftwareVersion::kNoBuild, 1, 50}, {CSoftwareVersion::kNoBuild, 0, 4}}},
      {25, H::eMountCentre, true, "KJ205", {{CSoftwareVersion::kNoBuild, 1, 50}, {CSoftwareVersion::kNoBuild, 1, 10}}},
      {43,
       H::eMountCentre,
       false,
       "KJ205 - Center",
       {{CSoftwareVersion::kNoBuild, 1, 50}, {CSoftwareVersion::kNoBuild, 1, 10}}},
      {49,
       H::eMountCab,
       false,
       "KJ225 - Cab",
       {{CSoftwareVersion::kNoBuild, 3, 90}, {CSoftwareVersion::kNoBuild, 0, 42}}},
      {52,
       H::eMountUnknown,
       false,
       "KJ225",
       {{CSoftwareVersion::kNoBuild, 3, 90}, {CSoftwareVersion::kNoBuild, 0, 42}}},
  };
  for (const Case& c : cases) {
    gnss.m_facts.m_bAlternativeFlag = c.alternativeSetup;
    Make();
    handler->SetMount(c.mount);
    handler->ChangePreferredId(c.type);
    EXPECT_EQ(handler->GetName(), c.name) << int(c.type);
    EXPECT_EQ(handler->m_connectionInfo.m_requiredVersions, c.required) << int(c.type);
  }
  Make();
  const CSoftwareVersionPair before = handler->m_connectionInfo.m_requiredVersions;
  handler->ChangePreferredId(77);
  EXPECT_TRUE(trace.Contains("Received unknown Receiver Type 77"));
  EXPECT_EQ(handler->GetName(), "KJ205");
  EXPECT_EQ(handler->m_connectionInfo.m_requiredVersions, before);
}

TEST_F(GNSSReceiverHandlerTest, AlternativeNAMEMasterConfiguresWithoutTrackingLoopAndTakesReportedOffset) {
  Connect(kAlternativeName, kFamilyB);
  ConfigureToAcknowledgements();
  EXPECT_EQ(handler->GetConfigurationState(), H::eConfigOffset);
  EXPECT_EQ(OffsetRequests(), 1u);
  for (const Bytes& part : parts) EXPECT_NE(part[1], H::kTrackingLoopCommand) << "no tracking-loop command";
  Deliver(receiver.Part(17, {kFamilyB, 0x81, 0x5B}));  // 0x815B: (33115 - 32768) / 10000 m
  Check();
  EXPECT_EQ(handler->GetConfigurationState(), H::eConfigIdle);
  EXPECT_NEAR(handler->GetAntennaOffset(), 0.0347, 1e-9);
  EXPECT_EQ(handler->m_connectionInfo.m_nConnectionState, CDeviceHandlerConnectionInfo::eConnected);
}

TEST_F(GNSSReceiverHandlerTest, TrackingLoopAcknowledgedOnlyForTheRequestedLoop) {
  gnss.m_registry.GetGPSRegKey()->SetBool(regid::GPS::GPSTrackingLoopIsLowDynamics, true, eLogNever);
  Connect(kOwnName, kFamilyA);
  ConfigureToAcknowledgements();
  ASSERT_EQ(handler->GetConfigurationState(), H::eConfigTrackingLoop);
  ASSERT_FALSE(parts.empty());
  EXPECT_EQ(parts.back(), (Bytes{0xD2, 0x71, kFamilyA, 1, 1}));  // low dynamics, twice
  Deliver(receiver.Part(15, {kFamilyA, 0, 0xFF}));               // reports the high-dynamics loop
  Check();
  EXPECT_TRUE(trace.Contains("Tracking Loop ACK message shows different tracking loop then expected!"));
  EXPECT_EQ(handler->GetConfigurationState(), H::eConfigTrackingLoop);
  Deliver(receiver.Part(15, {kFamilyA, 1, 0xFF}));
  Check();
  // Family A takes its offset without asking: 8 -> 5 -> 0 with success.
  Check();
  EXPECT_EQ(handler->GetConfigurationState(), H::eConfigIdle);
  EXPECT_EQ(OffsetRequests(), 0u);
  EXPECT_NEAR(handler->GetAntennaOffset(), 0.0395, 1e-9);
  EXPECT_EQ(handler->m_connectionInfo.m_nConnectionState, CDeviceHandlerConnectionInfo::eConnected);
}

// The count of unanswered offset requests starts again with every configuration, so each one
// asks three times before it takes the default, and the default is said to be one.
TEST_F(GNSSReceiverHandlerTest, EveryConfigurationAsksForTheOffsetThreeTimes) {
  Connect(kAlternativeName, kFamilyB);
  for (int configuration = 0; configuration < 2; ++configuration) {
    parts.clear();
    ConfigureToAcknowledgements();
    ASSERT_EQ(handler->GetConfigurationState(), H::eConfigOffset);
    for (int request = 1; request <= 3; ++request) {
      EXPECT_EQ(OffsetRequests(), static_cast<size_t>(request)) << configuration;
      Check(10000);  // not yet more than 10 s
      EXPECT_EQ(handler->GetConfigurationState(), H::eConfigOffset) << configuration << " " << request;
      Check(10);
    }
    EXPECT_EQ(handler->GetConfigurationState(), H::eConfigIdle) << configuration;
    EXPECT_EQ(OffsetRequests(), 3u) << configuration;
    EXPECT_NEAR(handler->GetAntennaOffset(), 0.0395, 1e-9);
    EXPECT_TRUE(trace.Contains("No response to APC Offset request after 3 tries. Setting APC to default of 0.039500"));
    EXPECT_NE(handler->m_connectionInfo.GetDetailText().find("default"), std::string::npos);
  }
}

TEST_F(GNSSReceiverHandlerTest, FailedConfigurationsRestartFourTimesThenFail) {
  Connect(kOwnName, kFamilyA);
  for (int attempt = 0; attempt < 5; ++attempt) {
    ConfigureToAcknowledgements();
    ASSERT_EQ(handler->GetConfigurationState(), H::eConfigTrackingLoop);
    Check(10001);
    EXPECT_EQ(handler->GetConfigurationState(), H::eConfigIdle);
    EXPECT_EQ(handler->GetConfigurationAttempts(), attempt < 4 ? attempt + 1 : 0) << attempt;
    // The restart asks for the address again; the receiver claims it.
    bench.Receive(testing_can::MakeAddressClaimFrame(kReceiver, kOwnName));
    bench.Run(260);
    Pump();
  }
  EXPECT_TRUE(trace.Contains("No Tracking Loop Response"));
  EXPECT_TRUE(trace.Contains("Retry configuration (Count=3)"));
  EXPECT_FALSE(trace.Contains("Retry configuration (Count=4)"));
  EXPECT_EQ(handler->m_connectionInfo.m_nConnectionState, CDeviceHandlerConnectionInfo::eConfigurationFailed);
}

TEST_F(GNSSReceiverHandlerTest, WaitsBeforeTheApplicationFile) {
  struct Case {
    bool master;
    DWORD waitMs;
    int32_t waitState;
  } cases[] = {{true, 250, H::eConfigMasterWait}, {false, 100, H::eConfigSlaveWait}};
  gnss.m_facts.m_bTwoGNSSReceivers = true;
  for (const Case& c : cases) {
    Connect(kOwnName, kFamilyB, c.master);
    receiver.m_vecMessages.clear();
    ASSERT_TRUE(handler->OnInitiateDeviceConfiguration(GetCurrentTickCount(), false));
    Pump();
    EXPECT_EQ(handler->GetConfigurationState(), c.waitState);
    if (!c.master) {
      ASSERT_EQ(receiver.m_vecMessages.size(), 1u);
      EXPECT_EQ(receiver.m_vecMessages[0], (Bytes{0xE2, 0x6D, 0x02, 0x00, 0x00, 0xFF, 0xFF, 0xFF}));
    }
    const size_t before = receiver.m_vecMessages.size();
    EXPECT_TRUE(handler->OnInitiateDeviceConfiguration(GetCurrentTickCount(), false)) << "busy: nothing changes";
    EXPECT_TRUE(trace.Contains("Cannot initiate device with state="));
    Check(c.waitMs - 10);
    EXPECT_EQ(handler->GetConfigurationState(), c.waitState);
    EXPECT_EQ(receiver.m_vecMessages.size(), before);
    Check(20);
    EXPECT_EQ(handler->GetConfigurationState(), H::eConfigApplicationFile);
    ASSERT_EQ(receiver.m_vecMessages.size(), before + 1);
    EXPECT_EQ(receiver.m_vecMessages.back()[0], 0xE0);  // the transfer request
    EXPECT_EQ(receiver.m_vecMessages.back()[2], kApplicationFileType);
  }
}

TEST_F(GNSSReceiverHandlerTest, ConfigurationChangesRebuildTheFileAndReconfigure) {
  using Change = CDessekGPSCANSensorHandler::CConfigurationChangeMessage;
  auto change = [this](int code) {
    receiver.m_vecMessages.clear();
    handler->ProcessMessage(std::make_shared<const Change>(Change{static_cast<EConfigurationChange>(code), 0}));
    Pump();
    return handler->GetConfigurationState() == H::eConfigApplicationFile && !receiver.m_vecMessages.empty() &&
           receiver.m_vecMessages[0][0] == 0xE0;
  };
  auto configure = [this] {
    ConfigureToAcknowledgements();
    Deliver(receiver.Part(17, {kFamilyB, 0x81, 0x5B}));
    Check();
    ASSERT_EQ(handler->GetConfigurationState(), H::eConfigIdle);
  };
  Connect(kAlternativeName, kFamilyB);
  configure();
  EXPECT_FALSE(change(35)) << "not identified: nothing is built";
  handler->m_bIdentified = true;
  handler->m_connectionInfo.SetSoftwareVersion(handler->m_connectionInfo.m_requiredVersions);
  for (int code : {35, 37, 81}) {
    EXPECT_TRUE(change(code)) << code;
    EXPECT_TRUE(trace.Contains("Reconfiguring KJ225(0), reason: " + std::to_string(code)));
    AnswerTransfer(kApplicationFileType);
    Check();
    AnswerTransfer(H::kApplyType);
    Check();
    Deliver(receiver.Part(17, {kFamilyB, 0x81, 0x5B}));
    Check();
    ASSERT_EQ(handler->GetConfigurationState(), H::eConfigIdle) << code;
  }
  EXPECT_FALSE(change(36));
  // Accuracy: entering coarse without SBAS rebuilds nothing; allowing SBAS while coarse does.
  CKelvorRegKey* gps = gnss.m_registry.GetGPSRegKey();
  gps->SetByte(regid::GPS::GPSAccuracyCurrentMode, 2, eLogNever);
  EXPECT_FALSE(change(40));
  gps->SetBool(regid::GPS::GPSAccuracyCoarseAllowsSBAS, true, eLogNever);
  EXPECT_TRUE(change(40));
}

TEST_F(GNSSReceiverHandlerTest, DeviceCommandTwoRestartsAnIdentifiedReceiver) {
  using Command = CCrelvaneCANDeviceHandlerDEPRECATED::CDeviceCommandMessage;
  Connect(kOwnName, kFamilyA);
  const auto command = std::make_shared<const Command>(Command{static_cast<EDeviceCommandEvent>(2), 0});
  handler->ProcessMessage(command);
  EXPECT_FALSE(trace.Contains("eGenerateDessekAppFiles"));
  handler->m_bIdentified = true;
  handler->m_connectionInfo.SetSoftwareVersion(handler->m_connectionInfo.m_requiredVersions);
  handler->ProcessMessage(command);
  EXPECT_TRUE(trace.Contains("Dessek performing a manual restart upon receiving eGenerateDessekAppFiles"));
  EXPECT_TRUE(trace.Contains("Starting Manual restart procedure"));
}

}  // namespace
