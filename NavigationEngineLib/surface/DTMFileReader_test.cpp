/*
 * Writes small grid files into a temporary root and reads them back, checking the outcome by
 * reason code, log line, corner geometry and stored elevations. The tests build on the valid lines
 * of CHeaderLines and change a few of them, so that a failure points to that change. The fixture's
 * Read helper runs the full order of header and then elevations, and hands back the reason, the
 * point count and the grid.
 */
#include "NavigationEngineLib/surface/DTMFileReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"

namespace {

struct CHeaderLines {
  // Three columns and two rows, so six elevations must follow. Northing stands before easting, and
  // the column spacing of 2 before the row spacing of 5.
  std::string m_strLines[9] = {"DTM 1.0", "Quarry north", "3", "2", "6700000", "512000", "0", "2", "5"};
  std::string Text() const {
    std::string text;
    for (const std::string& line : m_strLines) text += line + "\r\n";
    return text;
  }
};

class DTMFileReaderTest : public host::testing::CTempRootTest {
 protected:
  struct CResult {
    bool m_bHeader = false;
    int m_nReason = 0;
    uint32_t m_nPointsRead = 0;
    std::unique_ptr<CPackedElevationGrid> m_pGrid;
  };

  // Reads a whole file as the DTM engine does, 1000 elevations a call.
  CResult Read(const std::string& text) {
    WriteHost("grid.dtm", text);
    CResult result;
    CDTMFileReader reader("\\grid.dtm");
    // EXPECT and not ASSERT: a failed ASSERT returns without a value, which does not compile in a
    // function that returns CResult.
    EXPECT_TRUE(reader.Open());
    result.m_bHeader = reader.ReadHeader().has_value();
    // Elevations are read only after a good header; without one, ReadNextElevation would put
    // eDTMNoHeader in place of the header's own reason.
    if (result.m_bHeader) {
      bool done = false;
      while (!done) {
        // The inner loop has to stop at done as well: one more call after the last point would
        // fail and delete the grid.
        for (int i = 0; i < 1000 && !done; ++i) {
          double z = 0;
          done = reader.ReadNextElevation(result.m_pGrid, z);
        }
      }
    }
    result.m_nReason = reader.GetReason();
    result.m_nPointsRead = reader.GetPointsRead();
    return result;
  }
  static std::string Elevations(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
  }
};

TEST_F(DTMFileReaderTest, HeaderReasons) {
  struct Case {
    int line;  // the line changed (0 .. 8), or -1: the file ends after that many lines (in `text`)
    const char* text;
    int reason;
  };
  // The lines not named in a case stay valid, so the reason can come only from the changed one. In
  // the last case the origin itself passes, but 14999999 + 5 = 15000004 exceeds the limit of
  // 15000000.
  const Case cases[] = {
      {-1, "4", eDTMLineUnreadable},
      {0, "DTM 1.1", eDTMBadIdentifier},
      {0, "dtm 1.0", eDTMBadIdentifier},
      {2, "3 columns", eDTMColumnsNotANumber},
      {3, "-2", eDTMRowsNotANumber},
      {4, "north", eDTMOriginNorthingNotANumber},
      {5, "nan", eDTMOriginEastingNotANumber},
      {6, "inf", eDTMRotationNotANumber},
      {7, "0x1p1", eDTMColumnSpacingNotANumber},
      {8, "", eDTMRowSpacingNotANumber},
      {2, "1", eDTMColumnsOutOfRange},
      {3, "1000001", eDTMRowsOutOfRange},
      {4, "15000000.5", eDTMOriginNorthingOutOfRange},
      {5, "-1000001", eDTMOriginEastingOutOfRange},
      {7, "0.09", eDTMColumnSpacingTooSmall},
      {8, "0.05", eDTMRowSpacingTooSmall},
      {4, "14999999", eDTMCornerOutOfRange},  // the far corner lies 5 m further north
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " on line " + std::to_string(c.line));
    CHeaderLines header;
    std::string text;
    if (c.line < 0) {
      for (int i = 0; i < std::stoi(c.text); ++i) text += header.m_strLines[i] + "\r\n";
    } else {
      header.m_strLines[c.line] = c.text;
      text = header.Text();
    }
    CTraceCapture trace;
    const CResult result = Read(text);
    EXPECT_FALSE(result.m_bHeader);
    EXPECT_EQ(c.reason, result.m_nReason);
    // The closing full stop keeps a code from matching a longer one that starts with the same
    // digits, such as 2 and 20.
    EXPECT_TRUE(trace.Contains("ReadHeader Failed : Reason = " + std::to_string(c.reason) + "."));
  }
  CHeaderLines tooMany;
  // Each count is in range by itself; only the product, 1001000, exceeds the million.
  tooMany.m_strLines[2] = "1000";
  tooMany.m_strLines[3] = "1001";
  tooMany.m_strLines[7] = tooMany.m_strLines[8] = "0.1";
  CTraceCapture trace;
  EXPECT_EQ(eDTMTooManyElevations, Read(tooMany.Text()).m_nReason);
  EXPECT_TRUE(trace.Contains("DTM Header indicates that there are too many (1001000) elevations!"));
}

TEST_F(DTMFileReaderTest, HeaderLimitsAreInclusive) {
  // With rotation 0 the other corners lie north and east of the origin, so an origin at the lower
  // limit passes the corner check too. The 500000 rows of 5 m reach northing 6700000 + 499999 * 5
  // = 9199995, which is still in range.
  const struct {
    int line;
    const char* text;
  } cases[] = {{2, "2"}, {3, "500000"}, {4, "-1000000"}, {5, "-1000000"}, {7, "0.1"}, {8, "0.1"}};
  for (const auto& c : cases) {
    CHeaderLines header;
    header.m_strLines[c.line] = c.text;
    if (c.line == 3) header.m_strLines[2] = "2";  // 2 x 500000: exactly the most points a grid may have
    WriteHost("grid.dtm", header.Text());
    CDTMFileReader reader("\\grid.dtm");
    ASSERT_TRUE(reader.Open());
    EXPECT_TRUE(reader.ReadHeader().has_value()) << c.text << " on line " << c.line;
  }
}

TEST_F(DTMFileReaderTest, HeaderGeometry) {
  CHeaderLines lines;
  lines.m_strLines[1] = "A design name longer than twenty";
  // std::to_string keeps six decimals, so the angle is off by up to 0.0000005. That fits the
  // tolerance of 1e-6 on the rotation, and over 5 m it moves a corner by at most 0.0000025 m,
  // within the 1e-5 used for the coordinates.
  lines.m_strLines[6] = std::to_string(-1.5 * M_PI);  // normalised to pi / 2: rows run east
  WriteHost("grid.dtm", lines.Text());
  CDTMFileReader reader("\\grid.dtm");
  ASSERT_TRUE(reader.Open());
  const auto header = reader.ReadHeader();
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ("A design name longer", header->m_strDesignName);
  EXPECT_NEAR(M_PI / 2, header->m_dRotation, 1e-6);
  // Columns (2 m) run along azimuth pi (south), rows (5 m) along pi / 2 (east).
  EXPECT_NEAR(512000, header->m_dRowEndEasting, 1e-5);
  EXPECT_NEAR(6700000 - 4, header->m_dRowEndNorthing, 1e-5);
  EXPECT_NEAR(512005, header->m_dColumnEndEasting, 1e-5);
  EXPECT_NEAR(6700000, header->m_dColumnEndNorthing, 1e-5);
  EXPECT_NEAR(512005, header->m_dFarEasting, 1e-5);
  EXPECT_NEAR(6700000 - 4, header->m_dFarNorthing, 1e-5);
}

TEST_F(DTMFileReaderTest, ElevationLines) {
  // The blank first line shows that a first point without a value still creates the grid and that
  // blank lines keep their place in the count.
  const CResult result = Read(CHeaderLines().Text() + Elevations({"", "  12.5\t", "-3", "1e2", "", "0.004"}));
  EXPECT_EQ(eDTMReadOK, result.m_nReason);
  ASSERT_NE(nullptr, result.m_pGrid);
  const CPackedElevationGrid& grid = *result.m_pGrid;
  EXPECT_EQ(6u, grid.GetPointCount());
  const double expected[] = {kNoValue, 12.5, -3, 100, kNoValue, 0.004};
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(expected[i] != kNoValue, grid.HasValue(i));
    if (expected[i] == kNoValue)
      EXPECT_EQ(kNoValue, grid.GetElevation(i));
    else
      EXPECT_NEAR(expected[i], grid.GetElevation(i), 4300.0 / (1 << 20));
  }

  struct Case {
    const char* name;
    std::string line;
    int reason;
  };
  const Case cases[] = {
      {"unit letter", "12.5m", eDTMElevationNotANumber},
      {"nan", "nan", eDTMElevationNotANumber},
      {"infinity", "-inf", eDTMElevationNotANumber},
      {"hexadecimal", "0x10", eDTMElevationNotANumber},
      // A number after 80 blanks: the line is refused whole instead of cut into two points.
      {"over 80 characters", std::string(80, ' ') + "12.5", eDTMElevationNotANumber},
      {"beyond the limits", "10000.01", eDTMElevationOutOfLimits},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTraceCapture trace;
    // The good first line creates the grid, so the bad second line shows that a grid already made
    // is deleted and its memory given back, while the count stays at the one stored point.
    const CResult bad = Read(CHeaderLines().Text() + Elevations({"5", c.line, "6", "7", "8", "9", "10"}));
    EXPECT_EQ(c.reason, bad.m_nReason);
    EXPECT_EQ(1u, bad.m_nPointsRead);
    EXPECT_EQ(nullptr, bad.m_pGrid);
    EXPECT_EQ(result.m_pGrid->GetByteSize() + 2, CDesignMemoryBudget::GetUsed());  // only the good grid's
    EXPECT_TRUE(trace.Contains("ReadElevations Failed : Reason = " + std::to_string(c.reason) + "."));
  }
  // Exactly 80 characters are read.
  EXPECT_EQ(eDTMReadOK,
            Read(CHeaderLines().Text() + Elevations({std::string(76, ' ') + "12.5", "", "", "", "", ""})).m_nReason);
}

TEST_F(DTMFileReaderTest, ThePackingWindowLiesAroundTheFirstElevation) {
  struct Case {
    const char* second;
    bool fits;
  };
  // A first elevation of 100 puts the window 2150 to either side: 100 + 2150 = 2250 and 100 - 2150
  // = -2050, both ends included. The four values are well inside the limit of 10000, so a refusal
  // can come only from SetElevation.
  const Case cases[] = {{"2250", true}, {"2251", false}, {"-2050", true}, {"-2051", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    CTraceCapture trace;
    const CResult result = Read(CHeaderLines().Text() + Elevations({"100", c.second, "", "", "", ""}));
    if (c.fits) {
      ASSERT_NE(nullptr, result.m_pGrid);
      EXPECT_NEAR(std::stod(c.second), result.m_pGrid->GetElevation(1), 0.0021);
      EXPECT_NEAR(100, result.m_pGrid->GetElevation(0), 0.0021);
    } else {
      EXPECT_EQ(eDTMElevationNotStored, result.m_nReason);
      EXPECT_TRUE(trace.Contains("Grid point outside valid elevation range (min -2050.000000,max 2250.000000)"));
    }
  }
}

TEST_F(DTMFileReaderTest, CountsThatTheFileDoesNotHoldFail) {
  CTraceCapture trace;
  // One point missing: the end of the file.
  EXPECT_EQ(eDTMLineUnreadable, Read(CHeaderLines().Text() + Elevations({"1", "2", "3", "4", "5"})).m_nReason);
  // A header that promises a million points over a few bytes makes no grid.
  CHeaderLines large;
  // 1000 * 1000 is exactly the most points allowed, so the header passes. After the first
  // elevation line only 3 bytes remain, against the 999999 demanded.
  large.m_strLines[2] = large.m_strLines[3] = "1000";
  large.m_strLines[7] = large.m_strLines[8] = "0.1";
  const CResult result = Read(large.Text() + Elevations({"1", "2"}));
  EXPECT_EQ(eDTMLineUnreadable, result.m_nReason);
  EXPECT_EQ(0u, result.m_nPointsRead);
  EXPECT_TRUE(trace.Contains("DTM file is too short for the header's 1000000 elevations"));
  // Without a header.
  CDTMFileReader reader("\\none.dtm");
  std::unique_ptr<CPackedElevationGrid> grid;
  double z = 0;
  // This reader was never opened; the header test comes before any file access, so the call ends
  // there and reports itself finished.
  EXPECT_TRUE(reader.ReadNextElevation(grid, z));
  EXPECT_EQ(eDTMNoHeader, reader.GetReason());
  EXPECT_TRUE(trace.Contains("ReadNextElevation called when no DTM Header exists!"));
}

}  // namespace
