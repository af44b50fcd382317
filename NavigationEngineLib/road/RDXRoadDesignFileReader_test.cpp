/*
 * Feeds the road design reader with record text built by a writer and checks what lands in the
 * engine's road. Road tests go through the fixture's Read, which writes the text to a file,
 * creates a road in the wrapper and then runs the header step and the road step in that order; the
 * header check and the static parsers are called directly on strings. Results are read from the
 * road's lists: 0 horizontal, 1 vertical, 2 and 3 the left and right template applications, 4
 * superelevation. Failed reads are judged by the missing road, the trace lines and the design
 * memory still in use. The last test takes a road on through validation, code naming and feature
 * line sampling.
 */
#include "NavigationEngineLib/road/RDXRoadDesignFileReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "NavigationEngineLib/road/AlignmentFeatureLines.h"
#include "NavigationEngineLib/road/RoadingEngineWrapper.h"
#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "NavigationEngineLib/testing/SDR33Writer.h"
#include "NavigationEngineLib/testing/ScopedDesignMemoryLimit.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"

namespace {

using W = CSDR33Writer;

// The wrapper belongs to the fixture while the reader lives only inside Read, so tests inspect the
// road after the reader is gone. A test that calls Read more than once calls DestroyRoad in
// between, so that each pass starts from a wrapper without the previous road.
class RDXReaderTest : public host::testing::CTempRootTest {
 protected:
  // Writes the file, reads its header and its road into m_wrapper; the result of ReadRoad, or
  // false when the header was refused.
  bool Read(const std::string& text) {
    WriteHost("road.rdx", text);
    // The reader adds to a road that the wrapper already has, so the road is created before the
    // reader runs.
    EXPECT_TRUE(m_wrapper.CreateRoad("\\road.rdx"));
    CRDXRoadDesignFileReader reader(&m_wrapper, "\\road.rdx");
    if (!reader.OpenAndReadHeader()) return false;
    // The factors are copied here because the reader is destroyed when Read returns. They are set
    // before ReadRoad, so they are valid even if the road is then rejected; a refused header
    // leaves them as they were.
    m_factors[0] = reader.GetDistanceFactor();
    m_factors[1] = reader.GetAngleFactor();
    return reader.ReadRoad();
  }
  // A metric clockwise file: header, road header and horizontal start, then the given lines.
  static W Metric() {
    // This takes exactly three lines, which the expected line numbers in the rejection test depend
    // on.
    W file;
    file.Header().RoadHeader("R1").Start(0, 0, 5000, 5000);
    return file;
  }
  const ALIGNMENT_ROAD* Road() const { return m_wrapper.GetRoad(); }

  CRoadingEngineWrapper m_wrapper;
  double m_factors[2] = {};
};

TEST_F(RDXReaderTest, HeaderChecks) {
  struct Case {
    std::string header;
    bool accepted;
    const char* line;  // logged, or null for a silent refusal
  };
  const std::string good = W().Header().Text();
  // A header line is exactly 46 characters; the cut drops the line end that the writer adds. The
  // 45 and 47 character cases below pin the length from both sides.
  const std::string line = good.substr(0, 46);
  // Two kinds of refusal are kept apart. A version text that is not supported, or a unit digit
  // that is not a number, logs "Invalid file header"; a wrong length or a digit out of range is
  // refused silently. The digits are angle unit, distance unit, coordinate order and direction, so
  // '4', '0', '4' and '3' each put one of them out of range. Direction '2' is the one accepted
  // case that still logs a line.
  const std::vector<Case> cases = {
      {line, true, nullptr},
      {line.substr(0, 45), false, nullptr},
      {line + " ", false, nullptr},
      {W().Header('1', '1', '1', '1', "GD V06-50").Text().substr(0, 46), true, nullptr},
      {W().Header('1', '1', '1', '1', "xxGD yy V07").Text().substr(0, 46), true, nullptr},
      {W().Header('1', '1', '1', '1', "V04 SDR33").Text().substr(0, 46), false, "Invalid file header"},
      {W().Header('1', '1', '1', '1', "GD SDR33 V04").Text().substr(0, 46), false, "Invalid file header"},
      {W().Header('x').Text().substr(0, 46), false, "Invalid file header"},
      {W().Header('4').Text().substr(0, 46), false, nullptr},
      {W().Header('1', '0').Text().substr(0, 46), false, nullptr},
      {W().Header('1', '1', '4').Text().substr(0, 46), false, nullptr},
      {W().Header('1', '1', '1', '3').Text().substr(0, 46), false, nullptr},
      {W().Header('1', '1', '1', '2').Text().substr(0, 46), true, "counter-clockwise angle measurements"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    CTraceCapture capture;
    CRoadingEngineWrapper wrapper;
    CRDXRoadDesignFileReader reader(&wrapper, "\\unused.rdx");
    EXPECT_EQ(c.accepted, reader.ParseHeader(c.header.c_str()));
    if (c.line != nullptr) {
      EXPECT_TRUE(capture.Contains(c.line));
    } else {
      // A null line demands complete silence, for accepted headers as well as for silent refusals,
      // so a new trace line in ParseHeader would fail here.
      EXPECT_TRUE(capture.Lines().empty());
    }
  }
}

TEST_F(RDXReaderTest, UnitsDirectionAndCoordinateOrder) {
  // The values below are written in feet and gons by multiplying up, so the checks can use round
  // metric numbers: 100 * feet in the file must come back as 100 once divided by the distance
  // factor.
  const double feet = 3.28083989501;
  W file;
  file.Header('2', '2', '2', '2')  // gons, feet, east first, counter-clockwise
      .RoadHeader("R1")
      .Start84(100 * feet, 100.0 / 3, 2000 * feet, 1000 * feet)  // 30 degrees
      .Straight(100.0 / 3, 50 * feet)
      .ArcRadiusDeflection(50, -200 * feet)  // a quarter turn, left
      .ArcDeflectionLength(50, 100 * feet, '1');
  ASSERT_TRUE(Read(file.Text()));
  EXPECT_DOUBLE_EQ(feet, m_factors[0]);
  EXPECT_DOUBLE_EQ(200 / kPi, m_factors[1]);
  const std::vector<ALIGNMENT_NODE>& horizontal = Road()->lists[0];
  ASSERT_EQ(4u, horizontal.size());
  const double* start = horizontal[0].record.r;
  // 100/3 gons divided by 200/pi is pi/6, or 30 degrees. The file measures counter-clockwise and
  // the engine clockwise, so the azimuth becomes 360 - 30 = 330 degrees. The straight's azimuth is
  // mirrored in the same way.
  EXPECT_NEAR(330 * kPi / 180, start[0], 1e-9);
  EXPECT_NEAR(100, start[1], 1e-9);
  // The file gives 2000 first and 1000 second; with order '2' the first is east, so the two are
  // swapped into the engine's north, east slots.
  EXPECT_NEAR(1000, start[2], 1e-9);  // north
  EXPECT_NEAR(2000, start[3], 1e-9);  // east
  EXPECT_NEAR(330 * kPi / 180, horizontal[1].record.r[1], 1e-9);
  EXPECT_NEAR(50, horizontal[1].record.r[0], 1e-9);
  EXPECT_NEAR(200, horizontal[2].record.r[0], 1e-9);
  EXPECT_NEAR(kPi / 4, horizontal[2].record.r[1], 1e-12);  // deflections are not mirrored
  // The turn direction is an integer held in a record slot: 0 is left, 1 is right. Here it comes
  // from the sign of the radius, which is itself stored positive; in the deflection and length
  // record it comes from that record's own digit.
  EXPECT_EQ(0, alignment_SlotInt(horizontal[2].record, 2));
  EXPECT_NEAR(kPi / 4, horizontal[3].record.r[0], 1e-12);
  EXPECT_EQ(1, alignment_SlotInt(horizontal[3].record, 1));
}

TEST_F(RDXReaderTest, RecordsReachTheEngineAsTheirElements) {
  // Order '3' has to give the same result as '1', north first; '2' alone swaps the coordinates.
  for (char order : {'1', '2', '3'}) {
    SCOPED_TRACE(order);
    m_wrapper.DestroyRoad();
    W file;
    file.Header('3', '3', order)  // mils, US survey feet
        .RoadHeader("R1")
        .Start84(0, 1600, 1000, 2000)  // 90 degrees
        .ArcRadiusLength(30, -100)
        .ArcDeflectionLength(800, 50, '0')
        .VerticalStart(0, 100)
        .VerticalArc(100, 101, 500)
        .AsymmetricParabola(300, 102, 40, 60)
        .TemplateHeader("T")
        .ElementByOffsets(3.5, 0, '2', '1', "e")
        .SideSlope(W::Grade(50), W::GradeCode('1'))
        .Apply(0, "T", "")
        .Superelevation(0, W::GradeCode('5'), W::Grade(4), 1, 2, '3');
    ASSERT_TRUE(Read(file.Text()));
    const double feet = 3.28083333333;
    EXPECT_DOUBLE_EQ(feet, m_factors[0]);
    EXPECT_DOUBLE_EQ(3200 / kPi, m_factors[1]);
    const std::vector<ALIGNMENT_NODE>* lists = Road()->lists;
    ASSERT_EQ(3u, lists[0].size());
    EXPECT_NEAR(kHalfPi, lists[0][0].record.r[0], 1e-12);
    EXPECT_NEAR((order == '2' ? 2000 : 1000) / feet, lists[0][0].record.r[2], 1e-9);  // north
    EXPECT_NEAR((order == '2' ? 1000 : 2000) / feet, lists[0][0].record.r[3], 1e-9);  // east
    EXPECT_EQ(0, lists[0][0].record.r[4]);                                            // elevation
    EXPECT_EQ(eAlignmentArcRadiusLength, lists[0][1].type);
    EXPECT_NEAR(100 / feet, lists[0][1].record.r[0], 1e-9);
    EXPECT_EQ(0, alignment_SlotInt(lists[0][1].record, 2));  // a negative radius turns left
    EXPECT_EQ(eAlignmentArcDeflectionLength, lists[0][2].type);
    // 800 mils divided by 3200/pi is pi/4.
    EXPECT_NEAR(kHalfPi / 2, lists[0][2].record.r[0], 1e-12);
    EXPECT_EQ(0, alignment_SlotInt(lists[0][2].record, 1));
    ASSERT_EQ(3u, lists[1].size());
    EXPECT_EQ(eAlignmentVerticalArc, lists[1][1].type);
    EXPECT_NEAR(500 / feet, lists[1][1].record.r[2], 1e-9);
    EXPECT_EQ(eAlignmentAsymmetricParabola, lists[1][2].type);
    EXPECT_NEAR(60 / feet, lists[1][2].record.r[3], 1e-9);
    ASSERT_EQ(1u, Road()->templates.size());
    const TEMPLATE_DEFINITION& definition = Road()->templates[0];
    ASSERT_EQ(1u, definition.elements.size());
    EXPECT_NEAR(3.5 / feet, definition.elements[0].horizontal, 1e-9);
    // In the file '2' means yes and '1' means no, so the digits '2' and '1' arrive as 1 and 0.
    EXPECT_EQ(1, definition.elements[0].superelevated);
    EXPECT_EQ(0, definition.elements[0].widening);
    // Grades are percentages and are stored as angles: 50 becomes atan(0.5). Code '1' stands for a
    // vertical slope and needs no number, hence exactly half pi for the fill.
    EXPECT_NEAR(std::atan(0.5), definition.cutSlope, 1e-15);
    EXPECT_EQ(kHalfPi, definition.fillSlope);
    EXPECT_EQ(0, definition.ditchWidth);
    // One application record adds a node to both the left and the right list, even when a side
    // names no template. That side is then flagged in slot 1 instead of being left out, which is
    // how an earlier template is brought to an end.
    ASSERT_EQ(1u, lists[2].size());
    ASSERT_EQ(1u, lists[3].size());
    EXPECT_EQ(0, alignment_SlotInt(lists[2][0].record, 1));
    EXPECT_EQ(1, alignment_SlotInt(lists[3][0].record, 1));  // an empty name: no template
    ASSERT_EQ(1u, lists[4].size());
    const ALIGNMENT_RECORD& super = lists[4][0].record;
    // Grade code '5' means that no slope is given. It is legal for superelevation, while the
    // rejection test shows that a template element refuses it.
    EXPECT_EQ(kNoValue, super.r[1]);
    EXPECT_NEAR(std::atan(0.04), super.r[2], 1e-15);
    EXPECT_NEAR(2 / feet, super.r[4], 1e-9);
    // Pivot digits '1' to '3' are stored as 0 to 2.
    EXPECT_EQ(2, alignment_SlotInt(super, 5));
  }
}

// Each alignment record code, after the metric start (and a vertical start for the vertical
// ones), and the list and element type it lands as.
TEST_F(RDXReaderTest, EachAlignmentRecordCodeLandsAsItsElement) {
  struct Row {
    // Only a label for the failure message; the record under test is the last one that the write
    // function adds.
    const char* code;
    std::function<void(W&)> write;
    int list;  // 0 horizontal, 1 vertical, 4 superelevation
    int32_t type;
  };
  const std::vector<Row> rows = {
      {"31", [](W& w) { w.Straight(0, 10); }, 0, eAlignmentStraight},
      {"32", [](W& w) { w.ArcRadiusLength(10, 100); }, 0, eAlignmentArcRadiusLength},
      {"B4", [](W& w) { w.ArcRadiusDeflection(10, -100); }, 0, eAlignmentArcRadiusDeflection},
      {"B3", [](W& w) { w.ArcDeflectionLength(10, 50, '1'); }, 0, eAlignmentArcDeflectionLength},
      {"33", [](W& w) { w.Spiral(10, 100); }, 0, eAlignmentSpiral},
      {"34", [](W& w) { w.VerticalStart(0, 100); }, 1, eAlignmentVerticalStart},
      {"37", [](W& w) { w.VerticalStart(0, 100).VerticalPoint(50, 101); }, 1, eAlignmentVerticalPoint},
      {"35", [](W& w) { w.VerticalStart(0, 100).VerticalArc(50, 101, 500); }, 1, eAlignmentVerticalArc},
      {"36", [](W& w) { w.VerticalStart(0, 100).Parabola(50, 101, 20); }, 1, eAlignmentSymmetricParabola},
      {"B8", [](W& w) { w.VerticalStart(0, 100).AsymmetricParabola(50, 101, 20, 30); }, 1,
       eAlignmentAsymmetricParabola},
      {"44", [](W& w) { w.Superelevation(0, W::Grade(2), W::Grade(-2), 0, 0, '1'); }, 4, eAlignmentSuperelevation},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    m_wrapper.DestroyRoad();
    W file = Metric();
    row.write(file);
    ASSERT_TRUE(Read(file.Text()));
    const std::vector<ALIGNMENT_NODE>& list = Road()->lists[row.list];
    ASSERT_FALSE(list.empty());
    // The start elements come first in their lists, so the record under test is the last node.
    EXPECT_EQ(row.type, list.back().type);
  }
}

TEST_F(RDXReaderTest, RejectedRecordsStopTheReadWithTheirLineNumber) {
  struct Case {
    std::string line;
    const char* also;  // a further log line, or null
  };
  const std::string grade = W::Grade(-2);
  // Each line breaks one rule: a length other than the exact one, a number that is not numeric,
  // not finite or overflows (1e999), a direction that is not a digit, a grade without a value, an
  // element before its template header, a second file header, or a missing last column. Where
  // writer text is used, the cut removes the line end, since Line adds its own.
  const std::vector<Case> cases = {
      {"31DL" + W::N(0) + W::N(10) + " ", nullptr},  // 37 characters
      {"31DL" + W::N(0) + W::Pad("abc", 16), nullptr},
      {"31DL" + W::N(0) + W::Pad("inf", 16), nullptr},
      {"31DL" + W::N(0) + W::Pad("nan", 16), nullptr},
      {"34DL" + W::N(0) + W::Pad("1e999", 16), nullptr},
      {"B3DL" + W::N(10) + W::N(10) + "x", nullptr},
      {W().ElementByGrade(W::GradeCode('5'), 3.5, 0, '1', '1', "e").Text().substr(0, 103), nullptr},
      {W().ElementByGrade(W::GradeCode('7'), 3.5, 0, '1', '1', "e").Text().substr(0, 103),
       "Invalid 'New Grade' field - 7"},
      {W().ElementByOffsets(3.5, 0, '1', '1', "e").Text().substr(0, 54), "Template element without header"},
      {"00DL" + std::string(42, ' '), nullptr},                         // a file header inside the road
      {"44DL" + W::N(0) + grade + grade + W::N(0) + W::N(0), nullptr},  // no pivot column
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CTraceCapture capture;
    CRoadingEngineWrapper().DestroyRoad();
    m_wrapper.DestroyRoad();
    W file = Metric();
    file.Line("13NMa note between the records").Line(c.line).Straight(0, 10);
    EXPECT_FALSE(Read(file.Text()));
    EXPECT_EQ(nullptr, Road());
    EXPECT_TRUE(
        capture.Contains("RDX Road Design File Reader: Error reading File \"\\road.rdx\" - Invalid Format on "
                         "line: 5"));
    if (c.also != nullptr) {
      EXPECT_TRUE(capture.Contains(c.also));
    }
  }
  // A rejected road has to give back all the design memory it had claimed.
  EXPECT_EQ(0u, CDesignMemoryBudget::GetUsed());
}

TEST_F(RDXReaderTest, FieldsParseAsScanfWouldAndBlankNumbersAreZero) {
  int32_t integer = -1;
  double number = -1;
  std::string text;
  char narrow[4] = {};
  // The widths cut the text into "   ", "12abc ", "  ab c", " xyzw" and "--". Five fields give a
  // count of 4 because the skipped one is not counted. The integer and the number start at -1, so
  // a field that was never written would show.
  const RDX_FIELD fields[] = {{0, 3, &integer}, {1, 6, &number}, {2, 6, &text}, {3, 5, narrow, sizeof narrow}, {5, 2}};
  EXPECT_EQ(4, CRDXRoadDesignFileReader::ParseFields("   12abc   ab c xyzw--", 5, fields));
  EXPECT_EQ(0, integer);  // a blank field counts as 0
  EXPECT_EQ(12, number);  // as much of a number as there is
  EXPECT_EQ("ab c", text);
  EXPECT_STREQ("xyz", narrow);  // cut to the buffer
  const RDX_FIELD unknown[] = {{9, 1}};
  EXPECT_EQ(-1, CRDXRoadDesignFileReader::ParseFields("1", 1, unknown));
  EXPECT_EQ(-kHalfPi, CRDXRoadDesignFileReader::ParseGrade(W::GradeCode('2').c_str()));
  EXPECT_EQ(0, CRDXRoadDesignFileReader::ParseGrade(std::string(17, ' ').c_str()));
  EXPECT_NEAR(std::atan(0.05), CRDXRoadDesignFileReader::ParseGrade(W::Grade(5).c_str()), 1e-15);
  // A grade text must have all 17 characters, one for the code and 16 for the number; with 16 it
  // has no value, whereas 17 blanks read as a level grade of 0.
  EXPECT_EQ(kNoValue, CRDXRoadDesignFileReader::ParseGrade(W::Grade(5).substr(0, 16).c_str()));
  EXPECT_EQ(kNoValue, CRDXRoadDesignFileReader::ParseGrade(("x" + W::N(1)).c_str()));
  EXPECT_EQ(0, CRDXRoadDesignFileReader::ParsePivot("1"));
  EXPECT_EQ(2, CRDXRoadDesignFileReader::ParsePivot("3"));
  // Text that is not exactly one of the three pivot digits falls back to 1, the same value as
  // digit '2'.
  EXPECT_EQ(1, CRDXRoadDesignFileReader::ParsePivot("13"));
  EXPECT_EQ(1, CRDXRoadDesignFileReader::ParseFlag("2"));
  EXPECT_EQ(0, CRDXRoadDesignFileReader::ParseFlag("1"));
}

TEST_F(RDXReaderTest, GradeCodesPivotsAndDesignRecords) {
  using R = CRDXRoadDesignFileReader;
  CTraceCapture capture;
  EXPECT_EQ(0, R::ParseGrade(W::GradeCode('0').c_str()));
  EXPECT_EQ(kHalfPi, R::ParseGrade(W::GradeCode('1').c_str()));
  EXPECT_NEAR(std::atan(-0.025), R::ParseGrade(("4" + W::N(-2.5)).c_str()), 1e-15);
  EXPECT_EQ(kNoValue, R::ParseGrade(("3" + std::string(13, ' ') + "abc").c_str()));
  EXPECT_EQ(kNoValue, R::ParseGrade(W::GradeCode('5').c_str()));
  // This has to stand before the code '7' call, because the capture keeps collecting. It shows
  // that an unreadable number and code '5' give no value silently, while an unknown code is also
  // logged.
  EXPECT_TRUE(capture.Lines().empty());
  EXPECT_EQ(kNoValue, R::ParseGrade(("7" + W::N(1)).c_str()));
  EXPECT_TRUE(capture.Contains("RDX Road Design File Reader: Invalid 'New Grade' field - 7"));
  EXPECT_EQ(1, R::ParsePivot("2"));
  EXPECT_EQ(1, R::ParsePivot(""));
  EXPECT_EQ(1, R::ParsePivot("x"));
  EXPECT_TRUE(R::IsDesignRecord("28DL"));
  EXPECT_FALSE(R::IsDesignRecord("28D"));
  // The derivation must be "DL" in capitals directly after the two-character code, and a shorter
  // line does not qualify.
  EXPECT_FALSE(R::IsDesignRecord("28dl"));
  EXPECT_FALSE(R::IsDesignRecord("28NM    "));
}

TEST_F(RDXReaderTest, AFileWithoutARoadHeaderLoadsNothingAndSaysSo) {
  CTraceCapture capture;
  W file;
  // The start is a valid record but comes before a road header, so it is skipped. The last line
  // has derivation NM, so it cannot open a road whatever its code.
  file.Header().Start(0, 0, 5000, 5000).Line("28NMnot a design record");
  EXPECT_FALSE(Read(file.Text()));
  EXPECT_EQ(nullptr, Road());
  EXPECT_TRUE(capture.Contains("RDX Road Design File Reader: Error reading File \\road.rdx - No Road Header"));
}

TEST_F(RDXReaderTest, OnlyTheFirstRoadIsReadWhateverTheLineEnds) {
  W file;
  file.Header()
      .Straight(0, 10)  // before the road header: skipped
      .RoadHeader("R1")
      .Start(0, 0, 5000, 5000)
      .Line("30DL" + W::N(0) + W::N(0))
      .Straight(0, 100)
      .RoadHeader("R2")
      .Line("31DLbroken");
  for (const char* end : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(std::string(end).size());
    std::string text = file.Text();
    // The search resumes one character further on; from the same position it would find the same
    // pair for ever when the replacement is itself "\r\n".
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 1)) {
      text.replace(at, 2, end);
    }
    CTraceCapture capture;
    m_wrapper.DestroyRoad();
    ASSERT_TRUE(Read(text));
    ASSERT_NE(nullptr, Road());
    // The start and the 100 m straight are what remains: the first straight precedes the road
    // header, the 30 record is ignored with a log line, and the second road header ends the read
    // before the broken line, which would otherwise be rejected.
    EXPECT_EQ(2u, Road()->lists[0].size());
    EXPECT_TRUE(capture.Contains("Horizontal point record encountered; ignoring (line 5"));
  }
}

TEST_F(RDXReaderTest, LowMemoryStopsTheReadWithoutAFormatError) {
  CTraceCapture capture;
  W file = Metric();
  file.Straight(0, 100);
  {
    // The limit must leave room for CreateRoad, which Read expects to succeed, yet stop the load
    // that follows. It ends with the block.
    CScopedDesignMemoryLimit limit(300000);
    EXPECT_FALSE(Read(file.Text()));
  }
  EXPECT_EQ(nullptr, Road());
  EXPECT_TRUE(capture.Contains("RDX load failed due to low memory"));
  // Running out of memory is reported apart from a rejected record, so a valid file is not blamed
  // for its format.
  EXPECT_FALSE(capture.Contains("Invalid Format"));
  EXPECT_EQ(0u, CDesignMemoryBudget::GetUsed());
}

TEST_F(RDXReaderTest, OverlongLinesAreNotReadAsRecords) {
  W file = Metric();
  // A line whose part past the 1025th character would read as a straight of 100 m.
  const std::string tail = "31DL" + W::N(0) + W::N(100);
  // The line is cut after kLineLimit + 1 = 1025 characters, and the filler ends exactly there. A
  // reader that took the rest as a new line would find a complete straight record and the list
  // would hold two nodes instead of one.
  file.Line("13NM" + std::string(1025 - 4, 'x') + tail);
  ASSERT_TRUE(Read(file.Text()));
  EXPECT_EQ(1u, Road()->lists[0].size());
}

TEST_F(RDXReaderTest, ARoadIsReadValidatedCodeNamedAndSampled) {
  // The following straights need an azimuth that matches the curves before them. A spiral turns by
  // length / (2 * radius) and an arc by length / radius: 0.1 + 0.25 + 0.1 = 0.45 radians, about
  // 25.8 degrees. The later pair of spirals adds 2 * 30 / 600 = 0.1 radians.
  const double deflection = (40.0 / 400 * 2 + 50.0 / 200) * 180 / kPi;
  W file;
  file.Header()
      .RoadHeader("R1")
      .Start(0, 0, 5000, 5000)
      .Straight(0, 100)
      .Spiral(40, 200)
      .ArcRadiusLength(50, 200)
      .Spiral(40, 200)
      .Straight(deflection, 50)
      .Spiral(30, 300)  // an exit spiral straight after an entry spiral
      .Spiral(30, 300)
      .Straight(deflection + 0.1 * 180 / kPi, 50)
      .VerticalStart(0, 100)
      .Parabola(200, 102, 80)
      .VerticalPoint(390, 100)
      .TemplateHeader("LEFT")
      .ElementByGrade(W::Grade(-2), 3.5, 0, '2', '1', "L|edge")
      .ElementByOffsets(1, -0.1, '1', '1', "shoulder")
      .SideSlopeDitch(W::Grade(50), W::Grade(50), 1)
      .TemplateHeader("RIGHT")
      .ElementByGrade(W::Grade(-2), 3.5, 0, '2', '1', "R|edge")
      .SideSlopeNamed(W::Grade(50), W::Grade(25), 0, "slopes")
      .Apply(0, "LEFT", "RIGHT")
      .ApplyFlagged(200, '0', "LEFT", '1', "")
      .Superelevation(0, W::Grade(-2), W::Grade(-2), 0, 0, '2');
  ASSERT_TRUE(Read(file.Text()));
  // Node 0 is the start, so node 7 is the second of the two 30 m spirals.
  const ALIGNMENT_NODE& exit = Road()->lists[0][7];
  ASSERT_EQ(eAlignmentSpiral, exit.type);
  EXPECT_EQ(kNoValue, exit.record.r[2]);  // a straight end, not a radius of 0
  ASSERT_TRUE(m_wrapper.Validate());
  ASSERT_TRUE(m_wrapper.AssignElementCodes());
  EXPECT_EQ(1, Road()->codeNamingMode);
  // The lengths add up to 100 + 40 + 50 + 40 + 50 + 30 + 30 + 50 = 390, with the start at station
  // 0.
  EXPECT_NEAR(390, Road()->horizontalEnd, 1e-9);

  FEATURE_LINE_LISTS lists;
  FEATURE_GENERATOR* generator = nullptr;
  ASSERT_EQ(1, alignment_CreateFeatureGenerator(Road(), 0.01, 15000000, -1000000, &lists, &generator));
  // Generation runs in slices until done is set; a slice that fails leaves the test through the
  // assertion, so the loop cannot spin on an error.
  int done = 0;
  while (done == 0) ASSERT_EQ(1, alignment_GenerateFeatures(generator, &done, 50));
  alignment_FinishFeatureLines(&lists);
  std::vector<int32_t> vertices;
  for (const auto& line : lists.finished) {
    vertices.push_back(line->vertex);
    // Vertices are negative on the left, positive on the right and 0 on the centre line. The
    // second application at 200 names no right template, so vertex 1 stops there while the left
    // side runs on to the end of the road at 390.
    if (line->vertex == 1) {
      EXPECT_DOUBLE_EQ(200, line->lastStation);  // the right template ends there
    }
    if (line->vertex == -2) {
      EXPECT_DOUBLE_EQ(390, line->lastStation);
      EXPECT_EQ("shoulder", line->name);
    }
  }
  // Sorting makes the check independent of the order in which lines finish. The exact list also
  // proves that there is one line per vertex, and so that the checks inside the loop for 1 and -2
  // really ran.
  std::sort(vertices.begin(), vertices.end());
  EXPECT_EQ((std::vector<int32_t>{-2, -1, 0, 1}), vertices);
  alignment_FreeFeatureLines(&lists);
}

}  // namespace
