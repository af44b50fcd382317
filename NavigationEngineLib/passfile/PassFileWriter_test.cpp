#include "NavigationEngineLib/passfile/PassFileWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "NavigationEngineLib/passfile/testing/PassFileReader.h"
#include "host/testing/TemporaryFolder.h"

namespace {

using namespace CPassFile;

std::string Hex(const uint8_t* bytes, size_t size) {
  std::string digits;
  for (size_t i = 0; i < size; ++i) {
    digits += "0123456789ABCDEF"[bytes[i] >> 4];
    digits += "0123456789ABCDEF"[bytes[i] & 0xF];
  }
  return digits;
}

uint32_t DictionaryOffset(const std::vector<uint8_t>& file) {
  return static_cast<uint32_t>(file.at(4)) << 24 | file.at(5) << 16 | file.at(6) << 8 | file.at(7);
}

// The record nibbles of a file (between the header and the dictionary), as hexadecimal digits.
std::string Records(const std::vector<uint8_t>& file) {
  const uint32_t offset = DictionaryOffset(file);
  return offset >= 8 ? Hex(file.data() + 8, offset - 8) : "";
}

// Keeps what it was given and cannot seek; accepts at most `room` bytes in all.
class CStreamSink : public CDataSink {
 public:
  explicit CStreamSink(size_t room = 1 << 24) : m_nRoom(room) {}
  int Write(const void* data, int count) override {
    m_vecWrites.push_back(count);
    const size_t n = std::min(static_cast<size_t>(count), m_nRoom - m_vecBytes.size());
    m_vecBytes.insert(m_vecBytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
    return static_cast<int>(n);
  }
  bool Seek(int) override { return false; }
  int GetSize() const override { return static_cast<int>(m_vecBytes.size()); }
  bool CanSeek() const override { return false; }

  size_t m_nRoom;
  std::vector<int> m_vecWrites;
  std::vector<uint8_t> m_vecBytes;
};

// The lines the independent reader prints for the file.
std::vector<std::string> ReadWithPython(const std::vector<uint8_t>& file) {
  const std::string path = host::testing::MakeTemporaryFolder("passfile") + "/file.pass";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return passfile::testing::ReadPassFileLines(path);
}

}  // namespace

// Tag numbers cost 1 to 4 nibbles by their range; 4680 cannot be written.
TEST(PassFileWriterTest, TagNumbersTakeTheirPackedWidths) {
  CWriter writer;
  std::vector<CTagValue> tags;
  for (int key = 4680; key >= 0; --key) tags.push_back(writer.DefineTag("T" + std::to_string(key), eNoValue, key));
  writer.FinaliseDictionary();
  auto byNumber = [&](int number) { return tags[static_cast<size_t>(4680 - number)]; };
  ASSERT_EQ(byNumber(584).GetDefinition()->m_nNumber, 584);
  const struct {
    int number;
    const char* records;  // with the padding nibble to a whole byte
  } cases[] = {{7, "F0"}, {8, "40"}, {71, "7F"}, {72, "2000"}, {583, "3FF0"}, {584, "1000"}, {4679, "1FFF"}};
  CDeferredFileDataSink sink;
  for (const auto& c : cases) {
    sink.Clear();
    ASSERT_TRUE(writer.Open(&sink, 1, 1, 4));
    EXPECT_TRUE(writer.WriteTag(byNumber(c.number)));
    EXPECT_EQ(writer.GetRecordCount(), 1u);
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(Records(sink.GetData()), c.records) << c.number;
  }
  sink.Clear();
  ASSERT_TRUE(writer.Open(&sink, 1, 1, 4));
  EXPECT_FALSE(writer.WriteTag(byNumber(4680)));
  EXPECT_EQ(writer.GetRecordCount(), 0u);
  ASSERT_TRUE(writer.Close());
  // No records: the header, then the dictionary's terminator at offset 8.
  EXPECT_EQ(Hex(sink.GetData().data(), sink.GetData().size()),
            "10000114000000080"
            "0");
}

// Numbering, dictionary entries, value encodings and the padding before the dictionary.
TEST(PassFileWriterTest, DictionaryAndValueEncodings) {
  CWriter writer;
  CTagValue one = writer.DefineTag("ONE", eDouble, 5);
  CTagValue word = writer.DefineTag("WORD", eUnsigned16, 5);  // same key, defined later: number 0
  CTagValue point = writer.DefineTag("POINT", eCoordinate, 9);
  CTagValue flag = writer.DefineTag("FLAG", eBoolean, 9);
  CTagValue twiceA = writer.DefineTag("TWICE", eUnsigned8, 1);
  CTagValue twiceB = writer.DefineTag("TWICE", eUnsigned8, 2);
  writer.FinaliseDictionary();
  const struct {
    const CTagValue& tag;
    int number;
  } numbers[] = {{twiceA, 0}, {twiceB, 1}, {word, 2}, {one, 3}, {flag, 4}, {point, 5}};
  for (const auto& n : numbers)
    EXPECT_EQ(n.tag.GetDefinition()->m_nNumber, n.number) << n.tag.GetDefinition()->m_strName;

  CDeferredFileDataSink sink;
  ASSERT_TRUE(writer.Open(&sink, 1, 1, 4));
  one.SetDouble(1.0);
  word.SetInteger(0x1234);
  flag.SetInteger(1);
  ASSERT_TRUE(writer.WriteTag(one));
  ASSERT_TRUE(writer.WriteTag(word));
  ASSERT_TRUE(writer.WriteTag(flag));
  ASSERT_TRUE(writer.Close());
  const std::vector<uint8_t>& file = sink.GetData();
  // B: tag 3, then 1.0 least significant byte first; A: tag 2, 0x1234; C: tag 4, 1; a pad nibble.
  EXPECT_EQ(Records(file),
            "B000000000000F03F"
            "A1234"
            "C1");
  // Used tags only, latest defined first; a type of 15 or more as F and the packed rest.
  const uint32_t offset = DictionaryOffset(file);
  EXPECT_EQ(Hex(file.data() + offset, file.size() - offset),
            "464C414700"
            "F9"
            "C"  // FLAG, type 16, number 4
            "574F524400"
            "7"
            "A"  // WORD, type 7, number 2
            "4F4E4500"
            "B"
            "B"  // ONE, type 11, number 3
            "00"
            "0");  // the end, and a nibble to the byte
}

// Every type through the independent reader; texts end at their first zero character.
TEST(PassFileWriterTest, AnIndependentReaderReadsEveryType) {
  CWriter writer;
  const struct {
    const char* name;
    int type;
  } defined[] = {{"S4", eSigned4},      {"U4", eUnsigned4},   {"S8", eSigned8},    {"U8", eUnsigned8},
                 {"S12", eSigned12},    {"U12", eUnsigned12}, {"S16", eSigned16},  {"U16", eUnsigned16},
                 {"S32", eSigned32},    {"U32", eUnsigned32}, {"FLOAT", eFloat},   {"DOUBLE", eDouble},
                 {"TEXT", eNarrowText}, {"WIDE", eWideText},  {"EVENT", eNoValue}, {"XYZ", eCoordinate},
                 {"BOOL", eBoolean}};
  std::vector<CTagValue> tags;
  for (size_t i = 0; i < std::size(defined); ++i)
    tags.push_back(writer.DefineTag(defined[i].name, defined[i].type, static_cast<int32_t>(i)));
  writer.FinaliseDictionary();
  for (int i = 0; i < 10; ++i) tags[static_cast<size_t>(i)].SetInteger(i % 2 == 0 ? -3 : 1000000 + i);
  tags[10].SetFloat(0.5f);
  tags[11].SetDouble(-1234.5678);
  tags[12].SetText(std::string("HAUL\0ROAD", 9));
  tags[13].SetWideText(u"Stra\u00dfe");
  tags[15].SetCoordinate(1.5, -2.25, 1e9);
  tags[16].SetInteger(1);
  for (bool seekable : {true, false}) {
    CDeferredFileDataSink deferred;
    CStreamSink stream;
    CDataSink* sink = seekable ? static_cast<CDataSink*>(&deferred) : &stream;
    ASSERT_TRUE(writer.Open(sink, 1, 1, 4));
    for (const CTagValue& tag : tags) ASSERT_TRUE(writer.WriteTag(tag)) << tag.GetDefinition()->m_strName;
    ASSERT_TRUE(writer.Close());
    const std::vector<std::string> lines = ReadWithPython(seekable ? deferred.GetData() : stream.m_vecBytes);
    ASSERT_GT(lines.size(), 17u);
    EXPECT_EQ(lines.back(), "exit 0") << lines[lines.size() - 2];
    const std::vector<std::string> records(lines.end() - 18, lines.end() - 1);
    const std::vector<std::string> expected = {"S4 = -3",       "U4 = 1",
                                               "S8 = -3",       "U8 = 67",
                                               "S12 = -3",      "U12 = 581",
                                               "S16 = -3",      "U16 = 16967",
                                               "S32 = -3",      "U32 = 1000009",
                                               "FLOAT = 0.5",   "DOUBLE = -1234.5678",
                                               "TEXT = 'HAUL'", "WIDE = 'Stra\u00dfe'",
                                               "EVENT = -",     "XYZ = (1.5, -2.25, 1000000000.0)",
                                               "BOOL = 1"};
    EXPECT_EQ(records, expected) << (seekable ? "seekable" : "stream");
  }
}

// Records that fill the buffer go out in one 4096-byte write before Close; a sink that stops
// taking bytes fails the file, which keeps its placeholder instead of a dictionary offset.
TEST(PassFileWriterTest, FullBuffersFlushAndAFailedFlushFailsTheFile) {
  CWriter writer;
  CTagValue word = writer.DefineTag("WORD", eUnsigned16, 0);  // number 0: a record is 5 nibbles
  writer.FinaliseDictionary();
  CStreamSink stream;
  ASSERT_TRUE(writer.Open(&stream, 2, 1, 0));
  // The dictionary straight after the header, every tag listed, offset 0.
  EXPECT_EQ(writer.GetFilePosition(), 8u + 5u + 1u + 1u);
  while (writer.GetFilePosition() < 4096) ASSERT_TRUE(writer.WriteTag(word));
  EXPECT_EQ(stream.m_vecWrites, std::vector<int>{4096});
  ASSERT_TRUE(writer.Close());
  EXPECT_EQ(stream.m_vecWrites.size(), 2u);
  EXPECT_EQ(Hex(stream.m_vecBytes.data(), 8), "1000021000000000");

  uint8_t block[6000] = {};
  CMemoryDataSink small(block, 4100);
  ASSERT_TRUE(writer.Open(&small, 1, 1, 4));
  // The first 4096 bytes fit; the rest, with the dictionary, does not.
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE(writer.WriteTag(word));
  EXPECT_FALSE(writer.Close());
  EXPECT_EQ(Hex(block, 8), "1000011400000000") << "the header is left as it was";
  EXPECT_FALSE(writer.IsOpen());
}

TEST(DeferredFileDataSinkTest, GrowsWithZerosAndSeeksOnlyInsideItsData) {
  CDeferredFileDataSink sink;
  EXPECT_FALSE(sink.Seek(0));
  EXPECT_EQ(sink.Write("abcd", 4), 4);
  EXPECT_FALSE(sink.Seek(4));
  EXPECT_TRUE(sink.Seek(2));
  EXPECT_EQ(sink.Write("XYZ", 3), 3);
  EXPECT_EQ(std::string(sink.GetData().begin(), sink.GetData().end()), "abXYZ");
  EXPECT_EQ(sink.GetSize(), 5);
  sink.Clear();
  EXPECT_EQ(sink.GetSize(), 0);
  EXPECT_FALSE(sink.Seek(0));
}

// A sink that cannot seek gets the dictionary of every defined tag, used or not, right after a
// header whose dictionary offset stays 0; the records follow, padded to a whole byte.
TEST(PassFileWriterTest, AStreamGetsTheWholeDictionaryFirst) {
  CWriter writer;
  CTagValue a = writer.DefineTag("A", 14, 0);
  writer.DefineTag("B", 14, 1);
  writer.FinaliseDictionary();
  CStreamSink stream;
  ASSERT_TRUE(writer.Open(&stream, 1, 1, 4));
  ASSERT_TRUE(writer.WriteTag(a));
  ASSERT_TRUE(writer.Close());
  // Header; "B" (event, number 1) and "A" (event, number 0), most recently defined first; the end;
  // the record of tag 0 and its padding.
  EXPECT_EQ(Hex(stream.m_vecBytes.data(), stream.m_vecBytes.size()),
            "1000011400000000"
            "4200E9"
            "4100E8"
            "00"
            "80");
}
