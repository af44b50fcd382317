#include "Kelvor/sync/FixedPoint.h"

#include <gtest/gtest.h>

namespace {

TEST(FixedPointTest, EncodeThousandths) {
  const struct {
    double x;
    uint16_t expected;
  } cases[] = {{1.2345, 1234},  {-0.001, 65535}, {1.005, 1005}, {0.0, 0}, {-1.005, static_cast<uint16_t>(-1005)},
               {65.535, 65535}, {65.536, 0},     {0.0009999, 0}};
  for (const auto& c : cases) EXPECT_EQ(EncodeThousandths(c.x), c.expected) << c.x;
}

TEST(FixedPointTest, DecodeOffsetThousandths) {
  const struct {
    uint16_t v;
    uint16_t scale;
    double plain;
    double scaled;
  } cases[] = {{32767, 1, 0.0, 0.0},     {32768, 1, 0.001, 0.001}, {32766, 1, 65.535, -0.001}, {32867, 2, 0.1, 0.05},
               {32667, 0, 65.436, -0.1}, {0, 1, 32.769, -32.767},  {65535, 4, 32.768, 8.192}};
  // The plain form wraps below 32767 as an unsigned 16-bit number; the scaled form is signed.
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(DecodeOffsetThousandths(c.v), c.plain) << c.v;
    EXPECT_DOUBLE_EQ(DecodeOffsetThousandthsScaled(c.v, c.scale), c.scaled) << c.v << " " << c.scale;
  }
}

}  // namespace
