/*
 * Checks what the diagnostics bundle holds for different machine set-ups and what goes out on the
 * bus when an averaged result arrives. A test alters m_config where its set-up differs from the
 * bench's, makes a calculator, feeds records straight into the sensor callbacks, runs a cycle if
 * joint angles are wanted, and then reads the bundle. The angle members come from the last cycle,
 * whereas the records come from the stores as they stand, so a test about records alone needs no
 * cycle.
 */
#include <gtest/gtest.h>

#include "Kelvor/position/ExcavatorMachinePositionCalculator.h"
#include "Kelvor/position/ExcavatorMessages.h"
#include "Kelvor/position/testing/ExcavatorTestBench.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "devices/iomanager/CANSensorDiagnostics.h"

namespace {

using C = CExcavatorMachinePositionCalculator;

class ExcavatorDiagnostics : public ExcavatorTestBench {
 protected:
  // The calculator returns the base type; the cast gives access to the angle members, and yields
  // null if no bundle came back or it has another type.
  static std::shared_ptr<CExcavatorCANSensorDiagnostics> Bundle(CTestExcavatorCalculator& calculator) {
    return std::dynamic_pointer_cast<CExcavatorCANSensorDiagnostics>(calculator.GetCANSensorDiagnostics());
  }
};

TEST_F(ExcavatorDiagnostics, BeforeTheFirstCycleOnlyNumberedStoresAndNoAngles) {
  auto calculator = Make();
  auto bundle = Bundle(*calculator);
  ASSERT_TRUE(bundle);
  // ResetStores gives these stores their component numbers at construction, so they appear with no
  // data before a record has come in.
  for (int kind : {36, 39, 41, 42, 43}) {
    ASSERT_TRUE(bundle->Get(kind)) << kind;
    EXPECT_EQ(bundle->Get(kind)->GetStatus(), eSensorDataNoData) << kind;
  }
  EXPECT_FALSE(bundle->Get(37));  // no VA boom on this machine
  EXPECT_FALSE(bundle->Get(45));
  for (double angle : {bundle->m_dBoomAngle, bundle->m_dStickAngle, bundle->m_dBucketAngle, bundle->m_dTiltAngle,
                       bundle->m_dVABoomAngle, bundle->m_dCabRotationAngle, bundle->m_dStickLength})
    EXPECT_EQ(angle, kNoValue);
}

TEST_F(ExcavatorDiagnostics, AnArmModuleSetUpCarriesTheModuleAndTheJointAngles) {
  // The set-up is changed before Make, because the calculator works on its own copy of the
  // configuration.
  m_config.m_dimensions.m_nArmSensorType = 2;
  auto calculator = Make();
  CN7W3ArmSensorData module(45);
  module.SetStatus(0);
  module.m_dBoomAngle = 0.6;
  module.m_dStickAngle = -2.0;
  calculator->OnArmModuleRecord(module);
  calculator->OnDualAxisRecord(Level(0.1, 0.02));
  Cycle(*calculator);
  auto bundle = Bundle(*calculator);
  ASSERT_TRUE(bundle->Get(45));
  ASSERT_TRUE(bundle->Get(44));  // the dual-axis body sensor
  for (int kind : {36, 39, 41}) EXPECT_FALSE(bundle->Get(kind)) << kind;
  EXPECT_DOUBLE_EQ(bundle->m_dBoomAngle, 0.6);
  EXPECT_DOUBLE_EQ(bundle->m_dStickAngle, -2.0);
  // The test gives the module record no bucket reading, so this angle stays absent.
  EXPECT_EQ(bundle->m_dBucketAngle, kNoValue);
}

TEST_F(ExcavatorDiagnostics, TheGyroGoesInOnceAndTheCabRotationWithRotationGuidance) {
  m_config.m_dimensions.m_nBodySensorType = 3;
  m_config.m_facts.m_bRotationGuidanceOn = true;
  auto calculator = Make();
  // Event 150 comes before the record: OnGyroSlopeRecord drops what arrives while the gyro switch
  // is off.
  calculator->OnExcavatorUIEvent(150, 0);
  CGrunoDualChannelData gyro(90, 0, GetCurrentTickCount());
  gyro.m_dChannelA = 0.01;
  gyro.m_dChannelB = 0.02;
  calculator->OnGyroSlopeRecord(gyro);
  calculator->OnTypicalRecord(C::eCabRotationStore, Reading(47, 0.5));
  auto bundle = Bundle(*calculator);
  ASSERT_TRUE(bundle->Get(C::kGyroSlopeComponent));
  EXPECT_TRUE(bundle->Get(47));
  int records = 0;
  for (int kind = 0; kind < CSensorData::kKindCount; ++kind) records += bundle->Get(kind) ? 1 : 0;
  // Tilt, tilt solution, boom, stick, linkage, cab rotation and the one gyro record.
  EXPECT_EQ(records, 7);

  // Averaged readings are negated with their statistics.
  CGrunoDualChannelData averaged(90, eSensorDataAveraged, GetCurrentTickCount());
  // The mean is (0.01 + 0.03) / 2 = 0.02, which the mounting turns into a pitch of -0.02.
  averaged.m_averageA.AddMeasurement(0.01);
  averaged.m_averageA.AddMeasurement(0.03);
  averaged.m_averageB.AddMeasurement(-0.02);
  calculator->OnGyroSlopeRecord(averaged);
  calculator->StartBench(CRequest('0', 1, 10000));  // clears the averaged store
  // The same record is sent again so that the bench has something to average.
  calculator->OnGyroSlopeRecord(averaged);
  std::vector<CMachinePositionCalculator::CBenchCluster> clusters;
  EXPECT_EQ(calculator->CalculateBench(3, 1, &clusters), 18);  // two gyro readings, three wanted
  CMachinePositionStatus status;
  auto benched = std::static_pointer_cast<CExcavatorMachinePosition>(
      calculator->CalculatePosition(GetCurrentTickCount(), status, true));
  ASSERT_TRUE(benched);
  EXPECT_NEAR(benched->MachinePitch, -0.02, 1e-12);  // the negated mean of channel A

  // With the gyro switched off its records are not taken.
  calculator->OnExcavatorUIEvent(151, 0);
  gyro.m_dChannelA = 0.5;
  calculator->OnGyroSlopeRecord(gyro);
  const auto stored = std::static_pointer_cast<const CPitchRollSensorData>(Bundle(*calculator)->Get(92));
  EXPECT_DOUBLE_EQ(stored->m_dPitch, -0.01);  // both channels negated by the mounting of event 150
  EXPECT_DOUBLE_EQ(stored->m_dRoll, -0.02);
}

// The cab rotation angle is the reading less the zero, and only with full rotation guidance; the
// VA boom angle only on a machine with a VA boom.
TEST_F(ExcavatorDiagnostics, CabRotationAndVABoomAnglesOnlyWhereTheMachineHasThem) {
  m_config.m_dimensions.m_dCabRotationZero = 0.2;
  for (bool guidance : {true, false}) {
    SCOPED_TRACE(guidance);
    m_config.m_facts.m_bRotationGuidanceOn = guidance;
    m_config.m_facts.m_bRotationGuidanceFull = guidance;
    auto calculator = Make();
    calculator->OnDualAxisRecord(Level());
    // This reading is stored in both passes; without guidance the bundle leaves out both the
    // record and the angle.
    calculator->OnTypicalRecord(C::eCabRotationStore, Reading(47, 0.5));
    calculator->OnTypicalRecord(C::eVABoomStore, Reading(37, 0.3));
    Cycle(*calculator);
    auto bundle = Bundle(*calculator);
    ASSERT_TRUE(bundle);
    if (guidance) {
      // The reading of 0.5 less the zero of 0.2.
      EXPECT_NEAR(bundle->m_dCabRotationAngle, 0.3, 1e-12);
    } else {
      EXPECT_EQ(bundle->m_dCabRotationAngle, kNoValue);
    }
    // The reading of kind 37 reached its store, yet the machine has no VA boom, so neither the
    // angle nor the record is passed on.
    EXPECT_EQ(bundle->m_dVABoomAngle, kNoValue);
    EXPECT_FALSE(bundle->Get(37));
  }
}

TEST_F(ExcavatorDiagnostics, TheStickLengthIsOnlyABackhoeLoadersWithAnExtendableStick) {
  auto calculator = Make();
  calculator->OnTypicalRecord(C::eEStickStore, Reading(72, 0.3));
  Cycle(*calculator);
  EXPECT_EQ(Bundle(*calculator)->m_dStickLength, kNoValue);
  EXPECT_FALSE(Bundle(*calculator)->Get(72));

  // The first calculator keeps the configuration it was made with, so the flag is tested on a
  // second one.
  m_config.m_facts.m_bBackhoeWithExtendableStick = true;
  auto backhoe = Make();
  backhoe->OnTypicalRecord(C::eEStickStore, Reading(72, 0.3));
  Cycle(*backhoe);
  EXPECT_EQ(Bundle(*backhoe)->m_dStickLength, 2.5);  // no valid measure-up: the retracted length
  EXPECT_TRUE(Bundle(*backhoe)->Get(72));
}

TEST_F(ExcavatorDiagnostics, TheBundleCopiesTheStores) {
  auto calculator = Make();
  calculator->OnTypicalRecord(C::eBoomStore, Reading(36, 0.5));
  auto bundle = Bundle(*calculator);
  // A second reading overwrites the store; the bundle taken before must still show 0.5.
  calculator->OnTypicalRecord(C::eBoomStore, Reading(36, 0.7));
  EXPECT_DOUBLE_EQ(std::static_pointer_cast<const CTypicalSensorData>(bundle->Get(36))->m_dValue, 0.5);
}

}  // namespace

namespace {

TEST_F(ExcavatorDiagnostics, AveragedResultsGoToTheDiagnosticsInABundleOfTheirOwn) {
  auto calculator = Make();
  calculator->OnTypicalRecord(C::eBoomStore, Averaged(36, {0.5}));  // nobody listens yet
  CPublishedMessages<CCANSensorDiagnostics> bundles;
  // Readings that are not averaged go to their store without a message.
  calculator->OnTypicalRecord(C::eBoomStore, Reading(36, 0.5));
  EXPECT_TRUE(bundles.Messages().empty());
  calculator->OnTypicalRecord(C::eBoomStore, Averaged(36, {0.5, 0.7}));
  ASSERT_EQ(bundles.Messages().size(), 1u);
  const auto boom = std::static_pointer_cast<const CTypicalSensorData>(bundles.Messages()[0].Get(36));
  ASSERT_TRUE(boom);
  EXPECT_EQ(boom->m_average.m_dwCount, 2u);
  // The published bundle holds just the record that caused it, unlike the full one from
  // GetCANSensorDiagnostics.
  EXPECT_FALSE(bundles.Messages()[0].Get(39));
}

}  // namespace
