#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "SharedLib/time/DrivenTickClock.h"
#include "devices/can/CANFrameBuffer.h"
#include "devices/canlog/CANLogReader.h"
#include "devices/canlog/CANNameTable.h"
#include "devices/testing/TestFrames.h"
#include "host/file/SystemRoot.h"
#include "host/testing/TemporaryFolder.h"

namespace {

// A J1939 NAME from its fields (identity number and the rest free).
uint64_t MakeName(uint8_t industryGroup, uint16_t manufacturer, uint8_t function, uint8_t instance, uint32_t identity) {
  return uint64_t(industryGroup & 7) << 60 | uint64_t(function) << 40 | uint64_t(instance & 0x1F) << 35 |
         uint64_t(manufacturer & 0x7FF) << 21 | (identity & 0x1FFFFF);
}

CCANFrame Claim(uint8_t source, uint64_t name) {
  CCANFrame frame;
  frame.id = 0x18EEFF00u | source;
  frame.length = 8;
  for (int i = 0; i < 8; ++i) frame.data[i] = static_cast<uint8_t>(name >> (8 * i));
  return frame;
}

using testing_can::MakeFrame;

std::string NameOf(const CBufferedCANFrame& frame) { return frame.name ? frame.name->name : "<none>"; }

class CANLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previousRoot = host::GetSystemRoot();
    m_dir = host::testing::MakeTemporaryFolder("canlog");
    ASSERT_FALSE(m_dir.empty());
    host::SetSystemRoot(m_dir.string());
  }
  void TearDown() override {
    host::SetSystemRoot(m_previousRoot);
    std::filesystem::remove_all(m_dir);
  }
  // The program's name for a file in the test folder, and the host's.
  static std::string Path(const char* name) { return std::string("\\") + name; }
  std::string HostPath(const char* name) const { return (m_dir / name).string(); }
  std::string m_previousRoot;
  static std::vector<CCANLogRecord> ReadAll(CCANLogReader& reader) {
    std::vector<CCANLogRecord> records;
    CCANLogRecord record;
    while (reader.ReadRecord(record)) records.push_back(record);
    return records;
  }
  std::filesystem::path m_dir;
};

TEST(CANNameTable, DevicesByNameFieldsAndMessagesByIdentifier) {
  CCANNameTable table;
  ASSERT_NE(table.GetOwn(), nullptr);
  EXPECT_EQ(table.GetOwn()->name, "Display");
  for (uint32_t identity : {0u, 12345u, 0x1FFFFFu}) {
    const CCANNameRecord* record = table.FindDevice(MakeName(3, 139, 136, 2, identity) | (uint64_t{1} << 63));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name, "KV755-2");
  }
  EXPECT_EQ(table.FindDevice(MakeName(3, 139, 136, 9, 0)), nullptr);
  EXPECT_EQ(table.FindDevice(MakeName(2, 8, 129, 0, 7))->name, "K7W3");
  EXPECT_EQ(table.FindMessage(0x20)->name, "-KV655 Boom");
  EXPECT_EQ(table.FindMessage(0x21), nullptr);
  EXPECT_EQ(table.FindMessage(0x11600020)->name, "-KV655 Boom");
  EXPECT_EQ(table.FindMessage(0x525453)->name, "-FW RTS     ");
  EXPECT_EQ(table.Devices().size(), 39u);
  EXPECT_EQ(table.Messages().size(), 54u);
  // Message keys order before device keys.
  EXPECT_LT(CCANNameKey::Message(0xFFFFFFFF), CCANNameKey::FromName(0));
}

TEST_F(CANLogTest, ClaimsNameLaterFramesAndRepeatsWithTheTopBitChangedAreNotStoredAgain) {
  CCANFrameBuffer buffer(64);
  const uint64_t name = MakeName(3, 139, 136, 2, 77);
  buffer.Record(1, Claim(0x28, name), false);
  buffer.Record(1, MakeFrame(0x0CFF0028, {1}), false);
  buffer.Record(0, MakeFrame(0x0CFF0028, {2}), false);  // another channel: no claim there
  buffer.Record(1, MakeFrame(0x18FEF1FE, {3}), false);  // source 254: by message only
  buffer.Record(1, MakeFrame(0x15555554, {4}), false);  // unclaimed source 0x54: message name
  buffer.Record(1, MakeFrame(0x0CFF0055, {5}), true);   // sent by the display
  ASSERT_EQ(buffer.GetCount(), 6u);
  EXPECT_EQ(NameOf(buffer.At(0)), "KV755-2");
  EXPECT_TRUE(buffer.At(0).identified);
  EXPECT_EQ(NameOf(buffer.At(1)), "KV755-2");
  EXPECT_TRUE(buffer.At(1).identified);
  EXPECT_EQ(NameOf(buffer.At(2)), "<none>");
  EXPECT_FALSE(buffer.At(2).identified);
  EXPECT_EQ(NameOf(buffer.At(3)), "<none>");
  EXPECT_FALSE(buffer.At(3).identified);
  EXPECT_EQ(NameOf(buffer.At(4)), "-Fault Code");
  EXPECT_EQ(NameOf(buffer.At(5)), "Display");
  EXPECT_TRUE(buffer.At(5).transmitted);

  CJ1939AddressTable::Entry claim;
  ASSERT_TRUE(buffer.GetClaim(1, 0x28, &claim));
  EXPECT_EQ(claim.name, name);
  EXPECT_FALSE(buffer.GetClaim(0, 0x28, nullptr));
  EXPECT_EQ(buffer.GetNameByAddress(1, 0x28)->name, "KV755-2");
  buffer.Record(1, Claim(0x28, name | (uint64_t{1} << 63)), false);
  ASSERT_TRUE(buffer.GetClaim(1, 0x28, &claim));
  EXPECT_EQ(claim.name, name);  // not stored again
  buffer.Record(1, Claim(0x28, MakeName(0, 69, 56, 0, 1)), false);
  EXPECT_EQ(buffer.GetNameByAddress(1, 0x28)->name, "Radio");
}

TEST_F(CANLogTest, FiltersAndExclusionsDecideWhatIsKept) {
  CCANFrameBuffer buffer(64);
  buffer.Record(0, Claim(0x30, MakeName(3, 139, 142, 1, 0)), false);
  auto keeps = [&](const CCANFrame& frame, bool transmitted) {
    const uint64_t before = buffer.GetTotal();
    buffer.Record(0, frame, transmitted);
    return buffer.GetTotal() > before;
  };
  const CCANFrame unknown = MakeFrame(0x0CFF0040), fault = MakeFrame(0x15555554), fromClaimed = MakeFrame(0x0CFF0030);
  buffer.SetSentFilter(true);
  EXPECT_FALSE(keeps(fromClaimed, true));
  EXPECT_TRUE(keeps(fromClaimed, false));
  buffer.SetUnknownFilter(true);
  EXPECT_FALSE(keeps(unknown, false));
  EXPECT_TRUE(keeps(fault, false));
  buffer.SetNonJ1939Filter(true);
  EXPECT_FALSE(keeps(fault, false));
  EXPECT_TRUE(keeps(fromClaimed, false));
  buffer.ResetFilters();
  EXPECT_TRUE(keeps(unknown, false));
  ASSERT_TRUE(buffer.SetNameExcluded("-Fault Code", true));
  EXPECT_FALSE(keeps(fault, false));
  EXPECT_FALSE(buffer.SetNameExcluded("-No Such", true));
  buffer.ResetFilters();
  EXPECT_TRUE(keeps(fault, false));
  buffer.DisableBuffering();
  EXPECT_FALSE(keeps(fault, false));
  buffer.EnableBuffering();
  EXPECT_TRUE(keeps(fault, false));
}

TEST_F(CANLogTest, LogStartsWithTheClaimsValidAtTheOldestFrameAndReadsBack) {
  constexpr size_t kCapacity = 4;
  CCANFrameBuffer buffer(kCapacity);
  const uint64_t name = MakeName(3, 139, 143, 0, 5);
  buffer.Record(2, Claim(0x28, name), false);
  for (uint8_t i = 0; i < kCapacity; ++i) buffer.Record(2, MakeFrame(0x0CFF0028, {i, 0xAA}), i == 3);
  ASSERT_EQ(buffer.GetCount(), kCapacity);  // the claim left the ring into the snapshot
  const uint32_t oldestTime = buffer.At(0).bufferTime;

  const std::string path = Path("Log.can");
  ASSERT_TRUE(buffer.WriteLog(path));
  EXPECT_EQ(buffer.GetCount(), 0u);
  EXPECT_TRUE(buffer.IsBufferingEnabled());

  CCANLogReader reader;
  ASSERT_TRUE(reader.Open(path));
  EXPECT_EQ(reader.GetLayout(), ECANLogLayout::Binary);
  const std::vector<CCANLogRecord> records = ReadAll(reader);
  EXPECT_EQ(reader.GetError(), "");
  ASSERT_EQ(records.size(), 1 + kCapacity);
  EXPECT_EQ(records[0].identifier, 0x18EEFF28u);
  EXPECT_EQ(records[0].time, oldestTime);
  EXPECT_TRUE(records[0].identified);
  EXPECT_EQ(records[0].channel, 0);
  uint64_t read = 0;
  for (int i = 7; i >= 0; --i) read = read << 8 | records[0].data[i];
  EXPECT_EQ(read, name);
  for (uint8_t i = 0; i < kCapacity; ++i) {
    const CCANLogRecord& record = records[1 + i];
    EXPECT_EQ(record.identifier, 0x0CFF0028u);
    EXPECT_EQ(record.channel, 2);
    EXPECT_EQ(record.length, 2);
    EXPECT_EQ(record.data[0], i);
    EXPECT_EQ(record.transmitted, i == 3);
    EXPECT_TRUE(record.identified);
  }

  // Nothing buffered: nothing written, not even a header.
  const std::string empty = Path("Empty.can");
  EXPECT_FALSE(buffer.WriteLog(empty));
  EXPECT_FALSE(std::filesystem::exists(HostPath("Empty.can")));
  // The next period starts with the live claims.
  buffer.Record(2, MakeFrame(0x0CFF0028, {9}), false);
  ASSERT_TRUE(buffer.WriteLog(path));
  ASSERT_TRUE(reader.Open(path));
  const std::vector<CCANLogRecord> second = ReadAll(reader);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].identifier, 0x18EEFF28u);
}

TEST_F(CANLogTest, AFailedWriteKeepsTheFramesForAnotherTry) {
  CCANFrameBuffer buffer(8);
  buffer.Record(0, MakeFrame(0x0CFF0028, {1}), false);
  buffer.Record(0, MakeFrame(0x0CFF0028, {2}), false);
  EXPECT_FALSE(buffer.WriteLog(Path("no-such-folder/Log.can")));
  EXPECT_EQ(buffer.GetCount(), 2u);
  EXPECT_TRUE(buffer.IsBufferingEnabled());
  ASSERT_TRUE(buffer.WriteLog(Path("Log.can")));
  CCANLogReader reader;
  ASSERT_TRUE(reader.Open(Path("Log.can")));
  EXPECT_EQ(ReadAll(reader).size(), 2u);
}

TEST_F(CANLogTest, WritingWhileTheRouterResizesTheRingReadsAWholeLog) {
  CCANFrameBuffer buffer(256);
  std::atomic<bool> stop{false};
  std::thread resizer([&] {
    for (size_t round = 0; !stop; ++round) buffer.SetCapacity(round % 2 ? 256 : 16);
  });
  for (int write = 0; write < 50; ++write) {
    for (uint8_t i = 0; i < 64; ++i) buffer.Record(0, MakeFrame(0x0CFF0028, {i}), false);
    if (!buffer.WriteLog(Path("Log.can"))) continue;  // the ring may have just been emptied
    CCANLogReader reader;
    ASSERT_TRUE(reader.Open(Path("Log.can")));
    ReadAll(reader);
    EXPECT_EQ(reader.GetError(), "");
  }
  stop = true;
  resizer.join();
}

TEST_F(CANLogTest, ReaderTakesHeaderlessLayoutsAndRefusesTruncatedOrMalformedFiles) {
  auto record = [](std::vector<uint8_t>& out, uint8_t flags, uint32_t time, uint32_t id, std::vector<uint8_t> data,
                   size_t pad) {
    out.push_back(flags);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(time >> (8 * i)));
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(id >> (8 * i)));
    out.push_back(static_cast<uint8_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), pad, 0);
  };
  CCANLogReader reader;

  // Fixed 18-byte records: every probed length is at most 8.
  std::vector<uint8_t> fixed;
  record(fixed, 0x07, 1000, 0x123, {1, 2}, 6);
  record(fixed, 0x07, 2000, 0x124, {3, 4, 5, 6, 7, 8, 9, 10}, 0);
  reader.OpenBytes(fixed);
  EXPECT_EQ(reader.GetLayout(), ECANLogLayout::Fixed18);
  std::vector<CCANLogRecord> records = ReadAll(reader);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].time, 2000u);
  EXPECT_EQ(records[1].data[7], 10);
  EXPECT_FALSE(records[0].transmitted);
  EXPECT_FALSE(records[0].identified);

  // Variable records: a probe finds a length above 8. Flag bits 1 and 2 mean sent and identified.
  std::vector<uint8_t> variable;
  record(variable, 0x06, 5, 0x200, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0);
  record(variable, 0x00, 6, 0x201, {1}, 0);
  reader.OpenBytes(variable);
  EXPECT_EQ(reader.GetLayout(), ECANLogLayout::Variable);
  records = ReadAll(reader);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].length, 8);  // the rest skipped
  EXPECT_TRUE(records[0].transmitted);
  EXPECT_TRUE(records[0].identified);
  EXPECT_EQ(records[1].identifier, 0x201u);

  // A truncated last record: the ones before it are read, then a clear line.
  std::vector<uint8_t> truncated = {'C', 'A', 'N', 'L', 'O', 'G', 'V', '1', '.', '0'};
  record(truncated, 0x21, 7, 0x300, {1, 2, 3}, 0);
  record(truncated, 0x00, 8, 0x301, {1, 2, 3, 4}, 0);
  truncated.resize(truncated.size() - 2);
  reader.OpenBytes(truncated);
  records = ReadAll(reader);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].channel, 1);
  EXPECT_TRUE(records[0].transmitted);
  EXPECT_NE(reader.GetError().find("truncated record at offset 23 (12 bytes left)"), std::string::npos) << reader.GetError();
  CCANLogRecord extra;
  EXPECT_FALSE(reader.ReadRecord(extra));

  for (const std::string& bad : {std::string("CANLOGV1.xyz"), std::string("CANLOGV1.")}) {
    reader.OpenBytes(std::vector<uint8_t>(bad.begin(), bad.end()));
    EXPECT_FALSE(reader.ReadRecord(extra));
    EXPECT_NE(reader.GetError().find("malformed header"), std::string::npos);
  }
  reader.OpenBytes({});
  EXPECT_FALSE(reader.ReadRecord(extra));
  EXPECT_EQ(reader.GetError(), "");
  EXPECT_FALSE(reader.Open(Path("missing.can")));
  EXPECT_NE(reader.GetError().find("cannot be opened"), std::string::npos);
}

TEST_F(CANLogTest, TextLinesAreBoundedAndOnlyWholeRecordsCount) {
  struct Case {
    const char* line;
    bool record;
    uint32_t time;
    uint8_t length;
  };
  const Case cases[] = {
      {"0.1234 1 18EEFF28x Rx d 8 01 02 03 04 05 06 07 08", true, 123, 8},
      {"12.5 1 123x Tx d 0", true, 12500, 0},
      // Decimal milliseconds that have no exact binary double read as written, up to the last
      // millisecond a record holds.
      {"1.001 1 123x Rx d 0", true, 1001, 0},
      {"1063872.032 1 123x Rx d 0", true, 1063872032, 0},
      {"4294967.295 1 123x Rx d 0", true, 4294967295u, 0},
      {"4294967.296 1 123x Rx d 0", false, 0, 0},
      // Identifier 0 as the writer writes it: "0x" is not a hexadecimal prefix here.
      {"0.1 1 0x Rx d 1 01", true, 100, 1},
      {"0.1 1 x Rx d 1 01", false, 0, 0},
      {"0.1 1 1FFFFFFFFx Rx d 1 01", false, 0, 0},
      {"0.1 1 123x Rx d 9 01 02 03 04 05 06 07 08 09", false, 0, 0},
      {"0.1 1 123x Rx d 3 01 02", false, 0, 0},
      {"0.1 1 123 Rx d 1 01", false, 0, 0},
      {"0.1 1 123x Rx d 1 1FF", false, 0, 0},
      {"-1.0 1 123x Rx d 1 01", false, 0, 0},
      {"99999999.0 1 123x Rx d 1 01", false, 0, 0},
      {"0.1 1 123x RxRxRxRxRxRxRxRxRxRxRxRxRxRxRxRxRxRxRxRxRxRxRxRxRxRxRxRxRxRxRxRxRxRxRxRxRxRxRx d 1 01", false, 0, 0},
      {"Input Logger file v1.0", false, 0, 0},
  };
  for (const Case& c : cases) {
    CCANLogRecord record;
    EXPECT_EQ(CCANLogReader::ParseTextLine(c.line, record), c.record) << c.line;
    if (!c.record) continue;
    EXPECT_EQ(record.time, c.time) << c.line;
    EXPECT_EQ(record.length, c.length) << c.line;
    EXPECT_TRUE(record.identified);
  }
  CCANLogRecord record;
  ASSERT_TRUE(CCANLogReader::ParseTextLine("12.5 1 123x Tx d 0", record));
  EXPECT_TRUE(record.transmitted);

  // A whole file: header, an over-long line and control characters around the records.
  std::string text = "Input Logger file v1.0\r\n" + std::string(5000, 'A') +
                     "\r\n\t\t0.1234 1 18EEFF28x Rx d 8 01 02 03 04 05 06 07 08\n\n0.2 1 100x Tx d 1 AA\x01";
  CCANLogReader reader;
  reader.OpenBytes(std::vector<uint8_t>(text.begin(), text.end()));
  EXPECT_EQ(reader.GetLayout(), ECANLogLayout::Text);
  const std::vector<CCANLogRecord> records = ReadAll(reader);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].identifier, 0x18EEFF28u);
  EXPECT_FALSE(records[0].transmitted);
  EXPECT_EQ(records[1].data[0], 0xAA);
}

TEST_F(CANLogTest, TextLogWeWriteReadsBackHereAndInAnIndependentAscReader) {
  std::vector<CCANLogRecord> records(3);
  records[0].time = 123;
  records[0].identifier = 0x18EEFF28;
  records[0].length = 8;
  for (uint8_t i = 0; i < 8; ++i) records[0].data[i] = static_cast<uint8_t>(i + 1);
  records[1].time = 4567;
  records[1].identifier = 0x0CFF0055;
  records[1].transmitted = true;
  records[1].length = 2;
  records[1].data[0] = 0xAB;
  records[2].time = 4568;
  records[2].identifier = 0x18FEF100;
  const std::string path = Path("log.asc");
  ASSERT_TRUE(WriteCANTextLog(path, records));

  CCANLogReader reader;
  ASSERT_TRUE(reader.Open(path));
  const std::vector<CCANLogRecord> back = ReadAll(reader);
  ASSERT_EQ(back.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back[i].time, records[i].time);
    EXPECT_EQ(back[i].identifier, records[i].identifier);
    EXPECT_EQ(back[i].transmitted, records[i].transmitted);
    EXPECT_EQ(back[i].length, records[i].length);
  }

  // Debian's interpreter, where python3-can installs, even when another python3 comes first on PATH.
  const std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  if (std::system((python + " -c 'import can' >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "python3 with the can package is not installed: the independent ASC reader check is skipped";
  const std::string script = HostPath("read.py"), out = HostPath("read.txt");
  std::ofstream(script) << "import sys, can\n"
                           "with open(sys.argv[2], 'w') as out:\n"
                           "    for m in can.ASCReader(sys.argv[1]):\n"
                           "        out.write('%d %X %d %s %s\\n' % (round(m.timestamp * 1000), m.arbitration_id, m.dlc,\n"
                           "                  'Rx' if m.is_rx else 'Tx', bytes(m.data).hex()))\n";
  ASSERT_EQ(std::system((python + " '" + script + "' '" + HostPath("log.asc") + "' '" + out + "'").c_str()), 0);
  std::ifstream in(out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"123 18EEFF28 8 Rx 0102030405060708", "4567 CFF0055 2 Tx ab00",
                                             "4568 18FEF100 0 Rx "}));
}

TEST_F(CANLogTest, RecordsCarryFlagsChannelBufferTimeAndOnlyTheirDataBytes) {
  CDrivenTickClock clock;
  CCANFrameBuffer buffer(8);
  clock.Advance(0x01020304 - GetCurrentTickCount());
  CCANFrame frame = MakeFrame(0x18EF2AF6, {0xAA, 0xBB, 0xCC});
  frame.time = 77;  // the port's time is not stored
  buffer.Record(5, frame, true);
  clock.Advance(0x10);
  buffer.Record(0, MakeFrame(0x123, false, {}), false);
  ASSERT_TRUE(buffer.WriteLog(Path("Log.can")));
  const std::vector<uint8_t> expected = {
      'C',  'A',  'N',  'L',  'O',  'G',  'V',  '1',  '.', '0',
      0xA3,                    // channel 5 in bits 5..7; transmitted, identified
      0x04, 0x03, 0x02, 0x01,  // buffer time
      0xF6, 0x2A, 0xEF, 0x18,  // identifier
      3,    0xAA, 0xBB, 0xCC,  // length and only its bytes
      0x00,                    // channel 0, received, not identified
      0x14, 0x03, 0x02, 0x01, 0x23, 0x01, 0x00, 0x00, 0,
  };
  std::ifstream in(HostPath("Log.can"), std::ios::binary);
  EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), expected);
  EXPECT_EQ(buffer.GetCount(), 0u) << "a new buffering period";
  EXPECT_TRUE(buffer.IsBufferingEnabled());
}

}  // namespace
