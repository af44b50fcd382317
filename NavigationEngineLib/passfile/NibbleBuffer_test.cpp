/*
 * Checks the memory sink and the nibble buffer byte by byte. A recording sink keeps the size of
 * each write as well as the bytes, so the tests can tell one large write from many small ones, and
 * its limited room provokes a failed flush. Expected output is given as hexadecimal digits, one
 * per nibble. Since a flush holds back a lone high nibble, tests with an odd number of nibbles add
 * a 0 before they detach.
 */
#include "NavigationEngineLib/passfile/NibbleBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using CPassFile::CMemoryDataSink;
using CPassFile::CNibbleBuffer;
using CPassFile::CTypedValue;

// Records every write; accepts at most `room` bytes in all.
class CRecordingSink : public CPassFile::CDataSink {
 public:
  explicit CRecordingSink(size_t room = 1 << 20) : m_nRoom(room) {}
  int Write(const void* data, int count) override {
    // The size offered is recorded, not the size accepted, so a cut write still shows as 4096.
    m_vecWrites.push_back(count);
    // The stored bytes never exceed the room, so the subtraction cannot wrap below zero.
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(count), m_nRoom - m_vecBytes.size()));
    m_vecBytes.insert(m_vecBytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
    return n;
  }
  bool Seek(int) override { return false; }
  int GetSize() const override { return static_cast<int>(m_vecBytes.size()); }
  bool CanSeek() const override { return false; }

  size_t m_nRoom;
  std::vector<int> m_vecWrites;
  std::vector<uint8_t> m_vecBytes;
};

// The nibbles a buffer produced, as hexadecimal digits (padded to whole bytes by the caller).
std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string digits;
  for (uint8_t b : bytes) {
    digits += "0123456789ABCDEF"[b >> 4];
    digits += "0123456789ABCDEF"[b & 0xF];
  }
  return digits;
}

// After the block is full, a seek back to 2 overwrites one byte and the size stays 8. Position 8,
// just past the last byte, is a legal seek target although nothing can be written there; 9 is not.
TEST(MemoryDataSinkTest, WritesStopAtTheBlockAndSeeksKeepTheSize) {
  uint8_t block[8] = {};
  CMemoryDataSink sink(block, 8);
  EXPECT_TRUE(sink.CanSeek());
  EXPECT_EQ(sink.Write("0123456789", 10), 8);
  EXPECT_EQ(sink.GetSize(), 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 8), "01234567");
  EXPECT_EQ(sink.Write("x", 1), 0);  // full
  EXPECT_TRUE(sink.Seek(2));
  EXPECT_EQ(sink.Write("a", 1), 1);
  EXPECT_EQ(sink.GetSize(), 8);  // the high-water mark
  EXPECT_EQ(block[2], 'a');
  EXPECT_TRUE(sink.Seek(8));
  EXPECT_FALSE(sink.Seek(9));
  EXPECT_FALSE(sink.Seek(-1));
  // A negative count must be taken as 0 and not reach the copy as a huge size.
  EXPECT_EQ(sink.Write("b", -5), 0);
}

TEST(NibbleBufferTest, NibblesPackHighHalfFirstAndAPendingNibbleWaits) {
  CRecordingSink sink;
  CNibbleBuffer buffer;
  buffer.Bind(&sink);
  EXPECT_TRUE(buffer.PutNibble(0x1));
  EXPECT_TRUE(buffer.PutNibble(0x2));
  EXPECT_TRUE(buffer.PutNibble(0x3));
  EXPECT_EQ(buffer.GetWritten(), 1u);
  EXPECT_TRUE(buffer.Flush());
  EXPECT_EQ(Hex(sink.m_vecBytes), "12");  // the 3 stays pending
  // The 4 must join the 3 held over from before the flush, which gives the byte 34.
  EXPECT_TRUE(buffer.PutNibble(0x4));
  EXPECT_TRUE(buffer.Detach());
  EXPECT_EQ(Hex(sink.m_vecBytes), "1234");
  EXPECT_TRUE(buffer.Detach());  // nothing bound
}

// The counts are the first and last of each code length, where a wrong bound or base would show.
// For example 71 is 0x40 | 63, or 7F, and 72 starts the next length at 200.
TEST(NibbleBufferTest, CountsInTheirPrefixCode) {
  struct Case {
    unsigned count;
    const char* nibbles;  // padded with a 0 nibble to a whole byte
  } cases[] = {
      {0, "80"}, {7, "F0"}, {8, "40"}, {71, "7F"}, {72, "2000"}, {583, "3FF0"}, {584, "1000"}, {4679, "1FFF"},
  };
  for (const Case& c : cases) {
    CRecordingSink sink;
    CNibbleBuffer buffer;
    buffer.Bind(&sink);
    ASSERT_TRUE(buffer.PutCount(c.count)) << c.count;
    // The written count covers whole bytes only, so it falls short of the expected digits just
    // when a nibble is pending. For count 0 it is 0 against 2 digits, and a 0 is added; for 8 it
    // is 1 byte, which already matches.
    if (buffer.GetWritten() * 2 != std::string(c.nibbles).size()) buffer.PutNibble(0);
    ASSERT_TRUE(buffer.Detach());
    EXPECT_EQ(Hex(sink.m_vecBytes), c.nibbles) << c.count;
  }
  CRecordingSink sink;
  CNibbleBuffer buffer;
  buffer.Bind(&sink);
  // A refused count is not a failed flush: nothing is stored, and Detach still succeeds.
  EXPECT_FALSE(buffer.PutCount(4680));
  EXPECT_TRUE(buffer.Detach());
  EXPECT_TRUE(sink.m_vecBytes.empty());
}

// One integer with eight different digits shows which nibbles each width keeps, for instance 678
// for 12 bits. Floats appear with their bytes reversed against the usual hexadecimal form, while
// the wide text has its most significant nibble first.
TEST(NibbleBufferTest, TypedValues) {
  CTypedValue integer;
  integer.m_nInteger = 0x12345678;
  CTypedValue sixteen;
  sixteen.m_nInteger = 0x10;
  CTypedValue eighteen;
  eighteen.m_nInteger = 0x12;
  CTypedValue five;
  five.m_nInteger = 5;
  CTypedValue single;
  single.m_fFloat = 1.0f;  // 0x3F800000
  CTypedValue dbl;
  dbl.m_dDouble = -2.0;  // 0xC000000000000000
  CTypedValue narrow;
  narrow.m_strNarrow = "Ab";
  CTypedValue wide;
  wide.m_strWide = u"\u20AC";
  CTypedValue triple;
  triple.m_adTriple[2] = 1.0;  // 0x3FF0000000000000
  struct Case {
    int type;
    CTypedValue value;
    const char* nibbles;
  } cases[] = {
      {0, integer, "8"},
      {1, integer, "8"},
      {2, integer, "78"},
      {3, integer, "78"},
      {4, integer, "678"},
      {5, integer, "678"},
      {6, integer, "5678"},
      {7, integer, "5678"},
      {8, integer, "12345678"},
      {9, integer, "12345678"},
      {10, single, "0000803F"},
      {11, dbl, "00000000000000C0"},
      {12, narrow, "416200"},
      {13, wide, "20AC0000"},
      {14, integer, ""},
      {15, triple, "00000000000000000000000000000000000000000000F03F"},
      // The low 4 bits of the first byte (least significant first), whatever the value.
      {16, integer, "8"},
      {16, sixteen, "0"},
      {16, eighteen, "2"},
      {16, five, "5"},
      {16, CTypedValue{}, "0"},
  };
  for (Case c : cases) {
    // The loop works on a copy, so the type can be set here and one value can serve several types.
    c.value.m_nType = c.type;
    CRecordingSink sink;
    CNibbleBuffer buffer;
    buffer.Bind(&sink);
    ASSERT_TRUE(buffer.PutTypedValue(c.value)) << c.type;
    const size_t digits = std::string(c.nibbles).size();
    if (digits % 2) buffer.PutNibble(0);
    ASSERT_TRUE(buffer.Detach());
    EXPECT_EQ(Hex(sink.m_vecBytes), std::string(c.nibbles) + (digits % 2 ? "0" : "")) << c.type;
  }
  CTypedValue unknown;
  unknown.m_nType = 17;
  // No sink is bound, since an unknown type must be refused before any nibble is put.
  CNibbleBuffer buffer;
  EXPECT_FALSE(buffer.PutTypedValue(unknown));
}

TEST(NibbleBufferTest, TheFullBufferGoesOutInOneWriteAndAFailedFlushSticks) {
  CRecordingSink sink;
  CNibbleBuffer buffer;
  buffer.Bind(&sink);
  // Stops one byte short of the buffer size, so no write may have happened yet.
  for (int i = 0; i < 4095; ++i) ASSERT_TRUE(buffer.PutNibbles(0xAB, 2));
  EXPECT_TRUE(sink.m_vecWrites.empty());
  ASSERT_TRUE(buffer.PutNibbles(0xCD, 2));  // the 4096th byte
  EXPECT_EQ(sink.m_vecWrites, std::vector<int>{4096});
  EXPECT_EQ(sink.m_vecBytes.back(), 0xCD);
  EXPECT_EQ(buffer.GetWritten(), 4096u);

  // A sink with room for 100 bytes: the flush at the 4096th byte fails, and so does every put
  // after it; nothing is written past the buffer, and no more reaches the sink.
  CRecordingSink small(100);
  CNibbleBuffer failing;
  failing.Bind(&small);
  for (int i = 0; i < 4095; ++i) ASSERT_TRUE(failing.PutNibbles(0x11, 2));
  // The first nibble is still stored; the second completes the last byte and sets off the flush,
  // which fails because only 100 of 4096 bytes are taken.
  EXPECT_FALSE(failing.PutNibbles(0x22, 2));
  EXPECT_TRUE(failing.HasFailed());
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(failing.PutNibble(0x3));
  EXPECT_FALSE(failing.PutCount(1));
  EXPECT_FALSE(failing.Flush());
  EXPECT_FALSE(failing.Detach());
  // A single recorded write shows that the later puts, Flush and Detach did not try the sink
  // again.
  EXPECT_EQ(small.m_vecWrites, std::vector<int>{4096});
  EXPECT_EQ(small.m_vecBytes.size(), 100u);
  // Counts the bytes completed in the buffer, not those the sink accepted.
  EXPECT_EQ(failing.GetWritten(), 4096u);
}

}  // namespace
