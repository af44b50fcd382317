/*
 * Checks a valve calibration record from its raw bytes up to its file formats: the layout, the two
 * stored blob sizes, the lookup from demand to command, and the text, XML and section forms.
 * MakeRecord builds an unsorted record for byte and failure checks, MakeTable an ordered one that
 * the readers accept, and Bytes turns a record into a vector so that whole objects can be
 * compared. Most format tests write a table, read it back, then feed in damaged input and expect
 * the old bytes to remain. ConvertValveCalibrationBlob differs, as it clears its output on
 * refusal.
 */
#include "settings/registry/ValveCalibrationData.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstring>
#include <ctime>
#include <limits>
#include <sstream>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"

namespace {

// The raise speeds 10, 40, 25 are out of order, so the maximum of 40 is neither the first nor the
// last counted entry. The maxima are not computed here; a test that needs them sets them or calls
// UpdateMaxima.
CValveCalibrationData MakeRecord() {
  CValveCalibrationData record;
  record.Clear();
  record.m_bCount = 3;
  const WORD raise[] = {10, 40, 25};
  const WORD lower[] = {5, 15, 60};
  for (int i = 0; i < 3; ++i) {
    record.m_raise[i] = {raise[i], static_cast<BYTE>(100 + i), 0};
    record.m_lower[i] = {lower[i], static_cast<BYTE>(50 + i), 0};
  }
  record.m_raise[5].m_wSpeed = 999;  // beyond the count: not a maximum
  return record;
}

// Copies the whole object, reserved fields and entries beyond the count included, so equal vectors
// mean more than equal counted entries.
std::vector<BYTE> Bytes(const CValveCalibrationData& record) {
  const BYTE* p = reinterpret_cast<const BYTE*>(&record);
  return std::vector<BYTE>(p, p + sizeof record);
}

// Stored blobs depend on this layout. Raise entries start at byte 2 and take 4 bytes each, so 32
// of them end at 130, where the lower table starts; that one ends at 258, and the largest raise
// speed lies at 260.
TEST(ValveCalibrationData, FieldsLieAtTheirStoredOffsets) {
  CValveCalibrationData record = MakeRecord();
  record.m_fMaxRaiseSpeed = 1.5f;
  const std::vector<BYTE> bytes = Bytes(record);
  EXPECT_EQ(bytes[0], 3);
  // Speeds are little-endian words, so a speed below 256 shows whole in its low byte.
  EXPECT_EQ(bytes[2 + 4], 40);         // raise entry 1 speed, low byte
  EXPECT_EQ(bytes[4 + 4], 101);        // raise entry 1 command
  EXPECT_EQ(bytes[130 + 8], 60);       // lower entry 2 speed
  EXPECT_EQ(bytes[132 + 8], 52);       // lower entry 2 command
  float maxRaise = 0;
  std::memcpy(&maxRaise, bytes.data() + 260, 4);
  EXPECT_EQ(maxRaise, 1.5f);
}

TEST(ValveCalibrationData, BlobsOfBothLayoutsConvertAndOtherSizesAreRefused) {
  CValveCalibrationData record = MakeRecord();
  record.m_fMaxRaiseSpeed = 7;  // as stored, whatever the entries say
  // 7 and 8 differ from the true maxima of the entries, 40 and 60, so a conversion that recomputed
  // them for the full layout would be noticed.
  record.m_fMaxLowerSpeed = 8;
  const CRegistryTimestampedBlob blob = MakeValveCalibrationBlob(record, 1234);
  ASSERT_EQ(blob.GetSize(), 268);
  EXPECT_EQ(blob.GetTimestamp(), 1234);

  CValveCalibrationData read;
  LONG stamp = 0;
  ASSERT_TRUE(ConvertValveCalibrationBlob(blob.GetData(), 268, blob.GetTimestamp(), &read, &stamp));
  EXPECT_EQ(Bytes(read), Bytes(record));
  EXPECT_EQ(stamp, 1234);

  // The older layout lacks the two largest speeds: they are computed from the entries.
  ASSERT_TRUE(ConvertValveCalibrationBlob(blob.GetData(), 258, 99, &read, &stamp));
  EXPECT_EQ(read.m_fMaxRaiseSpeed, 40.0f);
  EXPECT_EQ(read.m_fMaxLowerSpeed, 60.0f);
  EXPECT_EQ(read.m_lower[2].m_bCommand, 52);
  EXPECT_EQ(stamp, 99);

  // A refused blob must leave zeros, not the values that the 258-byte conversion has just put into
  // the same record.
  const std::vector<BYTE> cleared(268, 0);
  // The sizes include one byte either side of 258 and one byte short of 268. The data pointer
  // stays valid throughout, so the size alone causes the refusal.
  for (size_t size : {size_t{0}, size_t{100}, size_t{257}, size_t{259}, size_t{267}}) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(ConvertValveCalibrationBlob(blob.GetData(), size, 5, &read, &stamp));
    EXPECT_EQ(Bytes(read), cleared);
  }
}

TEST(ValveCalibrationData, MaximaOfAnEmptyTableAreZero) {
  CValveCalibrationData record = MakeRecord();
  // The three filled entries stay in the tables, so maxima of zero show that only counted entries
  // are looked at.
  record.m_bCount = 0;
  record.UpdateMaxima();
  EXPECT_EQ(record.m_fMaxRaiseSpeed, 0.0f);
  EXPECT_EQ(record.m_fMaxLowerSpeed, 0.0f);
}

TEST(ValveCalibrationData, CommandForDemandInterpolatesAndHoldsNonFiniteDemands) {
  CValveCalibrationData record;
  record.Clear();
  record.SetCount(3);
  const int raise[][2] = {{10, 40}, {20, 60}, {30, 100}};  // speed, command
  const int lower[][2] = {{5, 30}, {15, 50}, {25, 90}};
  for (int i = 0; i < 3; ++i) {
    record.SetSpeed(i, CValveCalibrationData::kRaise, static_cast<WORD>(raise[i][0]));
    record.SetCommand(i, CValveCalibrationData::kRaise, static_cast<BYTE>(raise[i][1]));
    record.SetSpeed(i, CValveCalibrationData::kLower, static_cast<WORD>(lower[i][0]));
    record.SetCommand(i, CValveCalibrationData::kLower, static_cast<BYTE>(lower[i][1]));
  }
  // The entries were set one at a time, so the maxima are brought up to date before any lookup.
  record.UpdateMaxima();
  // Code 2 goes with a raise command, code 1 with a lower command or with command 0. For 12.9 the
  // speed is 12, between 10 and 20: 40 + (12 - 10) * 20 / 10 = 44. For -7.9 it is 7, between 5 and
  // 15: 30 + 2 * 20 / 10 = 34. The finite 1e30 takes the fastest entry's command, while infinity
  // gives 0.
  const struct {
    float m_fDemand;
    int m_nCode, m_nCommand;
  } cases[] = {
      {0.0f, 1, 0},
      {5.0f, 2, 40},  // below the slowest entry: its command
      {15.0f, 2, 50},
      {15.9f, 2, 50},
      {20.0f, 2, 60},
      {1000.0f, 2, 100},
      {1e30f, 2, 100},
      {-10.0f, 1, 40},
      {-25.0f, 1, 90},
      {12.9f, 2, 44},  // the demand is taken in whole speed units before interpolating
      {-7.9f, 1, 34},
      {std::numeric_limits<float>::quiet_NaN(), 1, 0},
      {std::numeric_limits<float>::infinity(), 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_fDemand);
    EXPECT_EQ(record.CommandForDemand(c.m_fDemand), std::make_pair(c.m_nCode, c.m_nCommand));
  }
  // The sign picks the table. A demand slower than the first entry is lifted to it, and one beyond
  // the last entry is held there.
  EXPECT_EQ(record.ClampDemand(1.0f), 10.0f);
  EXPECT_EQ(record.ClampDemand(-100.0f), -25.0f);
  EXPECT_EQ(record.ClampDemand(std::numeric_limits<float>::quiet_NaN()), 0.0f);
  EXPECT_EQ(record.GetSpeed(3, CValveCalibrationData::kRaise), 0);  // beyond the count
  EXPECT_EQ(record.GetSpeed(0, 3), 0);                              // no such direction
}

TEST(ValveCalibrationData, CountsAboveThirtyTwoNeverReachPastTheTables) {
  CValveCalibrationData record;
  record.Clear();
  record.SetCount(200);
  EXPECT_EQ(record.GetCount(), 32);
  // Writing the field directly goes round SetCount, so GetCount has to do the limiting itself.
  record.m_bCount = 200;  // as a stored blob may carry it
  EXPECT_EQ(record.GetCount(), 32);
  record.SetSpeed(40, CValveCalibrationData::kRaise, 7);  // writes nothing
  EXPECT_EQ(record.m_wReserved, 0);
  EXPECT_EQ(record.CommandForDemand(1.0f).second, 0);
}

// A sound table of three entries a direction.
CValveCalibrationData MakeTable() {
  CValveCalibrationData record;
  record.Clear();
  record.SetCount(3);
  // 65535 is the largest speed a WORD can hold.
  const WORD raise[] = {10, 40, 65535};
  // The repeated 5 is sound: speeds may stay equal from one entry to the next but may not fall.
  const WORD lower[] = {5, 5, 60};
  for (int i = 0; i < 3; ++i) {
    record.m_raise[i] = {raise[i], static_cast<BYTE>(100 + 50 * i), 0};
    record.m_lower[i] = {lower[i], static_cast<BYTE>(50 + i), 0};
  }
  // The readers fill in the maxima and Bytes covers them, so the reference table needs them as
  // well.
  record.UpdateMaxima();
  return record;
}

TEST(ValveCalibrationTable, TextBlockIsWrittenExactlyAndReadsBack) {
  const CValveCalibrationData table = MakeTable();
  std::ostringstream out;
  table.WriteText(out);
  // The line ends and empty lines belong to the format: one empty line before the raise heading,
  // two between the tables and one at the end.
  EXPECT_EQ(out.str(),
            "Entries: 3\r\n\r\nRaise values [velocity, command]:\r\n10, 100\r\n40, 150\r\n65535, 200\r\n\r\n\r\n"
            "Lower values [velocity, command]:\r\n5, 50\r\n5, 51\r\n60, 52\r\n\r\n");
  CValveCalibrationData read;
  read.Clear();
  // The extra line stands for whatever follows the block in a file and shows where the reader
  // stops.
  std::istringstream in(out.str() + "next line\r\n");
  ASSERT_TRUE(read.ReadText(in, "cal.txt"));
  EXPECT_EQ(Bytes(read), Bytes(table));
  // The reader stops after the last entry line, before the block's closing empty line.
  std::string rest;
  std::getline(in, rest);
  EXPECT_EQ(rest, "\r");
  std::getline(in, rest);
  EXPECT_EQ(rest, "next line\r");

  // Numbers go to the nearest integer; lines without a CR read as well.
  std::istringstream rounded("Entries: 1\n\nRaise:\n 9.6 , 99.5\n\n\nLower:\n4.4,10\n");
  // The shortened headings are accepted too. 9.6 becomes 10, 99.5 becomes 100 and 4.4 becomes 4,
  // and the maximum is taken from the rounded speed.
  ASSERT_TRUE(read.ReadText(rounded, "cal.txt"));
  EXPECT_EQ(read.GetSpeed(0, CValveCalibrationData::kRaise), 10);
  EXPECT_EQ(read.GetCommand(0, CValveCalibrationData::kRaise), 100);
  EXPECT_EQ(read.GetSpeed(0, CValveCalibrationData::kLower), 4);
  EXPECT_EQ(read.m_fMaxLowerSpeed, 4.0f);
}

TEST(ValveCalibrationTable, RefusedTextLeavesTheTableAsItWas) {
  std::ostringstream written;
  MakeTable().WriteText(written);
  const std::string good = written.str();
  // The searched text must occur in the good block: otherwise find returns npos and replace throws
  // std::out_of_range. Only the first match is changed.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // All 33 raise lines are present and rising, so the expected message is about the count and not
  // about a missing entry.
  std::string tooMany = "Entries: 33\r\n\r\nRaise values [velocity, command]:\r\n";
  for (int i = 0; i < 33; ++i) tooMany += std::to_string(i) + ", " + std::to_string(i) + "\r\n";
  struct CCase {
    const char* m_szName;
    std::string m_strText;
    const char* m_szLog;
  };
  // Entry numbers in the messages start at 0, so "40, 150" is entry 1. A speed of 9 after 10, or a
  // command of 49 after 50, counts as falling, and 65536 is one more than a WORD holds. NaN
  // compares false with every number, so a plain test for falling speeds would not catch it.
  const CCase cases[] = {
      {"empty", "", "Failed to read header from file \"cal.txt\""},
      {"header", replace("Entries: 3", "Entry: 3"), "Error parsing header from file \"cal.txt\""},
      {"more than 32", tooMany, "Entry count 33 out of range"},
      {"negative count", replace("Entries: 3", "Entries: -1"), "Entry count -1 out of range"},
      {"no comma", replace("40, 150", "40 150"), "Failed to read entry 1 from file \"cal.txt\""},
      {"cut short", good.substr(0, good.find("60, 52")), "Failed to read entry 2 from file \"cal.txt\""},
      {"speeds falling", replace("40, 150", "9, 150"), "Entries out of order or out of range"},
      {"commands falling", replace("5, 51", "5, 49"), "Entries out of order or out of range"},
      {"command above 250", replace("65535, 200", "65535, 251"), "Entries out of order or out of range"},
      {"speed too large", replace("65535, 200", "65536, 200"), "Entries out of order or out of range"},
      {"not finite", replace("65535, 200", "nan, 200"), "Entries out of order or out of range"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_szName);
    // This record's bytes differ from those of the text's table, so a partly stored result would
    // show.
    CValveCalibrationData live = MakeRecord();
    const std::vector<BYTE> before = Bytes(live);
    CTraceCapture capture;
    std::istringstream in(c.m_strText);
    EXPECT_FALSE(live.ReadText(in, "cal.txt"));
    EXPECT_EQ(Bytes(live), before);
    EXPECT_TRUE(capture.Contains(std::string("CValveCalibrationTable: ") + c.m_szLog)) << capture.Lines().size();
  }
}

TEST(ValveCalibrationTable, XmlReadsBackAndRefusesUnsoundLists) {
  tinyxml2::XMLDocument document;
  tinyxml2::XMLElement* element = document.NewElement("ValveCalibration");
  document.InsertEndChild(element);
  const CValveCalibrationData table = MakeTable();
  table.WriteXml(*element);
  // Compact printing leaves out line breaks and indentation, which makes an exact comparison
  // possible.
  tinyxml2::XMLPrinter printer(nullptr, true);
  document.Print(&printer);
  EXPECT_EQ(std::string(printer.CStr()),
            "<ValveCalibration><Raise Velocity=\"10\" Command=\"100\"/><Raise Velocity=\"40\" Command=\"150\"/>"
            "<Raise Velocity=\"65535\" Command=\"200\"/><Lower Velocity=\"5\" Command=\"50\"/><Lower Velocity=\"5\" "
            "Command=\"51\"/><Lower Velocity=\"60\" Command=\"52\"/></ValveCalibration>");
  CValveCalibrationData read;
  read.Clear();
  // The result is the number of entries per direction, and 0 means refusal. The XML stores no
  // count; it follows from the elements.
  EXPECT_EQ(read.ReadXml(*element), 3);
  EXPECT_EQ(Bytes(read), Bytes(table));

  std::string tooMany;
  // Equal speeds and commands are sound, so with 33 entries in both directions only the number is
  // too large.
  for (const char* name : {"Raise", "Lower"})
    for (int i = 0; i < 33; ++i) tooMany += std::string("<") + name + " Velocity=\"1\" Command=\"1\"/>";
  const char* refused[] = {
      "<T/>",
      "<T>text only</T>",
      "<T><Other/></T>",
      "<T><Raise Velocity=\"1\" Command=\"1\"/></T>",                                   // no lower entries
      ("<T><Raise Velocity=\"2\" Command=\"9\"/><Raise Velocity=\"1\" Command=\"9\"/>"  // speeds falling
       "<Lower Velocity=\"1\" Command=\"1\"/><Lower Velocity=\"2\" Command=\"2\"/></T>"),
      "<T><Raise Velocity=\"1\" Command=\"251\"/><Lower Velocity=\"1\" Command=\"1\"/></T>",
      "<T><Raise Velocity=\"-1\" Command=\"1\"/><Lower Velocity=\"1\" Command=\"1\"/></T>",
  };
  std::vector<std::string> texts(std::begin(refused), std::end(refused));
  texts.push_back("<T>" + tooMany + "</T>");
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 80));
    tinyxml2::XMLDocument bad;
    // Parsing is asserted first, so that a 0 from ReadXml comes from the content and RootElement()
    // is not null.
    ASSERT_EQ(bad.Parse(text.c_str()), tinyxml2::XML_SUCCESS);
    CValveCalibrationData live = MakeTable();
    CTraceCapture capture;
    EXPECT_EQ(live.ReadXml(*bad.RootElement()), 0);
    EXPECT_EQ(Bytes(live), Bytes(table));
    EXPECT_TRUE(capture.Contains("Unable to parse valve calibration table"));
  }
  // A missing attribute reads as 0.
  tinyxml2::XMLDocument partial;
  partial.Parse("<T><Raise Command=\"3\"/><Lower Velocity=\"4\"/></T>");
  EXPECT_EQ(read.ReadXml(*partial.RootElement()), 1);
  EXPECT_EQ(read.GetSpeed(0, CValveCalibrationData::kRaise), 0);
  EXPECT_EQ(read.GetCommand(0, CValveCalibrationData::kLower), 0);
  EXPECT_EQ(read.GetSpeed(0, CValveCalibrationData::kLower), 4);
}

TEST(ValveCalibrationSection, SerialLinesAndHeaders) {
  // Read as little-endian, the bytes give 0x3039. The first two are also the characters 9 and 0,
  // yet these four bytes are shown as a number.
  const BYTE number[] = {0x39, 0x30, 0x00, 0x00};  // 12345
  // The readable part ends at the zero byte, while the hexadecimal part lists all five bytes.
  const BYTE text[] = {'A', 'B', '7', 0x00, 0x01};
  EXPECT_EQ(FormatSerialLine(nullptr, 0), "Serial#:");
  EXPECT_EQ(FormatSerialLine(number, 4), "Serial#: 12345");
  EXPECT_EQ(FormatSerialLine(text, 5), "Serial#: AB7 (4142370001)");
  // A byte above 0x7F is its character in UTF-8: 0xE9 (e acute) as C3 A9; the hexadecimal keeps the byte.
  const BYTE accented[] = {'A', 0xE9, 'B', 0x00, 0xFF};
  // The expected literal is split after \xA9 because a hexadecimal escape takes in every hex digit
  // that follows, and B is one.
  EXPECT_EQ(FormatSerialLine(accented, 5),
            "Serial#: A\xC3\xA9"
            "B (41e94200ff)");
  const BYTE high[] = {0x80, 0xFF, 0x7F};
  EXPECT_EQ(FormatSerialLine(high, 3), "Serial#: \xC2\x80\xC3\xBF\x7F (80ff7f)");
  EXPECT_EQ(FormatTimeLine(std::numeric_limits<time_t>::min()), "Time: 0 0 0 -1:-1");

  struct CCase {
    const char* m_szLine;
    bool m_bHeader;
    int m_nMask, m_nVersion;
  };
  // A line counts as a header once it reaches "valve mask:", even if the numbers are cut off; they
  // then read as 0. Version 3.0 also gives 0, which ReadTable refuses.
  const CCase cases[] = {
      {"Valve Calibration Table (valve mask: 4, version: 2.0)", true, 4, 2},
      {"Valve Calibration Table (valve mask: 1, version: 1.0)", true, 1, 1},
      {"Valve Calibration Table (valve mask: 2, version: 3.0)", true, 2, 0},
      {"Valve Calibration Table (valve mask:", true, 0, 0},
      {"Valve Calibration Table (valve", false, 0, 0},
      {"Entries: 3", false, 0, 0},
  };
  for (const CCase& c : cases) {
    // Starting at -1 shows that a result of 0 was really written by the parser.
    int mask = -1, version = -1;
    EXPECT_EQ(ParseValveCalibrationSectionHeader(c.m_szLine, &mask, &version), c.m_bHeader) << c.m_szLine;
    if (!c.m_bHeader) continue;
    EXPECT_EQ(mask, c.m_nMask) << c.m_szLine;
    EXPECT_EQ(version, c.m_nVersion) << c.m_szLine;
  }
}

TEST(ValveCalibrationSection, SectionsReadBackAndRefuseOtherModulesAndTimes) {
  const CValveCalibrationData table = MakeTable();
  std::tm when{};
  when.tm_year = 2024 - 1900;
  when.tm_mon = 5;
  when.tm_mday = 7;
  when.tm_hour = 9;
  when.tm_min = 5;
  // With -1, mktime works out daylight saving for that date. The seconds stay 0 because the time
  // line holds only minutes, and the time read back must equal the stamp.
  when.tm_isdst = -1;
  const time_t stamp = std::mktime(&when);
  std::ostringstream out;
  WriteValveCalibrationSection(out, 4, "Serial#: 12345", stamp, table);
  const std::string section = out.str();
  EXPECT_EQ(section.rfind("Valve Calibration Table (valve mask: 4, version: 2.0)\r\nSerial#: 12345\r\n"
                          "Time: 2024 6 7 09:05\r\nEntries: 3\r\n",
                          0),
            0u)
      << section;

  // ReadTable expects the stream just after the header line, so the header is taken off first and
  // its version passed separately.
  auto read = [&](const std::string& text, int version, const std::string& serial, bool allowAny,
                  CValveCalibrationData* record, time_t* time) {
    std::istringstream in(text);
    std::string header;
    std::getline(in, header);
    return ReadTable(in, version, serial, allowAny, "cal.txt", record, time);
  };
  CValveCalibrationData record;
  record.Clear();
  time_t readTime = 0;
  EXPECT_EQ(read(section, 2, "Serial#: 12345", false, &record, &readTime), eValveSectionLoaded);
  EXPECT_EQ(Bytes(record), Bytes(table));
  EXPECT_EQ(readTime, stamp);

  auto replace = [&](const std::string& from, const std::string& to) {
    std::string text = section;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct CCase {
    const char* m_szName;
    std::string m_strText;
    int m_nVersion;
    bool m_bAllowAny;
    int m_nResult;
    const char* m_szLog;
  };
  // The section carries serial 12345 but the loop asks for 999, so loading depends on the
  // permission to accept any module. Version 0 fails even without that permission, so a bad
  // version outranks a foreign serial.
  const CCase cases[] = {
      {"other module", section, 2, false, eValveSectionOtherModule, nullptr},
      {"any module allowed", section, 2, true, eValveSectionLoaded, nullptr},
      {"unknown version", section, 0, false, eValveSectionFailed, nullptr},
      {"no time line", replace("Time: 2024 6 7 09:05", "Date: 2024 6 7 09:05"), 2, true, eValveSectionFailed,
       "Controls | Error parsing time from file \"cal.txt\""},
      // A time line whose numbers do not read fails without a line of its own.
      {"no time", replace("Time: 2024 6 7 09:05", "Time: soon"), 2, true, eValveSectionFailed, nullptr},
      {"a blank after the minute", replace("Time: 2024 6 7 09:05", "Time: 2024 6 7 09:05 "), 2, true,
       eValveSectionLoaded, nullptr},
      {"the epoch", replace("Time: 2024 6 7 09:05", "Time: 1970 1 1 00:00"), 2, true, eValveSectionFailed, nullptr},
      {"cut after the serial", section.substr(0, section.find("Time:")), 2, true, eValveSectionFailed,
       "Controls | Failed to read time from file \"cal.txt\""},
      {"version 1 has no time line", replace("Time: 2024 6 7 09:05\r\n", ""), 1, true, eValveSectionLoaded, nullptr},
      {"bad table", replace("40, 150", "9, 150"), 2, true, eValveSectionFailed, "Entries out of order"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_szName);
    CValveCalibrationData live = MakeRecord();
    // 77 is a marker: unless the section loads, both the time and the record must stay as they
    // were.
    time_t time = 77;
    CTraceCapture capture;
    EXPECT_EQ(read(c.m_strText, c.m_nVersion, "Serial#: 999", c.m_bAllowAny, &live, &time), c.m_nResult);
    if (c.m_szLog) {
      EXPECT_TRUE(capture.Contains(c.m_szLog));
    } else {
      EXPECT_FALSE(capture.Contains("Controls |"));
    }
    if (c.m_nResult == eValveSectionLoaded) {
      EXPECT_EQ(Bytes(live), Bytes(table));
    } else {
      EXPECT_EQ(Bytes(live), Bytes(MakeRecord()));
      EXPECT_EQ(time, 77);
    }
  }
}

}  // namespace
