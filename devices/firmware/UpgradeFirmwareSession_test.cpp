#include "devices/firmware/UpgradeFirmwareSession.h"

#include <gtest/gtest.h>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/firmware/AutomaticControlInhibit.h"
#include "devices/framework/DeviceCommand.h"
#include "devices/testing/DeviceTexts.h"
#include "devices/testing/RequestRecorder.h"

namespace {

using namespace firmware;
using CDeviceCommand = CSimpleMessage<EDeviceCommandEvent, unsigned int>;

constexpr CSoftwareVersion V(BYTE major, BYTE minor) { return {CSoftwareVersion::kNoBuild, major, minor}; }

CDeviceHandlerConnectionInfo Device(BYTE address, const std::string& name, CSoftwareVersion installed,
                                    CSoftwareVersion required = V(1, 0), int expectation = 2) {
  CDeviceHandlerConnectionInfo info(40 + address, CSoftwareVersionPair{required, V(1, 0)}, address, name, expectation,
                                    false, 0);
  info.m_nConnectionState = CDeviceHandlerConnectionInfo::eConnected;
  info.m_softwareVersions = CSoftwareVersionPair{installed, V(1, 0)};
  return info;
}

CFirmwareFileEntry File(int kind, CSoftwareVersion version, bool fromCard = true) {
  return {"\\Card\\file.s", "file.s", kind, version, fromCard};
}

class UpgradeSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAutomaticControlEngagedQuery([this] { return m_bAutomaticControl; });
  }
  void TearDown() override { SetAutomaticControlEngagedQuery(nullptr); }
  DWORD RequestId() const { return m_requests.m_vecRequests.back()->GetId(); }

  CDeviceTexts m_texts;
  CTraceCapture m_trace;
  CRequestRecorder m_requests;
  CPublishedMessages<CDeviceCommand> m_commands;
  bool m_bAutomaticControl = false;
};

TEST_F(UpgradeSessionTest, ListsTheDetectedDevicesTheFileFits) {
  CUpgradeFirmwareSession session(File(0, V(1, 23)));  // a KV83 application
  EXPECT_EQ(session.GetInstructionText(), 20350u);
  CDeviceHandlerConnectionInfo notFound = Device(9, "KV83 Left", V(1, 20));
  notFound.m_nConnectionState = CDeviceHandlerConnectionInfo::eNotFound;
  session.SetDevices({Device(9, "KV83 Left", V(1, 20)), Device(30, "KV755", V(1, 0)), notFound,
                      Device(9, "KV83 Right", V(1, 10), V(1, 0), 0), Device(9, "KV83 Aux", V(1, 10), V(1, 0), 1)});
  ASSERT_EQ(session.GetDevices().size(), 2u) << "state set; expectation 2, or 1";
  EXPECT_EQ(session.GetRowText(0), "KV83 Left\tV1.20");
  EXPECT_EQ(session.GetRowText(1), "KV83 Aux\tV1.10");

  CUpgradeFirmwareSession loader(File(kKindLoader, V(2, 0)));
  EXPECT_EQ(loader.GetInstructionText(), 20339u);
  loader.SetDevices({Device(9, "KV83", V(1, 20)), Device(68, "KV835", V(1, 0)), Device(30, "KV755", V(1, 0))});
  EXPECT_EQ(loader.GetDevices().size(), 2u) << "the loader is offered to the families that list it";
}

TEST_F(UpgradeSessionTest, WarningsBeforeTheUpgrade) {
  CUpgradeFirmwareSession downgrade(File(0, V(1, 0)));
  downgrade.SetDevices({Device(9, "KV83", V(1, 20), V(1, 5))});
  const CUpgradeWarnings below = downgrade.GetWarnings(0);
  EXPECT_EQ(below.m_version.m_uReason, 20353u);
  EXPECT_TRUE(m_trace.Contains(
      "WARNING - Upgrade Firmware: The selected file is a lower version than required and a lower version than "
      "currently installed."));
  EXPECT_EQ(below.m_nMonitorVariant, -1);
  EXPECT_FALSE(below.m_bDisconnectOthers);

  CUpgradeFirmwareSession monitor(File(kKindKJ225Monitor, V(3, 0)));
  monitor.SetDevices({Device(50, "KJ225 Receiver", V(1, 0))});
  EXPECT_EQ(monitor.GetWarnings(0).m_nMonitorVariant, 1);

  CUpgradeFirmwareSession sensor(File(15, V(1, 5)));
  sensor.SetDevices({Device(4, "UW755-Left", V(1, 0))});
  const CUpgradeWarnings others = sensor.GetWarnings(0);
  EXPECT_TRUE(others.m_bDisconnectOthers);
  EXPECT_EQ(others.m_strFamily, "UW755");

  CUpgradeFirmwareSession oldGX739(File(22, V(1, 5)));
  oldGX739.SetDevices({Device(53, "GX739", V(1, 0))});
  EXPECT_FALSE(oldGX739.GetWarnings(0).m_bDisconnectOthers) << "a GX739 below 1.01";
  CUpgradeFirmwareSession newGX739(File(22, V(1, 5)));
  newGX739.SetDevices({Device(53, "GX739", V(1, 2))});
  EXPECT_TRUE(newGX739.GetWarnings(0).m_bDisconnectOthers);
  EXPECT_TRUE(m_trace.Contains("CUpgradeFirmwareDialog device name (GX739) does not have a space or a dash!"));
}

TEST_F(UpgradeSessionTest, ProgressAndTheFinalOutcome) {
  CUpgradeFirmwareSession session(File(0, V(1, 23)));
  session.SetDevices({Device(9, "KV83", V(1, 20))});
  std::string refusal;
  ASSERT_TRUE(session.Start(0, &refusal));
  ASSERT_EQ(m_requests.m_vecRequests.size(), 1u);
  const auto* request = dynamic_cast<const CFirmwareUpgradeRequest*>(m_requests.m_vecRequests[0].get());
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->m_strFilePath, "\\Card\\file.s");
  EXPECT_FALSE(request->m_bLoadAsLoader);
  EXPECT_TRUE(m_trace.Contains(
      "Upgrade Firmware: Start upgrade of application firmware 1.23 to device ecu=0x09 (actual ecu=0x00)"));

  EXPECT_FALSE(session.OnResponse(RequestId() + 1, 13, 50)) << "another request's response";
  EXPECT_TRUE(session.OnResponse(RequestId(), 13, 40));
  EXPECT_EQ(session.GetProgress(), 40u);
  EXPECT_TRUE(session.IsRunning());
  EXPECT_TRUE(m_commands.Messages().empty());
  EXPECT_TRUE(session.OnResponse(RequestId(), 0, 100));
  EXPECT_TRUE(session.IsFinished());
  EXPECT_TRUE(m_trace.Contains("Application firmware 1.23 upgrade to device ecu=0x09 - successful."));
  ASSERT_EQ(m_commands.Messages().size(), 1u);
  EXPECT_EQ(static_cast<int>(m_commands.Messages()[0].GetEvent()), 1) << "the J1939 stacks resume";
  EXPECT_EQ(session.GetRowText(0), "KV83\t") << "the upgraded row loses its version";
}

TEST_F(UpgradeSessionTest, EscDuringAnUpgradeAsksForTheCancelAndWaitsForTheOutcome) {
  CUpgradeFirmwareSession session(File(0, V(1, 23)));
  session.SetDevices({Device(9, "KV83", V(1, 20))});
  ASSERT_TRUE(session.Start(0, nullptr));
  session.OnResponse(RequestId(), 13, 10);
  EXPECT_FALSE(session.OnEscape()) << "the dialog stays to show the outcome";
  EXPECT_FALSE(session.OnEscape());
  EXPECT_EQ(m_requests.m_vecUpdates, (std::vector<LONG>{CUpgradeFirmwareSession::kUpdateCancel}));
  EXPECT_TRUE(session.IsRunning());
  session.OnResponse(RequestId(), 2, 10);
  EXPECT_TRUE(m_trace.Contains("Application firmware 1.23 upgrade to device ecu=0x09 - has been cancelled."));
  EXPECT_EQ(GetUpgradeOutcome(session.GetFinalStatus()).m_uText, 20367u);
  EXPECT_TRUE(session.OnEscape()) << "finished: Esc ends the dialog";
  EXPECT_TRUE(session.IsCancelled());
  EXPECT_FALSE(session.Start(0, nullptr)) << "a cancelled dialog sends no request";
}

TEST_F(UpgradeSessionTest, NoRequestWhileAutomaticControlIsEngaged) {
  m_bAutomaticControl = true;
  CUpgradeFirmwareSession session(File(0, V(1, 23)));
  session.SetDevices({Device(9, "KV83", V(1, 20))});
  std::string refusal;
  EXPECT_FALSE(session.Start(0, &refusal));
  EXPECT_EQ(refusal, CUpgradeFirmwareSession::kAutomaticControlText);
  EXPECT_TRUE(m_requests.m_vecRequests.empty());
  EXPECT_TRUE(m_trace.Contains("Upgrade Firmware: not started while automatic control is engaged"));
  m_bAutomaticControl = false;
  EXPECT_TRUE(session.Start(0, &refusal));
}

TEST_F(UpgradeSessionTest, CardRemovalCancelsAndPowerOffAborts) {
  CUpgradeFirmwareSession fromCard(File(0, V(1, 23), true));
  fromCard.SetDevices({Device(9, "KV83", V(1, 20))});
  EXPECT_FALSE(fromCard.OnStorageCardEvent(4)) << "only removal counts";
  EXPECT_TRUE(fromCard.OnStorageCardEvent(3)) << "no upgrade pending: the dialog closes";
  ASSERT_TRUE(fromCard.Start(0, nullptr));
  EXPECT_FALSE(fromCard.OnStorageCardEvent(3));
  EXPECT_EQ(m_requests.m_vecUpdates, (std::vector<LONG>{CUpgradeFirmwareSession::kUpdateCancel}));

  CUpgradeFirmwareSession fromDisk(File(0, V(1, 23), false));
  fromDisk.SetDevices({Device(9, "KV83", V(1, 20))});
  EXPECT_FALSE(fromDisk.OnStorageCardEvent(3)) << "a disk file does not care about the card";

  ASSERT_TRUE(fromDisk.Start(0, nullptr));
  fromDisk.OnPowerOff();
  EXPECT_EQ(m_requests.m_vecUpdates.back(), CUpgradeFirmwareSession::kUpdateAbort);
  EXPECT_TRUE(fromDisk.GetDevices().empty());
  EXPECT_TRUE(m_trace.Contains("Upgrade Firmware: Power was switched off during an upgrade."));
  EXPECT_TRUE(fromDisk.OnResponse(m_requests.m_vecRequests.back()->GetId(), 3, 0)) << "a late outcome is still taken";
}

}  // namespace
