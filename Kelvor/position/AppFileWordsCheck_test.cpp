// Receiver configuration bodies read from pages built by hand: records split across pages, a
// zero-length record and a lone byte after the last record.

#include <gtest/gtest.h>

#include "Kelvor/position/AppFile.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One page as the format frames it.
Bytes Page(uint8_t index, uint8_t last, const Bytes& chunk, uint8_t status = 0, uint8_t type = 100) {
  Bytes data = {0, index, last};
  data.insert(data.end(), chunk.begin(), chunk.end());
  Bytes p = {0x02, status, type, static_cast<uint8_t>(data.size())};
  p.insert(p.end(), data.begin(), data.end());
  unsigned sum = status + type + data.size();
  for (uint8_t b : data) sum += b;
  p.push_back(static_cast<uint8_t>(sum));
  p.push_back(0x03);
  return p;
}

TEST(AppFileWordsCheck, RecordsJoinAcrossPagesAndAnOddLastByteIsIgnored) {
  struct Case {
    const char* what;
    Bytes body;
    size_t records;
  };
  Bytes two = Page(0, 1, {0x03, 0x06, 0x01, 0x00, 15, 2});
  const Bytes second = Page(1, 1, {7, 8, 16, 0, 9});  // a zero-length record, then one odd byte
  two.insert(two.end(), second.begin(), second.end());
  const Case cases[] = {
      {"empty body", {}, 0},
      {"header only", Page(0, 0, {0x03, 0x06, 0x01, 0x00}), 0},
      {"record across two pages", two, 2},
  };
  for (const Case& c : cases) {
    CAppFileReader reader;
    std::vector<CReceiverConfigurationRecord> records;
    EXPECT_TRUE(reader.ReadRecordsFromBody(c.body.data(), c.body.size(), &records)) << c.what;
    EXPECT_EQ(records.size(), c.records) << c.what;
  }
  CAppFileReader reader;
  std::vector<CReceiverConfigurationRecord> records;
  ASSERT_TRUE(reader.ReadRecordsFromBody(two.data(), two.size(), &records));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], CReceiverConfigurationRecord(15, {7, 8}));
  EXPECT_EQ(records[1], CReceiverConfigurationRecord(16, {}));
}

}  // namespace
