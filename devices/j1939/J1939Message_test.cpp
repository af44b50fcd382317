#include "devices/j1939/J1939Message.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const CJ1939Message& message) {
  return {message.GetData(), message.GetData() + message.GetLength()};
}

std::vector<uint8_t> Counting(uint32_t count) {
  std::vector<uint8_t> bytes(count);
  for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}

// The data stays whole and in order as it outgrows a single frame and is copied, moved and
// cleared; a moved-from message is empty.
TEST(J1939MessageData, KeepsItsBytesAcrossTheSingleFrameSizeAndThroughCopiesAndMoves) {
  const std::vector<uint8_t> all = Counting(20);
  CJ1939Message message;
  EXPECT_EQ(message.Append(all.data(), 5), 5u);
  EXPECT_EQ(Bytes(message), std::vector<uint8_t>(all.begin(), all.begin() + 5));
  EXPECT_EQ(message.Append(all.data() + 5, 3), 3u);  // exactly one frame
  EXPECT_EQ(message.Append(all.data() + 8, 12), 12u);
  EXPECT_EQ(Bytes(message), all);
  EXPECT_EQ(message.GetByte(19), 19);
  EXPECT_EQ(message.GetByte(20), 0);

  const CJ1939Message copy = message;
  EXPECT_EQ(Bytes(copy), all);
  CJ1939Message moved = std::move(message);
  EXPECT_EQ(Bytes(moved), all);
  EXPECT_EQ(message.GetLength(), 0u);
  EXPECT_EQ(message.GetByte(0), 0);

  moved.Clear();
  moved.AppendFill(0xAB, 3);
  EXPECT_EQ(Bytes(moved), (std::vector<uint8_t>{0xAB, 0xAB, 0xAB}));
  EXPECT_EQ(Bytes(copy), all);
}

TEST(J1939MessageData, StopsAtTheLongestMessage) {
  const std::vector<uint8_t> bytes = Counting(J1939::kMaxMessageLength + 10);
  CJ1939Message message;
  EXPECT_EQ(message.Append(bytes.data(), 1000), 1000u);
  EXPECT_EQ(message.Append(bytes.data() + 1000, 800), J1939::kMaxMessageLength - 1000);
  EXPECT_EQ(message.GetLength(), J1939::kMaxMessageLength);
  EXPECT_EQ(Bytes(message), std::vector<uint8_t>(bytes.begin(), bytes.begin() + J1939::kMaxMessageLength));
  message.AppendByte(1);
  message.AppendFill(2, 1);  // a fill that does not fit adds nothing
  EXPECT_EQ(message.GetLength(), J1939::kMaxMessageLength);
}

}  // namespace
