/*
 * Runs complete answer texts through Parse and ParseQYJStatusLines and compares the count
 * returned, the stored members and the trace lines. Several tests parse more than one answer with
 * the same object, because values must survive later answers that are garbled or incomplete. The
 * first answer in those tests is therefore part of the setup.
 */
#include "devices/handlers/QYJParameterResponse.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "SharedLib/testing/TraceCapture.h"

namespace {

// Worked out separately from the constants of the code under test.
constexpr double kGon = std::numbers::pi / 200.0;

std::string Answer(const std::string& lines) { return lines + '\x04'; }

TEST(QYJParameterResponse, StationAndReferenceObjectWords) {
  CTraceCapture trace;
  CQYJParameterResponse response;
  // Words 37 to 39 come twice: after word 2 they are the station's, after word 62 the reference
  // object's. All ten lines count.
  EXPECT_EQ(response.Parse(Answer("2=STATION-ONE-LONG-NAME\r\n3=1.625\r\n37=1000.5\r\n38=2000.25\r\n39=99.75\r\n"
                                  "43=0.9996\r\n62=REF\r\n37=1.5\r\n38=2.5\r\n39=3.5\r\n"),
                           "QYJ"),
            10);
  EXPECT_EQ(response.m_strStationId, "STATION-ONE-LONG-");  // 17 characters
  EXPECT_EQ(response.m_dInstrumentHeight, 1.625);
  EXPECT_EQ(response.m_dStationY, 1000.5);
  EXPECT_EQ(response.m_dStationX, 2000.25);
  EXPECT_EQ(response.m_dStationZ, 99.75);
  EXPECT_EQ(response.m_dScale, 0.9996);
  EXPECT_EQ(response.m_strReferenceId, "REF");
  EXPECT_EQ(response.m_dReferenceY, 1.5);
  EXPECT_EQ(response.m_dReferenceX, 2.5);
  EXPECT_EQ(response.m_dReferenceZ, 3.5);
  EXPECT_TRUE(trace.Contains("QYJ station x=2000.250000"));
  EXPECT_EQ(trace.Count("QYJ station y="), 1u);  // the reference object's are not logged
  EXPECT_TRUE(trace.Contains("QYJ ref obj id=REF"));
}

TEST(QYJParameterResponse, AGarbledNumberStoresNothing) {
  CQYJParameterResponse response;
  // Gives the station known coordinates, which the garbled answer below must leave alone.
  ASSERT_EQ(response.Parse(Answer("2=S\r\n37=10\r\n38=20\r\n39=30\r\n"), "QYJ"), 4);
  CTraceCapture trace;
  // The first three values do not convert, and "nan" converts but is not finite. All four lines
  // still count as recognised words.
  EXPECT_EQ(response.Parse(Answer("37=@@\r\n38=\r\n39=x1\r\n3=nan\r\n"), "QYJ"), 4);
  EXPECT_EQ(response.m_dStationY, 10);
  EXPECT_EQ(response.m_dStationX, 20);
  EXPECT_EQ(response.m_dStationZ, 30);
  // Word 3 never had a good value, so the member still holds its initial no value.
  EXPECT_EQ(response.m_dInstrumentHeight, 1e308);
  EXPECT_TRUE(trace.Contains("QYJ: QYJ word 37 value '@@' is not a number, ignored"));
}

TEST(QYJParameterResponse, LinesThatAreNotWords) {
  struct Case {
    const char* name;
    std::string answer;
    int recognised;
  };
  const Case cases[] = {
      {"no equals sign", Answer("240\r\n"), 0},
      {"text before the word", Answer("x3=1\r\n"), 0},
      {"a bad line stops the parse", Answer("3=1\r\nabc=2\r\n"), 0},
      {"unknown words are not counted", Answer("999=1\r\n3=2\r\n"), 1},
      {"nothing after the end byte", Answer("3=2") + "43=1\r\n", 1},
  };
  for (const Case& c : cases) {
    CQYJParameterResponse response;
    // In the "abc=2" case word 3 is applied before the bad line turns the result into 0. In the
    // last case no line break precedes the end byte, so "43=1" belongs to the same line as "3=2";
    // the number ends at the end byte and one word is counted.
    EXPECT_EQ(response.Parse(c.answer, "QYJ"), c.recognised) << c.name;
  }
}

TEST(QYJParameterResponse, BatteryAndVersion) {
  CTraceCapture trace;
  CQYJParameterResponse response;
  EXPECT_EQ(response.Parse(Answer("13=7\r\n201=1234-5.6\r\n"), "QYJ"), 2);
  EXPECT_EQ(response.m_nBatteryLevel, 7);
  EXPECT_TRUE(response.m_bBatteryRead);
  EXPECT_EQ(response.m_version.m_uPrefix, 1234u);
  EXPECT_EQ(response.m_version.m_uMajor, 5u);
  EXPECT_EQ(response.m_version.m_bMinor, 6);
  EXPECT_TRUE(trace.Contains("QYJ: QYJ version is: 1234-5.6"));

  // In order: no prefix, no minor number, trailing text, a leading sign, and 255, which is
  // reserved for an unknown minor number.
  for (const char* bad : {"201=5.6", "201=1234-5", "201=1234-5.6b", "201=-1-5.6", "201=1-2.255"}) {
    response.Parse(Answer(bad), "QYJ");
    // The object is shared by all the bad texts, so version 5.6 from the good answer must still be
    // there.
    EXPECT_EQ(response.m_version.m_bMinor, 6) << bad;
    EXPECT_EQ(response.m_version.m_uMajor, 5u) << bad;
  }
}

TEST(QYJParameterResponse, TheWindowWordsCompleteOnWord68) {
  CTraceCapture trace;
  CQYJParameterResponse response;
  EXPECT_EQ(response.Parse(Answer("65=80\r\n66=120\r\n67=390\r\n"), "QYJ"), 3);
  EXPECT_FALSE(response.HasWindow());
  // The edges from the previous answer are completed by this one. The repeated 68 is counted, but
  // the 10 stays.
  EXPECT_EQ(response.Parse(Answer("68=10\r\n68=20\r\n"), "QYJ"), 2);
  EXPECT_TRUE(response.HasWindow());
  // Compared with a rounding allowance, since the code multiplies by pi before dividing by 200 and
  // kGon divides first.
  EXPECT_DOUBLE_EQ(response.m_window.m_dTop, 80 * kGon);
  EXPECT_DOUBLE_EQ(response.m_window.m_dBottom, 120 * kGon);
  // Left 390 and right 10 gon are kept as sent: a left edge greater than the right one is allowed.
  EXPECT_DOUBLE_EQ(response.m_window.m_dLeft, 390 * kGon);
  EXPECT_DOUBLE_EQ(response.m_window.m_dRight, 10 * kGon);
  EXPECT_TRUE(trace.Contains("QYJ: Duplicate kQYJSearchHorAngle2 ignored"));
}

TEST(QYJParameterResponse, StatusLinesTellTheRadioFromTheInstrument) {
  CQYJStatusLine lines[4];
  // "1.6x" is skipped without taking a slot, so 240 lands in the third entry.
  ASSERT_EQ(ParseQYJStatusLines(Answer("3.6\r\n3\r\n1.6x\r\n240\r\n"), lines, 4), 3);
  EXPECT_TRUE(lines[0].m_bRadio);
  EXPECT_EQ(lines[0].m_nCode, 3);
  EXPECT_FALSE(lines[1].m_bRadio);
  EXPECT_EQ(lines[1].m_nCode, 3);
  EXPECT_FALSE(lines[2].m_bRadio);
  EXPECT_EQ(lines[2].m_nCode, 240);
  EXPECT_EQ(ParseQYJStatusLines(Answer("V,10=1\r\n"), lines, 4), 0);
}

}  // namespace
