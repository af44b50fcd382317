#include "SharedLib/codec/FieldCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(FieldCodec, WritesBigEndianAndStopsAtTheFirstFieldThatDoesNotFit) {
  BYTE buffer[5] = {};
  FieldCursor cursor;
  InitFieldCursor(&cursor, buffer, sizeof buffer);
  PutFieldUInt32(&cursor, 0x12345678, 0, 0);
  EXPECT_EQ(cursor.m_lFieldCount, 1);
  EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 4), (std::vector<BYTE>{0x12, 0x34, 0x56, 0x78}));
  PutFieldUInt16Value(&cursor, 0xABCD);
  EXPECT_EQ(cursor.m_lFieldCount, -2);
  EXPECT_EQ(cursor.m_wBytesLeft, 1);
  PutFieldByteValue(&cursor, 0xEE);  // would fit, but the message has stopped
  EXPECT_EQ(cursor.m_lFieldCount, -2);
  EXPECT_EQ(buffer[4], 0);
}

TEST(FieldCodec, AbsentFieldsAreCountedButTakeNoSpace) {
  BYTE buffer[8] = {};
  FieldCursor cursor;
  InitFieldCursor(&cursor, buffer, sizeof buffer);
  struct Case {
    DWORD pattern, mask;
    bool transferred;
  } cases[] = {
      {0x04, 0x06, true},  {0x04, 0x02, false}, {0x00, 0x00, true}, {0x104, 0x04, true},  // low 8 bits only
      {0x06, 0x04, false},
  };
  LONG count = 0;
  for (const Case& c : cases) {
    BYTE* before = cursor.m_pPosition;
    PutFieldByte(&cursor, 0x5A, c.pattern, c.mask);
    EXPECT_EQ(cursor.m_lFieldCount, ++count);
    EXPECT_EQ(cursor.m_pPosition - before, c.transferred ? 1 : 0) << c.pattern << " " << c.mask;
  }
  DWORD words[2] = {1, 2};
  PutFieldWords32(&cursor, words, 2, false);
  EXPECT_EQ(cursor.m_lFieldCount, count + 1);
  EXPECT_EQ(cursor.m_wBytesLeft, 5);
}

TEST(FieldCodec, ReadsBackWhatWasWritten) {
  BYTE buffer[64] = {};
  FieldCursor out;
  InitFieldCursor(&out, buffer, sizeof buffer);
  const WORD words16[2] = {0x0102, 0xA0B0};
  const DWORD words32[2] = {0xDEADBEEF, 7};
  PutFieldByteValue(&out, 0x11);
  PutFieldWords16(&out, words16, 2, true);
  PutFieldWords32(&out, words32, 2, true);
  PutFieldBlock(&out, "abc", 3, 1, 1);
  PutFieldBlock(&out, "xyz", 3, 1, 1);
  ASSERT_EQ(out.m_lFieldCount, 5);
  EXPECT_EQ(buffer[1], 0x01);
  EXPECT_EQ(buffer[2], 0x02);

  FieldCursor in;
  InitFieldCursor(&in, buffer, static_cast<WORD>(sizeof buffer - out.m_wBytesLeft));
  BYTE b = 0;
  WORD w1 = 0, w2 = 0;
  DWORD d[2] = {};
  char text[4];
  std::memset(text, 'Q', sizeof text);
  GetFieldByte(&in, &b, 0, 0);
  GetFieldUInt16(&in, &w1, 0, 0);
  GetFieldUInt16(&in, &w2, 0, 0);
  GetFieldWords32(&in, d, 2, true);
  GetFieldString(&in, text, 3, 0, 0);
  GetFieldString(&in, nullptr, 3, 0, 0);  // skipped
  EXPECT_EQ(in.m_lFieldCount, 6);
  EXPECT_EQ(in.m_wBytesLeft, 0);
  EXPECT_EQ(b, 0x11);
  EXPECT_EQ(w1, 0x0102);
  EXPECT_EQ(w2, 0xA0B0);
  EXPECT_EQ(d[0], 0xDEADBEEFu);
  EXPECT_EQ(d[1], 7u);
  EXPECT_STREQ(text, "abc");
  // Reading past the end stops the cursor and leaves the output alone.
  DWORD last = 99;
  GetFieldUInt32Value(&in, &last);
  EXPECT_EQ(in.m_lFieldCount, -7);
  EXPECT_EQ(last, 99u);
}

TEST(FieldCodec, AFieldLargerThanTheBufferCannotWrapTheSizeTest) {
  // 0x4001 words of 4 bytes would be 4 bytes after 16-bit wrap-around.
  BYTE buffer[16] = {};
  std::vector<DWORD> words(0x4001, 0x01020304);
  FieldCursor cursor;
  InitFieldCursor(&cursor, buffer, sizeof buffer);
  PutFieldWords32(&cursor, words.data(), 0x4001, true);
  EXPECT_EQ(cursor.m_lFieldCount, -1);
  EXPECT_EQ(buffer[0], 0);
}

}  // namespace
