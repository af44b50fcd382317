#include "Kelvor/position/EncoderAngleConverter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/testing/ReferenceTable.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

TEST(EncoderAngleConverter, AgreesWithTheNumpyReferences) {
  int count = 0;
  for (const CReferenceRow& row : ReadReferenceTable("position/excavator_encoder.csv")) {
    const std::vector<double>& v = row.vecValues;
    const CBucketEncoderAngleConverter converter(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]);
    const double angle = converter.AngleFromCounts(static_cast<long long>(v[11]));
    if (v[12] == kNoValue) {
      EXPECT_EQ(angle, kNoValue) << count;
    } else {
      EXPECT_NEAR(angle, v[12], 1e-9) << count;
    }
    ++count;
  }
  EXPECT_GE(count, 30);
}

// Ram sides 1 and 1.5, link sides 0.4 and 0.4, bucket sides 0.5 and 0.5, no offset.
CBucketEncoderAngleConverter Converter(double calibrationAngle) {
  return CBucketEncoderAngleConverter(100000, 0, 1, 1.5, 0, calibrationAngle, 0.4, 0.4, 0.5, 0.5, 0);
}

TEST(EncoderAngleConverter, TriangleBoundaries) {
  const CBucketEncoderAngleConverter converter = Converter(3.0);
  // The ram fully out (L = s1 + s2) still closes its triangle, flat; a hair beyond does not.
  EXPECT_NE(converter.AngleFromLength(2.5), kNoValue);
  EXPECT_EQ(converter.AngleFromLength(2.5 + 1e-9), kNoValue);
  EXPECT_NE(converter.AngleFromLength(0.5), kNoValue);
  EXPECT_EQ(converter.AngleFromLength(0.5 - 1e-9), kNoValue);
  // A calibration angle larger than 2 pi - phi leaves psi below 0.
  EXPECT_EQ(Converter(kTwoPi - 0.1).AngleFromLength(2.5 - 1e-6), kNoValue);
  EXPECT_EQ(converter.AngleFromLength(kNoValue), kNoValue);
  EXPECT_EQ(converter.AngleFromLength(std::nan("")), kNoValue);
}

TEST(EncoderAngleConverter, ALinkSideOfZeroIsAbsentNotNaN) {
  // d = e and psi = 0 close the link triangle to g = 0: its cosines are 0 / 0.
  const double phi = std::acos((1 + 2.25 - 2.0 * 2.0) / 3.0);
  const CBucketEncoderAngleConverter converter(100000, 0, 1, 1.5, 0, kTwoPi - phi, 0.4, 0.4, 0.5, 0.5, 0);
  EXPECT_EQ(converter.AngleFromLength(2.0), kNoValue);
}

TEST(EncoderAngleConverter, CountsCarryTheOffsetAndTheInversion) {
  CBucketEncoderAngleConverter converter(100000, 0, 1, 1.5, 0.5, 3.0, 0.4, 0.4, 0.5, 0.5, 0.25);
  const double angle = converter.AngleFromLength(1.7);
  ASSERT_NE(angle, kNoValue);
  EXPECT_NEAR(converter.AngleFromCounts(120000), angle - 0.25, 1e-12);
  converter.SetInvert(true);
  EXPECT_NEAR(converter.AngleFromCounts(120000), -angle - 0.25, 1e-12);
  EXPECT_EQ(converter.AngleFromCounts(10000000), kNoValue);
  EXPECT_NEAR(converter.AngleFromLengthInCounts(1.2000099), -angle - 0.25, 1e-12);  // truncated to counts
  EXPECT_EQ(converter.AngleFromLengthInCounts(1e300), kNoValue);
  EXPECT_EQ(converter.AngleFromLengthInCounts(kNoValue), kNoValue);
}

TEST(EncoderAngleConverter, BucketTriangleAngle) {
  CTraceCapture capture;
  EXPECT_DOUBLE_EQ(BucketTriangleAngle(2, 0), kHalfPi);
  EXPECT_DOUBLE_EQ(BucketTriangleAngle(2, 2), kPi);
  EXPECT_DOUBLE_EQ(BucketTriangleAngle(2, -2), 0);
  EXPECT_FALSE(capture.Contains("impossible bucket triangle"));
  EXPECT_EQ(BucketTriangleAngle(0, 0), kNoValue);
  EXPECT_EQ(BucketTriangleAngle(2, 2.5), kNoValue);
  EXPECT_EQ(BucketTriangleAngle(kNoValue, 1), kNoValue);
  EXPECT_EQ(capture.Count("impossible bucket triangle"), 3u);
}

TEST(EncoderAngleConverter, LinkCalibrationAngle) {
  CTraceCapture capture;
  // Right-angled triangles 3-4-5: each angle at D is pi/2.
  EXPECT_NEAR(LinkCalibrationAngle(3, 4, 3, 4, 5, 5), kPi, 1e-12);
  // C-E exactly C-D + E-D closes flat (angle pi at D).
  EXPECT_NEAR(LinkCalibrationAngle(3, 4, 3, 4, 7, 5), kHalfPi, 1e-9);
  EXPECT_EQ(LinkCalibrationAngle(3, 4, 3, 4, 7.5, 5), kNoValue);
  EXPECT_TRUE(capture.Contains("ERROR - impossible triangle CDE for CECalibration."));
  EXPECT_EQ(LinkCalibrationAngle(3, 4, 3, 4, 5, 0.5), kNoValue);
  EXPECT_TRUE(capture.Contains("ERROR - impossible triangle FDG for FGCalibration."));
}

}  // namespace
