#include <gtest/gtest.h>

#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/framework/FirmwareUpgradeRequest.h"
#include "devices/handlers/CrelvaneCANSensorDeviceHandler.h"
#include "devices/testing/EmulatedCrelvaneDevice.h"
#include "devices/testing/SimulatedJ1939Sensor.h"
#include "devices/testing/TestFrames.h"

namespace {

using Info = CDeviceHandlerConnectionInfo;
using Handler = CCrelvaneCANDeviceHandlerDEPRECATED;
using testing_can::CCrelvaneDeviceBench;
using testing_can::CEmulatedCrelvaneDevice;
using testing_can::MakeJ1939Name;

constexpr uint32_t kSensorPgn = 0xFE73;
constexpr uint8_t kDeviceAddress = 0x84;
constexpr uint8_t kDeviceId = 4;

// Industry group 3, function 131, function instance `instance`, arbitrary address capable.
uint64_t DeviceName(int instance = 0, int manufacturer = 139, uint32_t identity = 7) {
  return MakeJ1939Name(manufacturer, 3, 0, 0, 131, instance, 0, identity) | 1ULL << 63;
}

// The family's base with a sensor message of one byte that counts as data.
class CTestCrelvaneHandler : public CCrelvaneCANSensorDeviceHandler {
 public:
  CTestCrelvaneHandler(CJ1939_ControlBoxHandlerStack& controlBox, bool handshake)
      : CCrelvaneCANSensorDeviceHandler(
            1, 1000, kSensorPgn,
            Info(49, CSoftwareVersionPair{{CSoftwareVersion::kNoBuild, 1, 50}, {CSoftwareVersion::kNoBuild, 1, 0}},
                 kDeviceId, "Test sensor", 2, false, 0)),
        m_bHandshake(handshake) {
    m_expectedNAME = Crelvane::MakeNAMETemplate(0xB0008300);
    CreateStack(controlBox, 500, true);
  }
  bool DecodeSensorData(DWORD, const CJ1939Message& message) override {
    ++m_nReadings;
    return message.GetLength() == 1;
  }
  bool NeedsFriendHandshake() override { return m_bHandshake; }
  CDeviceError DescribeFault(const CJ1939Message& message) override {
    return CDeviceError(0, message.GetData()[0] == 9 ? 1 : 3, "fault", message.GetData()[0]);
  }
  bool ProcessOtherMessage(DWORD, const CJ1939Message&) override {
    ++m_nOtherMessages;
    return true;
  }
  void OnNoDataTimeout(DWORD) override { ++m_nNoData; }
  using CCrelvaneCANDeviceHandlerDEPRECATED::StartFirmwareUpgrade;
  void SetStrictManufacturer(bool strict) { m_bStrictManufacturer = strict; }

  bool m_bHandshake;
  int m_nReadings = 0;
  int m_nOtherMessages = 0;
  int m_nNoData = 0;
};

class CrelvaneBaseTest : public ::testing::Test {
 protected:
  void Make(bool handshake = false) {
    handler = std::make_unique<CTestCrelvaneHandler>(bench.m_bench.m_controlBox, handshake);
    bench.Add(device);
  }
  void Serve() { CDeviceHandlerTestBench::Serve(*handler); }
  int32_t ConnectionState() const { return handler->GetConnectionInfo().m_nConnectionState; }
  void Publish(EDeviceCommandEvent event) {
    using Command = CSimpleMessage<EDeviceCommandEvent, unsigned int>;
    (new CMessage<Command>(std::make_shared<const Command>(Command{event, 0})))->Publish();
    Serve();
  }
  // The device claims its address and the claim settles.
  void Claim() {
    device.Claim();
    bench.Run(300);
  }
  CJ1939Message MessageFrom(uint8_t source, uint32_t pgn, std::initializer_list<uint8_t> bytes) {
    CJ1939Message message;
    message.SetHeader(6, pgn, 0xFF, source);
    for (uint8_t b : bytes) message.AppendByte(b);
    return message;
  }

  CTraceCapture trace;
  CCrelvaneDeviceBench bench;
  CEmulatedCrelvaneDevice device{kDeviceAddress, DeviceName(), kDeviceId};
  std::unique_ptr<CTestCrelvaneHandler> handler;
};

TEST_F(CrelvaneBaseTest, ClaimVersionsAndDeviceInfoConnectTheDevice) {
  device.m_bReferencePresent = true;
  device.m_abReference[0] = 2;
  device.m_abReference[1] = 5;
  Make();
  Claim();
  EXPECT_EQ(handler->GetState(), Handler::eWaitingForVersions);
  EXPECT_EQ(handler->GetConnectionInfo().m_bCurrentAddress, kDeviceAddress);
  bench.Run(1100);  // the version poll goes out once a second
  EXPECT_GE(device.m_nVersionPolls, 1);
  EXPECT_EQ(handler->GetState(), Handler::eRunning);
  EXPECT_EQ(ConnectionState(), Info::eConnected);
  EXPECT_EQ(handler->GetConnectionInfo().m_softwareVersions.m_application.m_bMinor, 50);
  EXPECT_TRUE(handler->GetConnectionInfo().m_bReferencePresent);
  EXPECT_TRUE(trace.Contains("Reference version present from Test sensor: 2.05"));

  // The sensor message counts as data; other PGNs reach the subclass's last hook.
  device.Broadcast(kSensorPgn, {1});
  device.Broadcast(0xFE00, {1, 2});
  bench.Run(10);
  EXPECT_EQ(handler->m_nReadings, 1);
  EXPECT_EQ(handler->m_nOtherMessages, 1);
}

TEST_F(CrelvaneBaseTest, VersionsThatNeverComeLoseTheDeviceAfterThreeAndAHalfSeconds) {
  device.m_bAnswersVersions = false;
  Make();
  Claim();
  bench.Run(3400);
  EXPECT_EQ(handler->GetState(), Handler::eWaitingForVersions);
  bench.Run(200);
  EXPECT_EQ(handler->GetState(), Handler::eIdle);
  EXPECT_EQ(ConnectionState(), Info::eNotFound);
  EXPECT_TRUE(trace.Contains("Test sensor: Timed out waiting for s/w versions."));
}

TEST_F(CrelvaneBaseTest, FriendHandshakeIsSentFourTimesThenConfigurationFails) {
  device.m_bAnswersFriend = false;
  Make(true);
  Claim();
  bench.Run(13900);
  EXPECT_EQ(device.m_nFriendRequests, 4);
  EXPECT_EQ(handler->GetState(), Handler::eWaitingForFriendResponse);
  bench.Run(200);
  EXPECT_EQ(device.m_nFriendRequests, 4);
  EXPECT_EQ(handler->GetState(), Handler::eHandshakeFailed);
  EXPECT_EQ(ConnectionState(), Info::eConfigurationFailed);
  EXPECT_TRUE(trace.Contains("Configuration Failed - (Test sensor)."));
}

TEST_F(CrelvaneBaseTest, FriendResponseChecksumDecides) {
  device.m_bBadFriendChecksum = true;
  Make(true);
  Claim();
  bench.Run(100);
  EXPECT_EQ(handler->GetState(), Handler::eWaitingForFriendResponse);
  EXPECT_TRUE(trace.Contains("Test sensor: Checksum failure in friend response"));

  device.m_bBadFriendChecksum = false;
  bench.Run(3600);  // the resend is answered with a good checksum
  EXPECT_EQ(handler->GetState(), Handler::eWaitingForVersions);
  bench.Run(1100);
  EXPECT_EQ(handler->GetState(), Handler::eRunning);
  EXPECT_EQ(ConnectionState(), Info::eConnected);
}

TEST_F(CrelvaneBaseTest, DeviceInfoWithAnotherIdDropsTheDevice) {
  device.m_bDeviceId = 9;
  Make();
  Claim();
  bench.Run(1100);
  EXPECT_EQ(handler->GetState(), Handler::eIdle);
  EXPECT_NE(ConnectionState(), Info::eConnected);
  EXPECT_EQ(handler->GetConnectionInfo().m_bPreferredAddress, kDeviceId);
}

TEST_F(CrelvaneBaseTest, PCReadyRestartsTheWalk) {
  Make();
  Claim();
  bench.Run(1100);
  ASSERT_EQ(handler->GetState(), Handler::eRunning);
  device.SendPCReady();
  bench.Run(10);
  EXPECT_EQ(handler->GetState(), Handler::eStart);
  EXPECT_EQ(handler->GetConnectionInfo().m_bCurrentAddress, Info::kNoAddress);
  EXPECT_TRUE(trace.Contains("Test sensor: Rebooting due to PCReady"));
  Claim();
  bench.Run(1100);
  EXPECT_EQ(handler->GetState(), Handler::eRunning);
}

TEST_F(CrelvaneBaseTest, ForeignDeviceOfTheSameKindConflictsForTwoSecondsThenRestarts) {
  Make();
  Claim();
  bench.Run(1100);
  ASSERT_EQ(ConnectionState(), Info::eConnected);
  CEmulatedCrelvaneDevice other(kDeviceAddress, DeviceName(0, 139, 8), kDeviceId);
  bench.Add(other);
  other.Claim();  // another NAME of the same kind at the device's address
  bench.Run(300);
  EXPECT_TRUE(handler->GetConnectionInfo().m_bConflicting);
  EXPECT_EQ(handler->m_nNoData, 1) << "a conflict treats the data as lost";
  EXPECT_EQ(trace.Count("Test sensor: Has a device conflict"), 1u);
  bench.m_vecDevices.pop_back();
  bench.Run(2000);  // the foreign instances are cleared and addresses asked for again
  EXPECT_TRUE(handler->GetConnectionInfo().m_bConflicting);
  bench.Run(2100);
  EXPECT_FALSE(handler->GetConnectionInfo().m_bConflicting);
  EXPECT_TRUE(trace.Contains("Test sensor: Starting Manual restart procedure"));
}

TEST_F(CrelvaneBaseTest, FaultReportsArePublishedOnlyAboveLevelOne) {
  CPublishedMessages<CDeviceError> errors;
  Make();
  Claim();
  bench.Run(1100);
  device.SendFaultReport(9);  // described at level 1
  device.SendFaultReport(21);
  bench.Run(10);
  ASSERT_EQ(errors.Messages().size(), 1u);
  EXPECT_EQ(errors.Messages()[0].m_bFaultCode, 21);
  EXPECT_EQ(errors.Messages()[0].m_dwIdentity, kDeviceId);
  EXPECT_TRUE(trace.Contains("Test sensor: reported fault code: 9 (fault)"));
}

// With an upgrade handler attached, messages of other nodes reach the upgrade handler only: a
// fault report or software identification from elsewhere is not the device's.
TEST_F(CrelvaneBaseTest, WithAnUpgradeAttachedOnlyTheDevicesMessagesReachTheDecoders) {
  CPublishedMessages<CDeviceError> errors;
  Make();
  Claim();
  bench.Run(1100);
  ASSERT_TRUE(handler->StartFirmwareUpgrade(
      std::make_shared<const CFirmwareUpgradeRequest>("/nonexistent.s19", handler->GetConnectionInfo(), false)));
  const uint8_t stranger = 0x90;
  handler->ProcessJ1939Message(1, MessageFrom(stranger, 0xFFCD, {21, 0xFF, kDeviceId}));
  handler->ProcessJ1939Message(1, MessageFrom(stranger, 0xFEDA, {1, '<', 'X', '>'}));
  handler->ProcessJ1939Message(1, MessageFrom(stranger, 0xFE00, {1}));
  bench.Run(10);
  EXPECT_TRUE(errors.Messages().empty());
  EXPECT_EQ(handler->GetConnectionInfo().m_strSoftwareIdentification, "");
  EXPECT_EQ(handler->m_nOtherMessages, 0);

  handler->ProcessJ1939Message(1, MessageFrom(kDeviceAddress, 0xFEDA, {1, '<', 'X', '>'}));
  EXPECT_EQ(handler->GetConnectionInfo().m_strSoftwareIdentification, "X");
}

TEST_F(CrelvaneBaseTest, UpgradeMuteFreezesTheWalkAndUnmuteRestartsIt) {
  Make();
  Claim();
  bench.Run(1100);
  Publish(eDeviceCommandMute);
  EXPECT_TRUE(handler->IsFirmwareUpgradeInProgress());
  Publish(eDeviceCommandUnMute);
  EXPECT_FALSE(handler->IsFirmwareUpgradeInProgress());
  EXPECT_EQ(handler->GetState(), Handler::eStart);
}

TEST_F(CrelvaneBaseTest, ManufacturerCodesAndFunctionInstances) {
  Make();
  struct Case {
    uint64_t name;
    bool strict;
    bool ours;
  } cases[] = {
      {DeviceName(0, 139), false, true},
      {DeviceName(0, 69), false, true},                           // the secondary code counts as the primary one
      {DeviceName(0, 69), true, false},                           // unless the manufacturer is strict
      {DeviceName(0, 100), false, false},                         // another maker
      {DeviceName(1, 139), false, false},                         // an instance the handler does not serve
      {MakeJ1939Name(139, 3, 0, 0, 129, 0, 0, 1), false, false},  // another function
  };
  for (const Case& c : cases) {
    handler->SetStrictManufacturer(c.strict);
    EXPECT_EQ(handler->IsOurDevice(c.name), c.ours) << std::hex << c.name;
  }
}

TEST_F(CrelvaneBaseTest, FunctionInstanceFromTheBits) {
  Make();
  const unsigned cases[][2] = {{1, 0}, {3, 0}, {2, 1}, {4, 2}, {12, 2}, {8, 3}, {16, 0}};
  for (const auto& c : cases) {
    handler->SetFunctionInstanceBits(c[0]);
    EXPECT_EQ(handler->GetFunctionInstance(), c[1]) << c[0];
  }
}

// The PGN takes the data page as bit 16 and the extended data page as bit 17; the destination of a
// PDU1 message is no part of it.
TEST(CrelvaneJ1939Message, PgnAndFill) {
  struct Case {
    uint32_t id;
    uint32_t pgn;
  };
  const Case cases[] = {
      {0x18FF1280, 0x0FF12},  // priority 6, PDU2 0xFF12 from 0x80
      {0x19FF1280, 0x1FF12},  // data page
      {0x1AFF1280, 0x2FF12},  // extended data page
      {0x18EF2380, 0x0EF00},  // PDU1 to 0x23
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CJ1939Message::FromFrame(testing_can::MakeFrame(c.id, {})).GetPGN(), c.pgn) << std::hex << c.id;
  }
  CJ1939Message message;
  message.AppendFill(0xAA, 1780);
  message.AppendFill(0xBB, 6);  // would pass 1785: nothing appended
  EXPECT_EQ(message.GetLength(), 1780u);
  message.AppendFill(0xBB, 5);
  EXPECT_EQ(message.GetLength(), 1785u);
  EXPECT_EQ(message.GetData()[1784], 0xBB);
}

TEST_F(CrelvaneBaseTest, ASoftwareIdentificationOfAConnectedDeviceIsPublished) {
  CPublishedMessages<CDeviceHandlerConnectionInfo> infos;
  Make();
  Claim();
  bench.Run(1100);
  ASSERT_EQ(ConnectionState(), Info::eConnected);
  infos.Clear();
  handler->ProcessJ1939Message(1, MessageFrom(kDeviceAddress, 0xFEDA, {1, '<', '<', 'S', 'N', '1', '>'}));
  EXPECT_EQ(handler->GetConnectionInfo().m_strSoftwareIdentification, "SN1");
  EXPECT_TRUE(trace.Contains("Test sensor: Software serial numbers: <SN1>"));
  ASSERT_NE(infos.WaitFor(1), nullptr);
  EXPECT_EQ(infos.Last()->m_strSoftwareIdentification, "SN1");
}

TEST_F(CrelvaneBaseTest, TheSelfConfigurableBitIsNoNameChange) {
  Make();
  Claim();
  bench.Run(1100);
  trace.Clear();
  const J1939_NAME name = handler->GetDeviceNAME();
  handler->OnDeviceAddressClaimed(1, kDeviceAddress, name ^ (1ULL << 63));
  EXPECT_FALSE(trace.Contains("NAME database update is claimed"));
  handler->OnDeviceAddressClaimed(1, kDeviceAddress, name ^ 1);  // another identity number
  EXPECT_TRUE(trace.Contains("Test sensor: NAME database update is claimed"));
}

// A device that went away: 20 s after the restart without identification it is idle, 10 s later
// its address is asked for, and after 3 s more without a claim it is idle again.
TEST_F(CrelvaneBaseTest, AGoneDeviceIsIdleThenAskedForItsAddress) {
  Make();
  bench.m_vecDevices.clear();  // nothing answers
  // Epochs of 10 ms: the state's clock starts at the first one.
  bench.Run(19990);
  EXPECT_EQ(handler->GetState(), Handler::eStart);
  bench.Run(60);  // 20050
  EXPECT_EQ(handler->GetState(), Handler::eIdle);
  bench.Run(9950);  // 30000
  EXPECT_EQ(handler->GetState(), Handler::eIdle);
  bench.Run(100);  // 30100
  EXPECT_EQ(handler->GetState(), Handler::eWaitingForAddress);
  bench.Run(2900);  // 33000
  EXPECT_EQ(handler->GetState(), Handler::eWaitingForAddress);
  bench.Run(100);  // 33100
  EXPECT_EQ(handler->GetState(), Handler::eIdle);
}

// A foreign device seen again while the conflict lasts is counted once: no second conflict line.
TEST_F(CrelvaneBaseTest, AForeignDeviceSeenAgainIsNoSecondConflict) {
  Make();
  Claim();
  bench.Run(1100);
  CEmulatedCrelvaneDevice other(kDeviceAddress, DeviceName(0, 139, 8), kDeviceId);
  bench.Add(other);
  other.Claim();
  bench.Run(300);
  ASSERT_TRUE(handler->GetConnectionInfo().m_bConflicting);
  other.Claim();
  bench.Run(300);
  EXPECT_EQ(trace.Count("Test sensor: Has a device conflict"), 1u);
  EXPECT_EQ(handler->m_nNoData, 1);
}

}  // namespace
