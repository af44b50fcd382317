/*
 * Feeds hand-made sensor, receiver and device messages to an excavator position calculator and
 * compares what comes out with figures worked out beforehand. A test shapes the bench's
 * configuration, builds a calculator through Make() or directly, hands readings to the On...
 * handlers and then runs a cycle, a heartbeat or a publish. Results show up as a position record,
 * as status codes per sensor, as a word of sensor flags, or as messages and trace lines caught by
 * helper objects. Configuration edits belong before the build; a later edit reaches a living
 * calculator through Reconfigure or SetConfiguration. The clock belongs to the bench, so a test
 * moves time itself wherever intervals matter.
 */
#include "Kelvor/position/ExcavatorMachinePositionCalculator.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Kelvor/position/AntennaPositionDetails.h"
#include "Kelvor/position/PositionHistory.h"
#include "Kelvor/position/testing/ExcavatorTestBench.h"
#include "SharedLib/numeric/RotationSolver.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/framework/DeviceError.h"

namespace {

using C = CExcavatorMachinePositionCalculator;

double Rad(double degrees) { return degrees * kPi / 180.0; }

// The arm plane of a level body facing +y: a direction at angle a is (0, cos a, sin a).
C3DCoord Dir(double a) { return {0, std::cos(a), std::sin(a)}; }

// Tests further down use this fixture too: the later unnamed namespace blocks reopen this same
// one, so the name still refers to this class.
class ExcavatorCalculator : public ExcavatorTestBench {};

TEST_F(ExcavatorCalculator, EveryArmSensorMissingGivesTheDefaultArmOutOfUse) {
  auto calculator = Make();
  calculator->OnDualAxisRecord(Level());
  CMachinePositionStatus status;
  auto record = Cycle(*calculator, &status);
  ASSERT_TRUE(record);
  // A quarter turn plus the small angle whose sine is 0.1 / 1.2: about 1.5708 + 0.0834 = 1.654
  // rad.
  const double bucketAngle = kHalfPi + std::asin(0.1 / 1.2);
  EXPECT_NEAR(calculator->GetBucketAngle(), bucketAngle, 1e-12);
  const C3DCoord a{0, 0.5, 1.5};
  // Each default joint angle is added to the direction of the segment before it. The boom lies at
  // 80 degrees, the stick at 80 - 150 = -70, the bucket at -70 - 160 = -230, which is the same
  // direction as 130. With lengths 5, 2.5 and 1.2 the chain runs from (0.5, 1.5) in y and z to
  // about (1.368, 6.424), (2.223, 4.075) and (1.452, 4.994).
  const C3DCoord b = a + Dir(Rad(80)) * 5.0;
  const C3DCoord g = b + Dir(Rad(80 - 150)) * 2.5;
  const C3DCoord j = g + Dir(Rad(80 - 150 - 160)) * 1.2;
  ExpectNear(record->BoomPivotPosition, a);
  ExpectNear(record->StickPivotPosition, b);
  ExpectNear(record->BucketPivotPosition, g);
  ExpectNear(record->CentrePosition, j);
  // The body faces +y, so left is -x, and each bucket edge lies half a metre from the centre.
  ExpectNear(record->LeftPosition, j - C3DCoord{0.5, 0, 0});
  ExpectNear(record->RightPosition, j + C3DCoord{0.5, 0, 0});
  // Code 50 shows that a default angle stands in for the sensor. The body pitch has a real reading
  // and shows 1.
  EXPECT_EQ(status.GetSensorStatus(ePosSensorBoom), 50);
  EXPECT_EQ(status.GetSensorStatus(ePosSensorStick), 50);
  EXPECT_EQ(status.GetSensorStatus(ePosSensorBucket), 50);
  EXPECT_EQ(status.GetSensorStatus(ePosSensorBodyPitch), 1);
  EXPECT_NEAR(record->MachinePitch, 0, 1e-12);
  EXPECT_NEAR(record->BladeOrientation, 0, 1e-12);
}

// A laser-augmented excavator makes its laser augmentation calculator with its first dimension
// step and keeps it through later ones; an excavator without laser augmentation has none.
TEST_F(ExcavatorCalculator, ALaserAugmentedExcavatorHasItsLaserAugmentationCalculator) {
  m_config.m_facts.m_bLaserAugmentation = true;
  auto calculator = Make();
  CLaserAugmentationCalculator* laser = calculator->GetLaserAugmentationCalculator();
  ASSERT_NE(laser, nullptr);
  // The same object must survive, so that a pointer fetched before the dimension step still refers
  // to the calculator in use.
  calculator->Reconfigure(m_config);
  EXPECT_EQ(calculator->GetLaserAugmentationCalculator(), laser);
  m_config.m_facts.m_bLaserAugmentation = false;
  EXPECT_EQ(Make()->GetLaserAugmentationCalculator(), nullptr);
}

TEST_F(ExcavatorCalculator, ARecordOnDefaultArmAnglesIsPublishedNotValidAndKeptOutOfTheHistory) {
  CHistoryClient* history = RegisterHistoryClient(1000, 5000);
  auto calculator = Make();
  calculator->OnDualAxisRecord(Level());
  MoveTo(300);  // past the first publishing interval
  calculator->CalculateAndPublish(GetCurrentTickCount());
  ASSERT_EQ(m_sink.m_vecPositions.size(), 1u);
  // The record on default angles still goes out to the sink; its zero validity and the 50 on the
  // boom tell a receiver not to rely on it.
  EXPECT_EQ(m_sink.m_vecPositions[0]->m_nValid, 0);
  EXPECT_EQ(m_sink.m_vecPositions[0]->GetStatus()->GetSensorStatus(ePosSensorBoom), 50);
  EXPECT_EQ(GetMachinePositionHistorySize(), 0u);

  // With every arm reading present the record is used.
  calculator->OnTypicalRecord(C::eBoomStore, Reading(36, Rad(30)));
  // The stick's angle is fed with half a turn added, so -60 degrees goes in as 120, while the boom
  // and linkage angles go in unchanged.
  calculator->OnTypicalRecord(C::eStickStore, Reading(39, Rad(-60) + kPi));
  calculator->OnTypicalRecord(C::eLinkageStore, Reading(41, Rad(-100)));
  MoveTo(600);
  calculator->CalculateAndPublish(GetCurrentTickCount());
  ASSERT_EQ(m_sink.m_vecPositions.size(), 2u);
  EXPECT_EQ(m_sink.m_vecPositions[1]->m_nValid, 1) << m_sink.m_vecPositions[1]->GetStatus()->FormatComponents();
  EXPECT_TRUE(m_sink.m_vecPositions[1]->GetStatus()->AllowsPositionUse())
      << m_sink.m_vecPositions[1]->GetStatus()->FormatComponents();
  // The count is 1 and not 2, because the first record, made on default angles, was kept out.
  EXPECT_EQ(GetMachinePositionHistorySize(), 1u);
  UnregisterHistoryClient(history);
}

// Methods 12 to 15 get a position at least every 90 ms from the heartbeat; other methods only
// from their records (and the base's half-second rule).
TEST_F(ExcavatorCalculator, FastMethodsCalculateOnTheHeartbeat) {
  struct Case {
    int method;
    int cycles;
  };
  for (const Case& c : {Case{13, 2}, Case{15, 2}, Case{11, 0}}) {
    SCOPED_TRACE(c.method);
    m_settings->Set({.nMethod = c.method});
    auto calculator = Make();
    calculator->OnDualAxisRecord(Level());
    calculator->OnHeartbeat(GetCurrentTickCount());
    // Counted after the first heartbeat, so a cycle run by that one is not included. The outline
    // calls serve as the count of cycles.
    const int before = calculator->m_nOutlineCalls;
    // With a 90 ms minimum after the heartbeat at 0, those at 40 and 80 ms are too early, 120
    // calculates, 160 and 200 are too early, 240 calculates and 280 is too early: two cycles.
    // Method 11 gets none, since 280 ms is also short of the half second.
    for (int step = 1; step <= 7; ++step) {  // heartbeats 40 ms apart, up to 280 ms later
      m_clock.Advance(40);
      calculator->OnHeartbeat(GetCurrentTickCount());
    }
    EXPECT_EQ(calculator->m_nOutlineCalls - before, c.cycles);
  }
}

TEST_F(ExcavatorCalculator, NoBoomPivotOffsetGivesNoPosition) {
  auto calculator = Make();
  calculator->SetBoomPivotOffset(GetInvalidCoord());
  CMachinePositionStatus status;
  // Without the pivot there is no record at all. Missing arm lengths give the same registry code
  // 10 but still return a record, with invalid coordinates.
  EXPECT_FALSE(Cycle(*calculator, &status));
  EXPECT_EQ(status.GetSensorStatus(ePosSensorRegistry), 10);
}

TEST_F(ExcavatorCalculator, NoSelectedBucketIsAnInvalidBucketUnlessTiltSetUpIsOn) {
  m_config.m_bBucketSelected = false;
  auto calculator = Make();
  calculator->OnDualAxisRecord(Level());
  CMachinePositionStatus status;
  Cycle(*calculator, &status);
  EXPECT_EQ(status.GetSensorStatus(ePosSensorRegistry), 12);
  // Event 34 with value 1 turns tilt set-up on. The calculator is not rebuilt, and the registry
  // code drops from 12 to 0 on the next cycle.
  calculator->OnExcavatorConfigurationChange(34, 1);
  // A fresh status object, so the code 12 of the earlier cycle cannot be mistaken for a result of
  // this one.
  CMachinePositionStatus setup;
  Cycle(*calculator, &setup);
  EXPECT_EQ(setup.GetSensorStatus(ePosSensorRegistry), 0);
  EXPECT_EQ(setup.GetFlag(), 1);
}

}  // namespace

namespace {

using C = CExcavatorMachinePositionCalculator;

class ExcavatorAttitude : public ExcavatorTestBench {};

// The expected transforms come from the solver library itself, so the table checks which solver is
// chosen for a sensor type and set-up. In 2D both axes are needed; with a baseline the pitch alone
// is enough, and without a pitch there is no solution.
TEST_F(ExcavatorAttitude, TheBuilderFollowsTheBodySensorAndTheBaseline) {
  const double p = 0.05, r = -0.03;
  const C3DCoord body{1, 0, 0};  // the baseline runs to the body's right
  // The vector is 2 long while the table passes the unit vector (0, 1, 0), so only its direction
  // may count.
  const C3DCoord site{0, 2, 0};  // and points north: the machine faces west
  struct Case {
    const char* what;
    // Types 0 and 3 deliver both axes in one record and go to the slope solvers; types 1 and 2
    // take separate readings and go to the pitch solvers.
    int type;
    bool pitch, roll, baseline;
    Transform4 expected;
  } cases[] = {
      {"dual, 2D", 0, true, true, false, RotationFromRollAndSlope(p, r)},
      {"dual pitch only, 2D", 0, true, false, false, NoSolutionTransform()},
      {"separate, 2D", 2, true, true, false, RotationFromRollAndPitch(p, r)},
      {"pitch sensor only, 2D", 1, true, false, false, NoSolutionTransform()},
      {"gyro, 2D", 3, true, true, false, RotationFromRollAndSlope(p, r)},
      {"dual, baseline", 0, true, true, true, OrientToPointFromRollAndSlope(body, {0, 1, 0}, p, r)},
      {"separate, baseline", 2, true, true, true, OrientToPointFromRollAndPitch(body, {0, 1, 0}, p, r)},
      {"dual pitch only, baseline", 0, true, false, true, SolveSlopeRotationFromPoint(body, {0, 1, 0}, p)},
      {"pitch sensor only, baseline", 1, true, false, true, SolvePitchRotationFromPoint(body, {0, 1, 0}, p)},
      {"no pitch, baseline", 0, false, true, true, NoSolutionTransform()},
  };
  for (const Case& c : cases) {
    CExcavatorConfiguration config = m_config;
    config.m_dimensions.m_nBodySensorType = c.type;
    config.m_facts.m_b2DSetup = !c.baseline;
    config.m_facts.m_bGNSSSetup = c.baseline;
    CTestExcavatorCalculator calculator(Collaborators(), config);
    calculator.SetBodyBaseline(body);
    calculator.m_bFixedMaster = true;
    calculator.m_fixedMaster = {100, 200, 50};
    calculator.m_fixedBaseline = site;
    // 1e308 marks an axis without a value. The reading is still sent with its usual status, so the
    // calculator has to notice the value itself.
    const double pitch = c.pitch ? p : 1e308, roll = c.roll ? r : 1e308;
    if (c.type == 0) {
      calculator.OnDualAxisRecord(Level(pitch, roll));
    } else if (c.type == 3) {
      // Sent before the gyro record, so the mounting is already in force when the channels arrive.
      calculator.OnExcavatorUIEvent(150, 0);
      CGrunoDualChannelData gyro(90, 0, GetCurrentTickCount());
      // Event 150 mounts the gyro with both channels negated.
      gyro.m_dChannelA = pitch == 1e308 ? pitch : -pitch;
      // The mark for a missing value is passed on unnegated, since -1e308 would no longer equal
      // it.
      gyro.m_dChannelB = roll == 1e308 ? roll : -roll;
      calculator.OnGyroSlopeRecord(gyro);
    } else {
      calculator.OnTypicalRecord(C::eBodyPitchStore, Reading(31, pitch));
      calculator.OnTypicalRecord(C::eBodyRollStore, Reading(32, roll));
    }
    CMachinePositionStatus status;
    auto record = Cycle(calculator, &status);
    ASSERT_TRUE(record) << c.what;
    const C3DCoord expected = GetTransformAngles(c.expected);
    // Without a solution the record still comes out, but with no orientation, status 13 and an
    // invalid centre. The angles taken from such a transform are no use for comparison, hence the
    // early continue.
    if (HasNoValueElement(c.expected)) {
      EXPECT_EQ(record->MachOrientation, kNoValue) << c.what;
      EXPECT_EQ(status.GetSensorStatus(ePosSensorMachineOrientation), 13) << c.what;
      EXPECT_TRUE(IsCoordInvalid(record->CentrePosition)) << c.what;
      continue;
    }
    EXPECT_NEAR(record->MachinePitch, expected.x, 1e-12) << c.what;
    EXPECT_NEAR(record->MachineRoll, expected.y, 1e-12) << c.what;
    EXPECT_NEAR(record->MachOrientation, expected.z, 1e-12) << c.what;
    // A check that does not lean on the solvers. The tolerance is wide enough for both the slope
    // and the pitch convention, yet a swap of the axes would give about -0.03 instead of 0.05 and
    // fail.
    EXPECT_NEAR(record->MachinePitch, p, 1e-3) << c.what;
    if (c.baseline) {
      // West is 270 degrees clockwise from north, 1.5 pi. The tolerance leaves room for the small
      // effect of pitch and roll on the heading.
      EXPECT_NEAR(record->MachOrientation, 1.5 * kPi, 1e-2) << c.what;
    }
    EXPECT_FALSE(IsCoordInvalid(record->CentrePosition)) << c.what;
  }
}

TEST_F(ExcavatorAttitude, TheCabRotationTurnsA2DAttitudeOnceZeroed) {
  m_config.m_facts.m_bRotationGuidanceFull = true;
  // The zero is subtracted from the reading: 1.25 - 0.25 gives the heading of 1.0 expected below.
  m_config.m_dimensions.m_dCabRotationZero = 0.25;
  auto calculator = Make();
  calculator->OnDualAxisRecord(Level());
  calculator->OnTypicalRecord(C::eCabRotationStore, Reading(47, 1.25));
  CMachinePositionStatus status;
  auto record = Cycle(*calculator, &status);
  EXPECT_NEAR(record->MachOrientation, 1.0, 1e-12);
  EXPECT_EQ(status.GetSensorStatus(ePosSensorCabRotation), 1);

  // Method 12 keeps the body facing north.
  m_settings->Set({.nMethod = 12});
  // The changed method works on the next cycle of the same calculator; no rebuild or Reconfigure
  // is needed.
  EXPECT_NEAR(Cycle(*calculator)->MachOrientation, 0, 1e-12);
  m_settings->Set({.nMethod = 13});

  // A cab rotation reading of a status other than 0, 5 or 19 leaves no angle.
  calculator->OnTypicalRecord(C::eCabRotationStore, Reading(47, 1.25, 1));
  CMachinePositionStatus lost;
  auto none = Cycle(*calculator, &lost);
  // The angle is the same 1.25 as before, so the status alone takes the heading away. A record is
  // still returned.
  EXPECT_EQ(none->MachOrientation, kNoValue);
  EXPECT_EQ(lost.GetSensorStatus(ePosSensorCabRotation), 3);
}

// The limit is strict: from 1500 to 2500 is exactly one second and already gives no speed. The
// repeated epoch has no time difference to divide by. The last step covers 0.1 m in 0.1 s, so 1
// m/s, measured from the position at 2500, which shows that a step without a speed still becomes
// the base for the next.
TEST_F(ExcavatorAttitude, SpeedsComeOnlyFromPositionsUnderASecondApart) {
  m_config.m_facts.m_b2DSetup = false;
  m_config.m_facts.m_bGNSSSetup = true;
  auto calculator = Make();
  calculator->SetBodyBaseline({1, 0, 0});
  calculator->m_bFixedMaster = true;
  calculator->m_fixedBaseline = {0, 2, 0};
  calculator->OnDualAxisRecord(Level());
  struct Step {
    DWORD deviceTime;
    C3DCoord master;
    double horizontal, vertical;
  } steps[] = {
      {1000, {0, 0, 0}, kNoValue, kNoValue},  // no previous position
      {1500, {3, 4, 1}, 10, 2},               // 5 m and 1 m in 0.5 s
      {2500, {6, 8, 2}, kNoValue, kNoValue},  // a second apart
      {2500, {6, 8, 2}, kNoValue, kNoValue},  // the same epoch again
      {2600, {6, 8.1, 2}, 1, 0},
  };
  for (const Step& step : steps) {
    calculator->m_dwFixedDeviceTime = step.deviceTime;
    calculator->m_fixedMaster = step.master;
    auto record = Cycle(*calculator);
    // Where no speed is expected only the horizontal value is checked; the vertical one is
    // compared in the other branch.
    if (step.horizontal == kNoValue) {
      EXPECT_EQ(record->VelocityHorizontalSize, kNoValue) << step.deviceTime;
    } else {
      EXPECT_NEAR(record->VelocityHorizontalSize, step.horizontal, 1e-5) << step.deviceTime;
      EXPECT_NEAR(record->VelocityVerticalSize, step.vertical, 1e-5) << step.deviceTime;
    }
  }
}

class ExcavatorSensorFlags : public ExcavatorTestBench {};

// The bits can be read off the table. 0x200 is set in every row. The boom uses 0x1 and 0x4, the
// stick 0x8 and 0x20, the linkage 0x80 and 0x100, the VA boom 0x8000 and 0x10000, in each pair
// first for a time-out and then for an error. No data is treated differently by joint: the boom
// shares its time-out bit, the linkage its error bit.
TEST_F(ExcavatorSensorFlags, TheFlagWordFollowsTheStores) {
  struct Case {
    const char* what;
    int arm;
    int boom, stick, linkage, va;  // store statuses (arm type 1) or the module's status (boom)
    bool moduleAngles;
    unsigned expected;
  } cases[] = {
      {"all valid", 1, 0, 0, 0, 0, true, 0x200},
      {"boom timed out", 1, 3, 0, 0, 0, true, 0x201},
      {"boom no data", 1, 4, 0, 0, 0, true, 0x201},
      {"boom error", 1, 1, 0, 0, 0, true, 0x204},
      {"stick timed out", 1, 0, 3, 0, 0, true, 0x208},
      {"stick error", 1, 0, 1, 0, 0, true, 0x220},
      {"linkage timed out", 1, 0, 0, 3, 0, true, 0x280},
      {"linkage error", 1, 0, 0, 1, 0, true, 0x300},
      {"linkage no data", 1, 0, 0, 4, 0, true, 0x300},
      {"VA timed out", 1, 0, 0, 0, 3, true, 0x8200},
      {"VA error", 1, 0, 0, 0, 1, true, 0x10200},
      {"module fault", 2, 1, 0, 0, 0, true, 0x349},  // 0x249, and no bucket angle
      {"module timed out", 2, 3, 0, 0, 0, true, 0x349},
      {"module valid", 2, 0, 0, 0, 0, true, 0x300},  // no encoder geometry: no bucket angle
      {"module averaged without angles", 2, 2, 0, 0, 0, false, 0x324},
  };
  for (const Case& c : cases) {
    CExcavatorConfiguration config = m_config;
    config.m_dimensions.m_nArmSensorType = c.arm;
    // Every row has a VA boom, so its store takes part even where the row is about another sensor.
    config.m_facts.m_bHasVABoom = true;
    // Both segments are given, because a VA boom with only one of them set has no usable arm, as a
    // later test shows.
    config.m_dimensions.AB1 = config.m_dimensions.B1B = 2.5;
    CTestExcavatorCalculator calculator(Collaborators(), config);
    if (c.arm == 1) {
      calculator.OnTypicalRecord(C::eBoomStore, Reading(36, 0.5, c.boom));
      calculator.OnTypicalRecord(C::eStickStore, Reading(39, 1.5, c.stick));
      calculator.OnTypicalRecord(C::eLinkageStore, Reading(41, -1.4, c.linkage));
      calculator.OnTypicalRecord(C::eVABoomStore, Reading(37, 0.4, c.va));
    } else {
      CN7W3ArmSensorData module(45);
      // For the module rows the boom column holds the status of the whole module; the stick,
      // linkage and VA columns are not used.
      module.SetStatus(c.boom);
      if (c.moduleAngles) module.m_dBoomAngle = module.m_dStickAngle = module.m_dBucketAngle = 0.3;
      calculator.m_pivotOffset = {0, 0.5, 1.5};
      // An averaged record without readings is not taken; a status 2 with its statistics is.
      if (c.boom == 2) {
        calculator.OnArmModuleRecord(module);  // ignored: no accumulated readings
        // With the status back at 0 the record is accepted, though its three angles are still
        // unset. The 0x324 expected for this row therefore comes from this second delivery: 0x200
        // with the error bits 0x4, 0x20 and 0x100.
        module.SetStatus(0);
      }
      calculator.OnArmModuleRecord(module);
    }
    Cycle(calculator);
    EXPECT_EQ(calculator.GetSensorFlags(), c.expected) << c.what;
  }
}

TEST_F(ExcavatorSensorFlags, TiltAndExtendableStickBits) {
  m_config.m_bucket.TiltMechanismStyle = 0;
  m_config.m_facts.m_bBackhoeWithExtendableStick = true;
  auto calculator = Make();
  Cycle(*calculator);
  // No tilt reading yet, the tilt not yet taken, no extendable-stick reading.
  EXPECT_EQ(calculator->GetSensorFlags() & 0x23000, 0x23000u);
  calculator->OnTypicalRecord(C::eTiltStore, Reading(42, 0.1));
  calculator->OnTypicalRecord(C::eEStickStore, Reading(72, 0.1));
  Cycle(*calculator);
  // 0x2000 is left out of this mask, so the check says only that 0x20000 and 0x1000 clear once
  // both readings have arrived.
  EXPECT_EQ(calculator->GetSensorFlags() & 0x21000, 0u);
}

TEST_F(ExcavatorSensorFlags, BodySensorErrorClearsOnTheSixthGoodReading) {
  m_config.m_dimensions.m_nBodySensorType = 1;
  auto calculator = Make();
  // Runs a full cycle per query. Since two queries fall between the good readings without
  // shortening the count, it is readings that are counted and not cycles.
  auto pitchStatus = [&]() {
    CMachinePositionStatus status;
    Cycle(*calculator, &status);
    return status.GetSensorStatus(ePosSensorMachinePitch);
  };
  calculator->OnTypicalRecord(C::eBodyPitchStore, Reading(31, 0.01, 1));
  calculator->OnTypicalRecord(C::eBodyPitchStore, Reading(31, 0.01));
  EXPECT_EQ(pitchStatus(), 3);
  // One good reading came before the first query, so these four make five and the error still
  // stands; the next one is the sixth and clears it.
  for (int i = 0; i < 4; ++i) calculator->OnTypicalRecord(C::eBodyPitchStore, Reading(31, 0.01));
  EXPECT_EQ(pitchStatus(), 3);  // five good readings
  calculator->OnTypicalRecord(C::eBodyPitchStore, Reading(31, 0.01));
  EXPECT_EQ(pitchStatus(), 1);
}

TEST_F(ExcavatorCalculator, TheInternalAngleOfTheStickIsLoggedAndDefaulted) {
  // Must exist before Make(), because the angle is worked out and logged while the calculator is
  // being built.
  CTraceCapture capture;
  auto calculator = Make();
  EXPECT_EQ(calculator->GetInternalAngleDGB(), C::kDefaultDGB);
  EXPECT_TRUE(capture.Contains("WARNING - Internal angle DGB couldn't be calculated!"));
  // The log is in degrees and the getter in radians; 3.379 degrees is about 0.059 rad.
  EXPECT_TRUE(capture.Contains("Internal angle DGB = 3.37898104399362 degrees"));
}

TEST_F(ExcavatorCalculator, TheBucketEncoderOffsetTakesRamsUpToBucketRamPlusControlLength) {
  CExcavatorDimensions& d = m_config.m_dimensions;
  d.m_nArmSensorType = 2;
  d.CD = 1.0;
  d.ED = 1.5;  // CD + ED = 2.5
  d.DF = 0.5;  // CD + DF = 1.5
  d.CECalibration = 1.2;
  d.FGCalibration = 0.6;
  // Observations of (sensor reading, measured ram length): one of 1.4 m and one of 2.0 m, which
  // is longer than CD + DF and so no ram this linkage can have.
  d.m_moduleBucketObservations = {{.m_dReading = 1.0, .m_dHeight = 1.4}, {.m_dReading = 0.6, .m_dHeight = 2.0}};
  auto calculator = Make();
  EXPECT_NEAR(calculator->GetBucketEncoderOffset(), 1.4 - 1.0, 1e-12) << "the 2.0 m ram is left out";
}

TEST_F(ExcavatorCalculator, TheArmModuleReportsJointAnglesAndTheBucketThroughTheEncoder) {
  CExcavatorDimensions& d = m_config.m_dimensions;
  d.m_nArmSensorType = 2;
  d.CD = 1.0;
  d.ED = 1.5;
  d.CECalibration = 2.0;
  d.FGCalibration = 0.6;
  auto calculator = Make();
  CN7W3ArmSensorData module(45);
  module.SetStatus(0);
  module.m_dBoomAngle = 0.6;
  module.m_dStickAngle = -2.0;
  module.m_dBucketAngle = 2.1;  // the ram length (m)
  calculator->OnArmModuleRecord(module);
  // The stick sensor is not read while the module reports the stick.
  calculator->OnTypicalRecord(C::eStickStore, Reading(39, 1.0));
  // The reading is dropped before it reaches the store, which stays as if no stick sensor had ever
  // reported.
  EXPECT_EQ(calculator->GetStore(C::eStickStore).GetStatus(), eSensorDataNoData);
  calculator->OnDualAxisRecord(Level(0.1, 0));
  CMachinePositionStatus status;
  auto record = Cycle(*calculator, &status);
  const C3DCoord a = record->BoomPivotPosition;
  EXPECT_NEAR(Distance(record->StickPivotPosition, a), 5.0, 1e-12);
  // The module's boom angle is relative to the body, so the body pitch is added: 0.6 + 0.1 = 0.7.
  EXPECT_NEAR(std::atan2(record->StickPivotPosition.z - a.z, record->StickPivotPosition.y - a.y), 0.7, 1e-12);
  EXPECT_EQ(status.GetSensorStatus(ePosSensorBucket), 0);
  EXPECT_EQ(status.GetSensorStatus(ePosSensorBoom), 0);

  // Only the ram length is taken away. The bucket alone falls back to its default, shown by code
  // 50 and by flag 0x100.
  module.m_dBucketAngle = 1e308;
  calculator->OnArmModuleRecord(module);
  CMachinePositionStatus missing;
  Cycle(*calculator, &missing);
  EXPECT_EQ(missing.GetSensorStatus(ePosSensorBucket), 50);
  EXPECT_TRUE(calculator->GetSensorFlags() & 0x100);
}

}  // namespace

namespace {

using C = CExcavatorMachinePositionCalculator;

class ExcavatorCalculatorParts : public ExcavatorTestBench {};

TEST_F(ExcavatorCalculatorParts, CompassCalibrationErrorsShowOnTheCabRotation) {
  m_config.m_facts.m_bRotationGuidanceFull = true;
  auto calculator = Make();
  calculator->OnDualAxisRecord(Level());
  calculator->OnTypicalRecord(C::eCabRotationStore, Reading(47, 0.5));
  CTraceCapture capture;
  // Details 2 and 1 each raise a code of their own, and 2 gives way to 1 directly, without a
  // clearing report between them. Detail 0 then clears the error. 255 follows it, so that row
  // shows that 255 raises none.
  struct Case {
    BYTE detail;
    int code;
  } cases[] = {{2, 49}, {1, 63}, {0, 1}, {255, 1}};
  for (const Case& c : cases) {
    calculator->ProcessMessage(std::make_shared<const CDeviceError>(78, eTraceError, "YF735", c.detail));
    // Another device's report changes nothing.
    calculator->ProcessMessage(std::make_shared<const CDeviceError>(44, eTraceError, "other", 2));
    CMachinePositionStatus status;
    Cycle(*calculator, &status);
    // A further cycle on an unchanged error, there for the counts after the loop: a message logged
    // on every cycle would appear more than once.
    Cycle(*calculator);
    EXPECT_EQ(status.GetSensorStatus(ePosSensorCabRotation), c.code) << static_cast<int>(c.detail);
  }
  EXPECT_EQ(capture.Count("Machine compass calibration is invalid"), 1u);
  EXPECT_EQ(capture.Count("Either factory compass calibration is invalid or some other magnetic sensor error"), 1u);
}

TEST_F(ExcavatorCalculatorParts, TheDualAxisSensorGetsItsCalibrationAtEachDimensionStep) {
  m_config.m_dimensions.m_dBodyPitchCalibration = 0.01;
  m_config.m_dimensions.m_dBodyRollCalibration = -0.02;
  m_config.m_dimensions.m_nBodySensorOrientation = 3;
  auto calculator = Make();
  std::vector<CPitchRollSensorData> sent;
  // Set after Make(), so the step done while building is not recorded and the one entry below
  // comes from Reconfigure.
  calculator->SetBodySensorCalibrationCallback([&](const CPitchRollSensorData& r) { sent.push_back(r); });
  calculator->Reconfigure(m_config);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].GetComponentId(), 44);
  EXPECT_EQ(sent[0].m_dPitch, 0.01);
  EXPECT_EQ(sent[0].m_dRoll, -0.02);
  EXPECT_EQ(sent[0].m_uOrientation, 3);
  // The record carries calibration figures and not a measurement, which its no-data status shows.
  EXPECT_EQ(sent[0].GetStatus(), eSensorDataNoData);
  m_config.m_dimensions.m_nBodySensorType = 1;
  calculator->Reconfigure(m_config);
  // With body sensor type 1 there is no dual-axis sensor to calibrate, so the step sends nothing
  // and the count stays at 1.
  EXPECT_EQ(sent.size(), 1u);
}

}  // namespace

namespace {

using C = CExcavatorMachinePositionCalculator;

class ExcavatorTerrain : public ExcavatorTestBench {};

TEST_F(ExcavatorTerrain, TheControlsHintAllowsTerrainRecordingWhileTheArmDoesNotReachOut) {
  m_config.m_dimensions.m_bTerrainRecordingOn = true;
  m_config.m_dimensions.m_nTerrainRecordingMode = 3;
  m_config.m_dimensions.m_dTerrainReachThreshold = 0.1;
  auto calculator = Make();
  // Feeds every arm joint each time and varies only the boom, so a change of reach between two
  // calls comes from the boom alone.
  auto cycle = [&](double boom) {
    calculator->OnDualAxisRecord(Level());
    calculator->OnTypicalRecord(C::eBoomStore, Reading(36, boom));
    calculator->OnTypicalRecord(C::eStickStore, Reading(39, -1.4 + kPi));
    calculator->OnTypicalRecord(C::eLinkageStore, Reading(41, -1.4));
    return Cycle(*calculator)->m_nControlsHint;
  };
  EXPECT_EQ(cycle(0.5), 0);  // no reach before
  EXPECT_EQ(cycle(0.5), 4);  // the bucket is drawn in (or held): terrain may be recorded
  // Lowering the boom from 0.5 to 0.4 rad moves its 5 m end outwards by 5 * (cos 0.4 - cos 0.5),
  // about 0.22 m, far over the 1 cm allowed.
  EXPECT_EQ(cycle(0.4), 0);  // reaching out by more than 1 cm
  EXPECT_EQ(cycle(0.5), 4);

  // The terrain recording re-read on the operator's change (device configuration event 1).
  m_config.m_dimensions.m_bTerrainRecordingOn = false;
  // Storing the configuration is not enough to switch recording off: the hint is still 4 after
  // event 2 and goes to 0 only after event 1.
  calculator->SetConfiguration(m_config);
  using CEvent = CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>;
  calculator->ProcessMessage(
      std::make_shared<const CEvent>(CEvent{static_cast<EDeviceConfigurationChangeEvent>(2), 0}));
  EXPECT_EQ(cycle(0.5), 4);  // other events change nothing
  calculator->ProcessMessage(
      std::make_shared<const CEvent>(CEvent{static_cast<EDeviceConfigurationChangeEvent>(1), 0}));
  // The arm has not moved since the last cycle, so the 0 comes from the setting and not from the
  // reach.
  EXPECT_EQ(cycle(0.5), 0);
}

}  // namespace

namespace {

class ExcavatorDimensionsMissing : public ExcavatorTestBench {};

TEST_F(ExcavatorDimensionsMissing, AnArmWithoutItsLengthsHasNoTipAndInvalidDimensions) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because none of the lambdas captures anything. Each
    // spoils its own copy of the configuration, so the cases do not add up.
    void (*spoil)(CExcavatorConfiguration&);
  } cases[] = {
      {"boom", [](CExcavatorConfiguration& c) { c.m_dimensions.AB = kNoValue; }},
      {"stick", [](CExcavatorConfiguration& c) { c.m_dimensions.BG = kNoValue; }},
      {"VA boom segment",
       [](CExcavatorConfiguration& c) {
         // Here the VA boom gets AB1 but no B1B, so the boom's two segments are not both known.
         c.m_facts.m_bHasVABoom = true;
         c.m_dimensions.AB1 = 2.5;
       }},
  };
  for (const Case& c : cases) {
    CExcavatorConfiguration config = m_config;
    c.spoil(config);
    CTestExcavatorCalculator calculator(Collaborators(), config);
    calculator.OnDualAxisRecord(Level());
    CMachinePositionStatus status;
    auto record = Cycle(calculator, &status);
    // The record exists even without a tip, and callers have to test its coordinates for validity.
    ASSERT_TRUE(record) << c.what;
    EXPECT_EQ(status.GetSensorStatus(ePosSensorRegistry), 10) << c.what;
    EXPECT_TRUE(IsCoordInvalid(record->CentrePosition)) << c.what;
    EXPECT_TRUE(IsCoordInvalid(record->LeftPosition)) << c.what;
  }
}

}  // namespace

namespace {

class ExcavatorStick : public ExcavatorTestBench {};

TEST_F(ExcavatorStick, TheInternalAngleComesFromTheCalibrationBucketsMeasureUp) {
  // Three right-angled triangles (3-4-5 and 0.3-0.4-0.5) and an extension of half the bucket's
  // length: 2 pi - (3 pi / 2 + pi / 2 + pi / 6), reduced into [0, 2 pi).
  CExcavatorDimensions& d = m_config.m_dimensions;
  // Each triangle has its right angle at G: 3-4-5 from BG, GJ and BJ, then 0.3-0.4-0.5 from HG, FG
  // and FH, and again from DG, FG and DF. FG serves in two of them. The extension of 2 against the
  // length of 4 gives asin(0.5), 30 degrees. In degrees the sum is 270 + 90 + 30 = 390, and 360 -
  // 390 = -30 wraps to 330.
  d.BG = 3;
  d.GJCalibration = 4;
  d.BJCalibration = 5;
  d.HGCalibration = 0.3;
  d.FGCalibration = 0.4;
  d.FH = 0.5;
  d.DG = 0.3;
  d.DF = 0.5;
  d.HGExtension = 2;
  CTraceCapture capture;
  auto calculator = Make();
  EXPECT_NEAR(calculator->GetInternalAngleDGB(), 11 * kPi / 6, 1e-12);
  EXPECT_TRUE(capture.Contains("Internal angle DGB = 330 degrees"));
  EXPECT_FALSE(capture.Contains("couldn't be calculated"));
}

TEST_F(ExcavatorCalculator, AnAntennaPairGoesOutOnlyWhenBothReadingsAreOfOneMoment) {
  CPublishedMessages<CAntennaPositionDetails> pairs;
  CExcavatorConfiguration config = m_config;
  config.m_facts.m_b2DSetup = false;
  config.m_facts.m_bGNSSSetup = true;
  config.m_facts.m_bDualAntenna = true;
  CTestExcavatorCalculator dual(Collaborators(), config);
  // Sends one reading stamped with the current tick. Receiver 1 is the master and receiver 2 the
  // slave, 2.4 m further along x.
  auto feed = [](CTestExcavatorCalculator& calculator, int receiver, BYTE epoch, int quality) {
    CGPSPositionData record(receiver, eSensorDataValid, GetCurrentTickCount());
    record.m_bEpochCounter = epoch;
    record.m_nQuality = quality;
    record.m_wErrorEstimate1 = record.m_wErrorEstimate2 = 20;
    record.m_position = receiver == 1 ? C3DCoord{100, 200, 50} : C3DCoord{102.4, 200, 50};
    calculator.OnGPSPositionData(record);
  };
  // Readings up to 1.2 s apart are matched by their epoch counters, farther ones by their
  // ticks in 10 ms units; a pair at most 2 apart is one moment.
  struct Step {
    const char* what;
    DWORD advanceMs;
    int receiver;
    BYTE epoch;
    // The running total after the step, not the number of pairs the step adds.
    size_t pairs;
  } steps[] = {
      {"master, no slave reading yet", 0, 1, 10, 0}, {"slave of the same epoch", 5, 2, 10, 1},
      {"master 3 epochs on", 295, 1, 13, 1},         {"slave catches up", 5, 2, 13, 2},
      {"master 1 epoch on", 100, 1, 14, 3},          {"master after 2 s of silence, counters 2 apart", 2000, 1, 15, 3},
  };
  for (const Step& step : steps) {
    // The time is moved before the reading is sent. In the last step the slave's reading is 2100
    // ms old, past the 1.2 s limit, so ticks decide: 210 units apart against a limit of 2. The
    // epoch counters, 15 and 13, would have matched.
    m_clock.Advance(step.advanceMs);
    feed(dual, step.receiver, step.epoch, 6);
    EXPECT_EQ(pairs.Count(), step.pairs) << step.what;
  }
  // Cycles send no pair of their own.
  Cycle(dual);
  EXPECT_EQ(pairs.Count(), 3u);

  // A reading without a fix carries no precision figures.
  pairs.Clear();
  m_clock.Advance(100);
  feed(dual, 1, 16, 6);  // the slave's last reading is 2.1 s old
  m_clock.Advance(5);
  // Quality 2 counts as no fix, unlike the 6 used elsewhere. The epochs agree, so the pair still
  // goes out, with 4095 in place of the slave's 20, while the master keeps its own figure.
  feed(dual, 2, 16, 2);
  ASSERT_EQ(pairs.Count(), 1u);
  EXPECT_EQ(pairs.Last()->m_dScaleFactor, 1.0);
  EXPECT_EQ(pairs.Last()->m_anFirstPrecision[0], 20);
  EXPECT_EQ(pairs.Last()->m_anSecondPrecision[0], 4095);
  EXPECT_EQ(pairs.Last()->m_anSecondPrecision[1], 4095);

  // A single positioning sensor has no pair to match: each of its readings goes out.
  pairs.Clear();
  config.m_facts.m_bDualAntenna = false;
  // Both facts change together, and a new calculator is built from them; the dual one gets no
  // further readings, so it adds nothing to the count.
  config.m_facts.m_bSingleSensor = true;
  CTestExcavatorCalculator single(Collaborators(), config);
  feed(single, 1, 3, 6);
  m_clock.Advance(100);
  feed(single, 1, 4, 6);
  // Two readings 100 ms apart give two messages, though no second receiver ever reported to this
  // calculator.
  EXPECT_EQ(pairs.Count(), 2u);
}

}  // namespace
