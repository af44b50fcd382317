#include "settings/PositionBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>

namespace {

TEST(PositionBufferTest, ABufferIsTakenOnlyWhenItIsWholeFiniteAndWithinTheLimit) {
  auto blob = [](std::initializer_list<double> values) {
    std::string bytes(values.size() * 8, '\0');
    size_t i = 0;
    for (double v : values) std::memcpy(&bytes[8 * i++], &v, 8);
    return bytes;
  };
  std::vector<C3DCoord> points;
  std::string reason;
  EXPECT_TRUE(ParsePositionBuffer(blob({1, 2, 3, 4, 5, 6}), 512, &points, &reason));
  ASSERT_EQ(points.size(), 2u);
  EXPECT_TRUE(points[1] == (C3DCoord{4, 5, 6}));
  EXPECT_TRUE(ParsePositionBuffer("", 512, &points, &reason));
  EXPECT_TRUE(points.empty());
  struct Case {
    std::string blob;
    size_t limit;
  } bad[] = {
      {blob({1, 2, 3}) + "x", 512},           // not a whole number of points
      {blob({1, 2, 3, 4, 5, 6}), 1},          // more points than the buffer may hold
      {blob({1, 2, std::nan("")}), 512},      // not finite
      {blob({1, kNoValue, 3}), 512},          // the no-value marker
      {blob({1, 2, 3, INFINITY, 5, 6}), 512}  // infinite
  };
  for (const Case& c : bad) {
    reason.clear();
    EXPECT_FALSE(ParsePositionBuffer(c.blob, c.limit, &points, &reason));
    EXPECT_TRUE(points.empty());
    EXPECT_FALSE(reason.empty());
  }
  // The key's text: the "hex:" blob form, round trip and refusals.
  std::deque<C3DCoord> ring;
  ring.push_back({1.5, -2.25, 1e6});
  ring.push_back({7, 8, 9});
  const std::string text = EncodePositionBuffer(ring);
  EXPECT_EQ(text.size(), 4u + 2 * 48);
  ASSERT_TRUE(DecodePositionBuffer(text, 512, &points, &reason)) << reason;
  ASSERT_EQ(points.size(), 2u);
  EXPECT_TRUE(points[0] == ring[0]);
  for (const std::string& wrong :
       {std::string("0102"), text.substr(0, text.size() - 1), text.substr(0, 52) + "zz" + text.substr(54)}) {
    reason.clear();
    EXPECT_FALSE(DecodePositionBuffer(wrong, 512, &points, &reason)) << wrong;
    EXPECT_FALSE(reason.empty());
  }
}

}  // namespace
