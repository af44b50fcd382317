#include "Kelvor/training/TrainingCANFrames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace training {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes DataOf(const CCANFrame& frame) { return Bytes(frame.data, frame.data + frame.length); }

TEST(TrainingCANFrames, FourFramesByteForByteWithTheHighCoordinateBits) {
  // Easting 9000 km: x = 9500000000 = 0x2'363E'7F00 (bit 33 set); northing 5000 km:
  // y = 5500000000 = 0x1'47D3'5700 (bit 32 set); height -1.5 mm truncates to -1 mm.
  const auto frames = MakeTrainingReceiverFrames(80, {9000000, 5000000, -0.0015}, 5, 30, 1234);
  EXPECT_EQ(frames[0].id, 0x18FFD250u);
  EXPECT_EQ(frames[1].id, 0x18FFD250u);
  EXPECT_EQ(frames[2].id, 0x18FFD250u);
  EXPECT_EQ(frames[3].id, 0x18F01352u);
  for (const CCANFrame& frame : frames) {
    EXPECT_EQ(frame.length, 8);
    EXPECT_EQ(frame.extended, 1);
    EXPECT_EQ(frame.time, 1234u);
  }
  EXPECT_EQ(DataOf(frames[0]), (Bytes{0xD2,              // part header
                                      0x09,              // part 1
                                      0x1D,              // 0x18 | sequence 5
                                      0xFF, 0xFF, 0xFF,  // z0..z2: -1 mm
                                      0x00, 0x7F}));     // x0, x1
  EXPECT_EQ(DataOf(frames[1]), (Bytes{0xD2,              // part header
                                      0x11,              // part 2
                                      0xB5,              // 0x80 | y bits 32..33 (1) << 5 | x bits (2) << 3 | sequence
                                      0x3E, 0x36,        // x2, x3
                                      0x00, 0x57, 0xD3}));  // y0..y2
  EXPECT_EQ(DataOf(frames[2]), (Bytes{0xD2,                 // part header
                                      0x19,                 // part 3
                                      0x05,                 // sequence
                                      0x47,                 // y3
                                      0x0A, 0x0A, 0x00,     // fixed
                                      30}));                // time counter
  EXPECT_EQ(DataOf(frames[3]), (Bytes{0x00, 0x7D,           // fixed
                                      0x05,                 // sequence
                                      0x47,                 // y3
                                      0x0A, 0x0A, 0x00,     // fixed
                                      30}));                // time counter
}

TEST(TrainingCANFrames, SecondReceiverSendsFromAddress81AndTheStatusFrameStaysOn82) {
  const auto frames = MakeTrainingReceiverFrames(81, {0, 0, 0}, 7, 0, 0);
  EXPECT_EQ(frames[0].id, 0x18FFD251u);
  EXPECT_EQ(frames[3].id, 0x18F01352u);
  EXPECT_EQ(frames[0].data[2], 0x1F);  // 0x18 | sequence 7
}

struct CoordinateCase {
  double metres;
  int64_t code;
};

TEST(TrainingCANFrames, PlanCoordinatesAreMillimetresAroundTheFalseOrigin) {
  const CoordinateCase cases[] = {
      {0, 500000000},             // 0x1DCD6500: x0..x3 = 0x00, 0x65, 0xCD, 0x1D
      {-1, 499999000},            // negative
      {-500000, 0},               // the lowest value the field holds
      {1234567.891, 1734567891},  // rounded half up at the millimetre
      {9000000, 9500000000},      // beyond 32 bits
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeTrainingPlanCoordinate(c.metres), c.code) << c.metres;
  const auto frames = MakeTrainingReceiverFrames(80, {0, 0, 0}, 0, 0, 0);
  EXPECT_EQ(DataOf(frames[0])[6], 0x00);
  EXPECT_EQ(DataOf(frames[0])[7], 0x65);
  EXPECT_EQ(DataOf(frames[1])[3], 0xCD);
  EXPECT_EQ(DataOf(frames[1])[4], 0x1D);
  EXPECT_EQ(DataOf(frames[1])[2], 0x80);  // no high bits, sequence 0
}

TEST(TrainingCANFrames, HeightsTruncateTowardZero) {
  EXPECT_EQ(EncodeTrainingHeight(-0.0015), -1);
  EXPECT_EQ(EncodeTrainingHeight(0.0019), 1);
  EXPECT_EQ(EncodeTrainingHeight(250.1234), 250123);
}

// The satellite record: its header and count, one entry per satellite of the training sky, and
// the sky turning with the tick; the broadcast transfer that carries it; the poll it answers.
TEST(TrainingCANFrames, SatelliteRecordTurnsWithTheTickAndGoesAsABroadcast) {
  const Bytes record = MakeTrainingSatelliteRecord(0);
  ASSERT_EQ(record.size(), 11u + 10u * kTrainingSatellitesUsed);
  EXPECT_EQ(Bytes(record.begin(), record.begin() + 4), (Bytes{0xD2, 0x08, 0x00, 0x40}));
  EXPECT_EQ(record[8], kTrainingSatelliteRecord);
  EXPECT_EQ(record[10], kTrainingSatellitesUsed);
  const Bytes later = MakeTrainingSatelliteRecord(10 * 60 * 1000);  // ten minutes on: 5 degrees
  const auto azimuth = [](const Bytes& r, int i) { return r[11 + 10 * i + 5] << 8 | r[11 + 10 * i + 6]; };
  for (int i = 0; i < kTrainingSatellitesUsed; ++i) {
    EXPECT_EQ(later[11 + 10 * i + 4], record[11 + 10 * i + 4]) << "elevation of " << i;
    EXPECT_EQ(azimuth(later, i), (azimuth(record, i) + 5) % 360) << i;
  }

  const std::vector<CCANFrame> frames = MakeTrainingBroadcastFrames(80, kXJVQPgn, record, 7);
  ASSERT_EQ(frames.size(), 1u + (record.size() + 6) / 7);
  EXPECT_EQ(frames[0].id, 0x18ECFF50u);  // announce, to global, from 80
  EXPECT_EQ(DataOf(frames[0]), (Bytes{32, static_cast<uint8_t>(record.size()), 0,
                                      static_cast<uint8_t>(frames.size() - 1), 0xFF, 0x00, 0xD2, 0x00}));
  EXPECT_EQ(frames[1].id, 0x18EBFF50u);
  EXPECT_EQ(frames[1].data[0], 1);
  EXPECT_EQ(frames.back().data[0], frames.size() - 1);
  EXPECT_EQ(frames.back().data[7], 0xFF) << "the last packet padded";

  struct SCase {
    uint8_t m_bDestination, m_bWhat, m_bRate;
    bool m_bAsked;
  } cases[] = {
      {80, 0x72, 3, true}, {80, 0x86, 255, true}, {80, 0x72, 0, false}, {81, 0x72, 3, false}, {80, 0x66, 3, false}};
  for (const SCase& c : cases) {
    CCANFrame request;
    request.id = J1939::MakeIdentifier(6, 0xEF00, c.m_bDestination, 0xF6);
    request.extended = 1;
    request.length = 8;
    const uint8_t data[8] = {0xE2, 0x51, 0x05, 0x07, 0x0E, c.m_bWhat, c.m_bRate, 0x00};
    std::memcpy(request.data, data, 8);
    EXPECT_EQ(IsTrainingSatelliteRequest(request, 80), c.m_bAsked) << int{c.m_bDestination} << " " << int{c.m_bWhat};
  }
}

}  // namespace
}  // namespace training
