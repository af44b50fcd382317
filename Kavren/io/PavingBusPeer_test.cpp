// The paving I/O manager on the program's own CAN ports (the Vector adapter kind over the build's
// virtual driver library), with a peer node on each bus: what the display's node puts on the
// machine bus, and nothing on the raw-CAN bus.

#include <gtest/gtest.h>

#include "Kavren/io/ControlBoxHandler.h"
#include "Kavren/io/DiagnosticMessage.h"
#include "Kavren/io/testing/IOManagerRig.h"
#include "Kavren/settings/PavingKeys.h"
#include "devices/testing/CANAdapterTest.h"

namespace kavren {
namespace {

class PavingBusPeer : public testing_can::CCANAdapterTest {
 protected:
  void SetUp() override {
    CCANAdapterTest::SetUp();
    if (!HaveLibrary("vcand32")) GTEST_SKIP() << "libvcand32.so is not built; build the vcand32 target";
    m_apBuses[0] = Wire("vcand32", "0");
    m_apBuses[1] = Wire("vcand32", "1");
    for (size_t i = 0; i < 2; ++i) m_apPeers[i] = m_apBuses[i]->Attach("peer");
  }
  void TearDown() override {
    m_rig.Destroy();
    for (auto& peer : m_apPeers)
      if (peer) peer->Detach();
    CCANAdapterTest::TearDown();
  }
  std::vector<host::VirtualCANFrame> Received(int bus) {
    std::vector<host::VirtualCANFrame> frames;
    host::VirtualCANEntry entry;
    while (m_apPeers[static_cast<size_t>(bus)]->Receive(&entry)) frames.push_back(entry.frame);
    return frames;
  }
  static size_t CountWithId(const std::vector<host::VirtualCANFrame>& frames, uint32_t id) {
    size_t count = 0;
    for (const auto& frame : frames) count += frame.id == id ? 1 : 0;
    return count;
  }

  std::shared_ptr<host::CVirtualCANBus> m_apBuses[2];
  std::shared_ptr<host::CVirtualCANNode> m_apPeers[2];
  testing::CIOManagerRig m_rig;
};

TEST_F(PavingBusPeer, TheDisplayClaims246BroadcastsTheTimeAndSendsDiagnostics) {
  m_rig.UseRealPorts();
  m_rig.Options().machineType = ePaver;
  m_rig.Options().controlBoxSerial = "JX-4711";
  m_rig.Create();
  m_rig.Start();
  const DWORD start = m_rig.Clock().Now();
  for (int i = 0; i < 8; ++i) m_rig.Advance(100);
  auto frames = Received(0);
  ASSERT_GE(CountWithId(frames, 0x18EEFFF6u), 1u) << "the address claim from 246";
  for (const auto& frame : frames) {
    if (frame.id != 0x18EEFFF6u) continue;
    uint64_t name = 0;
    for (int b = 7; b >= 0; --b) name = (name << 8) | frame.data[b];
    EXPECT_EQ(name, CControlBoxHandler::BuildName("JX-4711"));
  }

  for (const EDiagnosticKind kind :
       {eKerbAndGutterPositioningDiagnostics, eDebugPositions, eScreedModelData, eCalibrationMeasurements}) {
    CDiagnosticMessageBuilder(kind).Publish();
  }
  m_rig.Settle();
  frames = Received(0);
  ASSERT_EQ(CountWithId(frames, 0x18FFD9F6u), 4u);
  uint8_t kind = 1;
  for (const auto& frame : frames) {
    if (frame.id != 0x18FFD9F6u) continue;
    EXPECT_EQ(frame.data[0], 67);
    EXPECT_EQ(frame.data[1], kind++);
  }

  // The time every 10 000 ms from the I/O manager's start, on the epochs' beat.
  while (m_rig.Clock().Now() - start < 25000) m_rig.Advance(120);
  frames = Received(0);
  EXPECT_EQ(CountWithId(frames, 0x18FFD6F6u), 2u);
  for (const auto& frame : frames) {
    if (frame.id == 0x18FFD6F6u) {
      EXPECT_EQ(frame.data[0], 1);
    }
  }
  EXPECT_TRUE(Received(1).empty()) << "nothing of the display's goes on the raw-CAN bus";
}

}  // namespace
}  // namespace kavren
