/*
 * Checks the YVQ reader, writer and folder check through real files under a temporary root. Files
 * to read are spelled out as lists of lines, and refusals are recognised by the logged reason as
 * well as by the null result, so a file refused for the wrong cause fails too. Written files are
 * compared as whole text in one test and read back in another; the fixed text keeps a mistake made
 * alike on both sides from passing unnoticed.
 */
#include "NavigationEngineLib/engines/YVQDesignFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"

namespace {

// Radians in one degree, for stating expected angles as they stand in the file.
constexpr double kDegree = kPi / 180;

// Ends every line with CR LF, the last one too.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

class YVQDesignFileTest : public host::testing::CTempRootTest {
 protected:
  // Each call overwrites the same file, so a test can read several designs one after another.
  std::unique_ptr<CPlaneDesign> Read(const std::vector<std::string>& lines) {
    WriteHost("design.yvq", Lines(lines));
    return ReadYVQDesign("\\design.yvq");
  }
  // Expects the read to fail with the reason.
  void ExpectFails(const std::vector<std::string>& lines, const std::string& reason) {
    // The capture has to exist before the read, since the reason is logged during it.
    CTraceCapture capture;
    EXPECT_EQ(Read(lines), nullptr) << reason;
    EXPECT_TRUE(capture.Contains("Error reading \\design.yvq YVQ file: " + reason)) << reason;
  }
};

// A count line and four pairs, northing first: (0, 0), (10, 0), (10, 10) and (0, 10).
const std::vector<std::string> kSquare = {"4", "0", "0", "10", "0", "10", "10", "0", "10"};

// Takes the left list by value and extends that copy, so kSquare can be appended again and again.
// A braced list cannot be an operand, which is why callers write out the vector type on the left.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST_F(YVQDesignFileTest, ReadsEachTypeWithItsValues) {
  // The spaces and the tab around 12.5 must be trimmed away.
  auto level = Read({"Quenrix Surface Design", "V01.00", "Pad", "CONSTANT ELEVATION", "  12.5 \t"});
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->m_nType, ePlaneConstantElevation);
  EXPECT_EQ(level->m_strName, "Pad");
  EXPECT_EQ(level->m_dElevation, 12.5);
  EXPECT_FALSE(level->HasBoundary());  // version 1 has no boundary lines

  // After the name and keyword come northing, easting, elevation, azimuth, mainfall, left and
  // right. The negative azimuth and left slope show that only the azimuth is wrapped.
  auto slope = Read(std::vector<std::string>{"Quenrix Surface Design", "V02.01", "Ramp", "DUAL SLOPE 1", "1000", "2000",
                                             "50", "-90", "2", "-1", "3"} +
                    kSquare);
  ASSERT_NE(slope, nullptr);
  EXPECT_EQ(slope->m_nType, ePlaneDualSlopeByAzimuth);
  EXPECT_EQ(slope->m_nVersionMajor, 2);
  EXPECT_EQ(slope->m_nVersionMinor, 1);
  EXPECT_EQ(slope->m_dOriginNorthing, 1000);
  EXPECT_EQ(slope->m_dOriginEasting, 2000);
  EXPECT_NEAR(slope->m_dAzimuth, 270 * kDegree, 1e-12);  // wrapped into [0, 2 pi)
  EXPECT_NEAR(slope->m_dMainfallGrade, std::tan(2 * kDegree), 1e-15);
  EXPECT_NEAR(slope->m_dLeftGrade, std::tan(-1 * kDegree), 1e-15);
  EXPECT_NEAR(slope->m_dRightGrade, std::tan(3 * kDegree), 1e-15);
  ASSERT_EQ(slope->m_nBoundaryVertexCount, 4);
  EXPECT_EQ(slope->m_boundary.GetVertex(1).x, 0);  // easting from the second line of the pair
  EXPECT_EQ(slope->m_boundary.GetVertex(1).y, 10);

  // The last "0" is the boundary count, a line that version 3 needs even without a boundary.
  auto points = Read(
      {"Quenrix Surface Design", "V03.00", "Two", "DUAL SLOPE 2", "0", "0", "10", "30", "40", "15", "1", "2", "0"});
  ASSERT_NE(points, nullptr);
  EXPECT_NEAR(points->m_dAzimuth, std::atan2(40, 30), 1e-15);
  // 30 north and 40 east make a distance of 50, and the heights 10 and 15 a rise of 5.
  EXPECT_NEAR(points->m_dMainfallAngle, std::atan2(5, 50), 1e-15);
  EXPECT_EQ(points->m_dSecondEasting, 40);

  // No values stand between the keyword and the boundary count.
  auto empty = Read(std::vector<std::string>{"Quenrix Surface Design", "V03.00", "Fence", "EMPTY DESIGN"} + kSquare);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->m_nType, ePlaneEmptyDesign);
  EXPECT_TRUE(empty->HasBoundary());
}

TEST_F(YVQDesignFileTest, RefusesFilesWithTheirReasons) {
  const std::string id = "Quenrix Surface Design";
  // The fourth header line is missing, which is noticed before the identifier is compared.
  ExpectFails({id, "V02.00", "N"}, "ReadLine() failed");
  ExpectFails({"Quenrix Surface", "V02.00", "N", "EMPTY DESIGN"}, "YVQ Identifier not found");
  ExpectFails({id, "V02.00", "N", "DUAL SLOPE 3"}, "Unrecognised YVQ Design type");
  // The "0" gives the file a valid boundary count, so the version is its only error. Version 0
  // below gets the same message although it is too low and not too high.
  ExpectFails({id, "V04.00", "N", "EMPTY DESIGN", "0"}, "Unrecognised file version (must be <= V03.xx)");
  ExpectFails({id, "V00.00", "N", "EMPTY DESIGN", "0"}, "Unrecognised file version (must be <= V03.xx)");
  ExpectFails({id, "V3", "N", "EMPTY DESIGN", "0"}, "Version line incorrect format");
  // A missing count and an unreadable one share a message.
  ExpectFails({id, "V02.00", "N", "EMPTY DESIGN"}, "Boundary polygon not found or less than 3 vertices");
  ExpectFails({id, "V02.00", "N", "EMPTY DESIGN", "many"}, "Boundary polygon not found or less than 3 vertices");
  ExpectFails({id, "V01.00", "N", "CONSTANT ELEVATION", "12.5m"}, "ReadDoubleValueLine() failed");
  ExpectFails({id, "V01.00", "N", "CONSTANT ELEVATION", "nan"}, "ReadDoubleValueLine() failed");
  // 79 characters, one more than a value line may have, although the number itself is good.
  ExpectFails({id, "V01.00", "N", "CONSTANT ELEVATION", std::string(76, ' ') + "1.5"}, "ReadDoubleValueLine() failed");
  ExpectFails({id, "V01.00", "N", "CONSTANT ELEVATION", "10000.001"}, "Elevation is out of range.");
  // The northing comes first and lies just above the upper limit.
  ExpectFails({id, "V01.00", "N", "DUAL SLOPE 1", "15000000.1", "0", "0", "0", "0", "0", "0"},
              "Northing/Easting out of range");
  ExpectFails({id, "V01.00", "N", "DUAL SLOPE 1", "0", "0", "-10001", "0", "0", "0", "0"},
              "Elevation is out of range.");
  // The limit applies to the size of the slope, so -90 is refused like 90, here for the left side.
  ExpectFails({id, "V01.00", "N", "DUAL SLOPE 1", "0", "0", "0", "0", "0", "-90", "0"}, "Slope >= 90 degrees");
  // Both points are at (5, 6) with heights 0 and 1, so the line between them is vertical.
  ExpectFails({id, "V01.00", "N", "DUAL SLOPE 2", "5", "6", "0", "5", "6", "1", "0", "0"}, "Slope = 90 degrees");
  ExpectFails({id, "V01.00", "N", "DUAL SLOPE 2", "5", "6", "0", "5", "-1000001", "1", "0", "0"},
              "Northing/Easting out of range");
  // Three vertices are promised but the lines end after two, so the fifth number is missing.
  ExpectFails({id, "V02.00", "N", "EMPTY DESIGN", "3", "0", "0", "1", "1"}, "Vertex value not read");
  // All three vertices are there; the easting of the last one is too large.
  ExpectFails({id, "V02.00", "N", "EMPTY DESIGN", "3", "0", "0", "1", "1", "2", "16000000"},
              "Vertex value outside world extents");
  {
    CTraceCapture capture;
    EXPECT_EQ(ReadYVQDesign("\\missing.yvq"), nullptr);
    EXPECT_TRUE(capture.Contains("Error reading \\missing.yvq YVQ file: Exception opening file."));
  }
}

// The limits themselves are inside: the world's corners, the highest and lowest elevation and a
// slope just short of vertical all read.
TEST_F(YVQDesignFileTest, ValuesOnTheirLimitsRead) {
  const std::string id = "Quenrix Surface Design";
  // The northing is on the upper limit and the easting on the lower one, and the boundary touches
  // the south-west and north-east corners of the world.
  auto edge = Read({id, "V02.00", "Edge", "DUAL SLOPE 1", "15000000", "-1000000", "10000", "360", "89.999", "-89.999",
                    "0", "3", "-1000000", "-1000000", "15000000", "15000000", "0", "15000000"});
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->m_dOriginNorthing, 15000000);
  EXPECT_EQ(edge->m_dOriginEasting, -1000000);
  EXPECT_EQ(edge->m_dOriginElevation, 10000);
  // The tolerance around 0 also rules out a result just short of a full turn.
  EXPECT_NEAR(edge->m_dAzimuth, 0.0, 1e-12) << "360 degrees wraps to 0";
  EXPECT_NEAR(edge->m_dMainfallAngle, 89.999 * kDegree, 1e-12);
  EXPECT_EQ(edge->m_nBoundaryVertexCount, 3);
  // The highest elevation was the origin's above; this is the lowest.
  auto low = Read({id, "V01.00", "Low", "CONSTANT ELEVATION", "-10000"});
  ASSERT_NE(low, nullptr);
  EXPECT_EQ(low->m_dElevation, -10000);
}

TEST_F(YVQDesignFileTest, ShortBoundariesAndCoincidentPoints) {
  // A count of 2 leaves the design without boundary and the lines after it unread (the "x"
  // would fail as a vertex value).
  CTraceCapture capture;
  auto two = Read({"Quenrix Surface Design", "V02.00", "N", "CONSTANT ELEVATION", "3", "2", "0", "0", "1", "x"});
  ASSERT_NE(two, nullptr);
  EXPECT_FALSE(two->HasBoundary());
  // Without a boundary the design has no edge, so even a point this far away counts as inside.
  EXPECT_TRUE(two->IsInside(1e6, -1e6));
  EXPECT_TRUE(capture.Contains("WARNING - Insufficient boundary vertices specified...ignoring"));

  // A count of 0 is the regular way to say that there is no boundary.
  auto zero = Read({"Quenrix Surface Design", "V02.00", "N", "CONSTANT ELEVATION", "3", "0"});
  ASSERT_NE(zero, nullptr);
  EXPECT_FALSE(zero->HasBoundary());

  // Two identical points have no direction; the reader takes them as a level mainfall instead of
  // refusing them.
  auto level = Read({"Quenrix Surface Design", "V01.00", "N", "DUAL SLOPE 2", "5", "6", "7", "5", "6", "7", "1", "2"});
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->m_dMainfallAngle, 0);
  EXPECT_EQ(level->m_dAzimuth, 0);
}

TEST_F(YVQDesignFileTest, WriterFormatsValuesWithOneToTenDecimals) {
  CPlaneDesign design(ePlaneConstantElevation);
  design.m_strName = "Pad";
  // Version 1, so the file ends with the elevation and has no boundary count to compare.
  design.m_nVersionMajor = 1;
  design.m_dElevation = 1;
  const CYVQFileWriter writer;
  ASSERT_TRUE(writer.WriteYVQDesign(&design, "\\one.yvq"));
  EXPECT_EQ(ReadHost("one.yvq"), Lines({"Quenrix Surface Design", "V01.00", "Pad", "CONSTANT ELEVATION", "1.0"}));
  // Fourteen decimals, of which the file keeps ten.
  design.m_dElevation = 1.23456789012345;
  ASSERT_TRUE(writer.WriteYVQDesign(&design, "\\long.yvq"));
  EXPECT_EQ(ReadHost("long.yvq"),
            Lines({"Quenrix Surface Design", "V01.00", "Pad", "CONSTANT ELEVATION", "1.2345678901"}));

  CTraceCapture capture;
  EXPECT_FALSE(writer.WriteYVQDesign(nullptr, "\\none.yvq"));
  // The marker for a missing value must stop the write and never reach the file as a number.
  design.m_dElevation = kNoValue;
  EXPECT_FALSE(writer.WriteYVQDesign(&design, "\\novalue.yvq"));
  EXPECT_TRUE(capture.Contains("Error writing \\novalue.yvq YVQ file: WriteLine() failed"));
  // Outside the types 1 to 4, so there is no keyword for it.
  design.m_nType = 7;
  EXPECT_FALSE(writer.WriteYVQDesign(&design, "\\odd.yvq"));
  EXPECT_TRUE(capture.Contains("Error writing \\odd.yvq YVQ file: Unrecognised YVQ design type"));
  // A valid type again, although the elevation still has no value: the open fails first, and that
  // is the reason expected.
  design.m_nType = ePlaneConstantElevation;
  EXPECT_FALSE(writer.WriteYVQDesign(&design, "\\no\\such\\folder\\x.yvq"));
  EXPECT_TRUE(capture.Contains("YVQ file: Exception opening file."));
}

TEST_F(YVQDesignFileTest, WrittenDesignsReadBackAsTheyWere) {
  // Values exact in binary come back exactly, northings near 6e6 with their fifteen digits too.
  // The angles are whole or half degrees, which the file holds as they are.
  const double kDegrees = 180 / kPi;
  // Takes the design by value, so each one gets version and boundary on a copy. Every type is thus
  // tested with vertices after its own list of values.
  const auto withBoundary = [](CPlaneDesign design) {
    design.m_nVersionMajor = 3;
    design.m_nVersionMinor = 2;
    for (auto [x, y] : {std::pair{500010.5, 6000000.25}, {500100.0, 6700000.5}, {500050.0, 6000080.125}})
      design.AppendVertex(x, y);
    // The count is held beside the polygon and set separately, as the reader does after its last
    // vertex.
    design.m_nBoundaryVertexCount = 3;
    return design;
  };
  CPlaneDesign level(ePlaneConstantElevation);
  // Not exact in binary, but its short decimal form reads back as the same double.
  level.m_dElevation = 123.4567;
  CPlaneDesign byAzimuth(ePlaneDualSlopeByAzimuth);
  byAzimuth.m_dOriginNorthing = 6000000.5;
  byAzimuth.m_dOriginEasting = 500000.25;
  byAzimuth.m_dOriginElevation = 45.5;
  // Turning radians back into degrees can miss 123.5 by a last digit; ten decimals round that
  // away, so the reader divides the same number and gets the same angle.
  byAzimuth.m_dAzimuth = 123.5 / kDegrees;
  byAzimuth.m_dMainfallAngle = 1.25 / kDegrees;
  byAzimuth.m_dLeftAngle = -2.5 / kDegrees;
  byAzimuth.m_dRightAngle = 0.75 / kDegrees;
  CPlaneDesign byPoints(ePlaneDualSlopeByPoints);
  byPoints.m_dOriginNorthing = 6000000.125;
  byPoints.m_dOriginEasting = 500000;
  byPoints.m_dOriginElevation = 40;
  byPoints.m_dSecondNorthing = 6000000.75;
  byPoints.m_dSecondEasting = 500040.0625;
  byPoints.m_dSecondElevation = 42.5;
  byPoints.m_dLeftAngle = 1.5 / kDegrees;
  byPoints.m_dRightAngle = -4 / kDegrees;
  const CPlaneDesign empty(ePlaneEmptyDesign);

  const CYVQFileWriter writer;
  int n = 0;
  for (const CPlaneDesign& original : {level, byAzimuth, byPoints, empty}) {
    const CPlaneDesign written = withBoundary(original);
    // A path of its own for each design, so that a failure message names the one that went wrong.
    const std::string path = "\\rt" + std::to_string(++n) + ".yvq";
    ASSERT_TRUE(writer.WriteYVQDesign(&written, path));
    const auto read = ReadYVQDesign(path);
    ASSERT_NE(read, nullptr) << path;
    EXPECT_EQ(read->m_nType, written.m_nType);
    EXPECT_EQ(read->m_nVersionMajor, 3);
    EXPECT_EQ(read->m_nVersionMinor, 2);
    ASSERT_EQ(read->m_nBoundaryVertexCount, 3);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(read->m_boundary.GetVertex(i).x, written.m_boundary.GetVertex(i).x) << path << i;
      EXPECT_EQ(read->m_boundary.GetVertex(i).y, written.m_boundary.GetVertex(i).y) << path << i;
    }
    // All fields are compared for every type. Those a type does not store were set by neither
    // side, so they still hold what the constructor gave them.
    EXPECT_EQ(read->m_dElevation, written.m_dElevation) << path;
    EXPECT_EQ(read->m_dOriginNorthing, written.m_dOriginNorthing) << path;
    EXPECT_EQ(read->m_dOriginEasting, written.m_dOriginEasting) << path;
    EXPECT_EQ(read->m_dOriginElevation, written.m_dOriginElevation) << path;
    EXPECT_EQ(read->m_dSecondNorthing, written.m_dSecondNorthing) << path;
    EXPECT_EQ(read->m_dSecondEasting, written.m_dSecondEasting) << path;
    EXPECT_EQ(read->m_dSecondElevation, written.m_dSecondElevation) << path;
    EXPECT_EQ(read->m_dLeftAngle, written.m_dLeftAngle) << path;
    EXPECT_EQ(read->m_dRightAngle, written.m_dRightAngle) << path;
    // Only this type stores the two angles. For a design by points the reader works them out,
    // while the one built above never set them.
    if (written.m_nType == ePlaneDualSlopeByAzimuth) {
      EXPECT_EQ(read->m_dAzimuth, written.m_dAzimuth);
      EXPECT_EQ(read->m_dMainfallAngle, written.m_dMainfallAngle);
    }
  }
}

TEST_F(YVQDesignFileTest, PrepareFolderReportsDesignsAndCreation) {
  CTraceCapture capture;
  // With create clear, a missing folder is ready but must not be made.
  EXPECT_EQ(PrepareYVQDesignFolder("\\absent", false), eYVQFolderReady);
  EXPECT_FALSE(Exists("absent"));
  EXPECT_EQ(PrepareYVQDesignFolder("\\made", true), eYVQFolderReady);
  EXPECT_TRUE(Exists("made"));
  WriteHost("made/notes.txt");
  // The folder exists now, and a file of another kind does not stand in the way.
  EXPECT_EQ(PrepareYVQDesignFolder("\\made", true), eYVQFolderReady);
  // The mixed case shows that extensions match in either case; the last name counts by its "SDR"
  // start and its twelve characters.
  for (const char* name : {"a.yvq", "b.RDX", "c.sdr", "d.dtx", "e.VQY", "f.jxd", "g.JXL", "SDR12345.xyz"}) {
    MakeFolder(name);  // a folder of its own for each, so each is the only design file
    // The file has the name of its folder, so the expected message holds that name twice.
    WriteHost(std::string(name) + "/" + name);
    EXPECT_EQ(PrepareYVQDesignFolder(std::string("\\") + name, true), eYVQFolderHoldsDesign) << name;
    EXPECT_TRUE(
        capture.Contains(std::string("ERROR - A design file (") + name + ") already exists in \\" + name + "."));
  }
  // CreateDirectory makes only the last folder of a path, so it fails when the parents are
  // missing.
  EXPECT_EQ(PrepareYVQDesignFolder("\\no\\such\\place", true), eYVQFolderNotCreated);
  EXPECT_TRUE(capture.Contains("ERROR - FAILED to create directory for YVQ file."));
}
