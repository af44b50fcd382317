/*
 * Feeds sensor readings to a test calculator, runs whole position cycles and checks the record,
 * stores, flags and messages that come out. Reference table rows and one hand-worked pose cover
 * the arm chain; further fixtures cover tilt acceptance, the laser catcher and the extendable
 * stick. Each fixture adjusts m_config first, since a calculator takes its configuration when it
 * is made. Time is moved by hand with MoveTo, and tilt and catcher results depend on the spacing
 * of cycles as much as on the readings.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Kelvor/position/ExcavatorMachinePositionCalculator.h"
#include "Kelvor/position/testing/ExcavatorTestBench.h"
#include "SharedLib/testing/ReferenceTable.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

using C = CExcavatorMachinePositionCalculator;

class ExcavatorArmKinematics : public ExcavatorTestBench {
 protected:
  // Takes three columns at i and moves i on before the early return, so the columns after an
  // absent point stay aligned. kNoValue in the x column means that the record's point must be
  // invalid.
  void ExpectPoint(const C3DCoord& actual, const std::vector<double>& v, size_t& i, const char* what, int row) {
    const C3DCoord expected{v[i], v[i + 1], v[i + 2]};
    i += 3;
    if (expected.x == kNoValue) {
      EXPECT_TRUE(IsCoordInvalid(actual)) << what << " row " << row;
      return;
    }
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what << " row " << row;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what << " row " << row;
    EXPECT_NEAR(actual.z, expected.z, 1e-9) << what << " row " << row;
  }
};

TEST_F(ExcavatorArmKinematics, ArmChainAgreesWithTheNumpyReferences) {
  int rows = 0, tilted = 0;
  for (const CReferenceRow& row : ReadReferenceTable("position/excavator_arm.csv")) {
    const std::vector<double>& v = row.vecValues;
    size_t i = 0;
    // The columns are read strictly in order. Each declarator is complete before the next begins,
    // so several i++ in one declaration are well ordered; a column added to the table needs its
    // read at the same place here.
    const bool va = v[i++] != 0, estick = v[i++] != 0, tilt = v[i++] != 0;
    const double pitch = v[i++], roll = v[i++];
    CExcavatorConfiguration config = m_config;
    config.m_facts.m_bHasVABoom = va;
    config.m_facts.m_bBackhoeWithExtendableStick = estick;
    CExcavatorDimensions& d = config.m_dimensions;
    d.AB = v[i++];
    d.AB1 = v[i++];
    d.B1B = v[i++];
    d.BG = v[i++];
    d.DG = v[i++];
    d.DF = v[i++];
    d.FH = v[i++];
    CExcavatorBucketValues& b = config.m_bucket;
    b.LengthGJ = v[i++];
    b.LengthGH = v[i++];
    b.LengthGI = v[i++];
    b.Width = v[i++];
    b.Length_jk = v[i++];
    b.Length_Gi = v[i++];
    b.Length_Gj = v[i++];
    b.TiltAxisAngleAdjustment = v[i++];
    b.TiltMechanismStyle = tilt ? 1 : 2;
    d.m_dEStickExtended = v[i++];
    d.m_dEStickRange = v[i++];
    const double boom = v[i++], vaBoom = v[i++], stick = v[i++], linkage = v[i++], extension = v[i++],
                 tiltReading = v[i++];

    // A new calculator for each row keeps the link pivot history and the accepted tilt of one row
    // out of the next.
    CTestExcavatorCalculator calculator(Collaborators(), config);
    EXPECT_EQ(calculator.IsEStickEnabled(), estick) << rows;
    std::shared_ptr<CExcavatorMachinePosition> record;
    // Two cycles 0.2 s apart: the second sees the link pivot standing still and takes the tilt.
    for (int cycle = 0; cycle < 2; ++cycle) {
      // Rows start 1000 ms apart. The 200 ms between cycles exceeds the 0.17 s that the link pivot
      // check needs before it takes a new sample.
      MoveTo(1000 * rows + 200 * cycle);
      calculator.OnDualAxisRecord(Level(pitch, roll));
      calculator.OnTypicalRecord(C::eBoomStore, Reading(36, boom));
      calculator.OnTypicalRecord(C::eVABoomStore, Reading(37, vaBoom));
      calculator.OnTypicalRecord(C::eStickStore, Reading(39, stick));
      calculator.OnTypicalRecord(C::eLinkageStore, Reading(41, linkage));
      calculator.OnTypicalRecord(C::eEStickStore, Reading(72, extension));
      if (tilt) calculator.OnTypicalRecord(C::eTiltStore, Reading(42, tiltReading));
      record = Cycle(calculator);
    }
    ASSERT_TRUE(record);
    EXPECT_NEAR(record->MachinePitch, pitch, 1e-12) << rows;
    ExpectPoint(record->BoomPivotPosition, v, i, "A", rows);
    ExpectPoint(record->VABoomPivotPosition, v, i, "B1", rows);
    ExpectPoint(record->StickPivotPosition, v, i, "B", rows);
    ExpectPoint(record->BucketPivotPosition, v, i, "G", rows);
    ExpectPoint(record->BucketLinkagePosition, v, i, "H", rows);
    ExpectPoint(record->CentrePosition, v, i, "J", rows);
    ExpectPoint(record->LeftPosition, v, i, "left", rows);
    ExpectPoint(record->RightPosition, v, i, "right", rows);
    ExpectPoint(record->TiltBucketPivotPosition, v, i, "tilt point", rows);
    ExpectPoint(record->KL, v, i, "tilt axis", rows);
    EXPECT_NEAR(record->BladeRoll, v[i++], 1e-9) << rows;
    // Read in rows without tilt too, since the column is present in the row either way.
    const double accepted = v[i++];
    if (tilt) {
      EXPECT_NEAR(calculator.GetStore(C::eTiltSolutionStore).m_dValue, accepted, 1e-9) << rows;
      if (accepted != 0) ++tilted;
    }
    ++rows;
  }
  // An empty or shortened table would otherwise pass without checking anything, and the second
  // count makes sure that enough rows really turn the bucket.
  EXPECT_GE(rows, 32);
  EXPECT_GE(tilted, 4);
}

// One level pose worked by hand from the linkage triangles: the stick sensor reads its angle plus
// pi (no calibration observations), the internal angle DGB takes its default.
TEST_F(ExcavatorArmKinematics, ALevelPoseThroughTheLinkageTriangles) {
  auto calculator = Make();
  calculator->OnDualAxisRecord(Level());
  calculator->OnTypicalRecord(C::eBoomStore, Reading(36, 0.5));
  calculator->OnTypicalRecord(C::eStickStore, Reading(39, -1.4 + kPi));
  calculator->OnTypicalRecord(C::eLinkageStore, Reading(41, -1.4));
  auto record = Cycle(*calculator);
  ASSERT_TRUE(record);
  ExpectNear(record->BoomPivotPosition, {0, 0.5, 1.5}, 1e-9);
  // From the boom pivot this is 5 along angle 0.5: 0.5 + 5 cos 0.5 = 4.8879 and 1.5 + 5 sin 0.5 =
  // 3.8971.
  ExpectNear(record->StickPivotPosition, {0, 4.887912809451864, 3.897127693021015}, 1e-9);
  // The stick adds 2.5 along -1.4, which is 0.4249 outward and 2.4636 down.
  ExpectNear(record->BucketPivotPosition, {0, 5.3128306667024665, 1.4335033680498648}, 1e-9);
  ExpectNear(record->BucketLinkagePosition, {0, 4.91283838126792, 1.4310190989726057}, 1e-9);
  // The tip lies 1.2 from the bucket pivot and the linkage point 0.4 from it, each in its own
  // direction.
  ExpectNear(record->CentrePosition, {0, 5.405401853715631, 2.6299274464330162}, 1e-9);
  // The body is level and there is no tilt, so the tips differ from the centre only in x, by half
  // the width of 1.0.
  ExpectNear(record->LeftPosition, {-0.5, 5.405401853715631, 2.6299274464330162}, 1e-9);
  ExpectNear(record->RightPosition, {0.5, 5.405401853715631, 2.6299274464330162}, 1e-9);
}

}  // namespace

namespace {

using C = CExcavatorMachinePositionCalculator;

// Fixture with a tilting bucket: the mechanism style and the three lengths give the calculator a
// tilt pivot, without which ComputeArmChain skips the tilt solution.
class ExcavatorTilt : public ExcavatorTestBench {
 protected:
  ExcavatorTilt() {
    CExcavatorBucketValues& b = m_config.m_bucket;
    b.TiltMechanismStyle = 1;
    b.Length_jk = 0.3;
    b.Length_Gi = 0;
    b.Length_Gj = 0.4;
  }
  // A cycle at the offset with the arm held still and the tilt reading given.
  std::shared_ptr<CExcavatorMachinePosition> TiltCycle(CTestExcavatorCalculator& calculator, DWORD offset,
                                                       double tilt) {
    // The arm readings are the same in each cycle, so the link pivot stands still and only timing
    // and the tilt value decide whether a reading is taken.
    MoveTo(offset);
    calculator.OnDualAxisRecord(Level());
    calculator.OnTypicalRecord(C::eBoomStore, Reading(36, 0.5));
    calculator.OnTypicalRecord(C::eStickStore, Reading(39, -1.4 + kPi));
    calculator.OnTypicalRecord(C::eLinkageStore, Reading(41, -1.4));
    calculator.OnTypicalRecord(C::eTiltStore, Reading(42, tilt));
    return Cycle(calculator);
  }
  // The solution store holds the last accepted tilt, so after a rejected reading this still
  // returns the earlier value.
  double Accepted(const CTestExcavatorCalculator& calculator) {
    return calculator.GetStore(C::eTiltSolutionStore).m_dValue;
  }
  // Keeps only the two tilt events, in the order they were posted, so other UI events cannot
  // disturb the comparison.
  std::vector<int> TiltEvents() const {
    std::vector<int> events;
    for (const auto& [event, parameter] : m_sink.m_vecUIEvents)
      if (event == 87 || event == 88) events.push_back(event);
    return events;
  }
};

TEST_F(ExcavatorTilt, ReadingsAreTakenOnlyOnceTheLinkPivotMovesSmoothlyAndOutsideTheNearVerticalBand) {
  auto calculator = Make();
  auto record = TiltCycle(*calculator, 0, 1.0);
  ASSERT_TRUE(record);
  ASSERT_LE(std::fabs(record->KL.z), 0.939);  // the set-up's tilt axis is not steep
  EXPECT_EQ(Accepted(*calculator), 0);        // the first reading is never taken
  TiltCycle(*calculator, 100, 1.0);
  EXPECT_EQ(Accepted(*calculator), 0);  // the smoothness check waits 0.17 s between samples
  EXPECT_TRUE(calculator->GetSensorFlags() & C::kImplausibleTiltBit);
  // The cycle at 100 ms did not move the reference sample, so the interval counts from 0 and is
  // 0.2 s.
  TiltCycle(*calculator, 200, 1.0);
  EXPECT_NEAR(Accepted(*calculator), 1.0, 1e-12);
  TiltCycle(*calculator, 400, 1.3);
  EXPECT_NEAR(Accepted(*calculator), 1.0, 1e-12);  // inside 1.22 ... 1.92: rejected
  // The flag still reflects the 200 ms cycle, which accepted 1.0; the rejection of 1.3 shows one
  // cycle later.
  EXPECT_FALSE(calculator->GetSensorFlags() & C::kImplausibleTiltBit);
  TiltCycle(*calculator, 600, 2.0);
  // 2.0 lies beyond pi/2 and is folded to about -1.14, whose magnitude is below 1.22, so it is
  // accepted.
  EXPECT_NEAR(Accepted(*calculator), 2.0 - kPi, 1e-12);
  EXPECT_TRUE(calculator->GetSensorFlags() & C::kImplausibleTiltBit);
  TiltCycle(*calculator, 800, 2.0);
  // The flag word of a cycle carries the tilt solution of the cycle before.
  EXPECT_EQ(TiltEvents(), (std::vector<int>{88, 87, 88}));
}

TEST_F(ExcavatorTilt, ABenchTakesTheFirstReading) {
  auto calculator = Make();
  calculator->OnTypicalRecord(C::eTiltStore, Averaged(42, {1.0, 1.0}));
  CPitchRollSensorData level = Level();
  // The averaged path takes the dual-axis means only in averaged status and only from averages
  // that hold a measurement, hence the single zero added to each.
  level.SetStatus(eSensorDataAveraged);
  level.m_eUpdatedChannel = CPitchRollSensorData::eBoth;
  level.m_pitchAverage.AddMeasurement(0);
  level.m_rollAverage.AddMeasurement(0);
  calculator->OnDualAxisRecord(level);
  CMachinePositionStatus status;
  // The last argument asks for a bench. On a first call the link pivot check answers false, so
  // only the bench lets the reading through.
  calculator->CalculatePosition(GetCurrentTickCount(), status, true);
  EXPECT_NEAR(Accepted(*calculator), 1.0, 1e-12);
}

TEST_F(ExcavatorTilt, ARigidStyleIgnoresTheTiltSensorExceptInTiltSetUpMode) {
  m_config.m_bucket.TiltMechanismStyle = 2;
  auto calculator = Make();
  // Without a tilt point angle the arm chain leaves KL unset and keeps the body's X axis as the
  // bucket's cross axis.
  EXPECT_EQ(calculator->GetTiltPointAngle(), kNoValue);
  auto record = TiltCycle(*calculator, 0, 0.5);
  EXPECT_TRUE(IsCoordInvalid(record->KL));
  EXPECT_NEAR(record->RightPosition.x - record->LeftPosition.x, 1.0, 1e-12);  // across the body's x axis
  EXPECT_FALSE(calculator->GetSensorFlags() & 0x1000);

  // In tilt set-up mode the sensor is read (and its absence flagged) whatever the style.
  calculator->OnExcavatorConfigurationChange(34, 1);
  // The reading arrives with status 4 and an unusable value, so the sensor counts as absent.
  calculator->OnTypicalRecord(C::eTiltStore, Reading(42, 1e308, 4));
  CMachinePositionStatus status;
  Cycle(*calculator, &status);
  EXPECT_TRUE(calculator->GetSensorFlags() & 0x1000);
  EXPECT_EQ(status.GetSensorStatus(ePosSensorBucketTilt), 50);
}

TEST_F(ExcavatorTilt, RollSensorSettingsApplyBeforeTheReadingIsStored) {
  struct Case {
    bool offset, negate;
    double reading, stored;
  } cases[] = {
      {true, false, 0.5, 0.5 - kPi}, {true, false, -0.5, -0.5 + kPi}, {true, false, 0.0, kPi},
      {false, true, 0.5, -0.5},      {true, true, 0.5, kPi - 0.5},
  };
  for (const Case& c : cases) {
    m_config.m_bucket.OffsetRollSensorReadings = c.offset;
    m_config.m_bucket.NegateRollSensorReadings = c.negate;
    // Made inside the loop because the two settings have to be in the configuration before the
    // calculator exists.
    auto calculator = Make();
    calculator->OnTypicalRecord(C::eTiltStore, Reading(42, c.reading));
    EXPECT_NEAR(calculator->GetStore(C::eTiltStore).m_dValue, c.stored, 1e-12) << c.reading;
    // The averaged store must end at the same value as the live one, so the settings have to act
    // on both paths.
    calculator->OnTypicalRecord(C::eTiltStore, Averaged(42, {c.reading, c.reading}));
    EXPECT_NEAR(calculator->GetAveragedStore(C::eTiltStore).m_dValue, c.stored, 1e-12) << c.reading;
  }
}

class ExcavatorCatcher : public ExcavatorTestBench {
 protected:
  ExcavatorCatcher() { EnableLaserCatcher(); }
  // A different boom angle moves the catcher point, while the code is passed as a double so that
  // fractions can be tried.
  std::shared_ptr<CExcavatorMachinePosition> CatcherCycle(CTestExcavatorCalculator& calculator, DWORD offset,
                                                          double code, double boom = 0.5) {
    MoveTo(offset);
    calculator.OnDualAxisRecord(Level());
    calculator.OnTypicalRecord(C::eBoomStore, Reading(36, boom));
    calculator.OnTypicalRecord(C::eStickStore, Reading(39, -1.6 + kPi));
    calculator.OnTypicalRecord(C::eLinkageStore, Reading(41, -3.0));
    calculator.OnTypicalRecord(C::eLaserCatcherStore, Reading(95, code));
    return Cycle(calculator);
  }
};

TEST_F(ExcavatorCatcher, CodesTwoAndFourCountAsOnCatcherAndBenchThePoint) {
  auto calculator = Make();
  auto first = CatcherCycle(*calculator, 0, 2);
  EXPECT_TRUE(IsCoordInvalid(calculator->GetCatcherPoint()));  // one sample is not steady yet
  // 4.7 is cut to 4, and both 2 and 4 are treated as 3. The two samples therefore agree although
  // the raw values differ.
  auto second = CatcherCycle(*calculator, 100, 4.7);
  ExpectNear(calculator->GetCatcherPoint(), second->StickLaserCatcherPosition);
  EXPECT_EQ(m_sink.m_vecBeeps, (std::vector<int>{1}));
  EXPECT_EQ(m_sink.ChangesBesidesGuidanceSettings(), (std::vector<CExcavatorMessageSink::Simple>{{69, 0}}));

  // The point lives 3 s after the catcher last benched it.
  CatcherCycle(*calculator, 200, 0);
  EXPECT_EQ(m_sink.m_vecBeeps, (std::vector<int>{1}));  // a sample that changed code is not steady
  // The point was benched at 100 ms, so it is 2.9 s old here and 3.1 s old at 3200.
  MoveTo(3000);
  calculator->OnHeartbeat(GetCurrentTickCount());
  EXPECT_FALSE(IsCoordInvalid(calculator->GetCatcherPoint()));
  MoveTo(3200);
  calculator->OnHeartbeat(GetCurrentTickCount());
  EXPECT_TRUE(IsCoordInvalid(calculator->GetCatcherPoint()));
}

// Each pair fails one condition: first distance, then age. The next sample changes the code to 1,
// and only the last one agrees with its predecessor and beeps.
TEST_F(ExcavatorCatcher, SamplesThatMoveOrAgeAreNotSteady) {
  auto calculator = Make();
  CatcherCycle(*calculator, 0, 3);
  // The stick sensor's angle is absolute, so the whole arm beyond the boom shifts by about 5 *
  // 0.01 = 0.05.
  CatcherCycle(*calculator, 100, 3, 0.51);   // the catcher moved more than 2 cm
  CatcherCycle(*calculator, 1200, 3, 0.51);  // 1.1 s after the sample before
  EXPECT_TRUE(IsCoordInvalid(calculator->GetCatcherPoint()));
  EXPECT_TRUE(m_sink.m_vecBeeps.empty());
  CatcherCycle(*calculator, 1300, 1, 0.51);
  CatcherCycle(*calculator, 1400, 1, 0.51);
  EXPECT_EQ(m_sink.m_vecBeeps, (std::vector<int>{0}));
}

// BL is the hypotenuse over the catcher's offset, so with BL the shorter no point exists. The
// sample step is skipped with it, which is why there is no beep.
TEST_F(ExcavatorCatcher, ACatcherShorterThanItsOffsetHasNoPoint) {
  m_config.m_dimensions.BL = 0.2;
  auto calculator = Make();
  auto record = CatcherCycle(*calculator, 0, 3);
  CatcherCycle(*calculator, 100, 3);
  EXPECT_TRUE(IsCoordInvalid(record->StickLaserCatcherPosition));
  EXPECT_TRUE(m_sink.m_vecBeeps.empty());
}

// One cycle is enough: the disabled case is answered before the test for two agreeing samples.
TEST_F(ExcavatorCatcher, ACatcherThatIsNotEnabledBeepsTwo) {
  m_config.m_facts.m_bLaserCatcherEnabled = false;
  auto calculator = Make();
  CatcherCycle(*calculator, 0, 3);
  EXPECT_EQ(m_sink.m_vecBeeps, (std::vector<int>{2}));
}

class ExcavatorEStick : public ExcavatorTestBench {
 protected:
  ExcavatorEStick() { m_config.m_facts.m_bBackhoeWithExtendableStick = true; }
};

TEST_F(ExcavatorEStick, MeasureUpsOutsideTheRatioOrWithoutATriangleAreRefused) {
  struct Case {
    double bg, extended, range;
    bool enabled;
  } cases[] = {
      {2.0, 0.9 * 3.0, 1.0, false},  // exactly 0.9
      {2.0, 3.0, 1.0, false},        // exactly 1.0
      {2.0, 0.95 * 3.0, 1.0, true},  //
      {2.0, 1.9, 0.05, false},       // inside the ratios, but no triangle closes (h^2 < 0)
  };
  for (const Case& c : cases) {
    // A new capture for each case, so a message from a refused case cannot satisfy the next one.
    CTraceCapture capture;
    m_config.m_dimensions.BG = c.bg;
    m_config.m_dimensions.m_dEStickExtended = c.extended;
    m_config.m_dimensions.m_dEStickRange = c.range;
    auto calculator = Make();
    EXPECT_EQ(calculator->IsEStickEnabled(), c.enabled) << c.extended;
    EXPECT_EQ(capture.Contains("ERROR - The E-Stick measureup values are not valid.\nThe extended B-G measurement"),
              !c.enabled)
        << c.extended;
    calculator->OnDualAxisRecord(Level());
    calculator->OnTypicalRecord(C::eEStickStore, Reading(72, 0.5));
    auto record = Cycle(*calculator);
    EXPECT_FALSE(std::isnan(record->EStick));
    if (!c.enabled) {
      // A refused measure-up falls back to the plain BG even though an encoder reading was
      // supplied.
      EXPECT_EQ(record->EStick, c.bg);
      EXPECT_EQ(calculator->GetEffectiveStickLength(), c.bg);
    }
  }
}

// The readings 100 and 300 span a range of 1.0, so one unit is 0.005 and 200 means an extension of
// 0.5.
TEST_F(ExcavatorEStick, CalibratedEncoderReadingsScaleToTheExtension) {
  CExcavatorDimensions& d = m_config.m_dimensions;
  d.BG = 2.0;
  d.m_dEStickRange = 1.0;
  d.m_dEStickExtended = 0.95 * 3.0;
  d.m_dEStickRetractedCalibration = 100;
  d.m_dEStickExtendedCalibration = 300;
  auto calculator = Make();
  calculator->OnDualAxisRecord(Level());
  calculator->OnTypicalRecord(C::eEStickStore, Reading(72, 100));
  EXPECT_NEAR(Cycle(*calculator)->EStick, 2.0, 1e-12);  // retracted
  calculator->OnTypicalRecord(C::eEStickStore, Reading(72, 300));
  EXPECT_NEAR(Cycle(*calculator)->EStick, 2.85, 1e-12);  // fully out: the extended B-G length
  calculator->OnTypicalRecord(C::eEStickStore, Reading(72, 300, 3));
  EXPECT_NEAR(Cycle(*calculator)->EStick, 2.0, 1e-12);  // a timed-out encoder counts as retracted

  // Half way out, also from readings that are out of range or held by the spike filter (the
  // length worked by hand from the stick's triangle).
  for (int status : {0, 5, 19}) {
    // From 2.0 and 2.85 the part along the slide is (8.1225 - 4 - 1) / 2 = 1.56125 and the squared
    // perpendicular about 1.5625. Half out, the length is the root of 2.06125 squared plus 1.5625,
    // about 2.4107; it is not the midpoint 2.425.
    calculator->OnTypicalRecord(C::eEStickStore, Reading(72, 200, status));
    EXPECT_NEAR(Cycle(*calculator)->EStick, 2.4106534383855345, 1e-9) << status;
  }
}

}  // namespace
