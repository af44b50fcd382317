/*
 * Checks the decoder from raw pages to converted values. ReportBuilder assembles the records and
 * cuts them into packets, Feed passes these to a decoder and decodes, and a test then reads the
 * getters and, where a message matters, the captured trace. Most cases take a fresh decoder; where
 * one decoder gets several reports, the test is about what is carried over or cleared between
 * them.
 */
#include "Kelvor/extras/XJVQDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Kelvor/extras/testing/XJVQReportBuilder.h"
#include "SharedLib/testing/TraceCapture.h"

namespace extras {
namespace {

using xjvq_testing::ReportBuilder;

// The result is Decode's, so a bad record inside an intact report still gives true. A decoder can
// be fed again and again, as page 0 of the next report restarts the assembly.
bool Feed(CXJVQDecoder& decoder, const ReportBuilder& report) {
  for (const auto& page : report.Pages()) decoder.AddPage(page);
  return decoder.Decode();
}

TEST(XJVQDecoder, AssemblesPagesInOrderOfOneTransmission) {
  ReportBuilder report;
  for (int i = 0; i < 13; ++i) report.PositionTime(1000);  // 13 × 12 bytes: one page
  CXJVQDecoder single;
  single.AddPage(report.Pages()[0]);
  EXPECT_TRUE(single.IsComplete());

  ReportBuilder longer;
  // A page carries at most 252 report bytes, so 360 are split into 252 and 108.
  for (int i = 0; i < 30; ++i) longer.PositionTime(1000);  // 360 bytes: two pages
  auto pages = longer.Pages();
  ASSERT_EQ(pages.size(), 2u);
  CXJVQDecoder decoder;
  decoder.AddPage(pages[0]);
  EXPECT_FALSE(decoder.IsComplete());
  decoder.AddPage(pages[1]);
  EXPECT_TRUE(decoder.IsComplete());
  EXPECT_EQ(decoder.GetReportLength(), 360);

  // Another transmission's second page drops the report; so does a page out of order.
  decoder.AddPage(pages[0]);
  auto stray = pages[1];
  // Byte 0 is the transmission number; the page index and the maximum stay valid, so the mismatch
  // alone makes the page a stray.
  stray.m_abData[0] = 8;
  decoder.AddPage(stray);
  EXPECT_FALSE(decoder.IsComplete());
  EXPECT_FALSE(decoder.Decode());

  // Packets that are no page at all leave the assembler as it was.
  decoder.AddPage(pages[0]);
  decoder.AddPage(pages[1]);
  // The packets fail one check each: a type other than 0x40, 2 bytes where the page header needs
  // 3, and a maximum page index of 4, which would mean five pages.
  CDataCollectorPacket other(0x41, 5), tooShort(kXJVQPacketType, 2), fivePages(kXJVQPacketType, 5);
  fivePages.m_abData[2] = 4;
  for (const auto& p : {other, tooShort, fivePages}) decoder.AddPage(p);
  EXPECT_TRUE(decoder.IsComplete());
}

TEST(XJVQDecoder, ChecksRecordsAndKeepsTheOthers) {
  struct Case {
    const char* name;
    ReportBuilder report;
    bool positionPresent;
    bool pdopPresent;
    uint16_t pdop;
    // A null text means that the trace is not checked for that case.
    const char* logged;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<Case> cases;
  cases.push_back({"good", ReportBuilder().PositionTime(5000).PDOP(1.97f), true, true, 19, nullptr});
  cases.push_back({"13 satellites", ReportBuilder().PositionTime(5000, 13).PDOP(1.0f), false, true, 10,
                   "Error parsing received XJVQ PositionTime data...skipping to next record"});
  // With the week's end case below, this pins the limit from both sides: the last accepted time is
  // exactly one week.
  cases.push_back({"time 1 ms past the week", ReportBuilder().PositionTime(kMillisecondsPerWeek + 1).PDOP(1.0f), false,
                   true, 10, "PositionTime data...skipping"});
  cases.push_back(
      {"time at the week's end", ReportBuilder().PositionTime(kMillisecondsPerWeek), true, false, 0, nullptr});
  // Ten times 0.04 is 0.4, which truncates to 0; the value is still present, so zero does not
  // stand for a missing one.
  cases.push_back({"PDOP 0.04", ReportBuilder().PositionTime(5000).PDOP(0.04f), true, true, 0, nullptr});
  cases.push_back({"PDOP negative", ReportBuilder().PositionTime(5000).PDOP(-2.5f), true, true, 25, nullptr});
  cases.push_back({"PDOP infinite", ReportBuilder().PositionTime(5000).PDOP(inf), true, false, 0,
                   "Error parsing received XJVQ PDOPInfo data...skipping to next record"});
  cases.push_back({"PDOP NaN", ReportBuilder().PositionTime(5000).PDOP(nan), true, false, 0, "PDOPInfo data"});
  // 65535 is the largest result that fits; the next case gives about 65537 and has to be refused.
  cases.push_back({"PDOP 6553.5", ReportBuilder().PositionTime(5000).PDOP(6553.5f), true, true, 65535, nullptr});
  cases.push_back(
      {"PDOP beyond 16 bits", ReportBuilder().PositionTime(5000).PDOP(6553.7f), true, false, 0, "PDOPInfo"});
  // After both records one byte is left, too few for a type and a length, so the walk ends without
  // an error.
  cases.push_back(
      {"stray byte at the end", ReportBuilder().PositionTime(5000).PDOP(3.0f).Raw({0x01}), true, true, 30, nullptr});
  // Four bytes where the kind needs ten. The PDOP record behind it is still found, because the
  // walk steps by the record's own length and not by the kind's size.
  cases.push_back({"short PositionTime", ReportBuilder().U32(5000).End(eXJVQPositionTime).PDOP(3.0f), false, true, 30,
                   "PositionTime data"});
  cases.push_back({"unknown type", ReportBuilder().U8(1).End(0x77).PositionTime(5000), true, false, 0,
                   "Decode skips data of type 0x77"});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for every case, so a message from an earlier one cannot satisfy the check.
    CTraceCapture trace;
    CXJVQDecoder decoder;
    ASSERT_TRUE(Feed(decoder, c.report));
    EXPECT_EQ(decoder.GetPositionTime().m_bPresent, c.positionPresent);
    EXPECT_EQ(decoder.GetPDOP().m_bPresent, c.pdopPresent);
    if (c.pdopPresent) {
      EXPECT_EQ(decoder.GetPDOP().m_awValues[0], c.pdop);
    }
    if (c.logged) {
      EXPECT_TRUE(trace.Contains(c.logged));
    }
  }
}

TEST(XJVQDecoder, ConvertsTheRecordKinds) {
  CXJVQDecoder decoder;
  ReportBuilder report;
  report.PositionTime(123456, 9, 1, 4).Zone(1000.25, 2000.5, 99.75).Velocity().Attitude(123400, 2);
  report.U8(0x80).U8(0x40).Zeros(14).U8(250).End(eXJVQMasterDiagnostics);  // level 25 capped to 14
  report.Zeros(16).End(eXJVQSlaveDiagnostics);                             // no byte 16
  report.U8(0xE4).U8(0xFF).U8(0x01).U8(0x02).U8(0x03).End(eXJVQAccuracyStats);
  report.U16(1).U16(2).U16(0x1234).U16(65535).End(eXJVQSimulatedSensors);
  // Types 11 and 255 are ignored by the decoder and must not make the report fail.
  report.U8(0).End(11).U8(0).End(255);
  ASSERT_TRUE(Feed(decoder, report));

  EXPECT_EQ(decoder.GetPositionTime().m_dwTimeOfWeekMs, 123456u);
  EXPECT_EQ(decoder.GetPositionTime().m_wWeek, 1800);
  EXPECT_EQ(decoder.GetPositionTime().m_bFlags2, 4);
  EXPECT_DOUBLE_EQ(decoder.GetZonePosition().m_dX, 1000.25);
  EXPECT_DOUBLE_EQ(decoder.GetZonePosition().m_dHeight, 99.75);
  EXPECT_TRUE(decoder.GetVelocity().m_bPresent);
  EXPECT_DOUBLE_EQ(decoder.GetVelocity().m_dLocalHeading, 4.0);
  EXPECT_EQ(decoder.GetAttitude().m_bMode, 2);
  EXPECT_DOUBLE_EQ(decoder.GetAttitude().m_dRange, 1.5);
  EXPECT_EQ(decoder.GetAttitude().m_wPDOPx10, 17);
  EXPECT_EQ(decoder.GetMasterDiagnostics().m_abBytes[0], 0x80);
  EXPECT_EQ(decoder.GetMasterDiagnostics().m_nLinkLevel, 14);
  EXPECT_EQ(decoder.GetSlaveDiagnostics().m_nLinkLevel, kLinkLevelNotAvailable);
  // 0xE4 = 11 10 01 00: the high bits of values 4, 3, 2, 1.
  const auto& accuracy = decoder.GetAccuracy().m_awValues;
  // The low pair of 0xE4 is 0, so the first value is 0 * 256 + 0xFF; the next pair is 1, which
  // gives 256 + 1 = 0x101.
  EXPECT_EQ(accuracy[0], 0x0FF);
  EXPECT_EQ(accuracy[1], 0x101);
  EXPECT_EQ(accuracy[2], 0x202);
  EXPECT_EQ(accuracy[3], 0x303);
  EXPECT_EQ(decoder.GetSimulatedSensors().m_awValues[2], 0x1234);
}

TEST(XJVQDecoder, AccuracyValueOf1023MeansNotAvailable) {
  CXJVQDecoder decoder;
  // All pairs of the first byte are 3, so each value is 3 * 256 + 255 = 1023. The record counts as
  // present although none of its values is available.
  ASSERT_TRUE(Feed(decoder, ReportBuilder().U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF).End(eXJVQAccuracyStats)));
  for (uint16_t v : decoder.GetAccuracy().m_awValues) EXPECT_EQ(v, kAccuracyNotAvailable);
}

TEST(XJVQDecoder, HoldsTheAttitudeFor599Milliseconds) {
  struct Case {
    uint32_t attitudeMs;
    uint32_t positionMs;
    bool presented;
  };
  // An age of 599 ms is still presented and 600 is not. In the last case the position counts as
  // 604800100 against an attitude at 604799500, which is 600 ms again.
  const Case cases[] = {
      {10000, 10599, true},
      {10000, 10600, false},
      {kMillisecondsPerWeek - 100, 100, true},  // across the week: 200 ms
      {kMillisecondsPerWeek - 500, 100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.positionMs);
    CXJVQDecoder decoder;
    ASSERT_TRUE(Feed(decoder, ReportBuilder().PositionTime(c.attitudeMs).Attitude(c.attitudeMs)));
    ASSERT_TRUE(decoder.GetAttitude().m_bPresent);
    // The second report has no attitude record, so a present attitude can come from the hold
    // alone.
    ASSERT_TRUE(Feed(decoder, ReportBuilder().PositionTime(c.positionMs)));
    EXPECT_EQ(decoder.GetAttitude().m_bPresent, c.presented);
    if (c.presented) {
      // The held attitude keeps its own time and does not take over that of the new position.
      EXPECT_EQ(decoder.GetAttitude().m_dwTimeOfWeekMs, c.attitudeMs);
    }
  }
  // Once expired the hold stays cleared, even for a later time that would be close enough again.
  CXJVQDecoder decoder;
  Feed(decoder, ReportBuilder().PositionTime(10000).Attitude(10000));
  // An age of 10000 ms ends the hold. The next report is just 100 ms after the old attitude, so it
  // would be presented if the hold had merely been skipped.
  Feed(decoder, ReportBuilder().PositionTime(20000));
  Feed(decoder, ReportBuilder().PositionTime(10100));
  EXPECT_FALSE(decoder.GetAttitude().m_bPresent);
}

TEST(XJVQDecoder, BadAttitudeIsLoggedWithItsBytes) {
  CTraceCapture trace;
  CXJVQDecoder decoder;
  // Mode 5 is one above the highest accepted mode; the length is right, so the refusal comes from
  // the value check.
  ASSERT_TRUE(Feed(decoder, ReportBuilder().Attitude(1000, 5)));
  EXPECT_FALSE(decoder.GetAttitude().m_bPresent);
  EXPECT_TRUE(trace.Contains("Error parsing received XJVQ AttitudeInfo data...skipping to next record"));
  // 00 00 03 e8 is the time 1000 in big-endian order, then come flags 40, 7 satellites and mode
  // 05; the last 00 is the byte the parser does not read.
  EXPECT_TRUE(trace.Contains("AttitudeInfo data: 00 00 03 e8 40 07 05 00 "));
}

TEST(XJVQDecoder, TruncatedReportKeepsTheRecordsBeforeTheCut) {
  CTraceCapture trace;
  CXJVQDecoder decoder;
  // The PDOP record claims 16 bytes but 2 follow, so it would end at 12 + 2 + 16 = 30 in a report
  // of 16. One record was converted before it, hence true.
  ASSERT_TRUE(Feed(decoder, ReportBuilder().PositionTime(5000).Raw({eXJVQPDOPInfo, 16, 0, 0})));
  EXPECT_TRUE(decoder.GetPositionTime().m_bPresent);
  EXPECT_TRUE(trace.Contains("Insufficient XJVQ data remains to construct record of type 9. Parsing aborted"));

  // The same cut in the first record gives false. The position from the report before is gone too,
  // since Decode clears the flags before it walks the records.
  EXPECT_FALSE(Feed(decoder, ReportBuilder().Raw({eXJVQPDOPInfo, 16, 0, 0})));
  EXPECT_FALSE(decoder.GetPositionTime().m_bPresent);
  EXPECT_FALSE(Feed(decoder, ReportBuilder().Raw({1})));
}

// The link level is byte 16 in tens, capped at 14; a record without byte 16 has none (15).
TEST(XJVQDecoder, LinkLevelIsByteSixteenInTens) {
  struct Case {
    int extraBytes;  // bytes after the first 16
    unsigned byte16;
    int level;
  };
  // In the first case byte 16 is not written at all. The last one has two more bytes behind it,
  // which do not change the level: 9 / 10 is 0.
  for (const Case& c : {Case{0, 0, 15}, Case{1, 95, 9}, Case{1, 149, 14}, Case{3, 9, 0}}) {
    SCOPED_TRACE(c.byte16);
    CXJVQDecoder decoder;
    ReportBuilder report;
    report.U8(0x80).Zeros(15);
    if (c.extraBytes > 0) report.U8(c.byte16).Zeros(c.extraBytes - 1);
    report.End(eXJVQSlaveDiagnostics);
    ASSERT_TRUE(Feed(decoder, report));
    ASSERT_TRUE(decoder.GetSlaveDiagnostics().m_bPresent);
    EXPECT_EQ(decoder.GetSlaveDiagnostics().m_nLinkLevel, c.level);
    EXPECT_EQ(decoder.GetSlaveDiagnostics().m_abBytes[0], 0x80);
  }
}

// A full four-page report whose last record claims fewer bytes than its kind has: it is read
// within its length, stays absent, and nothing past the 1008-byte report is touched.
TEST(XJVQDecoder, ShortRecordAtTheEndOfAFullReportIsAbsent) {
  ReportBuilder report;
  while (report.Bytes().size() + 12 <= kXJVQMaxReportBytes - 4) report.PositionTime(5000);
  // The loop stops at 83 records, 996 bytes. Ten zeros and the two header bytes fill the report to
  // 1008. Reading the full 42 bytes of an attitude from offset 998 would run 32 bytes past the
  // end.
  report.Zeros(kXJVQMaxReportBytes - static_cast<int>(report.Bytes().size()) - 2).End(eXJVQAttitudeInfo);
  ASSERT_EQ(report.Bytes().size(), static_cast<size_t>(kXJVQMaxReportBytes));
  CXJVQDecoder decoder;
  ASSERT_TRUE(Feed(decoder, report));
  EXPECT_EQ(decoder.GetReportLength(), kXJVQMaxReportBytes);
  EXPECT_TRUE(decoder.GetPositionTime().m_bPresent);
  EXPECT_FALSE(decoder.GetAttitude().m_bPresent);
}

}  // namespace
}  // namespace extras
