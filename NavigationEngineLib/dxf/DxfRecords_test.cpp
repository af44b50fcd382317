/*
 * Checks the DXF records in three stages, from single groups to whole drawings. The first test
 * builds each record from a short list of code and value pairs, in file order, and compares one
 * stored or computed number with the expected one. The next two call the conversion from an
 * entity's own coordinate system to the world directly, with hand-worked axes. The last writes
 * fixture drawings under a temporary root, reads them through the recording reader and compares
 * its world-coordinate lines with stored ones, allowing for arc ends listed in either order.
 */
#include "NavigationEngineLib/dxf/DxfRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "NavigationEngineLib/dxf/DxfExtrude.h"
#include "NavigationEngineLib/testing/DxfRecordingReader.h"
#include "SharedLib/numeric/Numeric.h"
#include "host/file/testing/TempRoot.h"

namespace Plimvar {
namespace {

struct SGroupText {
  int code;
  const char* value;
};

// A group as the reader delivers it: the value in the field of the code's type.
CDxfGroup Group(int code, const std::string& value) {
  // Only the field matching the code's range is filled; the others keep their defaults, so a
  // record that read the wrong field would miss the value. Code 50 with "90" gives m_dValue 90,
  // still in degrees: the conversion to radians is left to the record.
  CDxfGroup group;
  group.m_nCode = code;
  if ((code >= 10 && code <= 59) || (code >= 140 && code <= 149) || (code >= 210 && code <= 239)) {
    group.m_dValue = std::strtod(value.c_str(), nullptr);
  } else if ((code >= 60 && code <= 79) || (code >= 170 && code <= 179)) {
    // The sign survives the narrowing, which the LAYER rows need: group 62 with "-7" must arrive
    // as -7 to mean colour 7, switched off.
    group.m_sValue = static_cast<int16_t>(std::strtol(value.c_str(), nullptr, 10));
  } else {
    group.m_strValue = value;
  }
  return group;
}

// The record type has to be named at the call, since it can't be deduced from the list. Groups are
// applied in list order to a default-constructed record, and the result of SetGroup is dropped: a
// group the record refuses simply leaves it unchanged, as the rows on ignored groups need.
template <typename Record>
Record Fed(std::initializer_list<SGroupText> groups) {
  Record record;
  for (const SGroupText& g : groups) record.SetGroup(Group(g.code, g.value));
  return record;
}

// The edge cases of the records, one a row: a value read from a fed record and what it must be.
TEST(DxfRecordsTest, EdgeCases) {
  // Every result is brought to double, so that angles, counts, flags and string comparisons share
  // one table; a bool reads as 1 or 0.
  struct Case {
    const char* name;
    std::function<double()> actual;
    double expected;
  };
  const double pi = kPi;
  const std::vector<Case> cases = {
      {"ARC 50 = 90: start pi/2",
       [] {
         return Fed<CDxfArcEntity>({{50, "90"}, {51, "180"}}).m_dStartAngle;
       },
       pi / 2},
      {"ARC 51 = 180: end pi",
       [] {
         return Fed<CDxfArcEntity>({{50, "90"}, {51, "180"}}).m_dEndAngle;
       },
       pi},
      {"LAYER 62 = -7: colour 7",
       [] {
         return double(Fed<CDxf_LAYER>({{62, "-7"}}).m_nColour);
       },
       7},
      {"LAYER 62 = -7: off",
       [] {
         return double(Fed<CDxf_LAYER>({{62, "-7"}}).m_bOn);
       },
       0},
      {"LAYER without 62: colour 0",
       [] {
         return double(Fed<CDxf_LAYER>({{2, "A"}}).m_nColour);
       },
       0},
      {"LAYER without 62: on",
       [] {
         return double(Fed<CDxf_LAYER>({{2, "A"}}).m_bOn);
       },
       1},
      {"LINE 38 after the points: start z",
       [] {
         // Group 38 overwrites the z of both ends, here 2 and 3, because it comes after them.
         return Fed<CDxfLineEntity>({{10, "1"}, {30, "2"}, {31, "3"}, {38, "5"}}).m_start.z;
       },
       5},
      {"LINE 38 after the points: end z",
       [] {
         return Fed<CDxfLineEntity>({{10, "1"}, {30, "2"}, {31, "3"}, {38, "5"}}).m_end.z;
       },
       5},
      {"aligned TEXT to (10, 10): code 12",
       [] {
         // Horizontal 3, 4 and 5 map to codes 12, 13 and 14. The plain h + 3 v would give 3 here,
         // not 12.
         return double(Fed<CDxfSTextEntity>({{72, "3"}, {73, "0"}, {11, "10"}, {21, "10"}}).GetJustification());
       },
       12},
      {"aligned TEXT to (10, 10): position x",
       [] {
         return Fed<CDxfSTextEntity>({{72, "3"}, {10, "0"}, {11, "10"}, {21, "10"}}).GetPosition().x;
       },
       0},
      {"aligned TEXT to (10, 10): pi/4",
       [] {
         return Fed<CDxfSTextEntity>({{72, "3"}, {11, "10"}, {21, "10"}}).GetRotation();
       },
       pi / 4},
      {"aligned TEXT to (10, 0): 0 whatever 50",
       [] {
         // The angle comes from the two alignment points, so the 30 degrees of group 50 must not
         // show.
         return Fed<CDxfSTextEntity>({{72, "3"}, {50, "30"}, {11, "10"}, {21, "0"}}).GetRotation();
       },
       0},
      {"aligned TEXT to (0, 10): pi/2",
       [] {
         return Fed<CDxfSTextEntity>({{72, "3"}, {11, "0"}, {21, "10"}}).GetRotation();
       },
       pi / 2},
      {"aligned TEXT to (-10, 0): pi",
       [] {
         // Group 21 is left out, so dy is 0; the sign of dx alone must tell pi from 0.
         return Fed<CDxfSTextEntity>({{72, "3"}, {11, "-10"}}).GetRotation();
       },
       pi},
      {"fit TEXT to (-10, -10): 5 pi/4",
       [] {
         // Angles lie in [0, 2 pi), so the third quadrant gives 5 pi/4 and not -3 pi/4.
         return Fed<CDxfSTextEntity>({{72, "5"}, {11, "-10"}, {21, "-10"}}).GetRotation();
       },
       5 * pi / 4},
      {"TEXT 72 = 1, 73 = 3: code 10",
       [] {
         // h + 3 v = 1 + 3 * 3 = 10.
         return double(Fed<CDxfSTextEntity>({{72, "1"}, {73, "3"}}).GetJustification());
       },
       10},
      {"TEXT 72 = 1, 73 = 3: at the second point",
       [] {
         // Unlike an aligned text, which stays at its first point, this one is placed by the
         // second alignment point: x is 2, not 1.
         return Fed<CDxfSTextEntity>({{72, "1"}, {73, "3"}, {10, "1"}, {11, "2"}}).GetPosition().x;
       },
       2},
      {"TEXT 72 = 9 keeps the previous",
       [] {
         return double(Fed<CDxfSTextEntity>({{72, "2"}, {72, "9"}}).GetHorizontalJustification());
       },
       2},
      {"MTEXT 71 = 5: code 7",
       [] {
         // Group 71 counts 1 to 9 row by row from the top left, while the codes count rows
         // upwards. For 5 the column is 1 and the vertical 2, so 1 + 3 * 2 = 7; for 1 they are 0
         // and 3, giving 9.
         return double(Fed<CDxfMTextEntity>({{71, "5"}}).GetJustification());
       },
       7},
      {"MTEXT 71 = 7: code 3",
       [] {
         return double(Fed<CDxfMTextEntity>({{71, "7"}}).GetJustification());
       },
       3},
      {"MTEXT 50 then 11: rotation stored 0",
       [] {
         // A direction arriving after group 50 clears the stored angle, so whichever of the two
         // comes last decides the rotation.
         return Fed<CDxfMTextEntity>({{50, "30"}, {11, "1"}, {21, "1"}}).m_dRotation;
       },
       0},
      {"MTEXT 50 then 11: pi/4 from the direction",
       [] {
         return Fed<CDxfMTextEntity>({{50, "30"}, {11, "1"}, {21, "1"}}).GetRotation();
       },
       pi / 4},
      {"MTEXT towards -x: pi",
       [] {
         return Fed<CDxfMTextEntity>({{11, "-1"}, {21, "0"}}).GetRotation();
       },
       pi},
      {"MTEXT 3 then 1: appended",
       [] {
         return double(Fed<CDxfMTextEntity>({{3, "abc"}, {1, "de"}}).m_strText == "abcde");
       },
       1},
      {"LWPOLYLINE 10 20 42 10 20: two vertices",
       [] {
         // Each group 10 opens a vertex, and the 20 and 42 after it fill the latest one. The
         // leading 20 has no vertex to go to and must not create one.
         return double(Fed<CDxfLWPolylineEntity>({{20, "9"}, {10, "1"}, {20, "2"}, {42, "0.5"}, {10, "3"}, {20, "4"}})
                           .m_vecVertices.size());
       },
       2},
      {"LWPOLYLINE: first bulge as given",
       [] {
         return Fed<CDxfLWPolylineEntity>({{10, "1"}, {20, "2"}, {42, "0.5"}, {10, "3"}}).m_vecBulges[0];
       },
       0.5},
      {"LWPOLYLINE: second bulge 0",
       [] {
         // Opening a vertex also adds a bulge of 0, which keeps the two arrays the same length
         // when group 42 is absent.
         return Fed<CDxfLWPolylineEntity>({{10, "1"}, {20, "2"}, {42, "0.5"}, {10, "3"}}).m_vecBulges[1];
       },
       0},
      {"LWPOLYLINE: a leading 20 is ignored",
       [] {
         return Fed<CDxfLWPolylineEntity>({{20, "9"}, {10, "1"}}).m_vecVertices[0].y;
       },
       0},
      {"2D vertex ignores its layer",
       [] {
         return double(Fed<CDxf2DPolylineVertex>({{8, "L"}, {10, "1"}}).m_strLayer.empty());
       },
       1},
      {"planar corners count groups 10..13",
       [] {
         return double(Fed<CDxfSolidEntity>({{10, "1"}, {11, "2"}, {12, "3"}, {13, "4"}}).m_nCornerCount);
       },
       4},
      {"INSERT defaults to scale 1",
       [] {
         // Group 41 scales x only; index 1 is the y scale.
         return Fed<CDxfInsertEntity>({{41, "2"}}).m_dScale[1];
       },
       1},
      {"planar 38 sets the z of the fourth corner",
       [] {
         return Fed<CDxfTraceEntity>({{13, "4"}, {33, "1"}, {38, "9"}}).m_corners[3].z;
       },
       9},
      {"TEXT 74 sets the vertical justification",
       [] {
         // The 4 is outside 0..3 and leaves the earlier 2 in place: 2 + 3 * 2 = 8.
         return double(Fed<CDxfSTextEntity>({{72, "2"}, {74, "2"}, {74, "4"}}).GetJustification());
       },
       8},
      {"TEXT 72 = 4: middle, code 13",
       [] {
         return double(Fed<CDxfSTextEntity>({{72, "4"}, {73, "3"}}).GetJustification());
       },
       13},
      {"TEXT 72 = 5: fit, code 14",
       [] {
         return double(Fed<CDxfSTextEntity>({{72, "5"}}).GetJustification());
       },
       14},
      {"MTEXT 71 = 1: code 9",
       [] {
         return double(Fed<CDxfMTextEntity>({{71, "1"}}).GetJustification());
       },
       9},
      {"MTEXT 71 = 3: code 11",
       [] {
         return double(Fed<CDxfMTextEntity>({{71, "3"}}).GetJustification());
       },
       11},
      {"MTEXT 71 = 9: code 5",
       [] {
         return double(Fed<CDxfMTextEntity>({{71, "9"}}).GetJustification());
       },
       5},
      {"MTEXT 11 then 50: the stored rotation wins",
       [] {
         return Fed<CDxfMTextEntity>({{11, "1"}, {21, "1"}, {50, "30"}}).GetRotation();
       },
       pi / 6},
  };
  // The expectation is non-fatal, so one failing row doesn't hide the rest; the name tells which
  // row it was.
  for (const Case& c : cases) EXPECT_NEAR(c.expected, c.actual(), 1e-12) << c.name;
}

TEST(DxfRecordsTest, ObjectToWorld) {
  struct Case {
    const char* name;
    double extrusion[3];
    double point[3];
    double world[3];
  };
  // The world point is x * Ax + y * Ay + z * N. Along X the axes are Ax = (0, 1, 0) and Ay = (0,
  // 0, 1), so (1, 2, 3) gives (3, 1, 2). In the tilted row, x is 2 * -0.8 + 3 * 0.6 = 0.2 and z is
  // 2 * 0.6 + 3 * 0.8 = 3.6.
  const Case cases[] = {
      {"world Z", {0, 0, 1}, {1, 2, 3}, {1, 2, 3}},
      {"downwards", {0, 0, -1}, {1, 2, 3}, {-1, 2, -3}},
      // A zero direction would normalise to NaN; it stands for the world Z axis.
      {"zero", {0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
      {"along X", {1, 0, 0}, {1, 2, 3}, {3, 1, 2}},
      // W = world Z; Ax = W x N = (0, 1, 0); Ay = N x Ax = (-0.8, 0, 0.6).
      {"tilted in XZ", {0.6, 0, 0.8}, {1, 2, 3}, {0.2, 1, 3.6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CDxfPoint world = ObjectToWorld(CDxfPoint(c.point[0], c.point[1], c.point[2]), c.extrusion);
    EXPECT_NEAR(c.world[0], world.x, 1e-12);
    EXPECT_NEAR(c.world[1], world.y, 1e-12);
    EXPECT_NEAR(c.world[2], world.z, 1e-12);
  }
}

// A downward extrusion negates x, which turns a counter-clockwise arc clockwise; the conversion
// makes up for it by swapping the ends. It works in place on the points passed.
TEST(DxfRecordsTest, AMirroringConversionKeepsTheArcCounterClockwise) {
  const double down[3] = {0, 0, -1};
  CDxfPoint centre(0, 0, 0), start(1, 0, 0), end(0, 1, 0);
  ArcObjectToWorld2D(centre, start, end, down);
  // (1, 0) to (0, 1) seen from below runs from (0, 1) to (-1, 0) seen from above.
  EXPECT_NEAR(0, start.x, 1e-12);
  EXPECT_NEAR(1, start.y, 1e-12);
  EXPECT_NEAR(-1, end.x, 1e-12);
  EXPECT_NEAR(0, end.y, 1e-12);
  // With the world Z axis nothing is mirrored, so the ends must keep both their values and their
  // order.
  const double up[3] = {0, 0, 1};
  CDxfPoint same(1, 0, 0), other(0, 1, 0);
  ArcObjectToWorld(centre, same, other, up);
  EXPECT_EQ(1, same.x);
  EXPECT_EQ(1, other.y);
}

class DxfGeometryTest : public host::testing::CTempRootTest {
 protected:
  static std::string Testdata(const std::string& name) {
    // Binary mode keeps CRLF line ends and the binary drawings byte for byte. A file that can't be
    // opened gives an empty string rather than an error.
    std::ifstream in(std::string(QUENRIX_TESTDATA_DIR) + "/dxf/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Drops the leading tag and parses the rest: "WCS 1 2 3" gives 1, 2, 3.
  static std::vector<double> Numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> numbers;
    std::string word;
    in >> word;
    while (in >> word) numbers.push_back(std::strtod(word.c_str(), nullptr));
    return numbers;
  }
  // Both pointers must have three doubles behind them.
  static bool Near(const double* a, const double* b) {
    return std::fabs(a[0] - b[0]) < 1e-9 && std::fabs(a[1] - b[1]) < 1e-9 && std::fabs(a[2] - b[2]) < 1e-9;
  }
};

// The world coordinates ezdxf computes for the fixtures' entities (its OCS for circles, arc ends,
// polyline and LWPOLYLINE vertices; the quadrant-resolved text angles) are what ours give.
TEST_F(DxfGeometryTest, WorldCoordinatesEqualEzdxf) {
  struct Case {
    const char* file;
    const char* expected;
  };
  const Case cases[] = {{"drawing-crlf.dxf", "expected-ascii.txt"},
                        {"drawing-bin.dxf", "expected-binary.txt"},
                        {"r12-lf.dxf", "expected-r12-ascii.txt"},
                        {"r12-bin.dxf", "expected-r12-binary.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Each pass replaces the same file, so the reader's path stays fixed while the fixture
    // changes.
    WriteHost("drawing.dxf", Testdata(c.file));
    testing::CDxfRecordingReader reader("\\drawing.dxf", 4096, 0, 0);
    ASSERT_EQ(0u, reader.ReadHeader());
    ASSERT_EQ(0u, reader.ReadSections());
    std::istringstream in(Testdata(c.expected));
    std::vector<std::string> expected;
    for (std::string line; std::getline(in, line);) expected.push_back(line);
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(expected.size(), reader.m_vecLines.size());
    int compared = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      if (expected[i].rfind("WCS", 0) != 0) continue;
      SCOPED_TRACE("expected: " + expected[i] + "\n  actual: " + reader.m_vecLines[i]);
      const std::vector<double> want = Numbers(expected[i]);
      const std::vector<double> got = Numbers(reader.m_vecLines[i]);
      ASSERT_EQ(want.size(), got.size());
      ++compared;
      // The entity is known only from the line before its WCS line, so a WCS line can't come first
      // in the expected file.
      if (expected[i - 1].rfind("ARC", 0) == 0) {
        // The centre, and the two ends in either order: ours run counter-clockwise in the world.
        EXPECT_TRUE(Near(&want[0], &got[0]));
        // Numbers 3 to 5 are one end and 6 to 8 the other. Both must match in the same pairing, so
        // a single end matched twice isn't enough.
        EXPECT_TRUE((Near(&want[3], &got[3]) && Near(&want[6], &got[6])) ||
                    (Near(&want[3], &got[6]) && Near(&want[6], &got[3])));
        // The word-by-word check below would reject swapped ends.
        continue;
      }
      for (size_t w = 0; w < want.size(); ++w) EXPECT_NEAR(want[w], got[w], 1e-9) << "word " << w;
    }
    // Keeps a fixture with few or no WCS lines from passing without having compared anything.
    EXPECT_GT(compared, 10);
  }
}

}  // namespace
}  // namespace Plimvar
