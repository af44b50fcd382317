#include "Kelvor/training/TrainingCANFrames.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace training
