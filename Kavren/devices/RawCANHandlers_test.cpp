/*
 * Checks frame filtering, value encoding, time-outs and sent bytes of both handlers on a simulated
 * bus. The fixtures collect what the callbacks deliver in vectors. Frames enter through the rig's
 * Receive, which gives them the current time, or directly through OnFrame where a test must choose
 * the time itself, and Run lets time pass so that the no-data timers can expire. The last test
 * feeds pseudo-random traffic to three handlers at once and counts what they send.
 */
#include "Kavren/devices/RawCANHandlers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Info = CDeviceHandlerConnectionInfo;
using testing_can::CJ1939DeviceHandlerTestBench;

constexpr int kKV855Kind = 67;
constexpr int kDLSKind = 69;

// Takes at most eight bytes, the size of a frame's data. The time matters only for frames given
// straight to OnFrame.
CCANFrame Standard(uint32_t id, const Bytes& bytes, DWORD time = 0) {
  CCANFrame frame;
  frame.id = id;
  frame.extended = 0;
  frame.time = time;
  for (uint8_t byte : bytes) frame.data[frame.length++] = byte;
  return frame;
}

Bytes Data(const CCANFrame& frame) { return Bytes(frame.data, frame.data + frame.length); }

class KV855Test : public ::testing::Test {
 protected:
  KV855Test() {
    m_handler.emplace(
        m_rig.m_bus.m_pRouter, Info(kKV855Kind, {}, 0xFF, "KV855", 2, false, 0),
        [this](const CTypicalSensorData& record) { m_readings.push_back(record); }, false);
  }
  void Receive(const CCANFrame& frame) { m_rig.Receive(frame); }
  // What the handler sent: the display's own J1939 traffic is left out.
  std::vector<CCANFrame> Sent() {
    // The handler under test sends 11-bit frames and J1939 uses 29-bit ones, so the extended flag
    // is enough to separate them.
    std::vector<CCANFrame> sent;
    for (const CCANFrame& frame : m_rig.TakeSent())
      if (!frame.extended) sent.push_back(frame);
    return sent;
  }

  CTraceCapture m_trace;
  CJ1939DeviceHandlerTestBench m_rig;
  std::vector<CTypicalSensorData> m_readings;
  // Declared last and so destroyed first, while the rig and the vector its callback writes to
  // still exist.
  std::optional<CKV855DeviceHandler> m_handler;
};

TEST_F(KV855Test, AnglesAreTheArcTangentOfTenThousandthsAndOnlyThreeByteAngleFramesCount) {
  struct Row {
    Bytes data;
    double angle;
  };
  // 0x2710 is 10000, a tangent of 1, and 0xD8F0 is the same with a negative sign. 0x8000 is the
  // lowest signed 16-bit value, -32768, and would come out positive if the word were read as
  // unsigned.
  const Row rows[] = {{{0x02, 0x27, 0x10}, std::atan(1.0)},
                      {{0x02, 0xD8, 0xF0}, -std::atan(1.0)},
                      {{0x02, 0x00, 0x00}, 0.0},
                      {{0x02, 0x80, 0x00}, std::atan(-3.2768)}};
  // This is a well-formed reply, so only the handler's state can be the reason to refuse it.
  Receive(Standard(0x7ED, {0x00, 0x08, 0x00, 0x00, 0x04, 0xD2}));  // a reply nobody asked for
  EXPECT_EQ(m_handler->GetProtocolState(), CKV855DeviceHandler::eWaiting);
  // The rows differ in data, so none of them counts as a repeat even if the clock has not moved
  // between them.
  for (const Row& row : rows) {
    m_readings.clear();
    Receive(Standard(0x96, row.data));
    ASSERT_EQ(m_readings.size(), 1u);
    EXPECT_NEAR(m_readings[0].m_dValue, row.angle, 1e-12);
    EXPECT_EQ(m_readings[0].GetStatus(), eSensorDataValid);
    EXPECT_EQ(m_readings[0].GetKind(), kKV855Kind);
    EXPECT_EQ(m_readings[0].GetTimeStamp(), m_rig.m_bus.m_clock.Now());  // the frame's receive time
  }
  m_readings.clear();
  // Each of these three frames breaks one condition: the length, the identifier width or the
  // identifier. The state stays at eIdentificationAsked because the angles above sent the request
  // and no reply has come.
  Receive(Standard(0x96, {0x02, 0x27, 0x10, 0, 0, 0, 0, 0}));  // length 8
  CCANFrame extended = Standard(0x96, {0x02, 0x27, 0x10});
  extended.extended = 1;
  Receive(extended);
  Receive(Standard(0x97, {0x02, 0x27, 0x10}));
  EXPECT_TRUE(m_readings.empty());
  EXPECT_EQ(m_handler->GetProtocolState(), CKV855DeviceHandler::eIdentificationAsked);
}

TEST_F(KV855Test, IdentifiesConnectsTimesOutAndRestarts) {
  // Discards whatever went out before, so that the count below covers only the answer to the first
  // angle.
  Sent();
  Receive(Standard(0x96, {0x02, 0x27, 0x10}));
  const std::vector<CCANFrame> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, 0x7ECu);
  EXPECT_EQ(sent[0].extended, 0);
  EXPECT_EQ(Data(sent[0]), (Bytes{0x01, 0x08, 0x00, 0x00, 0xCD}));
  EXPECT_EQ(m_handler->GetProtocolState(), CKV855DeviceHandler::eIdentificationAsked);

  // A reply that is not the sensor's changes nothing, is no angle, and does not keep the sensor
  // alive; nor does an angle frame without its leading 2.
  m_readings.clear();
  // The first frame has 9 where the reply needs 8. The second has the bytes of a valid angle under
  // the reply identifier, and the third has the reply's 8 and 0 under the angle identifier, so
  // judging a frame by its bytes alone would let them through.
  Receive(Standard(0x7ED, {0x00, 0x09, 0x00, 0x00, 0x04, 0xD2}));
  Receive(Standard(0x7ED, {0x02, 0x27, 0x10, 0x00, 0x04, 0xD2}));
  Receive(Standard(0x96, {0x03, 0x08, 0x00}));
  EXPECT_TRUE(m_readings.empty());
  EXPECT_EQ(m_handler->GetProtocolState(), CKV855DeviceHandler::eIdentificationAsked);
  // 900 ms lies inside the 1000 ms window that the angle opened. None of the three refused frames
  // restarted it; the reply that follows does.
  m_rig.Run(900);
  Receive(Standard(0x7ED, {0x00, 0x08, 0x00, 0x00, 0x04, 0xD2}));  // 1234
  EXPECT_EQ(m_handler->GetProtocolState(), CKV855DeviceHandler::eRunning);
  EXPECT_EQ(m_handler->GetConnectionInfo().m_softwareVersions.m_application.m_bMajor, 1);
  EXPECT_EQ(m_handler->GetConnectionInfo().m_softwareVersions.m_application.m_bMinor, 234);
  EXPECT_EQ(m_rig.m_handlers.m_infos.States(), std::vector<int32_t>{Info::eConnected});

  // Silence: one no-value reading 1000 ms after the last accepted frame, then disconnected.
  m_readings.clear();
  // Counted from the reply, 990 ms is still inside the window and the next 20 ms cross its end.
  m_rig.Run(990);
  EXPECT_TRUE(m_readings.empty());
  m_rig.Run(20);
  ASSERT_EQ(m_readings.size(), 1u);
  EXPECT_EQ(m_readings[0].GetStatus(), eSensorDataNoData);
  EXPECT_EQ(m_readings[0].m_dValue, rawcan::kNoValue);
  EXPECT_EQ(m_readings[0].m_dSecondValue, rawcan::kNoValue);
  EXPECT_EQ(m_handler->GetProtocolState(), CKV855DeviceHandler::eWaiting);
  m_rig.Run(20000);
  EXPECT_EQ(m_readings.size(), 1u);  // once; the timer waits for the next frame
  EXPECT_EQ(m_rig.m_handlers.m_infos.States(), (std::vector<int32_t>{Info::eConnected, Info::eNotFound}));

  // The next angle asks again; a manual restart drops back to waiting.
  Receive(Standard(0x96, {0x02, 0x00, 0x01}));
  // The time-out put the state back to eWaiting, which is why this angle causes a new request.
  EXPECT_EQ(Sent().size(), 1u);
  (new CMessage<CManualRestart>(std::make_shared<const CManualRestart>()))->Publish();
  CDeviceHandlerTestBench::Serve(*m_handler);
  EXPECT_EQ(m_handler->GetProtocolState(), CKV855DeviceHandler::eWaiting);
  EXPECT_TRUE(m_trace.Contains("KV855: Starting Manual restart procedure"));
}

// A frozen sensor (or a bus that replays its last frame) repeats one frame, time stamp and data:
// the repeat is no reading and does not keep the sensor alive, so the no-data time-out ends it.
TEST_F(KV855Test, AFrameRepeatedWithItsTimeAndDataIsNoNewReading) {
  // The frame goes to OnFrame directly because Receive would stamp it anew each time, and it would
  // no longer be a repeat.
  const CCANFrame frozen = Standard(0x96, {0x02, 0x01, 0x00}, m_rig.m_bus.m_clock.Now());
  m_handler->OnFrame(frozen);
  ASSERT_EQ(m_readings.size(), 1u);
  // Eleven steps of 100 ms run past the 1000 ms limit although frames keep arriving. The repeats
  // that come after the time-out deliver nothing either, because Reset keeps the last angle for
  // comparison.
  for (int i = 0; i < 11; ++i) {
    m_rig.Run(100);
    m_handler->OnFrame(frozen);
  }
  ASSERT_EQ(m_readings.size(), 2u) << "the repeats deliver nothing; the time-out one no-data reading";
  EXPECT_EQ(m_readings[1].GetStatus(), eSensorDataNoData);
  EXPECT_GE(m_readings[1].GetTimeStamp() - frozen.time, CKV855DeviceHandler::kNoDataMs);
  EXPECT_LE(m_readings[1].GetTimeStamp() - frozen.time, CKV855DeviceHandler::kNoDataMs + 100);
  // The same data at a new time is a new reading (a screed that holds its slope).
  m_handler->OnFrame(Standard(0x96, {0x02, 0x01, 0x00}, m_rig.m_bus.m_clock.Now()));
  EXPECT_EQ(m_readings.size(), 3u);
  EXPECT_EQ(m_readings[2].GetStatus(), eSensorDataValid);
}

TEST_F(KV855Test, TheFirstSilenceLastsSevenAndAHalfSeconds) {
  // The constructor starts the timer at 7500 ms, so the silence is reported although no frame ever
  // came; 7400 and 7600 ms lie on either side of the limit.
  m_rig.Run(7400);
  EXPECT_TRUE(m_readings.empty());
  m_rig.Run(200);
  ASSERT_EQ(m_readings.size(), 1u);
  EXPECT_EQ(m_readings[0].GetStatus(), eSensorDataNoData);
}

TEST(DLSIIEncoding, ValuesOutOfRangeAbsentOrNotFiniteAreNoValue) {
  struct Row {
    double value;
    uint16_t tenThousandths, hundredths;
  };
  const double inf = INFINITY;
  // The two limits are independent: 3.2001 is out of range in ten-thousandths but an ordinary 320
  // in hundredths. At -400.0 the scaled value is -40000, which would wrap to 25536. Negative
  // expectations are two's complement, so -125 stands for 65411.
  const Row rows[] = {
      {0.02, 200, 2},
      {-0.0125, static_cast<uint16_t>(-125), static_cast<uint16_t>(-1)},
      {1.234, 12340, 123},
      {3.2, 32000, 320},
      {3.2001, 64000, 320},
      {-3.5, 64000, static_cast<uint16_t>(-350)},
      {327.67, 64000, 32767},
      {327.68, 64000, 64000},                    // would wrap to -32768
      {-400.0, 64000, 64000},                    // would wrap to a positive slope
      {-0.00019, static_cast<uint16_t>(-1), 0},  // toward zero, not rounded
      {-3.2, static_cast<uint16_t>(-32000), static_cast<uint16_t>(-320)},
      {1e308, 64000, 64000},
      {inf, 64000, 64000},
      {-inf, 64000, 64000},
      {NAN, 64000, 64000},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(rawcan::EncodeTenThousandths(row.value), row.tenThousandths) << row.value;
    EXPECT_EQ(rawcan::EncodeHundredths(row.value), row.hundredths) << row.value;
  }
}

class DLSIITest : public ::testing::Test {
 protected:
  // The status identifier decides the side: 40 makes the left controller with unit 0, 48 the right
  // one with unit 1. Earlier traffic is discarded so that the tests can index the sent frames from
  // 0.
  void Make(uint32_t statusId) {
    m_handler.emplace(
        m_rig.m_bus.m_pRouter, Info(kDLSKind, {}, 0xFF, "DLSII2", 2, false, 0),
        [this](const CCANFrame& frame) { m_frames.push_back(frame); }, false, statusId,
        [this](const CDLSIIControlStatusData& record) { m_status.push_back(record); }, false);
    m_rig.TakeSent();
  }

  CTraceCapture m_trace;
  CJ1939DeviceHandlerTestBench m_rig;
  std::vector<CCANFrame> m_frames;
  std::vector<CDLSIIControlStatusData> m_status;
  std::optional<CDLSIIDeviceHandler> m_handler;
};

TEST_F(DLSIITest, CommandsGoToTheUnitsIdentifierWithBigEndianValues) {
  Make(48);  // right: unit 1
  EXPECT_EQ(m_handler->GetUnitCode(), 1);
  m_handler->SendDeviation(0.02, 1.234, 1e308);
  m_handler->SendDeviation(NAN, 400.0, -3.3);
  m_handler->SendSetupValue(0x1234);
  m_handler->SendStatus(5, 0);  // nothing
  m_handler->SendStatus(5, 4);
  m_handler->ForwardCode(7, 9);
  const std::vector<CCANFrame> sent = m_rig.TakeSent();
  // Six calls give five frames, as a status value of 0 sends nothing. The assertion also protects
  // the loop below, which uses the sent count to index the expected list.
  ASSERT_EQ(sent.size(), 5u);
  // In the first frame 200 is 00 C8, 123 is 00 7B and the absent value 64000 is FA 00. In the
  // second all three values are unusable: NaN, 400.0 with a scaled 40000 above 32767, and -3.3
  // beyond 3.2.
  const std::vector<std::pair<uint32_t, Bytes>> expected = {
      {0x2D1, {0x01, 0x00, 0xC8, 0x00, 0x7B, 0xFA, 0x00}},
      {0x2D1, {0x01, 0xFA, 0x00, 0xFA, 0x00, 0xFA, 0x00}},
      {0x2D1, {0xFF, 0x01, 0x13, 0x01, 0x12, 0x34, 0xFF, 0x01}},
      {0x2D1, {0x05, 0x00, 0x04}},
      {0x7ED, {0x01, 0x13, 0x01, 0x00, 0x07, 0x09}},
  };
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].id, expected[i].first) << i;
    EXPECT_EQ(sent[i].extended, 0) << i;
    EXPECT_EQ(Data(sent[i]), expected[i].second) << i;
  }
}

TEST_F(DLSIITest, LeftControllerUsesUnitZero) {
  Make(40);
  // Two different bytes in the value make the order visible: the high byte 01 goes out before 02.
  m_handler->SendStatus(1, 0x0102);
  m_handler->SendDeviation(0.0, 0.0, 0.0);
  const std::vector<CCANFrame> sent = m_rig.TakeSent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].id, 0x2D0u);
  EXPECT_EQ(Data(sent[0]), (Bytes{0x01, 0x01, 0x02}));
  EXPECT_EQ(sent[1].id, 0x2D0u);
}

TEST_F(DLSIITest, ForwardsItsUnitsMessagesTurnsStatusIntoRecordsAndTimesOut) {
  Make(48);
  EXPECT_EQ(m_handler->GetConnectionInfo().m_softwareVersions, CSoftwareVersionPair::NoRequirement());

  // The other unit's messages and foreign frames are not this controller's.
  m_rig.Receive(Standard(0x7EC, {0x00, 0x00, 0x00, 0x11}));
  m_rig.Receive(Standard(0x7EC, {0x00, 0x01}));  // too short to name a unit
  // The code in byte 5 is a valid one, so this frame is refused for its identifier alone: 40
  // belongs to the left controller and this handler was made with 48.
  m_rig.Receive(Standard(40, {0, 0, 0, 0, 0, 1}));
  EXPECT_TRUE(m_frames.empty());
  EXPECT_TRUE(m_status.empty());
  EXPECT_EQ(m_handler->GetProtocolState(), CDLSIIDeviceHandler::eWaiting);

  m_rig.Receive(Standard(0x7EC, {0x00, 0x00, 0x01, 0x11}));
  ASSERT_EQ(m_frames.size(), 1u);
  EXPECT_EQ(m_frames[0].data[3], 0x11);
  EXPECT_EQ(m_handler->GetProtocolState(), CDLSIIDeviceHandler::eRunning);

  struct Row {
    uint8_t code;
    int32_t mode;
  };
  // Codes 2 and 9 have no mode of their own. They must still produce a record, with mode 0, so
  // that the owner learns the mode is unknown.
  for (const Row row : {Row{1, 1}, Row{3, 2}, Row{4, 3}, Row{2, 0}, Row{9, 0}}) {
    m_status.clear();
    m_rig.Receive(Standard(48, {0, 0, 0, 0, 0, row.code}));
    ASSERT_EQ(m_status.size(), 1u);
    EXPECT_EQ(m_status[0].m_nMode, row.mode) << int(row.code);
    EXPECT_FALSE(m_status[0].m_bLeft);
    EXPECT_EQ(m_status[0].GetKind(), kDLSKind);
  }
  EXPECT_EQ(m_rig.m_handlers.m_infos.States(), std::vector<int32_t>{Info::eConnected});

  // Only counted frames keep it connected: the other unit's messages do not.
  for (int i = 0; i < 30; ++i) {
    // Byte 2 names unit 0, so these frames leave the timer alone. Thirty rounds of 100 ms are 3000
    // ms, well past the 2000 ms limit.
    m_rig.Receive(Standard(0x7EC, {0x00, 0x00, 0x00}));
    m_rig.Run(100);
  }
  // One is the message forwarded earlier and the other the marker for the silence; the thirty
  // messages of the other unit added none.
  ASSERT_EQ(m_frames.size(), 2u);
  const CCANFrame& marker = m_frames.back();
  EXPECT_EQ(marker.id, static_cast<uint32_t>(kDLSKind));
  EXPECT_EQ(marker.extended, 1);
  EXPECT_EQ(Data(marker), Bytes(8, 0));
  EXPECT_TRUE(m_trace.Contains("DLSII2: No data timeout"));
  EXPECT_EQ(m_handler->GetProtocolState(), CDLSIIDeviceHandler::eReset);
  EXPECT_EQ(m_rig.m_handlers.m_infos.States(), (std::vector<int32_t>{Info::eConnected, Info::eNotFound}));
  m_rig.Run(10000);
  EXPECT_EQ(m_frames.size(), 2u);  // one marker per silence

  // Too short to hold a code, so the mode is 0, yet the identifier is right: the frame counts as
  // data and brings the handler from eReset back to eRunning.
  m_rig.Receive(Standard(48, {0}));
  EXPECT_EQ(m_handler->GetProtocolState(), CDLSIIDeviceHandler::eRunning);
  EXPECT_EQ(m_status.back().m_nMode, 0);
}

// A flooding, babbling bus: whatever arrives, the handlers send only the sensor's one
// identification request; a controller sends nothing its owner did not ask for.
TEST(RawCANFlood, NothingIsSentThatWasNotAsked) {
  CJ1939DeviceHandlerTestBench rig;
  size_t readings = 0;
  CKV855DeviceHandler sensor(
      rig.m_bus.m_pRouter, Info(kKV855Kind, {}, 0xFF, "KV855", 2, false, 0),
      [&readings](const CTypicalSensorData&) { ++readings; }, false);
  // Both controllers get empty callbacks, so the flood also covers frames that match a handler
  // with nobody to receive them.
  CDLSIIDeviceHandler left(rig.m_bus.m_pRouter, Info(68, {}, 0xFF, "DLSII1", 2, false, 0), {}, false, 40, {}, false);
  CDLSIIDeviceHandler right(rig.m_bus.m_pRouter, Info(69, {}, 0xFF, "DLSII2", 2, false, 0), {}, false, 48, {}, false);
  rig.TakeSent();
  // The fixed start value makes each run see the same sequence, and unsigned arithmetic wraps
  // without undefined behaviour.
  uint32_t noise = 12345;
  for (int i = 0; i < 20000; ++i) {
    noise = noise * 1103515245u + 12345u;
    // The mask keeps the identifier within 11 bits, and the remainder below keeps the length
    // between 0 and 8.
    CCANFrame frame = Standard((noise >> 8) & 0x7FF, {});
    frame.length = static_cast<uint8_t>((noise >> 4) % 9);
    for (int b = 0; b < 8; ++b) frame.data[b] = static_cast<uint8_t>(noise >> (b * 3));
    // Every seventh frame is a proper angle, 2858 in all. The 260 whose index is also a multiple
    // of 11 then lose the angle identifier on the next line, leaving 2598. The bound of 2000
    // readings leaves room for repeats.
    if (i % 7 == 0) frame = Standard(0x96, {0x02, frame.data[1], frame.data[2]});
    if (i % 11 == 0) frame.id = 0x7EC;
    rig.Receive(frame);
    // The clock moves 10 ms per 100 frames, and some angles fall in each such stretch, so the
    // sensor's 1000 ms window does not lapse. A lapse would reset the handler and bring a second
    // request.
    if (i % 100 == 0) rig.Run(10);
  }
  size_t requests = 0;
  for (const CCANFrame& frame : rig.TakeSent()) {
    if (frame.extended) continue;  // the display's own J1939 traffic
    EXPECT_EQ(frame.id, CKV855DeviceHandler::kRequestId);
    ++requests;
  }
  EXPECT_EQ(requests, 1u);  // asked once, and never identified by the noise
  EXPECT_GT(readings, 2000u);
}

}  // namespace
