/*
 * Exercises the heading decoder alone, then the serial handler without a port, the serial handler
 * on a pseudo-terminal, and the bus handler with a scripted peer. Delivered records are collected
 * in a Readings object and published connection states in the bench, so a test feeds input and
 * then compares both lists. Time comes from the bench: a heartbeat with an argument moves the tick
 * on, which lets timeouts be tested without waiting for them.
 */
#include "Kavren/devices/HeadingCompassHandlers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/PtyPair.h"
#include "devices/testing/ScriptedJ1939Peer.h"
#include "host/testing/Eventually.h"

namespace {

using Info = CDeviceHandlerConnectionInfo;
using testing_can::CJ1939DeviceHandlerTestBench;
using testing_can::CScriptedJ1939Peer;

constexpr int kKind = 89;
constexpr double kNone = CTypicalSensorData::kNoValue;
// Radians in one degree, taken from the library constant and so independent of the decoder's own
// pi.
constexpr double kDegree = std::numbers::pi / 180.0;

// The sentence with its checksum, carriage return and line feed.
std::string Sentence(const std::string& body) {
  // The sum covers the body alone, so callers pass it without "$" and "*".
  unsigned sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  // Upper-case digits, padded to two, because the handler rejects lower-case ones; five characters
  // and the terminator fit in the tail.
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

struct Readings {
  CHeadingDecoder::Sink Sink() {
    // The callback keeps a pointer to this object, so a Readings must stay in place and outlive
    // the decoder or handler that holds the callback.
    return [this](const CTypicalSensorData& record) { all.push_back(record); };
  }
  std::vector<CTypicalSensorData> all;
};

TEST(HeadingDecoder, HdtFieldsInDegreesBecomeRadiansAndAnythingElseNoValue) {
  // Provides the clock that the decoder takes its time stamps from, compared below.
  CDeviceHandlerTestBench bench;
  Readings readings;
  const CHeadingDecoder decoder(readings.Sink(), false, kKind);
  struct Row {
    std::string sentence;
    double heading;  // kNone: the no-value record
  };
  // The first row is a literal, so one case does not depend on Sentence(). The negative row has a
  // space before the number, which strtod skips, and shows that headings are not brought into the
  // range 0 to 360. "1e999" overflows to infinity and is refused like "inf".
  const Row rows[] = {
      {"$GPHDT,123.4,T*31\r\n", 123.4 * kDegree},
      {Sentence("GPHDT,0.0,T"), 0.0},
      {Sentence("GPHDT,359.999,T"), 359.999 * kDegree},
      {Sentence("GPHDT, -12.5,T"), -12.5 * kDegree},
      {Sentence("GPHDT,,T"), kNone},     // empty field: too short
      {Sentence("GPHDT,abc,T"), kNone},  // no number
      {Sentence("GPHDT,nan,T"), kNone},
      {Sentence("GPHDT,inf,T"), kNone},
      {Sentence("GPHDT,1e999,T"), kNone},
      {"$GPHDT,1", kNone},
  };
  for (const Row& row : rows) {
    readings.all.clear();
    decoder.DecodeHdtSentence(row.sentence);
    // A sentence without a heading must still deliver one record; the assertion also guards the
    // index on the next line.
    ASSERT_EQ(readings.all.size(), 1u) << row.sentence;
    const CTypicalSensorData& record = readings.all[0];
    EXPECT_EQ(record.GetKind(), kKind);
    if (row.heading == kNone) {
      EXPECT_EQ(record.GetStatus(), eSensorDataNoData) << row.sentence;
      EXPECT_EQ(record.m_dValue, kNone);
      EXPECT_EQ(record.m_dSecondValue, kNone);
      EXPECT_EQ(record.GetTimeStamp(), 0u);
    } else {
      EXPECT_EQ(record.GetStatus(), eSensorDataValid) << row.sentence;
      // A tolerance is needed because the decoder multiplies by pi before dividing by 180, while
      // kDegree divides first, and the two may round differently.
      EXPECT_NEAR(record.m_dValue, row.heading, 1e-12) << row.sentence;
      EXPECT_EQ(record.m_dSecondValue, record.m_dValue);
      EXPECT_EQ(record.GetTimeStamp(), bench.m_clock.Now());
    }
  }
  // Ties the rounded 2.15374 used in the framing test to the same 123.4 degrees.
  EXPECT_NEAR(123.4 * kDegree, 2.15374, 1e-5);
}

TEST(HeadingDecoder, VesselHeadingByReference) {
  Readings readings;
  const CHeadingDecoder decoder(readings.Sink(), false, kKind);
  struct Row {
    uint8_t low, high, reference;
    int deliveries;
    double heading;
  };
  // Bytes 0x10 0x27 are 10000, so 1.0 rad. 0xFFFE is the highest value that still counts as a
  // heading: 65534 gives 6.5534, more than a full turn, and is delivered as it is.
  const Row rows[] = {
      {0x10, 0x27, 0, 1, 1.0},    {0x10, 0x27, 1, 1, 1.0},   {0x10, 0x27, 2, 0, 0.0}, {0x10, 0x27, 3, 1, kNone},
      {0xFE, 0xFF, 0, 1, 6.5534}, {0xFF, 0xFF, 0, 1, kNone},  // not available: never 6.5535 rad
      {0x10, 0x27, 0xFC, 1, 1.0},                             // only the low two bits are the reference
  };
  for (const Row& row : rows) {
    readings.all.clear();
    CJ1939Message message;
    message.SetHeader(2, CHeadingDecoder::kVesselHeadingPgn, 0xFF, 0x20);
    const uint8_t bytes[8] = {0, row.low, row.high, 0, 0, 0, 0, row.reference};
    message.Append(bytes, 8);
    // An arbitrary time that must reappear in the record, showing that the stamp comes from the
    // message.
    message.m_dwTime = 777;
    decoder.DecodeVesselHeading(message);
    ASSERT_EQ(readings.all.size(), static_cast<size_t>(row.deliveries)) << int(row.reference);
    // Reference 2 delivers nothing, so there is no record to look at.
    if (row.deliveries == 0) continue;
    if (row.heading == kNone) {
      EXPECT_EQ(readings.all[0].GetStatus(), eSensorDataNoData);
      EXPECT_EQ(readings.all[0].m_dValue, kNone);
    } else {
      EXPECT_EQ(readings.all[0].GetStatus(), eSensorDataValid);
      EXPECT_DOUBLE_EQ(readings.all[0].m_dValue, row.heading);
      EXPECT_EQ(readings.all[0].GetTimeStamp(), 777u);
    }
  }
}

TEST(HeadingDecoder, WithoutCallbackNothingIsDelivered) {
  // An empty std::function throws when called, so this passes only because Deliver tests the
  // callback first.
  const CHeadingDecoder decoder({}, false, kKind);
  EXPECT_NO_THROW(decoder.DecodeHdtSentence("$GPHDT,123.4,T*31\r\n"));
}

// The handler on a port that cannot open: what arrives is handed to ParseText by the test.
class BelvonParsingTest : public ::testing::Test {
 protected:
  void Parse(const std::string& text) { handler.ParseText(text); }

  CTraceCapture trace;
  CDeviceHandlerTestBench bench;
  Readings readings;
  // Declared last: its constructor already tries the port, which writes a trace, publishes a state
  // and needs the bench, and it must be destroyed before the readings its callback points to.
  CBelvonDeviceHandler handler{readings.Sink(), false, Info(kKind, {}, 0xFF, "Compass", 2, false, 0), "COM250:"};
};

TEST_F(BelvonParsingTest, APortThatWillNotOpenLeavesItDisconnected) {
  EXPECT_FALSE(handler.IsPortOpen());
  EXPECT_TRUE(trace.Contains("Failed to open Compass serial port COM250:"));
  // Published by the constructor, before the test body runs.
  EXPECT_EQ(bench.m_infos.States(), std::vector<int32_t>{Info::eNotFound});
  // Twice the no-data time, yet no second state appears, because a closed port ends the heartbeat
  // early.
  bench.Heartbeat(10000);
  EXPECT_EQ(bench.m_infos.States(), std::vector<int32_t>{Info::eNotFound});
}

TEST_F(BelvonParsingTest, FramesSentencesAcrossChunksAndDropsBadOnes) {
  const std::string good = "$GPHDT,123.4,T*31\r\n";
  // With the line feed held back the return is the last character in the buffer, so the handler
  // has to wait, keeping both positions for the next call.
  Parse("garbage" + good.substr(0, good.size() - 1));  // ends on the carriage return
  EXPECT_TRUE(readings.all.empty());
  Parse("\n");
  ASSERT_EQ(readings.all.size(), 1u);
  EXPECT_NEAR(readings.all[0].m_dValue, 2.15374, 1e-5);

  readings.all.clear();
  // Two sentences in one chunk: the parsing loop must go round again after the first.
  Parse(Sentence("GPHDT,10.0,T") + Sentence("GPHDT,20.0,T"));
  ASSERT_EQ(readings.all.size(), 2u);
  EXPECT_NEAR(readings.all[0].m_dValue, 10.0 * kDegree, 1e-12);
  EXPECT_NEAR(readings.all[1].m_dValue, 20.0 * kDegree, 1e-12);

  readings.all.clear();
  // None of these may deliver a record or leave text behind that spoils the good sentence at the
  // end. The "X" is erased with its return, and the last two have distances of 2 and 1 from "$" to
  // return, below the required 4.
  Parse("$GPHDT,123.4,T*32\r\n");                    // wrong checksum
  Parse("$GPHDT,123.8,T*3d\r\n");                    // lower-case digits
  Parse("$GPHDT,123.8,T*3D\rX");                     // no line feed after the return
  Parse("$*\r\n$\r\n");                              // too short for a checksum
  Parse("$GPHDT,123.4,T*31\r\n" + std::string(""));  // good again
  ASSERT_EQ(readings.all.size(), 1u);
  // Confirms that 3D is the right checksum for 123.8, so the two sentences above failed on the
  // lower-case digit and the absent line feed, not on a wrong sum.
  EXPECT_EQ(Sentence("GPHDT,123.8,T"), "$GPHDT,123.8,T*3D\r\n");
}

TEST_F(BelvonParsingTest, ConnectsOnlyOnHdtAndFallsBackAfterFiveSeconds) {
  // Drops the not-found state that the constructor published.
  bench.m_infos.Clear();
  // Text of any type lifts the handler out of not-found, but a sentence other than a heading takes
  // it no further.
  Parse(Sentence("GPGGA,1,2,3"));  // any text: connecting
  EXPECT_EQ(bench.m_infos.States(), std::vector<int32_t>{Info::eConfiguring});
  EXPECT_TRUE(readings.all.empty());
  Parse(Sentence("GPHDT,,T"));  // no number, but a heading sentence: connected, no-value record
  ASSERT_EQ(readings.all.size(), 1u);
  EXPECT_EQ(readings.all[0].GetStatus(), eSensorDataNoData);
  EXPECT_EQ(bench.m_infos.States(), (std::vector<int32_t>{Info::eConfiguring, Info::eConnected}));
  EXPECT_EQ(handler.GetConnectionInfo().m_softwareVersions, CSoftwareVersionPair::NoRequirement());
  Parse(Sentence("GPHDT,1.0,T"));
  EXPECT_EQ(bench.m_infos.Messages().size(), 2u);  // no change, nothing published
}

TEST_F(BelvonParsingTest, RunawayTextIsThrownAway) {
  // These 1201 characters are stored whole, since the limit of 1000 is tested before text is
  // added. Without the clearing on the next call, the old "$" and the new return would frame one
  // long bad sentence and the heading would be lost.
  Parse("$" + std::string(1200, 'x'));  // a "$" but never a carriage return
  Parse("$GPHDT,123.4,T*31\r\n");       // the stale text is cleared before this is added
  EXPECT_EQ(readings.all.size(), 1u);
}

// The handler on a pseudo-terminal: the compass side writes, heartbeats read without blocking.
class BelvonPortTest : public ::testing::Test {
 protected:
  // Must match the "COM41:" that the tests open.
  static constexpr int kPort = 41;
  // Beats (the tick stands still) until `count` records have come (real time, bounded).
  void BeatUntil(size_t count) {
    host::testing::Eventually([&] {
      // As the tick does not move, waiting for real input cannot run into the no-data timeout.
      bench.Heartbeat();
      return readings.all.size() >= count;
    });
  }

  CTraceCapture trace;
  CDeviceHandlerTestBench bench;
  // Optional so that a test can destroy the compass end midway; the reference below must not be
  // used after that.
  std::optional<testing_can::CPtyPair> ptyHolder{std::in_place, kPort};
  testing_can::CPtyPair& pty = *ptyHolder;
  Readings readings;
  // Created in the test body, once the pseudo-terminal is known to work, and declared last so that
  // it goes before the readings and the terminal.
  std::optional<CBelvonDeviceHandler> handler;
};

TEST_F(BelvonPortTest, APortThatDiesLeavesTheCompassDisconnected) {
  ASSERT_TRUE(pty.IsOk());
  handler.emplace(readings.Sink(), false, Info(kKind, {}, 0xFF, "Compass", 2, false, 0), "COM41:");
  const std::string text = Sentence("GPHDT,90.0,T");
  ASSERT_TRUE(pty.Write(std::vector<BYTE>(text.begin(), text.end())));
  BeatUntil(1);
  ASSERT_EQ(readings.all.size(), 1u);
  ptyHolder.reset();  // the compass end goes: every read fails from now on
  // 60 beats of 100 ms are 6000 ms, past the 5000 ms limit; failed reads must not stop the timeout
  // check.
  for (int i = 0; i < 60; ++i) bench.Heartbeat(100);
  EXPECT_EQ(bench.m_infos.States().back(), Info::eNotFound);
  EXPECT_EQ(readings.all.size(), 1u);
}

TEST_F(BelvonPortTest, ReadsHeadingsAndTimesOutOnSilence) {
  ASSERT_TRUE(pty.IsOk());
  handler.emplace(readings.Sink(), false, Info(kKind, {}, 0xFF, "Compass", 2, false, 0), "COM41:");
  ASSERT_TRUE(handler->IsPortOpen());
  EXPECT_TRUE(trace.Contains("Compass serial port COM41: is open"));
  // An open port alone counts as connecting; it takes a heading sentence to be connected.
  EXPECT_EQ(bench.m_infos.States(), std::vector<int32_t>{Info::eConfiguring});

  const std::string text = Sentence("GPHDT,90.0,T");
  ASSERT_TRUE(pty.Write(std::vector<BYTE>(text.begin(), text.end())));
  BeatUntil(1);
  ASSERT_EQ(readings.all.size(), 1u);
  EXPECT_NEAR(readings.all[0].m_dValue, std::numbers::pi / 2, 1e-12);
  EXPECT_EQ(bench.m_infos.States(), (std::vector<int32_t>{Info::eConfiguring, Info::eConnected}));

  // Another type keeps nothing alive.
  const std::string other = Sentence("GPGGA,1");
  // The 50 beats add up to exactly 5000 ms since the heading. The other sentence is written after
  // 1000 ms; had it restarted the timer, the timeout would not fall within this loop.
  for (int i = 0; i < 50; ++i) {
    if (i == 10) {
      ASSERT_TRUE(pty.Write(std::vector<BYTE>(other.begin(), other.end())));
    }
    bench.Heartbeat(100);
  }
  EXPECT_EQ(bench.m_infos.States().back(), Info::eNotFound);
  EXPECT_EQ(readings.all.size(), 1u);

  // Text after the silence: connecting; a heading: connected again.
  ASSERT_TRUE(pty.Write(std::vector<BYTE>(text.begin(), text.end())));
  // Two in total, because the first record is still in the list.
  BeatUntil(2);
  EXPECT_EQ(bench.m_infos.States(), (std::vector<int32_t>{Info::eConfiguring, Info::eConnected, Info::eNotFound,
                                                          Info::eConfiguring, Info::eConnected}));
}

TEST(NMEA2000Compass, NameLayout) {
  // By field: 139 shifted by 21 gives 0x11600000, function 160 is the byte A0, system 40 shifted
  // by 49 shows as 50, and group 4 with the top bit set makes the leading C.
  EXPECT_EQ(compass::MakeJ1939Name(4, 160, 139, 40, true, 0), 0xC050A00011600000ULL);
  EXPECT_EQ(compass::MakeJ1939Name(3, 130, 139, 0, true, 0), 0xB000820011600000ULL);
  // Each field is masked to its width.
  EXPECT_EQ(compass::MakeJ1939Name(4 + 8, 160, 139 + 2048, 40 + 128, true, 32), 0xC050A00011600000ULL);
}

class NMEA2000CompassTest : public ::testing::Test {
 protected:
  void Send(std::vector<uint8_t> bytes) {
    CCANFrame frame = testing_can::MakeFrame(J1939::MakeIdentifier(2, CHeadingDecoder::kVesselHeadingPgn, 0xFF, 0x21));
    // The length follows the bytes given, which lets a test send a message that is too short.
    frame.length = static_cast<uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), frame.data);
    bench.Receive(frame);
  }

  CTraceCapture trace{ETraceCaptureDebug::DebugLinesOn};
  CJ1939DeviceHandlerTestBench bench;
  // Declared before the peer and the handler, as both are built from it: the peer claims the very
  // NAME that the handler waits for.
  const J1939_NAME name = compass::MakeJ1939Name(4, 160, 139, 40, true, 0);
  CScriptedJ1939Peer compassNode{bench, 0x21, name};
  Readings readings;
  CNMEA2000CompassDeviceHandler handler{bench.m_controlBox, name, readings.Sink(), false,
                                        Info(kKind, {}, 0xFF, "Compass", 2, false, 0)};
};

TEST_F(NMEA2000CompassTest, DecodesEightByteVesselHeadingsOnceClaimed) {
  // A well-formed heading, ignored because the handler is still in its initial state, which does
  // not decode.
  Send({0, 0x10, 0x27, 0, 0, 0, 0, 0});
  EXPECT_TRUE(readings.all.empty());  // not claimed yet
  compassNode.Claim();
  EXPECT_EQ(handler.GetCurrentStateName(), "CNMEA2000CompassConfiguredState");
  EXPECT_TRUE(trace.Contains("Compass: Transitioning from CInitialState to CNMEA2000CompassConfiguredState"));
  // The heading bytes are present but byte 7 with the reference is not, so the message is refused
  // as a whole.
  Send({0, 0x10, 0x27, 0, 0, 0});  // 6 bytes
  EXPECT_TRUE(readings.all.empty());
  Send({0, 0x10, 0x27, 0, 0, 0, 0, 1});
  ASSERT_EQ(readings.all.size(), 1u);
  EXPECT_DOUBLE_EQ(readings.all[0].m_dValue, 1.0);
  EXPECT_EQ(readings.all[0].GetKind(), kKind);
  // The same bytes under 0x1F113, one above the Vessel Heading number 0x1F112, must not be
  // decoded.
  compassNode.Send(0x1F113, {0, 0x10, 0x27, 0, 0, 0, 0, 1});  // another PGN
  EXPECT_EQ(readings.all.size(), 1u);
}

}  // namespace
