/*
 * Runs whole and interrupted upgrades against an emulated boot monitor and checks what the J1939
 * handler adds to the raw protocol. Each test claims the device's address, writes an S-record
 * file, starts a handler through J1939Factory and steps the bench. The results are then read from
 * the sent frames, the trace, the reported status and counters in the observers and the stack's
 * owner. The fixture owns both stacks, and the handler has to go before them.
 */
#include "devices/firmware/J1939FirmwareUpgradeRequestHandler.h"

#include <gtest/gtest.h>

#include <optional>

#include "devices/testing/FirmwareUpgradeBench.h"
#include "devices/testing/SRecordFixture.h"
#include "devices/testing/TestFrames.h"

namespace {

using namespace testing_firmware;
using namespace Lindove;

constexpr J1939_NAME kDisplayName = 0xB00082001160007BULL;
constexpr J1939_NAME kDeviceName = 0x0000810011600005ULL;
constexpr uint8_t kDisplayAddress = 0xF6;
// Works out as 0x18FFCAF6, so a broadcast sent from another source address would not be counted.
constexpr uint32_t kSbootBroadcastId = 0x18FFCA00u | kDisplayAddress;  // priority 6, PGN 0xFFCA, from the display

struct Owner : CJ1939CallbackImplementorBase {
  // Matching by NAME rather than by address lets one stack follow the device through the addresses
  // that a test claims in turn.
  bool IsOwnDevice(const J1939_NAME& name) override { return name == kDeviceName; }
  void OnMessageReceived(const CJ1939Message&) override { ++m_nMessages; }
  int m_nMessages = 0;
};

// The display's control-box stack and the device's remote-device stack on the bench's port, with
// the device's address claimed.
class J1939FirmwareUpgradeTest : public CFirmwareUpgradeBench {
 protected:
  void SetUp() override {
    CFirmwareUpgradeBench::SetUp();
    if (!HaveSrecCat()) GTEST_SKIP() << "srec_cat (Debian's srecord) is not installed";
    m_controlBox.emplace(m_bus.m_pRouter, kDisplayName, kDisplayAddress, "SW", CSoftwareVersionRecord{});
    m_bus.Epoch();
    // Just past the 250 ms that J1939 leaves for contesting an address claim.
    m_bus.Run(260);
    m_pStack = std::make_shared<CJ1939_RemoteDeviceHandlerStack>(*m_controlBox, m_owner, "Device", 5000, false);
    m_bus.TakeSent();
  }
  // The handler's destructor still calls into the remote-device stack, and that stack was built on
  // a reference to the control box, so they go in this order. The handler also shares ownership of
  // the stack: resetting m_pStack first would not end it.
  void TearDown() override {
    m_pHandler.reset();
    m_pStack.reset();
    m_controlBox.reset();
    CFirmwareUpgradeBench::TearDown();
  }
  void ClaimAddress(uint8_t address) {
    // PGN 0xEE00 (address claimed) to the global address 0xFF, with the claimed address as the
    // source; address 40 gives 0x18EEFF28.
    CCANFrame claim = testing_can::MakeFrame(0x18EEFF00u | address, {});
    // A claim's data is the eight-byte NAME, written into the frame on the next line.
    claim.length = 8;
    J1939::WriteName(claim.data, kDeviceName);
    m_bus.Receive(claim);
    m_bus.Run(260);
    m_bus.TakeSent();
  }
  Factory J1939Factory() {
    return [this](std::shared_ptr<const CFirmwareUpgradeRequest> request) -> std::unique_ptr<Handler> {
      return std::make_unique<CJ1939FirmwareUpgradeRequestHandler>(std::move(request), m_pStack, 5000);
    };
  }
  std::vector<std::vector<uint8_t>> Broadcasts() const {
    std::vector<std::vector<uint8_t>> result;
    for (const CCANFrame& frame : m_sent) {
      if (frame.id == kSbootBroadcastId) result.emplace_back(frame.data, frame.data + frame.length);
    }
    return result;
  }
  // SBOOT goes out under the same identifier but with two bytes, so the length and the first byte
  // pick out download done.
  size_t RawDownloadDones() const {
    size_t count = 0;
    for (const CCANFrame& frame : m_sent)
      count += frame.id == kSbootId && frame.length == 1 && frame.data[0] == kDownloadDone;
    return count;
  }

  Owner m_owner;
  std::optional<CJ1939_ControlBoxHandlerStack> m_controlBox;
  std::shared_ptr<CJ1939_RemoteDeviceHandlerStack> m_pStack;
};

// The broadcasts are compared as a complete ordered list, so an additional or missing announcement
// fails as well.
TEST_F(J1939FirmwareUpgradeTest, UpgradeThroughTheStackAnnouncesSbootAndDownloadDone) {
  ClaimAddress(40);
  SRecordOptions options;
  ASSERT_TRUE(WriteSRecordFile(Host("app.s"), MakeImage(2000), options));
  int previousCalls = 0;
  // Set before the handler exists, so this is the observer that the handler finds and has to put
  // back.
  m_pStack->SetRawFrameObserver([&previousCalls](const CCANFrame&) { ++previousCalls; });
  Start("\\app.s", 40, false, J1939Factory());
  EXPECT_TRUE(RunToEnd());
  EXPECT_EQ(m_progress.LastStatus(), eUpgradeSucceeded);
  EXPECT_EQ(m_monitor.FlashFrom(options.offset), SrecCatBinary(Host("app.s"), options.offset));
  EXPECT_EQ(Broadcasts(), (std::vector<std::vector<uint8_t>>{{kSboot, 40, kDisplayAddress}, {kDownloadDone}}));
  EXPECT_TRUE(m_trace.Contains("Upgrade Firmware: Sending SBOOT to address 0xf6"));
  EXPECT_EQ(RawDownloadDones(), 1u);  // the handler went after its download done: nothing more
  // While the handler ran, the observer it found saw nothing; now it has it back.
  EXPECT_EQ(previousCalls, 0);
  m_bus.Receive(testing_can::MakeFrame(0x544152, {40}));
  EXPECT_EQ(previousCalls, 1);
}

TEST_F(J1939FirmwareUpgradeTest, SbootBroadcastCarriesTheDisplaysAddressExceptForSomeTargets) {
  SRecordOptions options;
  ASSERT_TRUE(WriteSRecordFile(Host("app.s"), MakeImage(600), options));
  // LoadFile takes a loader only when its first address is at most 0x80001, and 0x1000 is.
  options.offset = 0x1000;  // target 24 takes loaders only
  ASSERT_TRUE(WriteSRecordFile(Host("loader.s"), MakeImage(600), options));
  struct Case {
    uint8_t target;
    std::vector<uint8_t> data;
  };
  const Case cases[] = {
      {4, {kSboot, 4}},
      {6, {kSboot, 6}},
      {24, {kSboot, 24}},
      {25, {kSboot, 25, kDisplayAddress}},
      {40, {kSboot, 40, kDisplayAddress}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.target));
    ClaimAddress(c.target);
    ASSERT_EQ(m_pStack->GetPeerAddress(), c.target);
    // Drops the previous case's frames, so that the single broadcast counted below belongs to this
    // case.
    m_sent.clear();
    m_trace.Clear();
    m_monitor = CEmulatedBootMonitor(c.target);
    // With no answer to SBOOT the upgrade stays at its first step, and nothing but the
    // announcement needs checking.
    m_monitor.m_eSilentAt = CEmulatedBootMonitor::eSboot;
    Start(c.target == 24 ? "\\loader.s" : "\\app.s", c.target, false, J1939Factory());
    // ProcessPeriodic needs three calls to get this far: one loads the file, one leaves
    // eFileLoaded and one sends SBOOT.
    Step();
    Step();
    Step();
    ASSERT_EQ(Broadcasts().size(), 1u);
    EXPECT_EQ(Broadcasts()[0], c.data);
    // The trace line is written only along with the third byte, so a two-byte broadcast must leave
    // none.
    EXPECT_EQ(m_trace.Contains("Upgrade Firmware: Sending SBOOT to address"), c.data.size() == 3);
    EXPECT_EQ(m_monitor.m_uSboots, 1u);  // the raw SBOOT went too
    m_pHandler.reset();
    Deliver();
  }
}

TEST_F(J1939FirmwareUpgradeTest, DeletionMidwaySendsOneRawDownloadDoneAndRestoresTheObserver) {
  ClaimAddress(40);
  SRecordOptions options;
  ASSERT_TRUE(WriteSRecordFile(Host("app.s"), MakeImage(5000), options));
  int previousCalls = 0;
  m_pStack->SetRawFrameObserver([&previousCalls](const CCANFrame&) { ++previousCalls; });
  Start("\\app.s", 40, false, J1939Factory());
  while (m_monitor.m_uRecords < 3) Step();
  // FinishOnDestruction sends the download done through SendBaseDownloadDone, past the override
  // that would broadcast it.
  m_pHandler.reset();
  m_answers.clear();  // the device's answers to the last step find no handler
  Deliver();
  EXPECT_EQ(RawDownloadDones(), 1u);
  EXPECT_EQ(Broadcasts(),
            (std::vector<std::vector<uint8_t>>{{kSboot, 40, kDisplayAddress}}));  // no download-done broadcast
  // No cancel was requested, so the interrupted upgrade counts as a device error.
  EXPECT_EQ(m_progress.LastStatus(), eUpgradeDeviceError);
  EXPECT_EQ(previousCalls, 0);
  m_bus.Receive(testing_can::MakeFrame(0x425552, {}));
  EXPECT_EQ(previousCalls, 1);
}

// The handler only looks at the port's frames: the device's J1939 traffic still reaches its stack.
TEST_F(J1939FirmwareUpgradeTest, TheDevicesJ1939MessagesStillReachTheStackDuringTheUpgrade) {
  ClaimAddress(40);
  SRecordOptions options;
  ASSERT_TRUE(WriteSRecordFile(Host("app.s"), MakeImage(2000), options));
  Start("\\app.s", 40, false, J1939Factory());
  Step();
  Step();
  ASSERT_TRUE(m_pHandler);
  // The address claim may have been counted already, so only the increase is checked.
  const int before = m_owner.m_nMessages;
  m_bus.Receive(testing_can::MakeFrame(0x18FF1228, {0x01, 0x02}));  // priority 6, PGN 0xFF12 from 40
  EXPECT_EQ(m_owner.m_nMessages, before + 1);
}

}  // namespace
