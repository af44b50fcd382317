// The position step's geometry against testdata/position/position3d.txt, which
// testdata/position/make_position3d.py works out with numpy and scipy; the state rules against
// tables of cases.
#include "Kelvor/control/GNC_3D_PositionMath.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SharedLib/stats/MovingWindowAverage.h"
#include "SharedLib/testing/CoordNear.h"
#include "gnc/Records.h"

namespace {

using namespace Position3D;

// One absolute bound serves metres and radians alike, so the numbers in the text file must carry
// enough decimals for their own rounding to stay below it.
constexpr double kTolerance = 1e-9;

// A reference line: its tag and the numbers after it ("none" reads as 1e308).
struct CLine {
  // The tag selects which test reads the line; it is not part of the numbers, so the cursor starts
  // at the first value after it.
  std::string m_strTag;
  std::vector<double> m_values;
  size_t m_nNext = 0;

  // Reading moves the cursor, so calls must follow the column order of the line. A line that is
  // too short makes at() throw, which fails the test instead of reading past the end.
  double Next() { return m_values.at(m_nNext++); }
  C3DCoord NextCoord() {
    // x and y are read into named values first, which fixes the order x, y, z.
    const double x = Next(), y = Next();
    return {x, y, Next()};
  }
};

// A file that cannot be opened gives an empty list and no error here; the callers have to notice
// that. A word that is neither "none" nor a number makes std::stod throw.
std::vector<CLine> LoadReference() {
  std::ifstream file(std::string(QUENRIX_TESTDATA_DIR) + "/position/position3d.txt");
  std::vector<CLine> lines;
  std::string text;
  while (std::getline(file, text)) {
    std::istringstream in(text);
    CLine line;
    in >> line.m_strTag;
    std::string word;
    while (in >> word) line.m_values.push_back(word == "none" ? kNoValue : std::stod(word));
    lines.push_back(std::move(line));
  }
  return lines;
}

// Hands out copies with their cursors at the start. An empty selection is a failure in itself,
// because a loop over no lines would otherwise pass without checking anything.
std::vector<CLine> Lines(const std::string& tag) {
  std::vector<CLine> selected;
  for (CLine& line : LoadReference())
    if (line.m_strTag == tag) selected.push_back(line);
  EXPECT_FALSE(selected.empty()) << "no '" << tag << "' lines in the reference";
  return selected;
}

// The expected value comes first, since it decides which comparison is made. Callers read at most
// one value from the line per call, because C++ does not fix the order in which arguments are
// evaluated.
void ExpectNear(double expected, double actual, const std::string& what) {
  // Absence has to match exactly: neighbouring doubles near 1e308 lie far more than the tolerance
  // apart, so a distance says nothing there.
  if (expected == kNoValue) {
    EXPECT_EQ(kNoValue, actual) << what;
  } else {
    EXPECT_NEAR(expected, actual, kTolerance) << what;
  }
}

TEST(Position3DMath, PoseAnglesAndMastVectorMatchTheReference) {
  int n = 0;
  for (CLine line : Lines("pose")) {
    const std::string at = "pose " + std::to_string(n++);
    line.NextCoord();  // heading, pitch and roll the pose was made with
    const C3DCoord x = line.NextCoord();
    const C3DCoord y = line.NextCoord();
    // The third vector is read only to move the cursor on to the expected results; none of the
    // functions checked here takes it.
    line.NextCoord();
    ExpectNear(line.Next(), Heading(y), at + " heading");
    ExpectNear(line.Next(), Pitch(y), at + " pitch");
    ExpectNear(line.Next(), BladeRoll(x), at + " blade roll");
    ExpectNear(MastUnitVector(x), line.NextCoord(), kTolerance, at + " mast");
  }
}

TEST(Position3DMath, BladePointsWithAndWithoutThePointMapMatchTheReference) {
  int n = 0;
  for (CLine line : Lines("tips")) {
    const std::string at = "tips " + std::to_string(n++);
    const double width = line.Next();
    GNC::CFrame blade;
    blade.m_origin = line.NextCoord();
    blade.m_xAxis = line.NextCoord();
    blade.m_yAxis = line.NextCoord();
    blade.m_zAxis = line.NextCoord();
    // The line states how many points follow. With 0 the list stays empty and BladePoints has to
    // work from the frame and the width.
    std::vector<C3DCoord> points(static_cast<size_t>(line.Next()));
    for (C3DCoord& p : points) p = line.NextCoord();
    const CBladePoints result = BladePoints(points, blade, width);
    ExpectNear(result.m_left, line.NextCoord(), kTolerance, at + " left");
    ExpectNear(result.m_right, line.NextCoord(), kTolerance, at + " right");
    ExpectNear(result.m_centre, line.NextCoord(), kTolerance, at + " centre");
    EXPECT_EQ(line.Next() != 0, result.m_bFurther) << at;
    ExpectNear(result.m_further[0], line.NextCoord(), kTolerance, at + " further 0");
    ExpectNear(result.m_further[1], line.NextCoord(), kTolerance, at + " further 1");
  }
}

TEST(Position3DMath, BladePointsFromAnEngineWhoseTipsAreAbsent) {
  // The engine keeps four entries whose tips it has not solved: the pose gives them then.
  GNC::CFrame blade{{10, 20, 30}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // Four entries exist but none is present, so a check of the list's size alone would take them
  // for tips. Half the width of 4 along x then gives 10 - 2 = 8 and 10 + 2 = 12.
  const std::vector<C3DCoord> points(4, GetInvalidCoord());
  const CBladePoints result = BladePoints(points, blade, 4.0);
  ExpectNear(result.m_left, {8, 20, 30}, kTolerance, "left");
  ExpectNear(result.m_right, {12, 20, 30}, kTolerance, "right");
  EXPECT_FALSE(result.m_bFurther);
  // An invalid pose gives no points rather than overflowing ones.
  blade.m_xAxis = GetInvalidCoord();
  // Without the frame check, 1e308 times half the width of 4 would overflow to infinity.
  EXPECT_TRUE(IsCoordInvalid(BladePoints({}, blade, 4.0).m_left));
}

TEST(Position3DMath, DesignSlopesMatchTheReference) {
  int n = 0;
  for (CLine line : Lines("slopes")) {
    const std::string at = "slopes " + std::to_string(n++);
    const C3DCoord normal = line.NextCoord();
    const CDesignSlopes slopes = DesignSlopes(normal, line.Next());
    ExpectNear(line.Next(), slopes.m_dMainfall, at + " main fall");
    ExpectNear(line.Next(), slopes.m_dCrossSlope, at + " cross slope");
  }
  // A level plane has no slope in whatever direction, yet an absent heading still has to give no
  // value rather than 0.
  EXPECT_EQ(kNoValue, DesignSlopes({0, 0, 1}, kNoValue).m_dMainfall);
}

TEST(Position3DMath, TerrainPositionAndMouldBoardRollMatchTheReference) {
  int n = 0;
  for (CLine line : Lines("terrain")) {
    const C3DCoord antenna = line.NextCoord();
    const double a = line.Next(), b = line.Next(), p = line.Next();
    ExpectNear(TerrainPosition(antenna, a, b, p), line.NextCoord(), kTolerance, "terrain " + std::to_string(n++));
  }
  // Counting restarts so that the label gives the position among the lines of its own tag.
  n = 0;
  for (CLine line : Lines("mould")) {
    const C3DCoord bladeY = line.NextCoord();
    const C3DCoord bodyZ = line.NextCoord();
    ExpectNear(line.Next(), MouldBoardRoll(bladeY, bodyZ), "mould " + std::to_string(n++));
  }
}

TEST(Position3DMath, TravelDirectionStandingAndReversingMatchesTheReference) {
  int n = 0;
  for (CLine line : Lines("travel")) {
    const int stored = static_cast<int>(line.Next());
    const C3DCoord velocity = line.NextCoord();
    const C3DCoord y = line.NextCoord();
    EXPECT_EQ(static_cast<int>(line.Next()), DeriveTravelDirection(eForward, stored, velocity, y)) << "travel " << n++;
  }
  // An unknown start stays unknown whatever the velocity; an absent velocity is a standing one.
  EXPECT_EQ(eDirectionUnknown, DeriveTravelDirection(eDirectionUnknown, eReverse, {0, -1, 0}, {0, 1, 0}));
  // The stored reverse survives although the start is forward, because standing keeps a known
  // stored direction.
  EXPECT_EQ(eReverse, DeriveTravelDirection(eForward, eReverse, GetInvalidCoord(), {0, 1, 0}));
  // Here nothing known is stored, so the start is returned before the blade axis is looked at.
  EXPECT_EQ(eForward, DeriveTravelDirection(eForward, eDirectionUnknown, GetInvalidCoord(), {0, -1, 0}));
}

TEST(Position3DMath, OutlineWithFixedAndVariableBladeAngleMatchesTheReference) {
  int n = 0;
  for (CLine line : Lines("outline")) {
    const std::string at = "outline " + std::to_string(n++);
    const C3DCoord left = line.NextCoord();
    const C3DCoord right = line.NextCoord();
    const double h = line.Next(), front = line.Next(), back = line.Next();
    const bool variable = line.Next() != 0;
    const double width = line.Next();
    double outline[9][2] = {};
    const int count = BuildOutline(left, right, h, front, back, variable, width, outline, 9);
    // This has to stop the test, not just record a failure: the count also sets how many
    // coordinate pairs are read from the line below.
    ASSERT_EQ(static_cast<int>(line.Next()), count) << at;
    for (int i = 0; i < count; ++i) {
      ExpectNear(line.Next(), outline[i][0], at + " x" + std::to_string(i));
      ExpectNear(line.Next(), outline[i][1], at + " y" + std::to_string(i));
    }
  }
  double outline[9][2] = {};
  EXPECT_EQ(0, BuildOutline(GetInvalidCoord(), {1, 0, 0}, 0, 1, 1, false, 3, outline, 9));
  // Front and back together ask for six points; with room for three, the two tips and the
  // front-left corner are written and the rest dropped.
  EXPECT_EQ(3, BuildOutline({0, 0, 0}, {1, 0, 0}, 0, 1, 1, false, 3, outline, 3));  // capacity bounds it
}

// Walks the whole file in order instead of selecting one tag, since the threshold line must come
// before its samples, and the window, time stamp and ground state carry over from one sample to
// the next.
TEST(Position3DMath, BladeOnGroundWindowAndHysteresisMatchTheReference) {
  std::vector<CLine> lines = LoadReference();
  double threshold = kNoValue;
  CMovingWindowAverage window(20);
  DWORD last = 0;
  bool onGround = false;
  int n = 0;
  for (CLine& line : lines) {
    if (line.m_strTag == "bog") threshold = line.Next();
    if (line.m_strTag != "sample") continue;
    const std::string at = "sample " + std::to_string(n++);
    const auto t = static_cast<DWORD>(line.Next());
    const double reading = line.Next(), pitch = line.Next();
    const double mean = StepBladeOnGroundWindow(window, last, t, reading, pitch);
    ExpectNear(line.Next(), mean, at + " mean");
    // The state is stepped with the mean just computed, not the reference one, so both steps are
    // checked as a chain.
    onGround = NextBladeOnGround(onGround, mean, threshold);
    EXPECT_EQ(line.Next() != 0, onGround) << at;
    EXPECT_EQ(t, last);
  }
  // Also catches an unreadable file, with which the loop above would check nothing.
  EXPECT_GT(n, 20);
}

TEST(Position3DMath, BladeOnGroundNeverFlickersInsideTheBand) {
  const double t = 0.1;
  // With these numbers the blade goes down at or below 0.07556539 and lifts above 0.12443461; at
  // 0.1 either state holds. The edge cases use the same sums as the function, so equality there is
  // exact.
  const double h = kBladeOnGroundHysteresis;
  struct CCase {
    bool m_bOn;
    double m_dDetection;
    bool m_bExpected;
  } cases[] = {
      {false, t - h, true},   {false, t - h + 1e-6, false}, {false, t, false},
      {true, t + h, true},    {true, t + h + 1e-6, false},  {true, t, true},
      {true, kNoValue, true}, {false, kNoValue, false},
  };
  for (const CCase& c : cases)
    EXPECT_EQ(c.m_bExpected, NextBladeOnGround(c.m_bOn, c.m_dDetection, t)) << c.m_bOn << " " << c.m_dDetection;
}

// The last two rows take the default branch for unlisted states, where status 0 leaves the sensor
// status alone. The row with state -1 in mode 4 shows that benching makes a heading usable in
// state 1 but not in an unlisted state.
TEST(Position3DMath, EachOrientationState) {
  struct CCase {
    int m_nState;
    bool m_bGearAnnounced;
    int m_nMode;
    int m_nStatus;
    bool m_bUsable;
    int m_nDirection;
  } cases[] = {
      // A made-up heading (direction unknown or a failed solve) never guides.
      {0, false, 0, 13, false, eDirectionUnknown},
      {0, true, 0, 15, false, eDirectionUnknown},
      {1, false, 0, 14, false, eForward},
      {1, false, 4, 0, true, eForward},  // benching needs no movement
      {1, false, 5, 0, true, eForward},
      {1, false, 1, 14, false, eForward},
      {2, false, 0, 15, true, eForward},
      {3, true, 0, 1, true, eForward},
      {4, false, 0, 0, false, eForward},
      {-1, false, 4, 0, false, eForward},
  };
  for (const CCase& c : cases) {
    const COrientation o = EvaluateOrientation(c.m_nState, c.m_bGearAnnounced, c.m_nMode);
    EXPECT_EQ(c.m_nStatus, o.m_nStatus) << "state " << c.m_nState << " mode " << c.m_nMode;
    EXPECT_EQ(c.m_bUsable, o.m_bUsable) << "state " << c.m_nState << " mode " << c.m_nMode;
    EXPECT_EQ(c.m_nDirection, o.m_nDirection) << "state " << c.m_nState;
  }
}

TEST(Position3DMath, VelocityAzimuthTurnsWhenReversing) {
  EXPECT_DOUBLE_EQ(0.5, VelocityAzimuth(0.5, eForward));
  // 0.5 - pi is negative, so normalising adds a full turn and gives 0.5 + pi; 4.0 - pi in the next
  // case is already in range and stays.
  EXPECT_DOUBLE_EQ(0.5 + kPi, VelocityAzimuth(0.5, eReverse));
  EXPECT_DOUBLE_EQ(4.0 - kPi, VelocityAzimuth(4.0, eReverse));
  EXPECT_EQ(kNoValue, VelocityAzimuth(kNoValue, eReverse));
}

}  // namespace
