/*
 * Checks PackEncoderLookupTable entry by entry against worked rows, and the
 * CAntennaPositionDetails constructor field by field against two differing readings. The packing
 * test decodes the blob with At and uses one blob for all its tables, so each call must replace
 * what the last one left.
 */
#include "Kelvor/position/AntennaPositionDetails.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Rebuilds a little-endian 16-bit value from two bytes. The cast to int16_t brings the sign back:
// the bytes D5 FB make 0xFBD5, which reads as -1067.
int16_t At(const CRegistryBlob& blob, int offset) {
  const BYTE* b = blob.GetData();
  return static_cast<int16_t>(b[offset] | (b[offset + 1] << 8));
}

TEST(EncoderLookupTable, RowsPackToCountAndAngleInFortyFifthsOfADegree) {
  const double toRadians = std::atan(1.0) * 4 / 180;
  struct Case {
    const char* what;
    int32_t count;
    double degrees;
    int16_t packedCount, packedAngle;
  };
  const Case cases[] = {
      {"first boom row", -3701, 320.711111, -3701, 14432},
      // -23.711111 deg x 45 = -1066.99999 units, -157.844444 deg x 45 = -7102.99998 units: the
      // nearest units, as for positive angles.
      {"first stick row", -4436, -23.711111, -4436, -1067},
      {"last stick row", 98, -157.844444, 98, -7103},
      {"a count beyond 16 bits keeps its low bits", 65537, 0.0, 1, 0},
  };
  std::vector<SEncoderLookupEntry> table;
  // The table holds radians, so the degrees are converted here and the packing has to turn them
  // back: 320.711111 x 45 = 14431.999995 units, which rounds to 14432.
  for (const Case& c : cases) table.push_back({c.count, c.degrees * toRadians});
  CRegistryBlob blob;
  PackEncoderLookupTable(table, blob);
  ASSERT_EQ(blob.GetSize(), 4 * static_cast<LONG>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(At(blob, static_cast<int>(i * 4)), cases[i].packedCount);
    EXPECT_EQ(At(blob, static_cast<int>(i * 4 + 2)), cases[i].packedAngle);
  }
  // 39 and 45 rows give 156 and 180 bytes; an empty table clears what the blob held.
  PackEncoderLookupTable(std::vector<SEncoderLookupEntry>(39), blob);
  EXPECT_EQ(blob.GetSize(), 156);
  PackEncoderLookupTable(std::vector<SEncoderLookupEntry>(45), blob);
  EXPECT_EQ(blob.GetSize(), 180);
  PackEncoderLookupTable({}, blob);
  EXPECT_EQ(blob.GetSize(), 0);
  EXPECT_EQ(blob.GetData(), nullptr);
}

TEST(AntennaPositionDetails, TakesBothReadingsAndStartsItsAccumulatorEmpty) {
  CGPSPositionData first(1, 1, 0), second(2, 3, 0);
  // The two readings differ in position, status, estimates and flag, so a swap of first and second
  // would show in the checks below.
  first.m_position = C3DCoord{1, 2, 3};
  second.m_position = C3DCoord{4, 5, 6};
  first.m_wErrorEstimate1 = 4095;
  first.m_wErrorEstimate2 = 12;
  second.m_wErrorEstimate1 = 7;
  second.m_wErrorEstimate2 = 4095;
  second.m_bPositionFlag = true;
  const CAntennaPositionDetails d(first, second, 1.0);
  EXPECT_EQ(d.m_firstPosition.x, 1);
  EXPECT_EQ(d.m_secondPosition.z, 6);
  EXPECT_EQ(d.m_dwFirstStatus, 1u);
  EXPECT_EQ(d.m_dwSecondStatus, 3u);
  EXPECT_EQ(d.m_nReserved, 0);
  EXPECT_EQ(d.m_anFirstPrecision[0], 4095);
  EXPECT_EQ(d.m_anFirstPrecision[1], 12);
  EXPECT_EQ(d.m_anSecondPrecision[0], 7);
  EXPECT_EQ(d.m_bFirstFlag, 0);
  EXPECT_EQ(d.m_bSecondFlag, 1);
  EXPECT_EQ(d.m_dScaleFactor, 1.0);
  // The scale factor is held twice, in the details and in their accumulator, and both must equal
  // the constructor's argument.
  EXPECT_EQ(d.m_accumulator.m_dScaleFactor, 1.0);
  EXPECT_EQ(d.m_accumulator.m_first.m_dwCount, 0u);
  EXPECT_EQ(d.m_accumulator.m_second.m_dwCount, 0u);
  EXPECT_EQ(d.m_accumulator.m_nSamples, 0);
}

}  // namespace
