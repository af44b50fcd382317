// The display's own J1939 node: its NAME from the serial number, the time broadcast's timing and
// bytes, and the diagnostic messages it sends for the positioning and control parts.

#include "Kavren/io/ControlBoxHandler.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Kavren/io/DiagnosticMessage.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/j1939/J1939Heartbeat.h"
#include "devices/testing/DeviceTexts.h"
#include "devices/testing/MemoryCANPort.h"

namespace kavren {
namespace {

constexpr uint64_t kUnixSeconds = 1798540215;  // 2026-12-29 10:30:15 UTC
// The same moment in 100 ns units since 1601: (1798540215 + 11644473600) * 10 000 000, plus 2 500
// 000 for the 250 ms.
constexpr uint64_t kFileTimeAt250ms = 134430138152500000ULL;

TEST(PavingControlBoxName, TheSerialNumbersDigitsBecomeTheIdentityNumber) {
  struct Case {
    const char* serial;
    uint32_t identity;
  } cases[] = {
      {"AB-0-1x2-3y45", 12345},
      {"NoSerial", 0},
      {"", 0},
      // 4 000 000 000 keeps its low 21 bits.
      {"4000000000", 4000000000u & 0x1FFFFF},
  };
  // Letters and dashes are skipped, so "AB-0-1x2-3y45" reads as 012345. Text without digits gives
  // 0. 4000000000 is 0xEE6B2800, whose low 21 bits are 0x0B2800, or 731136. The second check shows
  // that a large serial number doesn't spill into the NAME's other fields.
  for (const Case& c : cases) {
    const J1939_NAME name = CControlBoxHandler::BuildName(c.serial);
    EXPECT_EQ(name & 0x1FFFFF, c.identity) << c.serial;
    EXPECT_EQ(name & ~0x1FFFFFULL, CControlBoxHandler::kNameBase) << c.serial;
  }
  EXPECT_EQ(CControlBoxHandler::BuildIdentification("1.10", "JX12"), "ZVKR_PROD*Quillo*ZVKR_VER*1.10*ZVKR_DSN*JX12*");
}

// Brings the handler up on an in-memory CAN port with its address already claimed, so each test
// starts from a node that may send.
class PavingControlBox : public ::testing::Test {
 protected:
  PavingControlBox()
      : m_pPort(std::make_shared<testing_can::CMemoryCANPort>(0)),
        m_pRouter(std::make_shared<CCANFrameRouter>(m_pPort, nullptr)) {
    m_pPort->Open();
    CSoftwareVersionPair version;
    version.m_application = CSoftwareVersion(CSoftwareVersion::kNoBuild, 1, 10);
    // The clock reads m_nFileTime at each call, so the time sent stays fixed while the driven tick
    // moves on.
    m_pHandler = std::make_unique<CControlBoxHandler>(m_pRouter, "1.10", version, "JX-12",
                                                      [this] { return UInt64ToFileTime(m_nFileTime); });
    // The driven tick hasn't moved since the handler was built, so this is the tick from which its
    // broadcast period counts.
    m_dwConstructed = m_clock.Now();
    // The address claim: the port's status starts it, 251 ms without contention ends it.
    m_pRouter->PollPortStatus();
    m_clock.Advance(300);
    // Published after the advance, so the heartbeat is handled at a tick past the 251 ms.
    PublishJ1939Heartbeat();
    // Drops the claim's own frames, so the tests count just what they cause.
    m_pPort->ClearSent();
  }

  // Takes everything sent since the last call and keeps the frames of one PGN. The shift drops the
  // source address and the mask drops the priority: 0x18FFD6F6 gives 0xFFD6. Frames of other PGNs
  // are lost to later calls.
  std::vector<CCANFrame> SentWithPgn(uint32_t pgn) {
    std::vector<CCANFrame> frames;
    for (const CCANFrame& frame : m_pPort->TakeSent())
      if (((frame.id >> 8) & 0x3FFFF) == pgn) frames.push_back(frame);
    return frames;
  }

  CDeviceTexts m_texts;
  // Declared before the handler, so the driven tick is in place when the handler is built and
  // outlives it.
  CDrivenTickClock m_clock;
  std::shared_ptr<testing_can::CMemoryCANPort> m_pPort;
  std::shared_ptr<CCANFrameRouter> m_pRouter;
  std::unique_ptr<CControlBoxHandler> m_pHandler;
  uint64_t m_nFileTime = kFileTimeAt250ms;
  DWORD m_dwConstructed = 0;
};

TEST_F(PavingControlBox, ClaimsAddress246) {
  EXPECT_EQ(m_pHandler->GetStack()->GetOwnAddress(), 246);
  EXPECT_EQ(m_pHandler->GetConnectionInfo().m_strSystemDeviceName, "Control Box");
}

TEST_F(PavingControlBox, TheTimeGoesOutEvery10000msWithUnixSecondsAndMilliseconds) {
  struct Step {
    DWORD sinceConstruction;
    bool sends;
  } steps[] = {{9999, false}, {10000, true}, {19999, false}, {20000, true}, {20001, false}, {35000, true}};
  // 20001 shows that a send starts a new period. 35000 shows that a late call sends one frame and
  // doesn't make up for the time missed.
  for (const Step& step : steps) {
    m_pHandler->SendTimeBroadcast(m_dwConstructed + step.sinceConstruction);
    const auto frames = SentWithPgn(CControlBoxHandler::kPgnTimeBroadcast);
    ASSERT_EQ(frames.size(), step.sends ? 1u : 0u) << step.sinceConstruction;
    if (!step.sends) continue;
    const CCANFrame& frame = frames[0];
    // Priority 6 shifted left by two bits gives 0x18, then come PGN 0xFFD6 and source address 246
    // (0xF6).
    EXPECT_EQ(frame.id, 0x18FFD6F6u);
    ASSERT_EQ(frame.length, 8);
    // 1798540215 is 0x6B338BB7, sent from its lowest byte up; 250 ms fits in one byte, so the next
    // is 0.
    const uint8_t expected[8] = {1, 0xB7, 0x8B, 0x33, 0x6B, 250, 0, 0};
    EXPECT_EQ(std::memcmp(frame.data, expected, 8), 0);
  }
  static_cast<void>(kUnixSeconds);
}

TEST_F(PavingControlBox, DiagnosticMessagesGoOutFromTheClaimedAddress) {
  CDiagnosticMessageBuilder single(eScreedModelData);
  single.AddFloat(1.0f);
  // The builder leaves the null address 0xFE as the source; the sent frame below has 0xF6 in its
  // place.
  EXPECT_EQ(single.GetMessage().GetIdentifier(), 0x18FFD9FEu);
  m_pHandler->ProcessMessage(std::make_shared<const CJ1939DiagnosticMessage>(single.GetMessage()));
  const auto frames = SentWithPgn(CJ1939DiagnosticMessage::kPgn);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].id, 0x18FFD9F6u);
  // 1.0f has the bits 0x3F800000, so its bytes go out as 00 00 80 3F.
  const uint8_t expected[6] = {67, 3, 0x00, 0x00, 0x80, 0x3F};
  ASSERT_EQ(frames[0].length, 6);
  EXPECT_EQ(std::memcmp(frames[0].data, expected, 6), 0);

  // Longer ones go out as a broadcast transfer: its announce first.
  CDiagnosticMessageBuilder longer(eDebugPositions);
  longer.AddFloat(1.0f).AddFloat(2.0f);
  m_pHandler->ProcessMessage(std::make_shared<const CJ1939DiagnosticMessage>(longer.GetMessage()));
  // Two leading bytes and two floats make 10 bytes, more than the 8 of a single CAN frame. Just
  // the announce is out at this point, as no time has passed for the data packets.
  const auto announce = m_pPort->TakeSent();
  ASSERT_EQ(announce.size(), 1u);
  // The mask leaves the PGN and destination: connection management (0xEC) to everyone (0xFF). Byte
  // 0 is then the broadcast announce's control byte and byte 1 the low byte of the message length.
  EXPECT_EQ(announce[0].id & 0x00FFFF00, 0x00ECFF00u);
  EXPECT_EQ(announce[0].data[0], 32);
  EXPECT_EQ(announce[0].data[1], 10);
}

TEST(PavingDiagnosticMessage, AValueThatWouldPassTheLimitIsDroppedWhole) {
  CDiagnosticMessageBuilder builder(eCalibrationMeasurements);
  for (int i = 0; i < 500; ++i) builder.AddFloat(static_cast<float>(i));
  // Two leading bytes and 445 whole floats fit in 1785 bytes.
  EXPECT_EQ(builder.GetMessage().GetLength(), 2u + 4u * 445u);
  EXPECT_EQ(builder.GetMessage().GetByte(0), 67);
  EXPECT_EQ(builder.GetMessage().GetByte(1), 4);
}

}  // namespace
}  // namespace kavren
