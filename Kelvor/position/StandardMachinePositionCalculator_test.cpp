#include "Kelvor/position/StandardMachinePositionCalculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/LaserAugmentationCalculator.h"
#include "Kelvor/position/testing/StandardCalculatorTestBench.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/CoordNear.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/ReferenceTable.h"
#include "devices/framework/ReceiverVerticalOffsetRequest.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/iomanager/ControlsStateInterface.h"
#include "gnc/NavigationCalculator.h"
#include "settings/schema/SensorSections.h"

namespace {

constexpr float kNoSpeed = CStandardMachinePositionCalculator::kNoSpeed;

class StandardCalculatorTest : public StandardCalculatorTestBench {
 protected:
  std::unique_ptr<CTestStandardCalculator> Make() { return MakeStandard(); }
  // One receiver driving at `speed` m/s along the azimuth, rising `grade` per metre, an epoch
  // every 100 ms; returns the last antenna position.
  C3DCoord Drive(CTestStandardCalculator& calculator, int epochs, double azimuth = 0, double speed = 1.5,
                 double grade = 0) {
    C3DCoord antenna = m_antenna;
    for (int i = 0; i < epochs; ++i) {
      m_clock.Advance(100);
      const double step = speed * 0.1;
      antenna = antenna + C3DCoord{step * std::sin(azimuth), step * std::cos(azimuth), step * grade};
      calculator.OnGNSSData(Fix(antenna));
    }
    m_antenna = antenna;
    return antenna;
  }
  static CTypicalSensorData Angle(int kind, double value, int status = eSensorDataValid) {
    CTypicalSensorData record(kind, value, 0, 0);
    record.SetStatus(status);
    record.SetTimeStamp(GetCurrentTickCount());
    return record;
  }

  C3DCoord m_antenna{100, 0, 50};
};

TEST_F(StandardCalculatorTest, OneReceiverPutsTheTipsBelowTheAntennaAcrossTheTravel) {
  for (double azimuth : {0.0, 0.7, 4.0}) {
    auto calculator = Make();
    calculator->OnMachineGear(1);
    const C3DCoord antenna = Drive(*calculator, 40, azimuth);
    ASSERT_FALSE(calculator->m_vecRecords.empty());
    const CMachinePosition& p = *calculator->m_vecRecords.back();
    // The left tip 0.2 m out from the antenna, the right one 2.8 m across, both 2 m down.
    const C3DCoord across{std::cos(azimuth), -std::sin(azimuth), 0};
    ExpectNear(p.LeftPosition, antenna + across * -0.2 + C3DCoord{0, 0, -2}, 1e-6);
    ExpectNear(p.RightPosition, antenna + across * 2.8 + C3DCoord{0, 0, -2}, 1e-6);
    ExpectNear(p.CentrePosition, antenna + across * 1.3 + C3DCoord{0, 0, -2}, 1e-6);
    EXPECT_NEAR(p.VelocityAzimuth, azimuth, 1e-6);
    EXPECT_NEAR(p.MachOrientation, azimuth, 1e-6);
    EXPECT_NEAR(p.BladeOrientation, azimuth, 1e-6);
    EXPECT_NEAR(p.VelocityHorizontalSize, 1.5, 1e-3);
    EXPECT_NEAR(p.VelocityVerticalSize, 0, 1e-6);
    EXPECT_NEAR(p.BladeRoll, 0, 1e-9);
    EXPECT_EQ(p.m_nMachineGear, 1);
    EXPECT_EQ(p.m_nOutlinePointCount, 2);
    EXPECT_EQ(calculator->m_vecStatuses.back().GetSensorStatus(ePosSensorMachineOrientation), 1);
  }
}

TEST_F(StandardCalculatorTest, ReverseTravelPointsTheMachineAgainstItsTravel) {
  auto calculator = Make();
  calculator->OnMachineGear(-2);
  Drive(*calculator, 40, kPi);  // backing south, facing north
  ASSERT_FALSE(calculator->m_vecRecords.empty());
  const CMachinePosition& p = *calculator->m_vecRecords.back();
  EXPECT_TRUE(calculator->IsReversed());
  EXPECT_NEAR(p.VelocityAzimuth, kPi, 1e-6);
  EXPECT_NEAR(p.MachOrientation, 0, 1e-6);
  EXPECT_LT(p.LeftPosition.x, p.RightPosition.x);  // the blade faces north
}

TEST_F(StandardCalculatorTest, ATrackSlopePitchesTheMachineUnlessThePitchIsFixed) {
  for (bool fixed : {false, true}) {
    m_options.m_bUseFixedPitch = fixed;
    auto calculator = Make();
    calculator->OnMachineGear(1);
    Drive(*calculator, 60, 0, 1.5, 0.05);
    ASSERT_FALSE(calculator->m_vecRecords.empty());
    const CMachinePosition& p = *calculator->m_vecRecords.back();
    EXPECT_NEAR(p.MachinePitch, fixed ? 0.0 : std::atan(0.05), 1e-9) << fixed;
    EXPECT_NEAR(p.VelocityVerticalSize, 0.075, 1e-3);
  }
}

// With the receiver on the body the terrain point lies the tip's depth below the raw antenna
// position, along the blade's pitched up axis; with it on the blade there is none.
TEST_F(StandardCalculatorTest, ABodyMountedReceiverGivesTheTerrainBelowTheAntenna) {
  for (bool body : {true, false}) {
    SCOPED_TRACE(body);
    m_machine.m_bBodyMounted = body;
    auto calculator = Make();
    calculator->OnMachineGear(1);
    const C3DCoord antenna = Drive(*calculator, 60, 0.7, 1.5, 0.05);
    ASSERT_FALSE(calculator->m_vecRecords.empty());
    const CMachinePosition& p = *calculator->m_vecRecords.back();
    if (!body) {
      EXPECT_TRUE(IsCoordInvalid(p.TerrainPosition));
      continue;
    }
    const double h = -2.0;  // the left tip's height below the antenna in the machine frame
    const double theta = p.BladeOrientation, phi = p.BladePitch;
    ASSERT_GT(std::fabs(phi), 0.01);
    ExpectNear(
        p.TerrainPosition,
        antenna + C3DCoord{h * std::sin(phi) * std::sin(theta), h * std::sin(phi) * std::cos(theta), h * std::cos(phi)},
        1e-9);
  }
}

// With both a blade pitch and a main-fall sensor the mouldboard roll is the blade's pitch against
// the travel direction raised by the main fall; without the main-fall sensor there is none.
TEST_F(StandardCalculatorTest, TheMouldboardRollNeedsBothPitchSensorsAndTrackPitch) {
  for (bool mainfall : {true, false}) {
    SCOPED_TRACE(mainfall);
    m_machine.m_bHasBladePitchSensor = true;
    m_machine.m_bUsesBladePitchSensor = true;
    m_machine.m_bUsesMainFallSensor = mainfall;
    auto calculator = Make();
    calculator->OnMachineGear(1);
    for (int i = 0; i < 60; ++i) {
      calculator->OnBladePitchData(Angle(31, 0.1));
      calculator->OnMachinePitchData(Angle(33, 0.04));
      Drive(*calculator, 1);
    }
    ASSERT_FALSE(calculator->m_vecRecords.empty());
    const CMachinePosition& p = *calculator->m_vecRecords.back();
    if (!mainfall) {
      EXPECT_EQ(p.MoldBoardRoll, 1e308);
      continue;
    }
    ASSERT_NE(p.BladePitch, 1e308);
    // G = (travel, sin(main fall)) normalised is pitched by atan(sin(0.04)); the blade's forward
    // axis by the blade pitch; the roll is their difference.
    EXPECT_NEAR(p.MoldBoardRoll, p.BladePitch - std::atan(std::sin(0.04)), 1e-6);
  }
}

TEST_F(StandardCalculatorTest, TheEstimatorsAreFedAccurateFixesOnly) {
  struct CCase {
    int nQuality;
    DWORD dwBaseState;
    WORD wVertical;  // mm; the horizontal figure is 10 mm
    int nMode;       // accuracy mode: 1 medium (0.05 m), 2 coarse (0.1 m)
    bool bSBAS;
    bool bFed, bAccurate;
  } const cases[] = {
      {6, 0, 15, 1, false, true, true},   {6, 0, 60, 1, false, true, false}, {3, 0, 15, 1, false, false, false},
      {7, 0, 15, 1, false, false, false}, {7, 0, 15, 2, true, true, true},   {8, 1, 90, 1, false, true, true},
      {8, 2, 90, 1, false, true, false},  {8, 3, 15, 1, false, true, false},
  };
  for (const CCase& c : cases) {
    CMachinePositionCalculator::CCollaborators collaborators;
    collaborators.pSettings = m_settings;
    collaborators.gnss.nAccuracyMode = c.nMode;
    collaborators.gnss.bCoarseAllowsSBAS = c.bSBAS;
    CTestStandardCalculator calculator(std::move(collaborators), m_machine, m_options,
                                       CTestStandardCalculator::DozerInputs(2));
    C3DCoord antenna{100, 0, 50};
    for (int i = 0; i < 20; ++i) {
      m_clock.Advance(100);
      antenna.y += 0.15;
      CGPSPositionData record = Fix(antenna, c.nQuality);
      record.m_wErrorEstimate2 = c.wVertical;
      record.m_dwBaseStationState = c.dwBaseState;
      calculator.OnGNSSData(record);
      CMachinePositionStatus status;
      calculator.RunCycle(status);
    }
    const std::string what = std::to_string(c.nQuality) + "/" + std::to_string(c.dwBaseState);
    EXPECT_EQ(calculator.GetOrientationEstimator().GetBuffer().size() > 1, c.bFed) << what;
    EXPECT_EQ(calculator.GetPitchEstimator().GetBuffer().size() > 1, c.bAccurate) << what;
  }
}

// A change of the accuracy mode (configuration change 40) decides at once which fixes are accurate
// enough to feed the estimators.
TEST_F(StandardCalculatorTest, AnAccuracyModeChangeAppliesToTheEstimatorsFeed) {
  CMachineTestRegistry registry(23);
  WriteByte(ESection::eGPS, regid::GPS::GPSAccuracyCurrentMode, 0, eLogNever);  // fine: 0.03 m
  auto calculator = Make();                                                     // medium: 0.05 m
  C3DCoord antenna = m_antenna;
  auto drive = [&](int epochs) {
    for (int i = 0; i < epochs; ++i) {
      m_clock.Advance(200);
      antenna.y += 1.5;
      CGPSPositionData record = Fix(antenna);
      record.m_wErrorEstimate1 = record.m_wErrorEstimate2 = 40;  // 0.04 m
      calculator->OnGNSSData(record);
    }
  };
  drive(3);
  const size_t fed = calculator->GetPitchEstimator().GetBuffer().size();
  EXPECT_EQ(fed, 3u);
  calculator->OnConfigurationChange(40);
  drive(3);
  EXPECT_EQ(calculator->GetPitchEstimator().GetBuffer().size(), fed);
}

TEST_F(StandardCalculatorTest, WithoutATravelDirectionOneReceiverHasNoPosition) {
  // Standing still the estimator has no direction; the cycle makes no record rather than
  // pointing the machine east.
  auto calculator = Make();
  calculator->OnMachineGear(1);
  for (int i = 0; i < 10; ++i) {
    m_clock.Advance(100);
    calculator->OnGNSSData(Fix(m_antenna));
  }
  EXPECT_GT(calculator->m_nCycles, 5);
  EXPECT_TRUE(calculator->m_vecRecords.empty());
  CMachinePositionStatus status;
  EXPECT_EQ(calculator->RunCycle(status), nullptr);
  EXPECT_EQ(status.GetSensorStatus(ePosSensorMachineOrientation), 14);  // Not Enough Movement
}

TEST_F(StandardCalculatorTest, WithoutAPositioningSensorTheBladeSitsAtTheOrigin) {
  m_machine.m_nMastSensorType = 0;
  m_machine.m_bHasCrossSlopeSensor = true;
  m_settings->Set({7, 1, 0, false, 0});
  auto calculator = Make();
  calculator->OnCrossSlopeData(Angle(30, 0.02));
  CMachinePositionStatus status;
  std::shared_ptr<CMachinePosition> p = calculator->RunCycle(status);
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(p->RightPosition.z - p->LeftPosition.z, 3.0 * std::sin(0.02), 1e-12);
  EXPECT_NEAR(p->BladeRoll, -0.02, 1e-12);
  EXPECT_EQ(calculator->GetCycleInputs().fHorizontalSpeed, kNoSpeed);
}

TEST_F(StandardCalculatorTest, MissingTipsLeaveTheBladeHeadingAbsent) {
  auto calculator = Make();
  calculator->OnMachineGear(1);
  Drive(*calculator, 40);
  m_clock.Advance(100);
  calculator->OnGNSSData(Fix({kNoValue, kNoValue, kNoValue}));
  ASSERT_FALSE(calculator->m_vecRecords.empty());
  const CMachinePosition& p = *calculator->m_vecRecords.back();
  EXPECT_EQ(p.LeftPosition.x, kNoValue);
  EXPECT_EQ(p.CentrePosition.x, kNoValue);
  EXPECT_EQ(p.BladeOrientation, kNoValue);
}

TEST_F(StandardCalculatorTest, APlaceholderFixGivesNoSpeedOnEitherSide) {
  auto calculator = Make();
  calculator->OnMachineGear(1);
  Drive(*calculator, 30);
  ASSERT_NEAR(calculator->GetCycleInputs().fHorizontalSpeed, 1.5f, 1e-3);

  // Quality 2: the cycle runs on (0, 0, 0) at the current tick.
  m_clock.Advance(100);
  calculator->OnGNSSData(Fix(m_antenna + C3DCoord{0, 0.15, 0}, 2));
  CMachinePositionStatus status;
  calculator->RunCycle(status);
  ExpectNear(calculator->GetCycleInputs().reference, {0, 0, 0});
  EXPECT_EQ(calculator->GetCycleInputs().fHorizontalSpeed, kNoSpeed);

  // The first real fix after it is no step from the placeholder; the next one gives a speed that
  // starts from a fresh filter.
  m_antenna = m_antenna + C3DCoord{0, 0.15, 0};
  Drive(*calculator, 1);
  EXPECT_EQ(calculator->GetCycleInputs().fHorizontalSpeed, kNoSpeed);
  EXPECT_EQ(calculator->GetCycleInputs().fVerticalSpeed, kNoSpeed);
  Drive(*calculator, 1);
  EXPECT_NE(calculator->GetCycleInputs().fHorizontalSpeed, kNoSpeed);
  EXPECT_LT(calculator->GetCycleInputs().fHorizontalSpeed, 1.0f);
}

TEST_F(StandardCalculatorTest, PlaceholderFixWithALaserMethodTakesTheLeftLiftHeight) {
  m_settings->Set({9, 3, 0, false, 0});
  auto calculator = Make();
  calculator->m_lifts[0] = CLiftSensorData(70, 1.25, kNoValue, eSensorDataValid, GetCurrentTickCount());
  calculator->OnGNSSData(Fix(m_antenna, 1));
  CMachinePositionStatus status;
  calculator->RunCycle(status);
  ExpectNear(calculator->GetCycleInputs().reference, {0, 0, 1.25});
  EXPECT_TRUE(calculator->GetCycleInputs().bPlaceholderPosition);
}

TEST_F(StandardCalculatorTest, TheCompactionMeterGetsOnlyPresentSpeedsAndPitches) {
  auto calculator = Make();
  std::vector<std::pair<double, double>> sent;
  CStandardMachinePositionCalculator::CHandlerLinks links;
  links.compactionMeter = [&sent](double speed, double pitch) { sent.emplace_back(speed, pitch); };
  calculator->SetHandlerLinks(links);
  calculator->OnMachineGear(1);
  Drive(*calculator, 40);
  ASSERT_FALSE(sent.empty());
  EXPECT_NEAR(sent.back().first, 1.5, 1e-3);
  EXPECT_NEAR(sent.back().second, 0, 1e-9);
  // A placeholder fix has no speed: nothing goes to the meter.
  const size_t before = sent.size();
  m_clock.Advance(100);
  calculator->OnGNSSData(Fix(m_antenna, 2));
  EXPECT_EQ(sent.size(), before);
}

TEST_F(StandardCalculatorTest, ASecondWithoutAFixResetsTheSpeeds) {
  auto calculator = Make();
  calculator->OnMachineGear(1);
  Drive(*calculator, 30);
  m_clock.Advance(1000);
  m_antenna = m_antenna + C3DCoord{0, 1.5, 0};
  calculator->OnGNSSData(Fix(m_antenna));
  EXPECT_EQ(calculator->GetCycleInputs().fHorizontalSpeed, kNoSpeed);
  m_clock.Advance(999);
  m_antenna = m_antenna + C3DCoord{0, 1.5, 0};
  calculator->OnGNSSData(Fix(m_antenna));
  EXPECT_NE(calculator->GetCycleInputs().fHorizontalSpeed, kNoSpeed);
}

TEST_F(StandardCalculatorTest, TheSpeedCutoffStaysBelowHalfTheSampleRate) {
  struct CCase {
    int nMastSensorType;
    int nQYJType;
    int nInterval;  // 10 ms units
    double dCutoff;
  } const cases[] = {
      {2, 0, 5, 5.0},    // 20 Hz: the configured 5 Hz
      {2, 0, 10, 4.0},   // 10 Hz
      {1, 0, 100, 0.4},  // 1 Hz
      {3, 2, 10, 4.0},   // total station at 10 Hz
      {3, 1, 10, 2.4},   // total station at 6 Hz
  };
  for (const CCase& c : cases) {
    m_machine.m_nMastSensorType = c.nMastSensorType;
    m_machine.m_nQYJType = c.nQYJType;
    auto calculator = Make();
    calculator->SetFirstReceiverInterval(c.nInterval);
    calculator->SetSecondReceiverInterval(c.nInterval);
    EXPECT_NEAR(calculator->GetSpeedFilterCutoff(), c.dCutoff, 1e-12) << c.nMastSensorType << "/" << c.nInterval;
  }
}

TEST_F(StandardCalculatorTest, LiftAndMastStatusesMapToTheirEntries) {
  struct CRow {
    int nStatus;
    int nLaser, nSonic, nMast;
  } const rows[] = {
      {0, 1, 1, 1},  {1, 54, 58, 4},  {4, 3, 3, 3},  {7, 57, 3, 5},  {8, 56, 3, 5}, {9, 60, 3, 5},
      {10, 3, 3, 6}, {11, 59, 59, 5}, {13, 3, 3, 7}, {18, 55, 3, 5}, {19, 3, 3, 5}, {3, 3, 3, 5},
  };
  m_machine.m_bLeftMastFitted = true;
  m_machine.m_bLeftElectricMast = true;
  m_machine.m_isDeviceRequired = [](int device) { return device == 49; };
  auto calculator = Make();
  for (const CRow& row : rows) {
    for (int component : {70, 76}) {
      calculator->m_lifts[0] = CLiftSensorData(component, 0.5, kNoValue, row.nStatus, GetCurrentTickCount());
      calculator->m_masts[0] = Angle(49, 0.1, row.nStatus);
      CMachinePositionStatus status;
      calculator->RunCycle(status);
      if (component == 76) {
        EXPECT_EQ(status.GetSensorStatus(ePosSensorLeftSonic), row.nSonic) << row.nStatus;
      } else {
        EXPECT_EQ(status.GetSensorStatus(ePosSensorLeftLaser), row.nLaser) << row.nStatus;
      }
      EXPECT_EQ(status.GetSensorStatus(ePosSensorLeftEM), row.nMast) << row.nStatus;
    }
  }
  // Without the mast device required, no data leaves the electric-mast entry alone.
  m_machine.m_isDeviceRequired = nullptr;
  auto optional = Make();
  optional->m_masts[0] = Angle(49, 0.1, eSensorDataNoData);
  CMachinePositionStatus status;
  optional->RunCycle(status);
  EXPECT_EQ(status.GetSensorStatus(ePosSensorLeftEM), 0);
}

TEST_F(StandardCalculatorTest, AngleSensorsReportTheirInputs) {
  m_machine.m_bHasCrossSlopeSensor = true;
  m_machine.m_bHasBladePitchSensor = true;
  m_machine.m_bHasRotationSensor = true;
  m_machine.m_bUsesPitchSensor = true;
  m_machine.m_bUsesMainFallSensor = true;
  auto calculator = Make();
  CMachinePositionStatus status;
  calculator->RunCycle(status);
  for (int entry : {ePosSensorBladeSlope, ePosSensorBladePitch, ePosSensorBladeRotation, ePosSensorMachinePitch})
    EXPECT_EQ(status.GetSensorStatus(entry), 3) << entry;

  calculator->OnCrossSlopeData(Angle(30, 0.02, 5));
  calculator->OnBladePitchData(Angle(31, 0.1));
  calculator->OnRotationData(Angle(47, 0.3));
  calculator->OnMachinePitchData(Angle(33, 0.04, 19));
  CMachinePositionStatus second;
  calculator->RunCycle(second);
  EXPECT_EQ(second.GetSensorStatus(ePosSensorBladeSlope), 61);
  EXPECT_EQ(second.GetSensorStatus(ePosSensorBladePitch), 1);
  EXPECT_EQ(second.GetSensorStatus(ePosSensorBladeRotation), 1);
  EXPECT_EQ(second.GetSensorStatus(ePosSensorMachinePitch), 1);
  EXPECT_DOUBLE_EQ(calculator->GetCycleInputs().dCrossSlope, 0.02);
  EXPECT_DOUBLE_EQ(calculator->GetCycleInputs().dMachinePitch, 0.04);

  // Sensor mode 3 reads the cross slope sensor as the blade pitch when that sensor is missing.
  m_machine.m_bBladePitchDeviceMissing = true;
  auto mode3 = Make();
  mode3->OnConfigurationChange(48, 3);
  mode3->OnCrossSlopeData(Angle(30, 0.07));
  CMachinePositionStatus third;
  mode3->RunCycle(third);
  EXPECT_EQ(mode3->GetSensorMode(), 3);
  EXPECT_EQ(mode3->GetCycleInputs().dCrossSlope, kNoValue);
  EXPECT_DOUBLE_EQ(mode3->GetCycleInputs().dBladePitch, 0.07);
}

TEST_F(StandardCalculatorTest, TwoReceiversTakeTheHeadingFromTheBaseline) {
  m_machine.m_nMastSensorType = 1;
  m_options.m_bLaserReceiverPosition = true;
  auto calculator = Make();
  // The slave 2.6 m east of the master: the machine faces north.
  for (int i = 0; i < 3; ++i) {
    m_clock.Advance(100);
    calculator->OnGNSSData(Fix({100, 10, 50}, 6, 1));
    calculator->OnGNSSData(Fix({102.6, 10, 50}, 6, 2));
  }
  CMachinePositionStatus status;
  std::shared_ptr<CMachinePosition> p = calculator->RunCycle(status);
  ASSERT_NE(p, nullptr);
  ExpectNear(calculator->GetCycleInputs().baseline, {2.6, 0, 0});
  EXPECT_NEAR(p->VelocityAzimuth, 0, 1e-9);
  EXPECT_NEAR(p->InterAntennaDistance, 2.6, 1e-12);
  ExpectNear(p->LeftPosition, {99.8, 10, 48}, 1e-9);
  ExpectNear(p->RightPosition, {102.8, 10, 48}, 1e-9);

  // Without the slave's position there is no baseline and no record.
  m_clock.Advance(100);
  calculator->OnGNSSData(Fix({kNoValue, kNoValue, kNoValue}, 6, 2));
  CMachinePositionStatus missing;
  EXPECT_EQ(calculator->RunCycle(missing), nullptr);

  // Nor after the no-data record that a silent receiver's handler sends: no blade about the
  // site's origin.
  m_clock.Advance(100);
  calculator->OnGNSSData(Fix({100, 10, 50}, 6, 1));
  calculator->OnGNSSData(Fix({102.6, 10, 50}, 6, 2));
  m_clock.Advance(1100);
  calculator->OnGNSSData(CGPSPositionData(2, eSensorDataNoData, GetCurrentTickCount()));
  CMachinePositionStatus silent;
  EXPECT_EQ(calculator->RunCycle(silent), nullptr);
}

TEST_F(StandardCalculatorTest, TwoReceiverTipsMatchTheScipyFrames) {
  // testdata/position/blade_tips.csv is made with scipy by tools/make_position_references.py.
  const std::vector<CReferenceRow> rows = ReadReferenceTable("position/blade_tips.csv");
  ASSERT_EQ(rows.size(), 9u);
  m_machine.m_nMastSensorType = 1;
  for (const CReferenceRow& row : rows) {
    const std::vector<double>& v = row.vecValues;
    auto calculator = Make();
    m_clock.Advance(100);
    calculator->OnGNSSData(Fix({v[0], v[1], v[2]}, 6, 1));
    calculator->OnGNSSData(Fix({v[3], v[4], v[5]}, 6, 2));
    CMachinePositionStatus status;
    std::shared_ptr<CMachinePosition> p = calculator->RunCycle(status);
    ASSERT_NE(p, nullptr);
    ExpectNear(p->LeftPosition, {v[6], v[7], v[8]});
    ExpectNear(p->RightPosition, {v[9], v[10], v[11]});
  }
}

TEST_F(StandardCalculatorTest, ATrackingTotalStationGivesTheTargetPosition) {
  m_machine.m_nMastSensorType = 3;
  auto calculator = Make();
  CQYJSensorData record;
  record.SetStatus(eSensorDataValid);
  record.m_target = {20, 30, 40};
  for (int mode : {12, 13, 5}) {
    m_clock.Advance(150);
    record.m_nStatusCode = mode;
    record.SetTimeStamp(GetCurrentTickCount() - 20);
    calculator->OnTotalStationData(record);
    CMachinePositionStatus status;
    calculator->RunCycle(status);
    if (mode == 5) {
      EXPECT_TRUE(calculator->GetCycleInputs().bPlaceholderPosition);
      EXPECT_EQ(calculator->GetCycleInputs().dwPositionTime, GetCurrentTickCount());
    } else {
      ExpectNear(calculator->GetCycleInputs().reference, {20, 30, 40});
      EXPECT_EQ(calculator->GetCycleInputs().dwPositionTime, GetCurrentTickCount() - 20);
    }
  }
}

TEST_F(StandardCalculatorTest, MethodElevenCopiesTheGuidedSideHeight) {
  // Method 11 is no 3D method: no record starts a cycle, so the test runs one every epoch.
  m_settings->Set({11, 3, 0, false, 0});
  m_machine.m_bHasCrossSlopeSensor = true;
  auto run = [this](CTestStandardCalculator& calculator) {
    calculator.OnMachineGear(1);
    calculator.OnCrossSlopeData(Angle(30, 0.1));
    std::shared_ptr<CMachinePosition> p;
    m_antenna = {100, 0, 50};
    for (int i = 0; i < 40; ++i) {
      Drive(calculator, 1);
      CMachinePositionStatus status;
      p = calculator.RunCycle(status);
    }
    return p;
  };
  auto copied = Make();
  std::shared_ptr<CMachinePosition> p = run(*copied);
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(p->LeftPosition.z, m_antenna.z - 0.2 * std::sin(0.1) - 2 * std::cos(0.1), 1e-6);
  EXPECT_DOUBLE_EQ(p->RightPosition.z, p->LeftPosition.z);

  m_machine.m_singleSideHeightSuppressed = [] { return true; };
  auto suppressed = Make();
  p = run(*suppressed);
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(p->RightPosition.z - p->LeftPosition.z, 3.0 * std::sin(0.1), 1e-6);
}

// After every cycle with a record the total station is told the mast its target sits on: the
// record's left mast vector for side code 1, the right one for 2, nothing for a centre (3) target.
TEST_F(StandardCalculatorTest, EachRecordTellsTheTotalStationItsTargetsMast) {
  for (int side : {1, 2, 3}) {
    m_machine.m_nMastSideCode = side;
    auto calculator = Make();
    std::vector<C3DCoord> handed;
    CStandardMachinePositionCalculator::CHandlerLinks links;
    links.totalStationMast = [&handed](const C3DCoord& mast) { handed.push_back(mast); };
    calculator->SetHandlerLinks(std::move(links));
    calculator->OnMachineGear(1);
    Drive(*calculator, 20);
    ASSERT_FALSE(calculator->m_vecRecords.empty()) << "side " << side;
    const CMachinePosition& last = *calculator->m_vecRecords.back();
    if (side == 3) {
      EXPECT_TRUE(handed.empty());
    } else {
      ASSERT_EQ(handed.size(), calculator->m_vecRecords.size()) << "side " << side;
      ExpectNear(handed.back(), side == 1 ? last.LeftMastUnitVector : last.RightMastUnitVector);
    }
  }
}

TEST_F(StandardCalculatorTest, TheOutlineHoldsTipsFrontAndBack) {
  m_options.m_dMachineFrontForwardOfBlade = 2;
  m_options.m_dMachineBodyBackFromBlade = 5;
  auto calculator = Make();
  calculator->OnMachineGear(1);
  const C3DCoord antenna = Drive(*calculator, 40);
  const CMachinePosition& p = *calculator->m_vecRecords.back();
  ASSERT_EQ(p.m_nOutlinePointCount, 6);
  const double x[] = {99.8, 102.8, 99.8, 102.8, 102.8, 99.8};
  const double y[] = {0, 0, 2, 2, -5, -5};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(p.m_adOutline[i][0], x[i], 1e-6) << i;
    EXPECT_NEAR(p.m_adOutline[i][1], antenna.y + y[i], 1e-6) << i;
  }
}

TEST_F(StandardCalculatorTest, LaserAugmentationLiftsTheTipsOntoTheLaserPlane) {
  m_machine.m_bLaserAugmentation = true;
  m_machine.m_bHasQJ655Mast = true;
  auto calculator = Make();
  // The plane 5 cm above where GNSS puts the strike, as benched.
  CLaserAugmentationSettings settings;
  settings.m_bUsedForGuidance = true;
  settings.m_nGuidanceMethod = 0;
  settings.m_dReceiverHeight = 0.3;
  settings.m_benchPoint = {0, 0, 49.9};
  settings.m_dExpectedOffset = 0.05;
  CLaserAugmentationCalculator::CCollaborators collaborators;
  collaborators.readSettings = [settings] { return settings; };
  collaborators.bReceiverConnected = true;
  calculator->SetLaserAugmentation(std::make_unique<CLaserAugmentationCalculator>(collaborators));
  double handedOn = kNoValue;
  CStandardMachinePositionCalculator::CHandlerLinks links;
  links.augmentationCorrection = [&handedOn](double correction) { handedOn = correction; };
  calculator->SetHandlerLinks(links);
  calculator->OnMachineGear(1);
  for (int i = 0; i < 40; ++i) {
    calculator->OnLaserCatcherData(CLiftSensorData(48, 0.15, 1.2, eSensorDataValid, GetCurrentTickCount()));
    Drive(*calculator, 1);
  }
  const CLaserAugmentationCalculator& laser = *calculator->GetLaserAugmentation();
  EXPECT_EQ(laser.GetState(), CLaserAugmentationCalculator::eCorrecting);
  EXPECT_NEAR(laser.GetCorrection(), 0.05, 1e-9);
  EXPECT_NEAR(handedOn, 0.05, 1e-9);  // to the master receiver
  const CMachinePosition& p = *calculator->m_vecRecords.back();
  EXPECT_NEAR(p.LeftPosition.z, 48.05, 1e-6);
  EXPECT_NEAR(p.RightPosition.z, 48.05, 1e-6);
  // The laser augmentation calculator reports its own code (17 "No Laser Transmitter Setup": these
  // settings give no transmitter position), not the "No Data" of a configuration without one.
  EXPECT_EQ(calculator->m_vecStatuses.back().GetSensorStatus(ePosSensorLaserAugmentation), 17);
}

TEST_F(StandardCalculatorTest, TerrainRecordingHintsWhileDrivingForwards) {
  struct CCase {
    bool bOn;
    int nMode;
    unsigned uDirectionEvent;
    int nHint;
  } const cases[] = {{true, 3, 17, 4}, {true, 5, 17, 4}, {true, 4, 17, 0}, {false, 3, 17, 0}, {true, 3, 18, 0}};
  for (const CCase& c : cases) {
    m_options.m_bTerrainRecordingOn = c.bOn;
    m_options.m_nTerrainRecordingMode = c.nMode;
    auto calculator = Make();
    calculator->OnMachineGear(1);
    calculator->OnSimpleUIEvent(c.uDirectionEvent, 0);
    Drive(*calculator, 30);
    ASSERT_FALSE(calculator->m_vecRecords.empty());
    EXPECT_EQ(calculator->m_vecRecords.back()->m_nControlsHint, c.nHint) << c.nMode << " " << c.uDirectionEvent;
  }
}

// The controls state manager as the calculator meets it: the status receiver that also answers
// the controls state queries.
class CControlsWord final : public CPositionStatusReceiver, public CControlsStateInterface {
 public:
  void UpdatePositionStatus(const std::shared_ptr<const CMachinePositionStatus>&, DWORD) override {}
  void SetDesignState(int, DWORD) override {}
  void SetDataLoading(bool) override {}
  void OnGuidanceSettingsChanged() override {}
  void Reset() override {}
  BYTE GetControlsMask(int selector) const override { return selector == 3 ? m_bActive : 0; }
  int GetInterlockState() const override { return m_nInterlock; }
  BYTE m_bActive = 0;
  int m_nInterlock = 5;
};

// With a blade valve under automatics the controls state manager decides the hint (4 in interlock
// state 2, else 0, whatever terrain recording says); with none, or without a manager, terrain
// recording does. A machine with a blade-on-ground sensor (not a dozer with blade pitch) never
// asks the manager.
TEST_F(StandardCalculatorTest, UnderAutomaticsTheControlsStateGivesTheRecordingHint) {
  struct CCase {
    bool bManager;
    BYTE bActive;
    int nInterlock;
    bool bTerrainRecording;
    bool bBladeOnGround;
    int nHint;
  } const cases[] = {
      {true, 4, 2, false, false, 4}, {true, 1, 2, true, false, 4},   {true, 4, 0, true, false, 0},
      {true, 8, 2, false, false, 0}, {true, 8, 2, true, false, 4},   {true, 0, 2, true, false, 4},
      {false, 4, 2, true, false, 4}, {false, 4, 2, false, false, 0}, {true, 4, 2, false, true, 0},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bManager << " " << int(c.bActive) << " " << c.nInterlock << " "
                                    << c.bTerrainRecording << " " << c.bBladeOnGround);
    m_options.m_bTerrainRecordingOn = c.bTerrainRecording;
    m_options.m_nTerrainRecordingMode = 3;
    m_machine.m_bHasBladeOnGroundSensor = c.bBladeOnGround;
    CControlsWord controls;
    controls.m_bActive = c.bActive;
    controls.m_nInterlock = c.nInterlock;
    CMachinePositionCalculator::CCollaborators collaborators;
    collaborators.pSettings = m_settings;
    collaborators.gnss.nAccuracyMode = 1;
    if (c.bManager) collaborators.pControls = &controls;
    auto calculator =
        std::make_unique<CTestStandardCalculator>(std::move(collaborators), m_machine, m_options,
                                                  CTestStandardCalculator::DozerInputs(m_machine.m_nMastSensorType));
    calculator->OnMachineGear(1);
    calculator->OnSimpleUIEvent(17, 0);  // driving forwards
    Drive(*calculator, 30);
    ASSERT_FALSE(calculator->m_vecRecords.empty());
    EXPECT_EQ(calculator->m_vecRecords.back()->m_nControlsHint, c.nHint);
  }
}

TEST_F(StandardCalculatorTest, UnderAutomaticsTheDesignSlopeRollsTheBlade) {
  // Rolling the blade in automatics: the design slope along the travel, less the machine pitch,
  // split by the blade rotation between the cross slope and the blade pitch.
  m_options.m_bControlsRollSource = true;
  m_machine.m_bUsesMainFallSensor = true;
  m_machine.m_bHasCrossSlopeSensor = true;
  m_machine.m_bHasBladePitchSensor = true;
  m_machine.m_bHasRotationSensor = true;
  Facts().m_auControlsFlags[3] = 1;
  auto calculator = Make();
  calculator->OnMachineGear(1);
  calculator->OnMachinePitchData(Angle(33, 0.0));
  calculator->OnCrossSlopeData(Angle(30, 0.02));
  calculator->OnBladePitchData(Angle(31, 0.03));
  calculator->OnRotationData(Angle(47, 0.1));
  Drive(*calculator, 40);
  auto plane = std::make_shared<CDesignPlaneParameters>(GetCurrentTickCount());
  plane->m_nResult = 1;
  plane->m_normal = {0, -0.05, 1};  // rising 5 % to the north
  calculator->OnDesignPlane(plane);
  CMachinePositionStatus status;
  ASSERT_NE(calculator->RunCycle(status), nullptr);
  const double e = std::atan(0.05);
  EXPECT_NEAR(std::asin(calculator->GetBasis().m_x.z), 0.02 + e * std::sin(-0.1), 1e-9);
  EXPECT_NEAR(calculator->GetBasis().m_dBladePitch, 0.03 + e * std::cos(-0.1), 1e-9);

  // A stale plane rolls nothing, and in automatics leaves the blade pitch to the solve, off design.
  m_clock.Advance(1000);
  CMachinePositionStatus stale;
  ASSERT_NE(calculator->RunCycle(stale), nullptr);
  EXPECT_NEAR(std::asin(calculator->GetBasis().m_x.z), 0.02, 1e-9);
  EXPECT_EQ(stale.GetSensorStatus(ePosSensorBladePitch), 52);
}

// Without the blade roll in automatics the design slope along the blade's forward axis gives the
// blade pitch; only a blade pitch left without a slope is off design, and not on a 2D plane.
TEST_F(StandardCalculatorTest, UnderAutomaticsTheDesignSlopeGivesTheBladePitch) {
  m_options.m_bControlsRollSource = true;
  m_options.m_bUseBladeRollInAutos = false;
  m_machine.m_bUsesMainFallSensor = true;
  m_machine.m_bHasCrossSlopeSensor = true;
  m_machine.m_bHasBladePitchSensor = true;
  m_machine.m_bHasRotationSensor = true;
  Facts().m_auControlsFlags[3] = 1;
  struct CCase {
    const char* szWhat;
    int nResult;  // -1: no plane
    DWORD dwAge;
    bool bPitch;      // the blade pitch has a value
    bool bOffDesign;  // the blade pitch entry says 52
  } const cases[] = {
      {"fresh design plane", 1, 0, true, false},
      {"stale design plane", 1, 1000, false, true},
      {"no plane", -1, 0, false, true},
      {"2D plane", 2, 0, false, false},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.szWhat);
    auto calculator = Make();
    calculator->OnMachineGear(1);
    calculator->OnMachinePitchData(Angle(33, 0.0));
    calculator->OnCrossSlopeData(Angle(30, 0.0));
    calculator->OnBladePitchData(Angle(31, 0.03));
    calculator->OnRotationData(Angle(47, 0.0));
    Drive(*calculator, 40);
    CMachinePositionStatus first;
    ASSERT_NE(calculator->RunCycle(first), nullptr);
    if (c.nResult >= 0) {
      auto plane = std::make_shared<CDesignPlaneParameters>(GetCurrentTickCount());
      plane->m_nResult = c.nResult;
      plane->m_normal = {0, -0.05, 1};  // rising 5 % to the north, the way the blade faces
      calculator->OnDesignPlane(plane);
    }
    m_clock.Advance(c.dwAge);
    CMachinePositionStatus status;
    calculator->RunCycle(status);
    if (c.bPitch) {
      EXPECT_NEAR(calculator->GetBasis().m_dBladePitch, std::atan(0.05), 1e-9);
    }
    EXPECT_EQ(status.GetSensorStatus(ePosSensorBladePitch) == 52, c.bOffDesign);
  }
}

TEST_F(StandardCalculatorTest, TheTwoDimensionalDesignPlaneFollowsTheMethod) {
  struct CCase {
    int nMethod;
    unsigned uModeEvent;  // 'A' normal, 'H' benching with autos, 'C' controller test
    int nResult;          // -1: no plane
  } const cases[] = {{9, 'A', 2}, {10, 'A', 2}, {11, 'A', 2}, {7, 'A', 2}, {0, 'A', -1}, {0, 'H', 2}, {9, 'C', -1}};
  for (const CCase& c : cases) {
    m_settings->Set({c.nMethod, 3, 3, false, 0});
    auto calculator = Make();
    calculator->OnSimpleUIEvent(c.uModeEvent, 0);
    CMachinePosition position(GetCurrentTickCount());
    position.LeftPosition = {0, 0, 10};
    position.RightPosition = {3, 0, 10};
    position.CentrePosition = {1.5, 0, 10};
    position.MachOrientation = 0;
    std::shared_ptr<CDesignPlaneParameters> plane = calculator->CalculateDesignPlane(position);
    if (c.nResult < 0) {
      EXPECT_EQ(plane, nullptr) << c.nMethod << " " << c.uModeEvent;
    } else {
      ASSERT_NE(plane, nullptr) << c.nMethod << " " << c.uModeEvent;
      EXPECT_EQ(plane->m_nResult, c.nResult) << c.nMethod;
    }
  }
}

TEST_F(StandardCalculatorTest, TheDiagnosticsSnapshotHoldsTheSensorsTheMachineUses) {
  m_machine.m_bHasRotationSensor = true;
  m_machine.m_bLeftElectricMast = true;
  m_machine.m_bBladePitchDeviceMissing = true;
  m_machine.m_bCrossSlopeDeviceMissing = true;
  auto calculator = Make();
  calculator->OnRotationData(Angle(47, 0.2));
  calculator->OnLeftMastData(Angle(49, 0.4));
  std::vector<std::pair<int, int>> linked;  // (to side, kind)
  CStandardMachinePositionCalculator::CHandlerLinks links;
  links.otherMast = [&linked](int side, const CSensorData& record) { linked.emplace_back(side, record.GetKind()); };
  calculator->SetHandlerLinks(links);
  calculator->OnRightMastData(Angle(50, 0.5));
  EXPECT_EQ(linked, (std::vector<std::pair<int, int>>{{0, 50}}));  // the right mast's record to the left
  calculator->OnCrossSlopeData(Angle(30, 0.01));
  std::shared_ptr<CCANSensorDiagnostics> diagnostics = calculator->GetCANSensorDiagnostics();
  ASSERT_NE(diagnostics, nullptr);
  ASSERT_NE(diagnostics->Get(47), nullptr);
  EXPECT_DOUBLE_EQ(static_cast<const CTypicalSensorData&>(*diagnostics->Get(47)).m_dValue, 0.2);
  ASSERT_NE(diagnostics->Get(49), nullptr);
  EXPECT_EQ(diagnostics->Get(50), nullptr);  // no right electric mast
  EXPECT_EQ(diagnostics->Get(30), nullptr);  // no cross slope sensor, and its device is missing
}

class DipReductionTest : public StandardCalculatorTest {
 protected:
  // Rotation records 100 ms apart whose change gives the rate (rad/s).
  void Rotate(CTestStandardCalculator& calculator, double rate) {
    m_clock.Advance(100);
    m_dRotation += rate * 0.1;
    calculator.OnRotationData(Angle(47, m_dRotation));
    calculator.DoPeriodicProcessing(GetCurrentTickCount());
  }
  double m_dRotation = 0;
  const double m_dHigh = 4.4 * kPi / 180;
};

TEST_F(DipReductionTest, BelowTheHighThresholdItHoldsFor480Milliseconds) {
  m_options.m_bDipHighLowMethod = false;
  auto calculator = Make();
  calculator->OnRotationData(Angle(47, 0));
  Rotate(*calculator, m_dHigh * 2);
  EXPECT_TRUE(calculator->IsDipReductionActive());
  Rotate(*calculator, 0);  // the timer starts
  // Back above the threshold before it runs out: the timer stops and the reduction stays on.
  for (int i = 0; i < 6; ++i) Rotate(*calculator, m_dHigh * 2);
  EXPECT_TRUE(calculator->IsDipReductionActive());

  Rotate(*calculator, 0);
  const DWORD fell = GetCurrentTickCount();
  m_clock.Advance(479);
  calculator->DoPeriodicProcessing(GetCurrentTickCount());
  EXPECT_TRUE(calculator->IsDipReductionActive());
  m_clock.Advance(fell + 480 - GetCurrentTickCount());
  calculator->DoPeriodicProcessing(GetCurrentTickCount());
  EXPECT_FALSE(calculator->IsDipReductionActive());
}

TEST_F(DipReductionTest, SwitchedOffItNeverHoldsTheValves) {
  m_options.m_bDipReductionEnabled = false;
  auto calculator = Make();
  calculator->OnRotationData(Angle(47, 0));
  for (int i = 0; i < 3; ++i) Rotate(*calculator, m_dHigh * 2);
  EXPECT_FALSE(calculator->IsDipReductionActive());
}

TEST_F(DipReductionTest, EachChangeOfStateHoldsFor980Milliseconds) {
  auto calculator = Make();
  calculator->OnRotationData(Angle(47, 0));
  const double low = 0.7 * kPi / 180;
  Rotate(*calculator, (low + m_dHigh) / 2);  // between the thresholds: no change
  EXPECT_FALSE(calculator->IsDipReductionActive());
  Rotate(*calculator, m_dHigh * 1.01);
  EXPECT_EQ(calculator->GetDipState(), 2);
  // Rotating on fast changes nothing; the change holds it for 980 ms.
  for (int i = 0; i < 9; ++i) Rotate(*calculator, m_dHigh * 1.01);
  EXPECT_TRUE(calculator->IsDipReductionActive());
  m_clock.Advance(79);
  calculator->DoPeriodicProcessing(GetCurrentTickCount());
  EXPECT_TRUE(calculator->IsDipReductionActive());
  m_clock.Advance(1);
  calculator->DoPeriodicProcessing(GetCurrentTickCount());
  EXPECT_FALSE(calculator->IsDipReductionActive());
  m_clock.Advance(20);
  calculator->OnRotationData(Angle(47, m_dRotation));  // stopped: back to low
  EXPECT_EQ(calculator->GetDipState(), 0);
  EXPECT_TRUE(calculator->IsDipReductionActive());
}

TEST_F(DipReductionTest, RecordsFarApartOrAtTheSameTimeGiveNoRate) {
  auto calculator = Make();
  calculator->OnRotationData(Angle(47, 0));
  m_clock.Advance(450);  // rounds to 500 ms
  calculator->OnRotationData(Angle(47, 1.0));
  EXPECT_FALSE(calculator->IsDipReductionActive());
  calculator->OnRotationData(Angle(47, 2.0));  // same time stamp
  EXPECT_FALSE(calculator->IsDipReductionActive());
  m_clock.Advance(440);  // rounds to 400 ms
  calculator->OnRotationData(Angle(47, 3.0));
  EXPECT_TRUE(calculator->IsDipReductionActive());
}

TEST_F(StandardCalculatorTest, GearsSetTheEstimatorsDirection) {
  auto calculator = Make();
  calculator->OnMachineGear(-1);
  EXPECT_EQ(calculator->GetOrientationEstimator().GetDirectionState(), 1);
  calculator->OnMachineGear(7);
  calculator->OnTravelDirectionEvent(22);
  EXPECT_EQ(calculator->GetOrientationEstimator().GetDirectionState(), 0);
  calculator->OnMachineGear(6);
  EXPECT_EQ(calculator->GetOrientationEstimator().GetDirectionState(), 0);
}

TEST_F(StandardCalculatorTest, ValveCalibrationFeedsNoEstimatorAndMarksEveryRecord) {
  auto calculator = Make();
  calculator->OnMachineGear(1);
  Drive(*calculator, 40);
  const size_t buffered = calculator->GetOrientationEstimator().GetBuffer().size();
  calculator->OnSimpleUIEvent('F', 0);  // valve calibration; the direction points are cleared
  calculator->OnSimpleUIEvent(74, 0);   // direction point A here
  ASSERT_EQ(calculator->GetControlsMode(), CMachinePositionCalculator::eValveCalibration);
  Drive(*calculator, 20);
  calculator->OnSimpleUIEvent(74, 1);  // point B 3 m further north
  Drive(*calculator, 1);
  EXPECT_EQ(calculator->GetOrientationEstimator().GetBuffer().size(), buffered);
  const CMachinePosition& p = *calculator->m_vecRecords.back();
  EXPECT_EQ(p.m_bValveCalibration, 1);
  EXPECT_NEAR(calculator->GetCycleInputs().dHeading, kHalfPi, 1e-9);
}

}  // namespace

namespace {

// The offset keys over the settings store, where the step reads the sources and writes the offsets.
class OffsetKeysTest : public StandardCalculatorTest {
 protected:
  OffsetKeysTest() {
    DeclareVerticalGuidanceSettingsKeys();
    CVerticalGuidanceSettings::ResetDisplaySettingsToDefaults(true);
  }
  // The sources in the store and in the calculator's view.
  void SetSources(int left, int right) {
    store::CChangeSet set;
    m_stored.SetVerticalGuidanceMethod(eVGMLiftLiftIndependent, &set);
    m_stored.SetLeftSensorType(left, &set);
    m_stored.SetRightSensorType(right, &set);
    store::GetAppSettings().Commit(set, true);
    m_settings->Set({eVGMLiftLiftIndependent, left, right, false, 0});
  }
  // The request kinds published so far.
  std::vector<LONG> RequestKinds() const {
    std::vector<LONG> kinds;
    for (const auto& request : m_requests.All()) kinds.push_back(request->GetType());
    return kinds;
  }

  CRegisteredVerticalGuidanceFakes m_fakes;
  CVerticalGuidanceSettings m_stored;
  CPublishedMessages<CRequest> m_requests;
};

}  // namespace

// Up (24) or down (25) on the sides of the parameter (bit 2 left, bit 0 right): a key beep (10),
// each side's offset stepped by the increment switch's 0.01 m, and the lasers told: the laser
// receivers get both laser offsets (request 62), an electric mast on a laser side moves at once
// (request 33), and without a laser nothing is asked.
TEST_F(OffsetKeysTest, TheOffsetKeysStepTheChosenSidesAndTellTheLasers) {
  SetSources(eGuidanceSourceLaser, eGuidanceSourceSonic);
  auto calculator = Make();
  calculator->OnSimpleUIEvent(24, 4);
  EXPECT_EQ(m_vecBeeps, std::vector<int>{10});
  EXPECT_DOUBLE_EQ(m_stored.GetLeftLaserLiftVerticalOffset(), 0.01);
  ASSERT_EQ(RequestKinds(), std::vector<LONG>{62});
  const auto* offsets = dynamic_cast<const CReceiverVerticalOffsetRequest*>(m_requests.All()[0].get());
  ASSERT_NE(offsets, nullptr);
  EXPECT_DOUBLE_EQ(offsets->m_dFirstOffset, 0.01);
  EXPECT_DOUBLE_EQ(offsets->m_dSecondOffset, 0);
  ASSERT_NE(offsets->GetTimeoutMessage(), nullptr);
  EXPECT_EQ(offsets->GetTimeoutMessage()->GetInterval(), 10000u);

  calculator->OnSimpleUIEvent(25, 1);  // the right side guides by sonic
  EXPECT_DOUBLE_EQ(m_stored.GetRightSonicLiftVerticalOffset(), -0.01);
  EXPECT_DOUBLE_EQ(m_stored.GetLeftLaserLiftVerticalOffset(), 0.01);
  EXPECT_EQ(RequestKinds(), (std::vector<LONG>{62, 62}));

  m_machine.m_bLeftElectricMast = true;
  calculator = Make();
  calculator->OnSimpleUIEvent(24, 4);
  EXPECT_DOUBLE_EQ(m_stored.GetLeftLaserLiftVerticalOffset(), 0.02);
  EXPECT_EQ(RequestKinds(), (std::vector<LONG>{62, 62, 33}));

  SetSources(eGuidanceSourceSonic, eGuidanceSourceSonic);
  calculator->OnSimpleUIEvent(24, 5);
  EXPECT_DOUBLE_EQ(m_stored.GetLeftSonicLiftVerticalOffset(), 0.01);
  EXPECT_DOUBLE_EQ(m_stored.GetRightSonicLiftVerticalOffset(), 0);
  EXPECT_EQ(RequestKinds().size(), 3u) << "no laser, no request";
  EXPECT_EQ(m_vecBeeps, (std::vector<int>{10, 10, 10, 10}));
}

// While benching the keys step only the cross-slope targets (here none: the offsets stay), and
// the controller test ignores them altogether.
TEST_F(OffsetKeysTest, BenchingStepsNoOffsetAndTheControllerTestIgnoresTheKeys) {
  SetSources(eGuidanceSourceLaser, eGuidanceSourceLaser);
  auto calculator = Make();
  calculator->OnSimpleUIEvent('I', 0);  // benching, automatics not allowed
  calculator->OnSimpleUIEvent(24, 5);
  EXPECT_DOUBLE_EQ(m_stored.GetLeftLaserLiftVerticalOffset(), 0);
  EXPECT_DOUBLE_EQ(m_stored.GetRightLaserLiftVerticalOffset(), 0);
  EXPECT_EQ(m_vecBeeps, std::vector<int>{10});
  EXPECT_EQ(RequestKinds(), std::vector<LONG>{62});

  calculator->OnSimpleUIEvent(67, 0);  // the controller test
  calculator->OnSimpleUIEvent(24, 5);
  EXPECT_DOUBLE_EQ(m_stored.GetLeftLaserLiftVerticalOffset(), 0);
  EXPECT_EQ(m_vecBeeps.size(), 1u);
  EXPECT_EQ(RequestKinds().size(), 1u);
}
