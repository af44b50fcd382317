#include "devices/firmware/UpgradeFirmwareFileReader.h"

#include <gtest/gtest.h>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/testing/SRecordFixture.h"
#include "host/file/testing/TempRoot.h"

namespace {

using namespace testing_firmware;

std::string S3(uint32_t address, const std::vector<uint8_t>& data) { return MakeS3Line(address, data); }

class SRecordReaderTest : public host::testing::CTempRootTest {
 protected:
  // Reads the file's records with the limit; every record's data in order.
  std::vector<uint8_t> ReadAll(const std::string& relative, unsigned maxDataBytes = 128, size_t* records = nullptr) {
    CUpgradeFirmwareFileReader reader;
    EXPECT_TRUE(reader.Open("\\" + relative));
    std::vector<uint8_t> data;
    SRecord record;
    size_t count = 0;
    while (reader.ReadRecord(record, maxDataBytes)) {
      data.insert(data.end(), record.data, record.data + record.DataLength());
      ++count;
    }
    m_bError = reader.m_bError;
    m_bEnd = reader.m_bEndOfFile;
    if (records) *records = count;
    return data;
  }

  CTraceCapture m_trace;
  bool m_bError = false;
  bool m_bEnd = false;
};

TEST_F(SRecordReaderTest, RecordsReadEqualSrecCatsOwnBinary) {
  if (!HaveSrecCat()) GTEST_SKIP() << "srec_cat (Debian's srecord) is not installed";
  struct Case {
    unsigned blockSize;
    bool crlf;
    bool lowerCase;
  };
  const Case cases[] = {
      {16, false, false}, {32, true, false}, {128, false, true}, {128, true, true}, {32, false, true}};
  const std::vector<uint8_t> image = MakeImage(3000);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "block " << c.blockSize << (c.crlf ? " CRLF" : " LF")
                                    << (c.lowerCase ? " lower" : ""));
    SRecordOptions options;
    options.blockSize = c.blockSize;
    options.crlf = c.crlf;
    options.lowerCase = c.lowerCase;
    ASSERT_TRUE(WriteSRecordFile(Host("image.s"), image, options));
    size_t records = 0;
    EXPECT_EQ(ReadAll("image.s", 128, &records), SrecCatBinary(Host("image.s"), options.offset));
    EXPECT_EQ(records, (image.size() + c.blockSize - 1) / c.blockSize);
    EXPECT_TRUE(m_bEnd);
    EXPECT_FALSE(m_bError);
  }
  EXPECT_TRUE(m_trace.Lines().empty());
}

TEST_F(SRecordReaderTest, MalformedRecordsEndReadingWithTheirLogLine) {
  const std::string good = S3(0x00100000, {1, 2, 3});
  std::string badData = S3(0x00100000, {0xAB, 0xCD});
  badData[14] = 'G';
  std::string badSum = good;
  badSum.back() = badSum.back() == '0' ? '1' : '0';
  struct Case {
    std::string line;
    unsigned limit;
    const char* log;  // empty: the line is good
  };
  const Case cases[] = {
      {"X3" + good.substr(2), 128, "Upgrade Firmware: Record read was not an S type record. (88)"},
      {"S3ZZ00100000FF", 128, "Upgrade Firmware: Error reading the S-Records count field."},
      {"S31A" + std::string(51, '0'), 128,
       "Upgrade Firmware: Record length didn't match count field. Count=52 Length=51"},
      {"S303AABBCC", 128, "Upgrade Firmware: Error reading the S-Records count field."},  // below 5
      {"S3050010Z000FF", 128, "Upgrade Firmware: Error reading the S-Records address field."},
      {"S30500100000ZZ", 128, "Upgrade Firmware: Error reading the S-Records checksum field."},
      {S3(0x100000, std::vector<uint8_t>(32, 7)), 31,
       "Upgrade Firmware: Error reading the S-Records data field - too many data bytes."},
      {S3(0x100000, std::vector<uint8_t>(32, 7)), 32, ""},
      {badData, 128, "Upgrade Firmware: Error reading the S-Records data field."},
      {badSum, 128, "Upgrade Firmware: Record read had invalid checksum."},
      {S3(0x100000, std::vector<uint8_t>(128, 0x5A)), 128, ""},  // 270 characters
      {S3(0x100000, std::vector<uint8_t>(128, 0x5A)), 127, "too many data bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    m_trace.Clear();
    WriteHost("bad.s", "S00600004844521B\n" + good + "\n" + c.line + "\n" + good + "\n");
    size_t records = 0;
    ReadAll("bad.s", c.limit, &records);
    if (*c.log == '\0') {
      EXPECT_FALSE(m_bError);
      EXPECT_EQ(records, 3u);
      EXPECT_TRUE(m_trace.Lines().empty());
    } else {
      EXPECT_TRUE(m_bError);
      EXPECT_FALSE(m_bEnd);
      EXPECT_EQ(records, 1u);
      ASSERT_EQ(m_trace.Lines().size(), 1u);
      EXPECT_TRUE(m_trace.Contains(c.log)) << m_trace.Lines()[0];
    }
  }
}

TEST_F(SRecordReaderTest, LineEndsAndFilesWithoutData) {
  const std::string record = S3(0x00100000, {0xA5, 0x5A});
  struct Case {
    const char* what;
    std::string content;
    size_t records;
    bool error;
  };
  const Case cases[] = {
      {"only S0 and S7", "S00600004844521B\r\nS70500100000EA\r\n", 0, false},
      {"blank last line ends normally", record + "\r\n\r\n", 1, false},
      {"no line end at the end", record, 1, false},
      {"blank line in the middle is a fault", record + "\n\n" + record + "\n", 1, true},
      {"S1, S2, S5, S8, S9 passed over",
       "S1030000FC\nS2040000000FB\nS5030001FB\n" + record + "\nS804000000FB\nS9030000FC\n", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteHost("f.s", c.content);
    size_t records = 0;
    ReadAll("f.s", 128, &records);
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(m_bError, c.error);
    EXPECT_EQ(m_bEnd, !c.error);
  }
  // A checksum written in lower case is accepted.
  std::string lower = record;
  for (size_t i = lower.size() - 2; i < lower.size(); ++i) lower[i] = static_cast<char>(std::tolower(lower[i]));
  WriteHost("f.s", lower + "\n");
  size_t records = 0;
  EXPECT_EQ(ReadAll("f.s", 128, &records), (std::vector<uint8_t>{0xA5, 0x5A}));
  EXPECT_FALSE(m_bError);
}

TEST_F(SRecordReaderTest, EmptyAndMissingFilesDoNotOpen) {
  WriteHost("empty.s", "");
  CUpgradeFirmwareFileReader reader;
  EXPECT_FALSE(reader.Open("\\empty.s"));
  EXPECT_TRUE(reader.m_bEndOfFile);
  EXPECT_FALSE(reader.m_bError);
  SRecord record;
  EXPECT_FALSE(reader.ReadRecord(record, 128));
  EXPECT_FALSE(reader.Open("\\missing.s"));
}

}  // namespace
