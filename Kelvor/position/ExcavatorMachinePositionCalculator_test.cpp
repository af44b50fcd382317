#include "Kelvor/position/ExcavatorMachinePositionCalculator.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Kelvor/position/PositionHistory.h"
#include "Kelvor/position/testing/ExcavatorTestBench.h"
#include "SharedLib/numeric/RotationSolver.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

using C = CExcavatorMachinePositionCalculator;

double Rad(double degrees) { return degrees * kPi / 180.0; }

void ExpectNear(const C3DCoord& actual, const C3DCoord& expected, double tolerance = 1e-9) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The arm plane of a level body facing +y: a direction at angle a is (0, cos a, sin a).
C3DCoord Dir(double a) { return {0, std::cos(a), std::sin(a)}; }

class ExcavatorCalculator : public ExcavatorTestBench {};

TEST_F(ExcavatorCalculator, EveryArmSensorMissingGivesTheDefaultArmOutOfUse) {
  auto calculator = Make();
  calculator->OnDualAxisRecord(Level());
  CMachinePositionStatus status;
  auto record = Cycle(*calculator, &status);
  ASSERT_TRUE(record);
  const double bucketAngle = kHalfPi + std::asin(0.1 / 1.2);
  EXPECT_NEAR(calculator->GetBucketAngle(), bucketAngle, 1e-12);
  const C3DCoord a{0, 0.5, 1.5};
  const C3DCoord b = a + Dir(Rad(80)) * 5.0;
  const C3DCoord g = b + Dir(Rad(80 - 150)) * 2.5;
  const C3DCoord j = g + Dir(Rad(80 - 150 - 160)) * 1.2;
  ExpectNear(record->BoomPivotPosition, a);
  ExpectNear(record->StickPivotPosition, b);
  ExpectNear(record->BucketPivotPosition, g);
  ExpectNear(record->CentrePosition, j);
  ExpectNear(record->LeftPosition, j - C3DCoord{0.5, 0, 0});
  ExpectNear(record->RightPosition, j + C3DCoord{0.5, 0, 0});
  EXPECT_EQ(status.GetSensorStatus(ePosSensorBoom), 50);
  EXPECT_EQ(status.GetSensorStatus(ePosSensorStick), 50);
  EXPECT_EQ(status.GetSensorStatus(ePosSensorBucket), 50);
  EXPECT_EQ(status.GetSensorStatus(ePosSensorBodyPitch), 1);
  EXPECT_NEAR(record->MachinePitch, 0, 1e-12);
  EXPECT_NEAR(record->BladeOrientation, 0, 1e-12);
}

TEST_F(ExcavatorCalculator, ARecordOnDefaultArmAnglesIsPublishedNotValidAndKeptOutOfTheHistory) {
  CHistoryClient* history = RegisterHistoryClient(1000, 5000);
  auto calculator = Make();
  calculator->OnDualAxisRecord(Level());
  MoveTo(300);  // past the first publishing interval
  calculator->CalculateAndPublish(GetCurrentTickCount());
  ASSERT_EQ(m_sink.m_vecPositions.size(), 1u);
  EXPECT_EQ(m_sink.m_vecPositions[0]->m_nValid, 0);
  EXPECT_EQ(m_sink.m_vecPositions[0]->GetStatus()->GetSensorStatus(ePosSensorBoom), 50);
  EXPECT_EQ(GetMachinePositionHistorySize(), 0u);

  // With every arm reading present the record is used.
  calculator->OnTypicalRecord(C::eBoomStore, Reading(36, Rad(30)));
  calculator->OnTypicalRecord(C::eStickStore, Reading(39, Rad(-60) + kPi));
  calculator->OnTypicalRecord(C::eLinkageStore, Reading(41, Rad(-100)));
  MoveTo(600);
  calculator->CalculateAndPublish(GetCurrentTickCount());
  ASSERT_EQ(m_sink.m_vecPositions.size(), 2u);
  EXPECT_EQ(m_sink.m_vecPositions[1]->m_nValid, 1) << m_sink.m_vecPositions[1]->GetStatus()->FormatComponents();
  EXPECT_TRUE(m_sink.m_vecPositions[1]->GetStatus()->AllowsPositionUse())
      << m_sink.m_vecPositions[1]->GetStatus()->FormatComponents();
  EXPECT_EQ(GetMachinePositionHistorySize(), 1u);
  UnregisterHistoryClient(history);
}

TEST_F(ExcavatorCalculator, NoBoomPivotOffsetGivesNoPosition) {
  auto calculator = Make();
  calculator->SetBoomPivotOffset(GetInvalidCoord());
  CMachinePositionStatus status;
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
  calculator->OnExcavatorConfigurationChange(34, 1);
  CMachinePositionStatus setup;
  Cycle(*calculator, &setup);
  EXPECT_EQ(setup.GetSensorStatus(ePosSensorRegistry), 0);
  EXPECT_EQ(setup.GetFlag(), 1);
}

}  // namespace
