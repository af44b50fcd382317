/*
 * Checks the simulated devices by decoding what they send, with time moved by hand through the
 * test bench's clock. The receiver's frames go through the packetizer and decoder, and in one test
 * through the whole serial handler, whose published points are compared with the generator's own.
 * The total station's packets are unpacked digit by digit, and its angles are checked against
 * targets with known geometry. Reads and clock advances must keep their order, since each expected
 * counter or time follows from the reads before it.
 */
#include "Kelvor/extras/SimulatedSerialOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Kelvor/extras/GPSSerialDeviceHandler.h"
#include "Kelvor/extras/XJVQDecoder.h"
#include "SharedLib/buffer/Packetizer.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/testing/DeviceHandlerTestBench.h"

namespace extras {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::unique_ptr<training::CPositionGenerator> MakeGenerator() {
  return std::make_unique<training::CPositionGenerator>(training::CTrainingSteps{},
                                                        training::CTrainingGeometrySettings{});
}

// Decodes the report frames read from the port.
bool DecodeFrames(const BYTE* bytes, size_t n, CXJVQDecoder* decoder) {
  // Looks at the first valid packet only. One page must complete the decoder, so callers pass a
  // fresh decoder for each report.
  CPacketizer packetizer;
  packetizer.AddBytes(bytes, n);
  CDataCollectorPacket packet;
  if (!packetizer.FindValidPacket(&packet)) return false;
  decoder->AddPage(packet);
  return decoder->IsComplete() && decoder->Decode();
}

// Provides a port whose generator has already jumped to a known point, starting in week 2300 at
// time 0. The first report therefore carries time 200, because Read advances the time before
// building.
class XJVQGeneratorPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto generator = MakeGenerator();
    generator->Jump(C3DCoord{5000, 6000, 100});
    m_pPort = std::make_unique<CXJVQGeneratorPort>(std::move(generator), 2300);
  }
  CTraceCapture m_trace;
  CDeviceHandlerTestBench m_bench;
  std::unique_ptr<CXJVQGeneratorPort> m_pPort;
  BYTE m_buffer[1024] = {};
};

TEST_F(XJVQGeneratorPortTest, OneReportEvery200Milliseconds) {
  EXPECT_EQ(m_pPort->Read(m_buffer, sizeof m_buffer), CXJVQGeneratorPort::kReportFrameLength);
  EXPECT_EQ(m_buffer[3], CXJVQGeneratorPort::kReportDataLength);
  // This early read builds the second report and keeps it; the read at 200 ms hands out that same
  // one.
  m_bench.m_clock.Advance(150);
  EXPECT_EQ(m_pPort->Read(m_buffer, sizeof m_buffer), 0u);
  m_bench.m_clock.Advance(50);
  EXPECT_EQ(m_pPort->Read(m_buffer, sizeof m_buffer), CXJVQGeneratorPort::kReportFrameLength);
  // A buffer that cannot take a whole report gets nothing.
  m_bench.m_clock.Advance(200);
  // The refused read has already built the third report, and the next read delivers it unchanged.
  // Hence transmission counter 2 and time 600 below; a second step would have given 3 and 800.
  EXPECT_EQ(m_pPort->Read(m_buffer, CXJVQGeneratorPort::kReportFrameLength - 1), 0u);
  EXPECT_TRUE(m_trace.Contains("XJVQGeneratorPort: Output buffer too small"));
  EXPECT_EQ(m_pPort->Read(m_buffer, sizeof m_buffer), CXJVQGeneratorPort::kReportFrameLength);

  CXJVQDecoder decoder;
  ASSERT_TRUE(DecodeFrames(m_buffer, CXJVQGeneratorPort::kReportFrameLength, &decoder));
  EXPECT_EQ(m_buffer[4], 2);  // the third report's transmission counter
  const SXJVQPositionTime& time = decoder.GetPositionTime();
  EXPECT_EQ(time.m_dwTimeOfWeekMs, 600u);
  EXPECT_EQ(time.m_wWeek, 2300);
  EXPECT_EQ(time.m_bSatellites, 9);
  EXPECT_EQ(time.m_bFlags1, 0xFF);
  EXPECT_EQ(time.m_bFlags2, 0x0F);
  EXPECT_TRUE(decoder.GetZonePosition().m_bPresent);
  EXPECT_EQ(std::memcmp(decoder.GetZonePosition().m_abZone, "Dummy IDDummy ID", 16), 0);
  // The port sends 2.0 as a float, and the decoder holds it in tenths.
  EXPECT_EQ(decoder.GetPDOP().m_awValues[0], 20);
  EXPECT_TRUE(decoder.GetAttitude().m_bPresent);
  EXPECT_EQ(decoder.GetAttitude().m_wPDOPx10, 19);
  EXPECT_EQ(decoder.GetAccuracy().m_awValues[3], 10);
}

TEST_F(XJVQGeneratorPortTest, TimeOfWeekRollsIntoTheNextWeek) {
  // Starts one period before the week's end, so the first read already lands on time 0 of week
  // 2301 and the second on 200 of the same week.
  CXJVQGeneratorPort port(MakeGenerator(), 2300, kMillisecondsPerWeek - 200);
  const uint32_t times[] = {0, 200};
  for (const uint32_t expected : times) {
    ASSERT_EQ(port.Read(m_buffer, sizeof m_buffer), CXJVQGeneratorPort::kReportFrameLength);
    CXJVQDecoder decoder;
    ASSERT_TRUE(DecodeFrames(m_buffer, CXJVQGeneratorPort::kReportFrameLength, &decoder));
    EXPECT_EQ(decoder.GetPositionTime().m_dwTimeOfWeekMs, expected);
    EXPECT_EQ(decoder.GetPositionTime().m_wWeek, 2301);
    m_bench.m_clock.Advance(CXJVQGeneratorPort::kReportPeriodMs);
  }
}

TEST_F(XJVQGeneratorPortTest, HeadingFollowsTheLastForwardVector) {
  struct Case {
    const char* name;
    int turns;  // right turns of the default 3 degrees before the report
    double heading;
  };
  // 60 turns of 3 degrees: facing south, where the forward vector's easting part is (nearly) 0.
  const Case cases[] = {{"north", 0, 0}, {"east", 30, 90}, {"south", 60, 180}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes a new port for each case, so turns do not add up from one case to the next. A new port
    // also sends at once, which is why the clock is not advanced in this loop.
    SetUp();
    m_pPort->WithGenerator([&](training::CPositionGenerator& g) {
      for (int i = 0; i < c.turns; ++i) g.OnTrainingKey(training::CPositionGenerator::eTurnRight);
    });
    ASSERT_EQ(m_pPort->Read(m_buffer, sizeof m_buffer), CXJVQGeneratorPort::kReportFrameLength);
    CXJVQDecoder decoder;
    ASSERT_TRUE(DecodeFrames(m_buffer, CXJVQGeneratorPort::kReportFrameLength, &decoder));
    const SXJVQVelocity& velocity = decoder.GetVelocity();
    // The generator has turned but not moved, so the heading must come from the forward vector and
    // not from the velocity.
    EXPECT_EQ(velocity.m_dHorizontalSpeed, 0);
    // Facing south, a tiny easting of either sign makes the heading +180 or -180, so only its size
    // is compared.
    EXPECT_NEAR(std::fabs(velocity.m_dHeading), c.heading, 1e-3);
    EXPECT_NEAR(std::fabs(velocity.m_dLocalHeading), c.heading, 1e-3);
  }
}

// Training end to end: the serial GNSS handler reads the generator port and publishes the
// generator's two points.
TEST_F(XJVQGeneratorPortTest, SerialHandlerPublishesTheGeneratorsPoints) {
  // The handler takes ownership of the port below. This plain pointer keeps access to it and is
  // valid only while the handler lives.
  CXJVQGeneratorPort* port = m_pPort.get();
  port->WithGenerator([](training::CPositionGenerator& g) {
    for (int i = 0; i < 4; ++i) g.OnTrainingKey(training::CPositionGenerator::eFaster);
    for (int i = 0; i < 5; ++i) g.OnTrainingKey(training::CPositionGenerator::eTurnLeft);
    g.OnTrainingKey(training::CPositionGenerator::ePitchUp);
  });
  std::vector<CGPSPositionData> positions;
  SGPSSerialHooks hooks;
  hooks.position = [&positions](const CGPSPositionData& p) { positions.push_back(p); };
  CGPSSerialDeviceHandler handler(std::move(m_pPort), SGPSSerialSettings{}, hooks, false);
  EXPECT_TRUE(m_trace.Contains("CGPSSerialDeviceHandler: Position Generator created"));
  for (int report = 0; report < 5; ++report) {
    // Emptied in each round so that the count of two below belongs to a single report.
    positions.clear();
    ASSERT_EQ(handler.PumpPort(), CXJVQGeneratorPort::kReportFrameLength);
    handler.ProcessReceivedData(m_bench.m_clock.Now());
    C3DCoord p1, p2;
    // The generator steps only inside Read, so after the one pump of this round it still has the
    // pose that was just sent.
    port->WithGenerator([&](training::CPositionGenerator& g) {
      p1 = g.GetPoint1();
      p2 = g.GetPoint2();
    });
    ASSERT_EQ(positions.size(), 2u) << report;
    // The first point travels as raw doubles and must match exactly. The second is sent as pitch,
    // yaw and range from the first, so rounding in the trigonometry calls for a tolerance.
    EXPECT_DOUBLE_EQ(positions[0].m_position.x, p1.x);
    EXPECT_DOUBLE_EQ(positions[0].m_position.y, p1.y);
    EXPECT_DOUBLE_EQ(positions[0].m_position.z, p1.z);
    EXPECT_NEAR(positions[1].m_position.x, p2.x, 1e-9);
    EXPECT_NEAR(positions[1].m_position.y, p2.y, 1e-9);
    EXPECT_NEAR(positions[1].m_position.z, p2.z, 1e-9);
    // Without this the next pump would find no report due and return 0.
    m_bench.m_clock.Advance(CXJVQGeneratorPort::kReportPeriodMs);
  }
  // The list holds the last report's points here. The jump set the northing to 6000, and the
  // heading, 15 degrees left of north, still leads northwards.
  EXPECT_GT(positions[0].m_position.y, 6000);  // it drove
}

TEST(TrainingGPSHandlerFactory, OneHandlerOnTheGeneratorPortPerStart) {
  CTraceCapture trace;
  CDeviceHandlerTestBench bench;
  const CSerialHandlerFactory factory =
      MakeTrainingGPSHandlerFactory(training::CTrainingSteps{}, training::CTrainingGeometrySettings{}, {}, {});
  auto handlers = factory(25);
  ASSERT_EQ(handlers.size(), 1u);
  // The list keeps ownership of the handler; the cast only confirms its concrete type.
  auto* handler = dynamic_cast<CGPSSerialDeviceHandler*>(handlers[0].get());
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->GetName(), "GPSSerialRx");
  EXPECT_TRUE(trace.Contains("Position Generator created"));
}

// The measurement digits of a packet, with 0xF4 read back as 0x04.
std::string Digits(const BYTE* p) {
  BYTE b[kTotalStationPacketLength];
  // Index 14 is left out because its 0x04 is the end mark and is never replaced. From byte 2 only
  // the low half is a measurement digit, the high half being status: 0x91, 0x23 reads as 123.
  for (size_t i = 0; i < kTotalStationPacketLength; ++i) b[i] = i < 14 && p[i] == 0xF4 ? 0x04 : p[i];
  std::string digits(1, static_cast<char>('0' + (b[2] & 0x0F)));
  for (int i = 3; i <= 12; ++i) {
    digits += static_cast<char>('0' + (b[i] >> 4));
    digits += static_cast<char>('0' + (b[i] & 0x0F));
  }
  return digits;
}

TEST(TotalStationMeasurement, SevenDigitsPerValueAndNothingThatWouldNotFit) {
  CTraceCapture trace;
  BYTE packet[kTotalStationPacketLength];
  // Expected digits: 1234567 microradians, 1500000 microradians and 0123456 millimetres, run
  // together without separators.
  ASSERT_TRUE(BuildTotalStationMeasurement(1.234567, 1.5, 123.456, packet));
  EXPECT_EQ(packet[0], 0x80);
  EXPECT_EQ(packet[1], 6);
  EXPECT_EQ(packet[2] >> 4, 9);
  EXPECT_EQ(Digits(packet), "123456715000000123456");
  BYTE checksum = 0;
  for (int i = 0; i <= 12; ++i) checksum ^= packet[i];
  EXPECT_EQ(packet[13], checksum);
  EXPECT_EQ(packet[14], 0x04);

  // The digit pair 0 and 4 makes a byte 0x04, which goes out as 0xF4.
  ASSERT_TRUE(BuildTotalStationMeasurement(0.040404, 0, 0, packet));
  // 0.040404 rad is 0040404. Its first digit goes into byte 2, which leaves the pairs 04, 04, 04
  // for bytes 3 to 5, so three replacements are tested at once.
  EXPECT_EQ(Digits(packet), "004040400000000000000");
  EXPECT_EQ(packet[3], 0xF4);
  for (int i = 0; i < 14; ++i) EXPECT_NE(packet[i], 0x04) << i;

  struct Case {
    double hz, v, sd;
    bool sent;
  };
  // The limits of seven digits: 9999.999 m is 9999999 and still fits, while 9999.9995 m would
  // round up to eight digits. The last case, just under a full turn, shows that the largest
  // horizontal angle fits easily.
  const Case cases[] = {
      {0, 0, 9999.999, true}, {0, 0, 9999.9995, false},    {0, 0, 10000, false},           {0, 0, -0.001, false},
      {-1e-6, 0, 1, false},   {0, std::nan(""), 1, false}, {2 * kPi - 1e-7, kPi, 1, true},
  };
  for (const Case& c : cases) {
    // The fill pattern shows whether a refused measurement left the buffer alone, as a packet that
    // was sent starts with 0x80.
    std::memset(packet, 0xAA, sizeof packet);
    EXPECT_EQ(BuildTotalStationMeasurement(c.hz, c.v, c.sd, packet), c.sent) << c.sd;
    if (!c.sent) {
      EXPECT_EQ(packet[0], 0xAA);
    }
  }
  EXPECT_TRUE(trace.Contains("out of range, not sent"));
}

TEST(SimulatedTotalStation, StationReplyAfterAJumpThenMeasurementsEvery166Milliseconds) {
  CDeviceHandlerTestBench bench;
  CSimulatedTotalStation station(MakeGenerator());
  BYTE buffer[256];
  size_t count = 0;
  station.OnJumpPosition(0, C3DCoord{100.4, 200.6, 10.2});
  // One byte under the minimum: the read fails but the reply stays pending, and the next read gets
  // it.
  EXPECT_FALSE(station.Read(buffer, 255, &count));
  EXPECT_EQ(count, 0u);
  ASSERT_TRUE(station.Read(buffer, sizeof buffer, &count));
  // The northing comes first, under 37, then the easting under 38. Both are rounded to whole
  // metres: 200.6 to 201 and 100.4 to 100.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), count),
            std::string("2=TRAIN\r\n37=201\r\n38=100\r\n39=10\r\n3=0.0\r\n43=1.0\r\n") + '\x04');
  // No measurement has been sent yet, so the first is due at once; sending the reply did not start
  // the waiting period.
  ASSERT_TRUE(station.Read(buffer, sizeof buffer, &count));
  EXPECT_EQ(count, kTotalStationPacketLength);
  bench.m_clock.Advance(165);
  EXPECT_FALSE(station.Read(buffer, sizeof buffer, &count));
  bench.m_clock.Advance(1);
  EXPECT_TRUE(station.Read(buffer, sizeof buffer, &count));

  // A target north of the instrument and 2 m above it: angle 0, and the slope distance times the
  // cosine of the zenith angle is the height difference again.
  double hz, v, sd;
  // 20 m north and 2 m up gives a slope distance of √(400 + 4).
  station.Measure(C3DCoord{100.4, 220.6, 12.2}, &hz, &v, &sd);
  EXPECT_NEAR(hz, 0, 1e-12);
  EXPECT_NEAR(sd, std::sqrt(404.0), 1e-9);
  EXPECT_NEAR(sd * std::cos(v), 2, 1e-9);
  // 10 m due west at the instrument's own height: three quarters of a turn clockwise from north,
  // and a level line of sight with a zenith angle of π/2.
  station.Measure(C3DCoord{90.4, 200.6, 10.2}, &hz, &v, &sd);
  EXPECT_NEAR(hz, 1.5 * kPi, 1e-12);
  EXPECT_NEAR(v, kPi / 2, 1e-12);
}

}  // namespace
}  // namespace extras
