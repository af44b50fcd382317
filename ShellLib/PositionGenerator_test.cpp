/*
 * Checks the training position generator and its geometry builder against values worked out by
 * hand. One table presses keys on a fresh generator and compares the speeds and angles; another
 * builds the geometry of each kind of machine and compares the offset and height. The single tests
 * follow jumps, steps, rebuilds and refusals through the order of calls that matters. Points,
 * forward direction and velocity change in Step alone, so tests call it before reading them, with
 * 0 ms where the machine must not travel.
 */
#include "ShellLib/PositionGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "settings/schema/MachineCodes.h"

namespace training {
namespace {

constexpr double kTolerance = 1e-9;

void ExpectPoint(const C3DCoord& actual, const C3DCoord& expected, double tolerance = kTolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

CTrainingSteps Steps() {
  CTrainingSteps steps;
  steps.m_dSpeedStep = 0.5;
  steps.m_dSpeedMin = -2;
  steps.m_dSpeedMax = 2;
  steps.m_dTurnStep = 0.1;
  steps.m_dPitchStep = 0.05;
  steps.m_dPitchMin = -0.3;
  steps.m_dPitchMax = 0.3;
  steps.m_dRollStep = 0.1;
  steps.m_dRollMin = -0.25;
  steps.m_dRollMax = 0.25;
  return steps;
}

// A dozer with one antenna at 2.5 m above the cutting edge and the default blade width.
CTrainingGeometrySettings Dozer() {
  CTrainingGeometrySettings s;
  s.m_adLeftMastTopHeight[0] = 2.5;
  return s;
}

struct KeyCase {
  const char* name;
  // May be null when a case needs no preparation; the test checks for that, because calling an
  // empty std::function throws.
  std::function<void(CPositionGenerator&)> before;
  std::vector<int> keys;
  std::function<void(const CPositionGenerator&)> check;
};

// GoogleTest finds this by the argument's type and prints the case's name in place of its raw
// bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class PositionGeneratorKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PositionGeneratorKeys, GiveTheirEffect) {
  const KeyCase& c = GetParam();
  CPositionGenerator generator(Steps(), Dozer());
  if (c.before) c.before(generator);
  for (int key : c.keys) generator.OnTrainingKey(key);
  c.check(generator);
}

using G = CPositionGenerator;
const KeyCase kKeyCases[] = {
    {"FiveFasterStopAtTheSpeedMaximum",
     nullptr,
     {0, 0, 0, 0, 0},
     [](const G& g) { EXPECT_DOUBLE_EQ(g.GetSpeed(), 2); }},
    {"SlowerStopsAtTheSpeedMinimum",
     nullptr,
     {1, 1, 1, 1, 1, 1},
     [](const G& g) { EXPECT_DOUBLE_EQ(g.GetSpeed(), -2); }},
    {"PitchDownStopsAtTheMinimum",
     nullptr,
     {5, 5, 5, 5, 5, 5, 5},
     [](const G& g) {
       EXPECT_NEAR(g.GetPitch(), -0.3, kTolerance);
       // The check gets a constant generator, and its forward direction is still the initial one.
       // Stepping a copy by 0 ms refreshes the direction without moving anything.
       G copy = g;
       copy.Step(0);
       ExpectPoint(copy.GetForward(), {0, std::cos(0.3), -std::sin(0.3)});
     }},
    {"RollPastTheMaximumChangesNothing",
     nullptr,
     {7, 7, 7},
     [](const G& g) { EXPECT_NEAR(g.GetRoll(), 0.2, kTolerance); }},
    {"RollPastTheMinimumChangesNothing",
     nullptr,
     {6, 6, 6},
     [](const G& g) { EXPECT_NEAR(g.GetRoll(), -0.2, kTolerance); }},
    {"StopClearsSpeedAndLift",
     nullptr,
     {0, 10, 8},
     [](const G& g) {
       EXPECT_EQ(g.GetSpeed(), 0);
       EXPECT_EQ(g.GetLiftSpeed(), 0);
     }},
    {"ClearForgetsTheJumpPoints",
     [](G& g) {
       // Slot 0 is empty, so this stores the point without causing a jump.
       g.OnJumpPosition(3, {1, 2, 3});
     },
     {9},
     [](const G& g) {
       // A tolerance of 0 asks for exactly kNoValue, the value that the generator compares with by
       // equality.
       ExpectPoint(g.GetJumpPoint(3), {kNoValue, kNoValue, kNoValue}, 0);
     }},
    {"LiftUpStopsAtAFifthOfTheSpeedMaximum",
     nullptr,
     {10, 10, 10, 10, 10},
     [](const G& g) { EXPECT_NEAR(g.GetLiftSpeed(), 0.4, kTolerance); }},
    {"LiftDownStopsAtAFifthOfTheSpeedMinimum",
     nullptr,
     {11, 11, 11, 11, 11},
     [](const G& g) { EXPECT_NEAR(g.GetLiftSpeed(), -0.4, kTolerance); }},
    {"SecondPointRotationStopsAtHalfTheRollMaximum",
     nullptr,
     {12, 12},
     [](const G& g) { EXPECT_NEAR(g.GetSecondPointRotation(), 0.125, kTolerance); }},
    {"SecondPointRotationStopsAtHalfTheRollMinimum",
     nullptr,
     {13, 13, 13},
     [](const G& g) { EXPECT_NEAR(g.GetSecondPointRotation(), -0.125, kTolerance); }},
};
// The case names become part of the test names, so they have to be unique and made of characters
// that GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Table, PositionGeneratorKeys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PositionGenerator, PitchUpAppliesOnlyWhatIsLeftBelowTheMaximum) {
  CTrainingSteps steps = Steps();
  steps.m_dPitchMax = 0.06;  // one step of 0.05 leaves 0.01 below the maximum
  CPositionGenerator generator(steps, Dozer());
  generator.OnTrainingKey(4);
  // The second press applies 0.01 to the angle and to the matrices alike; the forward direction
  // below would show a full step of 0.05.
  generator.OnTrainingKey(4);
  EXPECT_NEAR(generator.GetPitch(), 0.06, kTolerance);
  generator.Step(0);
  ExpectPoint(generator.GetForward(), {0, std::cos(0.06), std::sin(0.06)});
}

TEST(PositionGenerator, AfterATurnOneSecondAtOneMetrePerSecondMovesOneMetreAlongTheNewHeading) {
  CTrainingSteps steps = Steps();
  steps.m_dSpeedStep = 1;
  CPositionGenerator generator(steps, Dozer());
  // Jump takes the point as it is. The reference height is added by JumpToStart, so the height
  // here stays 10 and does not become 12.5.
  generator.Jump({100, 200, 10});
  generator.OnTrainingKey(2);
  // With the speed step raised to 1, a single press gives 1 m/s, so one second covers one metre.
  generator.OnTrainingKey(0);
  ASSERT_TRUE(generator.Step(1000));
  // A left turn of 0.1 rad swings the heading towards negative x, which puts the point near
  // (99.9002, 200.9950).
  ExpectPoint(generator.GetPoint1(), {100 - std::sin(0.1), 200 + std::cos(0.1), 10});
  ExpectPoint(generator.GetVelocity(), {-std::sin(0.1), std::cos(0.1), 0});
  // The second point turned with the machine: 1.5 m to the machine's right.
  ExpectPoint(generator.GetPoint2(),
              {100 - std::sin(0.1) + 1.5 * std::cos(0.1), 200 + std::cos(0.1) + 1.5 * std::sin(0.1), 10});
}

// The second point turns about the vertical through point 1 by its own rotation, the machine
// staying put; the lift moves both points straight up.
TEST(PositionGenerator, SecondPointRotationAndLiftPlaceThePoints) {
  CPositionGenerator generator(Steps(), Dozer());
  generator.Jump({1000, 2000, 50});
  generator.OnTrainingKey(CPositionGenerator::eRotateSecondPointUp);
  generator.OnTrainingKey(CPositionGenerator::eLiftUp);
  // Each press adds a fifth of the speed step, 0.2 * 0.5 = 0.1, so two presses lift at 0.2 m/s and
  // one second ends at 50.2.
  generator.OnTrainingKey(CPositionGenerator::eLiftUp);
  ASSERT_TRUE(generator.Step(1000));
  ExpectPoint(generator.GetPoint1(), {1000, 2000, 50.2});
  ExpectPoint(generator.GetVelocity(), {0, 0, 0.2});
  ExpectPoint(generator.GetPoint2(), {1000 + 1.5 * std::cos(0.1), 2000 + 1.5 * std::sin(0.1), 50.2});
}

TEST(PositionGenerator, JumpKeepsAnAbsentCoordinateAndResetsTheMotion) {
  CTraceCapture capture;
  CPositionGenerator generator(Steps(), Dozer());
  generator.Jump({10, 20, 30});
  generator.OnTrainingKey(0);
  generator.OnTrainingKey(2);
  generator.OnTrainingKey(7);
  // The absent height keeps the 30 of the first jump, and the reset clears the turn and the roll
  // as well as the speed.
  generator.Jump({40, 50, kNoValue});
  EXPECT_EQ(generator.GetSpeed(), 0);
  EXPECT_EQ(generator.GetRoll(), 0);
  ASSERT_TRUE(generator.Step(1000));
  ExpectPoint(generator.GetPoint1(), {40, 50, 30});
  ExpectPoint(generator.GetForward(), {0, 1, 0});
  // The log shows the coordinates as they were passed in, so the absent one appears as 1e+308 and
  // not as the height that was kept. The space at the end belongs to the message.
  EXPECT_TRUE(capture.Contains("Training mode jump to 40 50 1e+308 "));
}

TEST(PositionGenerator, JumpMessageGoesToStoredPointZeroRaisedByTheReferenceHeight) {
  CPositionGenerator generator(Steps(), Dozer());
  generator.OnJumpPosition(0, {1000, 2000, 50});
  ASSERT_TRUE(generator.Step(100));
  // The raise is the mast height of 2.5 alone, as the dozer has no mast-top offset and no cutting
  // edge depth.
  ExpectPoint(generator.GetPoint1(), {1000, 2000, 52.5});
  ExpectPoint(generator.GetPoint2(), {1001.5, 2000, 52.5});
}

// A jump message that places nothing (a drawing load that found nothing to go to sends one with
// every coordinate absent), or that finds no stored start to go to, moves nothing: the machine
// drives on where it was, at its speed and angles, and no jump is logged.
TEST(PositionGenerator, AJumpMessageWithNoPlaceLeavesTheMachineAndItsMotionAlone) {
  const C3DCoord nowhere{kNoValue, kNoValue, kNoValue};
  const struct {
    const char* name;
    bool startStored;
    int index;
  } cases[] = {{"no start, a kind of its own", false, 3},
               {"no start, the start kind", false, 0},
               {"a start stored, a drawing with nothing", true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTraceCapture capture;
    CPositionGenerator generator(Steps(), Dozer());
    // Storing the start jumps at once, to 27.5 + 2.5 = 30, the same place as the direct jump that
    // follows. An unwanted jump to it would show in the speed, the roll and the log.
    if (c.startStored) generator.OnJumpPosition(0, {10, 20, 27.5});
    generator.Jump({10, 20, 30});
    generator.OnTrainingKey(0);
    generator.OnTrainingKey(7);
    const double speed = generator.GetSpeed();
    const double roll = generator.GetRoll();
    // Speed and roll must differ from zero first, or the comparisons after the message would also
    // pass if a jump had reset them.
    ASSERT_NE(speed, 0);
    ASSERT_NE(roll, 0);
    // Counted after the preparation, which has logged jumps of its own, so what is compared is
    // whether the message adds one.
    const size_t jumps = capture.Count("Training mode jump to");
    generator.OnJumpPosition(c.index, nowhere);
    EXPECT_EQ(generator.GetSpeed(), speed);
    EXPECT_EQ(generator.GetRoll(), roll);
    ASSERT_TRUE(generator.Step(1000));
    EXPECT_NEAR(generator.GetPoint1().x, 10, kTolerance);
    // The roll turns about the machine's own y axis and leaves the direction of travel alone, so
    // one second at 0.5 m/s moves the machine from 20 to 20.5.
    EXPECT_NEAR(generator.GetPoint1().y, 20 + speed, 0.01);
    EXPECT_EQ(capture.Count("Training mode jump to"), jumps);
  }
  // A message with a place jumps to the stored start as before.
  CTraceCapture capture;
  CPositionGenerator generator(Steps(), Dozer());
  generator.OnTrainingKey(0);
  // This point goes into slot 0 and is then the target itself; the height of 50 is logged already
  // raised by 2.5.
  generator.OnJumpPosition(0, {1000, 2000, 50});
  EXPECT_EQ(generator.GetSpeed(), 0);
  EXPECT_TRUE(capture.Contains("Training mode jump to 1000 2000 52.5 "));
}

TEST(PositionGenerator, NameFlagIsSetByTheNameMessageAndClearedOnChangeSix) {
  CTraceCapture capture;
  CPositionGenerator generator(Steps(), Dozer());
  // A message with its flag clear must set neither the flag nor the name.
  generator.OnNameMessage(false, "ignored");
  EXPECT_FALSE(generator.IsNameFlagSet());
  generator.OnNameMessage(true, "D6");
  EXPECT_TRUE(generator.IsNameFlagSet());
  EXPECT_EQ(generator.GetName(), "D6");
  generator.OnConfigurationChange(6, Dozer());
  EXPECT_FALSE(generator.IsNameFlagSet());
  EXPECT_TRUE(capture.Contains("PositionGenerator: Restarting machine positions"));
}

TEST(PositionGenerator, RebuiltGeometryRaisesThePoseByTheChangeOfReferenceHeight) {
  CPositionGenerator generator(Steps(), Dozer());
  generator.Jump({0, 0, 100});
  CTrainingGeometrySettings taller = Dozer();
  taller.m_adLeftMastTopHeight[0] = 3.0;
  // The pose is expected to rise by 3.0 - 2.5 = 0.5, although no jump is made after the change.
  generator.OnConfigurationChange(1, taller);
  // Point 1 still has its initial value until a step places it.
  ASSERT_TRUE(generator.Step(0));
  EXPECT_NEAR(generator.GetPoint1().z, 100.5, kTolerance);
}

// Hand-worked geometry: antennas in the machine frame from the left blade tip (x right, y
// forward, z up), second point = right minus left antenna.
struct GeometryCase {
  const char* name;
  CTrainingGeometrySettings settings;
  C3DCoord offset;
  double referenceHeight;
  bool valid;
};

// Only index 2, which is hole 3, is filled in, so reading any other hole's dimensions would give
// different numbers. Holes outside 1..7 serve the tests of the default geometry and its log line.
CTrainingGeometrySettings Grader(int currentHole) {
  CTrainingGeometrySettings s;
  s.m_nMachineType = eGrader;
  s.m_nCurrentBoltHole = currentHole;
  s.m_nReferenceBoltHole = 1;
  s.m_adLeftMastTopHeight[2] = 2.0;
  s.m_adRightMastTopHeight[2] = 2.2;
  s.m_adLeftAntennaBack[2] = 0.3;
  s.m_adRightAntennaBack[2] = 0.4;
  s.m_adLeftAntennaIn[2] = 0.1;
  s.m_adRightAntennaIn[2] = 0.2;
  s.m_dBladeWidth = 3.6;
  s.m_dCuttingEdgeDepth = 0.2;
  s.m_dMastTopOffset = 0.085;
  return s;
}

CTrainingGeometrySettings Excavator() {
  CTrainingGeometrySettings s;
  s.m_nMachineType = eExcavator;
  // A 3-4-5 triangle, so the expected length is exactly 5.
  s.m_vectorMS = {3, 4, 0};
  // Only z counts towards the height, 1.2 + 0.8 = 2.0; x and y are set to show that they have no
  // effect.
  s.m_vectorMP = {0.5, 0.5, 1.2};
  s.m_dBoomPivotHeight = 0.8;
  return s;
}

CTrainingGeometrySettings TwoAntennaDozer() {
  CTrainingGeometrySettings s = Dozer();
  s.m_nMastSensorType = 1;
  s.m_adRightMastTopHeight[0] = 2.5;
  // Both antennas sit 0.2 in from their blade tips, leaving 1.5 - 0.2 - 0.2 = 1.1 between them.
  // Their equal heights and distances back cancel out in the difference.
  s.m_adLeftAntennaIn[0] = 0.2;
  s.m_adRightAntennaIn[0] = 0.2;
  s.m_adLeftAntennaBack[0] = 0.5;
  s.m_adRightAntennaBack[0] = 0.5;
  return s;
}

// Works on its own copy of the settings, so a table row can change one value of a ready-made
// machine and leave the rest alone.
CTrainingGeometrySettings With(CTrainingGeometrySettings s, const std::function<void(CTrainingGeometrySettings&)>& f) {
  f(s);
  return s;
}

void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class TrainingGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(TrainingGeometry, IsBuiltPerMachineType) {
  const GeometryCase& c = GetParam();
  const CTrainingGeometry geometry = BuildTrainingGeometry(c.settings);
  EXPECT_EQ(geometry.m_bValid, c.valid);
  // A refused geometry has no agreed offset or height, so the rows that expect a refusal leave
  // those fields empty.
  if (!c.valid) return;
  ExpectPoint(geometry.m_secondPointOffset, c.offset);
  EXPECT_NEAR(geometry.m_dReferenceHeight, c.referenceHeight, kTolerance);
}

// The rows separate three outcomes. An invalid bolt hole gives the default geometry and stays
// valid, an unknown second antenna falls back to the blade width, and an absent or NaN value that
// reaches the offset or the height makes the geometry invalid.
const GeometryCase kGeometryCases[] = {
    // left (0.1, -0.3, 2.085), right (3.4, -0.4, 2.285); 2.085 + 0.2 cos(2 holes × 15°)
    {"GraderAtBoltHoleThree", Grader(3), {3.3, -0.1, 0.2}, 2.085 + 0.2 * std::cos(30 * M_PI / 180), true},
    // The cutting-edge angle is in degrees, as the dimension settings keep it: 10° + 2 × 15°.
    {"GraderCuttingEdgeAngleInDegrees",
     With(Grader(3), [](auto& s) { s.m_dCuttingEdgeAngle = 10; }),
     {3.3, -0.1, 0.2},
     2.085 + 0.2 * std::cos(40 * M_PI / 180),
     true},
    {"GraderWithAnInvalidBoltHoleGetsTheDefault", Grader(9), {1.5, 0, 0}, 0, true},
    {"ExcavatorKeepsTheLengthOfMS", Excavator(), {5, 0, 0}, 2.0, true},
    // left (0.2, -0.5, 2.5), right (1.5 - 0.2, -0.5, 2.5)
    {"OtherMachineWithTwoAntennas", TwoAntennaDozer(), {1.1, 0, 0}, 2.5, true},
    {"OtherMachineWithTwoAntennasOneUnknown",
     With(TwoAntennaDozer(), [](auto& s) { s.m_adRightAntennaIn[0] = kNoValue; }),
     {1.5, 0, 0},
     2.5,
     true},
    {"OtherMachineWithOneAntenna", With(Dozer(), [](auto& s) { s.m_dBladeWidth = 4; }), {4, 0, 0}, 2.5, true},
    {"AbsentBladeWidthIsRefused", With(Dozer(), [](auto& s) { s.m_dBladeWidth = kNoValue; }), {}, 0, false},
    {"AbsentMastHeightIsRefused",
     With(Grader(3), [](auto& s) { s.m_adLeftMastTopHeight[2] = kNoValue; }),
     {},
     0,
     false},
    {"NonFiniteVectorIsRefused", With(Excavator(), [](auto& s) { s.m_vectorMS.y = NAN; }), {}, 0, false},
};
INSTANTIATE_TEST_SUITE_P(Table, TrainingGeometry, ::testing::ValuesIn(kGeometryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PositionGenerator, InvalidBoltHoleIsLogged) {
  CTraceCapture capture;
  // Hole 0 tests the range from below, where the table's hole 9 tests it from above.
  BuildTrainingGeometry(Grader(0));
  EXPECT_EQ(capture.Count("Invalid grader bolt hole settings"), 1u);
}

TEST(PositionGenerator, StepsAreRefusedWithOneLogLineUntilTheGeometryIsValid) {
  CTraceCapture capture;
  // The absent blade width becomes the second point's offset, so the generator starts with a
  // geometry that Step refuses.
  CPositionGenerator generator(Steps(), With(Dozer(), [](auto& s) { s.m_dBladeWidth = kNoValue; }));
  EXPECT_FALSE(generator.Step(100));
  EXPECT_FALSE(generator.Step(100));
  EXPECT_EQ(capture.Count("machine geometry not valid"), 1u);
  // A valid rebuild is enough to let the steps run again; no jump is needed.
  generator.OnConfigurationChange(1, Dozer());
  EXPECT_TRUE(generator.Step(100));
  // The height stays 0 and not 2.5: the refused first build recorded no reference height, so the
  // valid one has nothing to compare with and leaves the pose where it is.
  ExpectPoint(generator.GetPoint2(), {1.5, 0, 0});
}

}  // namespace
}  // namespace training
