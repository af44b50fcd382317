/*
 * Sets one orientation code on a fresh mapping per row and maps the pair (1, 2). The differing
 * magnitudes reveal a swap and the signs a negation: code 4 with true swaps to (2, 1), then
 * negates both.
 */
#include "devices/heading/GyroChannelMapping.h"

#include <gtest/gtest.h>

namespace {

TEST(GyroChannelMapping, OrientationCodesSetTheFlagsAndMapThePair) {
  struct Row {
    int code;
    bool flag;
    double first, second;  // what (1, 2) maps to
  } rows[] = {
      {0, true, 1, -2},   {0, false, 1, 2}, {1, false, -2, 1}, {1, true, 1, 2},
      {2, false, -1, -2}, {2, true, 1, 2},  {4, true, -2, -1}, {3, true, 1, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    CGyroChannelMapping mapping;
    mapping.SetOrientation(row.code, row.flag);
    double first = 1, second = 2;
    mapping.Map(first, second, [](double v) { return -v; });
    EXPECT_EQ(first, row.first);
    EXPECT_EQ(second, row.second);
  }
}

}  // namespace
