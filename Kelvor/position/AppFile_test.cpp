/*
 * Checks the AppFile reader and writer against bytes built by hand, against a stored sample file
 * and against each other. OnePageFile frames its pages without the writer's code, so a mistake
 * shared by reader and writer would not stay hidden. The writer tests put records into the
 * Navigation key, write them below a temporary root and read the file again; refusals are checked
 * by both the return value and the trace line. The test helpers open files by their host path from
 * Host(), while the program's classes get paths that begin with a backslash.
 */
#include "Kelvor/position/AppFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
// The stream is a temporary, so the file is flushed and closed when the statement ends, before a
// reader opens it.
void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Data bytes count up from first and wrap at 256, so a lost, repeated or shifted byte shows in a
// comparison. Record(7, 255) holds 0 to 254.
CReceiverConfigurationRecord Record(BYTE type, size_t length, BYTE first = 0) {
  std::vector<BYTE> data(length);
  for (size_t i = 0; i < length; ++i) data[i] = static_cast<BYTE>(first + i);
  return CReceiverConfigurationRecord(type, data);
}

// A file of one page (index 0 of last index 0 unless given) carrying the payload bytes as they are.
Bytes OnePageFile(const Bytes& payload, uint8_t status = 0, uint8_t index = 0, uint8_t last = 0) {
  Bytes data{0, index, last};
  data.insert(data.end(), payload.begin(), payload.end());
  // The checksum is right for whatever bytes are given, so a file with an odd index, last index or
  // record length still gets past the checksum test to the checks behind it.
  unsigned sum = status + 100 + data.size();
  for (uint8_t b : data) sum += b;
  Bytes body{0x02, status, 100, static_cast<uint8_t>(data.size())};
  body.insert(body.end(), data.begin(), data.end());
  body.push_back(static_cast<uint8_t>(sum));
  body.push_back(0x03);
  Bytes file{static_cast<uint8_t>(body.size()), static_cast<uint8_t>(body.size() >> 8)};
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// A record split across two pages, a zero-length record and a lone byte after the last record.
TEST(AppFileBody, RecordsJoinAcrossPagesAndALoneLastByteIsIgnored) {
  // The record of type 15 has its type and length in the first page and its two data bytes in the
  // second, where the zero-length record of type 16 and the lone 9 follow.
  const Bytes first = OnePageFile({0x03, 0x06, 0x01, 0x00, 15, 2}, 0, 0, 1);
  const Bytes second = OnePageFile({7, 8, 16, 0, 9}, 0, 1, 1);
  Bytes body(first.begin() + 2, first.end());  // the pages without their files' body lengths
  body.insert(body.end(), second.begin() + 2, second.end());
  std::vector<CReceiverConfigurationRecord> records;
  ASSERT_TRUE(CAppFileReader().ReadRecordsFromBody(body.data(), body.size(), &records));
  EXPECT_EQ(records, (std::vector<CReceiverConfigurationRecord>{CReceiverConfigurationRecord(15, {7, 8}),
                                                                CReceiverConfigurationRecord(16, {})}));
}

// Files live below a temporary system root: the program names them "\\name.cfg".
class AppFileTest : public host::testing::CTempRootTest {
 public:
  void SetUp() override {
    CTempRootTest::SetUp();
    // The sections are built here, before a test asks Navigation() for its key.
    m_registry.BuildSections(24, false);
    m_registry.ValidateEntries(false);
  }
  CKelvorRegKey* Navigation() { return m_registry.GetNavigationRegKey(); }
  // Each call writes the same file anew and takes a new reader, since a reader keeps the pages it
  // has read before.
  bool Read(const Bytes& file, std::vector<CReceiverConfigurationRecord>* records) {
    WriteFile(Host("read.cfg"), file);
    return CAppFileReader().ReadRecords("\\read.cfg", records);
  }

  // Declared before the registry, so it is constructed before it and destroyed after it.
  CTemporaryHive m_hive;
  CRegistry m_registry;
  CTraceCapture m_trace;
};

}  // namespace

// A file written by hand from the format (testdata/position/appfile/make-appfile.py) reads as its
// three records, one of 255 bytes across the page boundary.
TEST_F(AppFileTest, AFileBuiltFromTheFormatReadsAsItsRecords) {
  std::vector<CReceiverConfigurationRecord> records;
  WriteFile(Host("three.cfg"), ReadFile(QUENRIX_TESTDATA_DIR "/position/appfile/three_records.cfg"));
  // The payload is 4 + 5 + 257 + 2 = 268 bytes, too many for one page of 245, so the reader has to
  // join pages here.
  ASSERT_TRUE(CAppFileReader().ReadRecords("\\three.cfg", &records));
  EXPECT_EQ(records, (std::vector<CReceiverConfigurationRecord>{CReceiverConfigurationRecord(15, {0x11, 0x22, 0x33}),
                                                                Record(7, 255), Record(15, 0)}));
}

TEST_F(AppFileTest, WrittenFilesHaveTheFormatsSizesAndReadBackTheSame) {
  // One record of type 15 with 3 bytes: a 9-byte payload, one page of 12 data bytes, body 18, file 20.
  Navigation()->SetReceiverConfigurationRecords(regid::Navigation::CSIBConfigurationRecords,
                                                {CReceiverConfigurationRecord(15, {1, 2, 3})}, eLogNever);
  const std::string path = "\\Designs\\site.cfg";
  MakeFolder("Designs");
  ASSERT_TRUE(CAppFileWriter(Navigation()).WriteAppFile(path));
  // The length bytes count the body alone: 12 data bytes and 6 of framing make 18. The checksum
  // comes to 146.
  EXPECT_EQ(ReadFile(Host("Designs/site.cfg")), (Bytes{18,
                                                       0,
                                                       0x02,
                                                       0,
                                                       100,
                                                       12,
                                                       0,
                                                       0,
                                                       0,
                                                       3,
                                                       6,
                                                       1,
                                                       0,
                                                       15,
                                                       3,
                                                       1,
                                                       2,
                                                       3,
                                                       static_cast<uint8_t>(100 + 12 + 3 + 6 + 1 + 15 + 3 + 1 + 2 + 3),
                                                       0x03}));

  // Pages of 245 payload bytes: 245 give one page, 246 two, the second with one byte.
  for (size_t size : {245u, 246u, 490u, 491u}) {
    const Bytes payload(size, 0xAB);
    const size_t pages = (size + 244) / 245;
    const Bytes body = CAppFileWriter::BuildPages(payload);
    // Each page adds nine bytes, 6 of framing and 3 of page header: 246 payload bytes need two
    // pages and give 246 + 18 = 264.
    EXPECT_EQ(body.size(), size + 9 * pages) << size;
    CAppFileReader reader;
    size_t position = 0;
    while (position < body.size()) ASSERT_TRUE(reader.ParsePacket(body.data(), body.size(), &position));
    ASSERT_EQ(reader.GetPackets().size(), pages) << size;
    // The last page holds its 3 header bytes and what the full pages leave: 3 + 246 - 245 = 4 data
    // bytes, and 3 + 490 - 245 = 248 when the payload fills its pages exactly.
    EXPECT_EQ(reader.GetPackets().back().m_data.size(), 3 + size - 245 * (pages - 1)) << size;
  }

  // Many records of every length read back the same, in order.
  std::vector<CReceiverConfigurationRecord> written;
  // Lengths from 0 to 255 in steps of 15 make 18 records and 4 + 36 + 2295 = 2335 payload bytes,
  // so the list takes ten pages and records cross their boundaries.
  for (size_t length = 0; length <= 255; length += 15) written.push_back(Record(static_cast<BYTE>(length), length, 9));
  Navigation()->SetReceiverConfigurationRecords(regid::Navigation::CSIBConfigurationRecords, written, eLogNever);
  ASSERT_TRUE(CAppFileWriter(Navigation()).WriteAppFile(path));
  std::vector<CReceiverConfigurationRecord> read;
  ASSERT_TRUE(CAppFileReader().ReadRecords(path, &read));
  EXPECT_EQ(read, written);
}

TEST_F(AppFileTest, TheWriterRefusesWrongPathsAndOverlongListsAndSkipsEmptyOnes) {
  const std::string noCfg = "\\design.txt";
  // With a record stored, the refusal can't be confused with the empty list, for which the writer
  // returns true.
  Navigation()->SetReceiverConfigurationRecords(regid::Navigation::CSIBConfigurationRecords, {Record(15, 3)},
                                                eLogNever);
  EXPECT_FALSE(CAppFileWriter(Navigation()).WriteAppFile(noCfg));
  EXPECT_TRUE(m_trace.Contains("AppFileWriter: AppFile location " + noCfg + " is incorrect."));
  EXPECT_FALSE(Exists("design.txt"));

  // An existing file is kept when there is nothing to write, and when the records do not fit.
  const std::string path = "\\design.cfg";
  // Three bytes that are no AppFile serve as a mark: they must still be there after both calls.
  WriteFile(Host("design.cfg"), {1, 2, 3});
  Navigation()->SetReceiverConfigurationRecords(regid::Navigation::CSIBConfigurationRecords, {}, eLogNever);
  EXPECT_TRUE(CAppFileWriter(Navigation()).WriteAppFile(path));
  EXPECT_EQ(ReadFile(Host("design.cfg")), (Bytes{1, 2, 3}));
  // 260 records of 257 bytes and the 4 header bytes make 66824, which would need 273 pages and
  // exceeds both limits in BuildPages.
  Navigation()->SetReceiverConfigurationRecords(regid::Navigation::CSIBConfigurationRecords,
                                                std::vector<CReceiverConfigurationRecord>(260, Record(15, 255)),
                                                eLogNever);
  EXPECT_FALSE(CAppFileWriter(Navigation()).WriteAppFile(path));
  EXPECT_TRUE(m_trace.Contains("too long for an AppFile"));
  EXPECT_EQ(ReadFile(Host("design.cfg")), (Bytes{1, 2, 3}));
}

TEST_F(AppFileTest, DamagedFilesAreRefusedWithTheirLine) {
  const Bytes good = OnePageFile({3, 6, 1, 0, 15, 2, 7, 8});
  std::vector<CReceiverConfigurationRecord> records;
  // The undamaged file must read first; otherwise the refusals below would prove nothing about the
  // damage.
  ASSERT_TRUE(Read(good, &records));
  ASSERT_EQ(records.size(), 1u);

  // Offsets count from the start of the 19-byte file: 2 is the start mark, 3 the status, 4 the
  // type, 14 the record's length byte and 18 the end mark.
  auto changed = [&good](size_t at, uint8_t value) {
    Bytes file = good;
    file[at] = value;
    return file;
  };
  auto withBodyLength = [](Bytes file, size_t length) {
    file[0] = static_cast<uint8_t>(length);
    file[1] = static_cast<uint8_t>(length >> 8);
    return file;
  };
  struct SCase {
    const char* name;
    Bytes file;
    const char* line;
  };
  // The order of the reader's checks decides which line is expected. A wrong type is reported
  // before the checksum that it also breaks, and the changed byte at 14 is caught by the checksum
  // before it is used as a record length. The short page carries a correct checksum, 100 + 2 =
  // 102, so that it gets as far as the page header test.
  const SCase cases[] = {
      {"body ends inside the framing", withBodyLength(Bytes{4, 0, 2, 0, 100, 0}, 4),
       "Insufficient bytes remain in Appfile"},
      {"body shorter than the page", withBodyLength(good, good.size() - 3), "Insufficient bytes remain in Appfile"},
      {"file shorter than its body", Bytes(good.begin(), good.end() - 1), "Insufficient bytes returned during read"},
      {"wrong STX", changed(2, 0x01), "Unrecognised data found in Appfile"},
      {"wrong type", changed(4, 99), "Unrecognised data found in Appfile"},
      {"wrong ETX", changed(good.size() - 1, 0x04), "Unrecognised data found in Appfile"},
      {"changed data byte", changed(14, 9), "Appfile record packet checksum error detected"},
      {"changed status byte", changed(3, 1), "Appfile record packet checksum error detected"},
      {"record past the payload", OnePageFile({3, 6, 1, 0, 15, 3, 7, 8}),
       "Receiver Config file: incomplete record detected"},
      {"page shorter than its header", withBodyLength(Bytes{0, 0, 2, 0, 100, 2, 0, 0, 102, 3}, 8),
       "shorter than its page header"},
      {"the second page alone", OnePageFile({3, 6, 1, 0, 15, 0}, 0, 1, 1), "out of order: file refused"},
      {"a single page naming a second", OnePageFile({3, 6, 1, 0, 15, 0}, 0, 0, 1), "out of order: file refused"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so that a line traced by an earlier case can't satisfy the check
    // below.
    m_trace.Clear();
    records.clear();
    EXPECT_FALSE(Read(c.file, &records));
    EXPECT_TRUE(m_trace.Contains(c.line));
  }
  // An empty body and a payload of only its header read as no records.
  for (const Bytes& file : {Bytes{0, 0}, OnePageFile({3, 6, 1, 0}), OnePageFile({3, 6, 1, 0, 15})}) {
    records.clear();
    // The last of the three payloads has 5 bytes: after the 4 header bytes one is left, too few
    // for a type and a length, so it is ignored.
    EXPECT_TRUE(Read(file, &records));
    EXPECT_TRUE(records.empty());
  }
  EXPECT_FALSE(CAppFileReader().ReadRecords("\\missing.cfg", &records));
  EXPECT_TRUE(m_trace.Contains("Error opening receiver AppFile"));
}
